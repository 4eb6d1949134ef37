// A program run as a child of the test, for the saves that the system stops: a signal sent
// while the save's temporary file is there, or a limit on the size of files it may write.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace testutil {

// Runs the program and, as soon as the temporary file of a save of `file` appears in p.dir,
// stops it, makes sure the file is still there, and sends it `sig` (then lets it go on).
// Waits for the file without any fixed delay: polling, for as long as the program runs.
ProgramEnd SignalDuringSave(const ProgramRun& p, const std::string& file, int sig);

// The names in dir that a save of `file` gives its temporary file: the file's name, ".", and
// more.
std::vector<std::string> TemporaryFiles(const std::string& dir, const std::string& file);

// What a stopped save may leave at its file: the old bytes, or a whole model file of
// `faces` faces.
::testing::AssertionResult OldOrWholeModel(const std::vector<uint8_t>& now, const std::vector<uint8_t>& old,
                                           size_t faces);

}  // namespace testutil
