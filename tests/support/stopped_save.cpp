#include "support/stopped_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/replace_file.h"
#include "support/hand_models.h"
#include "support/test_util.h"

extern char** environ;

namespace testutil {
namespace {

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Starts the program; everything the child needs is made before the fork.
pid_t Start(const ChildProgram& p) {
  std::vector<std::string> args = p.args, env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.insert(env.end(), p.env.begin(), p.env.end());
  std::vector<char*> argv = Pointers(args), envp = Pointers(env);
  const std::string out = p.outDir + "/stdout.txt", err = p.outDir + "/stderr.txt";
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int in = open("/dev/null", O_RDONLY);
  const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(p.dir.c_str()) != 0)
    _exit(127);
  for (const int s : {SIGTERM, SIGINT, SIGHUP, SIGXFSZ}) signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (p.fileSizeLimit > 0) {
    const rlimit limit{static_cast<rlim_t>(p.fileSizeLimit), static_cast<rlim_t>(p.fileSizeLimit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
  }
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

ChildEnd Ended(const ChildProgram& p, int status) {
  ChildEnd r;
  if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  r.out = ReadText(p.outDir + "/stdout.txt");
  r.err = ReadText(p.outDir + "/stderr.txt");
  return r;
}

}  // namespace

ChildProgram ScriptedEditor(const std::string& program, const std::string& dir, const std::string& outDir,
                            const std::string& script, const std::string& model) {
  WriteText(outDir + "/script.txt", script);
  return {dir,
          {std::string(ORVANE_BIN_DIR) + "/" + program, model},
          {"ORVANE_BACKEND=headless", "ORVANE_SCRIPT=" + outDir + "/script.txt"},
          outDir};
}

ChildEnd RunChild(const ChildProgram& p) {
  const pid_t pid = Start(p);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return {};
  return Ended(p, status);
}

ChildEnd SignalDuringSave(const ChildProgram& p, const std::string& file, int sig) {
  const pid_t pid = Start(p);
  if (pid < 0) return {};
  int status = 0;
  bool signalled = false;
  const timespec pause{0, 500 * 1000};
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (TemporaryFiles(p.dir, file).empty()) {
      nanosleep(&pause, nullptr);
      continue;
    }
    // Held still, the program cannot finish the save between the look and the signal.
    kill(pid, SIGSTOP);
    if (waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) break;
    signalled = !TemporaryFiles(p.dir, file).empty();
    kill(pid, sig);
    kill(pid, SIGCONT);
    if (waitpid(pid, &status, 0) != pid) return {};
    break;
  }
  ChildEnd r = Ended(p, status);
  r.signalledDuringSave = signalled;
  return r;
}

std::vector<std::string> TemporaryFiles(const std::string& dir, const std::string& file) {
  std::vector<std::string> found;
  DIR* d = opendir(dir.c_str());
  if (!d) return found;
  while (const dirent* e = readdir(d))
    if (PL_IsTemporaryOf(dir + "/" + e->d_name, dir + "/" + file)) found.emplace_back(e->d_name);
  closedir(d);
  return found;
}

::testing::AssertionResult OldOrWholeModel(const std::vector<uint8_t>& now, const std::vector<uint8_t>& old,
                                           size_t faces) {
  if (now == old) return ::testing::AssertionSuccess() << "the old file";
  const handmodel::FileModel m = handmodel::ReadModelFile(now);
  if (m.ok && m.faces.size() == faces) return ::testing::AssertionSuccess() << "a whole new file";
  return ::testing::AssertionFailure() << "neither the old file nor a whole new one: " << now.size() << " bytes, "
                                       << (m.ok ? std::to_string(m.faces.size()) + " faces" : "not a model file");
}

}  // namespace testutil
