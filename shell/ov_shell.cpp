// Main window, window procedure, command-line split, key ring and message pump.
#include "shell/ov_shell.h"

#include <algorithm>
#include <cstring>

#include "shell/ov_input.h"

HWND OV_MainWindow = nullptr;
int32_t OV_AppActive = 0;
int32_t OV_SurfacesLost = 0;
int32_t OV_QuitRequested = 0;

// Indexes wrap with & 0xFF, so with 256 slots one always stays empty to tell full from empty: at
// most 255 keys wait.
int32_t OV_KeyRing[OV_KEYRING_SIZE] = {};
int32_t OV_KeyRingWrite = 0;
int32_t OV_KeyRingRead = 0;

// OV_Argv points into this copy, where the split writes its terminators; a second split overwrites
// the arguments of the first.
char OV_CommandLine[OV_COMMANDLINE_SIZE] = {};
char* OV_Argv[OV_MAX_ARGS] = {};

// ---- Main window --------------------------------------------------------------------------

int32_t OV_CreateMainWindow(HINSTANCE instance) {
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = OV_WindowProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  wc.lpszClassName = "OVClass";
  if (!RegisterClassA(&wc)) return 0;

  OV_MainWindow = CreateWindowExA(WS_EX_TOPMOST, "OVClass", "Orvane 2.5", WS_POPUP, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 320, 40, nullptr, nullptr, instance, nullptr);
  if (!OV_MainWindow) return 0;
  // The mouse's cooperative level is set on OV_MainWindow, so the mouse can only be made after the
  // window exists.
  if (!OV_InitMouse()) {
    DestroyWindow(OV_MainWindow);
    return 0;
  }
  ShowWindow(OV_MainWindow, SW_SHOWNORMAL);
  UpdateWindow(OV_MainWindow);
  BringWindowToTop(OV_MainWindow);
  SetFocus(OV_MainWindow);
  // Set before OV_AcquireMouse, which acquires only while OV_AppActive is 1 and otherwise
  // unacquires.
  OV_AppActive = 1;
  OV_AcquireMouse();
  return 1;
}

LRESULT OV_WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ACTIVATE: {
      const UINT state = LOWORD(wParam);
      const bool minimized = HIWORD(wParam) != 0;
      // An activation that arrives minimized counts as a deactivation, handled by the branch
      // below.
      if ((state == WA_ACTIVE || state == WA_CLICKACTIVE) && !minimized) {
        OV_AppActive = 1;
        OV_AcquireMouse();
        OV_AcquireKeyboard();
        SetForegroundWindow(window);
      } else if (state == WA_INACTIVE || minimized) {
        OV_AppActive = 0;
        OV_AcquireMouse();  // releases the mouse now
        // Tells the editors to restore their surfaces once the window is active again.
        OV_SurfacesLost = 1;
      }
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 1;
    }
    case WM_CLOSE:
      // The default procedure then destroys the window; WM_DESTROY posts WM_QUIT, and the pump
      // turns that into OV_QuitRequested.
      OV_PutKey(113);  // 'q'
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_DESTROY:
      PostQuitMessage(0);
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_SETCURSOR:
      SetCursor(nullptr);
      return 0;
    case WM_KEYDOWN:
      // Only when DirectInput does not hold the keyboard does the low byte of the virtual-key code
      // go into the ring.
      if (!OV_KeyboardAcquired) {
        OV_PutKey(static_cast<int32_t>(wParam & 0xFF));
        return 0;
      }
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_KEYUP:
      return 0;
    case WM_SYSCOMMAND: {
      LRESULT result = 1;  // the screen saver is refused
      if ((wParam & 0xFFFF) != SC_SCREENSAVE) result = DefWindowProcA(window, message, wParam, lParam);
      // The default handling of a command such as a close can destroy the window, so the devices
      // are only touched while it still exists.
      if (IsWindow(window)) {
        OV_AcquireMouse();
        OV_AcquireKeyboard();
      }
      return result;
    }
    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE:
      // With OV_AppActive at 0, OV_AcquireMouse releases the mouse for the menu or the move.
      OV_AppActive = 0;
      OV_AcquireMouse();
      OV_AcquireKeyboard();
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_EXITMENULOOP:
    case WM_EXITSIZEMOVE:
      OV_AppActive = GetActiveWindow() == window ? 1 : 0;
      // The posted WM_USER is handled after the modal loop has ended, and that is where the
      // devices are acquired again.
      PostMessageA(window, WM_USER, 0, 0);
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_USER:
      OV_AcquireMouse();
      OV_AcquireKeyboard();
      return DefWindowProcA(window, message, wParam, lParam);
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

