#include "gui/gui_wait.h"

#include "platform/win32.h"
#include "shell/ov_shell.h"
#include "shell/ov_timer.h"

bool GUI_WindowGone() { return OV_QuitRequested != 0 || !IsWindow(OV_MainWindow); }

void GUI_IdleWait() {
  // The timer signals its event after every batch of ticks (70 per second).
  if (OV_TimerEvent)
    WaitForSingleObject(OV_TimerEvent, 20);
  else
    Sleep(5);
}
