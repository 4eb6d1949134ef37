// MAPFACE run as a person runs it: the program started through WinMain on the headless back
// end, in a folder holding a small textured model, driven by an input script; the saved
// file read back and compared with what the formulas say the edits give, and screenshots
// compared with reviewed golden images.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <set>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ddraw/ovglobal.h"
#include "ddraw/ovhrdwre.h"
#include "engine/ov_material.h"
#include "engine/ov_model.h"
#include "engine/ov_ovm_reader.h"
#include "engine/ov_texture.h"
#include "jix95/jix.h"
#include "ovm/ovm_bytes.h"
#include "platform/png.h"
#include "script_builder.h"
#include "shell/ov_archive.h"
#include "shell/ov_shell.h"
#include "support/hand_models.h"
#include "support/late_editor.h"
#include "support/required_tool.h"
#include "support/sanitizer.h"
#include "support/screen_diff.h"
#include "support/program_run.h"
#include "support/stopped_save.h"
#include "support/terminal_run.h"
#include "support/test_util.h"
#include "support/unreadable_files.h"
#include "textured_model.h"

namespace {

using mapfacetest::Script;

using Outcome = testutil::ProgramEnd;

// Runs the editor in `dir` on the model `model` with the script; standard input is not a
// terminal and the back end is forced, so unscripted boxes take their safe answer. `prefix`
// goes before the program (a command that runs it as another user); the script and the
// output are kept in `outDir` (the model's folder unless given).
Outcome Mapface(const std::string& dir, const std::string& model, const std::string& script,
                const std::vector<std::string>& prefix = {}, const std::string& binDir = ORVANE_BIN_DIR,
                const std::string& outDir = "") {
  testutil::ProgramRun run = testutil::ScriptedEditor("mapface", dir, outDir.empty() ? dir : outDir, script, model);
  run.args[0] = binDir + "/mapface";
  run.args.insert(run.args.begin(), prefix.begin(), prefix.end());
  return testutil::RunProgram(run);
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

// Clicks a box's button, holding it for `hold` further polls: the box confines the mouse
// and waits for the release of the click that opened it first.
Script& Answer(Script& s, const Box& box, bool yes, int hold = 0) {
  s.confine(box.x1, 150, box.x2, 250);
  return s.moveTo(yes ? box.yesX() : box.noX(), 225).press().wait(hold).release();
}

Script& Save(Script& s, bool yes) {
  s.moveTo(524, 420).press().release();
  return Answer(s, MessageBoxFor(kSaveQuestion, kSaveNote), yes);
}

Script& Quit(Script& s, bool yes = true, int hold = 0) {
  s.moveTo(524, 460).press().release();
  return Answer(s, MessageBoxFor(kQuitQuestion), yes, hold);
}

// Material "+" (a 20-tick delay follows).
Script& NextMaterial(Script& s) { return s.click(582, 114, "L", 40); }

struct Folder {
  testutil::TempDir dir;
  std::string model = "BLOCKS.OVM";
  // The model is written under its short name and renamed.
  explicit Folder(const std::string& name = "BLOCKS.OVM") : model(name) {
    mapfacetest::WriteTexturedModel(dir.path(), "BLOCKS.OVM");
    if (name != "BLOCKS.OVM") std::filesystem::rename(dir.file("BLOCKS.OVM"), dir.file(name));
  }
  std::string path() const { return dir.path(); }
  std::vector<uint8_t> bytes() const { return testutil::ReadFile(dir.file(model)); }
};

// The screenshot `actual` against the reviewed golden image: exact under the software
// driver, within `tolerance` per channel under Direct3D. A mismatch keeps the actual image
// beside the golden one; ORVANE_UPDATE_GOLDEN=1 makes it the golden image.
// `crop` (x1, y1, x2, y2 inclusive) compares only that part of the screen.
struct Rect {
  int x1, y1, x2, y2;
};
::testing::AssertionResult MatchesGolden(const std::string& actual, const std::string& name, int tolerance = 0,
                                         const Rect* crop = nullptr) {
  const std::string golden = std::string(ORVANE_SOURCE_DIR) + "/tests/fixtures/mapface/" + name;
  int w = 0, h = 0, gw = 0, gh = 0;
  std::vector<uint8_t> a, g;
  if (!PL_ReadPNG(actual.c_str(), w, h, a)) return ::testing::AssertionFailure() << "no screenshot " << actual;
  if (crop) {
    std::vector<uint8_t> part;
    for (int y = crop->y1; y <= crop->y2; ++y)
      part.insert(part.end(), a.begin() + (y * w + crop->x1) * 3, a.begin() + (y * w + crop->x2 + 1) * 3);
    a = part;
    w = crop->x2 - crop->x1 + 1;
    h = crop->y2 - crop->y1 + 1;
  }
  const std::string kept = golden.substr(0, golden.size() - 4) + ".actual.png";
  if (std::getenv("ORVANE_UPDATE_GOLDEN")) {
    PL_WritePNG(golden.c_str(), w, h, a);
    return ::testing::AssertionSuccess();
  }
  if (!PL_ReadPNG(golden.c_str(), gw, gh, g) || gw != w || gh != h) {
    PL_WritePNG(kept.c_str(), w, h, a);
    return ::testing::AssertionFailure() << "no golden image of " << w << "x" << h << ": " << golden
                                         << "; actual kept as " << kept;
  }
  int differing = 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::abs(a[i] - g[i]) > tolerance) ++differing;
  if (differing == 0) return ::testing::AssertionSuccess();
  PL_WritePNG(kept.c_str(), w, h, a);
  return ::testing::AssertionFailure() << differing << " channel values differ from " << golden << "; actual kept as "
                                       << kept;
}

// The face formulas of the mapping, software units: a face value as the editor reads it,
// and an editor value as it is stored.
float ReadSoft(int32_t value, float size) { return std::clamp(value * (1.0f / 65536.0f) * (1.0f / size), 0.0f, 1.0f); }
float ReadShade(int32_t value, float shades) { return value * (1.0f / shades) * (1.0f / 65536.0f); }
int32_t StoreSoft(float edit, float size) { return static_cast<int32_t>(static_cast<double>(edit) * size * 65536.0); }
// The preview drag at x or y: 222 x 202 pixels from (415, 156) span the texture.
int32_t DragU(int mx, float width) { return static_cast<int32_t>((mx - 415) * (1.0 / 222.0) * width * 65536.0); }
int32_t DragV(int my, float height) { return static_cast<int32_t>((my - 156) * (1.0 / 202.0) * height * 65536.0); }

using ModelPtr = std::unique_ptr<OV_Model, decltype(&OV_FreeModel)>;

ModelPtr ReadBack(const std::string& file) {
  ModelPtr m(OV_LoadOVM(file.c_str(), 0), &OV_FreeModel);
  EXPECT_NE(m, nullptr) << file;
  return m;
}

// Start, corner 0 dragged in the preview, the material changed to the next one, the corner's
// shade raised by five clicks, the model turned, saved with "Yes", quit with "Yes".
std::string EditingSession(bool direct3d) {
  Script s;
  s.line(direct3d ? "answer yes" : "answer no");
  s.moveTo(400, 440).screenshot("start.png");
  s.moveTo(500, 250).press().moveTo(540, 260, "L").moveTo(560, 300, "L").release();
  NextMaterial(s);
  s.moveTo(582, 136);
  for (int i = 0; i < 5; ++i) s.press().release();  // shade "+": a step a click
  s.wait(2);
  s.moveTo(100, 100).press().at(204, 178);               // the view drag centres the mouse
  s.moveTo(212, 178, "L").at(204, 178).moveTo(212, 178, "L").at(204, 178).moveTo(204, 190, "L").at(204, 178);
  s.release();
  s.moveTo(400, 440).screenshot("edited.png");
  Save(s, true);
  Quit(s);
  return s.text();
}

TEST(Program, EditsAndSavesTheModel) {
  Folder f;
  const Outcome r = Mapface(f.path(), f.model, EditingSession(false));
  ASSERT_EQ(r.code, 0) << r.out << r.err;

  mapfacetest::SetUpReadBack();
  const ModelPtr kept = ReadBack(f.dir.file(f.model));
  OV_Model* m = kept.get();
  ASSERT_NE(m, nullptr);
  const OV_Face& face = m->segments[0].faces[0];
  EXPECT_STREQ(OV_Materials[face.material].name, "WIDE");
  EXPECT_STREQ(OV_Materials[face.backMaterial].name, "WIDE");

  // Corner 0 as the drag left it on the 64 x 64 texture, then every corner re-expressed in
  // the 128 x 64 texture of the new material and its 16 shades.
  const float c = mapfacetest::kCheckerSize, ww = mapfacetest::kWideWidth, wh = mapfacetest::kWideHeight;
  const int32_t u[3] = {DragU(560, c), 64 << 16, 64 << 16};
  const int32_t v[3] = {DragV(300, c), 0, 64 << 16};
  float shade = ReadShade(16 << 16, mapfacetest::kCheckerShades);
  int32_t shadeFixed = StoreSoft(shade, mapfacetest::kWideShades);
  for (int i = 0; i < 5; ++i) {
    shade = std::min(1.0f, ReadShade(shadeFixed, mapfacetest::kWideShades) + 0.01f);
    shadeFixed = StoreSoft(shade, mapfacetest::kWideShades);
  }
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(face.u[i].fixed(), StoreSoft(ReadSoft(u[i], c), ww));
    EXPECT_EQ(face.v[i].fixed(), StoreSoft(ReadSoft(v[i], c), wh));
    EXPECT_EQ(face.shade[i].fixed(), i == 0 ? shadeFixed : 8 << 16);
  }
  EXPECT_EQ(face.u[0].fixed(), 5479044) << "145/222 of 128 texels (83.6), truncated";
  // Nothing else changed.
  const OV_Face& next = m->segments[0].faces[1];
  EXPECT_STREQ(OV_Materials[next.material].name, "CHECKER");
  EXPECT_EQ(next.u[1].fixed(), 64 << 16);
  EXPECT_EQ(next.shade[0].fixed(), 16 << 16);

  EXPECT_TRUE(MatchesGolden(f.dir.file("start.png"), "start.png"));
  EXPECT_TRUE(MatchesGolden(f.dir.file("edited.png"), "edited.png"));
}

