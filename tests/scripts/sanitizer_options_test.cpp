// The options every sanitizer run takes (scripts/sanitizer_options.sh) still fail a run that
// loses memory.
#include <gtest/gtest.h>

#include <string>

#include "support/program_run.h"
#include "support/sanitizer.h"

namespace {

#ifdef ORVANE_ADDRESS_SANITIZER
// Built only with the address sanitizer; the leaking program runs once losing its block and once
// freeing it.
TEST(SanitizerOptions, ALostBlockStillFailsTheRun) {
  for (const bool lose : {true, false}) {
    SCOPED_TRACE(lose ? "lost" : "freed");
    testutil::ProgramRun run;
    // bash sources the options script and then execs the program, so the program runs with those
    // options; without "free" the 4096-byte block is lost, and the run must fail with that one
    // allocation reported.
    run.args = {"bash", "-c",
                "source '" + std::string(ORVANE_SOURCE_DIR) + "/scripts/sanitizer_options.sh' && exec '" +
                    ORVANE_BIN_DIR + "/sanitizer_leaking_program'" + (lose ? "" : " free")};
    const testutil::ProgramEnd r = testutil::RunProgram(run);
    if (lose) {
      EXPECT_NE(r.code, 0) << r.err;
      EXPECT_NE(r.err.find("ERROR: LeakSanitizer: detected memory leaks"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("4096 byte(s) leaked in 1 allocation(s)"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.code, 0) << r.err;
    }
  }
}
#endif

}  // namespace
