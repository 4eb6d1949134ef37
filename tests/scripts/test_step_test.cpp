// The test command's test step, run on build folders made here: a folder whose tests were
// never configured must fail the step, not pass it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/test_util.h"

namespace {

struct Outcome {
  int code;
  std::string out;
};

// Runs the step of scripts/test.sh on the build folder.
Outcome RunTestStep(const testutil::TempDir& build) {
  const std::string log = build.file("step.log");
  const std::string cmd = "bash -c 'source \"" + std::string(ORVANE_SOURCE_DIR) + "/scripts/setup.sh\" && orvane_run_tests \"" +
                          build.path() + "\"' >'" + log + "' 2>&1";
  const int status = std::system(cmd.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testutil::ReadText(log)};
}

TEST(TestStep, FailsWhenTheBuildHasNoTests) {
  // What a build folder configured with the tests switched off holds.
  testutil::TempDir build;
  testutil::WriteText(build.file("CTestTestfile.cmake"), "# no tests\n");
  const Outcome r = RunTestStep(build);
  EXPECT_NE(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("No tests were found"), std::string::npos) << r.out;
}

TEST(TestStep, PassesAndFailsWithItsTests) {
  testutil::TempDir build;
  testutil::WriteText(build.file("CTestTestfile.cmake"), "add_test(passes true)\n");
  Outcome r = RunTestStep(build);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("100% tests passed"), std::string::npos) << r.out;
  testutil::WriteText(build.file("CTestTestfile.cmake"), "add_test(passes true)\nadd_test(fails false)\n");
  r = RunTestStep(build);
  EXPECT_NE(r.code, 0) << r.out;
}

}  // namespace
