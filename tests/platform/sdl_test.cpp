// The SDL back end on SDL's dummy video driver: SDL events become the window messages and
// device states the shell expects.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dinput.h"
#include "platform/headless.h"
#include "platform/win32.h"
#include "support/required_tool.h"

namespace {

// Every message RecordingProc sees is appended here. Drain clears it before pumping and returns a
// copy, so each check sees only the messages of its own pump.
std::vector<MSG> g_msgs;
// After recording, the message still goes to DefWindowProcA, so default handling such as WM_CLOSE
// destroying the window, which the close test expects, still happens.
LRESULT RecordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  g_msgs.push_back(MSG{w, m, wp, lp, 0, {}});
  return DefWindowProcA(w, m, wp, lp);
}

class SdlBackend : public testing::Test {
 protected:
  // The dummy driver must be in the environment before the back end is selected, so that SDL can
  // start without a display. The rest of the setup is guarded by the check that the active back
  // end really is the one named sdl.
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_TRUE(PL_SelectBackend("sdl"));
    ORVANE_SKIP_WITHOUT_TOOL(std::string(PL_BackendName()) == "sdl", "SDL's dummy video driver", "the SDL back end cannot start");
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "SdlTest";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "SdlTest", "t", WS_POPUP, 0, 0, 320, 40, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    // Empties the messages that creating and showing the window queued, so every test starts from
    // an empty record.
    Drain();
    // Probes SDL window ids 1 to 15 and keeps the first one SDL resolves. If it stays 0, the
    // assertion below fails the setup.
    for (Uint32 id = 1; id < 16 && !windowId; ++id)  // the one window the back end made
      if (SDL_GetWindowFromID(id)) windowId = id;
    ASSERT_NE(windowId, 0u);
  }
  std::vector<MSG> Drain() {
    g_msgs.clear();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    return g_msgs;
  }
  // Pushed events are not seen at once. The back end takes them at its next poll, which is either
  // the PeekMessageA loop in Drain or a device read, as the mouse tests show.
  void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
  // The event carries windowId so that the back end routes it to this fixture's window.
  void WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowId;
    e.window.event = what;
    Push(e);
  }
  HWND window = nullptr;
  Uint32 windowId = 0;
};

TEST_F(SdlBackend, KeysBecomeKeyDownWithVirtualKeyCodesIncludingRepeats) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_Z;
  Push(e);
  // The same event is pushed again with repeat set, so it is SDL's auto-repeat of Z with the same
  // scan code.
  e.key.repeat = 1;
  Push(e);
  e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  e.key.repeat = 0;
  Push(e);
  const std::vector<MSG> msgs = Drain();
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(msgs[0].message, WM_KEYDOWN);
  EXPECT_EQ(msgs[0].wParam, static_cast<WPARAM>('Z'));
  EXPECT_EQ((msgs[0].lParam >> 16) & 0xFF, 0x2C);  // the scan code
  EXPECT_EQ(msgs[1].message, WM_KEYDOWN);          // auto-repeat
  // Bit 30 of lParam is the Win32 "key was already down" flag, which must be set for the repeat.
  EXPECT_NE(msgs[1].lParam & (1 << 30), 0);
  EXPECT_EQ(msgs[2].wParam, VK_ESCAPE);
}

// Losing focus gives WA_INACTIVE and no active window, and regaining it restores both. Minimising
// gives WA_INACTIVE with a high word of 1, the minimised flag of WM_ACTIVATE.
TEST_F(SdlBackend, FocusMinimiseAndCloseBecomeWindowMessages) {
  WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  std::vector<MSG> msgs = Drain();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].message, WM_ACTIVATE);
  EXPECT_EQ(msgs[0].wParam, static_cast<WPARAM>(WA_INACTIVE));
  EXPECT_EQ(GetActiveWindow(), nullptr);
  WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  msgs = Drain();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(LOWORD(msgs[0].wParam), WA_ACTIVE);
  EXPECT_EQ(GetActiveWindow(), window);
  WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  msgs = Drain();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(LOWORD(msgs[0].wParam), WA_INACTIVE);
  EXPECT_EQ(HIWORD(msgs[0].wParam), 1);
  WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  Drain();
  WindowEvent(SDL_WINDOWEVENT_CLOSE);
  msgs = Drain();
  // Only the first message is checked. Destroying the window can queue further ones after
  // WM_CLOSE.
  ASSERT_GE(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].message, WM_CLOSE);
  EXPECT_FALSE(IsWindow(window));
}

