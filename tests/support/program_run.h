// Runs a program as a child of the test: forked and executed with its arguments as a list (no
// shell between), and how it ended (code or signal, and what it printed) collected. Every
// program test starts its programs through here.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace testutil {

struct ProgramRun {
  std::string dir;                 // the working folder; the test's own when empty
  std::vector<std::string> args;   // args[0]: the program, a path or a name looked up on PATH
  std::string program;             // the file executed when args[0] is not it (argv[0] given apart)
  std::vector<std::string> env;    // "NAME=value", set on top of the test's environment
  std::vector<std::string> unset;  // names taken out of the environment
  std::string outDir;              // stdout.txt and stderr.txt kept here; in memory when empty
  std::string output;              // when set: stdout and stderr both into this file
  std::string input = "/dev/null"; // standard input
  bool newSession = false;         // a session of its own: a terminal given as input becomes its own
  bool terminal = false;           // on a pseudo-terminal of its own (standard files and session),
                                   // read and typed on through RunningProgram::terminal()
  int keepFd = -1;                 // a descriptor it inherits; the test's others past 2 are closed
  std::vector<int> ignored;        // signals it starts with ignored, as nohup starts it
  // Run in the child just before the program, with only calls safe after a fork; false: the
  // child ends with 127.
  std::function<bool()> inChild;
  long fileSizeLimit = 0;          // RLIMIT_FSIZE in bytes; 0: none
  double timeoutSeconds = 0;       // killed when still running after this long; 0: waited for
};

struct ProgramEnd {
  int code = -1;   // the exit code; -1 when a signal ended it or it could not be started
  int signal = 0;  // the signal that ended it
  bool timedOut = false;
  std::string out, err;  // what it printed (empty with `output`)
  // With SignalDuringSave: the temporary file was there when the signal was sent.
  bool signalledDuringSave = false;
};

// A program started; it goes on in the background until it is waited for. A test that ends
// first asks it to end (TERM), then kills it.
class RunningProgram {
 public:
  explicit RunningProgram(const ProgramRun& run);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  pid_t pid() const { return pid_; }
  int terminal() const { return terminal_; }
  bool started() const { return pid_ > 0; }
  // True when it has ended within `seconds` (a negative time: for as long as it runs); then
  // *end tells how, with its output.
  bool Wait(double seconds, ProgramEnd* end);
  // Waits without a limit (or the run's timeout) and tells how it ended.
  ProgramEnd Finish();
  // Closes its terminal, as when the terminal's window goes: a program still running gets
  // its hang-up.
  void HangUp();
  // How it ended, when the caller's own waitpid has reaped it.
  void Reaped(int status) { Ended(status); }

 private:
  ProgramRun run_;
  pid_t pid_ = -1;
  int outFd_ = -1, errFd_ = -1, terminal_ = -1;
  bool ended_ = false;
  ProgramEnd end_;
  void Ended(int status);
};

// A command line's words, split at blanks (no quoting): the tables that write one as a line.
std::vector<std::string> Words(const std::string& line);

// Runs the program to its end.
ProgramEnd RunProgram(const ProgramRun& run);

// The tool set's programs as the tests run them, headless, output kept in outDir:
// an editor (its name in the bin folder: "tintbox", "mapface") in dir on the model, driven by
// the script, which is written into outDir;
ProgramRun ScriptedEditor(const std::string& program, const std::string& dir, const std::string& outDir,
                          const std::string& script, const std::string& model);
// sceneport in dir with the arguments, answering from the script when one is given (written
// into outDir, which is dir when empty).
ProgramRun SceneportRun(const std::string& dir, const std::vector<std::string>& args, const std::string& script = "",
                        const std::string& outDir = "");

}  // namespace testutil
