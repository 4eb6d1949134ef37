// A program through WinMain on the headless back end with the start question answered Yes
// runs the Direct3D driver: kind 6, a frame drawn by the device, exit 0 with the Direct3D
// shutdown run once by the exit list. Answered No, the same program runs the software driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/test_util.h"

namespace {

struct ProgramRun {
  int exitCode;
  std::string out, err, log;
};

ProgramRun Start(const std::string& answer) {
  testutil::TempDir dir;
  testutil::WriteText(dir.file("run.txt"), "answer " + answer + "\n");
  const std::string cmd = "cd '" + dir.path() + "' && ORVANE_BACKEND=headless ORVANE_SCRIPT=run.txt '" +
                          ORVANE_BIN_DIR + "/d3d_test_program' </dev/null >out.txt 2>err.txt";
  const int status = std::system(cmd.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testutil::ReadText(dir.file("out.txt")),
          testutil::ReadText(dir.file("err.txt")), testutil::ReadText(dir.file("jix95.log"))};
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(D3DProgram, AnsweredYesRunsTheDirect3DDriverAndShutsItDownOnce) {
  const ProgramRun r = Start("yes");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("mode=6\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("triangles=2\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("pixel=0000"), std::string::npos) << r.out;
  EXPECT_EQ(Count(r.log, "Shutting down D3D"), 1) << r.log;
  EXPECT_EQ(Count(r.log, "Done shutdown  D3D"), 1) << r.log;
}

TEST(D3DProgram, AnsweredNoRunsTheSoftwareDriver) {
  const ProgramRun r = Start("no");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("mode=2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("triangles=0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("pixel=0007"), std::string::npos) << r.out;
  EXPECT_EQ(Count(r.log, "Shutting down D3D"), 0) << r.log;
}

}  // namespace
