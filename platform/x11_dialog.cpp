// SDL draws its X11 message box in a child process, so when that box fails its reason is
// lost and SDL reports the error of a fallback it tried before (zenity). The common cause is
// an X server without core fonts (Xvfb and minimal desktops); that is asked of the server.
#include "platform/x11_dialog.h"

#include <X11/Xlib.h>

namespace {

// The core fonts SDL's box asks for: a medium upright 12-point font of any family.
constexpr char kDialogFonts[] = "-*-*-medium-r-normal--*-120-*-*-*-*-*-*";

// The server's font path as `xset q` lists it, folders separated by commas.
std::string FontPath(Display* x) {
  int count = 0;
  char** path = XGetFontPath(x, &count);
  std::string joined;
  for (int i = 0; i < count; ++i) joined += (i ? "," : "") + std::string(path[i]);
  if (path) XFreeFontPath(path);
  return joined.empty() ? "empty" : joined;
}

}  // namespace

std::string PL_X11DialogFault(const char* display) {
  const std::string name = display ? display : "";
  Display* x = XOpenDisplay(name.c_str());
  if (!x) return "the X display " + name + " cannot be reached";
  int count = 0;
  char** fonts = XListFonts(x, kDialogFonts, 1, &count);
  if (fonts) XFreeFontNames(fonts);
  const std::string path = count > 0 ? "" : FontPath(x);
  XCloseDisplay(x);
  if (count > 0) return {};
  // Whether the fonts are installed here says nothing of the server, which may be elsewhere
  // or started with a font path of its own.
  return "the X display " + name + " has no core font for the dialog in its font path (" + path + "), none like " +
         kDialogFonts + "; a server has them when its font path holds a folder of them, such as " +
         "/usr/share/fonts/X11/misc of Debian's xfonts-base (Xvfb -fp, xset +fp)";
}
