#include "platform/terminal_box.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace {

struct Button {
  int id;
  const char* name;
};

std::vector<Button> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "Yes"}, {IDNO, "No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
  }
}

bool SameWord(const std::string& answer, const char* name) {
  if (answer.size() != std::strlen(name)) return false;
  for (size_t i = 0; i < answer.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(answer[i])) != std::tolower(static_cast<unsigned char>(name[i])))
      return false;
  return true;
}

}  // namespace

int PL_TerminalMessageBox(FILE* in, FILE* out, UINT type) {
  const std::vector<Button> buttons = ButtonsOf(type);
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
    if (!std::fgets(line, sizeof line, in)) {
      std::fprintf(out, "\n");
      return 0;
    }
    std::string answer = line;
    while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back()))) answer.pop_back();
    while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.front()))) answer.erase(0, 1);
    if (answer.empty() && buttons.size() == 1) return buttons[0].id;
    for (const Button& b : buttons) {
      const char first[2] = {b.name[0], 0};
      if (SameWord(answer, b.name) || SameWord(answer, first)) return b.id;
    }
  }
}
