/*
 * True once a quit was requested or the main window no longer exists.
 */
#include "gui/gui_wait.h"

#include "platform/win32.h"
#include "shell/ov_shell.h"

bool GUI_WindowGone() { return OV_QuitRequested != 0 || !IsWindow(OV_MainWindow); }
