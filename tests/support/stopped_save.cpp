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

namespace testutil {
namespace {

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

ProgramEnd SignalDuringSave(const ProgramRun& p, const std::string& file, int sig) {
  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return {};
  // The child's writes wait for a listener it sends the test over the socket.
  ProgramRun watched = p;
  watched.keepFd = sockets[1];
  const sock_fprog watch{static_cast<unsigned short>(std::size(kWatchWrites)), kWatchWrites};
  const int socket = sockets[1];
  watched.inChild = [watch, socket] {
    const long listener = prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
                              ? syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &watch)
                              : -1;
    if (listener < 0 || !SendDescriptor(socket, static_cast<int>(listener))) return false;
    close(static_cast<int>(listener));
    return true;
  };
  RunningProgram program(watched);
  close(sockets[1]);
  const pid_t pid = program.pid();
  const int listener = program.started() ? ReceiveDescriptor(sockets[0]) : -1;
  close(sockets[0]);
  if (listener < 0) return program.Finish();
  char* folder = realpath(p.dir.c_str(), nullptr);
  const std::string target = std::string(folder ? folder : p.dir.c_str()) + "/" + file;
  std::free(folder);

  ProgramEnd end;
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
    ended = program.Wait(0, &end);
  }
  close(listener);
  end.signalledDuringSave = signalled;
  return end;
}

::testing::AssertionResult IgnoredDuringSave(ProgramRun p, const std::string& file, int sig,
                                             const std::function<void(const std::string& folder)>& fill) {
  p.ignored.push_back(sig);
  TempDir quiet, signalled;
  fill(quiet.path());
  fill(signalled.path());
  const std::vector<uint8_t> made = ReadFile(quiet.file(file));
  p.dir = quiet.path();
  const ProgramEnd undisturbed = RunProgram(p);
  if (undisturbed.code != 0)
    return ::testing::AssertionFailure() << "undisturbed: exit code " << undisturbed.code << "\n" << undisturbed.err;
  const std::vector<uint8_t> saved = ReadFile(quiet.file(file));
  if (saved == made) return ::testing::AssertionFailure() << "undisturbed: nothing saved\n" << undisturbed.err;
  p.dir = signalled.path();
  const ProgramEnd r = SignalDuringSave(p, file, sig);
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
