// The choice of back end from ORVANE_BACKEND, made once in each process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/headless.h"

namespace {

using testing::AllOf;
using testing::ExitedWithCode;
using testing::HasSubstr;

TEST(BackendChoice, NamesAreTakenInAnyCase) {
  for (const char* name : {"HEADLESS", "Headless"}) {
    ::setenv("ORVANE_BACKEND", name, 1);
    // Each death test runs in a child process that reads ORVANE_BACKEND afresh, so the
    // once-per-process choice sees the value set just above, and printing to stderr lets the
    // matcher check the name.
    EXPECT_EXIT(
        {
          std::fprintf(stderr, "%s", PL_BackendName());
          std::exit(0);
        },
        ExitedWithCode(0), HasSubstr("headless"))
        << name;
  }
  // Unlike an unknown environment value, an unknown name passed directly is expected to return
  // false rather than end the process.
  EXPECT_TRUE(PL_SelectBackend("HEADLESS"));
  EXPECT_FALSE(PL_SelectBackend("bogus"));
}

TEST(BackendChoice, AnUnknownNameIsAnErrorListingTheChoices) {
  for (const char* name : {"bogus", "sdl2", "none"}) {
    ::setenv("ORVANE_BACKEND", name, 1);
    // The child is expected to exit with code 1 by itself, with a message naming both known back
    // ends.
    EXPECT_EXIT(PL_BackendName(), ExitedWithCode(1),
                AllOf(HasSubstr(std::string("ORVANE_BACKEND=") + name + " names no back end"), HasSubstr("sdl"),
                      HasSubstr("headless")))
        << name;
  }
}

// Without any display variable, sdl is still expected to be chosen, with only a warning written to
// stderr.
TEST(BackendChoice, SdlWithoutADisplaySaysNothingWillBeShown) {
  ::setenv("ORVANE_BACKEND", "sdl", 1);
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  EXPECT_EXIT(
      {
        std::fprintf(stderr, "chosen: %s\n", PL_BackendName());
        std::exit(0);
      },
      ExitedWithCode(0), AllOf(HasSubstr("no display, nothing will be shown"), HasSubstr("chosen: sdl")));
}

}  // namespace
