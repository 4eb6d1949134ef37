/*
 * Starts the program on a pseudo-terminal, reads everything it prints, and types each answer once
 * its prompt shows after the previous answer's prompt. It then hangs up, waits for the exit and
 * hands back the output with each CR LF turned into LF.
 */
#include "support/terminal_run.h"

#include <poll.h>
#include <unistd.h>

#include <cstdlib>

#include "support/program_run.h"

namespace testutil {

int RunOnTerminal(const std::string& dir, const std::vector<std::string>& args, const std::string& script,
                  const std::vector<TerminalAnswer>& answers, std::string* screen,
                  const std::vector<std::string>& environment) {
  ProgramRun run;
  run.dir = dir;
  run.args = args;
  run.terminal = true;
  run.unset = {"ORVANE_BACKEND", "DISPLAY", "WAYLAND_DISPLAY", "ORVANE_SCRIPT"};
  if (!script.empty()) run.env.push_back("ORVANE_SCRIPT=" + script);
  run.env.insert(run.env.end(), environment.begin(), environment.end());
  RunningProgram program(run);
  // A failed start returns -1 before *screen is touched.
  if (!program.started()) return -1;
  const int master = program.terminal();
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
    // The search starts where the last matched prompt ended, so two answers can share one prompt
    // text: with two "press Enter for OK: " answers, the second needs a fresh occurrence further
    // on.
    const size_t at = raw.find(answers[next].prompt, from);
    if (at == std::string::npos) continue;
    from = at + answers[next].prompt.size();
    // The hook runs before the answer is typed, so the program is still waiting when it runs.
    if (answers[next].before) answers[next].before();
    if (write(master, answers[next].typed.data(), answers[next].typed.size()) < 0) break;
    ++next;
  }
  program.HangUp();
  const ProgramEnd end = program.Finish();
  screen->clear();
  for (size_t i = 0; i < raw.size(); ++i)
    if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) screen->push_back(raw[i]);
  return end.code;
}

}  // namespace testutil