// Whether "Use Direct3D Hardware?" answered Yes gets the Direct3D driver on this machine,
// asked in a child process (the engine start-up it needs cannot be undone).
bool Direct3DAvailable() {
  const pid_t pid = fork();
  if (pid == 0) {
    OV_CreateMainWindow(nullptr);
    OV_RendererMode = 6;
    OV_HardwareMode = 1;
    OV_Init(16);
    _exit(OV_DetectD3D() == 6 ? 0 : 1);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

constexpr const char* kNoDirect3D = "no Direct3D driver in this build: the start question's Yes runs the software driver";

// Whether the checks under Direct3D can be made here; where they must, a failure if not.
bool HaveDirect3D() { return testutil::HaveTool(Direct3DAvailable(), "OpenGL", kNoDirect3D); }

// The same session under the Direct3D driver: the face holds floats, fractions of the
// texture scaled by the limit 0.99 of every texture.
TEST(Program, EditsAndSavesTheModelUnderDirect3D) {
  ORVANE_SKIP_WITHOUT_TOOL(Direct3DAvailable(), "OpenGL", kNoDirect3D);
  Folder f;
  const Outcome r = Mapface(f.path(), f.model, EditingSession(true));
  ASSERT_EQ(r.code, 0) << r.out << r.err;

  mapfacetest::SetUpReadBack(true);
  const ModelPtr kept = ReadBack(f.dir.file(f.model));
  OV_Model* m = kept.get();
  ASSERT_NE(m, nullptr);
  const OV_Face& face = m->segments[0].faces[0];
  EXPECT_STREQ(OV_Materials[face.material].name, "WIDE");
  // Corner 0 as the drag left it, corners 1 and 2 as the file has them (the start shows them
  // clamped to the limit but stores nothing); the material change onto the 2:1 texture
  // keeps every fraction.
  const float k = 0.99f;
  const float u[3] = {145.0f * (1.0f / 222.0f) * k, 1.0f, 1.0f};
  const float v[3] = {144.0f * (1.0f / 202.0f) * k, 0.0f, 1.0f};
  float shade = 0.5f;
  for (int i = 0; i < 5; ++i) shade = std::min(1.0f, shade + 0.01f);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(face.u[i].real(), u[i], 1e-6);
    EXPECT_NEAR(face.v[i].real(), v[i], 1e-6);
    EXPECT_NEAR(face.shade[i].real(), i == 0 ? shade : 0.5f, 1e-6);
  }
  EXPECT_TRUE(MatchesGolden(f.dir.file("start.png"), "start_d3d.png", 8));
  EXPECT_TRUE(MatchesGolden(f.dir.file("edited.png"), "edited_d3d.png", 8));
}

// The answers to "Use Direct3D Hardware?" that get each driver here.
std::vector<std::string> Drivers() {
  std::vector<std::string> answers = {"no"};
  if (HaveDirect3D()) answers.push_back("yes");
  return answers;
}

// Every face's u, v and shade bits, and its materials by name, as the file `was` has them.
void ExpectSameFaces(const handmodel::FileModel& was, const std::vector<uint8_t>& saved) {
  const handmodel::FileModel now = handmodel::ReadModelFile(saved);
  ASSERT_TRUE(now.ok);
  handmodel::ExpectSameFaces(was, now);
}

// Opening and saving, twice, with only faces, segments and corners selected in between:
// no face changes, not the first one (shown clamped to the texture), not a tiled or
// outside one, and under Direct3D no value drifts through the editor's scale.
TEST(Program, OpeningAndSavingChangesNoFace) {
  for (const std::string& driver : Drivers()) {
    for (const std::string model : {"TEXTURED.OVM", "MAPPING.OVM", "PLAIN.OVM"}) {
      SCOPED_TRACE(model + ", Direct3D " + driver);
      testutil::TempDir dir;
      if (model == "TEXTURED.OVM") {
        for (const auto& e : std::filesystem::directory_iterator(ORVANE_TEXTURED_SAMPLE))
          std::filesystem::copy(e.path(), dir.file(e.path().filename().string()));
      } else if (model == "MAPPING.OVM") {
        handmodel::WriteMappingModel(dir.path(), model);
      } else {
        handmodel::WriteUntexturedModel(dir.path(), model);
      }
      const handmodel::FileModel was = handmodel::ReadModelFile(testutil::ReadFile(dir.file(model)));
      ASSERT_TRUE(was.ok);
      Script looking;
      looking.line("answer " + driver);
      looking.click(582, 68, "L", 20).click(582, 92, "L", 20).click(500, 250, "R", 20).click(582, 46, "L", 20);
      Save(looking, true);
      Save(looking, true);
      looking.line("key ESCAPE").wait(3);
      Script plain;
      plain.line("answer " + driver);
      Save(plain, true);
      plain.line("key ESCAPE").wait(3);
      for (const Script* s : {&looking, &plain}) {
        const Outcome r = Mapface(dir.path(), model, s->text());
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        ExpectSameFaces(was, testutil::ReadFile(dir.file(model)));
      }
    }
  }
}

// Faces of materials without a texture or without shades keep the file's u, v and shades
// through material steps between them: one step moves the first face onto NOSHADE with its
// values, a second one back onto PLAIN.
TEST(Program, MaterialStepsKeepFacesWithoutTextureOrShades) {
  for (const std::string& driver : Drivers()) {
    for (const int steps : {1, 2}) {
      SCOPED_TRACE(std::to_string(steps) + " steps, Direct3D " + driver);
      testutil::TempDir dir;
      handmodel::WriteUntexturedModel(dir.path(), "PLAIN.OVM");
      const handmodel::FileModel was = handmodel::ReadModelFile(testutil::ReadFile(dir.file("PLAIN.OVM")));
      ASSERT_TRUE(was.ok);
      Script s;
      s.line("answer " + driver);
      for (int i = 0; i < steps; ++i) NextMaterial(s);
      Save(s, true);
      s.line("key ESCAPE").wait(3);
      const Outcome r = Mapface(dir.path(), "PLAIN.OVM", s.text());
      ASSERT_EQ(r.code, 0) << r.out << r.err;
      const handmodel::FileModel now = handmodel::ReadModelFile(testutil::ReadFile(dir.file("PLAIN.OVM")));
      ASSERT_TRUE(now.ok);
      ASSERT_EQ(now.faces.size(), was.faces.size());
      EXPECT_EQ(now.MaterialOf(now.faces[0].material), steps == 1 ? "NOSHADE" : "PLAIN");
      for (size_t i = 0; i < was.faces.size(); ++i)
        for (int k = 0; k < 9; ++k) EXPECT_EQ(now.faces[i].values[k], was.faces[i].values[k]) << i << " " << k;
    }
  }
}

// A model whose textures, materials or shade tables do not all fit the engine's tables is
// refused, naming the file, what it holds and the limit; one at every limit opens and saves.
TEST(Program, ModelsBeyondTheTablesAreRefused) {
  testutil::TempDir out;
  handmodel::ExpectManyItemsHandled(
      Drivers(),
      [&](const std::string& folder, const std::string& driver) {
        Script s;
        s.line("answer " + driver);
        Save(s, true);
        s.line("key ESCAPE").wait(3);
        const Outcome r = Mapface(folder, "MANY.OVM", s.text(), {}, ORVANE_BIN_DIR, out.path());
        return handmodel::Run{r.code, r.err};
      },
      [](const std::vector<uint8_t>& written, const std::vector<uint8_t>& saved) {
        ExpectSameFaces(handmodel::ReadModelFile(written), saved);
      });
}

// A model with a length field that disagrees with the chunks is refused, naming the file, the
// chunk and the byte, and a save cannot be reached: every file stays as it was. The same model
// undamaged opens and saves.
class Damaged : public testing::TestWithParam<std::string> {};

TEST_P(Damaged, ModelsAreRefusedAndKept) {
  testutil::TempDir out;
  const auto run = [&](const std::string& folder, const std::string& driver) {
    Script s;
    s.line("answer " + driver);
    Save(s, true);
    s.line("key ESCAPE").wait(3);
    const Outcome r = Mapface(folder, "DAMAGED.OVM", s.text(), {}, ORVANE_BIN_DIR, out.path());
    return handmodel::Run{r.code, r.err};
  };
  handmodel::ExpectDamagedRow(Drivers(), "MAPFACE", run, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, Damaged, testing::ValuesIn(handmodel::DamagedModelRows()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return handmodel::DamagedTestName(info.param);
                         });

// A model whose name is as long as a file name can be saves like any other: the temporary
// file beside it takes a shorter name.
TEST(Program, SavesUnderTheLongestFileName) {
  for (const std::string& driver : Drivers()) {
    SCOPED_TRACE("Direct3D " + driver);
    Folder f(std::string(251, 'N') + ".OVM");
    ASSERT_EQ(f.model.size(), 255u);
    testutil::TempDir out;
    Script s;
    s.line("answer " + driver);
    NextMaterial(s);
    Save(s, true);
    s.line("key ESCAPE").wait(3);
    const auto files = handmodel::FilesIn(f.path());
    const Outcome r = Mapface(f.path(), f.model, s.text(), {}, ORVANE_BIN_DIR, out.path());
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(handmodel::FilesIn(f.path()), files);
    const handmodel::FileModel now = handmodel::ReadModelFile(f.bytes());
    ASSERT_TRUE(now.ok);
    EXPECT_EQ(now.MaterialOf(now.faces[0].material), "WIDE");
  }
}

// The name after "File:" stays inside the panel, from x 460 to the panel's inner right edge
// at 638: a 248-character name changes no pixel outside that, nor the title whose lowest
// rows it reaches under, and fills it to its end; a letter the font lacks shows as the '?'
// a name holding '?' there shows. A save then writes to the whole name.
TEST(Program, FileNameLabelStaysInsideThePanel) {
  const std::string longName = std::string(239, 'L') + "_tail.OVM", accented = "mod\xc3\xa8le_\xc3\xbc.OVM";
  ASSERT_EQ(longName.size(), 248u);
  for (const std::string& driver : Drivers()) {
    SCOPED_TRACE("Direct3D " + driver);
    testutil::TempDir out;
    int shots = 0;
    // The model opened under `name`, shot; with `save`, changed and saved.
    auto open = [&](const std::string& name, bool save) {
      Folder f(name);
      const std::vector<uint8_t> before = f.bytes();
      const size_t files = handmodel::FilesIn(f.path());
      const std::string shot = out.file("label" + std::to_string(++shots) + ".png");
      Script s;
      s.line("answer " + driver).moveTo(400, 440).screenshot(shot);
      if (save) {
        NextMaterial(s);
        Save(s, true);
      }
      s.line("key ESCAPE").wait(3);
      const Outcome r = Mapface(f.path(), f.model, s.text(), {}, ORVANE_BIN_DIR, out.path());
      EXPECT_EQ(r.code, 0) << r.out << r.err;
      EXPECT_EQ(f.bytes() != before, save) << name;
      EXPECT_EQ(handmodel::FilesIn(f.path()), files);
      return shot;
    };
    const std::string plain = open("BLOCKS.OVM", false);
    const std::string longShot = open(longName, true);
    const testutil::ScreenBox longBox = testutil::DifferingBox(plain, longShot);
    EXPECT_GE(longBox.x1, 460);
    EXPECT_LE(longBox.x2, 638);
    EXPECT_GE(longBox.x2, 626) << "the room is filled";
    EXPECT_GE(longBox.y1, 15);
    EXPECT_LE(longBox.y2, 27);
    // The title above, whose lowest rows the name's row overlaps, is whole.
    EXPECT_TRUE(testutil::DifferingBox(plain, longShot, {520, 5, 639, 16}).empty());
    const std::string standIn = open("mod?le_?.OVM", false);
    EXPECT_TRUE(testutil::DifferingBox(standIn, open(accented, true)).empty());
  }
}

// A screenshot's pixels, and the part of it inside the 3D view (0,0)-(409,355).
struct Shot {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  explicit Shot(const std::string& file) { EXPECT_TRUE(PL_ReadPNG(file.c_str(), width, height, rgb)) << file; }
  const uint8_t* at(int x, int y) const { return &rgb[static_cast<size_t>((y * width + x) * 3)]; }
  bool black(int x, int y) const { return at(x, y)[0] == 0 && at(x, y)[1] == 0 && at(x, y)[2] == 0; }
};
constexpr Rect kView{0, 0, 409, 355};

// The distinct colours inside the rectangle.
size_t Colours(const Shot& shot, const Rect& r) {
  std::set<uint32_t> seen;
  for (int y = r.y1; y <= r.y2; ++y)
    for (int x = r.x1; x <= r.x2; ++x) {
      const uint8_t* p = shot.at(x, y);
      seen.insert(static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
    }
  return seen.size();
}

// "Camera", then the right button dragged up in the 3D view `steps` times by 150 pixels:
// the camera backs away from the model.
Script& ZoomOut(Script& s, int steps) {
  s.click(520, 388);
  s.moveTo(100, 100).press("R").at(204, 178);
  for (int i = 0; i < steps; ++i) s.moveTo(204, 28, "R").at(204, 178);
  return s.release();
}

// The editor started on `model` in `dir` under one driver, `steps` taken, the screen shot
// into `shot` (returned with its folder) and Escape pressed.
std::string Screenshot(const std::string& dir, const std::string& model, bool direct3d, const std::string& shot,
                       const std::function<void(Script&)>& steps = {}) {
  Script s;
  s.line(direct3d ? "answer yes" : "answer no");
  if (steps) steps(s);
  s.moveTo(400, 440).screenshot(shot);
  s.line("key ESCAPE").wait(3);
  const Outcome r = Mapface(dir, model, s.text());
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  return dir + "/" + shot;
}

// The sample scene as the scene converter writes it: no textures, base colour 0 and 32 shades.
struct ConvertedSample {
  testutil::TempDir dir;
  ConvertedSample() {
    std::filesystem::copy(std::string(ORVANE_SOURCE_DIR) + "/samples", dir.path(),
                          std::filesystem::copy_options::recursive);
    const testutil::ProgramEnd r = testutil::RunProgram(testutil::SceneportRun(dir.path(), {"sample.lws", "SAMPLE.OVM"}));
    EXPECT_EQ(r.code, 0) << r.out << r.err;
  }
  std::string ZoomedOutShot(bool direct3d) {
    return Screenshot(dir.path(), "SAMPLE.OVM", direct3d, direct3d ? "zoomed_d3d.png" : "zoomed.png",
                      [](Script& s) { ZoomOut(s, 8); });
  }
};

// A model converted by SCENEPORT carries its camera's last frame as 0. A save by either
// editor without an edit writes the last frame of the camera's keys there (the sample's 60)
// and the rest of the camera as it was, under either driver.
TEST(Program, ASaveSetsTheCamerasLastFrameFromItsKeys) {
  // The camera record's bytes, from its chunk 0x3000.
  const auto camera = [](const std::vector<uint8_t>& bytes) {
    std::string error;
    for (const ovmtest::Chunk& c : ovmtest::WalkChunks(bytes, &error))
      if (c.id == 0x3000) return std::vector<uint8_t>(bytes.begin() + c.offset + 6, bytes.begin() + c.offset + c.length);
    return std::vector<uint8_t>{};
  };
  // TINTBOX's "SAVE", then "Yes" in its box.
  const std::string tintboxSave =
      "mouse -4000 -4000 -\nmouse 168 377 -\nmouse 0 0 L\nmouse 0 0 -\nmouse -4000 -4000 -\nmouse 40 75 L\nmouse 0 0 -\n";
  for (const char* editor : {"mapface", "tintbox"}) {
    for (const std::string& driver : Drivers()) {
      SCOPED_TRACE(std::string(editor) + ", Direct3D " + driver);
      ConvertedSample sample;
      const std::string model = sample.dir.file("SAMPLE.OVM");
      const std::vector<uint8_t> was = camera(testutil::ReadFile(model));
      ASSERT_GT(was.size(), 105u);
      ASSERT_EQ(ovmtest::I32At(was, 101), 0);
      std::string script = "answer " + driver + "\nwait 3\n";
      if (std::string(editor) == "mapface") {
        Script s;
        Save(s, true);
        script += s.text();
      } else {
        script += tintboxSave;
      }
      script += "key ESCAPE\nwait 3\n";
      const testutil::ProgramEnd r =
          testutil::RunProgram(testutil::ScriptedEditor(editor, sample.dir.path(), sample.dir.path(), script, "SAMPLE.OVM"));
      ASSERT_EQ(r.code, 0) << r.out << r.err;
      std::vector<uint8_t> now = camera(testutil::ReadFile(model));
      ASSERT_EQ(now.size(), was.size());
      EXPECT_EQ(ovmtest::I32At(now, 101), 60);
      std::copy(was.begin() + 101, was.begin() + 105, now.begin() + 101);
      EXPECT_EQ(now, was) << "the rest of the camera as it was";
    }
  }
}

// The two drivers draw the model on the same pixels of the view, nearly everywhere.
void ExpectSameSilhouettes(const Shot& soft, const Shot& hard) {
  int both = 0, either = 0;
  for (int y = kView.y1; y <= kView.y2; ++y)
    for (int x = kView.x1; x <= kView.x2; ++x) {
      both += !soft.black(x, y) && !hard.black(x, y);
      either += !soft.black(x, y) || !hard.black(x, y);
    }
  ASSERT_GT(either, 2000);
  EXPECT_GT(static_cast<double>(both) / either, 0.9) << both << " of " << either << " drawn pixels agree";
}

// Before any image is loaded the engine palette shows such a model: under the software
// driver its objects are lit shades of grey, where Direct3D draws them too.
TEST(Program, ConvertedModelIsLitGreyUnderSoftware) {
  ConvertedSample sample;
  const Shot soft(sample.ZoomedOutShot(false));
  ASSERT_EQ(soft.rgb.size(), 640u * 480u * 3u);
  std::set<int> greys;
  int lit = 0;
  for (int y = kView.y1; y <= kView.y2; ++y)
    for (int x = kView.x1; x <= kView.x2; ++x) {
      const uint8_t* p = soft.at(x, y);
      if (p[0] != p[1] || p[1] != p[2] || p[0] < 64) continue;
      ++lit;
      greys.insert(p[0]);
    }
  EXPECT_GT(lit, 2000) << "lit grey pixels of the model";
  EXPECT_GE(greys.size(), 8u) << "the faces are shaded by their light";
  if (!HaveDirect3D()) return;
  const Shot hard(sample.ZoomedOutShot(true));
  ASSERT_EQ(hard.rgb.size(), soft.rgb.size());
  ExpectSameSilhouettes(soft, hard);
}

uint32_t Rgb(const uint8_t* p) { return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]); }
// The GUI's white under either driver.
bool White(const uint8_t* p) { return p[0] >= 248 && p[1] >= 248 && p[2] >= 248; }

// How many pixels inside the rectangle `keep` accepts.
int Count(const Shot& shot, const Rect& r, const std::function<bool(const uint8_t*)>& keep) {
  int n = 0;
  for (int y = r.y1; y <= r.y2; ++y)
    for (int x = r.x1; x <= r.x2; ++x) n += keep(shot.at(x, y)) ? 1 : 0;
  return n;
}

// The GUI's colours as the software driver's screenshots show them (6-bit values x 4).
constexpr uint32_t kGuiRed = 0xFC0000, kGuiText = 0x646464, kGuiShadow = 0x989898, kGuiFace = 0xCCCCCC;
const Rect kPanel{412, 0, 639, 479};

// Seen from below, the sample scene's faces take the darkest shades of their ramp, entries
// 0..31 of the engine's palette. Under the software driver the view then shows nothing but
// that grey ramp (no GUI red, and none of the GUI's greys 25 and 38, which the ramp does not
// hold), while the panel keeps every colour of the GUI; Direct3D draws the model grey too,
// where the software driver draws it.
TEST(Program, ConvertedModelFromBelowShowsNoGuiColour) {
  ASSERT_TRUE(OV_PaletteIsDefault());
  std::set<uint32_t> ramp;
  for (int i = 0; i < 32; ++i) ramp.insert(static_cast<uint32_t>(OV_Palette[3 * i] * 4 * 0x010101));
  ConvertedSample sample;
  const auto fromBelow = [](Script& s) {
    ZoomOut(s, 2).wait(2);
    s.click(520, 368);  // "Rot Object", then turned about x until the underside faces the view
    s.moveTo(100, 100).press().at(204, 178).moveTo(204, 223, "L").at(204, 178).release();
  };
  const Shot soft(Screenshot(sample.dir.path(), "SAMPLE.OVM", false, "below.png", fromBelow));
  ASSERT_EQ(soft.rgb.size(), 640u * 480u * 3u);
  EXPECT_EQ(Count(soft, kView, [](const uint8_t* p) { return Rgb(p) == kGuiRed; }), 0) << "GUI red on the model";
  EXPECT_EQ(Count(soft, kView, [&](const uint8_t* p) { return !ramp.count(Rgb(p)); }), 0) << "colours off the ramp";
  EXPECT_GT(Count(soft, kView, [](const uint8_t* p) { return p[0] != 0; }), 2000) << "the model's pixels";
  EXPECT_GT(Count(soft, kView, [](const uint8_t* p) { return p[0] != 0 && p[0] < 64; }), 100) << "dark shades";
  for (const uint32_t gui : {kGuiRed, kGuiText, kGuiShadow, kGuiFace})
    EXPECT_GT(Count(soft, kPanel, [&](const uint8_t* p) { return Rgb(p) == gui; }), 20) << std::hex << gui;
  // The logo (white, underlined in red) and the cursor (outlined in grey 25, filled white, its
  // hot spot at the mouse) are drawn in the GUI's indices and keep its colours too.
  EXPECT_GT(Count(soft, {0, 412, 409, 479}, [](const uint8_t* p) { return Rgb(p) == kGuiRed; }), 20);
  EXPECT_EQ(Rgb(soft.at(400, 440)), kGuiText);
  EXPECT_TRUE(White(soft.at(401, 442)));
  if (!HaveDirect3D()) return;
  const Shot hard(Screenshot(sample.dir.path(), "SAMPLE.OVM", true, "below_d3d.png", fromBelow));
  ExpectSameSilhouettes(soft, hard);
}

// Pixels of the view that `keep` accepts, as points.
std::vector<std::pair<int, int>> Points(const Shot& shot, const std::function<bool(const uint8_t*)>& keep) {
  std::vector<std::pair<int, int>> points;
  for (int y = kView.y1; y <= kView.y2; ++y)
    for (int x = kView.x1; x <= kView.x2; ++x)
      if (keep(shot.at(x, y))) points.emplace_back(x, y);
  return points;
}

// The share of `points` that have a pixel of `other` within one pixel.
double ShareNear(const std::vector<std::pair<int, int>>& points, const Shot& other,
                 const std::function<bool(const uint8_t*)>& keep) {
  int near = 0;
  for (const auto& [x, y] : points) {
    bool found = false;
    for (int dy = -1; dy <= 1 && !found; ++dy)
      for (int dx = -1; dx <= 1 && !found; ++dx) {
        const int px = std::clamp(x + dx, kView.x1, kView.x2), py = std::clamp(y + dy, kView.y1, kView.y2);
        found = keep(other.at(px, py));
      }
    near += found ? 1 : 0;
  }
  return points.empty() ? 0.0 : static_cast<double>(near) / static_cast<double>(points.size());
}

// A T_WIREFRAME face draws its three edges in the face's colour: the colour a T_CFLAT face of
// the same material shows under the same driver (Direct3D: material colour x shade; software:
// the base colour's entry), with nothing else drawn but the current face's outline; and the
// two drivers draw the edges in the same places.
TEST(Program, WireFramesDrawEveryEdgeInTheFaceColour) {
  testutil::TempDir dir;
  handmodel::WriteWireModel(dir.path(), "WIRE.OVM", 1);
  handmodel::WriteWireModel(dir.path(), "FLAT.OVM", 2);
  std::vector<Shot> wires;
  for (const std::string& driver : Drivers()) {
    SCOPED_TRACE("Direct3D " + driver);
    const bool direct3d = driver == "yes";
    const auto whole = [](Script& s) { ZoomOut(s, 2); };  // the plate inside the view
    const Shot flat(Screenshot(dir.path(), "FLAT.OVM", direct3d, "flat.png", whole));
    // The face's colour: what fills the flat plate (the outline of the current face is white).
    std::map<uint32_t, int> colours;
    for (const auto& [x, y] : Points(flat, [](const uint8_t* p) { return Rgb(p) != 0; })) ++colours[Rgb(flat.at(x, y))];
    ASSERT_FALSE(colours.empty());
    const uint32_t face = std::max_element(colours.begin(), colours.end(), [](const auto& a, const auto& b) {
                            return a.second < b.second;
                          })->first;
    wires.emplace_back(Screenshot(dir.path(), "WIRE.OVM", direct3d, "wire.png", whole));
    const Shot& wire = wires.back();
    const int edges = Count(wire, kView, [&](const uint8_t* p) { return Rgb(p) == face; });
    EXPECT_GT(edges, 600) << "pixels of the face's colour: the plate's outline and four spokes";
    EXPECT_EQ(Count(wire, kView, [&](const uint8_t* p) { return Rgb(p) != 0 && Rgb(p) != face && !White(p); }), 0)
        << "colours other than the face's, black and the white outline";
  }
  if (wires.size() < 2) return;
  const auto drawn = [](const uint8_t* p) { return Rgb(p) != 0; };
  EXPECT_GT(ShareNear(Points(wires[0], drawn), wires[1], drawn), 0.98);
  EXPECT_GT(ShareNear(Points(wires[1], drawn), wires[0], drawn), 0.98);
}

// The back of a two-sided face whose back texture has another size than the front's shows
// the whole back texture under both drivers: each of its four quadrants' colours on about a
// quarter of the plate, in the same place under either driver.
TEST(Program, BackFacesShowTheirWholeTextureUnderBothDrivers) {
  // The families' colours in the texture's palette (see handmodel::Pcx): index i is
  // (i, 5 i mod 256, 255 - i).
  const auto family = [](const uint8_t* p) {
    for (int f = 0; f < 4; ++f) {
      const int i = handmodel::kBackFamilies[f];
      const int rgb[3] = {i, (5 * i) & 255, 255 - i};
      bool near = true;
      for (int c = 0; c < 3; ++c) near = near && std::abs(p[c] - rgb[c]) <= 16;
      if (near) return f;
    }
    return -1;
  };
  struct Family {
    int pixels = 0;
    double x = 0, y = 0;  // centre
  };
  for (const auto& [w, h] : {std::pair{128, 128}, std::pair{32, 32}, std::pair{128, 32}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " behind 64 x 64");
    testutil::TempDir dir;
    handmodel::WriteTwoSidedModel(dir.path(), "TWOSIDED.OVM", w, h);
    std::vector<std::array<Family, 4>> drivers;
    for (const std::string& driver : Drivers()) {
      SCOPED_TRACE("Direct3D " + driver);
      const Shot shot(Screenshot(dir.path(), "TWOSIDED.OVM", driver == "yes", "back.png",
                                 [](Script& s) { ZoomOut(s, 2); }));
      std::array<Family, 4> families{};
      int all = 0;
      for (int y = kView.y1; y <= kView.y2; ++y)
        for (int x = kView.x1; x <= kView.x2; ++x) {
          const int f = family(shot.at(x, y));
          if (f < 0) continue;
          ++all;
          ++families[f].pixels;
          families[f].x += x;
          families[f].y += y;
        }
      ASSERT_GT(all, 10000) << "the plate's back";
      for (Family& f : families) {
        EXPECT_GT(f.pixels, all / 5) << "a quadrant's share";
        f.x /= std::max(f.pixels, 1);
        f.y /= std::max(f.pixels, 1);
      }
      drivers.push_back(families);
    }
    if (drivers.size() < 2) continue;
    for (int f = 0; f < 4; ++f) {
      SCOPED_TRACE("quadrant " + std::to_string(f));
      // Direct3D filters the texture: the quadrants' edges blend over a texel or so.
      EXPECT_NEAR(drivers[0][f].pixels, drivers[1][f].pixels, drivers[0][f].pixels / 8);
      EXPECT_NEAR(drivers[0][f].x, drivers[1][f].x, 2.0);
      EXPECT_NEAR(drivers[0][f].y, drivers[1][f].y, 2.0);
    }
  }
}

// The textured sample opens with the model in view under either driver: its floor, seen from
// above, fills the lower half of the 3D view, and black (nothing drawn, above the floor's far
// edge) is less than two fifths of the view.
TEST(Program, TexturedSampleOpensWithTheModelInView) {
  for (const std::string& driver : Drivers()) {
    SCOPED_TRACE("Direct3D " + driver);
    testutil::TempDir dir;
    std::filesystem::copy(ORVANE_TEXTURED_SAMPLE, dir.path(), std::filesystem::copy_options::recursive);
    Script s;
    s.line("answer " + driver).moveTo(400, 440).screenshot("start.png");
    s.line("key ESCAPE").wait(3);
    const Outcome r = Mapface(dir.path(), "TEXTURED.OVM", s.text());
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const Shot shot(dir.file("start.png"));
    int black = 0, lowerBlack = 0;
    for (int y = kView.y1; y <= kView.y2; ++y)
      for (int x = kView.x1; x <= kView.x2; ++x) {
        black += shot.black(x, y);
        lowerBlack += y > (kView.y1 + kView.y2) / 2 && shot.black(x, y);
      }
    const int all = (kView.x2 - kView.x1 + 1) * (kView.y2 - kView.y1 + 1);
    EXPECT_LT(lowerBlack, all / 100) << "black pixels in the lower half of the view";
    EXPECT_LT(black, all * 2 / 5) << "black pixels in the view";
  }
}

// The textured sample's orb is environment mapped: as the sample opens, seen from above, it
// shows the sky's colours, not one flat colour, under both drivers.
TEST(Program, TexturedSampleOrbShowsItsEnvironmentMap) {
  const Rect orb{204, 130, 279, 225};
  for (const bool direct3d : {false, true}) {
    if (direct3d && !Direct3DAvailable()) break;
    SCOPED_TRACE(direct3d ? "Direct3D" : "software");
    testutil::TempDir dir;
    std::filesystem::copy(ORVANE_TEXTURED_SAMPLE, dir.path(), std::filesystem::copy_options::recursive);
    Script s;
    s.line(direct3d ? "answer yes" : "answer no");
    s.moveTo(400, 440).screenshot("orb.png");
    s.line("key ESCAPE").wait(3);
    const Outcome r = Mapface(dir.path(), "TEXTURED.OVM", s.text());
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    // Flat, the orb would be one colour on black.
    EXPECT_GE(Colours(Shot(dir.file("orb.png")), orb), 8u);
    EXPECT_TRUE(MatchesGolden(dir.file("orb.png"), direct3d ? "orb_d3d.png" : "orb.png", direct3d ? 8 : 0, &orb));
  }
}

// The textured sample with every material but `keep` drawn flat black (T_CFLAT, base colour 0,
// no shades, colour 0, no environment or distance map), its faces of material `as` (when not
// -1) drawn with `keep` instead. The kept material then shows where its surface lies in the
// whole model, the others still hiding what they hide.
std::vector<uint8_t> OnlyMaterial(std::vector<uint8_t> f, int keep, int as) {
  const auto put = [&f](size_t p, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) f[p + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  std::string error;
  int material = -1;
  for (const ovmtest::Chunk& c : ovmtest::WalkChunks(f, &error)) {
    const size_t body = c.offset + 6;
    if (c.id == 0x2101) ++material;
    if (c.id == 0x1040 && as >= 0)
      for (int32_t i = 0; i < ovmtest::I32At(f, body); ++i) {
        const size_t p = body + 4 + static_cast<size_t>(i) * 61;
        for (size_t side : {p, p + 2})
          if (ovmtest::U16At(f, side) == as) put(side, static_cast<uint32_t>(keep), 2);
      }
    if (c.id < 0x2102 || c.id > 0x2109 || material == keep) continue;
    if (c.id == 0x2102) put(body, 2, 4);
    if (c.id == 0x2104 || c.id == 0x2108) put(body, 0, 1);
    if (c.id == 0x2105) put(body, 0, 4);
    if (c.id == 0x2107) put(body, 0, 2);
    if (c.id == 0x2109) std::fill_n(f.begin() + static_cast<std::ptrdiff_t>(body), 12, 0);
  }
  EXPECT_EQ(error, "");
  return f;
}

// One surface of the sample as a driver draws it: the view's pixels it covers (not black, and
// not the white outline of the current face) and their colours.
struct Surface {
  std::vector<bool> covers = std::vector<bool>(static_cast<size_t>(kView.x2 + 1) * (kView.y2 + 1));
  const Shot shot;
  int pixels = 0;
  explicit Surface(const std::string& file) : shot(file) {
    for (int y = kView.y1; y <= kView.y2; ++y)
      for (int x = kView.x1; x <= kView.x2; ++x) {
        const uint8_t* p = shot.at(x, y);
        const bool drawn = p[0] + p[1] + p[2] > 24 && !White(p);
        covers[static_cast<size_t>(y * (kView.x2 + 1) + x)] = drawn;
        pixels += drawn;
      }
  }
  bool at(int x, int y) const { return covers[static_cast<size_t>(y * (kView.x2 + 1) + x)]; }
};

// Calls f with each pixel of `s`'s screenshot that both surfaces cover; returns how many.
template <typename F>
int EachShared(const Surface& s, const Surface& other, F f) {
  int n = 0;
  for (int y = kView.y1; y <= kView.y2; ++y)
    for (int x = kView.x1; x <= kView.x2; ++x)
      if (s.at(x, y) && other.at(x, y)) {
        f(s.shot.at(x, y));
        ++n;
      }
  return n;
}

// The mean colour of the pixels both surfaces cover, in `s`'s screenshot.
std::array<double, 3> MeanColour(const Surface& s, const Surface& other) {
  std::array<double, 3> sum{};
  const int n = EachShared(s, other, [&](const uint8_t* p) {
    for (int c = 0; c < 3; ++c) sum[c] += p[c];
  });
  for (double& c : sum) c /= std::max(n, 1);
  return sum;
}

// The share of the pixels both surfaces cover in each of 64 coarse colours (2 bits a channel),
// in `s`'s screenshot.
std::array<double, 64> ColourShares(const Surface& s, const Surface& other) {
  std::array<double, 64> shares{};
  const int n = EachShared(s, other, [&](const uint8_t* p) {
    shares[static_cast<size_t>((p[0] >> 6) << 4 | (p[1] >> 6) << 2 | p[2] >> 6)] += 1;
  });
  for (double& c : shares) c /= std::max(n, 1);
  return shares;
}

struct SampleSurface {
  const char* material;
  int number;
  int as;        // the material whose faces it takes over, -1 for its own
  int least;     // the pixels it covers at least
  bool thin;     // lines: compared by nearness, not overlap
  bool glass;    // translucent: by shade table in software, by alpha in Direct3D
};
void PrintTo(const SampleSurface& s, std::ostream* os) { *os << s.material; }

class TexturedSampleSurface : public ::testing::TestWithParam<SampleSurface> {};

// Seen from above with the whole textured sample in view, each of its surfaces covers the
// same pixels and shows the same colours under both drivers: the floor its checker tiled four
// times each way, the orb the same part of the sky. Direct3D filters the textures and keeps
// 16-bit colours, so a colour may differ a little and an edge by a pixel; the glass pane is
// compared by its hue alone, since the drivers blend it differently.
TEST_P(TexturedSampleSurface, LooksAlikeUnderBothDrivers) {
  ORVANE_SKIP_WITHOUT_TOOL(Direct3DAvailable(), "OpenGL", kNoDirect3D);
  const SampleSurface& c = GetParam();
  testutil::TempDir dir;
  std::filesystem::copy(ORVANE_TEXTURED_SAMPLE, dir.path(), std::filesystem::copy_options::recursive);
  const handmodel::FileModel sample = handmodel::ReadModelFile(testutil::ReadFile(dir.file("TEXTURED.OVM")));
  ASSERT_TRUE(sample.ok);
  ASSERT_EQ(sample.MaterialOf(static_cast<uint16_t>(c.number)), c.material);
  testutil::WriteFile(dir.file("ONLY.OVM"), OnlyMaterial(testutil::ReadFile(dir.file("TEXTURED.OVM")), c.number, c.as));
  // As the sample opens, the camera brought a third of the way nearer ("Camera", the right
  // button dragged down) and the model tipped a little further towards the viewer ("Rot Object").
  const auto nearer = [](Script& s) {
    s.click(520, 388);
    s.moveTo(100, 100).press("R").at(204, 178).moveTo(204, 211, "R").at(204, 178).release();
    s.click(520, 368);
    s.moveTo(100, 100).press().at(204, 178).moveTo(204, 188, "L").at(204, 178).release();
  };
  const Surface soft(Screenshot(dir.path(), "ONLY.OVM", false, "soft.png", nearer));
  const Surface hard(Screenshot(dir.path(), "ONLY.OVM", true, "hard.png", nearer));
  EXPECT_GE(soft.pixels, c.least);
  EXPECT_GE(hard.pixels, c.least);

  // Where it lies.
  if (c.thin) {
    const auto onSoft = [&](const uint8_t* p) { return p[0] + p[1] + p[2] > 24 && !White(p); };
    EXPECT_GT(ShareNear(Points(soft.shot, onSoft), hard.shot, onSoft), 0.9);
    EXPECT_GT(ShareNear(Points(hard.shot, onSoft), soft.shot, onSoft), 0.9);
  } else {
    int both = 0;
    for (int y = kView.y1; y <= kView.y2; ++y)
      for (int x = kView.x1; x <= kView.x2; ++x) both += soft.at(x, y) && hard.at(x, y);
    EXPECT_GT(static_cast<double>(both) / (soft.pixels + hard.pixels - both), 0.9)
        << both << " pixels of " << soft.pixels << " (software) and " << hard.pixels << " (Direct3D) agree";
  }

  // Its colours.
  const std::array<double, 3> a = MeanColour(soft, hard), b = MeanColour(hard, soft);
  const auto rgb = [](const std::array<double, 3>& m) {
    return std::to_string(std::lround(m[0])) + "," + std::to_string(std::lround(m[1])) + "," +
           std::to_string(std::lround(m[2]));
  };
  SCOPED_TRACE("mean colour " + rgb(a) + " (software), " + rgb(b) + " (Direct3D)");
  if (c.glass) {
    const double sa = a[0] + a[1] + a[2], sb = b[0] + b[1] + b[2];
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k] / sa, b[k] / sb, 0.05) << "hue, channel " << k;
    return;
  }
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 16.0) << "channel " << k;
  const std::array<double, 64> sa = ColourShares(soft, hard), sb = ColourShares(hard, soft);
  double apart = 0;
  for (size_t k = 0; k < sa.size(); ++k) apart += std::abs(sa[k] - sb[k]) / 2;
  // The drivers light an untextured Gouraud surface by their own formulas: its shades spread
  // a little differently about the same mean.
  EXPECT_LT(apart, 0.4) << "share of the pixels in other coarse colours";
}