// ---- Command line -------------------------------------------------------------------------

char** OV_SplitCommandLine(const char* text, int32_t* argc) {
  int32_t count = 0;
  if (text) {
    const size_t n = std::min(std::strlen(text), static_cast<size_t>(OV_COMMANDLINE_SIZE - 1));
    std::memcpy(OV_CommandLine, text, n);
    OV_CommandLine[n] = 0;
    // No argument starts at or after byte 1022 of the copy.
    char* const end = OV_CommandLine + std::min(n, static_cast<size_t>(OV_COMMANDLINE_SIZE - 2));
    char* p = OV_CommandLine;
    // For `""a b`, two quotes are consumed; the count is even, so `a` ends at the blank like an
    // unquoted argument.
    int quotes = 0;  // opening quotes already consumed for the next argument
    while (count < OV_MAX_ARGS) {
      while (p < end && *p == ' ') ++p;
      if (p >= end) break;
      while (*p == '"') {
        ++p;
        ++quotes;
      }
      if (p >= end) break;
      OV_Argv[count++] = p;
      // For `"my file" x`, the first argument is `my file` (its closing quote becomes the
      // terminator), and the second is `x`.
      if (quotes % 2 == 1) {
        // An opened quote: the argument runs to its closing quote, blanks and all.
        while (*p && *p != '"') ++p;
        if (*p == '"') *p++ = 0;
        quotes = 0;
      } else {
        // Every argument is terminated, the last one that fits included.
        while (*p && *p != ' ') ++p;
        if (*p == ' ') *p++ = 0;
        quotes = 0;
        // For `a "b c"`, the quote right after the blank is consumed here, so `b c` is read as a
        // quoted argument.
        if (*p == '"') {
          *p++ = 0;
          quotes = 1;  // the next argument opened with it
        }
      }
    }
  }
  if (argc) *argc = count;
  return OV_Argv;
}

// ---- Key ring -----------------------------------------------------------------------------

int32_t OV_PutKey(int32_t code) {
  // The mask wraps the index at the ring size: after slot 255 the write index goes back to 0.
  const int32_t next = (OV_KeyRingWrite + 1) & 0xFF;
  if (next == OV_KeyRingRead) return 0;  // full: the waiting keys are worth more than this one
  OV_KeyRing[OV_KeyRingWrite] = code;
  OV_KeyRingWrite = next;
  return 1;
}

namespace {

bool RingEmpty() { return OV_KeyRingRead == OV_KeyRingWrite; }

// Removes one message and dispatches it; false when none is waiting.
bool DispatchOne() {
  MSG m;
  if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) return false;
  if (m.message == WM_QUIT) {
    OV_QuitRequested = 1;
    return true;
  }
  TranslateMessage(&m);
  DispatchMessageA(&m);
  return true;
}

}  // namespace

int32_t OV_KeyHit() {
  // Messages are dispatched one at a time, so the loop stops as soon as a handler puts a key into
  // the ring.
  while (RingEmpty()) {
    if (!DispatchOne()) return 0;
  }
  return 1;
}

int32_t OV_GetKey() {
  while (RingEmpty()) {
    // The Escape answer leaves the ring untouched.
    if (OV_QuitRequested) return 27;
    MSG m;
    // GetMessageA returns 0 on WM_QUIT; the next pass of the loop then answers Escape.
    if (!GetMessageA(&m, nullptr, 0, 0)) {
      OV_QuitRequested = 1;
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  const int32_t key = OV_KeyRing[OV_KeyRingRead] & 0xFF;
  OV_KeyRingRead = (OV_KeyRingRead + 1) & 0xFF;
  return key;
}

// ---- Pump ---------------------------------------------------------------------------------

void OV_ProcessMessages() {
  // The devices are polled before the queue is emptied, so handlers see this pass's mouse and key
  // state.
  OV_ReadMouse();
  OV_ReadKeyboard();
  for (;;) {
    while (DispatchOne()) {
    }
    // WaitMessage is reached only while the window is inactive, so an active program never blocks
    // here.
    if (OV_AppActive || OV_QuitRequested || !IsWindow(OV_MainWindow)) return;
    WaitMessage();  // inactive: sleep until something happens
  }
}
