// The tintbox program itself, run through WinMain on the headless back end with an input
// script, as a person would use it, on a copy of the textured sample; what it saves is read
// back with the engine's reader.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ddraw/ovglobal.h"
#include "ddraw/softdriver.h"
#include "engine/ov_driver.h"
#include "engine/ov_material.h"
#include "engine/ov_model.h"
#include "engine/ov_ovm_reader.h"
#include "engine/ov_shade.h"
#include "engine/ov_texture.h"
#include "platform/d3d.h"
#include "shell/ov_shell.h"
#include "jix95/jix.h"
#include "ovm/ovm_bytes.h"
#include "platform/png.h"
#include "shell/ov_archive.h"
#include "support/hand_models.h"
#include "support/late_editor.h"
#include "support/program_run.h"
#include "support/required_tool.h"
#include "support/screen_diff.h"
#include "support/stopped_save.h"
#include "support/terminal_run.h"
#include "support/owned_model.h"
#include "support/test_util.h"
#include "support/unreadable_files.h"
#include "tintbox/tintbox_fixture.h"
#include "tools/tintbox/layout.h"

namespace {

namespace fs = std::filesystem;
using tintboxtest::Script;

using Outcome = testutil::ProgramEnd;

// Runs tintbox in dir on TEXTURED.OVM with the script; `prefix` goes before the program
// (a command that runs it as another user). Output is kept in outDir.
Outcome RunTintbox(const std::string& dir, const std::string& outDir, const std::string& script,
                   const std::vector<std::string>& prefix = {}, const std::string& binDir = ORVANE_BIN_DIR,
                   const std::string& model = "TEXTURED.OVM") {
  testutil::ProgramRun run = testutil::ScriptedEditor("tintbox", dir, outDir, script, model);
  run.args[0] = binDir + "/tintbox";
  run.args.insert(run.args.begin(), prefix.begin(), prefix.end());
  return testutil::RunProgram(run);
}

int X(const GUI_Box& b) { return (b.x1 + b.x2) / 2 / 4 * 4; }
int Y(const GUI_Box& b) { return (b.y1 + b.y2) / 2; }
Script& Click(Script& s, const GUI_Box& b) { return s.Click(X(b), Y(b)); }

const std::vector<std::string> kSaveLines = {"Are you sure you want to save your changes?", "(Data may be lost)"};

// Start under the driver `answer` picks, one change (the first material's render method),
// "SAVE" answered "Yes", then Escape.
std::string ChangeAndSave(const std::string& answer) {
  Script s;
  s.Line("answer " + answer).Line("wait 3");
  Click(s, MaterialPair(kMethodRow).plus);
  Click(s, kSaveButton).Answer(kSaveLines, true);
  s.Line("key ESCAPE");
  return s.text();
}

constexpr const char* kNoOpenGL = "no OpenGL context here: \"Yes\" would run the software driver";

// Whether the checks under Direct3D can be made here; where they must, a failure if not.
bool HaveOpenGL() { return testutil::HaveTool(PL_OpenGLAvailable(), "OpenGL", kNoOpenGL); }

// The answers to "Use Direct3D Hardware?" that get each driver here.
std::vector<std::string> Drivers() {
  std::vector<std::string> answers = {"no"};
  if (HaveOpenGL()) answers.push_back("yes");
  return answers;
}

// A material as the file holds it, with its references by name.
struct Material {
  OV_Material m;
  std::string texture, table, mips[4];
};
struct Loaded {
  std::map<std::string, Material> materials;
  std::vector<std::string> textures, tables;
  std::vector<OV_Segment> segments;  // their names, faces and vertices are the model's
  std::vector<std::string> faceMaterials;  // per face of every segment, in order
  std::shared_ptr<OV_Model> model;  // freed with the last copy
};

std::string Named(const char* name) { return name ? name : "(none)"; }

// Reads a model file into fresh tables, as a new run of a program would.
Loaded Read(const std::string& dir, const std::string& file) {
  OV_AllocMaterials(512);
  OVGFX_AllocTextures(256);
  OV_AllocTables(32);
  testutil::ScopedChdir cd(dir);
  testutil::ModelPtr model(OV_LoadOVM(file.c_str(), 0));
  Loaded l;
  if (!model) return l;
  for (int i = 0; i < OV_ModelMaterialCount; ++i) {
    const OV_Material& m = OV_Materials[i];
    Material r{m, Named(OV_Textures[m.texture].name), Named(OV_ShadeTables[m.shadeTable].name), {}};
    for (int k = 0; k < 4; ++k) r.mips[k] = OV_Materials[m.mipMapMaterial[k]].name;
    l.materials[m.name] = r;
  }
  for (int i = 0; i < OV_ModelTextureCount; ++i) l.textures.push_back(Named(OV_Textures[i].name));
  for (int i = 0; i < OV_ModelTableCount; ++i) l.tables.push_back(Named(OV_ShadeTables[i].name));
  for (int s = 0; s < model->segmentCount; ++s) {
    l.segments.push_back(model->segments[s]);
    for (int f = 0; f < model->segments[s].faceCount; ++f)
      l.faceMaterials.push_back(OV_Materials[model->segments[s].faces[f].material].name);
  }
  l.model = std::move(model);
  return l;
}

class TintboxProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    tintboxtest::CopySample(dir_.path());
    original_ = testutil::ReadFile(dir_.file("TEXTURED.OVM"));
    // The reader needs the engine with a driver for the textures.
    ASSERT_TRUE(OV_CreateMainWindow(nullptr));
    OV_RendererMode = 2;
    OV_Init(7500);
    OV_InstallSoftDriver();
  }
  bool Unchanged() const { return testutil::ReadFile(dir_.file("TEXTURED.OVM")) == original_; }
  // Runs the script, then Escape, on the model in dir; the file as it is afterwards (not ok
  // when the program failed). `err` gets what the program wrote to standard error.
  handmodel::FileModel SavedModel(const testutil::TempDir& dir, const std::string& model, Script& s,
                                  std::string* err = nullptr) {
    s.Line("key ESCAPE");
    const Outcome r = RunTintbox(dir.path(), out_.path(), s.text(), {}, ORVANE_BIN_DIR, model);
    EXPECT_EQ(r.code, 0) << r.err;
    if (err) *err = r.err;
    if (r.code != 0) return {};
    return handmodel::ReadModelFile(testutil::ReadFile(dir.file(model)));
  }
  void EditSession(const char* answer);

  testutil::TempDir dir_, out_;
  std::vector<uint8_t> original_;
};