INSTANTIATE_TEST_SUITE_P(Program, TexturedSampleSurface,
                         ::testing::Values(SampleSurface{"CRATE", 0, -1, 2000, false, false},
                                           SampleSurface{"BRICK", 1, -1, 2000, false, false},
                                           SampleSurface{"FLOOR", 2, -1, 10000, false, false},
                                           SampleSurface{"CHROME", 3, -1, 500, false, false},
                                           SampleSurface{"GLASS", 4, -1, 2000, false, true},
                                           SampleSurface{"PAINT", 5, -1, 300, false, false},
                                           SampleSurface{"FAR_FLOOR", 6, 2, 10000, false, false},
                                           SampleSurface{"EDGES", 7, -1, 20, true, false}),
                         [](const auto& info) { return std::string(info.param.material); });

// Pixels that differ between two screenshots inside the 3D view.
int ViewPixelsDiffering(const Shot& a, const Shot& b) {
  int n = 0;
  for (int y = kView.y1; y <= kView.y2; ++y)
    for (int x = kView.x1; x <= kView.x2; ++x) n += !std::equal(a.at(x, y), a.at(x, y) + 3, b.at(x, y));
  return n;
}

// A slow sideways drag in the 3D view turns the model as far as a fast one of the same
// length, to either side, under both drivers: the view puts the mouse back at its centre after
// every poll, and the motion of a slow hand (3 pixels a poll, below a step of the mouse's x)
// adds up. Turned 60 degrees slowly, back quickly, there again quickly and back slowly, the
// model is where it started, and the two turned pictures agree.
TEST(Program, ASlowDragTurnsTheModelAsFarAsAFastOne) {
  for (const std::string& answer : Drivers()) {
    SCOPED_TRACE(answer == "yes" ? "Direct3D" : "software");
    Folder f;
    Script s;
    s.line("answer " + answer);
    s.moveTo(400, 440).screenshot("start.png");
    auto drag = [&s](int dx, int moves, const std::string& shot) {
      s.moveTo(100, 100).press().at(204, 178);
      for (int i = 0; i < moves; ++i) s.moveTo(204 + dx, 178, "L").at(204, 178);
      // Held still before the release: the poll that finds the button up turns by the last step.
      s.wait(1).release().moveTo(400, 440).screenshot(shot);
    };
    drag(3, 20, "slow.png");
    drag(-12, 5, "back.png");
    drag(12, 5, "fast.png");
    drag(-3, 20, "again.png");
    s.line("key ESCAPE").wait(3);
    const Outcome r = Mapface(f.path(), f.model, s.text());
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const Shot start(f.dir.file("start.png")), slow(f.dir.file("slow.png")), fast(f.dir.file("fast.png"));
    const int turned = ViewPixelsDiffering(start, slow);
    EXPECT_GT(turned, 2000) << "the slow drag turned the model";
    // Turns made of different steps round differently in the last bits of the orientation.
    const int most = turned / 50;
    EXPECT_LE(ViewPixelsDiffering(slow, fast), most);
    EXPECT_LE(ViewPixelsDiffering(start, Shot(f.dir.file("back.png"))), most);
    EXPECT_LE(ViewPixelsDiffering(start, Shot(f.dir.file("again.png"))), most);
  }
}

