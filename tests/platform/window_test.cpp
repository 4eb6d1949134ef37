/*
 * Tests the window layer and the script driver. CALLBACK_Proc records each message with its wParam
 * in g_seen and posts quit on WM_DESTROY. Drain pumps the queue and returns what reached that
 * procedure, which is how each test checks the effects of posts, device reads and script steps. A
 * script loaded with PL_ScriptLoad moves forward as the back end's device reads and message waits
 * poll it, putting input into the device state and queueing the matching window messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/win32.h"

namespace {

// Keeps wParam as well as the message, so tests can check activation states and key codes.
struct Seen {
  UINT message;
  WPARAM wParam;
};
std::vector<Seen> g_seen;

// Posting quit on WM_DESTROY is what makes GetMessageA return false once the window is gone.
LRESULT CALLBACK_Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  g_seen.push_back({m, wp});
  if (m == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(w, m, wp, lp);
}

HWND MakeWindow() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = CALLBACK_Proc;
  wc.lpszClassName = "TestClass";
  EXPECT_NE(RegisterClassA(&wc), 0);
  // The class is registered as TestClass but named here in lower case, and a window is still
  // expected, so class names match without regard to case.
  HWND w = CreateWindowExA(WS_EX_TOPMOST, "testclass", "t", WS_POPUP, CW_USEDEFAULT,
                           CW_USEDEFAULT, 320, 40, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(w, nullptr);
  ShowWindow(w, SW_SHOWNORMAL);
  return w;
}

// Drains the queue, dispatching; returns the messages that reached the window.
std::vector<UINT> Drain() {
  g_seen.clear();
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  std::vector<UINT> out;
  for (const Seen& s : g_seen) out.push_back(s.message);
  return out;
}

// Posting WM_CLOSE reaches DefWindowProcA, which destroys the window. The resulting WM_DESTROY
// posts quit, so the last GetMessageA returns false with WM_QUIT.
TEST(Windows, CloseDestroysTheWindowAndPostsQuit) {
  HWND w = MakeWindow();
  EXPECT_EQ(GetActiveWindow(), w);  // showing activates
  EXPECT_TRUE(PostMessageA(w, WM_CLOSE, 0, 0));
  EXPECT_EQ(Drain(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(PostMessageA(w, WM_USER, 0, 0));  // a dead window takes no messages
  MSG m;
  EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_QUIT);
}

TEST(Windows, UnknownClassAndInjectedFailuresGiveNoWindow) {
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "t", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                            nullptr, nullptr),
            nullptr);
  // Only the next registration fails. The one after succeeds, and a third one is refused because
  // the class already exists.
  PL_InjectFailure(PL_FAIL_REGISTERCLASS, 1);
  WNDCLASSA wc{};
  wc.lpfnWndProc = CALLBACK_Proc;
  wc.lpszClassName = "A";
  EXPECT_EQ(RegisterClassA(&wc), 0);
  EXPECT_NE(RegisterClassA(&wc), 0);
  EXPECT_EQ(RegisterClassA(&wc), 0);  // twice is refused
}

TEST(Windows, ScriptEventsArriveAsMessagesAtTheirStep) {
  MakeWindow();
  Drain();
  // There are five lines but four steps. The deactivation and SPACE arrive in one read, as the
  // third read below shows.
  ASSERT_TRUE(PL_ScriptLoad("mouse 4 -2 L\nkey ESCAPE\ndeactivate\nkey SPACE\nclose\n"));
  EXPECT_EQ(PL_ScriptPendingSteps(), 4);
  int32_t dx, dy;
  uint8_t b[4], changes[4];
  uint8_t keys[256], keyChanges[256];
  // The first mouse read takes the mouse step: motion (4, -2), the left button down with one
  // change, and no window message.
  PL_Backend().ReadMouse(&dx, &dy, b, changes);
  EXPECT_EQ(dx, 4);
  EXPECT_EQ(dy, -2);
  EXPECT_EQ(b[0], 0x80);
  EXPECT_EQ(changes[0], 1);
  EXPECT_EQ(b[1], 0);
  EXPECT_TRUE(Drain().empty());

  PL_Backend().ReadMouse(&dx, &dy, b, changes);  // ESCAPE's own step; buttons carried on
  EXPECT_EQ(b[0], 0x80);
  EXPECT_EQ(changes[0], 0);
  // Pressed and released within the step: up now, two changes.
  PL_Backend().ReadKeyboard(keys, keyChanges);
  EXPECT_EQ(keys[0x01], 0);
  // keyChanges counts transitions. A value of 2 means a down and an up within the step.
  EXPECT_EQ(keyChanges[0x01], 2);
  EXPECT_EQ(keyChanges[0x39], 0);
  Drain();
  // ESCAPE queued its key-down and key-up messages, two in all.
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].message, WM_KEYDOWN);
  EXPECT_EQ(g_seen[0].wParam, VK_ESCAPE);

  PL_Backend().ReadMouse(&dx, &dy, b, changes);  // the deactivation, then SPACE
  PL_Backend().ReadKeyboard(keys, keyChanges);
  EXPECT_EQ(keyChanges[0x01], 0);
  EXPECT_EQ(keyChanges[0x39], 2);
  EXPECT_EQ(Drain(), (std::vector<UINT>{WM_ACTIVATE, WM_KEYDOWN, WM_KEYUP}));
  EXPECT_EQ(LOWORD(g_seen[0].wParam), WA_INACTIVE);
  EXPECT_EQ(GetActiveWindow(), nullptr);

  // The close comes with the last step, taken by a wait for messages.
  MSG m;
  // With nothing queued, the wait itself takes the last step, which posts WM_CLOSE.
  EXPECT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_CLOSE);
  EXPECT_EQ(PL_ScriptPendingSteps(), 0);
}

// With no script steps left, a wait posts WM_CLOSE and reports that the script has ended on
// stderr. Once the window is destroyed, its WM_QUIT makes every later wait return false.
TEST(Windows, AWaitAfterTheScriptEndsClosesInsteadOfHanging) {
  HWND w = MakeWindow();
  Drain();
  testing::internal::CaptureStderr();
  MSG m;
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_CLOSE);
  DispatchMessageA(&m);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));  // and again, never a hang
  EXPECT_NE(testing::internal::GetCapturedStderr().find("script has ended"), std::string::npos);
}

// The first read takes the mouse step, (1, 1), and sends no message yet. The second read finds no
// step left, so it reports no motion, and "end close" closes the window at this poll.
TEST(Script, EndCloseClosesAtTheFirstPollAfterTheLastStep) {
  HWND w = MakeWindow();
  Drain();
  ASSERT_TRUE(PL_ScriptLoad("end close\nmouse 1 1\n"));
  int32_t dx, dy;
  uint8_t b[4], changes[4];
  PL_Backend().ReadMouse(&dx, &dy, b, changes);
  EXPECT_TRUE(Drain().empty());
  PL_Backend().ReadMouse(&dx, &dy, b, changes);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(Drain(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
  EXPECT_FALSE(IsWindow(w));
}

// Each bad script fails with an error that starts with its line number and leaves no pending
// steps.
TEST(Script, SyntaxErrorsNameTheLineAndAddNothing) {
  const char* bad[] = {"mouse 1", "mouse a b", "mouse 1 2 X", "key NOSUCHKEY", "wait 0",
                       "answer maybe", "end later", "jump", "type a#b\ntype ~", "screenshot"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(PL_ScriptLoad(text, &error));
    EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    EXPECT_EQ(PL_ScriptPendingSteps(), 0);
  }
  std::string error;
  EXPECT_FALSE(PL_ScriptLoad("wait\n\n# fine\nkey 0x41\nkey\n", &error));
  EXPECT_EQ(error.rfind("line 5", 0), 0u) << error;
  // "type ab c" gives four steps, one per character including the space, and "wait 3" gives three.
  EXPECT_TRUE(PL_ScriptLoad("type ab c\nwait 3 # comment\nhold SHIFT\nrelease shift\n", &error)) << error;
  // Hold and release share a last step.
  EXPECT_EQ(PL_ScriptPendingSteps(), 4 + 3 + 1);
}

}  // namespace