// The whole session: pages, left clicks, a held right button, two renames, an add, two
// deletes and the save; then every field of the saved file against the original. `answer`
// answers "Use Direct3D Hardware?".
void TintboxProgram::EditSession(const char* answer) {
  Script s;
  s.Line(std::string("answer ") + answer).Line("wait 3");
  // Material page, material 0 (CRATE).
  Click(s, MaterialPair(kMethodRow).plus);
  Click(s, MaterialPair(kMethodRow).plus);                                    // 8 -> 10
  s.Hold(X(MaterialPair(kMipShiftRow).plus), Y(MaterialPair(kMipShiftRow).plus), "R", 150);  // to the limit, 15
  Click(s, kEnvMapSwitch);                                                    // Yes
  Click(s, kEnvAxisSwitch);
  Click(s, kEnvAxisSwitch);                                                   // Z
  for (int i = 0; i < 3; ++i) Click(s, MaterialPair(kColorRow).minus);        // R 252
  Click(s, kEditButton).Line("key END").Line("key BACK BACK BACK BACK BACK").Line("type BOX").Line("key RETURN");
  s.Line("screenshot " + out_.file("renamed.png"));
  Click(s, kNumberPair.plus);                                                 // material 1, BRICK
  Click(s, kDeleteButton).Answer({"Are you sure you want to DELETE", "this material?"}, true);
  // Texture page: a new texture, named.
  Click(s, kPageTabs[1]);
  Click(s, kAddButton).Answer({"Are you sure you want to ADD", "a new texture?"}, true);
  Click(s, kEditButton).Line("key END").Line("key BACK BACK BACK").Line("type WOOD.PCX").Line("key RETURN");
  s.Line("screenshot " + out_.file("textures.png"));
  // Table page: table 1 (GLASS.TAB) deleted.
  Click(s, kPageTabs[2]);
  Click(s, kNumberPair.plus);
  Click(s, kDeleteButton).Answer({"Are you sure you want to DELETE", "this shade table?"}, true);
  Click(s, kSaveButton).Answer(kSaveLines, true);
  s.Line("key ESCAPE");

  const Outcome r = RunTintbox(dir_.path(), out_.path(), s.text());
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "TINTBOX Utility    version 2.5\n");
  EXPECT_NE(r.err.find("Use Direct3D Hardware?"), std::string::npos) << r.err;
  ASSERT_FALSE(Unchanged());

  testutil::WriteFile(dir_.file("ORIGINAL.OVM"), original_);
  const Loaded was = Read(dir_.path(), "ORIGINAL.OVM");
  const Loaded now = Read(dir_.path(), "TEXTURED.OVM");
  ASSERT_EQ(was.materials.size(), 8u);

  // Materials: BRICK is gone, CRATE is BOX with its changes; the rest as they were, except
  // that a reference to the deleted table now names the first table.
  std::map<std::string, Material> expected = was.materials;
  expected.erase("BRICK");
  Material box = expected.at("CRATE");
  expected.erase("CRATE");
  std::strcpy(box.m.name, "BOX");
  box.m.renderMethod = 10;
  box.m.mipMapShift[0] = 15;
  box.m.environmentMap = 1;
  box.m.environmentAxis = 2;
  box.m.r = 252.0f;
  for (auto& mip : box.mips) mip = "BOX";
  expected["BOX"] = box;
  expected.at("GLASS").table = "SHADE.TAB";
  for (auto& [name, m] : expected)
    for (auto& mip : m.mips)
      if (mip == "CRATE") mip = "BOX";
  ASSERT_EQ(now.materials.size(), expected.size());
  for (const auto& [name, e] : expected) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(now.materials.count(name));
    const Material& g = now.materials.at(name);
    EXPECT_EQ(g.m.renderMethod, e.m.renderMethod);
    EXPECT_EQ(g.texture, e.texture);
    EXPECT_EQ(g.m.baseColor, e.m.baseColor);
    EXPECT_EQ(g.m.shades, e.m.shades);
    EXPECT_EQ(g.table, e.table);
    EXPECT_EQ(g.m.environmentMap, e.m.environmentMap);
    EXPECT_EQ(g.m.environmentAxis, e.m.environmentAxis);
    EXPECT_EQ(g.m.mipMap, e.m.mipMap);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(g.mips[k], e.mips[k]) << k;
      EXPECT_EQ(g.m.mipMapShift[k], e.m.mipMapShift[k]) << k;
    }
    EXPECT_EQ(g.m.r, e.m.r);
    EXPECT_EQ(g.m.g, e.m.g);
    EXPECT_EQ(g.m.b, e.m.b);
    EXPECT_EQ(g.m.a, e.m.a);
  }
  EXPECT_EQ(now.textures, (std::vector<std::string>{"CRATE.PCX", "BRICK.PCX", "CHECKER.PCX", "SKY.PCX", "WOOD.PCX"}));
  EXPECT_EQ(now.tables, (std::vector<std::string>{"SHADE.TAB"}));

  // Segments: the same geometry; the wall's faces named BRICK and now name the first material,
  // with the same texture coordinates (both textures are 64 x 64); the file keeps the shades
  // they had, which a material without shades holds none of; the environment bit where an
  // environment-mapped material is used.
  ASSERT_EQ(now.segments.size(), was.segments.size());
  size_t face = 0;
  for (size_t s = 0; s < was.segments.size(); ++s) {
    const OV_Segment &a = was.segments[s], &b = now.segments[s];
    SCOPED_TRACE(a.name);
    EXPECT_STREQ(a.name, b.name);
    ASSERT_EQ(a.vertexCount, b.vertexCount);
    for (int v = 0; v < a.vertexCount; ++v) {
      EXPECT_EQ(a.vertices[v].x, b.vertices[v].x);
      EXPECT_EQ(a.vertices[v].nz, b.vertices[v].nz);
    }
    const bool environment = std::string(a.name) == "CRATE" || std::string(a.name) == "ORB";
    EXPECT_EQ(b.flags & 0x20u, environment ? 0x20u : 0u);
    ASSERT_EQ(a.faceCount, b.faceCount);
    for (int f = 0; f < a.faceCount; ++f, ++face) {
      const OV_Face &fa = a.faces[f], &fb = b.faces[f];
      std::string name = was.faceMaterials[face];
      if (name == "CRATE" || name == "BRICK") name = "BOX";
      EXPECT_EQ(now.faceMaterials[face], name) << f;
      EXPECT_EQ(fb.flags, fa.flags);
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(fb.vertices[k] - b.vertices, fa.vertices[k] - a.vertices);
        EXPECT_EQ(fb.u[k].bits, fa.u[k].bits);
        EXPECT_EQ(fb.v[k].bits, fa.v[k].bits);
        EXPECT_EQ(fb.shade[k].bits, was.faceMaterials[face] == "BRICK" ? 0u : fa.shade[k].bits);
      }
    }
  }
  const handmodel::FileModel before = handmodel::ReadModelFile(original_);
  const handmodel::FileModel after = handmodel::ReadModelFile(testutil::ReadFile(dir_.file("TEXTURED.OVM")));
  ASSERT_EQ(after.faces.size(), before.faces.size());
  for (size_t i = 0; i < before.faces.size(); ++i)
    for (int k = 0; k < 9; ++k) EXPECT_EQ(after.faces[i].values[k], before.faces[i].values[k]) << i << " " << k;
}

// The sample naming the files of `files` besides its own; `good` writes them as readable
// copies of the sample's last texture and first shade table instead, so that both versions
// end their loads with the same palette.
void NameFiles(const std::string& dir, const std::vector<testutil::Unreadable>& files, bool good) {
  for (const auto& f : files) {
    if (!good) break;
    std::filesystem::remove(dir + "/" + f.name);
    fs::copy_file(dir + (f.texture ? "/SKY.PCX" : "/SHADE.TAB"), dir + "/" + f.name);
  }
  testutil::WriteFile(dir + "/TEXTURED.OVM", testutil::NameMoreFiles(testutil::ReadFile(dir + "/TEXTURED.OVM"),
                                                                     testutil::TextureNames(files),
                                                                     testutil::TableNames(files)));
}

// Every entry of the texture page, then of the table page, saved as t<n>.png and s<n>.png.
std::string PagesScript(const char* answer, const std::string& out, int textures, int tables) {
  Script s;
  s.Line(std::string("answer ") + answer).Line("wait 3");
  Click(s, kPageTabs[1]);
  for (int i = 0; i < textures; ++i)
    Click(s.Line("screenshot " + out + "/t" + std::to_string(i) + ".png"), kNumberPair.plus);
  Click(s, kPageTabs[2]);
  for (int i = 0; i < tables; ++i)
    Click(s.Line("screenshot " + out + "/s" + std::to_string(i) + ".png"), kNumberPair.plus);
  s.Line("key ESCAPE");
  return s.text();
}

struct Pixels {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
};
Pixels Png(const std::string& path) {
  Pixels p;
  EXPECT_TRUE(PL_ReadPNG(path.c_str(), p.w, p.h, p.rgb)) << path;
  return p;
}