// "No" to the save question, and a window closed from outside, keep the file as it was.
TEST(Program, EditsNotSavedLeaveTheFileAlone) {
  const bool direct3d = Direct3DAvailable();
  for (int run = 0; run < (direct3d ? 4 : 2); ++run) {
    const bool close = run % 2 == 1;
    SCOPED_TRACE(std::string(close ? "window closed" : "No to the save") + (run >= 2 ? ", Direct3D" : ""));
    Folder f;
    const std::vector<uint8_t> before = f.bytes();
    Script s;
    s.line(run >= 2 ? "answer yes" : "answer no");
    NextMaterial(s);
    if (close) {
      s.line("close").wait(5);
    } else {
      Save(s, false);
      s.line("key ESCAPE").wait(3);
    }
    const Outcome r = Mapface(f.path(), f.model, s.text());
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(f.bytes(), before);
  }
}

// "No" at the quit question is answered inside the 3D view's area; the button held on after
// it must not start a view drag (which would move the mouse to the view's centre, and the
// material click after it would miss).
TEST(Program, QuitAnsweredNoKeepsEditingWithoutAViewDrag) {
  const Box box = MessageBoxFor(kQuitQuestion);
  ASSERT_LE(box.noX(), 409) << "the case needs the No button over the 3D view";
  Folder f;
  Script s;
  s.line("answer no");
  Quit(s, false, 3);
  NextMaterial(s);
  Save(s, true);
  s.line("key ESCAPE").wait(3);
  const Outcome r = Mapface(f.path(), f.model, s.text());
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  mapfacetest::SetUpReadBack();
  const ModelPtr kept = ReadBack(f.dir.file(f.model));
  OV_Model* m = kept.get();
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(OV_Materials[m->segments[0].faces[0].material].name, "WIDE");
}

