// Starts the shell's window and input on the headless back end, as WinMain does.
#pragma once

#include <gtest/gtest.h>

#include "platform/headless.h"
#include "shell/ov_input.h"
#include "shell/ov_shell.h"

inline void StartShell(bool keyboard = true) {
  ASSERT_STREQ(PL_BackendName(), "headless");
  ASSERT_EQ(OV_CreateMainWindow(GetModuleHandleA(nullptr)), 1);
  if (keyboard) {
    ASSERT_EQ(OV_InitKeyboard(), 1);
  }
}
