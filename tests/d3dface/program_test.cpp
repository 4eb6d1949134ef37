// A program through WinMain on the headless back end with the start question answered Yes
// runs the Direct3D driver: kind 6, a frame drawn by the device, exit 0 with the Direct3D
// shutdown run once by the exit list. Answered No, the same program runs the software driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/program_run.h"
#include "support/test_util.h"

namespace {

struct Ended : testutil::ProgramEnd {
  std::string log;  // the engine's log
};

Ended Start(const std::string& answer) {
  testutil::TempDir dir;
  testutil::WriteText(dir.file("run.txt"), "answer " + answer + "\n");
  testutil::ProgramRun run;
  run.dir = dir.path();
  run.args = {std::string(ORVANE_BIN_DIR) + "/d3d_test_program"};
  run.env = {"ORVANE_BACKEND=headless", "ORVANE_SCRIPT=run.txt"};
  Ended r{testutil::RunProgram(run), testutil::ReadText(dir.file("jix95.log"))};
  return r;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(D3DProgram, AnsweredYesRunsTheDirect3DDriverAndShutsItDownOnce) {
  const Ended r = Start("yes");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("mode=6\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("triangles=2\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("pixel=0000"), std::string::npos) << r.out;
  EXPECT_EQ(Count(r.log, "Shutting down D3D"), 1) << r.log;
  EXPECT_EQ(Count(r.log, "Done shutdown  D3D"), 1) << r.log;
}

TEST(D3DProgram, AnsweredNoRunsTheSoftwareDriver) {
  const Ended r = Start("no");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("mode=2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("triangles=0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("pixel=0007"), std::string::npos) << r.out;
  EXPECT_EQ(Count(r.log, "Shutting down D3D"), 0) << r.log;
}

}  // namespace