// The textured sample naming five textures and two shade tables more, run once with those
// files readable and once with each broken its own way. The model opens either way; the broken
// run names every file and its fault on standard error and in one box, and its texture and
// table pages differ from the readable run's only after the names of the files not read.
void UnreadableSession(const char* answer) {
  testutil::TempDir good, goodOut, badOut;
  tintboxtest::CopySample(good.path());
  const std::string bad = good.path() + "/../" + fs::path(good.path()).filename().string() + "-broken";
  const auto files = testutil::WriteUnreadableFiles(good.path(), good.path() + "/CRATE.PCX");
  fs::copy(good.path(), bad, fs::copy_options::recursive);
  NameFiles(good.path(), files, true);
  NameFiles(bad, files, false);
  const int textures = 9, tables = 4;

  const Outcome g = RunTintbox(good.path(), goodOut.path(), PagesScript(answer, goodOut.path(), textures, tables));
  const Outcome b = RunTintbox(bad, badOut.path(), PagesScript(answer, badOut.path(), textures, tables));
  fs::remove_all(bad);
  ASSERT_EQ(g.code, 0) << g.err;
  ASSERT_EQ(b.code, 0) << b.err;
  EXPECT_EQ(g.err.find("Cannot read"), std::string::npos) << g.err;
  EXPECT_NE(b.err.find(testutil::LoadReport("TINTBOX", files)), std::string::npos) << b.err;

  // Where a mark may appear: in the name box, after the name as the readable run draws it.
  testutil::ScopedChdir cd(ORVANE_BIN_DIR);
  OV_SetArchive("guidata.ovb");
  uint8_t* font = jloadfont("guifont.jfn");
  OV_SetArchive(nullptr);
  ASSERT_NE(font, nullptr);
  const std::vector<std::string> textureNames = {"CRATE.PCX", "BRICK.PCX", "CHECKER.PCX", "SKY.PCX"},
                                 tableNames = {"SHADE.TAB", "GLASS.TAB"};
  for (int page = 0; page < 2; ++page) {
    const std::vector<std::string>& own = page == 0 ? textureNames : tableNames;
    const std::vector<std::string> more = page == 0 ? testutil::TextureNames(files) : testutil::TableNames(files);
    for (int i = 0; i < (page == 0 ? textures : tables); ++i) {
      const std::string shot = std::string(page == 0 ? "t" : "s") + std::to_string(i) + ".png";
      SCOPED_TRACE(shot);
      const Pixels a = Png(goodOut.file(shot)), c = Png(badOut.file(shot));
      ASSERT_EQ(a.rgb.size(), c.rgb.size());
      const bool unread = i >= static_cast<int>(own.size());
      const std::string name = unread ? more[i - own.size()] : own[i];
      const int x0 = 140 + jtextwidth(name.c_str(), font), y1 = 60 + jtextheight(name.c_str(), font);
      int inside = 0, outside = 0;
      for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
          const size_t at = (static_cast<size_t>(y) * a.w + x) * 3;
          if (a.rgb[at] == c.rgb[at] && a.rgb[at + 1] == c.rgb[at + 1] && a.rgb[at + 2] == c.rgb[at + 2]) continue;
          (x >= x0 && x <= 365 && y >= 59 && y <= std::max(70, y1) ? inside : outside)++;
        }
      EXPECT_EQ(outside, 0);
      if (unread) EXPECT_GT(inside, 0) << "no mark after " << name;
      else EXPECT_EQ(inside, 0);
    }
  }
  std::free(font);
}

TEST_F(TintboxProgram, UnreadableFilesAreReportedAndMarked) { UnreadableSession("no"); }

TEST_F(TintboxProgram, UnreadableFilesAreReportedAndMarkedUnderDirect3D) {
  ORVANE_SKIP_WITHOUT_TOOL(PL_OpenGLAvailable(), "OpenGL", kNoOpenGL);
  UnreadableSession("yes");
}

TEST_F(TintboxProgram, EscapeAndNoLeaveTheFileAsItWas) {
  // Escape quits at once, without a question.
  Outcome r = RunTintbox(dir_.path(), out_.path(), "answer no\nwait 3\nkey ESCAPE\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Unchanged());
  // Changes, then "No" to the save question, then "Yes" to the quit question.
  Script s;
  s.Line("answer no").Line("wait 3");
  Click(s, MaterialPair(kMethodRow).plus);
  Click(s, kSaveButton).Answer(kSaveLines, false);
  Click(s, kQuitButton).Answer({"Are you sure you want to quit?"}, true);
  r = RunTintbox(dir_.path(), out_.path(), s.text());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Unchanged());
  // The window closed from outside ends the program without saving.
  Script c;
  c.Line("answer no").Line("wait 3");
  Click(c, MaterialPair(kMethodRow).plus);
  c.Line("close").Line("wait 20");
  r = RunTintbox(dir_.path(), out_.path(), c.text());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Unchanged());
}

// Escape ends a rename; held a little longer, it does not end the program too.
TEST_F(TintboxProgram, EscapeThatEndsARenameDoesNotQuit) {
  Script s;
  s.Line("answer no").Line("wait 3");
  Click(s, kEditButton).Line("type ZZZ").Line("hold ESCAPE").Line("wait 5").Line("release ESCAPE").Line("wait 3");
  Click(s, MaterialPair(kColorRow).minus);
  Click(s, kSaveButton).Answer(kSaveLines, true);
  s.Line("key ESCAPE");
  const Outcome r = RunTintbox(dir_.path(), out_.path(), s.text());
  ASSERT_EQ(r.code, 0) << r.err;
  const Loaded now = Read(dir_.path(), "TEXTURED.OVM");
  ASSERT_TRUE(now.materials.count("CRATE"));  // the name as it was
  EXPECT_EQ(now.materials.at("CRATE").m.r, 254.0f);
}