// A save into a folder the user may not write says so in a box with one OK, echoed on
// standard error like every box, and the old file stays.
TEST(Program, FailedSaveSaysSoAndKeepsTheOldFile) {
  Folder f;
  const std::vector<uint8_t> before = f.bytes();
  ASSERT_FALSE(before.empty());
  testutil::TempDir out;
  std::vector<std::string> prefix;
  std::string binDir = ORVANE_BIN_DIR;
  if (geteuid() == 0) {
    // Permissions do not stop root: run the program as nobody, from a copy of its folder that
    // nobody can read (the build may lie in a folder only its owner may enter).
    ORVANE_SKIP_WITHOUT_TOOL(std::system("command -v setpriv >/dev/null") == 0, "setpriv", "needed to drop root");
    prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    chmod(out.path().c_str(), 0777);
    binDir = out.file("bin");
    std::filesystem::create_directory(binDir);
    for (const char* file : {"mapface", "guidata.ovb"})
      std::filesystem::copy_file(std::string(ORVANE_BIN_DIR) + "/" + file, binDir + "/" + file);
    std::filesystem::permissions(binDir, std::filesystem::perms(0755));
  }
  Script s;
  s.line("answer no cancel");  // the box offers OK only: a scripted Cancel is refused
  NextMaterial(s);
  Save(s, true);
  s.line("key ESCAPE").wait(3);
  chmod(f.path().c_str(), 0555);
  const Outcome r = Mapface(f.path(), f.model, s.text(), prefix, binDir, out.path());
  chmod(f.path().c_str(), 0700);
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(f.bytes(), before);
  for (const auto& e : std::filesystem::directory_iterator(f.path()))
    EXPECT_EQ(e.path().filename().string().find(f.model + "."), std::string::npos) << e.path();
  EXPECT_NE(r.err.find("[message box] MAPFACE: Cannot write BLOCKS.OVM: Permission denied.\nThe old file is kept.\n"
                       "[message box] -> OK (the scripted answer Cancel is not a button of this box"),
            std::string::npos)
      << r.err;
}

testutil::ProgramRun Child(const std::string& dir, const std::string& outDir, const std::string& script,
                             const std::string& model) {
  return testutil::ScriptedEditor("mapface", dir, outDir, script, model);
}

// Beyond the limit on the size of files, a save fails with the system's reason and the
// editor goes on: a second change and save says so again, and the program ends when the user
// ends it. The old file is kept and no temporary file is left, under either driver.
TEST(Program, SaveBeyondTheFileSizeLimitSaysSoAndGoesOn) {
  for (const std::string& driver : Drivers()) {
    SCOPED_TRACE("Direct3D " + driver);
    Folder f;
    const std::vector<uint8_t> before = f.bytes();
    testutil::TempDir out;
    Script s;
    s.line("answer " + driver);
    for (int i = 0; i < 2; ++i) {
      NextMaterial(s);
      Save(s, true);
    }
    s.line("key ESCAPE").wait(3);
    testutil::ProgramRun p = Child(f.path(), out.path(), s.text(), f.model);
    p.fileSizeLimit = static_cast<long>(before.size() / 2);
    const testutil::ProgramEnd r = testutil::RunProgram(p);
    EXPECT_EQ(r.code, 0) << "signal " << r.signal << "\n" << r.err;
    const std::string failed = "[message box] MAPFACE: Cannot write BLOCKS.OVM: File too large.\nThe old file is kept.\n";
    const size_t first = r.err.find(failed);
    ASSERT_NE(first, std::string::npos) << r.err;
    EXPECT_NE(r.err.find(failed, first + failed.size()), std::string::npos) << "the second save\n" << r.err;
    EXPECT_EQ(f.bytes(), before);
    EXPECT_EQ(testutil::TemporaryFiles(f.path(), f.model), std::vector<std::string>{});
  }
}

