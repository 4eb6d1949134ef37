// Window classes, windows and the message queue. Windows live in this layer; a back end
// only mirrors the main window (SDL) or nothing (headless).
#include <strings.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/win32.h"

// A destroyed window keeps its object, with alive false, so stale handles can still be checked.
// destroying blocks a second DestroyWindow while WM_DESTROY is running.
struct PlWindow {
  std::string className;
  std::string title;
  WNDPROC proc = nullptr;
  DWORD style = 0, exStyle = 0;
  int x = 0, y = 0, width = 0, height = 0;
  bool alive = true;
  bool visible = false;
  bool minimized = false;
  bool destroying = false;
};

// Handles of things that have no state of their own.
struct PlInstance {};
struct PlIcon {};
struct PlCursor {};
struct PlDeviceContext {};

namespace {

// A window copies proc at creation, so unregistering its class later leaves existing windows
// working.
struct WindowClass {
  std::string name;
  WNDPROC proc;
};

std::mutex g_queueMutex;
std::deque<MSG> g_queue;  // guarded by g_queueMutex
// Written under g_queueMutex whenever TakeMessage matches a message, including peeks that leave it
// queued.
DWORD g_lastMessageTime = 0;

// Windows, classes and focus are main-thread state.
std::vector<WindowClass> g_classes;
// Never freed, so a stale handle stays recognisable; the list outlives the exit list too.
std::vector<PlWindow*>& g_windows = *new std::vector<PlWindow*>;
HWND g_active = nullptr;
HWND g_focus = nullptr;
HCURSOR g_cursor = nullptr;
// Only counts the ShowCursor calls; nothing here changes what is drawn.
int g_cursorCount = 0;

PlInstance g_instance;
PlIcon g_appIcon;
PlCursor g_arrow;
PlDeviceContext g_dc;

DWORD NowMs() { return timeGetTime(); }

// WM_QUIT passes every filter. A null window matches messages for all windows, and lo == hi == 0
// disables the range check.
bool Matches(const MSG& m, HWND window, UINT lo, UINT hi) {
  if (m.message == WM_QUIT) return true;
  if (window && m.hwnd != window) return false;
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

// Takes the first match in posting order; the message is copied before it is erased.
bool TakeMessage(MSG* msg, HWND window, UINT lo, UINT hi, bool remove) {
  std::lock_guard<std::mutex> lock(g_queueMutex);
  for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
    if (!Matches(*it, window, lo, hi)) continue;
    if (msg) *msg = *it;
    g_lastMessageTime = it->time;
    if (remove) g_queue.erase(it);
    return true;
  }
  return false;
}

void DropMessagesOf(HWND window) {
  std::lock_guard<std::mutex> lock(g_queueMutex);
  // erase returns the following element, so consecutive messages for the window are not skipped.
  // This keeps queued messages from being dispatched to a destroyed window.
  for (auto it = g_queue.begin(); it != g_queue.end();)
    it = (it->hwnd == window) ? g_queue.erase(it) : it + 1;
}

}  // namespace

// ---- Queue ------------------------------------------------------------------------------

void PL_QueueMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = window;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = NowMs();
  std::lock_guard<std::mutex> lock(g_queueMutex);
  g_queue.push_back(m);
}

bool PL_QueueEmpty() {
  std::lock_guard<std::mutex> lock(g_queueMutex);
  return g_queue.empty();
}

// Returns the first live window in creation order. Destroyed windows stay in the list, so when the
// first dies the next live one becomes the main window the back end mirrors.
HWND PL_MainWindow() {
  for (PlWindow* w : g_windows)
    if (w->alive) return w;
  return nullptr;
}

void PL_SetActiveWindow(HWND window) { g_active = window; }

void PL_NotifyDeactivated() {
  PL_InputOnDeactivate();
  PL_DDrawOnDeactivate();
}

void PL_PostKey(const PlKey* key, bool up, bool repeat) {
  HWND w = PL_MainWindow();
  if (!w) return;
  // Example: dik 0x1E pressed once gives 0x001E0001. For dik 0xC8, bits 16 to 23 get 0x48 and bit
  // 24 is set. A release also sets bits 30 and 31.
  uint32_t lp = 1u | (static_cast<uint32_t>(key->dik & 0x7F) << 16);  // repeat count 1, scan code
  if (key->dik & 0x80) lp |= 1u << 24;  // extended key
  if (up)
    lp |= (1u << 30) | (1u << 31);  // was down, is going up
  else if (repeat)
    lp |= 1u << 30;  // was down already
  // The value goes through int32_t so a release, with bit 31 set, stays negative in a 64-bit
  // LPARAM.
  PL_QueueMessage(w, up ? WM_KEYUP : WM_KEYDOWN, key->vk, static_cast<LPARAM>(static_cast<int32_t>(lp)));
}

