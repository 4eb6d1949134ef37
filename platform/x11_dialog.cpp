// SDL draws its X11 message box in a child process, so when that box fails its reason is
// lost and SDL reports the error of a fallback it tried before (zenity). The common cause is
// an X server without core fonts (Xvfb and minimal desktops); that is asked of the server.
#include "platform/x11_dialog.h"

#include <X11/Xlib.h>

namespace {

// The core fonts SDL's box asks for: a medium upright 12-point font of any family.
constexpr char kDialogFonts[] = "-*-*-medium-r-normal--*-120-*-*-*-*-*-*";

}  // namespace

std::string PL_X11DialogFault(const char* display) {
  const std::string name = display ? display : "";
  Display* x = XOpenDisplay(name.c_str());
  if (!x) return "the X display " + name + " cannot be reached";
  int count = 0;
  char** fonts = XListFonts(x, kDialogFonts, 1, &count);
  if (fonts) XFreeFontNames(fonts);
  XCloseDisplay(x);
  if (count > 0) return {};
  return "the X display " + name + " has no core font for the dialog, none like " + kDialogFonts +
         "; Debian's xfonts-base has them";
}
