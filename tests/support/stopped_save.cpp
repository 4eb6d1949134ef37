#include "support/stopped_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/replace_file.h"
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

#if defined(__x86_64__)
constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#endif

// Every write (write, pwrite, writev, ...) of a descriptor above standard error waits for the
// listener's word; everything else goes on.
sock_filter kWatchWrites[] = {
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 5, 0),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_pwrite64, 4, 0),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_writev, 3, 0),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_pwritev, 2, 0),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_pwritev2, 1, 0),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),  // the descriptor's low half
    BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 3, 0, 1),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
};

// A message of one byte with room for a descriptor.
struct DescriptorMessage {
  char byte = 0;
  iovec data{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr m{};
  DescriptorMessage() {
    m.msg_iov = &data;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
  }
  DescriptorMessage(const DescriptorMessage&) = delete;
  DescriptorMessage& operator=(const DescriptorMessage&) = delete;
};

// Passes a descriptor over a local socket.
bool SendDescriptor(int socket, int fd) {
  DescriptorMessage message;
  cmsghdr* c = CMSG_FIRSTHDR(&message.m);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
  return sendmsg(socket, &message.m, 0) == 1;
}

// The descriptor passed over the socket; -1 when none came (the child failed before).
int ReceiveDescriptor(int socket) {
  DescriptorMessage message;
  if (recvmsg(socket, &message.m, MSG_CMSG_CLOEXEC) != 1) return -1;
  const cmsghdr* c = CMSG_FIRSTHDR(&message.m);
  if (!c || c->cmsg_type != SCM_RIGHTS) return -1;
  int fd = -1;
  std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
  return fd;
}

// Starts the program; everything the child needs is made before the fork. With a socket,
// the program's writes wait for the listener the child sends over it.
pid_t Start(const ChildProgram& p, int watchSocket = -1) {
  std::vector<std::string> args = p.args, env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.insert(env.end(), p.env.begin(), p.env.end());
  std::vector<char*> argv = Pointers(args), envp = Pointers(env);
  const std::string out = p.outDir + "/stdout.txt", err = p.outDir + "/stderr.txt";
  const sock_fprog watch{static_cast<unsigned short>(std::size(kWatchWrites)), kWatchWrites};
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int in = open("/dev/null", O_RDONLY);
  const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(p.dir.c_str()) != 0)
    _exit(127);
  for (const int s : {SIGTERM, SIGINT, SIGHUP, SIGXFSZ}) signal(s, SIG_DFL);
  for (const int s : p.ignored) signal(s, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (p.fileSizeLimit > 0) {
    const rlimit limit{static_cast<rlim_t>(p.fileSizeLimit), static_cast<rlim_t>(p.fileSizeLimit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
  }
  if (watchSocket >= 0) {
    const long listener = prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
                              ? syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &watch)
                              : -1;
    if (listener < 0 || !SendDescriptor(watchSocket, static_cast<int>(listener))) _exit(127);
    close(static_cast<int>(listener));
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

// Lets a held system call go on (it may have been interrupted meanwhile: nothing to let go).
void GoOn(int listener, uint64_t id) {
  seccomp_notif_resp answer{};
  answer.id = id;
  answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
  ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &answer);
}

// Whether the held call writes into a file that is the temporary file of a save of target.
bool WritesInto(const seccomp_notif& call, const std::string& target) {
  char link[PATH_MAX];
  const std::string fd = "/proc/" + std::to_string(call.pid) + "/fd/" + std::to_string(call.data.args[0]);
  const ssize_t n = readlink(fd.c_str(), link, sizeof link - 1);
  return n > 0 && PL_IsTemporaryOf(std::string(link, static_cast<size_t>(n)), target);
}

// Whether the signal was sent to the process and no thread has taken it yet.
bool Pending(pid_t pid, int sig) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("ShdPnd:", 0) == 0) return (std::strtoull(line.c_str() + 7, nullptr, 16) >> (sig - 1)) & 1;
  return false;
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
  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return {};
  const pid_t pid = Start(p, sockets[1]);
  close(sockets[1]);
  const int listener = pid > 0 ? ReceiveDescriptor(sockets[0]) : -1;
  close(sockets[0]);
  int status = 0;
  if (listener < 0) {
    if (pid > 0) waitpid(pid, &status, 0);
    return {};
  }
  char* folder = realpath(p.dir.c_str(), nullptr);
  const std::string target = std::string(folder ? folder : p.dir.c_str()) + "/" + file;
  std::free(folder);

  bool signalled = false, sent = false, ended = false;
  int writes = 0;
  bool holding = false;  // a write is held while the signal is on its way
  uint64_t held = 0;
  while (!ended) {
    pollfd events{listener, POLLIN, 0};
    if (poll(&events, 1, 10) > 0 && (events.revents & POLLIN)) {
      seccomp_notif call{};
      if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &call) == 0) {
        if (!sent && WritesInto(call, target) && ++writes == 2) {
          signalled = !TemporaryFiles(p.dir, file).empty();
          kill(pid, sig);
          sent = true;
          holding = true;
          held = call.id;
        } else {
          GoOn(listener, call.id);
        }
      }
    }
    // An ignored signal is discarded as it is sent; a taken one ends the wait of the write,
    // or reaches another thread.
    if (holding && !Pending(pid, sig)) {
      GoOn(listener, held);
      holding = false;
    }
    ended = waitpid(pid, &status, WNOHANG) == pid;
  }
  close(listener);
  ChildEnd r = Ended(p, status);
  r.signalledDuringSave = signalled;
  return r;
}

::testing::AssertionResult IgnoredDuringSave(ChildProgram p, const std::string& file, int sig,
                                             const std::function<void(const std::string& folder)>& fill) {
  p.ignored.push_back(sig);
  TempDir quiet, signalled;
  fill(quiet.path());
  fill(signalled.path());
  const std::vector<uint8_t> made = ReadFile(quiet.file(file));
  p.dir = quiet.path();
  const ChildEnd undisturbed = RunChild(p);
  if (undisturbed.code != 0)
    return ::testing::AssertionFailure() << "undisturbed: exit code " << undisturbed.code << "\n" << undisturbed.err;
  const std::vector<uint8_t> saved = ReadFile(quiet.file(file));
  if (saved == made) return ::testing::AssertionFailure() << "undisturbed: nothing saved\n" << undisturbed.err;
  p.dir = signalled.path();
  const ChildEnd r = SignalDuringSave(p, file, sig);
  if (!r.signalledDuringSave) return ::testing::AssertionFailure() << "not signalled during the save\n" << r.err;
  if (r.code != 0)
    return ::testing::AssertionFailure() << "exit code " << r.code << ", signal " << r.signal << "\n" << r.out << r.err;
  if (ReadFile(signalled.file(file)) != saved) return ::testing::AssertionFailure() << "not saved as undisturbed";
  const std::vector<std::string> left = TemporaryFiles(signalled.path(), file);
  if (!left.empty()) return ::testing::AssertionFailure() << "left " << left.front();
  return ::testing::AssertionSuccess();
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

}  // namespace testutil