// A save into a folder the user may not write says so and keeps the old file.
TEST_F(TintboxProgram, FailedSaveShowsAMessageAndKeepsTheFile) {
  std::vector<std::string> prefix;
    std::string binDir = ORVANE_BIN_DIR;
  if (geteuid() == 0) {
    // Permissions do not stop root: run the program as nobody, from a copy of its folder that
    // nobody can read (the build may lie in a folder only its owner may enter).
    ORVANE_SKIP_WITHOUT_TOOL(std::system("command -v setpriv >/dev/null") == 0, "setpriv", "needed to drop root");
    prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    chmod(out_.path().c_str(), 0777);
    binDir = out_.path() + "/bin";
    fs::create_directory(binDir);
    for (const char* f : {"tintbox", "guidata.ovb"})
      fs::copy_file(std::string(ORVANE_BIN_DIR) + "/" + f, binDir + "/" + f);
    fs::permissions(binDir, fs::perms(0755));
  }
  chmod(dir_.path().c_str(), 0555);
  const Outcome r = RunTintbox(dir_.path(), out_.path(), ChangeAndSave("no"), prefix, binDir);
  chmod(dir_.path().c_str(), 0755);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("[message box] TINTBOX: Cannot write TEXTURED.OVM: Permission denied.\nThe old file is kept.\n"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(Unchanged());
  EXPECT_EQ(testutil::TemporaryFiles(dir_.path(), "TEXTURED.OVM"), std::vector<std::string>{});
}

testutil::ProgramRun Child(const std::string& dir, const std::string& outDir, const std::string& script,
                             const std::string& model = "TEXTURED.OVM") {
  return testutil::ScriptedEditor("tintbox", dir, outDir, script, model);
}

// The start question answered, then twice the first material's method stepped and the model
// saved, then the program ended.
std::string TwoChangesAndSaves(const std::string& answer) {
  Script s;
  s.Line("answer " + answer).Line("wait 3");
  for (int i = 0; i < 2; ++i) {
    Click(s, MaterialPair(kMethodRow).plus);
    Click(s, kSaveButton).Answer(kSaveLines, true);
  }
  s.Line("key ESCAPE");
  return s.text();
}

// Beyond the limit on the size of files (ulimit -f 4), a save fails with the system's reason
// and the editor goes on: a second change and save says so again, and the program ends when
// the user ends it. The old file is kept and no temporary file is left, under either driver.
TEST_F(TintboxProgram, SaveBeyondTheFileSizeLimitSaysSoAndGoesOn) {
  for (const std::string& driver : Drivers()) {
    SCOPED_TRACE("Direct3D " + driver);
    testutil::ProgramRun p = Child(dir_.path(), out_.path(), TwoChangesAndSaves(driver));
    p.fileSizeLimit = 4096;  // the model is 5,780 bytes
    const testutil::ProgramEnd r = testutil::RunProgram(p);
    EXPECT_EQ(r.code, 0) << "signal " << r.signal << "\n" << r.err;
    const std::string failed = "[message box] TINTBOX: Cannot write TEXTURED.OVM: File too large.\nThe old file is kept.\n";
    const size_t first = r.err.find(failed);
    ASSERT_NE(first, std::string::npos) << r.err;
    EXPECT_NE(r.err.find(failed, first + failed.size()), std::string::npos) << "the second save\n" << r.err;
    EXPECT_TRUE(Unchanged());
    EXPECT_EQ(testutil::TemporaryFiles(dir_.path(), "TEXTURED.OVM"), std::vector<std::string>{});
  }
}

// A save of a model another user owns keeps its owner, group and permissions where the
// system allows it (root's save); where it does not (an ordinary user's save of a file
// others may write), the file becomes the user's, its permissions kept.
TEST_F(TintboxProgram, SaveKeepsTheOwnerWhereTheSystemAllows) {
  ORVANE_SKIP_WITHOUT_TOOL(geteuid() == 0, "root", "needed to give the model to another user");
  const std::string model = dir_.file("TEXTURED.OVM");
  struct Case {
    const char* who;
    mode_t mode;
    uid_t uid;  // the owner and group after the save
    gid_t gid;
  };
  const Case cases[] = {{"root", 0640, 4242, 4343},
                        {"nobody", 0666, 65534, 65534},
                        {"root", 02664, 4242, 4343},  // set-group-ID and sticky bits are kept too
                        {"root", 01644, 4242, 4343},
                        {"nobody", 02666, 65534, 65534}};  // its own group: nobody may set the bit
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.who << ", mode 0" << std::oct << c.mode);
    std::vector<std::string> prefix;
    std::string binDir = ORVANE_BIN_DIR;
    if (c.uid == 65534) {
      ORVANE_SKIP_WITHOUT_TOOL(std::system("command -v setpriv >/dev/null") == 0, "setpriv", "needed to drop root");
      prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
      // A copy of the program's folder that nobody may read, and a model folder that nobody
      // may write.
      chmod(out_.path().c_str(), 0777);
      chmod(dir_.path().c_str(), 0777);
      binDir = out_.path() + "/bin";
      fs::create_directory(binDir);
      for (const char* f : {"tintbox", "guidata.ovb"})
        fs::copy_file(std::string(ORVANE_BIN_DIR) + "/" + f, binDir + "/" + f, fs::copy_options::overwrite_existing);
      fs::permissions(binDir, fs::perms(0755));
    }
    testutil::WriteFile(model, original_);
    ASSERT_EQ(chown(model.c_str(), 4242, 4343), 0);
    ASSERT_EQ(chmod(model.c_str(), c.mode), 0);
    const Outcome r = RunTintbox(dir_.path(), out_.path(), ChangeAndSave("no"), prefix, binDir);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(Unchanged()) << r.err;
    struct stat st {};
    ASSERT_EQ(stat(model.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.uid);
    EXPECT_EQ(st.st_gid, c.gid);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
  }
}

// A save stopped by any signal that ends the program (Ctrl-C's INT, TERM, a closed
// terminal's HUP, a closed pipe's PIPE, QUIT, USR1, a timer's ALRM, ...) while it writes a
// model leaves the old file whole and no temporary file, and the program ends as the signal
// ends it, under either driver.
class TintboxStoppedSave : public ::testing::TestWithParam<std::tuple<int, std::string>> {};

TEST_P(TintboxStoppedSave, LeavesTheOldFileAndNoTemporaryFile) {
  const auto& [sig, driver] = GetParam();
  if (driver == "yes") ORVANE_SKIP_WITHOUT_TOOL(PL_OpenGLAvailable(), "OpenGL", kNoOpenGL);
  testutil::TempDir dir, out;
  handmodel::WriteLargeModel(dir.path(), "LARGE.OVM", handmodel::kStoppedSaveFaces);
  const std::vector<uint8_t> before = testutil::ReadFile(dir.file("LARGE.OVM"));
  const testutil::ProgramEnd r =
      testutil::SignalDuringSave(Child(dir.path(), out.path(), ChangeAndSave(driver), "LARGE.OVM"), "LARGE.OVM", sig);
  EXPECT_TRUE(r.signalledDuringSave) << r.err;
  EXPECT_EQ(r.signal, sig) << "exit code " << r.code << "\n" << r.err;
  EXPECT_EQ(testutil::TemporaryFiles(dir.path(), "LARGE.OVM"), std::vector<std::string>{});
  EXPECT_EQ(testutil::ReadFile(dir.file("LARGE.OVM")), before);
}

INSTANTIATE_TEST_SUITE_P(Signals, TintboxStoppedSave,
                         ::testing::Combine(::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU),
                                            ::testing::Values(std::string("no"), std::string("yes"))),
                         [](const auto& info) {
                           return std::string(sigabbrev_np(std::get<0>(info.param))) +
                                  (std::get<1>(info.param) == "yes" ? "Direct3D" : "Software");
                         });

// Started with HUP ignored (nohup), the editor keeps it ignored while it saves: a hang-up
// while the save writes changes nothing, the save is whole and the editor goes on (a second
// change and save) to its end, under either driver.
TEST(TintboxNohup, AHangUpDuringTheSaveIsIgnored) {
  for (const std::string& driver : Drivers()) {
    SCOPED_TRACE("Direct3D " + driver);
    testutil::TempDir out;
    EXPECT_TRUE(testutil::IgnoredDuringSave(Child("", out.path(), TwoChangesAndSaves(driver), "LARGE.OVM"),
                                            "LARGE.OVM", SIGHUP,
                                            [](const std::string& folder) {
                                              handmodel::WriteLargeModel(folder, "LARGE.OVM",
                                                                         handmodel::kStoppedSaveFaces);
                                            }));
  }
}

// The model replaced by a folder of its name while the editor has it open (here while the box
// about the texture it could not read waits): the save names the file and the reason, and
// writes nothing, under either driver.
TEST_F(TintboxProgram, SaveOverAFolderSaysWhyAndWritesNothing) {
  const std::string model = dir_.file("TEXTURED.OVM");
  const std::vector<uint8_t> naming = testutil::NameMoreFiles(original_, {"MISSING.PCX"}, {});
  for (const std::string& driver : Drivers()) {
    SCOPED_TRACE("Direct3D " + driver);
    fs::remove_all(model);
    testutil::WriteFile(model, naming);
    testutil::WriteText(out_.file("script.txt"), ChangeAndSave(driver));
    const auto toFolder = [&] {
      fs::remove(model);
      fs::create_directory(model);
    };
    std::string screen;
    const int code = testutil::RunOnTerminal(dir_.path(), {std::string(ORVANE_BIN_DIR) + "/tintbox", "TEXTURED.OVM"},
                                             out_.file("script.txt"),
                                             {{"press Enter for OK: ", "\n", toFolder}, {"press Enter for OK: ", "\n"}},
                                             &screen);
    EXPECT_EQ(code, 0) << screen;
    EXPECT_NE(screen.find("[message box] TINTBOX: Cannot write TEXTURED.OVM: Is a directory.\nNothing was written.\n"),
              std::string::npos)
        << screen;
    EXPECT_TRUE(fs::is_directory(model) && fs::is_empty(model));
    EXPECT_EQ(testutil::TemporaryFiles(dir_.path(), "TEXTURED.OVM"), std::vector<std::string>{});
  }
}