// Root's save of a model another user owns keeps its owner, group and permissions.
TEST(Program, SaveByRootKeepsTheOwner) {
  ORVANE_SKIP_WITHOUT_TOOL(geteuid() == 0, "root", "needed to give the model to another user");
  Folder f;
  const std::vector<uint8_t> before = f.bytes();
  const std::string model = f.dir.file(f.model);
  ASSERT_EQ(chown(model.c_str(), 4242, 4343), 0);
  ASSERT_EQ(chmod(model.c_str(), 0640), 0);
  Script s;
  s.line("answer no");
  NextMaterial(s);
  Save(s, true);
  s.line("key ESCAPE").wait(3);
  const Outcome r = Mapface(f.path(), f.model, s.text());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(f.bytes(), before);
  struct stat st {};
  ASSERT_EQ(stat(model.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4242u);
  EXPECT_EQ(st.st_gid, 4343u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

#ifdef ORVANE_ADDRESS_SANITIZER
// The sanitizer build under Direct3D, saved and quit, ends with 0 whatever the length of its
// script's path: that length moves where the heap puts the OpenGL stack's thread-local
// blocks, and at some places the runtime of older sanitizers misreads one unless its options
// say otherwise (scripts/sanitizer_options.sh). Seven runs at a time: most of a run waits for
// the timer.
TEST(Program, SanitizerBuildUnderDirect3DEndsCleanlyWhateverTheScriptPath) {
  ORVANE_SKIP_WITHOUT_TOOL(Direct3DAvailable(), "OpenGL", kNoDirect3D);
  Script s;
  s.line("answer yes");
  NextMaterial(s);
  Save(s, true);
  s.line("key ESCAPE").wait(3);
  const std::vector<uint8_t> unsaved = Folder().bytes();
  constexpr size_t kShortest = 20, kLongest = 40, kAtOnce = 7;
  for (size_t first = kShortest; first <= kLongest; first += kAtOnce) {
    std::vector<std::unique_ptr<Folder>> folders;
    std::vector<std::unique_ptr<testutil::RunningProgram>> runs;
    for (size_t length = first; length < first + kAtOnce && length <= kLongest; ++length) {
      folders.push_back(std::make_unique<Folder>());
      const Folder& f = *folders.back();
      // The script's path as the program is given it, relative to its folder.
      const std::string script = std::string(length - 4, 's') + ".txt";
      testutil::WriteText(f.dir.file(script), s.text());
      testutil::ProgramRun run;
      run.dir = run.outDir = f.path();
      run.args = {std::string(ORVANE_BIN_DIR) + "/mapface", f.model};
      run.env = {"ORVANE_BACKEND=headless", "ORVANE_SCRIPT=" + script};
      runs.push_back(std::make_unique<testutil::RunningProgram>(run));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
      SCOPED_TRACE("a script path of " + std::to_string(first + i) + " characters");
      const Outcome r = runs[i]->Finish();
      EXPECT_EQ(r.code, 0) << r.err;
      EXPECT_NE(folders[i]->bytes(), unsaved) << "saved";
    }
  }
}
#endif

// A save stopped by any signal that ends the program (Ctrl-C's INT, TERM, a closed
// terminal's HUP, a closed pipe's PIPE, QUIT, USR1, a timer's ALRM, ...) while it writes a
// model leaves the old file whole and no temporary file, and the program ends as the signal
// ends it, under either driver.
class StoppedSave : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(StoppedSave, LeavesTheOldFileAndNoTemporaryFile) {
  const auto& [sig, direct3d] = GetParam();
  if (direct3d) ORVANE_SKIP_WITHOUT_TOOL(Direct3DAvailable(), "OpenGL", kNoDirect3D);
  testutil::TempDir dir, out;
  handmodel::WriteLargeModel(dir.path(), "LARGE.OVM", handmodel::kStoppedSaveFaces);
  const std::vector<uint8_t> before = testutil::ReadFile(dir.file("LARGE.OVM"));
  Script s;
  s.line(direct3d ? "answer yes" : "answer no");
  Save(s, true);
  s.line("key ESCAPE").wait(3);
  const testutil::ProgramEnd r =
      testutil::SignalDuringSave(Child(dir.path(), out.path(), s.text(), "LARGE.OVM"), "LARGE.OVM", sig);
  EXPECT_TRUE(r.signalledDuringSave) << r.err;
  EXPECT_EQ(r.signal, sig) << "exit code " << r.code << "\n" << r.err;
  EXPECT_EQ(testutil::TemporaryFiles(dir.path(), "LARGE.OVM"), std::vector<std::string>{});
  EXPECT_EQ(testutil::ReadFile(dir.file("LARGE.OVM")), before);
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedSave,
                         ::testing::Combine(::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(sigabbrev_np(std::get<0>(info.param))) +
                                  (std::get<1>(info.param) ? "Direct3D" : "Software");
                         });

// Started with HUP ignored (nohup), the editor keeps it ignored while it saves: a hang-up
// while the save writes changes nothing, the save is whole and the editor goes on (a second
// change and save) to its end, under either driver.
TEST(Program, AHangUpDuringTheSaveIsIgnoredUnderNohup) {
  for (const std::string& driver : Drivers()) {
    SCOPED_TRACE("Direct3D " + driver);
    Script s;
    s.line("answer " + driver);
    for (int i = 0; i < 2; ++i) {
      s.click(582, 136, "L", 40);  // shade "+"
      Save(s, true);
    }
    s.line("key ESCAPE").wait(3);
    testutil::TempDir out;
    EXPECT_TRUE(testutil::IgnoredDuringSave(Child("", out.path(), s.text(), "LARGE.OVM"), "LARGE.OVM", SIGHUP,
                                            [](const std::string& folder) {
                                              handmodel::WriteLargeModel(folder, "LARGE.OVM",
                                                                         handmodel::kStoppedSaveFaces);
                                            }));
  }
}

// The model replaced by a folder of its name while the editor has it open (here while the box
// about the texture it could not read waits): the save names the file and the reason, and
// writes nothing, under either driver.
TEST(Program, SaveOverAFolderSaysWhyAndWritesNothing) {
  for (const bool direct3d : {false, true}) {
    if (direct3d && !Direct3DAvailable()) continue;
    SCOPED_TRACE(direct3d ? "Direct3D" : "software");
    Folder f;
    testutil::WriteFile(f.dir.file(f.model), testutil::NameMoreFiles(f.bytes(), {"MISSING.PCX"}, {}));
    Script s;
    s.line(direct3d ? "answer yes" : "answer no");
    NextMaterial(s);
    Save(s, true);
    s.line("key ESCAPE").wait(3);
    testutil::TempDir out;
    testutil::WriteText(out.file("script.txt"), s.text());
    const std::string model = f.dir.file(f.model);
    const auto toFolder = [&] {
      std::filesystem::remove(model);
      std::filesystem::create_directory(model);
    };
    std::string screen;
    const int code = testutil::RunOnTerminal(f.path(), {std::string(ORVANE_BIN_DIR) + "/mapface", f.model},
                                             out.file("script.txt"),
                                             {{"press Enter for OK: ", "\n", toFolder}, {"press Enter for OK: ", "\n"}},
                                             &screen);
    EXPECT_EQ(code, 0) << screen;
    EXPECT_NE(screen.find("[message box] MAPFACE: Cannot write BLOCKS.OVM: Is a directory.\nNothing was written.\n"),
              std::string::npos)
        << screen;
    EXPECT_TRUE(std::filesystem::is_directory(model) && std::filesystem::is_empty(model));
    for (const auto& e : std::filesystem::directory_iterator(f.path()))
      EXPECT_EQ(e.path().filename().string().find(f.model + "."), std::string::npos) << e.path();
  }
}

TEST(Program, RefusesAModelWithoutFacesAndAMissingName) {
  testutil::TempDir dir;
  mapfacetest::WriteFacelessModel(dir.path(), "EMPTY.OVM");
  Outcome r = Mapface(dir.path(), "EMPTY.OVM", "answer no\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("EMPTY.OVM: The model has no faces to map."), std::string::npos) << r.err;
  r = Mapface(dir.path(), "MISSING.OVM", "answer no\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("An error has occurred when loading the OVM file."), std::string::npos) << r.err;
}

// A model naming textures and shade tables that cannot be read still opens and is drawn as
// before (those names are used by no face); each file is named on standard error with its
// fault, and one box after loading lists them.
TEST(Program, UnreadableFilesAreReportedAndTheModelOpens) {
  for (const bool direct3d : {false, true}) {
    if (direct3d && !Direct3DAvailable()) continue;
    SCOPED_TRACE(direct3d ? "Direct3D" : "software");
    Folder f;
    const auto files = testutil::WriteUnreadableFiles(f.path(), f.dir.file("CHECKER.PCX"));
    testutil::WriteFile(f.dir.file(f.model), testutil::NameMoreFiles(f.bytes(), testutil::TextureNames(files),
                                                                      testutil::TableNames(files)));
    Script s;
    s.line(direct3d ? "answer yes" : "answer no");
    s.moveTo(400, 440).screenshot("start.png");
    s.line("key ESCAPE").wait(3);
    const Outcome r = Mapface(f.path(), f.model, s.text());
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.err.find(testutil::LoadReport("MAPFACE", files)), std::string::npos) << r.err;
    EXPECT_TRUE(MatchesGolden(f.dir.file("start.png"), direct3d ? "start_d3d.png" : "start.png", direct3d ? 8 : 0));
  }
}

// Opened from another folder, the model finds its textures beside it, and names every file it
// found in neither place, with both places; the box lists a screenful of them and counts the
// rest.
TEST(Program, ModelFromAnotherFolderNamesWhatWasNotFound) {
  Folder f;
  std::vector<std::string> more;
  for (int i = 0; i < 25; ++i) more.push_back("EXTRA" + std::to_string(i) + ".PCX");
  // The model and its textures in a folder of their own; the program started beside it.
  std::filesystem::create_directory(f.dir.file("models"));
  testutil::WriteFile(f.dir.file("models/BLOCKS.OVM"), testutil::NameMoreFiles(f.bytes(), more, {}));
  for (const std::string t : {"CHECKER.PCX", "WIDE.PCX"})
    std::filesystem::rename(f.dir.file(t), f.dir.file("models/" + t));
  const Outcome r = Mapface(f.path(), "models/BLOCKS.OVM", "answer no\nwait 3\nkey ESCAPE\nwait 3\n");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  const std::string neither = "missing in the working folder " + std::filesystem::canonical(f.path()).string() +
                              " and beside the model in models";
  std::vector<testutil::Unreadable> missing;
  for (const std::string& name : more) missing.push_back({name, true, neither});
  const std::string report = testutil::LoadReport("MAPFACE", missing);
  ASSERT_NE(report.find("EXTRA19.PCX: " + neither + "\nand 5 more\n"), std::string::npos);  // 20 listed
  EXPECT_NE(r.err.find(report), std::string::npos) << r.err;
  // Started beside the model, named by a path that leads to the working folder: one place.
  std::filesystem::rename(f.dir.file("models/CHECKER.PCX"), f.dir.file("CHECKER.PCX"));
  std::filesystem::rename(f.dir.file("models/WIDE.PCX"), f.dir.file("WIDE.PCX"));
  std::filesystem::rename(f.dir.file("models/BLOCKS.OVM"), f.dir.file("BLOCKS.OVM"));
  const Outcome here = Mapface(f.path(), "./BLOCKS.OVM", "answer no\nwait 3\nkey ESCAPE\nwait 3\n");
  ASSERT_EQ(here.code, 0) << here.out << here.err;
  for (testutil::Unreadable& m : missing) m.reason = "missing";
  EXPECT_NE(here.err.find(testutil::LoadReport("MAPFACE", missing)), std::string::npos) << here.err;
}

// A model file that cannot be read: the message says which file and why, under either driver.
TEST(Program, UnreadableModelSaysWhichAndWhy) {
  Folder f;
  const auto models = testutil::WriteUnreadableModels(f.path(), f.dir.file(f.model));
  for (const bool direct3d : {false, true}) {
    if (direct3d && !Direct3DAvailable()) continue;
    for (const auto& m : models) {
      SCOPED_TRACE(m.name + (direct3d ? ", Direct3D" : ""));
      const Outcome r = Mapface(f.path(), m.name, direct3d ? "answer yes\n" : "answer no\n");
      EXPECT_EQ(r.code, 1);
      EXPECT_NE(r.err.find("[message box] MAPFACE: An error has occurred when loading the OVM file.\n" + m.name + ": " +
                           m.reason + "\n"),
                std::string::npos)
          << r.err;
    }
  }
}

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

// Material "-" (a 20-tick delay follows).
Script& PreviousMaterial(Script& s) { return s.click(468, 114, "L", 40); }

// UNHELD.OVM written into the folder, as its file reads.
handmodel::FileModel WriteUnheld(const testutil::TempDir& dir) {
  handmodel::WriteUnheldValuesModel(dir.path(), "UNHELD.OVM");
  return handmodel::ReadModelFile(testutil::ReadFile(dir.file("UNHELD.OVM")));
}

// A model of values the drivers' units cannot hold (off the grid, far outside 0..1, NaN and
// infinities, shades of 0-shade materials, faces whose other material reads what their own
// cannot hold) opened, shown and saved without an edit: every value as the file has it, and
// every segment's flags, though the view marks the segments it shows as visible.
TEST(Program, SavesEveryValueAsTheFileHasIt) {
  for (const std::string& driver : Drivers()) {
    SCOPED_TRACE("Direct3D " + driver);
    testutil::TempDir dir;
    const handmodel::FileModel was = WriteUnheld(dir);
    ASSERT_TRUE(was.ok);
    Script s;
    s.line("answer " + driver).click(500, 250, "R", 20);
    Save(s, true);
    s.line("key ESCAPE").wait(3);
    const Outcome r = Mapface(dir.path(), "UNHELD.OVM", s.text());
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::vector<uint8_t> saved = testutil::ReadFile(dir.file("UNHELD.OVM"));
    ExpectSameFaces(was, saved);
    EXPECT_EQ(handmodel::ReadModelFile(saved).segmentFlags, was.segmentFlags);
  }
}

// A model of NaN, infinities and 1e30 in its keys, matrices, pivot, vertices and texture
// coordinates opens, is drawn with every segment selected in turn and turned both ways, and a save
// without an edit gives the file back byte for byte. The sanitizer build stops the program at
// any conversion to an integer that has no defined result.
TEST(Program, ValuesNoIntegerHoldsAreDrawnAndSavedAsRead) {
  for (const std::string& driver : Drivers()) {
    SCOPED_TRACE("Direct3D " + driver);
    testutil::TempDir dir;
    handmodel::WriteNonFiniteModel(dir.path(), "ODD.OVM");
    const std::vector<uint8_t> written = testutil::ReadFile(dir.file("ODD.OVM"));
    ASSERT_TRUE(handmodel::ReadModelFile(written).ok);
    Script s;
    s.line("answer " + driver);
    for (int k = 0; k < 11; ++k) s.click(582, 46, "L", 20);  // segment "+"
    for (const char* button : {"L", "R"}) {  // the model turned about x and y, then z
      s.moveTo(100, 100).press(button).at(204, 178);
      for (int i = 0; i < 4; ++i) s.moveTo(216, 178, button).at(204, 178);
      s.wait(1).release();
    }
    Save(s, true);
    s.line("key ESCAPE").wait(3);
    const Outcome r = Mapface(dir.path(), "ODD.OVM", s.text());
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::vector<uint8_t> saved = testutil::ReadFile(dir.file("ODD.OVM"));
    EXPECT_EQ(saved.size(), written.size());
    const auto differ = std::mismatch(saved.begin(), saved.end(), written.begin(), written.end());
    EXPECT_TRUE(differ.first == saved.end()) << "first difference at byte " << (differ.first - saved.begin());
  }
}

// Material steps forth and back through 0-shade materials, a material whose texture was not
// read and a 1 x 1 texture: each step keeps every fraction of the face (the face's texture
// changes, not where the face lies on it), and the step back gives the loaded values again.
TEST(Program, MaterialStepsKeepEveryFraction) {
  for (const std::string& driver : Drivers()) {
    SCOPED_TRACE("Direct3D " + driver);
    testutil::TempDir dir;
    const handmodel::FileModel was = WriteUnheld(dir);
    ASSERT_TRUE(was.ok);
    // The current face is the first of ODD, on CHECK; the materials after it: GONE (texture
    // not read), ONE (1 x 1), INK (0 shades).
    const struct {
      int forth, back;  // steps "+", then steps "-"
      const char* material;
    } stops[] = {{1, 0, "GONE"}, {2, 0, "ONE"}, {3, 3, "CHECK"}};
    for (const auto& stop : stops) {
      SCOPED_TRACE(std::to_string(stop.forth) + " forth, " + std::to_string(stop.back) + " back");
      Script s;
      s.line("answer " + driver);
      for (int k = 0; k < stop.forth; ++k) NextMaterial(s);
      for (int k = 0; k < stop.back; ++k) PreviousMaterial(s);
      Save(s, true);
      s.line("key ESCAPE").wait(3);
      WriteUnheld(dir);
      const Outcome r = Mapface(dir.path(), "UNHELD.OVM", s.text());
      ASSERT_EQ(r.code, 0) << r.out << r.err;
      const handmodel::FileModel now = handmodel::ReadModelFile(testutil::ReadFile(dir.file("UNHELD.OVM")));
      ASSERT_EQ(now.faces.size(), was.faces.size());
      EXPECT_EQ(now.MaterialOf(now.faces[0].material), stop.material);
      EXPECT_EQ(now.MaterialOf(now.faces[0].back), stop.material);
      for (size_t i = 0; i < was.faces.size(); ++i)
        for (int k = 0; k < 9; ++k) EXPECT_EQ(now.faces[i].values[k], was.faces[i].values[k]) << i << " " << k;
    }
  }
}

// Models of unusual make (materials ahead of the names they use, names beyond the records,
// distance materials of a back material and nested ones, and with the distance flag off,
// sprite flags on segments too small for sprites, names alike in what the records hold, an
// empty name, one name twice) looked at from every side and saved: every name, every
// reference, every segment's flags and every face as the file means them, every texture and
// table read by its whole name.
TEST(Program, SavingKeepsWhatEveryNameAndReferenceMeans) {
  for (const std::string& driver : Drivers()) {
    for (const handmodel::KeptModel& m : handmodel::kKeptModels) {
      SCOPED_TRACE(std::string(m.what) + ", Direct3D " + driver);
      testutil::TempDir dir;
      m.write(dir.path(), m.file);
      const handmodel::FileModel was = handmodel::ReadModelFile(testutil::ReadFile(dir.file(m.file)));
      Script s;
      s.line("answer " + driver).click(582, 68, "L", 20).click(500, 250, "R", 20);
      Save(s, true);
      s.line("key ESCAPE").wait(3);
      const Outcome r = Mapface(dir.path(), m.file, s.text());
      ASSERT_EQ(r.code, 0) << r.out << r.err;
      EXPECT_EQ(r.err.find("Cannot read"), std::string::npos) << r.err;
      handmodel::ExpectSavedAsMeant(was, handmodel::ReadModelFile(testutil::ReadFile(dir.file(m.file))));
    }
  }
}

// The white pixels (the face's outline and the corner marker) inside the preview box of a
// screenshot.
std::vector<std::pair<int, int>> PreviewOutline(const std::string& png) {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  std::vector<std::pair<int, int>> white;
  if (!PL_ReadPNG(png.c_str(), w, h, rgb)) return white;
  for (int y = 156; y <= 357 && y < h; ++y)
    for (int x = 415; x <= 636 && x < w; ++x) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      if (p[0] >= 240 && p[1] >= 240 && p[2] >= 240) white.emplace_back(x, y);
    }
  return white;
}

// The farthest any pixel of `a` lies from the nearest of `b`, in pixels along either axis.
int FarthestApart(const std::vector<std::pair<int, int>>& a, const std::vector<std::pair<int, int>>& b) {
  int farthest = 0;
  for (const auto& [x, y] : a) {
    int nearest = 1 << 20;
    for (const auto& [bx, by] : b) nearest = std::min(nearest, std::max(std::abs(bx - x), std::abs(by - y)));
    farthest = std::max(farthest, nearest);
  }
  return farthest;
}

// The preview shows the face where the file puts it on the texture, whatever the texture's
// shape, under either driver: the two drivers' outlines lie within a few pixels of each
// other (the Direct3D limit 0.99 moves the far corners by up to two).
TEST(Program, PreviewShowsTheFaceWhereTheFilePutsItOnAnyTexture) {
  ORVANE_SKIP_WITHOUT_TOOL(Direct3DAvailable(), "OpenGL", kNoDirect3D);
  const int sizes[][2] = {{64, 64}, {128, 32}, {32, 128}, {37, 11}, {1, 1}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    testutil::TempDir dir;
    handmodel::WriteAspectModel(dir.path(), "ASPECT.OVM", size[0], size[1]);
    std::vector<std::pair<int, int>> outline[2];
    for (const bool direct3d : {false, true}) {
      Script s;
      s.line(direct3d ? "answer yes" : "answer no").moveTo(400, 440).screenshot(dir.file("start.png"));
      s.line("key ESCAPE").wait(3);
      const Outcome r = Mapface(dir.path(), "ASPECT.OVM", s.text());
      ASSERT_EQ(r.code, 0) << r.out << r.err;
      outline[direct3d] = PreviewOutline(dir.file("start.png"));
      ASSERT_GT(outline[direct3d].size(), 100u);
    }
    EXPECT_LE(FarthestApart(outline[0], outline[1]), 3);
    EXPECT_LE(FarthestApart(outline[1], outline[0]), 3);
    // The corners at 1/8 and 7/8 of the box: (443, 333), (609, 181), (609, 333).
    for (const auto& [x, y] : {std::pair{443, 333}, std::pair{609, 181}, std::pair{609, 333}})
      EXPECT_LE(FarthestApart({{x, y}}, outline[1]), 3) << x << "," << y;
  }
}

// A corner dragged to the preview's corners reaches the texture's edges but for a pixel of
// the preview, whatever the texture's shape: 1/222 to 221/222 of the texture's width and
// 1/202 to 201/202 of its height, under Direct3D of its 0.99 (the driver's limit): never 0
// or the whole texture.
TEST(Program, DraggedCornersReachEveryEdgeOfAnyTextureButAPixel) {
  const int sizes[][2] = {{64, 64}, {128, 32}, {32, 128}};
  for (const std::string& driver : Drivers()) {
    const float limit = driver == "yes" ? 0.99f : 1.0f;
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]) + ", Direct3D " + driver);
      testutil::TempDir dir;
      handmodel::WriteAspectModel(dir.path(), "ASPECT.OVM", size[0], size[1]);
      Script s;
      s.line("answer " + driver);
      s.moveTo(500, 250).press().moveTo(636, 357, "L").release();  // corner 0 to the far corner
      s.click(582, 92, "L", 20);                                      // corner 1
      s.moveTo(500, 250).press().moveTo(416, 157, "L").release();  // to the near corner
      Save(s, true);
      s.line("key ESCAPE").wait(3);
      const Outcome r = Mapface(dir.path(), "ASPECT.OVM", s.text());
      ASSERT_EQ(r.code, 0) << r.out << r.err;
      const handmodel::FileModel m = handmodel::ReadModelFile(testutil::ReadFile(dir.file("ASPECT.OVM")));
      ASSERT_EQ(m.faces.size(), 1u);
      auto value = [&](int k) { return std::bit_cast<float>(m.faces[0].values[k]); };
      EXPECT_NEAR(value(0), 221.0f / 222.0f * limit, 1e-5);  // u of corner 0
      EXPECT_NEAR(value(3), 201.0f / 202.0f * limit, 1e-5);  // v of corner 0
      EXPECT_NEAR(value(1), 1.0f / 222.0f * limit, 1e-5);
      EXPECT_NEAR(value(4), 1.0f / 202.0f * limit, 1e-5);
    }
  }
}

