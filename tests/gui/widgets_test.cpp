// Bevelled box, button, text at a position, the message box and the mouse hit test.
#include <string>

#include "gui_fixture.h"

namespace {

using guitest::Driver;
using guitest::FillPattern;
using guitest::Pixel;
using guitest::ReadPage;

// Every test here starts from page 0 filled with the text colour, so text colour in a check means
// untouched, and ink must be another cell.
class Widgets : public guitest::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // A start skipped for lack of a Direct3D device, or one that failed fatally, leaves nothing to
    // clear.
    if (IsSkipped() || HasFatalFailure()) return;
    OVGFX_SetActivePage(0);
    OVGFX_SetColor(gui_color_text);
    OVGFX_ClearScreen();
  }
  // The leftmost and rightmost columns of a row range holding the text colour, or -1.
  std::pair<int, int> InkColumns(int x1, int x2, int y1, int y2) {
    // Scans column by column from x1, so left is the first inked column and right the last.
    int left = -1, right = -1;
    for (int x = x1; x <= x2; ++x)
      for (int y = y1; y <= y2; ++y)
        if (Pixel(0, x, y) == Shown(ink)) {
          if (left < 0) left = x;
          right = x;
        }
    return {left, right};
  }
  uint32_t ink = 0;
};

// Drawing 100,50..10,5 and then 10,5..100,50 must give equal pages, so the box orders its corners
// itself.
TEST_P(Widgets, BevelBoxPixelsAndCornerOrder) {
  GUI_BevelBox(100, 50, 10, 5);
  const auto swapped = ReadPage(0);
  OVGFX_SetColor(gui_color_text);
  OVGFX_ClearScreen();
  GUI_BevelBox(10, 5, 100, 50);
  EXPECT_TRUE(ReadPage(0) == swapped);

  // For the box 10,5..100,50: border one pixel outside, highlight on the top and left edges
  // including the top-right and bottom-left corners, shadow on the bottom and right, face inside,
  // untouched two pixels out.
  struct Case {
    int x, y;
    uint32_t* cell;
  } cases[] = {
      {9, 4, &gui_color_border},      {101, 51, &gui_color_border},  {55, 4, &gui_color_border},
      {9, 30, &gui_color_border},     {10, 5, &gui_color_highlight}, {100, 5, &gui_color_highlight},
      {10, 50, &gui_color_highlight}, {55, 5, &gui_color_highlight}, {10, 30, &gui_color_highlight},
      {100, 50, &gui_color_shadow},   {100, 30, &gui_color_shadow},  {55, 50, &gui_color_shadow},
      {55, 30, &gui_color_face},      {11, 6, &gui_color_face},      {99, 49, &gui_color_face},
      {8, 3, &gui_color_text},        {102, 52, &gui_color_text},
  };
  for (const Case& c : cases) EXPECT_EQ(Pixel(0, c.x, c.y), Shown(*c.cell)) << c.x << "," << c.y;
}

TEST_P(Widgets, ButtonLabelIsCentredAlsoWhenWiderThanTheButton) {
  ink = gui_color_accent;
  OV_TextColor(ink);
  for (const char* label : {"Yes", "A label far wider than its button"}) {
    OVGFX_SetColor(gui_color_text);
    OVGFX_ClearScreen();
    // Where the glyphs' ink starts and ends relative to the text origin.
    GUI_PrintAt(300, 300, "%s", label);
    const auto [inkLeft, inkRight] = InkColumns(200, 639, 300, 330);
    // Fails on -1 (no ink found) and on ink left of the origin, which the offsets below assume
    // away.
    ASSERT_GE(inkLeft, 300);
    GUI_Button(100, 100, 160, 120, label);
    const int w = jtextwidth(label, gui_font);
    // The label starts half the spare width in from x1: a 20-pixel label in the 60-pixel button
    // starts at 120, a 200-pixel one at 100 + (60 - 200) / 2 = 30, left of the button.
    const int start = 100 + (60 - w) / 2;
    // Only columns left of 300 are scanned, leaving out the reference copy; the bevel uses other
    // cells.
    const auto [left, right] = InkColumns(0, 299, 95, 125);
    EXPECT_EQ(left, start + inkLeft - 300) << label;
    EXPECT_EQ(right, start + inkRight - 300) << label;
    // Doubled centres avoid halves: ink centred on the button gives left + right = 260, and odd
    // widths, where (60 - w) / 2 drops a half, get 6 instead of 4.
    const int centre2 = left + right, expected2 = 100 + 160;
    EXPECT_LE(std::abs(centre2 - expected2), 4 + w % 2 * 2) << label;
  }
  EXPECT_LT(InkColumns(0, 299, 95, 125).first, 100);  // the wide label starts left of x1
}

