/*
 * Runs the built shell_tiny_program as a child process with a chosen argv and extra environment
 * entries, then checks its exit code, standard output and standard error. The program's appmain
 * prints its arguments, its start folder and whether a main window exists. ORVANE_BACKEND picks
 * the platform back end, and ORVANE_SCRIPT names a script of answers and input that the shell
 * replays.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/test_util.h"

namespace {

// Runs the program with the given argv (argv[0] as given) and extra environment entries.
testutil::ProgramEnd Start(const std::string& path, const std::vector<std::string>& args,
                           const std::vector<std::string>& env) {
  testutil::ProgramRun run;
  run.program = path;
  run.args = args;
  run.env = env;
  return testutil::RunProgram(run);
}

// ORVANE_BIN_DIR is a macro naming the folder the test program lies in.
const std::string kProgram = std::string(ORVANE_BIN_DIR) + "/shell_tiny_program";

// argc counts argv[0], so three arguments give 4, and an argument with a space stays whole. The
// start folder is the program path without its last part. window=1 shows the main window exists
// before appmain runs.
TEST(WinMain, RunsAppmainWithTheArgumentsAndExitsZero) {
  const testutil::ProgramEnd r = Start(kProgram, {kProgram, "My Model.OVM", "-s", "2.5"}, {"ORVANE_BACKEND=headless"});
  EXPECT_EQ(r.code, 0) << r.err;
  const std::string folder = std::filesystem::path(kProgram).parent_path().string();
  EXPECT_EQ(r.out, "argc=4\nargv[1]=<My Model.OVM>\nargv[2]=<-s>\nargv[3]=<2.5>\nstart=<" + folder +
                       ">\nwindow=1\n");
}

// With only the bare name as argv[0], the start folder is still the program's folder, in canonical
// form. The script line "answer yes" makes MessageBoxA return 6, and the box's caption and text
// appear on standard error.
TEST(WinMain, ABareProgramNameFindsItsFolderAndScriptedAnswersWork) {
  testutil::TempDir dir;
  const std::string script = dir.file("run.txt");
  testutil::WriteText(script, "answer yes\n");
  const testutil::ProgramEnd r = Start(kProgram, {"shell_tiny_program", "ask"},
                      {"ORVANE_BACKEND=headless", "ORVANE_SCRIPT=" + script});
  EXPECT_EQ(r.code, 0) << r.err;
  const std::string folder = std::filesystem::canonical(std::filesystem::path(kProgram).parent_path()).string();
  EXPECT_NE(r.out.find("start=<" + folder + ">"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("answer=6"), std::string::npos) << r.out;  // IDYES
  EXPECT_NE(r.err.find("Orvane Initialization: Use Direct3D Hardware?"), std::string::npos) << r.err;
}

// A script line the parser does not know ends the program with code 1, and the message names that
// line, counted from 1.
TEST(WinMain, ABadScriptIsReportedWithItsLine) {
  testutil::TempDir dir;
  const std::string script = dir.file("bad.txt");
  testutil::WriteText(script, "wait\nfly away\n");
  const testutil::ProgramEnd r = Start(kProgram, {kProgram}, {"ORVANE_BACKEND=headless", "ORVANE_SCRIPT=" + script});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("line 2: unknown command fly"), std::string::npos) << r.err;
}

// A script that cannot be read stops the program before it runs: a folder would otherwise
// read as an empty script and pass for one that drives it.
TEST(WinMain, AScriptThatIsNoFileIsRefused) {
  testutil::TempDir dir;
  std::filesystem::create_directory(dir.file("scripts"));
  testutil::WriteText(dir.file("notes.txt"), "not a folder\n");
  // Each case pairs a path with the exact message it must produce: a missing file, a path that
  // runs through a regular file, and a folder.
  struct Case {
    std::string script, said;
  } cases[] = {
      {dir.file("absent.txt"), "ORVANE_SCRIPT " + dir.file("absent.txt") + ": cannot be opened: No such file or directory\n"},
      {dir.file("notes.txt/s.txt"), "ORVANE_SCRIPT " + dir.file("notes.txt/s.txt") + ": cannot be opened: Not a directory\n"},
      {dir.file("scripts"), "ORVANE_SCRIPT " + dir.file("scripts") + ": is a folder, not a script file\n"},
  };
  for (const Case& c : cases) {
    const testutil::ProgramEnd r = Start(kProgram, {kProgram}, {"ORVANE_BACKEND=headless", "ORVANE_SCRIPT=" + c.script});
    EXPECT_EQ(r.code, 1) << c.script;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    // The absence of window= in the output shows appmain never ran.
    EXPECT_EQ(r.out.find("window="), std::string::npos) << r.out;
  }
}

// With DISPLAY and WAYLAND_DISPLAY emptied and the x11 driver chosen, SDL has no display to open.
TEST(WinMain, NoDisplayNeededWhenNoModeIsSet) {
  // Asked for SDL without any display: the program still runs, on the headless back end.
  const testutil::ProgramEnd r = Start(kProgram, {kProgram}, {"ORVANE_BACKEND=sdl", "DISPLAY=", "WAYLAND_DISPLAY=",
                                              "SDL_VIDEODRIVER=x11"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("window=1"), std::string::npos);
}

}  // namespace
