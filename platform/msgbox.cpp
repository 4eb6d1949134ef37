// MessageBoxA: a scripted answer first, else the back end's own box, else the safe answer.
#include <cstdio>
#include <vector>

#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/win32.h"

namespace {

std::vector<PlMessageBoxRecord> g_log;

std::vector<int> Buttons(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

// The answer that changes nothing: declining wherever the box offers a way to decline.
int SafeAnswer(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDOK;
  }
}

const char* AnswerName(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "?";
  }
}

bool Offers(UINT type, int id) {
  for (int b : Buttons(type))
    if (b == id) return true;
  return false;
}

}  // namespace

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  if (!text) text = "";
  if (!caption) caption = "Error";  // the title Windows gives a box without one
  PlBackend& backend = PL_Backend();
  // Headless, every box is reported; on a display only those the user does not see.
  bool report = backend.Headless();
  if (report) std::fprintf(stderr, "[message box] %s: %s\n", caption, text);

  int answer = PL_ScriptTakeAnswer();
  const char* how = "scripted answer";
  if (answer && !Offers(type, answer)) {
    std::fprintf(stderr, "[message box] %s: the scripted answer %s is not a button of this box\n",
                 caption, AnswerName(answer));
    answer = 0;
  }
  const bool scripted = answer != 0;
  if (scripted && !report) {
    report = true;
    std::fprintf(stderr, "[message box] %s: %s\n", caption, text);
  }
  if (!answer) {
    answer = backend.MessageBox(text, caption, type);
    if (!Offers(type, answer)) {
      answer = SafeAnswer(type);
      how = "no scripted answer: safe answer taken";
      if (!report) std::fprintf(stderr, "[message box] %s: %s\n", caption, text);
      report = true;
    }
  }
  if (report) std::fprintf(stderr, "[message box] -> %s (%s)\n", AnswerName(answer), how);
  g_log.push_back({caption, text, type, answer, scripted});
  return answer;
}

const std::vector<PlMessageBoxRecord>& PL_MessageBoxLog() { return g_log; }
