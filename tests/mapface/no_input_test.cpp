// Both editors wait for a person at the mouse and keyboard. Started where nothing can give
// them input (no display, no input script) they say so and end at once, before the start
// question, leaving the model's folder as it was. A display that cannot be reached is no
// display: the headless back end takes over, and runs the script where there is one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/d3d.h"
#include "platform/png.h"
#include "support/dead_display.h"
#include "support/program_run.h"
#include "support/required_tool.h"
#include "support/test_util.h"
#include "textured_model.h"

namespace noinputtest {
namespace {

using Outcome = testutil::ProgramEnd;

// The editor on BLOCKS.OVM in `dir`, under `environment` (an env(1) command line). A hang
// would be the fault itself: the timeout ends it well within the test's time limit.
Outcome Editor(const std::string& program, const std::string& environment, const testutil::TempDir& dir,
               const testutil::TempDir& out) {
  testutil::ProgramRun run;
  run.dir = dir.path();
  run.args = testutil::Words(environment);
  run.args.push_back(std::string(ORVANE_BIN_DIR) + "/" + program);
  run.args.push_back("BLOCKS.OVM");
  run.outDir = out.path();
  run.timeoutSeconds = 60;
  return testutil::RunProgram(run);
}

// SDL without WAYLAND_DISPLAY still tries a compositor's default socket in XDG_RUNTIME_DIR:
// none is there, as on a machine whose desktop has gone.
const std::string kNoWayland = "XDG_RUNTIME_DIR=/nonexistent";

std::string Caption(const std::string& program) { return program == "mapface" ? "MAPFACE" : "TINTBOX"; }

TEST(Editors, WithNeitherDisplayNorScriptSayNothingCanDriveThem) {
  const std::string dead = testutil::DeadXDisplay();
  ASSERT_FALSE(dead.empty()) << "no free X display number";
  const std::string none = "there is no display and no input script (ORVANE_SCRIPT)";
  const std::string asked = "the headless back end was asked for (ORVANE_BACKEND=headless) and there is no input "
                            "script (ORVANE_SCRIPT)";
  struct Case {
    const char* how;
    std::string environment;
    std::string why;   // after the program's name
    std::string said;  // on standard error before it, when not empty
  };
  const Case cases[] = {
      {"no display", "env -u DISPLAY -u WAYLAND_DISPLAY -u ORVANE_BACKEND -u ORVANE_SCRIPT", none, ""},
      {"the headless back end asked for, a display named",
       "env -u ORVANE_SCRIPT ORVANE_BACKEND=headless DISPLAY=" + dead, asked, ""},
      {"SDL asked for without a display", "env -u DISPLAY -u WAYLAND_DISPLAY -u ORVANE_SCRIPT ORVANE_BACKEND=sdl", none,
       ""},
      {"an empty ORVANE_SCRIPT", "env -u DISPLAY -u WAYLAND_DISPLAY ORVANE_SCRIPT= ORVANE_BACKEND=headless", asked, ""},
      {"a display that cannot be reached",
       "env -u WAYLAND_DISPLAY -u ORVANE_BACKEND -u ORVANE_SCRIPT " + kNoWayland + " DISPLAY=" + dead, none,
       "the X display " + dead + " cannot be reached: running headless\n"},
      {"X and Wayland displays that cannot be reached",
       "env -u ORVANE_BACKEND -u ORVANE_SCRIPT " + kNoWayland + " WAYLAND_DISPLAY=wayland-9 DISPLAY=" + dead,
       none, "the X display " + dead + " and the Wayland display wayland-9 cannot be reached: running headless\n"},
  };
  for (const char* program : {"mapface", "tintbox"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program) + ", " + c.how);
      testutil::TempDir dir;
      testutil::TempDir out;
      mapfacetest::WriteTexturedModel(dir.path(), "BLOCKS.OVM");
      const auto before = testutil::FolderSnapshot(dir.path());
      const Outcome r = Editor(program, c.environment, dir, out);
      EXPECT_EQ(r.code, 1);
      EXPECT_NE(r.out.find(Caption(program) + ": " + c.why + ", so nothing can drive it.\n"), std::string::npos)
          << r.out;
      EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("Use Direct3D Hardware?"), std::string::npos);
      EXPECT_EQ(testutil::FolderSnapshot(dir.path()), before);
    }
  }
}

// Without XDG_RUNTIME_DIR (as under sudo, ssh or cron) no Wayland display can be reached by
// name: a display that cannot be reached is reported in the program's own line only, with
// no library's message before it.
TEST(Editors, WithoutARuntimeFolderOnlyTheProgramsOwnLineIsPrinted) {
  const std::string dead = testutil::DeadXDisplay();
  ASSERT_FALSE(dead.empty()) << "no free X display number";
  const struct {
    std::string wayland, said;
  } cases[] = {
      {"-u WAYLAND_DISPLAY", "the X display " + dead + " cannot be reached: running headless\n"},
      {"WAYLAND_DISPLAY=wayland-9", "the X display " + dead + " and the Wayland display wayland-9 cannot be reached: running headless\n"},
  };
  for (const char* program : {"mapface", "tintbox"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(program) + ", " + c.wayland);
      testutil::TempDir dir;
      testutil::TempDir out;
      mapfacetest::WriteTexturedModel(dir.path(), "BLOCKS.OVM");
      const Outcome r = Editor(program,
                               "env -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER -u ORVANE_BACKEND -u ORVANE_SCRIPT " +
                                   c.wayland + " DISPLAY=" + dead,
                               dir, out);
      EXPECT_EQ(r.code, 1);
      EXPECT_EQ(r.err, c.said);
      EXPECT_NE(r.out.find(Caption(program) + ": there is no display and no input script (ORVANE_SCRIPT), so nothing "
                                              "can drive it.\n"),
                std::string::npos)
          << r.out;
    }
  }
}