// WM_ACTIVATE is queued, not sent, so the procedure sees it on the next pump. On deactivation, the
// input and DirectDraw layers are told first.
void PL_PostActivation(bool active, bool minimized) {
  HWND w = PL_MainWindow();
  if (!w) return;
  if (active) {
    PL_SetActiveWindow(w);
    PL_QueueMessage(w, WM_ACTIVATE, WA_ACTIVE, 0);
  } else {
    PL_SetActiveWindow(nullptr);
    PL_NotifyDeactivated();
    PL_QueueMessage(w, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, minimized ? 1 : 0), 0);
  }
}

// ---- Classes and windows ----------------------------------------------------------------

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
  if (PL_ShouldFail(PL_FAIL_REGISTERCLASS)) return 0;
  for (const WindowClass& c : g_classes)
    if (::strcasecmp(c.name.c_str(), wc->lpszClassName) == 0) return 0;  // already registered
  g_classes.push_back({wc->lpszClassName, wc->lpfnWndProc});
  // The atom is 0xC000 plus the class count after the push, so the first class gets 0xC001.
  return static_cast<ATOM>(0xC000 + g_classes.size());
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  if (!className) return FALSE;
  for (auto it = g_classes.begin(); it != g_classes.end(); ++it) {
    if (::strcasecmp(it->name.c_str(), className) == 0) {
      g_classes.erase(it);
      return TRUE;
    }
  }
  return FALSE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND, HMENU, HINSTANCE, LPVOID) {
  if (!className) return nullptr;
  const WindowClass* cls = nullptr;
  for (const WindowClass& c : g_classes)
    if (::strcasecmp(c.name.c_str(), className) == 0) cls = &c;
  if (!cls || PL_ShouldFail(PL_FAIL_CREATEWINDOW)) return nullptr;

  auto* w = new PlWindow;
  w->className = cls->name;
  w->title = windowName ? windowName : "";
  w->proc = cls->proc;
  w->style = style;
  w->exStyle = exStyle;
  w->x = x == CW_USEDEFAULT ? 0 : x;
  w->y = y == CW_USEDEFAULT ? 0 : y;
  w->width = width == CW_USEDEFAULT ? 640 : width;
  w->height = height == CW_USEDEFAULT ? 480 : height;
  // The window is listed before WM_CREATE, so IsWindow and SendMessageA already accept it inside
  // that message.
  g_windows.push_back(w);
  // A -1 from WM_CREATE destroys the window, which sends WM_DESTROY, and creation returns null;
  // the dead object stays in the list.
  if (w->proc(w, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(w);
    return nullptr;
  }
  // The back end hears only of the main window, and only after WM_CREATE has succeeded.
  if (PL_MainWindow() == w) PL_Backend().WindowCreated(w, w->width, w->height, w->title.c_str());
  if (style & WS_VISIBLE) ShowWindow(w, SW_SHOW);
  return w;
}

BOOL IsWindow(HWND window) {
  if (!window) return FALSE;
  for (PlWindow* w : g_windows)
    if (w == window) return w->alive ? TRUE : FALSE;
  return FALSE;
}

BOOL DestroyWindow(HWND window) {
  if (!IsWindow(window) || window->destroying) return FALSE;
  window->destroying = true;
  // Captured before alive is cleared, because afterwards PL_MainWindow would skip this window.
  const bool wasMain = PL_MainWindow() == window;
  // Sent while the window is still alive, so the procedure can still send to it and query it.
  window->proc(window, WM_DESTROY, 0, 0);
  window->alive = false;
  window->visible = false;
  if (g_active == window) g_active = nullptr;
  if (g_focus == window) g_focus = nullptr;
  DropMessagesOf(window);
  if (wasMain) PL_Backend().WindowDestroyed(window);
  return TRUE;
}

BOOL ShowWindow(HWND window, int command) {
  if (!IsWindow(window)) return FALSE;
  const BOOL wasVisible = window->visible ? TRUE : FALSE;
  const bool isMain = PL_MainWindow() == window;
  switch (command) {
    case SW_HIDE:
      window->visible = false;
      if (isMain) PL_Backend().WindowShown(window, false);
      break;
    // A minimized window stays visible. Only the first minimize deactivates it and sends
    // WM_ACTIVATE inactive, with 1 in the high word marking minimized.
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      window->visible = true;
      if (!window->minimized) {
        window->minimized = true;
        if (g_active == window) g_active = nullptr;
        if (isMain) PL_NotifyDeactivated();
        SendMessageA(window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
      }
      break;
    // Every other command, such as SW_SHOW or SW_RESTORE, shows the window and clears the
    // minimized state.
    default: {
      const bool wasMinimized = window->minimized;
      window->visible = true;
      window->minimized = false;
      if (isMain) PL_Backend().WindowShown(window, true);
      // Showing or restoring a top-level window activates it, as Windows does.
      if (g_active != window || wasMinimized) {
        g_active = window;
        g_focus = window;
        SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0);
      }
      break;
    }
  }
  // Returns the visibility from before the call, not whether it changed.
  return wasVisible;
}

BOOL UpdateWindow(HWND window) {
  if (!IsWindow(window)) return FALSE;
  SendMessageA(window, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL BringWindowToTop(HWND window) { return IsWindow(window); }

HWND SetFocus(HWND window) {
  const HWND previous = g_focus;
  // A null window clears focus. An invalid one returns null and leaves focus unchanged.
  if (window && !IsWindow(window)) return nullptr;
  g_focus = window;
  return previous;
}

// A stale active handle reads as null.
HWND GetActiveWindow() { return IsWindow(g_active) ? g_active : nullptr; }
HWND GetForegroundWindow() { return GetActiveWindow(); }
BOOL SetForegroundWindow(HWND window) { return IsWindow(window); }
BOOL IsIconic(HWND window) { return IsWindow(window) && window->minimized ? TRUE : FALSE; }

BOOL GetClientRect(HWND window, RECT* rect) {
  if (!IsWindow(window) || !rect) return FALSE;
  *rect = RECT{0, 0, window->width, window->height};
  return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
  const HCURSOR previous = g_cursor;
  g_cursor = cursor;
  return previous;
}

int ShowCursor(BOOL show) { return show ? ++g_cursorCount : --g_cursorCount; }

HICON LoadIconA(HINSTANCE, LPCSTR) { return &g_appIcon; }
HCURSOR LoadCursorA(HINSTANCE, LPCSTR) { return &g_arrow; }
// Any named module gives null; a null name gives the one application instance.
HINSTANCE GetModuleHandleA(LPCSTR moduleName) { return moduleName ? nullptr : &g_instance; }

// Every paint shares one device context, and the paint rectangle is the whole client area.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  if (!IsWindow(window) || !paint) return nullptr;
  *paint = PAINTSTRUCT{};
  paint->hdc = &g_dc;
  GetClientRect(window, &paint->rcPaint);
  return &g_dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT*) { return IsWindow(window); }

// ---- Messages ---------------------------------------------------------------------------

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM) {
  if (!IsWindow(window)) return 0;
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of the command are masked off before matching the SC_ values.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          SendMessageA(window, WM_CLOSE, 0, 0);
          return 0;
        case SC_MINIMIZE:
          ShowWindow(window, SW_MINIMIZE);
          return 0;
        case SC_RESTORE:
          ShowWindow(window, SW_RESTORE);
          return 0;
        default:
          return 0;  // no screen saver, menus or sizing here
      }
    default:
      return 0;
  }
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsWindow(window)) return 0;
  return window->proc(window, message, wParam, lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window && !IsWindow(window)) return FALSE;
  PL_QueueMessage(window, message, wParam, lParam);
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  PL_QueueMessage(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT lo, UINT hi, UINT removeFlags) {
  // Pending back-end events are turned into messages first; this never waits.
  PL_Backend().PumpEvents();
  return TakeMessage(msg, window, lo, hi, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageA(MSG* msg, HWND window, UINT lo, UINT hi) {
  MSG m{};
  // Blocks by pumping, checking the queue and waiting up to 20 ms for back-end events. Messages
  // posted from other threads are therefore seen within about 20 ms. It returns FALSE for WM_QUIT,
  // which passes any filter.
  for (;;) {
    PL_Backend().PumpEvents();
    if (TakeMessage(&m, window, lo, hi, true)) break;
    PL_Backend().WaitEvents(20);
  }
  if (msg) *msg = m;
  return m.message == WM_QUIT ? FALSE : TRUE;
}

// Returns once any message is queued, for any window, and removes nothing.
BOOL WaitMessage() {
  for (;;) {
    PL_Backend().PumpEvents();
    if (!PL_QueueEmpty()) return TRUE;
    PL_Backend().WaitEvents(20);
  }
}

// Key messages need no translation: the shell works with virtual-key codes only.
BOOL TranslateMessage(const MSG* msg) {
  // Only reports whether the message is a key-down; no character message is queued.
  return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) ? TRUE : FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  // Messages with a null window, such as WM_QUIT, are not dispatched. A destroyed window gets 0
  // through SendMessageA.
  if (!msg || !msg->hwnd) return 0;
  return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// The time of the last message matched by Peek or Get, including peeks that left it queued.
DWORD GetMessageTime() { return g_lastMessageTime; }
