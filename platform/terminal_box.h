// A message box asked on a terminal: how a person answers without a window, or where the
// display cannot show the dialog.
#pragma once

#include <cstdio>

#include "platform/wintypes.h"

// Asks for one of the box's buttons on `out` and reads the answer from `in`: a button's name
// or its first letter, in any case. An empty line chooses OK in a box that has only OK and
// asks again in any other, so a stray Enter never confirms an overwrite. Returns the button
// (IDOK, IDCANCEL, ...), or 0 when `in` ends first.
int PL_TerminalMessageBox(FILE* in, FILE* out, UINT type);