TEST_F(TintboxProgram, UsageAndUnreadableModel) {
  testutil::ProgramRun bare = testutil::ScriptedEditor("tintbox", dir_.path(), out_.path(), "", "");
  bare.args.pop_back();
  bare.env = {"ORVANE_BACKEND=headless"};
  Outcome r = testutil::RunProgram(bare);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("TINTBOX filename.OVM"), std::string::npos);
  // A model that cannot be read: which file and why, under either driver.
  for (const char* answer : {"no", "yes"}) {
    if (std::string(answer) == "yes" && !HaveOpenGL()) continue;
    for (const auto& m : testutil::WriteUnreadableModels(dir_.path(), dir_.file("TEXTURED.OVM"))) {
      SCOPED_TRACE(m.name + " " + answer);
      fs::remove_all(dir_.file("TEXTURED.OVM"));
      if (fs::exists(dir_.file(m.name))) fs::rename(dir_.file(m.name), dir_.file("TEXTURED.OVM"));
      r = RunTintbox(dir_.path(), out_.path(), std::string("answer ") + answer + "\n");
      EXPECT_EQ(r.code, 1);
      EXPECT_NE(r.err.find("[message box] TINTBOX: An error has occurred when loading the OVM file.\nTEXTURED.OVM: " +
                           m.reason + "\n"),
                std::string::npos)
          << r.err;
      testutil::WriteFile(dir_.file("TEXTURED.OVM"), original_);
    }
  }
}

// A name longer than 80 characters is used whole: loaded, shown and saved under that name,
// also one as long as a file name can be (its temporary file beside it takes a shorter name).
TEST_F(TintboxProgram, LongFileNamesAreUsedWhole) {
  std::string current = "TEXTURED.OVM";
  for (const std::string& driver : Drivers()) {
    for (const size_t length : {124, 255}) {
      SCOPED_TRACE(std::to_string(length) + " bytes, Direct3D " + driver);
      const std::string name = std::string(length - 4, 'L') + ".OVM";
      fs::rename(dir_.file(current), dir_.file(name));
      current = name;
      const std::vector<uint8_t> before = testutil::ReadFile(dir_.file(name));
      const auto files = handmodel::FilesIn(dir_.path());
      const Outcome r = RunTintbox(dir_.path(), out_.path(), ChangeAndSave(driver), {}, ORVANE_BIN_DIR, name);
      ASSERT_EQ(r.code, 0) << r.err;
      EXPECT_EQ(r.err.find("Cannot write"), std::string::npos);
      EXPECT_NE(testutil::ReadFile(dir_.file(name)), before);
      EXPECT_FALSE(testutil::FileExists(dir_.file(name.substr(0, 79))));
      EXPECT_EQ(handmodel::FilesIn(dir_.path()), files);
    }
  }
}

// The name after "File:" stays in its room, from x 70 to a gap before the first counter at
// 459: a 248-character name changes no pixel outside it, and fills it to its end; a letter
// the font lacks shows as the '?' a name holding '?' there shows. A save then writes to the
// whole name.
TEST_F(TintboxProgram, FileNameLabelStaysInItsRoom) {
  const std::string longName = std::string(239, 'L') + "_tail.OVM", accented = "mod\xc3\xa8le_\xc3\xbc.OVM";
  ASSERT_EQ(longName.size(), 248u);
  std::string current = "TEXTURED.OVM";
  int shots = 0;
  for (const std::string& driver : Drivers()) {
    SCOPED_TRACE("Direct3D " + driver);
    // Opens the model under `name`, takes a screenshot; with `save`, changes it and saves.
    auto open = [&](const std::string& name, bool save) {
      fs::rename(dir_.file(current), dir_.file(name));
      current = name;
      const std::vector<uint8_t> before = testutil::ReadFile(dir_.file(name));
      const size_t files = handmodel::FilesIn(dir_.path());
      const std::string shot = out_.file("label" + std::to_string(++shots) + ".png");
      Script s;
      s.Line("answer " + driver).Line("wait 3").Move(400, 440).Line("screenshot " + shot);
      if (save) {
        Click(s, MaterialPair(kMethodRow).plus);
        Click(s, kSaveButton).Answer(kSaveLines, true);
      }
      s.Line("key ESCAPE");
      const Outcome r = RunTintbox(dir_.path(), out_.path(), s.text(), {}, ORVANE_BIN_DIR, name);
      EXPECT_EQ(r.code, 0) << r.err;
      EXPECT_EQ(r.err.find("Cannot write"), std::string::npos) << r.err;
      EXPECT_EQ(testutil::ReadFile(dir_.file(name)) != before, save) << name;
      EXPECT_EQ(handmodel::FilesIn(dir_.path()), files);
      return shot;
    };
    const std::string plain = open("TEXTURED.OVM", false);
    const testutil::ScreenBox longBox = testutil::DifferingBox(plain, open(longName, true));
    EXPECT_GE(longBox.x1, kFileNameX);
    EXPECT_LE(longBox.x2, 452) << "a gap of 6 before the first counter";
    EXPECT_GE(longBox.x2, 440) << "the room is filled";
    EXPECT_GE(longBox.y1, 25);
    EXPECT_LE(longBox.y2, 37);
    const std::string standIn = open("mod?le_?.OVM", false);
    EXPECT_TRUE(testutil::DifferingBox(standIn, open(accented, true)).empty());
  }
}

TEST_F(TintboxProgram, EditSessionSavesWhatWasDone) { EditSession("no"); }