// Two motions of (5, -3) read at once add up to (10, -6). That read consumes the total, so the
// next read sees none of it.
TEST_F(SdlBackend, TheExclusiveMouseReadsRelativeMotion) {
  IDirectInputA* di = nullptr;
  ASSERT_EQ(DirectInputCreateA(nullptr, DIRECTINPUT_VERSION, &di, nullptr), DI_OK);
  IDirectInputDeviceA* mouse = nullptr;
  ASSERT_EQ(di->CreateDevice(GUID_SysMouse, &mouse, nullptr), DI_OK);
  ASSERT_EQ(mouse->SetDataFormat(&c_dfDIMouse), DI_OK);
  ASSERT_EQ(mouse->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_FOREGROUND), DI_OK);
  ASSERT_EQ(mouse->Acquire(), DI_OK);
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.xrel = 5;
  e.motion.yrel = -3;
  Push(e);
  Push(e);
  DIMOUSESTATE st{};
  ASSERT_EQ(mouse->GetDeviceState(sizeof st, &st), DI_OK);
  EXPECT_EQ(st.lX, 10);
  EXPECT_EQ(st.lY, -6);
  ASSERT_EQ(mouse->GetDeviceState(sizeof st, &st), DI_OK);
  EXPECT_EQ(st.lX, 0);  // motion is read once
  mouse->Release();
  di->Release();
}

// A press and release that both come between two reads of a device (a tap): the next read
// has the button or key down, the one after up.
TEST_F(SdlBackend, ATapBetweenTwoReadsIsDownAtTheNextAndUpAtTheOneAfter) {
  // Press and release are both queued before the first read. The back end has to keep the press
  // for one read, so read one sees 0x80 and read two sees 0.
  IDirectInputA* di = nullptr;
  ASSERT_EQ(DirectInputCreateA(nullptr, DIRECTINPUT_VERSION, &di, nullptr), DI_OK);
  IDirectInputDeviceA* mouse = nullptr;
  IDirectInputDeviceA* keyboard = nullptr;
  ASSERT_EQ(di->CreateDevice(GUID_SysMouse, &mouse, nullptr), DI_OK);
  ASSERT_EQ(di->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr), DI_OK);
  ASSERT_EQ(mouse->SetDataFormat(&c_dfDIMouse), DI_OK);
  ASSERT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);
  ASSERT_EQ(mouse->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_FOREGROUND), DI_OK);
  ASSERT_EQ(keyboard->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
  ASSERT_EQ(mouse->Acquire(), DI_OK);
  ASSERT_EQ(keyboard->Acquire(), DI_OK);
  for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = windowId;
    e.button.button = SDL_BUTTON_RIGHT;
    Push(e);
  }
  for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = windowId;
    e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    Push(e);
  }
  DIMOUSESTATE st{};
  uint8_t keys[256] = {};
  ASSERT_EQ(mouse->GetDeviceState(sizeof st, &st), DI_OK);
  ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DI_OK);
  // Index 0, the left button, is never pressed. SDL_BUTTON_RIGHT lands in index 1.
  EXPECT_EQ(st.rgbButtons[0], 0);
  EXPECT_EQ(st.rgbButtons[1], 0x80);
  EXPECT_EQ(keys[DIK_ESCAPE], 0x80);
  ASSERT_EQ(mouse->GetDeviceState(sizeof st, &st), DI_OK);
  ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DI_OK);
  EXPECT_EQ(st.rgbButtons[1], 0);
  EXPECT_EQ(keys[DIK_ESCAPE], 0);
  keyboard->Release();
  mouse->Release();
  di->Release();
}

// A dialog SDL cannot show (here: no display to show it on) takes the safe answer, and the
// one line of the answer says that the dialog could not be shown and SDL's reason.
TEST_F(SdlBackend, ADialogThatCannotBeShownSaysWhyBeforeTheSafeAnswer) {
  ::setenv("DISPLAY", "/nonexistent/display:0", 1);
  ::unsetenv("WAYLAND_DISPLAY");
  // The back end writes the outcome of the dialog to stderr. DISPLAY names a path that no X server
  // listens on, and Wayland is unset, so SDL cannot show the box.
  testing::internal::CaptureStderr();
  const int answer = MessageBoxA(nullptr, "Use Direct3D Hardware?", "Orvane Initialization", MB_YESNO);
  const std::string err = testing::internal::GetCapturedStderr();
  // Read right after the call, before any other SDL call can replace the text the back end quoted.
  const std::string reason = SDL_GetError();
  // IDNO is the answer taken for MB_YESNO when the box cannot be shown.
  EXPECT_EQ(answer, IDNO);
  ASSERT_FALSE(reason.empty());
  EXPECT_NE(err.find("[message box] -> No (the dialog could not be shown (" + reason + "): safe answer taken)\n"),
            std::string::npos)
      << err;
  // The line may carry only the could-not-be-shown reason, not the text for a missing scripted
  // answer.
  EXPECT_EQ(err.find("no scripted answer"), std::string::npos) << err;
}

}  // namespace