TEST_P(Widgets, PercentSignsInLabelsAndLinesAreText) {
  ink = gui_color_accent;
  OV_TextColor(ink);
  const char* label = "%s%n%d%%";
  GUI_Button(100, 100, 200, 120, label);
  // The same text drawn without any formatting at the same place.
  const int x = 100 + (100 - jtextwidth(label, gui_font)) / 2;
  const int y = 100 + (20 - jtextheight(label, gui_font)) / 2;
  const auto drawn = ReadPage(0);
  // The bevel box repaints the face over the label, and the plain text at the computed spot must
  // give back the button's page.
  GUI_BevelBox(100, 100, 200, 120);
  OVGFX_OutText(x, y, gui_font, label);
  EXPECT_TRUE(ReadPage(0) == drawn);
}

TEST_P(Widgets, PrintAtCutsLongTextAt251Characters) {
  ink = gui_color_accent;
  OV_TextColor(ink);
  // Whole-page clip, so any character past the 251st that reached the page would differ from the
  // reference.
  OVGFX_SetClip(0, 0, 639, 479);
  const std::string text(1000, 'i');
  GUI_PrintAt(0, 10, "%s", text.c_str());
  const auto drawn = ReadPage(0);
  OVGFX_SetColor(gui_color_text);
  OVGFX_ClearScreen();
  OVGFX_OutText(0, 10, gui_font, text.substr(0, 251).c_str());
  EXPECT_TRUE(ReadPage(0) == drawn);
}

// The rectangle 10,20..30,40 counts its edges and any nonzero button state hits; with no button
// nothing hits, and one pixel past an edge misses even with buttons down.
TEST_P(Widgets, MouseClickInNeedsAButtonAndIncludesTheEdges) {
  struct Case {
    int x, y, buttons, expected;
  } cases[] = {
      {10, 20, 4, 1}, {30, 40, 1, 1}, {20, 30, 2, 1}, {20, 30, 0, 0},
      {9, 30, 1, 0},  {31, 30, 1, 0}, {20, 19, 1, 0}, {20, 41, 7, 0},
  };
  for (const Case& c : cases) {
    OV_MouseX = static_cast<int16_t>(c.x);
    OV_MouseY = static_cast<int16_t>(c.y);
    OV_MouseButtons = static_cast<int16_t>(c.buttons);
    EXPECT_EQ(GUI_MouseClickIn(10, 20, 30, 40), c.expected) << c.x << "," << c.y << " buttons " << c.buttons;
  }
  int16_t x = 0, y = 0;
  GUI_GetMouse(&x, &y);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, 41);
}

INSTANTIATE_TEST_SUITE_P(Drivers, Widgets, testing::Values(Driver::Software, Driver::Direct3D), guitest::DriverName);

// ---- Message box --------------------------------------------------------------------------