// Deleting an entry that faces, materials or distance materials use, then saving: each
// reference to it names the file's first entry of its kind, and every face keeps the u, v
// and shade fractions it was loaded with, whatever the units of the entry it lands on. A
// second save writes the same bytes.
TEST_F(TintboxProgram, DeletingUsedEntriesKeepsEveryFacesMapping) {
  struct Case {
    const char* what;
    int page;  // 0 materials, 1 textures, 2 tables
    int entry;
    const char* question;
  } cases[] = {
      {"STRIPE.PCX", 1, 1, "this texture?"},
      {"GOURTEX", 0, 1, "this material?"},
      {"FARTEX", 0, 2, "this material?"},
      {"GLASS.TAB", 2, 1, "this shade table?"},
  };
  for (const std::string& driver : Drivers()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " deleted, Direct3D " + driver);
      std::vector<uint8_t> saved[2];
      handmodel::FileModel original;
      for (int saves = 1; saves <= 2; ++saves) {
        testutil::TempDir dir;
        handmodel::WriteMappingModel(dir.path(), "MAPPING.OVM");
        original = handmodel::ReadModelFile(testutil::ReadFile(dir.file("MAPPING.OVM")));
        ASSERT_TRUE(original.ok);
        Script s;
        s.Line("answer " + driver).Line("wait 3");
        if (c.page != 0) Click(s, kPageTabs[c.page]);
        for (int i = 0; i < c.entry; ++i) Click(s, kNumberPair.plus);
        Click(s, kDeleteButton).Answer({"Are you sure you want to DELETE", c.question}, true);
        for (int i = 0; i < saves; ++i) Click(s, kSaveButton).Answer(kSaveLines, true);
        s.Line("key ESCAPE");
        const Outcome r = RunTintbox(dir.path(), out_.path(), s.text(), {}, ORVANE_BIN_DIR, "MAPPING.OVM");
        ASSERT_EQ(r.code, 0) << r.err;
        saved[saves - 1] = testutil::ReadFile(dir.file("MAPPING.OVM"));
      }
      EXPECT_TRUE(saved[0] == saved[1]) << "a second save wrote other bytes";
      const handmodel::FileModel now = handmodel::ReadModelFile(saved[0]);
      ASSERT_TRUE(now.ok);
      // A reference by name as the file had it; the deleted entry's is the first entry's.
      auto named = [&](const std::string& name, const std::string& first) { return name == c.what ? first : name; };
      std::vector<std::string> materials;
      for (const auto& m : original.materials)
        if (m.name != c.what) materials.push_back(m.name);
      ASSERT_EQ(now.materials.size(), materials.size());
      for (size_t i = 0; i < materials.size(); ++i) {
        SCOPED_TRACE(materials[i]);
        const handmodel::FileMaterial& m = now.materials[i];
        const handmodel::FileMaterial* was = nullptr;
        for (const auto& o : original.materials)
          if (o.name == m.name) was = &o;
        ASSERT_NE(was, nullptr) << m.name;
        EXPECT_EQ(now.TextureOf(m), named(original.TextureOf(*was), now.textures[0]));
        EXPECT_EQ(now.TableOf(m), named(original.TableOf(*was), now.tables[0]));
        EXPECT_EQ(m.shades, was->shades);
        for (int k = 0; k < 4; ++k)
          EXPECT_EQ(now.MaterialOf(m.mips[k]), named(original.MaterialOf(was->mips[k]), now.materials[0].name)) << k;
      }
      ASSERT_EQ(now.faces.size(), original.faces.size());
      for (size_t i = 0; i < now.faces.size(); ++i) {
        SCOPED_TRACE("face " + std::to_string(i));
        const handmodel::FileFace &a = original.faces[i], &b = now.faces[i];
        EXPECT_EQ(now.MaterialOf(b.material), named(original.MaterialOf(a.material), now.materials[0].name));
        EXPECT_EQ(now.MaterialOf(b.back), named(original.MaterialOf(a.back), now.materials[0].name));
        for (int k = 0; k < 9; ++k) EXPECT_EQ(b.values[k], a.values[k]) << "value " << k;
      }
    }
  }
}

// Stepping a material's shades and its texture changes the material, not the mapping of the
// faces that use it: they keep the fractions of the file.
TEST_F(TintboxProgram, EditingAMaterialKeepsItsFacesMapping) {
  for (const std::string& driver : Drivers()) {
    SCOPED_TRACE("Direct3D " + driver);
    testutil::TempDir dir;
    handmodel::WriteMappingModel(dir.path(), "MAPPING.OVM");
    const handmodel::FileModel was = handmodel::ReadModelFile(testutil::ReadFile(dir.file("MAPPING.OVM")));
    Script s;
    s.Line("answer " + driver).Line("wait 3");
    Click(s, kNumberPair.plus);  // GOURTEX
    Click(s, MaterialPair(kShadesRow).plus);
    Click(s, MaterialPair(kTextureRow).minus);  // STRIPE.PCX (128 x 32) to T64.PCX (64 x 64)
    Click(s, kSaveButton).Answer(kSaveLines, true);
    const handmodel::FileModel now = SavedModel(dir, "MAPPING.OVM", s);
    ASSERT_TRUE(now.ok);
    ASSERT_EQ(now.materials.size(), 3u);
    EXPECT_EQ(now.materials[1].shades, 17);
    EXPECT_EQ(now.TextureOf(now.materials[1]), "T64.PCX");
    ASSERT_EQ(now.faces.size(), was.faces.size());
    for (size_t i = 0; i < was.faces.size(); ++i)
      for (int k = 0; k < 9; ++k) EXPECT_EQ(now.faces[i].values[k], was.faces[i].values[k]) << i << " " << k;
  }
}

// Faces of a material without a texture, or without shades, keep the u, v and shades of the
// file, though the software driver has no texels or shades to hold them in: through two saves
// without an edit, and when the material gets a texture (a new one in its empty slot) and
// shades before the save.
TEST_F(TintboxProgram, FacesWithoutTextureOrShadesKeepTheirMapping) {
  for (const std::string& driver : Drivers()) {
    for (const bool edited : {false, true}) {
      SCOPED_TRACE(std::string(edited ? "texture and shades given" : "no edit") + ", Direct3D " + driver);
      testutil::TempDir dir;
      handmodel::WriteUntexturedModel(dir.path(), "PLAIN.OVM");
      const handmodel::FileModel was = handmodel::ReadModelFile(testutil::ReadFile(dir.file("PLAIN.OVM")));
      ASSERT_TRUE(was.ok);
      Script s;
      s.Line("answer " + driver).Line("wait 3");
      if (edited) {
        Click(s, kPageTabs[1]);
        Click(s, kAddButton).Answer({"Are you sure you want to ADD", "a new texture?"}, true);
        Click(s, kEditButton).Line("key END").Line("key BACK BACK BACK").Line("type t64.pcx").Line("key RETURN");
        Click(s, kPageTabs[0]);
        Click(s, kNumberPair.plus);  // NOSHADE
        Click(s, MaterialPair(kShadesRow).plus);
      }
      Click(s, kSaveButton).Answer(kSaveLines, true);
      s.Line("wait 3");
      Click(s, kSaveButton).Answer(kSaveLines, true);
      const handmodel::FileModel now = SavedModel(dir, "PLAIN.OVM", s);
      ASSERT_TRUE(now.ok);
      ASSERT_EQ(now.materials.size(), 2u);
      if (edited) {
        EXPECT_EQ(now.textures, std::vector<std::string>{"t64.pcx"});
        EXPECT_EQ(now.TextureOf(now.materials[0]), "t64.pcx");
        EXPECT_EQ(now.materials[1].shades, 1);
      }
      ASSERT_EQ(now.faces.size(), was.faces.size());
      for (size_t i = 0; i < was.faces.size(); ++i)
        for (int k = 0; k < 9; ++k) EXPECT_EQ(now.faces[i].values[k], was.faces[i].values[k]) << i << " " << k;
    }
  }
}

// A model whose textures, materials or shade tables do not all fit the engine's tables is
// refused whole, naming the file, what it holds and the limit; one at every limit opens and
// saves everything it holds.
TEST_F(TintboxProgram, ModelsBeyondTheTablesAreRefused) {
  Script s;
  Click(s, kSaveButton).Answer(kSaveLines, true);
  s.Line("key ESCAPE");
  handmodel::ExpectManyItemsHandled(
      Drivers(),
      [&](const std::string& folder, const std::string& driver) {
        const Outcome r = RunTintbox(folder, out_.path(), "answer " + driver + "\nwait 3\n" + s.text(), {},
                                     ORVANE_BIN_DIR, "MANY.OVM");
        return handmodel::Run{r.code, r.err};
      },
      [](const std::vector<uint8_t>& written, const std::vector<uint8_t>& saved) {
        const handmodel::FileModel was = handmodel::ReadModelFile(written);
        const handmodel::FileModel now = handmodel::ReadModelFile(saved);
        ASSERT_TRUE(now.ok);
        EXPECT_EQ(now.textures, was.textures);
        EXPECT_EQ(now.tables, was.tables);
        ASSERT_EQ(now.materials.size(), was.materials.size());
        for (size_t i = 0; i < was.materials.size(); ++i) {
          EXPECT_EQ(now.materials[i].name, was.materials[i].name);
          EXPECT_EQ(now.TextureOf(now.materials[i]), was.TextureOf(was.materials[i]));
          EXPECT_EQ(now.TableOf(now.materials[i]), was.TableOf(was.materials[i]));
        }
      });
}

