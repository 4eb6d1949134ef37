/*
 * Starts a child process for a test from a ProgramRun and gathers how it ended into a ProgramEnd.
 * The constructor builds argv, envp and the output descriptors before fork (or forkpty for
 * terminal runs), and the child goes through Execute, which rewires the standard files, closes
 * inherited descriptors, resets signals and limits, then execs. Wait polls waitpid; once the child
 * is reaped, Ended records the code or signal and reads captured output back from memory files or
 * outDir files. Finish and the destructor add a timeout and TERM then KILL on top of Wait.
 */
#include "support/program_run.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <sstream>

#include "support/test_util.h"

extern char** environ;

namespace testutil {
namespace {

using Clock = std::chrono::steady_clock;

// Matches only the whole name before '=': "PATH" matches "PATH=/bin" but not "PATHX=1" or a bare
// "PATH".
bool Named(const std::string& var, const std::string& name) {
  return var.size() > name.size() && var.compare(0, name.size(), name) == 0 && var[name.size()] == '=';
}

std::string NameOf(const std::string& var) { return var.substr(0, var.find('=')); }

// The test's environment less what the run takes out or sets anew, then what it sets.
std::vector<std::string> Environment(const ProgramRun& run) {
  // Names from both `unset` and `env` are dropped from the inherited set, so a variable in `env`
  // replaces the inherited one rather than appearing twice.
  std::vector<std::string> names = run.unset;
  for (const std::string& var : run.env) names.push_back(NameOf(var));
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    bool replaced = false;
    for (const std::string& name : names) replaced |= Named(*e, name);
    if (!replaced) env.emplace_back(*e);
  }
  env.insert(env.end(), run.env.begin(), run.env.end());
  return env;
}

// The pointers point into `strings`, which must stay alive and unchanged until exec; the final
// null ends the list as exec requires.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

int OpenOutput(const std::string& path, const char* memoryName) {
  // With no path, an anonymous in-memory file takes the output; its descriptor is kept and read
  // back by ReadBack after the child ends.
  if (path.empty()) return memfd_create(memoryName, MFD_CLOEXEC);
  return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

std::string ReadBack(int fd, const std::string& path) {
  if (!path.empty()) return ReadText(path);
  std::string s;
  // The child's writes leave the shared offset at the end, so the file is rewound before it is
  // read.
  if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0) return s;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) s.append(buffer, static_cast<size_t>(n));
  return s;
}

