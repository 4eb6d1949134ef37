#include "support/stopped_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "support/hand_models.h"
#include "support/test_util.h"

namespace testutil {

ProgramEnd SignalDuringSave(const ProgramRun& p, const std::string& file, int sig) {
  RunningProgram program(p);
  if (!program.started()) return {};
  const pid_t pid = program.pid();
  ProgramEnd end;
  bool signalled = false;
  const timespec pause{0, 500 * 1000};
  while (!program.Wait(0, &end)) {
    if (TemporaryFiles(p.dir, file).empty()) {
      nanosleep(&pause, nullptr);
      continue;
    }
    // Held still, the program cannot finish the save between the look and the signal.
    kill(pid, SIGSTOP);
    int status = 0;
    if (waitpid(pid, &status, WUNTRACED) != pid) break;
    if (!WIFSTOPPED(status)) {
      program.Reaped(status);
      break;
    }
    signalled = !TemporaryFiles(p.dir, file).empty();
    kill(pid, sig);
    kill(pid, SIGCONT);
    break;
  }
  end = program.Finish();
  end.signalledDuringSave = signalled;
  return end;
}

std::vector<std::string> TemporaryFiles(const std::string& dir, const std::string& file) {
  std::vector<std::string> found;
  DIR* d = opendir(dir.c_str());
  if (!d) return found;
  const std::string prefix = file + ".";
  while (const dirent* e = readdir(d))
    if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0 && std::strlen(e->d_name) > prefix.size())
      found.emplace_back(e->d_name);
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