// A model with a length field that disagrees with the chunks is refused, naming the file, the
// chunk and the byte, and a save cannot be reached: every file stays as it was. The same model
// undamaged opens and saves whole.
class TintboxDamaged : public TintboxProgram, public testing::WithParamInterface<std::string> {};

TEST_P(TintboxDamaged, ModelsAreRefusedAndKept) {
  Script s;
  Click(s, kSaveButton).Answer(kSaveLines, true);
  s.Line("key ESCAPE");
  const auto run = [&](const std::string& folder, const std::string& driver) {
    const Outcome r =
        RunTintbox(folder, out_.path(), "answer " + driver + "\nwait 3\n" + s.text(), {}, ORVANE_BIN_DIR, "DAMAGED.OVM");
    return handmodel::Run{r.code, r.err};
  };
  handmodel::ExpectDamagedRow(Drivers(), "TINTBOX", run, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, TintboxDamaged, testing::ValuesIn(handmodel::DamagedModelRows()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return handmodel::DamagedTestName(info.param);
                         });

// The same under the Direct3D driver: the faces are held as floats in memory and the file
// reads back the same.
TEST_F(TintboxProgram, EditSessionUnderDirect3D) {
  ORVANE_SKIP_WITHOUT_TOOL(PL_OpenGLAvailable(), "OpenGL", kNoOpenGL);
  EditSession("yes");
}

// Models of unusual make (materials ahead of the names they use, names beyond the records,
// distance materials of a back material and nested ones, and with the distance flag off,
// sprite flags on segments too small for sprites, names alike in what the records hold, an
// empty name, one name twice), each page looked at and saved: every name, every reference,
// every segment's flags and every face as the file means them, every texture and table read by
// its whole name. A long name renamed is saved as typed, also to another name that fills the
// record, the others still whole.
TEST_F(TintboxProgram, SavingKeepsWhatEveryNameAndReferenceMeans) {
  for (const std::string& driver : Drivers()) {
    for (const handmodel::KeptModel& m : handmodel::kKeptModels) {
      SCOPED_TRACE(std::string(m.what) + ", Direct3D " + driver);
      testutil::TempDir dir;
      m.write(dir.path(), m.file);
      const handmodel::FileModel was = handmodel::ReadModelFile(testutil::ReadFile(dir.file(m.file)));
      Script s;
      s.Line("answer " + driver).Line("wait 3");
      Click(s, kNumberPair.plus);
      Click(s, kPageTabs[1]);
      Click(s, kPageTabs[2]);
      Click(s, kPageTabs[0]);
      Click(s, kSaveButton).Answer(kSaveLines, true);
      std::string err;
      handmodel::ExpectSavedAsMeant(was, SavedModel(dir, m.file, s, &err));
      EXPECT_EQ(err.find("Cannot read"), std::string::npos) << err;
    }
    const struct {
      const char* keys;  // after END
      size_t kept;       // characters of the record's name left before the "x"
    } renames[] = {{"key BACK BACK BACK BACK", 14}, {"key BACK", 17}};
    for (const auto& rename : renames) {
      SCOPED_TRACE("long material name renamed to " + std::to_string(rename.kept + 1) + " characters, Direct3D " +
                   driver);
      testutil::TempDir dir;
      handmodel::WriteLongNamesModel(dir.path(), "LONG.OVM");
      Script s;
      s.Line("answer " + driver).Line("wait 3");
      Click(s, kEditButton).Line("key END").Line(rename.keys).Line("type x").Line("key RETURN");
      Click(s, kSaveButton).Answer(kSaveLines, true);
      const handmodel::FileModel now = SavedModel(dir, "LONG.OVM", s);
      ASSERT_TRUE(now.ok);
      ASSERT_EQ(now.materials.size(), 1u);
      EXPECT_EQ(now.materials[0].name, handmodel::kLongMaterialName.substr(0, rename.kept) + "x");  // as typed
      EXPECT_EQ(now.name, handmodel::kLongModelName);
      EXPECT_EQ(now.segmentNames, std::vector<std::string>{handmodel::kLongSegmentName});
      EXPECT_EQ(now.textures, std::vector<std::string>{handmodel::kLongTextureName});
      EXPECT_EQ(now.tables, std::vector<std::string>{handmodel::kLongTableName});
    }
  }
}

// A model of values the drivers' units cannot hold (off the grid, far outside 0..1, NaN and
// infinities, shades of 0-shade materials, faces whose other material reads what their own
// cannot hold), opened and saved twice without an edit: the file comes back byte for byte.
TEST_F(TintboxProgram, SavesEveryValueAsTheFileHasIt) {
  for (const std::string& driver : Drivers()) {
    SCOPED_TRACE("Direct3D " + driver);
    testutil::TempDir dir;
    handmodel::WriteUnheldValuesModel(dir.path(), "UNHELD.OVM");
    const std::vector<uint8_t> written = testutil::ReadFile(dir.file("UNHELD.OVM"));
    Script s;
    s.Line("answer " + driver).Line("wait 3");
    Click(s, kSaveButton).Answer(kSaveLines, true);
    s.Line("wait 3");
    Click(s, kSaveButton).Answer(kSaveLines, true);
    ASSERT_TRUE(SavedModel(dir, "UNHELD.OVM", s).ok);
    EXPECT_TRUE(testutil::ReadFile(dir.file("UNHELD.OVM")) == written);
  }
}

// A file that names a texture, a shade table and a material twice fills fewer entries than it
// numbers: the counts are of the tables, so no "+" reaches an entry nobody filled, and the
// save keeps what the user saw (or changed).
TEST_F(TintboxProgram, CountsAreOfTheTablesNotOfTheFile) {
  using handmodel::FileMaterial;
  using handmodel::FileModel;
  const struct {
    int number;  // material number "+" clicks from A: 1 B, 2 C
    int row;     // then that row's "+"
    const char* material;
    std::string (*read)(const FileModel&, const FileMaterial&);
    const char* saved;
  } cases[] = {
      {3, kShadesRow, "C", [](const FileModel&, const FileMaterial& m) { return std::to_string(m.shades); }, "9"},
      {1, kTextureRow, "B", [](const FileModel& f, const FileMaterial& m) { return f.TextureOf(m); }, "B.PCX"},
      {1, kTableRow, "B", [](const FileModel& f, const FileMaterial& m) { return f.TableOf(m); }, "T.TAB"},
      {2, kMipMaterialRow, "C", [](const FileModel& f, const FileMaterial& m) { return f.MaterialOf(m.mips[0]); },
       "C"},
  };
  for (const std::string& driver : Drivers()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.number) + " materials on, row " + std::to_string(c.row) + ", Direct3D " + driver);
      testutil::TempDir dir;
      handmodel::WriteRepeatedNamesModel(dir.path(), "REPEATED.OVM");
      Script s;
      s.Line("answer " + driver).Line("wait 3");
      for (int i = 0; i < c.number; ++i) Click(s, kNumberPair.plus);
      Click(s, MaterialPair(c.row).plus);
      Click(s, kSaveButton).Answer(kSaveLines, true);
      const FileModel now = SavedModel(dir, "REPEATED.OVM", s);
      ASSERT_TRUE(now.ok);
      EXPECT_EQ(now.textures, (std::vector<std::string>{"A.PCX", "B.PCX"}));
      EXPECT_EQ(now.tables, (std::vector<std::string>{"S.TAB", "T.TAB"}));
      std::vector<std::string> names;
      for (const FileMaterial& m : now.materials) names.push_back(m.name);
      ASSERT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
      EXPECT_EQ(c.read(now, now.materials[c.material[0] - 'A']), c.saved);
    }
  }
}