class MessageBox : public Widgets {
 protected:
  // Opens the box with the mouse at (x, y) and the script's input.
  int32_t Ask(int x, int y, const char* script, const char* line = "Are you sure?") {
    // Buttons are cleared so nothing held from an earlier step counts, and the script is loaded
    // before the box's wait reads it.
    OV_SetMousePosition(x, y);
    OV_MouseButtons = 0;
    Script(script);
    return GUI_MessageBox(line, nullptr, "(Data may be lost)", "Yes", "No");
  }
};

// The box as it stands while it waits: the cursor-move hook copies the page.
guitest::Page g_open;
// As the cursor-move hook it copies page 0 on each move, so g_open holds the box as of the last
// move before the answer.
void CopyOpenBox() { g_open = ReadPage(0); }

// A narrow line gives a box 260..380 by 150..250; the buttons 270..330 and 310..370 share
// 310..330, where the click at 320,225 lands.
TEST_P(MessageBox, NarrowLinesGiveA120PixelBoxWithOverlappingButtons) {
  FillPattern(0);
  const auto before = ReadPage(0);
  GUI_Hooks.CursorMove = CopyOpenBox;
  const char* line = "50%s%n";
  EXPECT_EQ(Ask(320, 200, "mouse 0 0 -\nmouse 0 25 L\nend none", line), 0);  // 320,225: in both buttons
  ASSERT_FALSE(g_open.bytes.empty());
  // The line is text, not a format: the same as the literal drawn on the same face.
  GUI_BevelBox(260, 150, 380, 250);
  OVGFX_OutText(260 + (120 - jtextwidth(line, gui_font)) / 2, 160, gui_font, line);
  const auto reference = ReadPage(0);
  for (int y = 151; y < 170; ++y)
    for (int x = 261; x < 380; ++x) ASSERT_EQ(g_open.at(x, y), reference.at(x, y)) << x << "," << y;
  struct Case {
    int x, y;
    uint32_t* cell;
  } cases[] = {
      {259, 149, &gui_color_border},    {381, 251, &gui_color_border},  {260, 150, &gui_color_highlight},
      {380, 250, &gui_color_shadow},    {269, 214, &gui_color_border},  {270, 215, &gui_color_highlight},  // left 270..330
      {309, 236, &gui_color_border},    {310, 220, &gui_color_highlight}, {370, 235, &gui_color_shadow},   // right 310..370
  };
  for (const Case& c : cases) EXPECT_EQ(g_open.at(c.x, c.y), Shown(*c.cell)) << c.x << "," << c.y;
  // One pixel beyond the border on each side the pattern survives, so the box is no wider than its
  // border.
  EXPECT_EQ(g_open.at(258, 200), before.at(258, 200));
  EXPECT_EQ(g_open.at(382, 200), before.at(382, 200));
  EXPECT_EQ(OV_MouseLimits[0], 0);  // the whole-screen limits are back
  EXPECT_EQ(OV_MouseLimits[2], 637 - gui_cursor_width);
}

TEST_P(MessageBox, AWideLineWidensTheBox) {
  // A line exactly 300 pixels wide: the box spans 160..480.
  std::string line;
  while (jtextwidth((line + "m").c_str(), gui_font) <= 300) line += "m";
  for (const char* pad : {"n", "i", "l", ".", "'", "i"})
    while (jtextwidth((line + pad).c_str(), gui_font) <= 300) line += pad;
  ASSERT_EQ(jtextwidth(line.c_str(), gui_font), 300);
  GUI_Hooks.CursorMove = CopyOpenBox;
  // The left button is now 170..230: a click at 200 answers 0; 450 (right button 410..470) 1.
  EXPECT_EQ(Ask(200, 225, "mouse 0 0 L\nend none", line.c_str()), 0);
  ASSERT_FALSE(g_open.bytes.empty());
  EXPECT_EQ(g_open.at(159, 200), Shown(gui_color_border));
  EXPECT_EQ(g_open.at(160, 200), Shown(gui_color_highlight));
  EXPECT_EQ(g_open.at(480, 200), Shown(gui_color_shadow));
  EXPECT_EQ(g_open.at(481, 200), Shown(gui_color_border));
  GUI_FillHooks();
  EXPECT_EQ(Ask(450, 225, "mouse 0 0 L\nend none", line.c_str()), 1);
}

