// MessageBoxA: a scripted answer first, else the back end's own box (or, when a display cannot
// show it, the terminal), else the safe answer.
#include "platform/msgbox.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/terminal_box.h"
#include "platform/win32.h"

namespace {

std::vector<PlMessageBoxRecord> g_log;

struct BoxType {
  UINT type;
  std::span<const PlBoxButton> buttons;
  int safe;  // see PL_BoxSafeAnswer
};

constexpr PlBoxButton kOk[] = {{IDOK, "OK"}};
constexpr PlBoxButton kOkCancel[] = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
constexpr PlBoxButton kAbortRetryIgnore[] = {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
constexpr PlBoxButton kYesNoCancel[] = {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
constexpr PlBoxButton kYesNo[] = {{IDYES, "Yes"}, {IDNO, "No"}};
constexpr PlBoxButton kRetryCancel[] = {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};

constexpr BoxType kBoxTypes[] = {
    {MB_OK, kOk, IDOK},
    {MB_OKCANCEL, kOkCancel, IDCANCEL},
    {MB_ABORTRETRYIGNORE, kAbortRetryIgnore, IDABORT},
    {MB_YESNOCANCEL, kYesNoCancel, IDCANCEL},
    {MB_YESNO, kYesNo, IDNO},
    {MB_RETRYCANCEL, kRetryCancel, IDCANCEL},
};

const BoxType& BoxOf(UINT type) {
  for (const BoxType& b : kBoxTypes)
    if (b.type == (type & MB_TYPEMASK)) return b;
  return kBoxTypes[0];
}

}  // namespace

std::span<const PlBoxButton> PL_BoxButtons(UINT type) { return BoxOf(type).buttons; }

bool PL_BoxOffers(UINT type, int id) {
  for (const PlBoxButton& b : PL_BoxButtons(type))
    if (b.id == id) return true;
  return false;
}

int PL_BoxSafeAnswer(UINT type) { return BoxOf(type).safe; }

const char* PL_BoxAnswerName(int id) {
  for (const BoxType& t : kBoxTypes)
    for (const PlBoxButton& b : t.buttons)
      if (b.id == id) return b.name;
  return "?";
}

int PL_BoxAnswerByName(const char* name) {
  for (const BoxType& t : kBoxTypes)
    for (const PlBoxButton& b : t.buttons)
      if (::strcasecmp(b.name, name) == 0) return b.id;
  return 0;
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  if (!text) text = "";
  if (!caption) caption = "Error";  // the title Windows gives a box without one
  PlBackend& backend = PL_Backend();
  // Every box is printed, on a display too: a command-line program's usage and errors then
  // reach the terminal it was started from, not only a dialog.
  std::fprintf(stderr, "[message box] %s: %s\n", caption, text);

  // One line tells the answer and where it came from.
  std::string how = "scripted answer";
  int answer = PL_ScriptTakeAnswer();
  std::string refused;
  if (answer && !PL_BoxOffers(type, answer)) {
    refused = std::string("the scripted answer ") + PL_BoxAnswerName(answer) + " is not a button of this box";
    answer = 0;
  }
  const bool scripted = answer != 0;
  if (!answer) {
    std::string failure;
    answer = backend.MessageBox(text, caption, type, &failure);
    // Without a window, or where the display cannot show the dialog, a person at the terminal
    // the program was started from answers there; not when ORVANE_BACKEND=headless was asked
    // for (tests, scripts), where nobody is.
    bool onTerminal = false;
    if ((backend.Headless() || !failure.empty()) && !PL_BoxOffers(type, answer) && !PL_HeadlessForced() &&
        isatty(STDIN_FILENO)) {
      // Why the question comes here, before it is asked: the person answers knowing it.
      if (!failure.empty()) std::fprintf(stderr, "[message box] the dialog could not be shown (%s)\n", failure.c_str());
      answer = PL_TerminalMessageBox(stdin, stderr, type);
      onTerminal = true;
    }
    if (PL_BoxOffers(type, answer)) {
      how = onTerminal ? "answered on the terminal" : "answered in the dialog";
      if (!failure.empty() && !onTerminal) how += "; the dialog could not be shown (" + failure + ")";
      if (!refused.empty()) how += "; " + refused;
    } else {
      answer = PL_BoxSafeAnswer(type);
      how = refused.empty() ? "no scripted answer" : refused;
      // A dialog that could not be shown says why: the safe answer alone would hide it.
      if (!failure.empty())
        how = (refused.empty() ? "" : refused + "; ") + "the dialog could not be shown (" + failure + ")";
      how += ": safe answer taken";
    }
  }
  std::fprintf(stderr, "[message box] -> %s (%s)\n", PL_BoxAnswerName(answer), how.c_str());
  g_log.push_back({caption, text, type, answer, scripted});
  return answer;
}

const std::vector<PlMessageBoxRecord>& PL_MessageBoxLog() { return g_log; }