// The name entry holds at most 12 characters, also for a longer name from the file: it starts
// as the name's first 12, keys that would go beyond them type nothing, and an entry left as
// it was keeps the whole name. The save writes what the entry made, or the file's name.
TEST_F(TintboxProgram, NameEntryHoldsTwelveCharactersOfALongName) {
  const std::string texture = handmodel::LongFileName(".PCX"), table = handmodel::LongFileName(".TAB");
  const struct {
    int page;  // 1 textures, 2 tables
    const char* keys;
    std::string saved;
  } cases[] = {
      {1, "key END\ntype X\nkey RETURN", texture},
      {1, "key HOME\ntype N\nkey RETURN", "nBCDEFGHIJKL"},
      {1, "key END\nkey BACK\ntype X\nkey RETURN", "ABCDEFGHIJKx"},
      {2, "key END\nkey INSERT\ntype X\nkey RETURN", table},
      {2, "key RIGHT\nkey DELETE\nkey END\ntype XY\nkey RETURN", "ACDEFGHIJKLx"},
  };
  for (const std::string& driver : Drivers()) {
    for (const auto& c : cases) {
      std::string keys = c.keys;
      std::replace(keys.begin(), keys.end(), '\n', ';');
      SCOPED_TRACE(keys + " on page " + std::to_string(c.page) + ", Direct3D " + driver);
      testutil::TempDir dir;
      handmodel::WriteLongFileNamesModel(dir.path(), "LONG.OVM");
      Script s;
      s.Line("answer " + driver).Line("wait 3");
      Click(s, kPageTabs[c.page]);
      Click(s, kEditButton).Line(c.keys);
      Click(s, kSaveButton).Answer(kSaveLines, true);
      const handmodel::FileModel now = SavedModel(dir, "LONG.OVM", s);
      ASSERT_TRUE(now.ok);
      EXPECT_EQ(now.textures, std::vector<std::string>{c.page == 1 ? c.saved : texture});
      EXPECT_EQ(now.tables, std::vector<std::string>{c.page == 2 ? c.saved : table});
    }
  }
}

// Started from another folder with the model named by its path, the editor reads the
// textures and shade tables beside the model, and the save keeps their names as the file has
// them; a shade table in neither place is reported naming both. Under either driver.
TEST(BesideTheModel, FilesAreFoundFromAnotherFolder) {
  for (const std::string& driver : Drivers()) {
    SCOPED_TRACE("Direct3D " + driver);
    testutil::TempDir dir, out;
    const std::string models = dir.file("my models");
    fs::create_directory(models);
    tintboxtest::CopySample(models);
    const handmodel::FileModel was = handmodel::ReadModelFile(testutil::ReadFile(models + "/TEXTURED.OVM"));
    Script s;
    s.Line("answer " + driver).Line("wait 3");
    Click(s, kSaveButton).Answer(kSaveLines, true);
    s.Line("key ESCAPE");
    Outcome r = RunTintbox(dir.path(), out.path(), s.text(), {}, ORVANE_BIN_DIR, "my models/TEXTURED.OVM");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("Cannot read"), std::string::npos) << r.err;
    const handmodel::FileModel now = handmodel::ReadModelFile(testutil::ReadFile(models + "/TEXTURED.OVM"));
    EXPECT_EQ(now.textures, was.textures);
    EXPECT_EQ(now.tables, was.tables);

    fs::remove(models + "/GLASS.TAB");
    r = RunTintbox(dir.path(), out.path(), "answer " + driver + "\nwait 3\nkey ESCAPE\n", {}, ORVANE_BIN_DIR,
                   "my models/TEXTURED.OVM");
    EXPECT_NE(r.err.find("Cannot read shade table GLASS.TAB: missing in the working folder " +
                         fs::canonical(dir.path()).string() + " and beside the model in my models\n"),
              std::string::npos)
        << r.err;
  }
}

// The timer held up as on a busy machine pays the ticks it owes in one batch just as each
// wait begins (the editor built with its timer held up): the right button held on the render
// method's "+" still steps once a 3-tick wait, not on every other poll. Polls come every 20 ms
// (a wait for the timer's next tick times out), so a 3-tick wait takes three of them: 31 polls
// held make at most 8 steps. A left click of four polls makes one.
TEST(LateTimer, TheRightButtonRepeatsAtItsRate) {
  for (const std::string& driver : Drivers()) {
    SCOPED_TRACE("Direct3D " + driver);
    testutil::TempDir dir, out;
    tintboxtest::CopySample(dir.path());
    const GUI_Box plus = MaterialPair(kMethodRow).plus;
    Script s;
    s.Line("answer " + driver).Line("wait 3");
    s.Hold(X(plus), Y(plus), "L", 3).Line("wait 12");
    s.Hold(X(plus), Y(plus), "R", 30).Line("wait 12");
    Click(s, kSaveButton).Answer(kSaveLines, true);
    s.Line("key ESCAPE");
    const Outcome r = RunTintbox(dir.path(), out.path(), s.text(), {}, latetimer::EditorFolder(out, "tintbox"));
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    // The first material's render method (CRATE's, 8 in the sample).
    const std::vector<uint8_t> saved = testutil::ReadFile(dir.file("TEXTURED.OVM"));
    std::string error;
    int32_t method = -1;
    for (const ovmtest::Chunk& c : ovmtest::WalkChunks(saved, &error))
      if (c.id == 0x2102 && method < 0) method = ovmtest::I32At(saved, c.offset + 6);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_GE(method, 8 + 1 + 2) << "a left step and right steps";
    EXPECT_LE(method, 8 + 1 + 8);
  }
}

// With the timer on time, the right button held on a "+" steps at the row's rate: on every
// tick for the base colour, every 3 ticks for the render method, however long the redraw
// after each step took (the wait ends on the timer's tick, not a whole period after the
// redraw). The editor keeps time by the script's steps, two to a tick, so that a busy machine
// changes nothing: a poll a pass, then the wait's polls up to its tick.
TEST(OnTimeTimer, TheRightButtonRepeatsAtItsRate) {
  const struct {
    int row;
    uint16_t chunk;  // of the first material's value: base colour (8 bits) or render method (32)
    int ticks;       // between steps
  } rows[] = {
      {kBaseColorRow, 0x2104, 1},
      {kMethodRow, 0x2102, 3},
  };
  constexpr int kHeld = 120;  // steps: 60 ticks
  for (const std::string& driver : Drivers()) {
    for (const auto& row : rows) {
      SCOPED_TRACE("every " + std::to_string(row.ticks) + " ticks, Direct3D " + driver);
      testutil::TempDir dir, out;
      tintboxtest::CopySample(dir.path());
      const std::vector<uint8_t> before = testutil::ReadFile(dir.file("TEXTURED.OVM"));
      const GUI_Box plus = MaterialPair(row.row).plus;
      Script s;
      s.Line("answer " + driver).Line("wait 3");
      s.Hold(X(plus), Y(plus), "R", kHeld - 1).Line("wait 12");
      Click(s, kSaveButton).Answer(kSaveLines, true);
      s.Line("key ESCAPE");
      const Outcome r = RunTintbox(dir.path(), out.path(), s.text(), {}, latetimer::EditorFolder(out, "tintbox", "stepped"));
      ASSERT_EQ(r.code, 0) << r.out << r.err;
      const auto value = [&row](const std::vector<uint8_t>& bytes) {
        std::string error;
        for (const ovmtest::Chunk& c : ovmtest::WalkChunks(bytes, &error))
          if (c.id == row.chunk) return row.chunk == 0x2104 ? bytes[c.offset + 6] : ovmtest::I32At(bytes, c.offset + 6);
        return -1;
      };
      const int32_t steps = value(testutil::ReadFile(dir.file("TEXTURED.OVM"))) - value(before);
      // The press steps at once, then one step every `ticks` of the hold's 60.
      EXPECT_GE(steps, 60 / row.ticks) << "a wait a period too long makes 2/3 of them, or 3/4";
      EXPECT_LE(steps, 60 / row.ticks + 1);
    }
  }
}

}  // namespace
