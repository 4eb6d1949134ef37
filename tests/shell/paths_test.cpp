/*
 * Checks OV_InitPaths, which takes a program name and records three things: the folder the program
 * was started from in OV_StartPath, a number for a leading drive letter in OV_StartDrive, and the
 * working folder at the time of the call in OV_UserPath. OV_SwitchToStartPath and
 * OV_SwitchToUserPath then move the working folder to either one. Each test sets its working
 * folder with ScopedChdir inside temporary folders.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "shell/ov_paths.h"
#include "support/test_util.h"

namespace {

std::string Cwd() { return std::filesystem::current_path().string(); }

TEST(ShellPaths, TheSwitchesChangeTheWorkingFolder) {
  testutil::TempDir user, program;
  std::filesystem::create_directories(program.path() + "/bin");
  // canonical gives the resolved form that Cwd reports once the working folder is there.
  const std::string bin = std::filesystem::canonical(program.path() + "/bin").string();
  testutil::ScopedChdir in(user.path());
  const std::string userCwd = Cwd();
  OV_InitPaths((bin + "/tintbox").c_str());
  EXPECT_EQ(std::string(OV_StartPath), bin);
  EXPECT_EQ(std::string(OV_UserPath), userCwd);
  // A name without a drive letter gives drive 0.
  EXPECT_EQ(OV_StartDrive, 0);
  OV_SwitchToStartPath();
  EXPECT_EQ(Cwd(), bin);
  OV_SwitchToStartPath();  // again: still there
  EXPECT_EQ(Cwd(), bin);
  OV_SwitchToUserPath();
  EXPECT_EQ(Cwd(), userCwd);
}

TEST(ShellPaths, FoldersAsTheProgramNameGivesThem) {
  testutil::TempDir user;
  std::filesystem::create_directories(user.path() + "/tools/bin");
  testutil::ScopedChdir in(user.path());
  const std::string here = Cwd();
  struct Case {
    const char* program;
    std::string start;
    int drive;
  } cases[] = {
      {"tools/bin/mapface", here + "/tools/bin", 0},  // relative: made whole now
      {"tools/bin//mapface", here + "/tools/bin/", 0},  // only one separator goes
      {"c:\\TOOLS\\BIN\\MAPFACE.EXE", "\\TOOLS\\BIN", 3},
      {"D:MAPFACE.EXE", "", 4},
      {"sceneport", PL_ProgramFolder(), 0},  // found through the search path
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    // The letter c gives drive 3 and D gives drive 4, whatever the case. The drive, the last
    // separator and the program name are cut from the start folder.
    OV_InitPaths(c.program);
    EXPECT_EQ(std::string(OV_StartPath), c.start);
    EXPECT_EQ(OV_StartDrive, c.drive);
  }
  OV_InitPaths("c:\\TOOLS\\BIN\\MAPFACE.EXE");
  OV_SwitchToStartPath();  // "\TOOLS\BIN" from the root: no such folder, nothing changes
  EXPECT_EQ(Cwd(), here);
}

TEST(ShellPaths, ALongPathIsKeptWhole) {
  testutil::TempDir user;
  std::string deep = std::filesystem::canonical(user.path()).string();
  while (deep.size() < 600) deep += "/a_rather_long_folder_name_" + std::to_string(deep.size());
  std::filesystem::create_directories(deep);
  OV_InitPaths((deep + "/tintbox").c_str());
  EXPECT_EQ(std::string(OV_StartPath), deep);  // far beyond 256 characters
  testutil::ScopedChdir in(user.path());
  OV_SwitchToStartPath();
  EXPECT_EQ(Cwd(), deep);
}

// dup2 joins standard output to standard error, the stream EXPECT_EXIT matches, so the message is
// found whichever of the two it is printed on.
TEST(ShellPaths, ExitWithMessagePrintsAndExitsWithOne) {
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        OV_ExitWithMessage("Cannot open scene file");
      },
      testing::ExitedWithCode(1), "Cannot open scene file\n");
}

}  // namespace
