#include "support/dead_display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace testutil {
namespace {

// True when a server takes a connection on the socket; `abstract` names it in the abstract
// namespace, where X servers on Linux listen too.
bool Listens(const std::string& path, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const size_t at = abstract ? 1 : 0;
  std::memcpy(address.sun_path + at, path.c_str(), path.size());
  const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + at + path.size() + (abstract ? 0 : 1));
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answered = connect(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0;
  close(fd);
  return answered;
}

}  // namespace

std::string DeadXDisplay() {
  for (int n = 98; n < 200; ++n) {
    const std::string number = std::to_string(n);
    const std::string socket = "/tmp/.X11-unix/X" + number;
    if (std::filesystem::exists("/tmp/.X" + number + "-lock") || Listens(socket, false) || Listens(socket, true))
      continue;
    return ":" + number;
  }
  return {};
}

}  // namespace testutil
