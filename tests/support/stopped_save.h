// A program run as a child of the test, for the saves that the system stops: a signal sent
// while the save's temporary file is there, or a limit on the size of files it may write.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace testutil {

// Runs the program and holds it at its second write into the temporary file of a save of
// `file` in p.dir (a part of the model written, the rest to come), makes sure the file is
// there, and sends it `sig`; the write goes on once the signal has been taken or discarded.
// The program's writes wait for the test's word through seccomp's user notification, so the
// hold needs no timing and no model larger than two writes.
ProgramEnd SignalDuringSave(const ProgramRun& p, const std::string& file, int sig);

// Runs the program twice, each time in a new folder that fill(folder) makes, started with
// `sig` ignored as nohup starts it: once undisturbed, once sent `sig` during its save of
// `file` (SignalDuringSave). Holds when the signal changed nothing: the signalled run was
// signalled while the temporary file was there, went on to end with exit code 0 as the
// undisturbed run did, and left `file` as that run left it (saved: no longer as fill made it)
// and no temporary file.
::testing::AssertionResult IgnoredDuringSave(ProgramRun p, const std::string& file, int sig,
                                             const std::function<void(const std::string& folder)>& fill);

// The names in dir that a save of `file` may have given its temporary file (PL_IsTemporaryOf).
std::vector<std::string> TemporaryFiles(const std::string& dir, const std::string& file);

}  // namespace testutil
