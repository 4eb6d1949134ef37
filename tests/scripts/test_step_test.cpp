// The test command's test step, run on build folders made here: a folder whose tests were
// never configured must fail the step, not pass it, and so must a test that finds a tool missing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_util.h"

namespace {

struct Outcome {
  int code;
  std::string out;
};

Outcome RunCommand(const testutil::TempDir& build, const std::string& command) {
  const std::string log = build.file("step.log");
  const int status = std::system((command + " >'" + log + "' 2>&1").c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testutil::ReadText(log)};
}

// Runs the step of scripts/test.sh on the build folder.
Outcome RunTestStep(const testutil::TempDir& build) {
  return RunCommand(build, "bash -c 'source \"" + std::string(ORVANE_SOURCE_DIR) + "/scripts/setup.sh\" && orvane_run_tests \"" +
                        build.path() + "\"'");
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

// A real test whose tool is off the PATH: a plain ctest skips it and passes; the step fails
// and names the tool.
TEST(TestStep, FailsWhenATestFindsItsToolMissing) {
  testutil::TempDir build;
  const std::string images = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "test_images";
  testutil::WriteText(build.file("CTestTestfile.cmake"),
                      "add_test(netpbm /usr/bin/env PATH=/nonexistent \"" + images +
                          "\" --gtest_filter=ImageTools.ExtraHalfBriteDecodesLikeNetpbm)\n"
                          "set_tests_properties(netpbm PROPERTIES SKIP_REGULAR_EXPRESSION \"\\\\[  SKIPPED \\\\]\")\n");
  Outcome r = RunCommand(build, "env -u ORVANE_REQUIRE_TOOLS ctest --test-dir '" + build.path() + "'");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Skipped"), std::string::npos) << r.out;
  r = RunTestStep(build);
  EXPECT_NE(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("missing tool: netpbm"), std::string::npos) << r.out;
}

}  // namespace
