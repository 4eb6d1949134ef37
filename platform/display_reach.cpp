// SDL gives no reason when it passes over a display it cannot open (it takes the next video
// driver, possibly one that shows nothing), so the servers are asked here.
#include "platform/display_reach.h"

#include <X11/Xlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

bool Named(const char* value) { return value && *value; }

bool X11Answers(const char* display) {
  Display* x = XOpenDisplay(display);
  if (!x) return false;
  XCloseDisplay(x);
  return true;
}

// A Wayland compositor listens on a socket: the name itself when it is a path, else the name
// in XDG_RUNTIME_DIR, as the client library looks for it.
bool WaylandAnswers(const char* name) {
  std::string path = name;
  if (path[0] != '/') {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (!Named(dir)) return false;
    path = std::string(dir) + "/" + name;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return answers;
}

}  // namespace

bool PL_DisplayNamed() { return Named(std::getenv("DISPLAY")) || Named(std::getenv("WAYLAND_DISPLAY")); }

std::string PL_UnreachableDisplays() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (Named(x) && X11Answers(x)) return {};
  if (Named(wayland) && WaylandAnswers(wayland)) return {};
  std::string who;
  if (Named(x)) who = std::string("the X display ") + x;
  if (Named(wayland)) who += (who.empty() ? "the Wayland display " : " and the Wayland display ") + std::string(wayland);
  if (who.empty()) return {};
  return who + " cannot be reached";
}

std::string PL_DisplayProblem() { return PL_DisplayNamed() ? PL_UnreachableDisplays() : "there is no display"; }