// A shade step moves the corner's shade by 0.01 and clamps only at the limit it moves
// towards: a shade the file put beyond the range comes back one step, and a step away from
// the range changes nothing. The other corners keep the file's bits.
TEST(Program, ShadeStepsBeyondTheRangeMoveBackOneStep) {
  const struct {
    int corner;   // 0 holds 1.7, 1 holds -0.5
    bool plus;
    float saved;  // NaN: the file's own bits
  } cases[] = {{0, false, 1.69f}, {0, true, NAN}, {1, true, -0.49f}, {1, false, NAN}};
  for (const std::string& driver : Drivers()) {
    for (const auto& c : cases) {
      SCOPED_TRACE("corner " + std::to_string(c.corner) + (c.plus ? " +" : " -") + ", Direct3D " + driver);
      testutil::TempDir dir;
      handmodel::WriteShadesBeyondRangeModel(dir.path(), "SHADES.OVM");
      const handmodel::FileModel was = handmodel::ReadModelFile(testutil::ReadFile(dir.file("SHADES.OVM")));
      ASSERT_TRUE(was.ok);
      Script s;
      s.line("answer " + driver);
      for (int k = 0; k < c.corner; ++k) s.click(582, 92, "L", 20);
      s.click(c.plus ? 582 : 468, 136, "L", 20);
      Save(s, true);
      s.line("key ESCAPE").wait(3);
      const Outcome r = Mapface(dir.path(), "SHADES.OVM", s.text());
      ASSERT_EQ(r.code, 0) << r.out << r.err;
      const handmodel::FileModel now = handmodel::ReadModelFile(testutil::ReadFile(dir.file("SHADES.OVM")));
      ASSERT_EQ(now.faces.size(), 1u);
      for (int k = 0; k < 9; ++k) {
        if (k == 6 + c.corner && !std::isnan(c.saved))
          EXPECT_NEAR(std::bit_cast<float>(now.faces[0].values[k]), c.saved, 1e-4);
        else
          EXPECT_EQ(now.faces[0].values[k], was.faces[0].values[k]) << "value " << k;
      }
    }
  }
}

