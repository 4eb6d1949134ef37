// The text entry field through scripted keys.
#include <cstring>

#include "gui_fixture.h"

namespace {

using guitest::Driver;
using guitest::Pixel;

// These characters are allowed in names; the keys typed in the cases below arrive in lower case.
constexpr const char* kNameCharacters = "abcdefghijklmnopqrstuvwxyz0123456789_ .";

class EditText : public guitest::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    OV_ShutdownKeyboard();  // typed keys reach the key ring only without the keyboard device
    // The timer is started for each edit and stopped in TearDown.
    GUI_StartTimer();
  }
  void TearDown() override { GUI_StopTimer(); }
  std::string Edit(const char* initial, const char* allowed, int maximum, const char* script) {
    // The 80-byte buffer must hold the initial text and the edited text.
    char text[80] = {};
    std::strcpy(text, initial);
    Script(script);
    // The call returns on RETURN, ESCAPE or a closed window, and edits `text` in place.
    GUI_EditText(100, 100, 300, 114, text, allowed, maximum);
    return text;
  }
};

TEST_P(EditText, ScriptedKeys) {
  struct Case {
    const char* initial;
    const char* allowed;
    int maximum;
    const char* script;
    const char* expected;
  } cases[] = {
      {"", "", 12, "type ABCDEFGHIJKLMNOP\nkey RETURN", "abcdefghijkl"},            // overwrite: at most 12
      {"hello", "", 12, "key INSERT\ntype ABCDEFGHIJ\nkey RETURN", "abcdefghello"},  // insert: at most 12
      {"hello", "", 12, "key END\ntype X\nkey RETURN", "hellox"},                     // overwrite at the end grows
      {"hello", "", 12, "key RIGHT RIGHT\ntype Y\nkey RETURN", "heylo"},              // in the middle it replaces
      {"hello", "", 12, "type ABC\nkey BACK DELETE INSERT\ntype Q\nkey ESCAPE", "hello"},
      {"hello", "", 12, "key INSERT INSERT\ntype AB\nkey RETURN", "abllo"},           // Insert twice: overwrite
      {"hello", "", 12, "key END BACK HOME DELETE RIGHT\ntype Z\nkey RETURN", "ezl"},
      {"hello", "", 12, "key BACK LEFT HOME LEFT END RIGHT DELETE\nkey RETURN", "hello"},  // nothing to do
      {"ab", kNameCharacters, 12, "key END MINUS PERIOD\ntype C\nkey RETURN", "ab.c"},
      {"ab", kNameCharacters, 12, "key INSERT MINUS PERIOD DECIMAL\nkey RETURN", "..ab"},
      {"", kNameCharacters, 12, "key NUMPAD1 NUMPAD2 DECIMAL NUMPAD9 NUMPAD0\nkey RETURN", "12.90"},
      {"", "", 12, "key F1 F2 F11 F12 PRIOR NEXT UP DOWN TAB\nkey NUMPAD7\nkey RETURN", "7"},
      {"", "abc", 12, "type ABCDX\ntype A\nkey SPACE\nkey RETURN", "abca"},
      {"", "", 3, "type A B\nkey RETURN", "a b"},
  };
  // The script is cleared after each case, so leftover keys cannot reach the next one.
  for (const Case& c : cases) {
    EXPECT_EQ(Edit(c.initial, c.allowed, c.maximum, c.script), c.expected) << c.script;
    PL_ScriptClear();
  }
}

TEST_P(EditText, KeysAfterEnterAreNotSeen) {
  // The ring holds A, Enter, X, Y and Escape: the edit stops at Enter, and OV_KeyHit then shows
  // that no key is left waiting.
  for (int key : {int{'A'}, 13, int{'X'}, int{'Y'}, 27}) OV_PutKey(key);
  EXPECT_EQ(Edit("", "", 12, "end none"), "a");
  EXPECT_EQ(OV_KeyHit(), 0);
}

TEST_P(EditText, AClosedWindowEndsTheEditAsEscape) {
  // Closing the window acts like ESCAPE, restoring "hello", and also sets the quit request.
  EXPECT_EQ(Edit("hello", "", 12, "type AB\nclose\nwait 3\nend none"), "hello");
  EXPECT_EQ(OV_QuitRequested, 1);
}

TEST_P(EditText, LeavesTheFieldWhiteWithTheTextAndTheClipRestored) {
  OVGFX_SetActivePage(0);
  OVGFX_SetClip(10, 20, 500, 400);
  EXPECT_EQ(Edit("abc", "", 12, "key RETURN"), "abc");
  EXPECT_EQ(jclipx1, 10);
  EXPECT_EQ(jclipy1, 20);
  EXPECT_EQ(jclipx2, 500);
  EXPECT_EQ(jclipy2, 400);
  EXPECT_EQ(OV_TextDrawMode, 0);
  EXPECT_EQ(OV_TextFgColor, gui_color_text);
  // No cursor cell is left: only white and the text's grey inside the field.
  int text = 0;
  // Every pixel of the field must be either the white background or text grey, which shows that no
  // cursor cell is left behind.
  for (int y = 100; y <= 114; ++y)
    for (int x = 100; x <= 300; ++x) {
      const uint32_t v = Pixel(0, x, y);
      ASSERT_TRUE(v == Shown(gui_color_highlight) || v == Shown(gui_color_text)) << x << "," << y;
      text += v == Shown(gui_color_text);
    }
  EXPECT_GT(text, 10);
}

INSTANTIATE_TEST_SUITE_P(Drivers, EditText, testing::Values(Driver::Software, Driver::Direct3D), guitest::DriverName);

}  // namespace
