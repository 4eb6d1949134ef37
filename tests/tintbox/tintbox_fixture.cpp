/*
 * Starts TINTBOX inside the test process on a temporary copy of the textured sample, for gtest
 * fixtures. It hooks the driver's OutText and SetActivePage pointers so every drawn text is
 * recorded with the page it went to. Press sets the mouse globals and runs one pass of
 * pagecontrols. Script builds input-script lines, and MessageBoxClick measures the question box
 * from the GUI font.
 */
#include "tintbox/tintbox_fixture.h"

#include <algorithm>
#include <filesystem>

#include "ddraw/ovglobal.h"
#include "engine/ov_driver.h"
#include "gui/gui.h"
#include "jix95/jix.h"
#include "shell/ov_archive.h"
#include "shell/ov_input.h"
#include "shell/ov_paths.h"
#include "shell/ov_shell.h"
#include "tools/tintbox/tintbox.h"

namespace tintboxtest {

namespace {

std::vector<Text> g_texts;
// The driver's own OutText, saved so RecordText can record and still draw.
void (*g_outText)(int32_t, int32_t, const uint8_t*, const char*) = nullptr;
int32_t g_page = 0;
void (*g_setPage)(int32_t) = nullptr;

void RecordText(int32_t x, int32_t y, const uint8_t* font, const char* text) {
  g_texts.push_back({x, y, text, g_page});
  g_outText(x, y, font, text);
}
void RecordPage(int32_t page) {
  // Kept so that each later text is tagged with the page it was drawn on.
  g_page = page;
  g_setPage(page);
}

}  // namespace

void CopySample(const std::string& dir) {
  for (const auto& e : std::filesystem::directory_iterator(ORVANE_TEXTURED_SAMPLE))
    std::filesystem::copy(e.path(), dir + "/" + e.path().filename().string());
}

void Tintbox::SetUp() {
  CopySample(dir_.path());
  Prepare();
  testutil::ScopedChdir cd(dir_.path());
  // The program's folder holds guidata.ovb; the user's folder holds the model.
  OV_InitPaths(ORVANE_BIN_DIR "/test_tintbox");
  ASSERT_TRUE(OV_CreateMainWindow(nullptr));
  OV_RendererMode = Direct3D() ? 6 : 2;
  OV_HardwareMode = Direct3D() ? 1 : 0;
  startengine();
  loadmodel("TEXTURED.OVM");
  GUI_StartTimer();
  curtexture = OV_FirstTexture;
  OV_InitKeyboard();
  // The hooks go in after loadmodel and before initmenu, so the menu's own drawing is already
  // recorded.
  g_outText = OVGFX_Driver.OutText;
  OVGFX_Driver.OutText = RecordText;
  g_setPage = OVGFX_Driver.SetActivePage;
  OVGFX_Driver.SetActivePage = RecordPage;
  initmenu();
}

void Tintbox::TearDown() { GUI_StopTimer(); }

const std::vector<Text>& Tintbox::texts() const { return g_texts; }

std::string Tintbox::TextAt(int x, int y) const {
  // The first match in drawing order wins; the fallback names the position so a failed comparison
  // shows where it looked.
  for (const Text& t : g_texts)
    if (t.x == x && t.y == y) return t.text;
  return "(nothing at " + std::to_string(x) + ", " + std::to_string(y) + ")";
}

void Tintbox::Clear() { g_texts.clear(); }

int Tintbox::Press(int x, int y, int buttons) {
  OV_MouseX = static_cast<int16_t>(x);
  OV_MouseY = static_cast<int16_t>(y);
  OV_MouseButtons = static_cast<int16_t>(buttons);
  // Clearing first leaves texts() holding only what this one pass drew.
  Clear();
  return pagecontrols();
}

BoxClick MessageBoxClick(const std::vector<std::string>& lines) {
  OV_SetArchive(ORVANE_BIN_DIR "/guidata.ovb");
  uint8_t* font = jloadfont("guifont.jfn");
  OV_SetArchive(nullptr);
  int widest = 0;
  for (const std::string& l : lines) widest = std::max<int>(widest, jtextwidth(l.c_str(), font));
  std::free(font);
  // The width is floored at 100 and padded by 20. For example, widest 60 gives half 60, so dxYes
  // is 40 and dxNo is 80; widest 181 gives (201)/2 = 100 and dxNo 160.
  const int half = (std::max(widest, 100) + 20) / 2;
  return {40, 2 * half - 40, 75};
}

Script& Script::Line(const std::string& line) {
  text_ += line + "\n";
  return *this;
}

Script& Script::Move(int x, int y) {
  // Moving by -4000 first pins the mouse at the top-left of its limits, so the next relative move
  // acts as an absolute position.
  Line("mouse -4000 -4000 -");
  return Line("mouse " + std::to_string(x) + " " + std::to_string(y) + " -");
}

Script& Script::Click(int x, int y) {
  Move(x, y);
  Line("mouse 0 0 L");
  return Line("mouse 0 0 -");
}

Script& Script::Hold(int x, int y, const char* buttons, int steps) {
  Move(x, y);
  Line(std::string("mouse 0 0 ") + buttons);
  // The buttons stay held for the given number of steps before the release.
  Line("wait " + std::to_string(steps));
  return Line("mouse 0 0 -");
}

Script& Script::Answer(const std::vector<std::string>& lines, bool yes) {
  const BoxClick b = MessageBoxClick(lines);
  Line("mouse -4000 -4000 -");
  Line("mouse " + std::to_string(yes ? b.dxYes : b.dxNo) + " " + std::to_string(b.dy) + " L");
  return Line("mouse 0 0 -");
}

}  // namespace tintboxtest
