// The buttons of each message-box type: one table that MessageBoxA, both back ends' boxes
// and the input script's answers are read from.
#pragma once

#include <span>

#include "platform/wintypes.h"

struct PlBoxButton {
  int id;            // IDOK, IDCANCEL, ...
  const char* name;  // as the box shows it
};

// The buttons of a box of this type (MB_OK, MB_OKCANCEL, ...), in the order they are shown;
// an unknown type is an OK box.
std::span<const PlBoxButton> PL_BoxButtons(UINT type);
bool PL_BoxOffers(UINT type, int id);
// The answer that changes nothing: declining wherever the box offers a way to decline.
int PL_BoxSafeAnswer(UINT type);
// A button's name ("OK", "Cancel", ...), "?" for none.
const char* PL_BoxAnswerName(int id);
// The button a name stands for, in any case ("retry" -> IDRETRY); 0 for none.
int PL_BoxAnswerByName(const char* name);