// Two materials of one name and the same fields are one entry of the table: the material row steps over the three
// materials the table holds (A, B, C), wrapping at either end, and the save gives the face the
// material the panel showed, front and back.
TEST(Program, MaterialRowStepsOverTheMaterialsTheTableHolds) {
  const struct {
    int minus, plus;
    const char* material;
  } cases[] = {{1, 0, "C"}, {2, 0, "B"}, {0, 3, "A"}, {0, 2, "C"}};
  for (const std::string& driver : Drivers()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.minus) + " -, " + std::to_string(c.plus) + " +, Direct3D " + driver);
      testutil::TempDir dir;
      handmodel::WriteRepeatedNamesModel(dir.path(), "REPEATED.OVM");
      Script s;
      s.line("answer " + driver);
      for (int k = 0; k < c.minus; ++k) PreviousMaterial(s);
      for (int k = 0; k < c.plus; ++k) NextMaterial(s);
      Save(s, true);
      s.line("key ESCAPE").wait(3);
      const Outcome r = Mapface(dir.path(), "REPEATED.OVM", s.text());
      ASSERT_EQ(r.code, 0) << r.out << r.err;
      const handmodel::FileModel now = handmodel::ReadModelFile(testutil::ReadFile(dir.file("REPEATED.OVM")));
      ASSERT_EQ(now.faces.size(), 2u);
      EXPECT_EQ(now.MaterialOf(now.faces[0].material), c.material);
      EXPECT_EQ(now.MaterialOf(now.faces[0].back), c.material);
      EXPECT_EQ(now.MaterialOf(now.faces[1].material), "C");
    }
  }
}

// Started from another folder with the model named by its path, the editor finds the
// textures and shade tables beside the model: the screen is the one it shows started beside
// the model, under either driver, and the save keeps their names as the file has them. A
// texture in neither place is reported naming both.
TEST(Program, FilesBesideTheModelAreFoundFromAnotherFolder) {
  for (const std::string& driver : Drivers()) {
    SCOPED_TRACE("Direct3D " + driver);
    testutil::TempDir dir, out;
    const std::string models = dir.file("my models");
    std::filesystem::create_directory(models);
    std::filesystem::copy(ORVANE_TEXTURED_SAMPLE, models, std::filesystem::copy_options::recursive);
    const handmodel::FileModel was = handmodel::ReadModelFile(testutil::ReadFile(models + "/TEXTURED.OVM"));
    const auto session = [&](const std::string& shot, bool save) {
      Script s;
      s.line("answer " + driver).moveTo(400, 440).screenshot(out.file(shot));
      if (save) Save(s, true);
      return s.line("key ESCAPE").wait(3).text();
    };
    Outcome r = Mapface(models, "TEXTURED.OVM", session("beside.png", false), {}, ORVANE_BIN_DIR, out.path());
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    r = Mapface(dir.path(), "my models/TEXTURED.OVM", session("elsewhere.png", true), {}, ORVANE_BIN_DIR, out.path());
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("Cannot read"), std::string::npos) << r.err;
    // Below the line that names the file, the screens are alike: the view and the preview
    // draw every texture.
    const Shot elsewhere(out.file("elsewhere.png")), beside(out.file("beside.png"));
    ASSERT_EQ(elsewhere.rgb.size(), beside.rgb.size());
    const size_t below = static_cast<size_t>(beside.width) * 3 * 30;
    EXPECT_TRUE(std::equal(beside.rgb.begin() + static_cast<std::ptrdiff_t>(below), beside.rgb.end(),
                           elsewhere.rgb.begin() + static_cast<std::ptrdiff_t>(below)));
    // The save lists the textures in the order of the engine's table; the names are the file's.
    const auto sorted = [](std::vector<std::string> names) {
      std::sort(names.begin(), names.end());
      return names;
    };
    const handmodel::FileModel now = handmodel::ReadModelFile(testutil::ReadFile(models + "/TEXTURED.OVM"));
    EXPECT_EQ(sorted(now.textures), sorted(was.textures));
    EXPECT_EQ(sorted(now.tables), sorted(was.tables));

    // The working folder comes first: a texture there that cannot be read is reported, though
    // the one beside the model could be, for what it is (an empty file, a folder).
    testutil::WriteFile(dir.file("CRATE.PCX"), {});
    std::filesystem::create_directory(dir.file("BRICK.PCX"));
    r = Mapface(dir.path(), "my models/TEXTURED.OVM", session("unread.png", false), {}, ORVANE_BIN_DIR, out.path());
    EXPECT_NE(r.err.find("Cannot read texture CRATE.PCX: empty\nCannot read texture BRICK.PCX: a folder\n"),
              std::string::npos)
        << r.err;

    std::filesystem::remove(models + "/SKY.PCX");
    Script s;
    s.line("answer " + driver).line("key ESCAPE").wait(3);
    r = Mapface(dir.path(), "my models/TEXTURED.OVM", s.text(), {}, ORVANE_BIN_DIR, out.path());
    EXPECT_NE(r.err.find("Cannot read texture SKY.PCX: missing in the working folder " +
                         std::filesystem::canonical(dir.path()).string() + " and beside the model in my models\n"),
              std::string::npos)
        << r.err;
  }
}

// Where the machine is busy, the timer thread is held up and pays the ticks it owes in one
// batch, which can come just as the wait after a step begins: here it always does (the
// editor built with its timer held up). A click of four polls of 20 ms, shorter than the
// 10-tick wait, still steps the corner once and the shade once, under either driver; the
// button held on, the shade runs.
TEST(Program, AClickStepsOnceWhenTheTimerIsLate) {
  for (const std::string& driver : Drivers()) {
    SCOPED_TRACE("Direct3D " + driver);
    Folder f;
    testutil::TempDir out;
    const std::string bin = latetimer::EditorFolder(out, "mapface");
    Script s;
    s.line("answer " + driver);
    const auto click = [&s](int y, int held) { s.moveTo(582, y).press().wait(held - 1).release().wait(12); };
    click(92, 4);    // Vertex "+": corner 1
    click(136, 4);   // Shade "+"
    click(92, 4);    // Vertex "+": corner 2
    click(136, 40);  // Shade "+" held
    Save(s, true);
    s.line("key ESCAPE").wait(3);
    const Outcome r = Mapface(f.path(), f.model, s.text(), {}, bin, out.path());
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const handmodel::FileModel now = handmodel::ReadModelFile(f.bytes());
    ASSERT_TRUE(now.ok);
    ASSERT_FALSE(now.faces.empty());
    // Each step raises the shade by 0.01 from the file's 0.5.
    const auto steps = [&](int corner) {
      return std::lround((std::bit_cast<float>(now.faces[0].values[6 + corner]) - 0.5f) / 0.01f);
    };
    EXPECT_EQ(steps(0), 0);
    EXPECT_EQ(steps(1), 1) << "the click on Vertex \"+\" stepped once, and so did the one on Shade \"+\"";
    EXPECT_GE(steps(2), 3) << "the held button ran";
  }
}

// With the timer on time, the Shade "+" held steps once at the press, again when the 10-tick
// wait after it has passed (between 9 and 10 ticks), and then on every pass, each of which
// waits for the timer, under either driver. The editor keeps time by the script's steps, two
// to a tick and one a pass, so that a busy machine changes nothing.
TEST(OnTimeTimer, TheHeldShadeRunsOnEveryTick) {
  constexpr int kHeld = 40;  // steps
  for (const std::string& driver : Drivers()) {
    SCOPED_TRACE("Direct3D " + driver);
    Folder f;
    testutil::TempDir out;
    Script s;
    s.line("answer " + driver).moveTo(582, 136).press().wait(kHeld - 1).release().wait(12);
    Save(s, true);
    s.line("key ESCAPE").wait(3);
    const Outcome r = Mapface(f.path(), f.model, s.text(), {}, latetimer::EditorFolder(out, "mapface", "stepped"),
                              out.path());
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const handmodel::FileModel now = handmodel::ReadModelFile(f.bytes());
    ASSERT_TRUE(now.ok);
    ASSERT_FALSE(now.faces.empty());
    // Each step raises the shade of corner 0 by 0.01 from the file's 0.5: one at the press,
    // the wait of 18 to 20 steps, then one a step.
    const long steps = std::lround((std::bit_cast<float>(now.faces[0].values[6]) - 0.5f) / 0.01f);
    EXPECT_GE(steps, kHeld - 20);
    EXPECT_LE(steps, kHeld - 18);
  }
}

}  // namespace
