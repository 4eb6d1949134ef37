#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_util.h"

namespace {

struct ProgramRun {
  int exitCode = -1;
  std::string out, err;
};

std::string ReadAll(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return s;
}

// Runs a program with the given argv (argv[0] as given) and extra environment entries.
ProgramRun Start(const std::string& path, const std::vector<std::string>& args, const std::vector<std::string>& env) {
  int out[2], err[2];
  EXPECT_EQ(::pipe(out), 0);
  EXPECT_EQ(::pipe(err), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(out[0]);
    ::close(err[0]);
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  ProgramRun r;
  r.err = ReadAll(err[0]);  // small outputs: no risk of both pipes filling
  r.out = ReadAll(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

const std::string kProgram = std::string(ORVANE_BIN_DIR) + "/shell_tiny_program";

TEST(WinMain, RunsAppmainWithTheArgumentsAndExitsZero) {
  const ProgramRun r = Start(kProgram, {kProgram, "My Model.OVM", "-s", "2.5"}, {"ORVANE_BACKEND=headless"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string folder = std::filesystem::path(kProgram).parent_path().string();
  EXPECT_EQ(r.out, "argc=4\nargv[1]=<My Model.OVM>\nargv[2]=<-s>\nargv[3]=<2.5>\nstart=<" + folder +
                       ">\nwindow=1\n");
}

TEST(WinMain, ABareProgramNameFindsItsFolderAndScriptedAnswersWork) {
  testutil::TempDir dir;
  const std::string script = dir.file("run.txt");
  testutil::WriteText(script, "answer yes\n");
  const ProgramRun r = Start(kProgram, {"shell_tiny_program", "ask"},
                      {"ORVANE_BACKEND=headless", "ORVANE_SCRIPT=" + script});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string folder = std::filesystem::canonical(std::filesystem::path(kProgram).parent_path()).string();
  EXPECT_NE(r.out.find("start=<" + folder + ">"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("answer=6"), std::string::npos) << r.out;  // IDYES
  EXPECT_NE(r.err.find("Orvane Initialization: Use Direct3D Hardware?"), std::string::npos) << r.err;
}

TEST(WinMain, ABadScriptIsReportedWithItsLine) {
  testutil::TempDir dir;
  const std::string script = dir.file("bad.txt");
  testutil::WriteText(script, "wait\nfly away\n");
  const ProgramRun r = Start(kProgram, {kProgram}, {"ORVANE_BACKEND=headless", "ORVANE_SCRIPT=" + script});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("line 2: unknown command fly"), std::string::npos) << r.err;
}

// A script that cannot be read stops the program before it runs: a folder would otherwise
// read as an empty script and pass for one that drives it.
TEST(WinMain, AScriptThatIsNoFileIsRefused) {
  testutil::TempDir dir;
  std::filesystem::create_directory(dir.file("scripts"));
  testutil::WriteText(dir.file("notes.txt"), "not a folder\n");
  struct Case {
    std::string script, said;
  } cases[] = {
      {dir.file("absent.txt"), "ORVANE_SCRIPT " + dir.file("absent.txt") + ": cannot be opened: No such file or directory\n"},
      {dir.file("notes.txt/s.txt"), "ORVANE_SCRIPT " + dir.file("notes.txt/s.txt") + ": cannot be opened: Not a directory\n"},
      {dir.file("scripts"), "ORVANE_SCRIPT " + dir.file("scripts") + ": is a folder, not a script file\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun r = Start(kProgram, {kProgram}, {"ORVANE_BACKEND=headless", "ORVANE_SCRIPT=" + c.script});
    EXPECT_EQ(r.exitCode, 1) << c.script;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("window="), std::string::npos) << r.out;
  }
}

TEST(WinMain, NoDisplayNeededWhenNoModeIsSet) {
  // Asked for SDL without any display: the program still runs, on the headless back end.
  const ProgramRun r = Start(kProgram, {kProgram}, {"ORVANE_BACKEND=sdl", "DISPLAY=", "WAYLAND_DISPLAY=",
                                              "SDL_VIDEODRIVER=x11"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("window=1"), std::string::npos);
}

}  // namespace
