#include "support/terminal_run.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace testutil {

int RunOnTerminal(const std::string& dir, const std::vector<std::string>& args, const std::string& script,
                  const std::vector<TerminalAnswer>& answers, std::string* screen,
                  const std::vector<std::string>& environment) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return -1;
  if (pid == 0) {
    unsetenv("ORVANE_BACKEND");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    if (script.empty()) {
      unsetenv("ORVANE_SCRIPT");
    } else {
      setenv("ORVANE_SCRIPT", script.c_str(), 1);
    }
    for (const std::string& variable : environment) putenv(const_cast<char*>(variable.c_str()));
    if (chdir(dir.c_str()) != 0) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::string raw;
  size_t next = 0, from = 0;  // the next answer, and where its prompt may start
  char buffer[512];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 30000) <= 0) break;  // a program that waits for nothing must not hang the test
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    raw.append(buffer, static_cast<size_t>(n));
    if (next >= answers.size()) continue;
    const size_t at = raw.find(answers[next].prompt, from);
    if (at == std::string::npos) continue;
    from = at + answers[next].prompt.size();
    if (answers[next].before) answers[next].before();
    if (write(master, answers[next].typed.data(), answers[next].typed.size()) < 0) break;
    ++next;
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  screen->clear();
  for (size_t i = 0; i < raw.size(); ++i)
    if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) screen->push_back(raw[i]);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testutil
