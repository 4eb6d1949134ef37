// Both editors wait for a person at the mouse and keyboard. Started where nothing can give
// them input (no display, no input script) they say so and end at once, before the start
// question, leaving the model's folder as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/test_util.h"
#include "textured_model.h"

namespace noinputtest {
namespace {

TEST(Editors, WithNeitherDisplayNorScriptSayNothingCanDriveThem) {
  struct Case {
    const char* how;
    const char* environment;
  };
  const Case cases[] = {
      {"no display", "env -u DISPLAY -u WAYLAND_DISPLAY -u ORVANE_BACKEND -u ORVANE_SCRIPT"},
      {"the headless back end asked for", "env -u ORVANE_SCRIPT ORVANE_BACKEND=headless"},
      {"SDL asked for without a display", "env -u DISPLAY -u WAYLAND_DISPLAY -u ORVANE_SCRIPT ORVANE_BACKEND=sdl"},
      {"an empty ORVANE_SCRIPT", "env -u DISPLAY -u WAYLAND_DISPLAY ORVANE_SCRIPT= ORVANE_BACKEND=headless"},
  };
  for (const char* program : {"mapface", "tintbox"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program) + ", " + c.how);
      testutil::TempDir dir;
      testutil::TempDir out;
      mapfacetest::WriteTexturedModel(dir.path(), "BLOCKS.OVM");
      const auto before = testutil::FolderSnapshot(dir.path());
      // A hang would be the fault itself: it ends the run instead of the test's time limit.
      const std::string cmd = "cd '" + dir.path() + "' && timeout 60 " + c.environment + " '" + ORVANE_BIN_DIR + "/" +
                              program + "' BLOCKS.OVM </dev/null >'" + out.file("stdout") + "' 2>'" +
                              out.file("stderr") + "'";
      const int status = std::system(cmd.c_str());
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 1);
      const std::string name = program == std::string("mapface") ? "MAPFACE" : "TINTBOX";
      const std::string said = testutil::ReadText(out.file("stdout"));
      EXPECT_NE(said.find(name + ": there is no display and no input script (ORVANE_SCRIPT), so nothing can drive it.\n"),
                std::string::npos)
          << said;
      EXPECT_EQ(testutil::ReadText(out.file("stderr")).find("Use Direct3D Hardware?"), std::string::npos);
      EXPECT_EQ(testutil::FolderSnapshot(dir.path()), before);
    }
  }
}

}  // namespace
}  // namespace noinputtest