// In the child, between fork and exec: only calls that are safe after a fork.
[[noreturn]] void Execute(const ProgramRun& run, const char* program, char* const* argv, char* const* envp, int in,
                          int out, int err) {
  if (!run.terminal) {
    // A terminal a session leader opens becomes its controlling terminal.
    if (run.newSession && (setsid() < 0 || (in = open(run.input.c_str(), O_RDWR)) < 0)) _exit(127);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
  }
  if (!run.dir.empty() && chdir(run.dir.c_str()) != 0) _exit(127);
  // Descriptors 3 to 1023 are closed except keepFd; the standard files were set just above.
  for (int fd = 3; fd < 1024; ++fd)
    if (fd != run.keepFd) close(fd);
  // Every signal at its default action whatever this process ignores (KILL and STOP refuse
  // the call), and no core dump left by a signal that ends the program with one.
  for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
  const rlimit noCore{0, 0};
  if (setrlimit(RLIMIT_CORE, &noCore) != 0) _exit(127);
  // Set after the reset to defaults so these signals stay ignored across exec.
  for (const int s : run.ignored) signal(s, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  // The signal mask survives exec, so it is emptied here whatever the forking thread had blocked.
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (run.fileSizeLimit > 0) {
    const rlimit limit{static_cast<rlim_t>(run.fileSizeLimit), static_cast<rlim_t>(run.fileSizeLimit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
  }
  if (run.inChild && !run.inChild()) _exit(127);
  // execvpe searches PATH for a bare name; it returns only on failure, and the child then ends
  // with 127.
  execvpe(program, argv, envp);
  _exit(127);
}

}  // namespace

RunningProgram::RunningProgram(const ProgramRun& run) : run_(run) {
  if (run_.args.empty()) return;
  // Everything the child needs is made before the fork: the test may have threads.
  std::vector<std::string> args = run_.args, env = Environment(run_);
  std::vector<char*> argv = Pointers(args), envp = Pointers(env);
  const std::string program = run_.program.empty() ? run_.args[0] : run_.program;
  int in = -1, out = -1, err = -1;
  if (!run_.terminal) {
    // O_CLOEXEC keeps these descriptors out of other children; dup2 in the child makes copies on
    // 0, 1 and 2 without that flag.
    if (!run_.newSession) in = open(run_.input.c_str(), O_RDONLY | O_CLOEXEC);
    if (!run_.output.empty()) {
      // One descriptor serves both streams; the parent closes its copy after the fork and collects
      // nothing from it.
      out = err = OpenOutput(run_.output, "output");
    } else {
      // Kept in outFd_ and errFd_ so that Ended can read them back; with outDir they are files
      // there instead of memory.
      outFd_ = out = OpenOutput(run_.outDir.empty() ? "" : run_.outDir + "/stdout.txt", "stdout");
      errFd_ = err = OpenOutput(run_.outDir.empty() ? "" : run_.outDir + "/stderr.txt", "stderr");
    }
    pid_ = fork();
  } else {
    // forkpty gives the child a new session on a pseudo-terminal whose master end stays in
    // terminal_.
    pid_ = forkpty(&terminal_, nullptr, nullptr, nullptr);
  }
  if (pid_ == 0) Execute(run_, program.c_str(), argv.data(), envp.data(), in, out, err);
  if (in >= 0) close(in);
  if (!run_.output.empty() && out >= 0) close(out);
}

RunningProgram::~RunningProgram() {
  // A child not yet reaped is asked to end with TERM, given five seconds, then killed and reaped
  // with a blocking wait.
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGTERM);
    ProgramEnd end;
    if (!Wait(5, &end)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  for (const int fd : {outFd_, errFd_, terminal_})
    if (fd >= 0) close(fd);
}

void RunningProgram::HangUp() {
  if (terminal_ >= 0) close(terminal_);
  terminal_ = -1;
}

void RunningProgram::Ended(int status) {
  ended_ = true;
  // code stays -1 when a signal ended the program.
  if (WIFEXITED(status)) end_.code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end_.signal = WTERMSIG(status);
  // Output is collected only when stdout and stderr were captured separately.
  if (run_.output.empty() && !run_.terminal) {
    end_.out = ReadBack(outFd_, run_.outDir.empty() ? "" : run_.outDir + "/stdout.txt");
    end_.err = ReadBack(errFd_, run_.outDir.empty() ? "" : run_.outDir + "/stderr.txt");
  }
}

bool RunningProgram::Wait(double seconds, ProgramEnd* end) {
  // Never started (empty args or a failed fork): end_ is reported as it stands, with code -1.
  if (pid_ <= 0) {
    *end = end_;
    return true;
  }
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  const timespec pause{0, 5 * 1000 * 1000};
  while (!ended_) {
    int status = 0;
    // A negative time blocks in waitpid; otherwise it polls every 5 ms until the deadline passes.
    const pid_t got = waitpid(pid_, &status, seconds < 0 ? 0 : WNOHANG);
    if (got == pid_) {
      Ended(status);
    } else if (got < 0) {
      ended_ = true;  // not ours to wait for any more: nothing more can be learnt
    } else if (Clock::now() > until) {
      return false;
    } else {
      nanosleep(&pause, nullptr);
    }
  }
  *end = end_;
  return true;
}

ProgramEnd RunningProgram::Finish() {
  ProgramEnd end;
  // A timeout of 0 waits without limit.
  if (Wait(run_.timeoutSeconds > 0 ? run_.timeoutSeconds : -1, &end)) return end;
  kill(pid_, SIGKILL);
  Wait(-1, &end);
  // Set after the second Wait, which copies end_ into `end` and would otherwise overwrite it.
  end.timedOut = true;
  return end;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  // Splits at any run of whitespace: "a  b" gives {"a", "b"}.
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The temporary is reaped by Finish and then closes its descriptors as it is destroyed.
ProgramEnd RunProgram(const ProgramRun& run) { return RunningProgram(run).Finish(); }

ProgramRun ScriptedEditor(const std::string& program, const std::string& dir, const std::string& outDir,
                          const std::string& script, const std::string& model) {
  // The script is written first so that the path put into ORVANE_SCRIPT exists when the editor
  // starts.
  WriteText(outDir + "/script.txt", script);
  ProgramRun run;
  run.dir = dir;
  run.args = {std::string(ORVANE_BIN_DIR) + "/" + program, model};
  run.env = {"ORVANE_BACKEND=headless", "ORVANE_SCRIPT=" + outDir + "/script.txt"};
  run.outDir = outDir;
  return run;
}

ProgramRun SceneportRun(const std::string& dir, const std::vector<std::string>& args, const std::string& script,
                        const std::string& outDir) {
  ProgramRun run;
  run.dir = dir;
  // With no outDir given, the answers file and the captured output go into dir.
  run.outDir = outDir.empty() ? dir : outDir;
  run.args = {std::string(ORVANE_BIN_DIR) + "/sceneport"};
  run.args.insert(run.args.end(), args.begin(), args.end());
  run.env = {"ORVANE_BACKEND=headless"};
  if (!script.empty()) {
    WriteText(run.outDir + "/answers.txt", script);
    run.env.push_back("ORVANE_SCRIPT=" + run.outDir + "/answers.txt");
  }
  return run;
}

}  // namespace testutil
