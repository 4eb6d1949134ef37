/*
 * Asks a message box's question on a terminal and asks again until the answer, trimmed of blanks,
 * names one of the box's buttons by its whole name or first letter, in any case; when the input
 * ends first it answers 0.
 */
#include "platform/terminal_box.h"

#include <strings.h>

#include <cctype>
#include <span>
#include <string>

#include "platform/msgbox.h"

int PL_TerminalMessageBox(FILE* in, FILE* out, UINT type) {
  const std::span<const PlBoxButton> buttons = PL_BoxButtons(type);
  for (;;) {
    if (buttons.size() == 1) {
      std::fprintf(out, "[message box] press Enter for OK: ");
    } else {
      std::fprintf(out, "[message box] answer");
      for (size_t i = 0; i < buttons.size(); ++i)
        std::fprintf(out, "%s %s", i == 0 ? "" : (i + 1 == buttons.size() ? " or" : ","), buttons[i].name);
      std::fprintf(out, ": ");
    }
    std::fflush(out);
    char line[256];
    // A line longer than 255 bytes is read in pieces, and each piece is taken as an answer of its
    // own.
    if (!std::fgets(line, sizeof line, in)) {
      std::fprintf(out, "\n");
      return 0;
    }
    std::string answer = line;
    while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back()))) answer.pop_back();
    while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.front()))) answer.erase(0, 1);
    // With more than one button an empty answer matches no name, so the prompt repeats.
    if (answer.empty() && buttons.size() == 1) return buttons[0].id;
    for (const PlBoxButton& b : buttons) {
      const char first[2] = {b.name[0], 0};
      if (::strcasecmp(answer.c_str(), b.name) == 0 || ::strcasecmp(answer.c_str(), first) == 0) return b.id;
    }
  }
}
