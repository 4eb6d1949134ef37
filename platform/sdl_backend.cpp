// The SDL2 back end: the main window, its events as window messages, the mouse and keyboard,
// message boxes and the display of the front page.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/keys.h"
#include "platform/msgbox.h"
#include "platform/win32.h"
#include "platform/x11_dialog.h"

namespace {

class SdlBackend : public PlBackend {
 public:
  explicit SdlBackend(bool visible) : visible_(visible) {}
  // SDL's video ends with the back end: one that shows nothing is given up for the headless one.
  ~SdlBackend() override {
    CloseWindow();
    SDL_Quit();
  }
  const char* Name() const override { return "sdl"; }
  bool Headless() const override { return false; }
  bool Visible() const override { return visible_; }

  void WindowCreated(HWND window, int width, int height, const char* title) override {
    owner_ = window;
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(width, 1), std::max(height, 1),
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window_) {
      std::fprintf(stderr, "SDL window: %s\n", SDL_GetError());
      return;
    }
    // Now, not at the first frame: an OpenGL renderer may make the window anew, at the place
    // it was first given, which would undo the centring on the display mode.
    CreateRenderer();
  }
  void WindowShown(HWND, bool shown) override {
    if (!window_) return;
    if (shown) {
      SDL_ShowWindow(window_);
      SDL_RaiseWindow(window_);
    } else {
      SDL_HideWindow(window_);
    }
  }
  void WindowDestroyed(HWND) override {
    CloseWindow();
    owner_ = nullptr;
  }

