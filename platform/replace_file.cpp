#include "platform/replace_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

std::string PL_SystemReason() { return std::strerror(errno != 0 ? errno : EIO); }

void PL_ReplaceFailure::Start(const char* name) {
  *this = {};
  struct stat st {};
  if (name && stat(PL_ResolvePath(name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) left = PL_OLD_FILE_KEPT;
}

bool PL_ReplaceFailure::Fail(const std::string& why) {
  if (reason.empty()) reason = why;
  return false;
}

std::string PL_TemporaryPattern(const std::string& target) {
  const size_t slash = target.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::string folder = target.substr(0, start);
  std::string name = target.substr(start);
  long longest = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  if (longest <= 0) longest = NAME_MAX;
  const std::string suffix = ".XXXXXX";
  size_t keep = static_cast<size_t>(longest) > suffix.size() ? static_cast<size_t>(longest) - suffix.size() : 1;
  if (name.size() > keep) {
    while (keep > 1 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    name.resize(keep);
  }
  return folder + name + suffix;
}

bool PL_IsTemporaryOf(const std::string& path, const std::string& target) {
  const std::string pattern = PL_TemporaryPattern(target);
  const size_t fixed = pattern.size() - 6;  // mkstemp fills in the six Xs
  return path.size() == pattern.size() && path.compare(0, fixed, pattern, 0, fixed) == 0;
}

namespace {

// The temporary file of the replacement under way, for the handler of the signals that end
// the program: a replacement they stop must not leave it behind. It points at the name
// EndingSignals holds, which does not change while it is set.
std::atomic<const char*> temporaryFile{nullptr};
// Set while the thread that replaces creates the file, with the signals blocked there: a
// signal delivered to another thread meanwhile waits for the name.
std::atomic<bool> creatingTemporary{false};
static_assert(std::atomic<const char*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "read in a signal handler");

// Whether the default action of the signal ends the program (with or without a core dump).
// KILL cannot be caught, and XFSZ is ignored for the replacement instead (see EndingSignals).
bool EndsTheProgram(int sig) {
  switch (sig) {
    case SIGHUP: case SIGINT: case SIGQUIT: case SIGILL: case SIGTRAP: case SIGABRT: case SIGBUS: case SIGFPE:
    case SIGUSR1: case SIGSEGV: case SIGUSR2: case SIGPIPE: case SIGALRM: case SIGTERM: case SIGXCPU:
    case SIGVTALRM: case SIGPROF: case SIGSYS:
#ifdef SIGSTKFLT
    case SIGSTKFLT:
#endif
#ifdef SIGPOLL
    case SIGPOLL:
#endif
#ifdef SIGPWR
    case SIGPWR:
#endif
      return true;
    default:
      return sig >= SIGRTMIN && sig <= SIGRTMAX;
  }
}

// Removes the temporary file, then ends the program as the signal would have ended it:
// with the default action, re-raised (it arrives once the handler returns). Only
// async-signal-safe calls.
extern "C" void EndStoppedReplacement(int sig) {
  while (creatingTemporary.load()) {
    // Another thread is noting the file it has just created: a matter of moments.
  }
  if (const char* temp = temporaryFile.load()) unlink(temp);
  signal(sig, SIG_DFL);
  raise(sig);
}

// For the length of a replacement: every signal that would end the program removes the
// temporary file first, and a write beyond the file-size limit fails (EFBIG, "File too
// large") instead of ending the program. Only signals left at their default action are taken
// over: one the program ignores (as under nohup) or handles itself stays as it is.
class EndingSignals {
 public:
  EndingSignals() {
    sigemptyset(&ending_);
    for (int s = 1; s < NSIG; ++s)
      if (EndsTheProgram(s)) sigaddset(&ending_, s);
    struct sigaction act {};
    act.sa_handler = EndStoppedReplacement;
    act.sa_mask = ending_;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int s = 1; s < NSIG; ++s) {
      if (EndsTheProgram(s)) Take(s, act, &old_[s]);
      else if (s == SIGXFSZ) Take(s, ignore, &old_[s]);
    }
  }
  ~EndingSignals() {
    temporaryFile.store(nullptr);
    for (int s = 1; s < NSIG; ++s) Restore(s, old_[s]);
  }
  EndingSignals(const EndingSignals&) = delete;
  EndingSignals& operator=(const EndingSignals&) = delete;

  // Creates the temporary file from the mkstemp pattern; the handler knows it from the
  // moment it exists (the signals wait until it is noted).
  int Create(const std::string& pattern) {
    temp_ = pattern;
    sigset_t was;
    pthread_sigmask(SIG_BLOCK, &ending_, &was);
    creatingTemporary.store(true);
    const int fd = mkstemp(temp_.data());
    const int error = errno;
    if (fd >= 0) temporaryFile.store(temp_.c_str());
    creatingTemporary.store(false);
    pthread_sigmask(SIG_SETMASK, &was, nullptr);
    errno = error;
    return fd;
  }
  const std::string& temp() const { return temp_; }
  // The temporary file is gone (renamed into place or removed). Noted after the rename, not
  // before: the handler removes it by its name, which names nothing once it has been renamed,
  // while a signal between a note made before and the rename would leave it behind.
  static void Gone() { temporaryFile.store(nullptr); }

 private:
  struct Old {
    struct sigaction action {};
    bool taken = false;
  };
  static void Take(int sig, const struct sigaction& act, Old* old) {
    if (sigaction(sig, nullptr, &old->action) != 0) return;
    if ((old->action.sa_flags & SA_SIGINFO) || old->action.sa_handler != SIG_DFL) return;
    old->taken = sigaction(sig, &act, nullptr) == 0;
  }
  static void Restore(int sig, const Old& old) {
    if (old.taken) sigaction(sig, &old.action, nullptr);
  }

  sigset_t ending_;
  std::string temp_;
  Old old_[NSIG];  // by signal number
};

}  // namespace

bool PL_ReplaceFile(const char* name, const std::function<bool(FILE*, bool)>& write, PL_ReplaceFailure* failure) {
  std::string target = PL_ResolvePath(name);
  struct stat st {};
  const bool exists = stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    FILE* f = std::fopen(target.c_str(), "wb");
    if (!f) return failure->Fail();
    failure->left = PL_WRITTEN_IN_PLACE;
    const bool written = write(f, false) && (std::fflush(f) == 0 || failure->Fail());
    return (std::fclose(f) == 0 || failure->Fail()) && written;
  }
  if (exists) {
    // Replace the file a link points at, not the link.
    if (char* real = realpath(target.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
    // The rename below needs only the folder's permission: a file the user may not write
    // is refused as a write in place would refuse it.
    if (access(target.c_str(), W_OK) != 0) return failure->Fail();
  }

  EndingSignals signals;
  const int fd = signals.Create(PL_TemporaryPattern(target));
  if (fd < 0) return failure->Fail();
  const std::string& temp = signals.temp();
  // The new file gets the old one's owner and group where the system allows it (root, or a
  // group of the user's own), else it is the user's, as a new file would be; then the old
  // one's permissions (after the owner, whose change may clear set-user-ID bits), or those a
  // plain create would give.
  mode_t mode;
  if (exists) {
    if (fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Not allowed: saved as the user's.
    }
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = fchmod(fd, mode) == 0 || failure->Fail();
  FILE* f = fdopen(fd, "wb");
  if (!f) {
    failure->Fail();
    close(fd);
    unlink(temp.c_str());
    EndingSignals::Gone();
    return false;
  }
  ok = write(f, true) && (std::fflush(f) == 0 || failure->Fail()) && ok;
  ok = (fsync(fileno(f)) == 0 || failure->Fail()) && ok;
  ok = (std::fclose(f) == 0 || failure->Fail()) && ok;
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0) ok = failure->Fail();
  if (!ok) unlink(temp.c_str());
  EndingSignals::Gone();
  return ok;
}
