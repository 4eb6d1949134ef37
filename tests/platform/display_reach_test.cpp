// Which of the displays the environment names answer, asked of the servers themselves: an X
// display nobody serves, a Wayland compositor's socket by its name in XDG_RUNTIME_DIR or by
// its path, a socket nobody listens on.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/display_reach.h"
#include "support/dead_display.h"
#include "support/test_util.h"

namespace {

// An empty value unsets the variable, so a case can express an absent variable.
void SetOrUnset(const char* variable, const std::string& value) {
  if (value.empty())
    ::unsetenv(variable);
  else
    ::setenv(variable, value.c_str(), 1);
}

TEST(DisplayReach, NamesTheDisplaysThatDoNotAnswer) {
  // An X display number with no server behind it.
  const std::string dead = testutil::DeadXDisplay();
  ASSERT_FALSE(dead.empty()) << "no free X display number";
  testutil::TempDir run;
  const std::string socketPath = run.path() + "/wayland-7";
  // A listening Unix socket at run/wayland-7 stands in for a compositor and stays open through
  // every case.
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  const std::string deadX = "the X display " + dead;
  const struct {
    const char* how;
    std::string x, wayland, runtime, said;
  } cases[] = {
      {"nothing named", "", "", run.path(), ""},
      {"an X display nobody serves", dead, "", run.path(), deadX + " cannot be reached"},
      {"a listening Wayland socket by its name", dead, "wayland-7", run.path(), ""},
      {"a listening Wayland socket by its path", "", socketPath, "", ""},
      {"a Wayland name without a runtime folder", "", "wayland-7", "",
       "the Wayland display wayland-7 cannot be reached"},
      {"a Wayland name nobody listens on", dead, "wayland-8", run.path(),
       deadX + " and the Wayland display wayland-8 cannot be reached"},
      {"a Wayland path too long for a socket", "", "/" + std::string(200, 'w'), run.path(),
       "the Wayland display /" + std::string(200, 'w') + " cannot be reached"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    SetOrUnset("DISPLAY", c.x);
    SetOrUnset("WAYLAND_DISPLAY", c.wayland);
    SetOrUnset("XDG_RUNTIME_DIR", c.runtime);
    EXPECT_EQ(PL_UnreachableDisplays(), c.said);
  }
  close(listener);
}

}  // namespace