// Each case fills the pattern, answers the box, then hides the still-shown cursor; the page must
// equal the pattern, so the box put back all it covered.
TEST_P(MessageBox, RestoresTheScreenExactlyAndAnswersByClicks) {
  struct Case {
    int x, y;
    const char* script;
    int32_t answer;
  } cases[] = {
      {300, 225, "mouse 0 0 L\nend none", 0},                       // left button alone
      {350, 225, "mouse 0 0 R\nend none", 1},                       // right button alone, any mouse button
      {320, 225, "mouse 0 0 M\nend none", 0},                       // the overlap answers 0
      {200, 200, "mouse 0 0 L\nmouse 0 0 -\nmouse 100 25 -\nmouse 0 0 L\nend none", 1},  // x clamped to 260 first
      {320, 180, "key ESCAPE\nkey RETURN\nmouse 0 0 L\nmouse 0 45 -\nmouse 0 0 L\nend none", 0},  // keys do nothing
  };
  // In the fourth case the click at the clamped 260,200 is in no button, so the later click at
  // 360,225 answers; in the fifth, 320,180 misses and 320,225 is the overlap.
  for (const Case& c : cases) {
    FillPattern(0);
    const auto before = ReadPage(0);
    EXPECT_EQ(Ask(c.x, c.y, c.script), c.answer) << c.script;
    EXPECT_EQ(gui_cursor_visible, 1);
    GUI_CursorHide();
    EXPECT_TRUE(ReadPage(0) == before) << c.script;
    // Steps left by one case would otherwise feed the next box.
    PL_ScriptClear();
  }
}

// The answer comes at the press: the button is still down on return, and the wait and the release
// stay unread.
TEST_P(MessageBox, ReturnsWhileTheButtonIsStillDown) {
  EXPECT_EQ(Ask(300, 225, "mouse 0 0 L\nwait 5\nmouse 0 0 -\nend none"), 0);
  EXPECT_NE(OV_MouseButtons, 0);
  EXPECT_EQ(PL_ScriptPendingSteps(), 6);
}

TEST_P(MessageBox, WaitsForTheReleaseOfAButtonHeldWhenItOpens) {
  // The click that opened the box is not taken as an answer.
  OV_SetMousePosition(300, 225);
  Script("mouse 0 0 L\nend none");
  OV_ProcessMessages();
  ASSERT_NE(OV_MouseButtons, 0);
  // After the release the cursor moves to 350,225, inside only the right button, and the right
  // press answers 1 though the first press was over the left one.
  Script("wait 3\nmouse 0 0 -\nmouse 50 0 -\nmouse 0 0 R\nend none");
  EXPECT_EQ(GUI_MessageBox("Delete?", nullptr, nullptr, "Yes", "No"), 1);
}

TEST_P(MessageBox, AClosedWindowAnswersNo) {
  FillPattern(0);
  const auto before = ReadPage(0);
  // The move to 310,225 is the overlap, where a read click would answer 0; answering 1 shows the
  // close ended the box first.
  EXPECT_EQ(Ask(300, 225, "mouse 10 0 -\nclose\nwait 1\nmouse 0 0 L\nend none"), 1);
  EXPECT_NE(OV_QuitRequested + !IsWindow(OV_MainWindow), 0);
  GUI_CursorHide();
  EXPECT_TRUE(ReadPage(0) == before);
}

INSTANTIATE_TEST_SUITE_P(Drivers, MessageBox, testing::Values(Driver::Software, Driver::Direct3D), guitest::DriverName);

// ---- Start ---------------------------------------------------------------------------------

using GuiStart = guitest::GuiTest;

