// A program run as a child of the test, for the saves that the system stops: a signal sent
// while the save's temporary file is there, or a limit on the size of files it may write.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace testutil {

struct ChildProgram {
  std::string dir;                // the working folder
  std::vector<std::string> args;  // args[0]: the program's path
  std::vector<std::string> env;   // "NAME=value", added to the test's environment
  std::string outDir;             // where stdout.txt and stderr.txt are written
  long fileSizeLimit = 0;         // the limit on a file's size (RLIMIT_FSIZE) in bytes; 0: none
  std::vector<int> ignored;       // signals the program starts with ignored, as nohup starts it
};

// An editor (its name in the bin folder: "tintbox", "mapface") in dir on the model, driven
// headless by the script, which is written into outDir.
ChildProgram ScriptedEditor(const std::string& program, const std::string& dir, const std::string& outDir,
                            const std::string& script, const std::string& model);

struct ChildEnd {
  int code = -1;    // the exit code; -1 when a signal ended the program
  int signal = 0;   // the signal that ended it
  std::string out, err;
  // With SignalDuringSave: the temporary file was there when the signal was sent.
  bool signalledDuringSave = false;
};

// Runs the program to its end, standard input /dev/null, TERM, INT, HUP and XFSZ at their
// default action as in a shell (but for p.ignored).
ChildEnd RunChild(const ChildProgram& p);

// Runs the program and holds it at its second write into the temporary file of a save of
// `file` in p.dir (a part of the model written, the rest to come), makes sure the file is
// there, and sends it `sig`; the write goes on once the signal has been taken or discarded.
// The program's writes wait for the test's word through seccomp's user notification, so the
// hold needs no timing and no model larger than two writes.
ChildEnd SignalDuringSave(const ChildProgram& p, const std::string& file, int sig);

// Runs the program twice, each time in a new folder that fill(folder) makes, started with
// `sig` ignored as nohup starts it: once undisturbed, once sent `sig` during its save of
// `file` (SignalDuringSave). Holds when the signal changed nothing: the signalled run was
// signalled while the temporary file was there, went on to end with exit code 0 as the
// undisturbed run did, and left `file` as that run left it (saved: no longer as fill made it)
// and no temporary file.
::testing::AssertionResult IgnoredDuringSave(ChildProgram p, const std::string& file, int sig,
                                             const std::function<void(const std::string& folder)>& fill);

// The names in dir that a save of `file` may have given its temporary file (PL_IsTemporaryOf).
std::vector<std::string> TemporaryFiles(const std::string& dir, const std::string& file);

}  // namespace testutil
