// The headless back end and its input script.
#include "platform/headless.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <sstream>

#include "platform/backend.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/msgbox.h"
#include "platform/win32.h"

namespace {

// ---- Script ---------------------------------------------------------------------------

enum class EventKind { KeyPress, KeyDown, KeyUp, Activate, Deactivate, Minimize, Close, Screenshot };

// key is set only for the three key kinds, file only for Screenshot.
struct Event {
  EventKind kind;
  const PlKey* key = nullptr;
  std::string file;
};

// One mouse poll or one wait with an empty queue takes one step. buttons and clicked are masks
// with bit 0 left, bit 1 right, bit 2 middle.
struct Step {
  int32_t dx = 0, dy = 0;
  int buttons = -1;  // -1: as in the step before
  int clicked = 0;   // buttons pressed and released (a held one released and pressed) within it
  std::vector<Event> events;
};

// The single script from S(); steps and answers are taken from the front, and loading appends to
// both.
struct Script {
  bool given = false;  // a script was loaded: something drives the input
  std::deque<Step> steps;
  std::deque<int> answers;
  bool endClose = false;
  bool closedAtEnd = false;   // `end close` has fired
  int waitsAfterEnd = 0;      // waits for messages after the last step
  int buttons = 0;
  std::set<uint8_t> held;  // scan codes held down
  // Presses and releases since the last read, as a back end counts them.
  uint8_t buttonChanges[4] = {};
  uint8_t keyChanges[256] = {};
};

Script& S() {
  static Script s;
  return s;
}

// One change is counted for each bit that differs: going from 1 (left) to 2 (right) counts a
// change for button 0 and for button 1.
void SetButtons(int buttons) {
  Script& s = S();
  for (int i = 0; i < 4; ++i)
    if (((s.buttons ^ buttons) >> i) & 1) PL_CountChanges(s.buttonChanges[i]);
  s.buttons = buttons;
}

// A key with scan code 0 is not held; holding an already held key counts nothing, as the insert
// fails.
void KeyDown(uint8_t dik) {
  if (dik && S().held.insert(dik).second) PL_CountChanges(S().keyChanges[dik]);
}

// A key that is not held counts no change.
void KeyUp(uint8_t dik) {
  if (S().held.erase(dik)) PL_CountChanges(S().keyChanges[dik]);
}

// Past the end nothing is held any more, so that no wait for a release can hang.
void ReleaseAll() {
  SetButtons(0);
  // A copy, because KeyUp erases from the set being walked.
  const std::set<uint8_t> held = S().held;
  for (uint8_t k : held) KeyUp(k);
}

void RunEvent(const Event& e) {
  Script& s = S();
  switch (e.kind) {
    case EventKind::KeyPress:
      // The down, then the up; the held set is left as it was.
      PL_PostKey(e.key, false, false);
      PL_PostKey(e.key, true, false);
      // Down and up within the step; a held key goes up and down again.
      if (e.key->dik) PL_CountChanges(s.keyChanges[e.key->dik], 2);
      break;
    case EventKind::KeyDown:
      PL_PostKey(e.key, false, false);
      KeyDown(e.key->dik);
      break;
    case EventKind::KeyUp:
      PL_PostKey(e.key, true, false);
      KeyUp(e.key->dik);
      break;
    case EventKind::Activate:
      PL_PostActivation(true, false);
      break;
    case EventKind::Deactivate:
      PL_PostActivation(false, false);
      break;
    case EventKind::Minimize:
      PL_PostActivation(false, true);
      break;
    case EventKind::Close:
      // Nothing is queued when there is no main window yet.
      if (HWND w = PL_MainWindow()) PL_QueueMessage(w, WM_CLOSE, 0, 0);
      break;
    case EventKind::Screenshot:
      if (!PL_SaveScreenshot(e.file.c_str()))
        std::fprintf(stderr, "headless: screenshot %s could not be written\n", e.file.c_str());
      break;
  }
}

// Takes the next step: its events run, its motion and buttons are returned.
bool Advance(int32_t* dx, int32_t* dy) {
  Script& s = S();
  // False once every step is taken; the callers then release everything.
  if (s.steps.empty()) return false;
  // The step leaves the queue before its events run.
  Step step = std::move(s.steps.front());
  s.steps.pop_front();
  for (const Event& e : step.events) RunEvent(e);
  // Buttons change after the events, and clicks add two changes per bit without touching
  // s.buttons, so a click leaves the held state as it was.
  if (step.buttons >= 0) SetButtons(step.buttons);
  for (int i = 0; i < 4; ++i)
    if ((step.clicked >> i) & 1) PL_CountChanges(s.buttonChanges[i], 2);
  if (dx) *dx = step.dx;
  if (dy) *dy = step.dy;
  return true;
}

// Base 0 also takes "0x10" and "010"; the empty check matters because strtol on "" ends at the
// terminator and would give 0, and *end rejects trailing text.
bool ParseInt(const std::string& word, long lo, long hi, long* out) {
  if (word.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(word.c_str(), &end, 0);
  if (*end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// "-" is no buttons, 0 to 7 a mask, else letters: "LR" gives 3, "LL" gives 1, any other letter
// fails.
bool ParseButtons(const std::string& word, int* out) {
  if (word == "-") {
    *out = 0;
    return true;
  }
  long n;
  if (ParseInt(word, 0, 7, &n)) {
    *out = static_cast<int>(n);
    return true;
  }
  int b = 0;
  for (char c : word) {
    switch (c) {
      case 'L': case 'l': b |= 1; break;
      case 'R': case 'r': b |= 2; break;
      case 'M': case 'm': b |= 4; break;
      default: return false;
    }
  }
  *out = b;
  return true;
}

// Only letters, digits, space and period can be typed; null makes the caller fail.
const PlKey* KeyForChar(char c) {
  if (c == ' ') return PL_FindKey("SPACE");
  if (c == '.') return PL_FindKey("PERIOD");
  const char name[2] = {c, 0};
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
    return PL_FindKey(name);
  return nullptr;
}

// Commands that make no step (hold, release, activate, screenshot and the like) gather in pending
// and ride on the next step that mouse, click, wait or a key press makes. endMode is written only
// by `end`, and answers go to their own queue.
bool Parse(const char* text, std::deque<Step>& steps, std::deque<int>& answers, int* endMode,
           std::string* error) {
  std::istringstream in(text ? text : "");
  std::string line;
  std::vector<Event> pending;
  int lineNo = 0;
  // A flushed step has no motion and buttons -1, so the held buttons stay.
  auto flush = [&] {
    Step st;
    st.events = std::move(pending);
    pending.clear();
    steps.push_back(std::move(st));
  };
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    const size_t hash = line.find('#');
    // Text from `#` on is a comment.
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    if (w.empty()) continue;
    std::string cmd = w[0];
    // Only the command word is made lower case; key names and file names reach their lookups as
    // written.
    for (char& c : cmd) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    if (cmd == "mouse") {
      long dx, dy;
      // The ±10^9 range fits int32_t, so the casts below keep the value.
      if (w.size() < 3 || w.size() > 4 || !ParseInt(w[1], -1000000000, 1000000000, &dx) ||
          !ParseInt(w[2], -1000000000, 1000000000, &dy))
        return fail("mouse wants DX DY [BUTTONS]");
      Step st;
      st.dx = static_cast<int32_t>(dx);
      st.dy = static_cast<int32_t>(dy);
      if (w.size() == 4 && !ParseButtons(w[3], &st.buttons)) return fail("bad buttons " + w[3]);
      st.events = std::move(pending);
      pending.clear();
      steps.push_back(std::move(st));
    } else if (cmd == "click") {
      Step st;
      // A bare click is a left click; "-" or "0" parse as an empty mask and are refused.
      if (w.size() > 2 || !ParseButtons(w.size() == 2 ? w[1] : "L", &st.clicked) || !st.clicked)
        return fail("click wants the buttons (L, R, M, LR, ...)");
      st.events = std::move(pending);
      pending.clear();
      steps.push_back(std::move(st));
    } else if (cmd == "wait") {
      long n = 1;
      if (w.size() > 2 || (w.size() == 2 && !ParseInt(w[1], 1, 1000000, &n)))
        return fail("wait wants a count of 1 or more");
      // "wait 3" makes three empty steps; the gathered events go into the first.
      for (long i = 0; i < n; ++i) {
        Step st;
        if (i == 0) st.events = std::move(pending);
        steps.push_back(std::move(st));
      }
      pending.clear();
    } else if (cmd == "key" || cmd == "hold" || cmd == "release") {
      if (w.size() < 2) return fail(cmd + " wants a key name");
      const EventKind kind = cmd == "key"    ? EventKind::KeyPress
                             : cmd == "hold" ? EventKind::KeyDown
                                             : EventKind::KeyUp;
      for (size_t i = 1; i < w.size(); ++i) {
        const PlKey* k = PL_FindKey(w[i].c_str());
        if (!k) return fail("unknown key " + w[i]);
        // Unlike "key A B", which makes two steps, "hold A B" puts both downs in the next step.
        pending.push_back({kind, k, {}});
        // Each key press is a step of its own, so that its key byte is down for that poll.
        if (kind == EventKind::KeyPress) flush();
      }
    } else if (cmd == "type") {
      // The text after the command word, inner spaces kept: "type  hi there" types "hi there", and
      // trailing spaces are typed too.
      const size_t start = line.find_first_not_of(" \t", line.find_first_of(" \t", line.find_first_not_of(" \t")));
      const std::string typed = start == std::string::npos ? "" : line.substr(start);
      if (typed.empty()) return fail("type wants text");
      for (char c : typed) {
        const PlKey* k = KeyForChar(c);
        if (!k) return fail(std::string("cannot type '") + c + "'");
        pending.push_back({EventKind::KeyPress, k, {}});
        flush();
      }
    } else if (cmd == "activate" || cmd == "deactivate" || cmd == "minimize" || cmd == "close") {
      if (w.size() != 1) return fail(cmd + " takes no arguments");
      pending.push_back({cmd == "activate"     ? EventKind::Activate
                         : cmd == "deactivate" ? EventKind::Deactivate
                         : cmd == "minimize"   ? EventKind::Minimize
                                               : EventKind::Close,
                         nullptr,
                         {}});
    } else if (cmd == "screenshot") {
      if (w.size() != 2) return fail("screenshot wants a file name");
      pending.push_back({EventKind::Screenshot, nullptr, w[1]});
    } else if (cmd == "answer") {
      if (w.size() < 2) return fail("answer wants ok, cancel, yes, no, abort, retry or ignore");
      for (size_t i = 1; i < w.size(); ++i) {
        const int id = PL_BoxAnswerByName(w[i].c_str());
        if (!id) return fail("unknown answer " + w[i]);
        answers.push_back(id);
      }
    } else if (cmd == "end") {
      if (w.size() != 2 || (w[1] != "close" && w[1] != "none")) return fail("end wants close or none");
      *endMode = w[1] == "close" ? 1 : 0;
    } else {
      return fail("unknown command " + w[0]);
    }
  }
  // Events after the last step-making command get a step of their own.
  if (!pending.empty()) flush();
  return true;
}

// Parsing goes into locals first, so a script that fails leaves the loaded one untouched. endMode
// -1 (text without `end`) keeps the earlier end setting, while a file closes at its end unless it
// says `end none`.
bool LoadInto(const char* text, bool fileDefaultsClose, std::string* error) {
  std::deque<Step> steps;
  std::deque<int> answers;
  int endMode = fileDefaultsClose ? 1 : -1;
  if (!Parse(text, steps, answers, &endMode, error)) return false;
  Script& s = S();
  for (Step& st : steps) s.steps.push_back(std::move(st));
  for (int a : answers) s.answers.push_back(a);
  if (endMode >= 0) s.endClose = endMode == 1;
  // A new load can close the window again at its own end.
  s.closedAtEnd = false;
  s.waitsAfterEnd = 0;
  s.given = true;
  return true;
}

// ---- The headless back end ------------------------------------------------------------------

class HeadlessBackend : public PlBackend {
 public:
  const char* Name() const override { return "headless"; }
  bool Headless() const override { return true; }
  bool Visible() const override { return false; }
  void WindowCreated(HWND, int, int, const char*) override {}
  void WindowShown(HWND, bool) override {}
  void WindowDestroyed(HWND) override {}
  void PumpEvents() override {}
  // The script moves only when no message is waiting, so queued messages are handled before the
  // next step.
  void WaitEvents(int) override {
    if (PL_QueueEmpty()) PL_ScriptOnWait();
  }
  // No dialog to show: MessageBoxA asks on the terminal where there is one.
  int MessageBox(const char*, const char*, UINT, std::string*) override { return 0; }
  // Each read is a mouse poll and takes one step.
  void ReadMouse(int32_t* dx, int32_t* dy, uint8_t buttons[4], uint8_t changes[4]) override {
    PL_ScriptPollMouse(dx, dy, buttons, changes);
  }
  void ReadKeyboard(uint8_t keys[256], uint8_t changes[256]) override { PL_ScriptKeyboard(keys, changes); }
  void SetRelativeMouse(bool) override {}
  // Motion comes with the steps: only the button changes gathered so far are forgotten.
  void DiscardMouseMotion() override { PL_ScriptDiscardButtonChanges(); }
  void DiscardKeyChanges() override { PL_ScriptDiscardKeyChanges(); }
  void DisplayModeChanged(int, int, int, bool) override {}
  void FrameChanged(bool) override {}
};

}  // namespace

// ---- Script entry points ----------------------------------------------------------------------

bool PL_ScriptLoad(const char* text, std::string* error) { return LoadInto(text, false, error); }

bool PL_ScriptLoadFile(const char* path, std::string* error) {
  // errno is preset so that a null path, or a PL_fopen that fails without setting errno, reports
  // ENOENT.
  errno = path ? 0 : ENOENT;
  FILE* f = path ? PL_fopen(path, "rb") : nullptr;
  if (!f) {
    if (error) *error = std::string("cannot be opened: ") + std::strerror(errno ? errno : ENOENT);
    return false;
  }
  // A folder opens, and reads as nothing: it would pass for an empty script.
  struct stat st{};
  if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    if (error) *error = "is a folder, not a script file";
    return false;
  }
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  // errno is read before fclose, which can change it.
  const bool failed = std::ferror(f);
  const int failure = errno;
  std::fclose(f);
  if (failed) {
    if (error) *error = std::string("cannot be read: ") + std::strerror(failure);
    return false;
  }
  // The text is handed on as a C string, which would end at the first NUL.
  if (text.find('\0') != std::string::npos) {
    if (error) *error = "not a text file";
    return false;
  }
  return LoadInto(text.c_str(), true, error);
}

// Also drops held keys, buttons and counted changes.
void PL_ScriptClear() { S() = Script{}; }
bool PL_ScriptGiven() { return S().given; }
int PL_ScriptPendingSteps() { return static_cast<int>(S().steps.size()); }
int PL_ScriptPendingAnswers() { return static_cast<int>(S().answers.size()); }

// 0 when none is left; PL_BoxAnswerByName's 0 is refused by Parse, so no stored answer is 0.
int PL_ScriptTakeAnswer() {
  Script& s = S();
  if (s.answers.empty()) return 0;
  const int a = s.answers.front();
  s.answers.pop_front();
  return a;
}

void PL_ScriptPollMouse(int32_t* dx, int32_t* dy, uint8_t buttons[4], uint8_t changes[4]) {
  Script& s = S();
  *dx = *dy = 0;
  // Past the end, everything is released and, with `end close`, one WM_CLOSE is queued for all
  // later polls.
  if (!Advance(dx, dy)) {
    ReleaseAll();
    if (s.endClose && !s.closedAtEnd) {
      s.closedAtEnd = true;
      if (HWND w = PL_MainWindow()) PL_QueueMessage(w, WM_CLOSE, 0, 0);
    }
  }
  // The buttons after the step; the changes are handed out once and cleared, so no change reaches
  // two polls.
  for (int i = 0; i < 4; ++i) buttons[i] = (s.buttons >> i) & 1 ? 0x80 : 0;
  std::memcpy(changes, s.buttonChanges, sizeof s.buttonChanges);
  PL_ScriptDiscardButtonChanges();
}

// Keyboard reads take no step: the keys report the held set as the last mouse poll or wait left
// it.
void PL_ScriptKeyboard(uint8_t keys[256], uint8_t changes[256]) {
  Script& s = S();
  std::memset(keys, 0, 256);
  for (uint8_t k : s.held) keys[k] = 0x80;
  std::memcpy(changes, s.keyChanges, sizeof s.keyChanges);
  PL_ScriptDiscardKeyChanges();
}

void PL_ScriptDiscardButtonChanges() { std::memset(S().buttonChanges, 0, sizeof S().buttonChanges); }
void PL_ScriptDiscardKeyChanges() { std::memset(S().keyChanges, 0, sizeof S().keyChanges); }

void PL_ScriptOnWait() {
  Script& s = S();
  if (Advance(nullptr, nullptr)) return;
  ReleaseAll();
  // Nothing left to deliver: end the wait instead of hanging.
  HWND w = PL_MainWindow();
  // The first wait past the end closes the main window; any later wait, or one with no window,
  // queues WM_QUIT.
  if (s.waitsAfterEnd++ == 0 && w) {
    std::fprintf(stderr, "headless: the input script has ended; closing the window\n");
    PL_QueueMessage(w, WM_CLOSE, 0, 0);
  } else {
    PL_QueueMessage(nullptr, WM_QUIT, 0, 0);
  }
}

// The caller owns the returned back end.
PlBackend* PL_CreateHeadlessBackend() { return new HeadlessBackend; }