// Under software the six cells are palette indices 0..5; under Direct3D, OVGFX_MakeColor of the
// same 0..63 triples. Only those 18 palette bytes are set, and software uploads them.
TEST_P(GuiStart, SetsTheCellsPaletteHooksAndMouseLimits) {
  EXPECT_EQ(jclipx2, 639);
  EXPECT_EQ(jclipy2, 479);
  const uint32_t cells[6] = {gui_color_border, gui_color_text, gui_color_shadow, gui_color_face, gui_color_highlight, gui_color_accent};
  const uint8_t rgb[6][3] = {{0, 0, 0}, {25, 25, 25}, {38, 38, 38}, {51, 51, 51}, {63, 63, 63}, {63, 0, 0}};
  for (int i = 0; i < 6; ++i) {
    const uint32_t expected = GetParam() == Driver::Software ? static_cast<uint32_t>(i) : OVGFX_MakeColor(rgb[i][0], rgb[i][1], rgb[i][2]);
    EXPECT_EQ(cells[i], expected) << i;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(gui_palette[i * 3 + k], rgb[i][k]);
  }
  for (int i = 18; i < 768; ++i) ASSERT_EQ(gui_palette[i], 0) << i;
  if (GetParam() == Driver::Software) {
    uint8_t shown[18] = {};
    jgetpalette(0, 5, shown);
    for (int i = 0; i < 18; ++i) EXPECT_EQ(shown[i], gui_palette[i]) << i;  // uploaded
  }
  EXPECT_EQ(gui_cursor_width, 12);
  EXPECT_EQ(gui_cursor_height, 19);
  // The limits leave room for the 12x19 cursor: 637 - 12 = 625 and 477 - 19 = 458.
  EXPECT_EQ(OV_MouseLimits[2], 637 - 12);
  EXPECT_EQ(OV_MouseLimits[3], 477 - 19);
  EXPECT_EQ(GUI_Hooks.MouseReset, &GUI_MouseReset);
  EXPECT_EQ(GUI_Hooks.CursorMove, &GUI_CursorMove);
  EXPECT_EQ(GUI_Hooks.CursorShow, &GUI_CursorShow);
  EXPECT_EQ(GUI_Hooks.CursorHide, &GUI_CursorHide);
  EXPECT_EQ(GUI_Hooks.CursorLoad, &GUI_LoadCursor);
  EXPECT_EQ(gui_cursor_visible, 0);
}

INSTANTIATE_TEST_SUITE_P(Drivers, GuiStart, testing::Values(Driver::Software, Driver::Direct3D), guitest::DriverName);

// The mode list holds only 320x200 and 800x600; the start runs in the death test's child, so the
// changed modes stay there.
TEST(GuiStartFailure, NoSixForty480ModeEndsWithAClearMessage) {
  EXPECT_EXIT(
      {
        PL_SetDisplayModes({{320, 200, 8, 60, false}, {800, 600, 8, 60, false}});
        OV_CreateMainWindow(GetModuleHandleA(nullptr));
        OV_RendererMode = 2;
        OV_Init(7500);
        choosedriver_shared();
        GUI_Init();
      },
      testing::ExitedWithCode(1), "No 640x480 display mode is available");
}

TEST(GuiStartFailure, HooksReportTheMissingProcedureUntilTheStart) {
  EXPECT_EXIT(GUI_CursorShowHook(), testing::ExitedWithCode(1), "");
  EXPECT_EXIT(GUI_CursorLoadHook("mcurs1.blk"), testing::ExitedWithCode(1), "");
}

TEST(GuiStartFailure, AMissingCursorImageIsFatal) {
  EXPECT_EXIT(
      {
        OV_CreateMainWindow(GetModuleHandleA(nullptr));
        OV_RendererMode = 2;
        OV_Init(7500);
        choosedriver_shared();
        GUI_LoadCursor("/nonexistent/mcurs1.blk");
      },
      testing::ExitedWithCode(1), "Mouse Cursor Image not found!");
}

}  // namespace