  void PumpEvents() override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) Translate(e);
    if (dirty_ && SDL_GetTicks() - lastPresent_ >= 15) Present();
  }

  void WaitEvents(int timeoutMs) override {
    if (!PL_QueueEmpty()) return;
    // Short slices, so that messages posted by other threads are seen soon.
    SDL_WaitEventTimeout(nullptr, std::min(timeoutMs, 20));
  }

  int MessageBox(const char* text, const char* caption, UINT type, std::string* failure) override {
    // Escape takes the safe answer; Enter the first button, except that it retries rather
    // than aborts.
    const std::span<const PlBoxButton> shown = PL_BoxButtons(type);
    const int escape = PL_BoxSafeAnswer(type);
    const int enter = (type & MB_TYPEMASK) == MB_ABORTRETRYIGNORE ? IDRETRY : shown[0].id;
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (const PlBoxButton& b : shown) {
      Uint32 flags = 0;
      if (b.id == enter) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
      if (b.id == escape) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
      buttons.push_back({flags, b.id, b.name});
    }
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if ((type & MB_ICONMASK) == MB_ICONERROR) flags = SDL_MESSAGEBOX_ERROR;
    if ((type & MB_ICONMASK) == MB_ICONWARNING) flags = SDL_MESSAGEBOX_WARNING;
    SDL_MessageBoxData data{};
    data.flags = flags;
    data.window = nullptr;  // the engine's boxes have no owner
    data.title = caption;
    data.message = text;
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    // The box is modal: the mouse must be free while it is up.
    const SDL_bool relative = SDL_GetRelativeMouseMode();
    if (relative) SDL_SetRelativeMouseMode(SDL_FALSE);
    int chosen = 0;
    if (SDL_ShowMessageBox(&data, &chosen) != 0) {
      chosen = 0;
      // On X11 SDL's error names the last fallback it tried, not what stopped its own box.
      const char* driver = SDL_GetCurrentVideoDriver();
      if (driver && std::strcmp(driver, "x11") == 0) *failure = PL_X11DialogFault(std::getenv("DISPLAY"));
      if (failure->empty()) *failure = SDL_GetError();
      if (failure->empty()) *failure = "SDL gave no reason";
    }
    if (relative) SDL_SetRelativeMouseMode(SDL_TRUE);
    return chosen;  // -1 when the box was closed: no button, so the caller takes the safe one
  }

  void ReadMouse(int32_t* dx, int32_t* dy, uint8_t buttons[4], uint8_t changes[4]) override {
    PumpEvents();
    *dx = dx_;
    *dy = dy_;
    dx_ = dy_ = 0;
    const Uint32 state = SDL_GetMouseState(nullptr, nullptr);
    buttons[0] = (state & SDL_BUTTON_LMASK) ? 0x80 : 0;
    buttons[1] = (state & SDL_BUTTON_RMASK) ? 0x80 : 0;
    buttons[2] = (state & SDL_BUTTON_MMASK) ? 0x80 : 0;
    buttons[3] = (state & SDL_BUTTON_X1MASK) ? 0x80 : 0;
    std::memcpy(changes, buttonChanges_, sizeof buttonChanges_);
    std::memset(buttonChanges_, 0, sizeof buttonChanges_);
  }

  void ReadKeyboard(uint8_t keys[256], uint8_t changes[256]) override {
    PumpEvents();  // the state and the changes of the same events
    std::memset(keys, 0, 256);
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    for (int sc = 1; sc < count; ++sc) {
      if (!state[sc]) continue;
      if (const PlKey* k = PL_KeyBySdlScancode(sc); k && k->dik) keys[k->dik] = 0x80;
    }
    std::memcpy(changes, keyChanges_, sizeof keyChanges_);
    std::memset(keyChanges_, 0, sizeof keyChanges_);
  }

  void SetRelativeMouse(bool on) override {
    if (!window_) return;
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
    dx_ = dy_ = 0;
  }

  void DiscardMouseMotion() override {
    PumpEvents();  // what is still waiting in SDL's queue too
    dx_ = dy_ = 0;
    std::memset(buttonChanges_, 0, sizeof buttonChanges_);
  }

  void DiscardKeyChanges() override {
    PumpEvents();
    std::memset(keyChanges_, 0, sizeof keyChanges_);
  }

  void DisplayModeChanged(int width, int height, int, bool restored) override {
    if (!window_) return;
    if (restored) {
      if (fullscreen_) {
        SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowBordered(window_, SDL_TRUE);
        fullscreen_ = false;
      }
      return;
    }
    const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
    SDL_Rect screen{0, 0, 0, 0}, usable{0, 0, 0, 0};
    const bool known = SDL_GetDisplayBounds(display, &screen) == 0;
    if (!known || SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0) usable = screen;
    if (const char* fs = std::getenv("ORVANE_FULLSCREEN"); known && fs && *fs && std::strcmp(fs, "0") != 0) {
      // The whole screen, the picture scaled with its aspect kept. The window is also given
      // the screen's size and place itself: without a window manager the full-screen state
      // alone changes nothing.
      SDL_SetWindowBordered(window_, SDL_FALSE);
      SDL_SetWindowPosition(window_, screen.x, screen.y);
      SDL_SetWindowSize(window_, screen.w, screen.h);
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
      fullscreen_ = true;
    } else {
      // The largest whole scale that fits most of the screen, centred on it; the renderer
      // keeps the aspect when the user resizes the window. The place is worked out here from
      // the new size: SDL's own centring may still use the size the window had.
      int scale = 1;
      if (known)
        scale = std::max(1, std::min(usable.w * 9 / 10 / std::max(width, 1), usable.h * 9 / 10 / std::max(height, 1)));
      const int w = width * scale, h = height * scale;
      SDL_SetWindowSize(window_, w, h);
      if (known) SDL_SetWindowPosition(window_, usable.x + (usable.w - w) / 2, usable.y + (usable.h - h) / 2);
      else SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    dirty_ = true;
  }

  void FrameChanged(bool urgent) override {
    dirty_ = true;
    if (urgent && SDL_GetTicks() - lastPresent_ >= 4) Present();
  }

 private:
  void CloseWindow() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
  }

  bool CreateRenderer() {
    // SDL's software renderer, not an OpenGL one: the only OpenGL context of the process
    // is the Direct3D device's, which stays current on this thread.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    return renderer_ != nullptr;
  }

  void Translate(const SDL_Event& e) {
    HWND w = PL_MainWindow();
    switch (e.type) {
      case SDL_WINDOWEVENT:
        if (!w || !window_ || e.window.windowID != SDL_GetWindowID(window_)) break;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (!active_) {
              active_ = true;
              PL_PostActivation(true, false);
            }
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            Deactivate(false);
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            Deactivate(true);
            break;
          case SDL_WINDOWEVENT_CLOSE:
            PL_QueueMessage(w, WM_CLOSE, 0, 0);
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            dirty_ = true;
            break;
          default:
            break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (const PlKey* k = PL_KeyBySdlScancode(e.key.keysym.scancode)) {
          PL_PostKey(k, e.type == SDL_KEYUP, e.key.repeat != 0);
          if (k->dik && !e.key.repeat) PL_CountChanges(keyChanges_[k->dik]);
        }
        break;
      case SDL_MOUSEMOTION:
        dx_ += e.motion.xrel;
        dy_ += e.motion.yrel;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (const int i = ButtonIndex(e.button.button); i >= 0) PL_CountChanges(buttonChanges_[i]);
        break;
      default:
        break;
    }
  }

  // The DirectInput button an SDL button is, or -1.
  static int ButtonIndex(Uint8 button) {
    switch (button) {
      case SDL_BUTTON_LEFT: return 0;
      case SDL_BUTTON_RIGHT: return 1;
      case SDL_BUTTON_MIDDLE: return 2;
      case SDL_BUTTON_X1: return 3;
      default: return -1;
    }
  }

  void Deactivate(bool minimized) {
    if (!active_ && !minimized) return;
    active_ = false;
    PL_PostActivation(false, minimized);
  }

  void Present() {
    dirty_ = false;
    lastPresent_ = SDL_GetTicks();
    if (!window_) return;
    int width = 0, height = 0;
    if (!PL_FrontPageRGB(rgb_, width, height)) return;
    if (!CreateRenderer()) return;
    if (!texture_ || width != texW_ || height != texH_) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                   width, height);
      texW_ = width;
      texH_ = height;
      SDL_RenderSetLogicalSize(renderer_, width, height);
      if (!texture_) return;
    }
    SDL_UpdateTexture(texture_, nullptr, rgb_.data(), width * 3);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  HWND owner_ = nullptr;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texW_ = 0, texH_ = 0;
  std::vector<uint8_t> rgb_;
  bool active_ = true;
  bool dirty_ = false;
  bool visible_;
  bool fullscreen_ = false;
  Uint32 lastPresent_ = 0;
  int32_t dx_ = 0, dy_ = 0;
  // Presses and releases since the last read: one that came and went between two reads
  // leaves SDL's state as it was.
  uint8_t buttonChanges_[4] = {};
  uint8_t keyChanges_[256] = {};
};

}  // namespace

namespace {
// Without XDG_RUNTIME_DIR a Wayland display can only be named by the path of its socket; for
// any other name the Wayland client library, as SDL tries it, prints an error of its own on
// standard error. SDL is then given its video drivers in their order, without Wayland's,
// unless the user has chosen them.
void PassOverUnreachableWayland() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if ((runtime && *runtime) || (wayland && wayland[0] == '/') || (chosen && *chosen)) return;
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    if (!name || std::strcmp(name, "wayland") == 0) continue;
    drivers += (drivers.empty() ? "" : ",") + std::string(name);
  }
  if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}
}  // namespace

PlBackend* PL_CreateSdlBackend() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl+C ends the program as usual
  // The window's surface in plain memory: an accelerated one would make an OpenGL context
  // current on the main thread, where the Direct3D device's context must be.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  PassOverUnreachableWayland();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "SDL video could not start: %s\n", SDL_GetError());
    return nullptr;
  }
  // Without a display SDL may fall back on a video driver that shows nothing; the caller
  // decides what that means.
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  return new SdlBackend(!invisible);
}

const char* PL_SdlVideoDriver() {
  const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
  return driver ? driver : "";
}
