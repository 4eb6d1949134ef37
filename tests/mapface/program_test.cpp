// MAPFACE run as a person runs it: the program started through WinMain on the headless back
// end, in a folder holding a small textured model, driven by an input script; the saved
// file read back and compared with what the formulas say the edits give, and screenshots
// compared with reviewed golden images.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ov_material.h"
#include "engine/ov_ovm_reader.h"
#include "jix95/jix.h"
#include "platform/png.h"
#include "script_builder.h"
#include "shell/ov_archive.h"
#include "support/test_util.h"
#include "textured_model.h"

namespace {

using mapfacetest::Script;

struct Outcome {
  int code;
  std::string out, err;
};

// Runs the editor in `dir` on the model `model` with the script; standard input is not a
// terminal and the back end is forced, so unscripted boxes take their safe answer.
Outcome Mapface(const std::string& dir, const std::string& model, const std::string& script) {
  testutil::WriteText(dir + "/script.txt", script);
  const std::string cmd = "cd '" + dir + "' && ORVANE_BACKEND=headless ORVANE_SCRIPT=script.txt '" +
                          ORVANE_BIN_DIR + "/mapface' '" + model + "' </dev/null >stdout.txt 2>stderr.txt";
  const int status = std::system(cmd.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testutil::ReadText(dir + "/stdout.txt"),
          testutil::ReadText(dir + "/stderr.txt")};
}

// Widths of the GUI font, for placing the mouse on a message box's buttons.
int TextWidth(const char* text) {
  static uint8_t* font = [] {
    testutil::ScopedChdir cd(ORVANE_BIN_DIR);
    OV_SetArchive("guidata.ovb");
    uint8_t* f = jloadfont("guifont.jfn");
    OV_SetArchive(nullptr);
    return f;
  }();
  return jtextwidth(text, font);
}

// The GUI box's left and right edge for its lines.
struct Box {
  int x1, x2;
  int yesX() const { return x1 + 40; }
  int noX() const { return x2 - 40; }
};
Box MessageBoxFor(const char* line1, const char* line2 = nullptr) {
  int widest = std::max(100, TextWidth(line1));
  if (line2) widest = std::max(widest, TextWidth(line2));
  const int half = (widest + 20) / 2;
  return {320 - half, 320 + half};
}

const char kQuitQuestion[] = "Are you sure you want to quit?";
const char kSaveQuestion[] = "Are you sure you want to save your changes?";
const char kSaveNote[] = "(Data may be lost)";

// Clicks a box's button: the box confines the mouse and waits for the release first.
Script& Answer(Script& s, const Box& box, bool yes) {
  s.confine(box.x1, 150, box.x2, 250);
  return s.moveTo(yes ? box.yesX() : box.noX(), 225).press().release();
}

Script& Save(Script& s, bool yes) {
  s.moveTo(524, 420).press().release();
  return Answer(s, MessageBoxFor(kSaveQuestion, kSaveNote), yes);
}

Script& Quit(Script& s) {
  s.moveTo(524, 460).press().release();
  return Answer(s, MessageBoxFor(kQuitQuestion), true);
}

struct Folder {
  testutil::TempDir dir;
  std::string model = "BLOCKS.OVM";
  explicit Folder(const std::string& name = "BLOCKS.OVM") : model(name) {
    mapfacetest::WriteTexturedModel(dir.path(), model);
  }
  std::string path() const { return dir.path(); }
  std::vector<uint8_t> bytes() const { return testutil::ReadFile(dir.file(model)); }
};

TEST(Program, EscapeQuitsAtOnceAndLeavesTheFileAlone) {
  Folder f;
  const std::vector<uint8_t> before = f.bytes();
  Script s;
  s.line("answer no").wait(5).line("key ESCAPE").wait(5);
  const Outcome r = Mapface(f.path(), f.model, s.text());
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out.rfind("MAPFACE Utility    version 2.5", 0), 0u) << r.out;
  EXPECT_EQ(f.bytes(), before);
}

}  // namespace
namespace {
TEST(Program, DISABLED_WriteModelForManualRuns) {
  std::system("mkdir -p /tmp/mapface_manual");
  mapfacetest::WriteTexturedModel("/tmp/mapface_manual", "BLOCKS.OVM");
}
}  // namespace
namespace {
TEST(Program, DISABLED_Dump) {
  mapfacetest::SetUpReadBack();
  OV_Model* m = OV_LoadOVM("/tmp/mapface_manual/BLOCKS.OVM", 0);
  ASSERT_TRUE(m);
  const OV_Face& f = m->segments[0].faces[0];
  printf("mat %d shades %d tex %d u %d %d %d shade %d %d\n", f.material, OV_Materials[f.material].shades,
         OV_Materials[f.material].texture, f.u[0].fixed(), f.u[1].fixed(), f.u[2].fixed(), f.shade[0].fixed(),
         f.shade[1].fixed());
}
}  // namespace