// SDL asked for where the display cannot be reached runs on a video driver that shows
// nothing, and says so. A script then cannot drive it (only its answers reach SDL's boxes),
// so the editor ends instead of waiting for a person who cannot reach it.
TEST(Editors, SdlAskedForOnADisplayThatCannotBeReachedSaysNothingCanDriveIt) {
  const std::string dead = testutil::DeadXDisplay();
  ASSERT_FALSE(dead.empty()) << "no free X display number";
  for (const char* program : {"mapface", "tintbox"}) {
    SCOPED_TRACE(program);
    testutil::TempDir dir;
    testutil::TempDir out;
    mapfacetest::WriteTexturedModel(dir.path(), "BLOCKS.OVM");
    testutil::WriteText(out.file("script.txt"), "answer no\nkey ESCAPE\n");
    const Outcome r = Editor(program,
                             "env -u WAYLAND_DISPLAY " + kNoWayland + " ORVANE_BACKEND=sdl ORVANE_SCRIPT=" +
                                 out.file("script.txt") + " DISPLAY=" + dead,
                             dir, out);
    // An SDL without such a driver does not start; the headless back end then runs the script.
    if (r.err.find("SDL video could not start") != std::string::npos) continue;
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("video driver: the X display " + dead + " cannot be reached, nothing will be shown\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find(Caption(program) + ": SDL shows nothing on its \""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\" video driver and takes only the answers of the input script, so nothing can drive it.\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.err.find("Use Direct3D Hardware?"), std::string::npos);
  }
}

// A DISPLAY left over from a session that has gone, with a script: the editor runs the whole
// script headless under either driver (its screenshot written, Escape ending it) and says why
// it runs headless.
TEST(Editors, OnADisplayThatCannotBeReachedRunTheScriptHeadless) {
  const std::string dead = testutil::DeadXDisplay();
  ASSERT_FALSE(dead.empty()) << "no free X display number";
  std::vector<std::string> answers = {"no"};
  if (testutil::HaveTool(PL_OpenGLAvailable(), "OpenGL", "\"Yes\" would run the software driver"))
    answers.push_back("yes");
  for (const char* program : {"mapface", "tintbox"}) {
    for (const std::string& answer : answers) {
      SCOPED_TRACE(std::string(program) + ", answer " + answer);
      testutil::TempDir dir;
      testutil::TempDir out;
      mapfacetest::WriteTexturedModel(dir.path(), "BLOCKS.OVM");
      const auto before = testutil::FolderSnapshot(dir.path());
      testutil::WriteText(out.file("script.txt"),
                          "answer " + answer + "\nwait 5\nscreenshot " + out.file("shot.png") + "\nkey ESCAPE\n");
      const Outcome r = Editor(program,
                               "env -u WAYLAND_DISPLAY -u ORVANE_BACKEND " + kNoWayland + " ORVANE_SCRIPT=" +
                                   out.file("script.txt") + " DISPLAY=" + dead,
                               dir, out);
      EXPECT_EQ(r.code, 0) << r.out << r.err;
      EXPECT_NE(r.err.find("the X display " + dead + " cannot be reached: running headless\n"), std::string::npos)
          << r.err;
      EXPECT_NE(r.err.find("[message box] -> " + std::string(answer == "yes" ? "Yes" : "No") + " (scripted answer)\n"),
                std::string::npos)
          << r.err;
      int width = 0, height = 0;
      std::vector<uint8_t> rgb;
      EXPECT_TRUE(PL_ReadPNG(out.file("shot.png").c_str(), width, height, rgb)) << r.err;
      EXPECT_EQ(width, 640);
      EXPECT_EQ(height, 480);
      EXPECT_EQ(testutil::FolderSnapshot(dir.path()), before);
    }
  }
}

// A script that ends with `end none` leaves the editor's window open: the editor runs on
// without input, as the README says, until it is stopped (here by TERM, which ends it), and
// a script without it is closed at its end.
TEST(Editors, AScriptEndingWithEndNoneLeavesTheEditorRunningUntilStopped) {
  for (const char* program : {"mapface", "tintbox"}) {
    for (const bool none : {true, false}) {
      SCOPED_TRACE(std::string(program) + (none ? ", end none" : ", end close"));
      testutil::TempDir dir, out;
      mapfacetest::WriteTexturedModel(dir.path(), "BLOCKS.OVM");
      testutil::WriteText(out.file("script.txt"), std::string("answer no\nwait 5\n") + (none ? "end none\n" : ""));
      testutil::ProgramRun run;
      run.dir = dir.path();
      run.args = {std::string(ORVANE_BIN_DIR) + "/" + program, "BLOCKS.OVM"};
      run.env = {"ORVANE_BACKEND=headless", "ORVANE_SCRIPT=" + out.file("script.txt")};
      run.outDir = out.path();
      testutil::RunningProgram editor(run);
      ASSERT_TRUE(editor.started());
      testutil::ProgramEnd end;
      if (!none) {
        ASSERT_TRUE(editor.Wait(60, &end)) << "closed at the script's end";
        EXPECT_EQ(end.code, 0) << end.err;
        continue;
      }
      EXPECT_FALSE(editor.Wait(2, &end)) << "still running: " << end.err;
      kill(editor.pid(), SIGTERM);
      ASSERT_TRUE(editor.Wait(60, &end));
      EXPECT_EQ(end.signal, SIGTERM) << end.err;
    }
  }
}

}  // namespace
}  // namespace noinputtest
