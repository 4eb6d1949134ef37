// A program run on a terminal of its own, as a person at a terminal meets it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testutil {

// An answer typed when a prompt shows on the terminal; `before`, when set, runs first, while
// the program waits for the answer (a change to the files between two of its steps).
struct TerminalAnswer {
  std::string prompt;
  std::string typed;
  std::function<void()> before;
};

// Runs the program (args[0] its path) in dir on a pseudo-terminal, with no display and no
// back end forced, so that the headless back end asks every message box that the script
// (the file `script`, when not empty) does not answer on the terminal. The answers are typed
// in order, each when its prompt shows after the one before. What the program printed goes
// into *screen (line ends as "\n"). `environment` ("NAME=value") is set on top, after the
// display and the back end are cleared. Returns the exit code, -1 when the program did not
// exit.
int RunOnTerminal(const std::string& dir, const std::vector<std::string>& args, const std::string& script,
                  const std::vector<TerminalAnswer>& answers, std::string* screen,
                  const std::vector<std::string>& environment = {});

}  // namespace testutil
