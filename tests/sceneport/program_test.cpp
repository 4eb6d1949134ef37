// The sceneport program itself, run as a user runs it, in a folder of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/ov_driver.h"
#include "engine/ov_material.h"
#include "engine/ov_model.h"
#include "engine/ov_ovm_reader.h"
#include "engine/ov_ovm_writer.h"
#include "lwo/lwob.h"
#include "support/dead_display.h"
#include "support/hand_models.h"
#include "support/program_run.h"
#include "support/required_tool.h"
#include "support/stopped_save.h"
#include "support/terminal_run.h"
#include "support/owned_model.h"
#include "support/test_util.h"
#include "tools/sceneport/sceneport.h"
#include "whole_model.h"

namespace {

namespace fs = std::filesystem;

using Outcome = testutil::ProgramEnd;

// Runs the program in `dir` with the arguments; standard input is not a terminal, so a message
// box without a scripted answer takes the safe answer. `prefix` goes before the program (a
// command that runs it as another user).
Outcome Sceneport(const std::string& dir, const std::vector<std::string>& args, const std::string& script = "",
                  const std::vector<std::string>& prefix = {}) {
  testutil::ProgramRun run = testutil::SceneportRun(dir, args, script);
  run.args.insert(run.args.begin(), prefix.begin(), prefix.end());
  return testutil::RunProgram(run);
}

// A folder holding a copy of the bundled sample.
struct SampleDir {
  testutil::TempDir dir;
  SampleDir() {
    fs::copy(std::string(ORVANE_SOURCE_DIR) + "/samples", dir.path(), fs::copy_options::recursive);
  }
  std::string path() const { return dir.path(); }
};

TEST(Program, ConvertsTheBundledSample) {
  SampleDir d;
  const Outcome r = Sceneport(d.path(), {"sample.lws", "SAMPLE.OVM"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out.rfind("SCENEPORT Utility    version 2.5\n", 0), 0u) << r.out;

  // Read it back (software driver units; the sample names no textures).
  ASSERT_EQ(OV_AllocMaterials(512), 0);
  testutil::ScopedChdir cd(d.path());
  const testutil::ModelPtr m(OV_LoadOVM("SAMPLE.OVM", 0));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->segmentCount, 4);
  const char* names[] = {"Objects\\base.lwo", "Objects\\tower.lwo", "Spinner", "Objects\\pyramid.lwo"};
  const int keys[] = {2, 1, 3, 2};
  const int faces[] = {12, 16, 0, 6};
  for (int i = 0; i < 4; ++i) {
    const OV_Segment& s = m->segments[i];
    EXPECT_STREQ(s.name, names[i]);
    EXPECT_EQ(s.rotationKeyCount, keys[i]) << i;
    EXPECT_EQ(s.positionKeyCount, keys[i]) << i;
    EXPECT_EQ(s.scaleKeyCount, keys[i]) << i;
    EXPECT_EQ(s.faceCount, faces[i]) << i;
  }
  // Hierarchy: the tower hangs from the base, the pyramid from the spinning null object.
  EXPECT_EQ(m->segments[0].firstChild, &m->segments[1]);
  EXPECT_EQ(m->segments[1].parent, &m->segments[0]);
  EXPECT_EQ(m->segments[2].firstChild, &m->segments[3]);
  EXPECT_EQ(m->segments[1].flags & 0x2u, 0x2u);
  EXPECT_EQ(m->segments[2].flags & 0x200u, 0x200u);
  EXPECT_FLOAT_EQ(m->segments[1].pivot[1], -0.5f);
  EXPECT_FLOAT_EQ(m->segments[1].localMatrix[13], 1.5f);
  // Spinner's second key turns it by heading 180: a half turn about y.
  EXPECT_NEAR(std::fabs(m->segments[2].rotationKeys[1].rotation[1]), 1.0f, 1e-5);
  // The camera with its two keys, aimed at the first object.
  ASSERT_NE(OV_CameraList, nullptr);
  const OV_Camera& c = *OV_CameraList;
  EXPECT_EQ(c.keyCount, 2);
  EXPECT_EQ(c.targetIndex, 0);
  EXPECT_EQ(c.flags, 0x5);
  EXPECT_FLOAT_EQ(c.keys[1].position[0], 6.0f);
  EXPECT_EQ(c.keys[1].header.frame, 60);
  // Every surface of the three objects became a material; the roof is two-sided.
  for (const char* surface : {"BASE_SIDES", "BASE_TOP", "TOWER_WALL", "N1ST_FLOOR", "ROOF", "PYRAMID_FACES"})
    EXPECT_GE(OV_FindMaterial(surface), 0) << surface;
  const OV_Segment& tower = m->segments[1];
  EXPECT_EQ(tower.faces[tower.faceCount - 1].flags, 0x6);
}

TEST(Program, WritesTheFileThatTheWholeModelMakes) {
  // The program writes each object as soon as it is read; converted here whole in memory,
  // the sample makes the same bytes.
  SampleDir d;
  const Outcome r = Sceneport(d.path(), {"sample.lws", "SAMPLE.OVM", "-s", "2"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  testutil::ScopedChdir cd(d.path());
  ASSERT_EQ(OV_AllocMaterials(512), 0);
  scalefactor = 2.0f;
  std::vector<uint8_t> whole;
  ASSERT_TRUE(BuildWholeModelFile("sample.lws", &whole));
  EXPECT_EQ(testutil::ReadFile("SAMPLE.OVM"), whole);
}

// An output name as long as a file name can be is written like any other (the temporary
// file beside it takes a shorter name), over an old file of that name too.
TEST(Program, WritesUnderTheLongestFileName) {
  SampleDir d;
  const std::string name = std::string(251, 'S') + ".OVM";
  ASSERT_EQ(Sceneport(d.path(), {"sample.lws", "SHORT.OVM"}).code, 0);
  const std::vector<uint8_t> expected = testutil::ReadFile(d.path() + "/SHORT.OVM");
  // The folder's files but the run's own records.
  auto files = [&] {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(d.path())) names.insert(e.path().filename().string());
    for (const char* record : {"stdout.txt", "stderr.txt", "answers.txt"}) names.erase(record);
    return names;
  };
  std::set<std::string> after = files();
  after.insert(name);
  for (const char* answers : {"", "answer ok\n"}) {
    SCOPED_TRACE(*answers ? "over the old file" : "a new file");
    const Outcome r = Sceneport(d.path(), {"sample.lws", name}, answers);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(testutil::ReadFile(d.path() + "/" + name) == expected);
    EXPECT_EQ(files(), after);
  }
}

TEST(Program, OptionsScaleAndExistingFileAnsweredCancel) {
  SampleDir d;
  const std::string out = d.path() + "/SAMPLE.OVM";
  testutil::WriteText(out, "keep me");
  // No scripted answer and no terminal: the question takes Cancel and nothing is written.
  Outcome r = Sceneport(d.path(), {"sample.lws", "SAMPLE.OVM", "-s", "2.5"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(testutil::ReadText(out), "keep me");
  EXPECT_NE(r.err.find("MESHPORT"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("The file already exists! Overwrite?"), std::string::npos) << r.err;
  // Answered OK, it is overwritten; the scale is reported.
  r = Sceneport(d.path(), {"sample.lws", "SAMPLE.OVM", "-s", "2.5"}, "answer ok\n");
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Scaling Factor: 2.500000\n"), std::string::npos) << r.out;
  EXPECT_NE(testutil::ReadText(out), "keep me");
}

// Runs the program on a terminal of its own, as a person at a machine without a display
// would, and types `typed` once the question is asked. Returns the exit code.
int OnTerminal(const std::string& dir, const std::string& typed, std::string* screen,
               const std::vector<std::string>& environment = {}) {
  return testutil::RunOnTerminal(dir, {std::string(ORVANE_BIN_DIR) + "/sceneport", "sample.lws", "SAMPLE.OVM"}, "",
                                 {{"OK or Cancel: ", typed}}, screen, environment);
}

TEST(Program, OverwriteQuestionAnsweredOnTheTerminal) {
  SampleDir d;
  const std::string out = d.path() + "/SAMPLE.OVM";
  testutil::WriteText(out, "keep me");
  std::string screen;
  EXPECT_EQ(OnTerminal(d.path(), "cancel\n", &screen), 1) << screen;
  EXPECT_NE(screen.find("The file already exists! Overwrite?"), std::string::npos) << screen;
  EXPECT_EQ(testutil::ReadText(out), "keep me");
  screen.clear();
  EXPECT_EQ(OnTerminal(d.path(), "ok\n", &screen), 0) << screen;
  EXPECT_NE(screen.find("[message box] -> OK (answered on the terminal)"), std::string::npos) << screen;
  EXPECT_NE(testutil::ReadText(out), "keep me");
}

// The question is asked on the terminal where the headless back end runs for want of a
// display, a display that cannot be reached too; where it was asked for (tests, scripts)
// nobody is there to answer, and the safe answer is taken even on a terminal.
TEST(Program, OverwriteQuestionOnATerminalIsAskedOnlyWhereHeadlessWasNotAskedFor) {
  const std::string dead = testutil::DeadXDisplay();
  ASSERT_FALSE(dead.empty()) << "no free X display number";
  struct Case {
    const char* how;
    std::vector<std::string> environment;
    bool asked;
  } cases[] = {
      {"a display that cannot be reached", {"DISPLAY=" + dead, "XDG_RUNTIME_DIR=/nonexistent"}, true},
      {"the headless back end asked for", {"ORVANE_BACKEND=headless"}, false},
      {"the headless back end asked for, a display named", {"ORVANE_BACKEND=headless", "DISPLAY=" + dead}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    SampleDir d;
    const std::string out = d.path() + "/SAMPLE.OVM";
    testutil::WriteText(out, "keep me");
    std::string screen;
    const int code = OnTerminal(d.path(), "ok\n", &screen, c.environment);
    EXPECT_EQ(screen.find("OK or Cancel: ") != std::string::npos, c.asked) << screen;
    if (c.asked) {
      EXPECT_EQ(code, 0) << screen;
      EXPECT_NE(screen.find("[message box] -> OK (answered on the terminal)\n"), std::string::npos) << screen;
      EXPECT_NE(testutil::ReadText(out), "keep me");
    } else {
      EXPECT_EQ(code, 1) << screen;
      EXPECT_NE(screen.find("[message box] -> Cancel (no scripted answer: safe answer taken)\n"), std::string::npos)
          << screen;
      EXPECT_EQ(testutil::ReadText(out), "keep me");
    }
  }
}

TEST(Program, BadCommandLinesShowTheUsage) {
  SampleDir d;
  for (const char* args : {"", "sample.lws", "sample.lws OUT.OVM -s"}) {
    const Outcome r = Sceneport(d.path(), testutil::Words(args));
    EXPECT_EQ(r.code, 1) << args;
    EXPECT_NE(r.err.find("SCENEPORT file.lws file.OVM [options]"), std::string::npos) << args << ": " << r.err;
    EXPECT_FALSE(testutil::FileExists(d.path() + "/OUT.OVM")) << args;
  }
}

TEST(Program, FailuresEndWithCodeOne) {
  SampleDir d;
  Outcome r = Sceneport(d.path(), {"sample.lws", "missing/OUT.OVM"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("Cannot write missing/OUT.OVM: No such file or directory.\nNothing was written.\n"),
            std::string::npos)
      << r.out;
  r = Sceneport(d.path(), {"absent.lws", "OUT.OVM"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("Cannot open LWS file.\n"), std::string::npos) << r.out;
  fs::remove(d.path() + "/objects/tower.lwo");
  r = Sceneport(d.path(), {"sample.lws", "OUT.OVM"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("Cannot find Objects\\tower.lwo.\nthe file does not open\n"), std::string::npos) << r.out;
  EXPECT_FALSE(testutil::FileExists(d.path() + "/OUT.OVM"));
  // A name from the root is looked for there (and by its bare name beside the scene), not
  // under the scene's folder.
  fs::create_directories(d.path() + "/scenes/orvane-absent");
  fs::copy_file(d.path() + "/objects/base.lwo", d.path() + "/scenes/orvane-absent/x.lwo");
  testutil::WriteText(d.path() + "/scenes/abs.lws", "LWSC\n1\n\nLoadObject /orvane-absent/x.lwo\n");
  r = Sceneport(d.path(), {"scenes/abs.lws", "OUT.OVM"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("Cannot find /orvane-absent/x.lwo.\n"), std::string::npos) << r.out;
}

// Every file under the folder with its contents, but the run's own records.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  return testutil::FolderSnapshot(dir, {"stdout.txt", "stderr.txt", "answers.txt"});
}

TEST(Program, WrongInputIsRefusedNamingTheFileAndTheReason) {
  // A wrong command line: what was wrong, and on the next line the usage text.
  auto usage = [](const std::string& reason) {
    return reason + "\nSCENEPORT Utility    version 2.5\nConverts LightWave scenes and objects into one Orvane "
                    "model file\n\nUsage: \nSCENEPORT file.lws file.OVM [options]";
  };
  const std::string lwo2 = std::string("FORM\0\0\0\x04LWO2", 12);
  struct Case {
    const char* what;
    std::string args;
    std::string answers;  // scripted message-box answers
    std::string out;      // expected on standard output, or
    std::string err;      // on standard error
  } cases[] = {
      {"empty scene", "empty.lws OUT.OVM", "", "Error in empty.lws: the file is empty, not a LightWave scene", ""},
      {"text as the scene", "notes.txt OUT.OVM", "", "Error in notes.txt, line 1: not a LightWave scene (one starts with LWSC)", ""},
      {"binary as the scene", "objects/base.lwo OUT.OVM", "", "Error in objects/base.lwo, line 1: not a LightWave scene", ""},
      {"folder as the scene", "objects OUT.OVM", "", "Cannot open LWS file.\nobjects: Is a directory\n", ""},
      {"missing scene", "absent.lws OUT.OVM", "", "Cannot open LWS file.\nabsent.lws: No such file or directory\n", ""},
      {"no objects", "none.lws OUT.OVM", "", "Error in none.lws: the scene holds no object", ""},
      {"version 3", "v3.lws OUT.OVM", "",
       "Error in v3.lws, line 2: the scene has format version 3; only version 1 scenes are read\n", ""},
      {"LWO2 object", "lwo2.lws OUT.OVM", "",
       "\nnew.lwo: an LWO2 object (LightWave 6 or later): only LWOB objects are read.\n", ""},
      {"scale not a number", "sample.lws OUT.OVM -s abc", "", "", usage("The scale factor abc is not a number.")},
      {"scale nan", "sample.lws OUT.OVM -s nan", "", "", usage("The scale factor nan is not a finite number.")},
      {"scale too large", "sample.lws OUT.OVM -s 1e40", "", "", usage("The scale factor 1e40 is too large.")},
      {"scale negative", "sample.lws OUT.OVM -s -5", "", "", usage("The scale factor -5 is not above 0.")},
      {"scale 0", "sample.lws OUT.OVM -s 0", "", "", usage("The scale factor 0 is not above 0.")},
      {"scale missing", "sample.lws OUT.OVM -s", "", "", usage("The option -s needs a scale factor after it.")},
      {"unknown option", "sample.lws OUT.OVM -x", "", "", usage("Unknown option -x.")},
      {"no output", "sample.lws", "", "", usage("No model file to write is named.")},
      {"output named like an option", "sample.lws -s 2", "", "", usage("No model file to write is named: -s is an option.")},
      {"output is the scene", "sample.lws sample.lws", "answer ok\n",
       "Cannot write sample.lws: it is the scene file being converted.\n", ""},
      {"output is an object", "sample.lws objects/base.lwo", "answer ok\n",
       "Cannot write objects/base.lwo: the scene reads it as its object Objects\\base.lwo.\n", ""},
      {"object a folder", "hall.lws OUT.OVM", "", "Cannot read Objects\\hall.lwo: it is a folder.\n", ""},
      {"object a folder, -p", "hall.lws OUT.OVM -p", "", "Cannot read Objects\\hall.OVM: it is a folder.\n", ""},
      {"object a folder beside the scene", "scenes/hall.lws OUT.OVM", "",
       "Cannot read Objects\\wing.lwo: it is a folder.\n", ""},
  };
  SampleDir d;
  testutil::WriteText(d.path() + "/empty.lws", "");
  testutil::WriteText(d.path() + "/notes.txt", "Shopping:\nmilk\n");
  testutil::WriteText(d.path() + "/none.lws", "LWSC\n1\n\nFirstFrame 1\nLastFrame 60\nAddLight\n");
  testutil::WriteText(d.path() + "/v3.lws", "LWSC\n3\n\nLoadObjectLayer 1 objects/base.lwo\n");
  testutil::WriteText(d.path() + "/lwo2.lws", "LWSC\n1\n\nLoadObject new.lwo\n");
  testutil::WriteText(d.path() + "/new.lwo", lwo2);
  testutil::WriteText(d.path() + "/hall.lws", "LWSC\n1\n\nLoadObject Objects\\hall.lwo\r\n");
  fs::create_directory(d.path() + "/objects/hall.lwo");
  fs::create_directory(d.path() + "/objects/hall.OVM");
  fs::create_directories(d.path() + "/scenes/wing.lwo");
  testutil::WriteText(d.path() + "/scenes/hall.lws", "LWSC\n1\n\nLoadObject Objects\\wing.lwo\n");
  const auto before = Snapshot(d.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome r = Sceneport(d.path(), testutil::Words(c.args), c.answers);
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_EQ(r.out.find("Cannot find"), std::string::npos) << "every file here was found: " << r.out;
    if (!c.out.empty()) {
      EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    }
    if (!c.err.empty()) {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    EXPECT_EQ(Snapshot(d.path()), before);
  }
}

TEST(Program, ReadOnlyOutputIsRefusedAndKept) {
  // A file the user may not write, in a folder the user may; root may write anything, so
  // the program runs as an ordinary user then.
  SampleDir d;
  ASSERT_EQ(chmod(d.path().c_str(), 0777), 0);
  const std::string out = d.path() + "/OUT.OVM";
  testutil::WriteText(out, "keep me");
  ASSERT_EQ(chmod(out.c_str(), 0444), 0);
  const std::vector<std::string> user =
      geteuid() == 0 ? std::vector<std::string>{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}
                     : std::vector<std::string>{};
  const Outcome r = Sceneport(d.path(), {"sample.lws", "OUT.OVM"}, "answer ok\n", user);
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("Cannot write OUT.OVM: Permission denied.\nThe old file is kept.\n"), std::string::npos) << r.out;
  EXPECT_EQ(testutil::ReadText(out), "keep me");
  struct stat st {};
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, geteuid());
  EXPECT_EQ(st.st_mode & 0777, 0444u);
}

// An output that cannot be written, found only when the scene has been converted: the file,
// the system's reason and what became of what lay there, then exit code 1; no file is left
// behind, nothing that was there is changed.
TEST(Program, FailedWriteNamesTheFileAndTheReason) {
  const struct {
    const char* what;
    std::string args, answers, out;
  } cases[] = {
      {"a file in place of its folder", "sample.lws notes.txt/OUT.OVM", "",
       "Cannot write notes.txt/OUT.OVM: Not a directory.\nNothing was written.\n"},
      {"a full device", "sample.lws /dev/full", "answer ok\n", "Cannot write /dev/full: No space left on device.\n"},
  };
  SampleDir d;
  fs::create_directory(d.path() + "/OUT.OVM");
  testutil::WriteText(d.path() + "/notes.txt", "Shopping:\nmilk\n");
  const auto before = Snapshot(d.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome r = Sceneport(d.path(), testutil::Words(c.args), c.answers);
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    const size_t at = r.out.find(c.out);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(at + c.out.size(), r.out.size()) << "the report ends the output: " << r.out;
    EXPECT_EQ(Snapshot(d.path()), before);
  }
}

// A folder, or one of the scene's objects (as read with or without -p), as the output is
// refused at once, before the question that asks to replace a file, whatever the case of its
// name, and through a link to a folder.
TEST(Program, AFolderAsTheOutputIsRefusedAtOnce) {
  SampleDir d;
  fs::create_directory(d.path() + "/OUT.OVM");
  fs::create_directory_symlink("OUT.OVM", d.path() + "/LINK.OVM");
  testutil::WriteText(d.path() + "/objects/tower.OVM", "a model of the tower");
  const auto before = Snapshot(d.path());
  const struct {
    std::vector<std::string> args;
    std::string refusal;
  } cases[] = {
      {{"sample.lws", "OUT.OVM"}, "Cannot write OUT.OVM: it is a folder.\n"},
      {{"sample.lws", "out.ovm"}, "Cannot write out.ovm: it is a folder.\n"},
      {{"sample.lws", "OUT.OVM/"}, "Cannot write OUT.OVM/: it is a folder.\n"},
      {{"sample.lws", "LINK.OVM"}, "Cannot write LINK.OVM: it is a folder.\n"},
      {{"sample.lws", "objects/base.lwo"},
       "Cannot write objects/base.lwo: the scene reads it as its object Objects\\base.lwo.\n"},
      {{"sample.lws", "OBJECTS/PYRAMID.LWO", "-s", "2"},
       "Cannot write OBJECTS/PYRAMID.LWO: the scene reads it as its object Objects\\pyramid.lwo.\n"},
      {{"sample.lws", "objects/tower.OVM", "-p"},
       "Cannot write objects/tower.OVM: the scene reads it as its object Objects\\tower.OVM.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const Outcome r = Sceneport(d.path(), c.args, "answer ok\n");
    EXPECT_EQ(r.code, 1);
    const std::string& refusal = c.refusal;
    ASSERT_GE(r.out.size(), refusal.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - refusal.size()), refusal) << "the refusal ends the output: " << r.out;
    EXPECT_EQ(r.err.find("Overwrite?"), std::string::npos) << r.err;
    EXPECT_EQ(Snapshot(d.path()), before);
  }
}

// The program in dir with the arguments, answering the overwrite question OK.
testutil::ProgramRun Child(const std::string& dir, const std::string& outDir, const std::vector<std::string>& args) {
  return testutil::SceneportRun(dir, args, "answer ok\n", outDir);
}

// Beyond the limit on the size of files, the write fails with the system's reason and the
// file that was there is kept; no temporary file is left.
TEST(Program, OutputBeyondTheFileSizeLimitIsRefusedAndKept) {
  SampleDir d;
  testutil::TempDir out;
  ASSERT_EQ(testutil::RunProgram(Child(d.path(), out.path(), {"sample.lws", "WHOLE.OVM"})).code, 0);
  testutil::WriteText(d.path() + "/OUT.OVM", "keep me");
  testutil::ProgramRun p = Child(d.path(), out.path(), {"sample.lws", "OUT.OVM"});
  p.fileSizeLimit = static_cast<long>(fs::file_size(d.path() + "/WHOLE.OVM") / 2);
  const testutil::ProgramEnd r = testutil::RunProgram(p);
  EXPECT_EQ(r.code, 1) << "signal " << r.signal << "\n" << r.out << r.err;
  EXPECT_NE(r.out.find("Cannot write OUT.OVM: File too large.\nThe old file is kept.\n"), std::string::npos) << r.out;
  EXPECT_EQ(testutil::ReadText(d.path() + "/OUT.OVM"), "keep me");
  EXPECT_EQ(testutil::TemporaryFiles(d.path(), "OUT.OVM"), std::vector<std::string>{});
}

// Root's output over a file another user owns keeps its owner, group and permissions.
TEST(Program, OutputByRootKeepsTheOwner) {
  ORVANE_SKIP_WITHOUT_TOOL(geteuid() == 0, "root", "needed to give the output to another user");
  SampleDir d;
  const std::string out = d.path() + "/OUT.OVM";
  testutil::WriteText(out, "keep me");
  ASSERT_EQ(chown(out.c_str(), 4242, 4343), 0);
  ASSERT_EQ(chmod(out.c_str(), 0640), 0);
  const Outcome r = Sceneport(d.path(), {"sample.lws", "OUT.OVM"}, "answer ok\n");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(testutil::ReadText(out), "keep me");
  struct stat st {};
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4242u);
  EXPECT_EQ(st.st_gid, 4343u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A scene of ten objects of 2,000 quads: 40,000 faces, a model file of several writes.
void WriteLargeScene(const std::string& dir) {
  constexpr int kW = 50, kH = 40;
  std::vector<lwob::Point> points;
  for (int z = 0; z <= kH; ++z)
    for (int x = 0; x <= kW; ++x) points.push_back({float(x), 0.01f * float((x + z) % 7), float(z)});
  std::vector<lwob::Polygon> polygons;
  for (int z = 0; z < kH; ++z)
    for (int x = 0; x < kW; ++x) {
      const int a = z * (kW + 1) + x;
      polygons.push_back({1, {uint16_t(a), uint16_t(a + kW + 1), uint16_t(a + kW + 2), uint16_t(a + 1)}});
    }
  testutil::WriteFile(dir + "/grid.lwo", lwob::File()
                                             .Chunk("PNTS", lwob::Points(points))
                                             .Chunk("SRFS", lwob::Names({"Paint"}))
                                             .Chunk("POLS", lwob::Polygons(polygons))
                                             .Build());
  std::string scene = "LWSC\n1\n\nFirstFrame 1\nLastFrame 1\n\n";
  for (int i = 0; i < 10; ++i)
    scene += "LoadObject grid.lwo\nObjectMotion (unnamed)\n  9\n  1\n  0 0 0 0 0 0 1 1 1\n  0 0 0 0 0\nShadowOptions 7\n\n";
  testutil::WriteText(dir + "/large.lws", scene);
}

// An output stopped by any signal that ends the program (Ctrl-C's INT, TERM, a closed
// terminal's HUP, a closed pipe's PIPE, QUIT, USR1, a timer's ALRM, ...) while the model
// is written leaves the file that was there whole and no temporary file, and the program ends
// as the signal ends it.
class StoppedOutput : public ::testing::TestWithParam<int> {};

TEST_P(StoppedOutput, LeavesTheOldFileAndNoTemporaryFile) {
  testutil::TempDir dir, out;
  WriteLargeScene(dir.path());
  testutil::WriteText(dir.file("OUT.OVM"), "keep me");
  const std::vector<uint8_t> before = testutil::ReadFile(dir.file("OUT.OVM"));
  const testutil::ProgramEnd r =
      testutil::SignalDuringSave(Child(dir.path(), out.path(), {"large.lws", "OUT.OVM"}), "OUT.OVM", GetParam());
  EXPECT_TRUE(r.signalledDuringSave) << r.out << r.err;
  EXPECT_EQ(r.signal, GetParam()) << "exit code " << r.code << "\n" << r.out << r.err;
  EXPECT_EQ(testutil::TemporaryFiles(dir.path(), "OUT.OVM"), std::vector<std::string>{});
  EXPECT_EQ(testutil::ReadFile(dir.file("OUT.OVM")), before);
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedOutput,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
                                           SIGVTALRM, SIGPROF, SIGXCPU, SIGRTMIN, SIGRTMAX),
                         [](const auto& info) {
                           const char* name = sigabbrev_np(info.param);
                           return name ? std::string(name) : "RT" + std::to_string(info.param);
                         });

// A signal whose default is to be ignored (a resized terminal's WINCH, a child's CHLD, URG)
// sent while the model is written changes nothing: the output is whole and the program ends
// as it does undisturbed.
TEST(Program, SignalsThatEndNothingLeaveTheOutputWhole) {
  for (const int sig : {SIGWINCH, SIGCHLD, SIGURG}) {
    SCOPED_TRACE(sigabbrev_np(sig));
    testutil::TempDir dir, out;
    WriteLargeScene(dir.path());
    const testutil::ProgramEnd r =
        testutil::SignalDuringSave(Child(dir.path(), out.path(), {"large.lws", "OUT.OVM"}), "OUT.OVM", sig);
    EXPECT_TRUE(r.signalledDuringSave) << r.out << r.err;
    EXPECT_EQ(r.code, 0) << "signal " << r.signal << "\n" << r.out << r.err;
    EXPECT_EQ(testutil::TemporaryFiles(dir.path(), "OUT.OVM"), std::vector<std::string>{});
    ASSERT_EQ(OV_AllocMaterials(512), 0);
    const testutil::ModelPtr m(OV_LoadOVM(dir.file("OUT.OVM").c_str(), 0));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->segmentCount, 10);
  }
}

// Started with HUP ignored (nohup), the program keeps it ignored while it writes its output:
// a hang-up meanwhile changes nothing, the output is whole and the program ends as it does
// undisturbed.
TEST(Program, AHangUpDuringTheOutputIsIgnoredUnderNohup) {
  testutil::TempDir out;
  EXPECT_TRUE(testutil::IgnoredDuringSave(Child("", out.path(), {"large.lws", "OUT.OVM"}), "OUT.OVM", SIGHUP,
                                          [](const std::string& folder) {
                                            WriteLargeScene(folder);
                                            testutil::WriteText(folder + "/OUT.OVM", "keep me");
                                          }));
}

TEST(Program, ObjectsAreFoundBesideTheSceneFromAnyFolder) {
  SampleDir d;
  fs::create_directory(d.path() + "/elsewhere");
  for (const std::string& scene : {std::string("../sample.lws"), d.path() + "/sample.lws"}) {
    SCOPED_TRACE(scene);
    fs::remove(d.path() + "/elsewhere/OUT.OVM");
    const Outcome r = Sceneport(d.path() + "/elsewhere", {scene, "OUT.OVM"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    ASSERT_EQ(OV_AllocMaterials(512), 0);
    const testutil::ModelPtr m(OV_LoadOVM((d.path() + "/elsewhere/OUT.OVM").c_str(), 0));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->segmentCount, 4);
    EXPECT_EQ(m->segments[1].faceCount, 16);
    EXPECT_STREQ(m->segments[1].name, "Objects\\tower.lwo");  // the scene's name, as before
  }
}

// The scene names its objects in the folder it was made in ("Objects\\tower.lwo"); objects
// lying beside the scene instead are found by their bare names, from the scene's folder and
// from any other.
TEST(Program, ObjectsBesideTheSceneAreFoundByTheirBareNames) {
  SampleDir d;
  for (const char* object : {"base.lwo", "tower.lwo", "pyramid.lwo"})
    fs::rename(d.path() + "/objects/" + object, d.path() + "/" + object);
  fs::remove(d.path() + "/objects");
  fs::create_directory(d.path() + "/elsewhere");
  const std::pair<std::string, std::string> runs[] = {{d.path(), "sample.lws"}, {d.path() + "/elsewhere", "../sample.lws"}};
  for (const auto& [folder, scene] : runs) {
    SCOPED_TRACE(scene);
    const Outcome r = Sceneport(folder, {scene, "OUT.OVM"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    ASSERT_EQ(OV_AllocMaterials(512), 0);
    const testutil::ModelPtr m(OV_LoadOVM((folder + "/OUT.OVM").c_str(), 0));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->segmentCount, 4);
    EXPECT_EQ(m->segments[0].faceCount, 12);
    EXPECT_EQ(m->segments[1].faceCount, 16);
    EXPECT_STREQ(m->segments[1].name, "Objects\\tower.lwo");  // the scene's name, as before
  }
}

// LightWave writes object and null names with blanks: the name is the rest of the line,
// less the blanks, tabs and the carriage return that end it; names without blanks read as
// before.
TEST(Program, ObjectNamesWithBlanksAreReadWhole) {
  SampleDir d;
  fs::rename(d.path() + "/objects/tower.lwo", d.path() + "/objects/my tower.lwo");
  std::string scene = testutil::ReadText(d.path() + "/sample.lws");
  for (const auto& [was, now] : {std::pair<std::string, std::string>{"LoadObject Objects\\tower.lwo\r\n",
                                                                     "LoadObject  Objects\\my tower.lwo \t \r\n"},
                                 {"AddNullObject Spinner\r\n", "AddNullObject \tSpinner Pivot \t\r\n"}}) {
    ASSERT_NE(scene.find(was), std::string::npos);
    scene.replace(scene.find(was), was.size(), now);
  }
  testutil::WriteText(d.path() + "/sample.lws", scene);
  const Outcome r = Sceneport(d.path(), {"sample.lws", "OUT.OVM"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  ASSERT_EQ(OV_AllocMaterials(512), 0);
  const testutil::ModelPtr m(OV_LoadOVM((d.path() + "/OUT.OVM").c_str(), 0));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->segmentCount, 4);
  EXPECT_STREQ(m->segments[0].name, "Objects\\base.lwo");
  EXPECT_STREQ(m->segments[1].name, "Objects\\my tower.lwo");
  EXPECT_EQ(m->segments[1].faceCount, 16);
  EXPECT_STREQ(m->segments[2].name, "Spinner Pivot");
  EXPECT_STREQ(m->segments[3].name, "Objects\\pyramid.lwo");
}

TEST(Program, OptionPReadsModelFiles) {
  SampleDir d;
  // Convert once, then use the result as the one object of a second scene read with -p.
  ASSERT_EQ(Sceneport(d.path(), {"sample.lws", "chair.OVM"}).code, 0);
  testutil::WriteText(d.path() + "/p.lws",
                      "LWSC\n1\nLoadObject chair.lwo\nObjectMotion (unnamed)\n  9\n  1\n"
                      "  1 2 3 0 0 0 1 1 1\n  0 0 0 0 0\nShadowOptions 7\n");
  const Outcome r = Sceneport(d.path(), {"p.lws", "P.OVM", "-p", "-s", "2"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("chair.OVM holds 4 segments; only the first, Objects\\base.lwo, is used.\n"), std::string::npos)
      << r.out;
  ASSERT_EQ(OV_AllocMaterials(512), 0);
  testutil::ScopedChdir cd(d.path());
  const testutil::ModelPtr m(OV_LoadOVM("P.OVM", 0));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->segmentCount, 1);
  EXPECT_STREQ(m->segments[0].name, "chair.OVM");
  EXPECT_EQ(m->segments[0].faceCount, 12);  // the first segment of chair.OVM: the base
  EXPECT_FLOAT_EQ(m->segments[0].positionKeys[0].value[2], 6.0f);
}

}  // namespace

namespace {

// Model files whose items do not all find room in the engine's tables stop the conversion,
// naming the file, what it brings and the room left, and write nothing (an old output stays
// as it was); models that fit together convert whole.
TEST(Program, OptionPStopsOnModelsTheTablesCannotHold) {
  struct Items {
    int textures, materials, tables;
  };
  const struct {
    const char* what;
    std::vector<Items> models;  // A.OVM, B.OVM, ...
    const char* message;
  } cases[] = {
      {"one model over the texture table", {{300, 300, 2}},
       "A.OVM brings 300 textures; only 255 of the 255 textures a model can hold are left.\n"},
      {"one model of 256 textures, each used", {{256, 256, 2}},
       "A.OVM brings 256 textures; only 255 of the 255 textures a model can hold are left.\n"},
      {"two models over the texture table together", {{200, 200, 2}, {200, 200, 2}},
       "B.OVM brings 200 textures; only 55 of the 255 textures a model can hold are left.\n"},
      {"two models over the material table together", {{2, 300, 2}, {2, 300, 2}},
       "B.OVM brings 300 materials; only 212 of the 512 materials a model can hold are left.\n"},
      {"two models over the shade-table list together", {{2, 4, 20}, {2, 4, 20}},
       "B.OVM brings 20 shade tables; only 12 of the 32 shade tables a model can hold are left.\n"},
      {"two models that fit together", {{100, 200, 10}, {100, 200, 10}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testutil::TempDir d;
    std::string scene = "LWSC\n1\n";
    std::string prefix = "A";
    for (const Items& m : c.models) {
      // Each model's items are named apart from the others'.
      handmodel::WriteManyItemsModel(d.path(), prefix + ".OVM", m.textures, m.materials, m.tables, prefix);
      scene += "LoadObject " + prefix + ".OVM\nObjectMotion (unnamed)\n  9\n  0\n";
      ++prefix[0];
    }
    testutil::WriteText(d.path() + "/models.lws", scene);
    testutil::WriteText(d.path() + "/OUT.OVM", "old");
    const Outcome r = Sceneport(d.path(), {"models.lws", "OUT.OVM", "-p"}, "answer ok\n");
    if (*c.message) {
      EXPECT_EQ(r.code, 1);
      EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
      EXPECT_EQ(testutil::ReadText(d.path() + "/OUT.OVM"), "old");
      continue;
    }
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const handmodel::FileModel out = handmodel::ReadModelFile(testutil::ReadFile(d.path() + "/OUT.OVM"));
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.textures.size(), 200u);
    EXPECT_EQ(out.materials.size(), 400u);
    EXPECT_EQ(out.tables.size(), 20u);
    ASSERT_EQ(out.faces.size(), 2u);
    EXPECT_EQ(out.MaterialOf(out.faces[0].material), "AM000");
    EXPECT_EQ(out.MaterialOf(out.faces[1].material), "BM000");
  }
}

// What a model file brings that the conversion does not use is said, for each model: its
// segments after the first, and texture names that none of its materials uses (which take no
// room in the table, so that a model naming 256 textures of which 254 are used converts, and
// leaves the table room for the one texture of the models after it).
TEST(Program, OptionPSaysWhatItDoesNotUse) {
  testutil::TempDir d;
  handmodel::WriteManyItemsModel(d.path(), "A.OVM", 256, 254, 2, "A");
  handmodel::WriteSegmentsModel(d.path(), "B.OVM", {"FLOOR", "WALL", "ROOF"});
  handmodel::WriteSegmentsModel(d.path(), "C.OVM", {"", "LID"});
  handmodel::WriteSegmentsModel(d.path(), "D.OVM", {"ONLY"});
  std::string scene = "LWSC\n1\n";
  for (const char* object : {"A", "B", "C", "D"})
    scene += std::string("LoadObject ") + object + ".lwo\nObjectMotion (unnamed)\n  9\n  0\n";
  testutil::WriteText(d.path() + "/models.lws", scene);
  const Outcome r = Sceneport(d.path(), {"models.lws", "OUT.OVM", "-p"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("A.OVM names 2 textures that none of its materials uses; they are left out.\n"
                       "B.OVM holds 3 segments; only the first, FLOOR, is used.\n"
                       "C.OVM holds 2 segments; only the first is used.\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("D.OVM"), std::string::npos) << r.out;
  const handmodel::FileModel out = handmodel::ReadModelFile(testutil::ReadFile(d.path() + "/OUT.OVM"));
  ASSERT_TRUE(out.ok);
  ASSERT_EQ(out.textures.size(), 255u);
  EXPECT_EQ(out.textures[253], "AT253.PCX");
  EXPECT_EQ(out.textures[254], "T64.PCX");
  ASSERT_EQ(out.materials.size(), 254u + 1u);  // and PLAIN, which B, C and D share
  EXPECT_EQ(out.TextureOf(out.materials[253]), "AT253.PCX");
  EXPECT_EQ(out.TextureOf(out.materials[254]), "T64.PCX");
  EXPECT_EQ(out.segmentNames, (std::vector<std::string>{"A.OVM", "B.OVM", "C.OVM", "D.OVM"}));
}

// Numbers of a model file beyond their lists are read as the editors read them: a texture
// number as the file's texture 0, a distance material as its material 0. What -p says it leaves
// out is what none of the materials uses so read.
TEST(Program, OptionPReadsNumbersBeyondTheirListsAsTheEditorsDo) {
  testutil::TempDir d;
  handmodel::WriteBeyondListsModel(d.path(), "BEYOND.OVM");
  handmodel::WriteBeyondListsModel(d.path(), "ALONE.OVM", true);
  const handmodel::FileModel beyond = handmodel::ReadModelFile(testutil::ReadFile(d.path() + "/BEYOND.OVM"));
  const handmodel::FileModel alone = handmodel::ReadModelFile(testutil::ReadFile(d.path() + "/ALONE.OVM"));
  testutil::WriteText(d.path() + "/models.lws", "LWSC\n1\nLoadObject BEYOND.lwo\nObjectMotion (unnamed)\n  9\n  0\n"
                                                "LoadObject ALONE.lwo\nObjectMotion (unnamed)\n  9\n  0\n");
  const Outcome r = Sceneport(d.path(), {"models.lws", "OUT.OVM", "-p"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("BEYOND.OVM names"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ALONE.OVM names 1 texture that none of its materials uses; it is left out.\n"), std::string::npos)
      << r.out;
  const handmodel::FileModel out = handmodel::ReadModelFile(testutil::ReadFile(d.path() + "/OUT.OVM"));
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.textures, (std::vector<std::string>{"A.PCX", "B.PCX"}));
  std::vector<std::string> meanings, read;
  for (size_t i = 0; i < out.materials.size(); ++i) meanings.push_back(out.MeaningOf(static_cast<uint16_t>(i)));
  for (const handmodel::FileModel* m : {&beyond, &alone})
    for (size_t i = 0; i < m->materials.size(); ++i) read.push_back(m->MeaningOf(static_cast<uint16_t>(i)));
  EXPECT_EQ(meanings, read);
  ASSERT_EQ(out.faces.size(), 4u);
  EXPECT_EQ(out.MeaningOf(out.faces[0].material),
            "\"FARM\" of texture A.PCX, table SHADE.TAB, 16 shades, distance on NEARM NEARM NEARM NEARM");
  EXPECT_EQ(out.MeaningOf(out.faces[2].material),
            "\"LONE\" of texture A.PCX, table SHADE.TAB, 16 shades, distance on LONE LONE LONE LONE");
  // A later object's face material beyond its list is its own file's material 0, not the
  // first object's.
  handmodel::WriteStrayNumbersModel(d.path(), "STRAY.OVM");
  testutil::WriteText(d.path() + "/stray.lws", "LWSC\n1\nLoadObject BEYOND.lwo\nObjectMotion (unnamed)\n  9\n  0\n"
                                               "LoadObject STRAY.lwo\nObjectMotion (unnamed)\n  9\n  0\n");
  const Outcome stray = Sceneport(d.path(), {"stray.lws", "STRAY_OUT.OVM", "-p"});
  ASSERT_EQ(stray.code, 0) << stray.out << stray.err;
  const handmodel::FileModel both = handmodel::ReadModelFile(testutil::ReadFile(d.path() + "/STRAY_OUT.OVM"));
  ASSERT_TRUE(both.ok);
  EXPECT_EQ(both.textures, (std::vector<std::string>{"A.PCX", "B.PCX"}));
  ASSERT_EQ(both.faces.size(), 4u);
  for (size_t i = 2; i < 4; ++i) {
    EXPECT_EQ(both.MaterialOf(both.faces[i].material), "STRAY") << "face " << i;
    EXPECT_EQ(both.MaterialOf(both.faces[i].back), "STRAY") << "face " << i << " back";
  }
  ASSERT_LT(both.faces[2].material, both.materials.size());
  EXPECT_EQ(both.materials[both.faces[2].material].shades, 16);
  EXPECT_EQ(both.TableOf(both.materials[both.faces[2].material]), "SHADE.TAB");
}

// A model file with a length field that disagrees with its chunks stops the conversion, naming
// the object, the chunk and the byte; nothing is written, and the model file stays as it was.
TEST(Program, OptionPStopsOnDamagedModels) {
  testutil::TempDir work;
  handmodel::ExpectDamagedRefused({"no"}, "DAMAGED.OVM", "", [&](const std::string& folder, const std::string&) {
    testutil::WriteText(work.path() + "/models.lws",
                        "LWSC\n1\nLoadObject " + folder + "/DAMAGED.lwo\nObjectMotion (unnamed)\n  9\n  0\n");
    const Outcome r = Sceneport(work.path(), {"models.lws", "OUT.OVM", "-p"});
    EXPECT_FALSE(std::filesystem::exists(work.path() + "/OUT.OVM"));
    return handmodel::Run{r.code, r.out};
  });
}

// Names alike in what the records hold stay apart: models whose materials share their first
// 18 characters and whose textures and tables share their first 79 make an output that holds
// each model's own items, whole, and each face its own model's material, texture and table.
TEST(Program, OptionPKeepsNamesAlikeInTheirFirstCharactersApart) {
  testutil::TempDir d;
  const std::string alike(79, 'L');
  std::string scene = "LWSC\n1\n";
  for (const std::string part : {"A", "B"}) {
    handmodel::WriteManyItemsModel(d.path(), part + ".OVM", 1, 1, 1, alike + part);
    scene += "LoadObject " + part + ".OVM\nObjectMotion (unnamed)\n  9\n  0\n";
  }
  testutil::WriteText(d.path() + "/models.lws", scene);
  const Outcome r = Sceneport(d.path(), {"models.lws", "OUT.OVM", "-p"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  const handmodel::FileModel out = handmodel::ReadModelFile(testutil::ReadFile(d.path() + "/OUT.OVM"));
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.textures, (std::vector<std::string>{alike + "AT000.PCX", alike + "BT000.PCX"}));
  EXPECT_EQ(out.tables, (std::vector<std::string>{alike + "AS00.TAB", alike + "BS00.TAB"}));
  ASSERT_EQ(out.materials.size(), 2u);
  ASSERT_EQ(out.faces.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const std::string part(1, static_cast<char>('A' + i));
    const handmodel::FileMaterial& m = out.materials[out.faces[i].material];
    EXPECT_EQ(m.name, alike + part + "M000") << i;
    EXPECT_EQ(out.TextureOf(m), alike + part + "T000.PCX") << i;
    EXPECT_EQ(out.TableOf(m), alike + part + "S00.TAB") << i;
  }
}

// LightWave surfaces whose identifiers differ only after their 18th character are two
// materials, within one object and across objects, saved under their whole identifiers.
TEST(Program, SurfacesAlikeInTheirFirstCharactersAreTwoMaterials) {
  testutil::TempDir d;
  const std::string alike = "Surface of a long name ";
  const std::string ids[3] = {"SURFACE_OF_A_LONG_NAME_ONE", "SURFACE_OF_A_LONG_NAME_TWO", "SURFACE_OF_A_LONG_NAME_THREE"};
  auto object = [&](const std::vector<std::string>& surfaces) {
    std::vector<lwob::Polygon> polygons;
    for (size_t i = 0; i < surfaces.size(); ++i) polygons.push_back({static_cast<int>(i + 1), {0, 1, 2}});
    return lwob::File()
        .Chunk("PNTS", lwob::Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}))
        .Chunk("SRFS", lwob::Names(surfaces))
        .Chunk("POLS", lwob::Polygons(polygons))
        .Build();
  };
  testutil::WriteFile(d.path() + "/first.lwo", object({alike + "one", alike + "two"}));
  testutil::WriteFile(d.path() + "/second.lwo", object({alike + "three", alike + "two"}));
  testutil::WriteText(d.path() + "/objects.lws", "LWSC\n1\nLoadObject first.lwo\nObjectMotion (unnamed)\n  9\n  0\n"
                                                 "LoadObject second.lwo\nObjectMotion (unnamed)\n  9\n  0\n");
  const Outcome r = Sceneport(d.path(), {"objects.lws", "OUT.OVM"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  const handmodel::FileModel out = handmodel::ReadModelFile(testutil::ReadFile(d.path() + "/OUT.OVM"));
  ASSERT_TRUE(out.ok);
  std::vector<std::string> names;
  for (const handmodel::FileMaterial& m : out.materials) names.push_back(m.name);
  EXPECT_EQ(names, (std::vector<std::string>{ids[0], ids[1], ids[2]}));
  ASSERT_EQ(out.faces.size(), 4u);
  const std::string faces[4] = {ids[0], ids[1], ids[2], ids[1]};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out.MaterialOf(out.faces[i].material), faces[i]) << i;
}

}  // namespace
