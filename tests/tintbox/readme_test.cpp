// The README's Quick start builds every program that the README then tells a new user to run
// on the textured sample, and its TINTBOX commands do what it says they do.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/test_util.h"

namespace readmetest {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The command lines of the code block after the paragraph that starts with `lead`.
std::vector<std::string> BlockAfter(const std::vector<std::string>& readme, const std::string& lead) {
  std::vector<std::string> block;
  size_t i = 0;
  while (i < readme.size() && readme[i].rfind(lead, 0) != 0) ++i;
  while (i < readme.size() && readme[i].rfind("    ", 0) != 0) ++i;
  for (; i < readme.size() && readme[i].rfind("    ", 0) == 0; ++i) block.push_back(readme[i].substr(4));
  return block;
}

using Outcome = testutil::ProgramEnd;

// The commands, as a user types them, in bash in `dir`, standard input not a terminal.
Outcome Bash(const std::string& dir, const std::string& commands, const testutil::TempDir& out) {
  testutil::WriteText(out.file("commands.sh"), commands + "\n");
  testutil::ProgramRun run;
  run.dir = dir;
  run.args = {"bash", out.file("commands.sh")};
  run.outDir = out.path();
  return testutil::RunProgram(run);
}

TEST(Readme, TheQuickStartBuildsTheProgramsItsCommandsRun) {
  const std::vector<std::string> readme = Lines(testutil::ReadText(std::string(ORVANE_SOURCE_DIR) + "/README.md"));
  std::set<std::string> used;
  for (const std::string& line : readme)
    for (const char* program : {"sceneport", "mapface", "tintbox"})
      if (line.rfind("    ", 0) == 0 && line.find(std::string("bin/") + program + " ") != std::string::npos)
        used.insert(program);
  EXPECT_TRUE(used.count("tintbox"));
  std::string targets;
  for (const std::string& line : Lines(testutil::ReadText(std::string(ORVANE_SOURCE_DIR) + "/scripts/run_sample.sh")))
    if (line.rfind("targets=(", 0) == 0) targets = " " + line.substr(9, line.find(')') - 9) + " ";
  ASSERT_FALSE(targets.empty()) << "scripts/run_sample.sh names the targets it builds";
  for (const std::string& program : used) EXPECT_NE(targets.find(" " + program + " "), std::string::npos) << program;
}

// The commands as a new user types them, in a copy of the build's layout: the sample under
// build/samples/textured, the programs under build/bin, the /tmp files in a folder of the test.
TEST(Readme, TheTintboxCommandsOnTheTexturedSample) {
  const std::vector<std::string> readme = Lines(testutil::ReadText(std::string(ORVANE_SOURCE_DIR) + "/README.md"));
  testutil::TempDir root;
  fs::create_directories(root.file("build/samples"));
  fs::copy(ORVANE_TEXTURED_SAMPLE, root.file("build/samples/textured"), fs::copy_options::recursive);
  fs::create_directory_symlink(ORVANE_BIN_DIR, root.file("build/bin"));
  const std::vector<uint8_t> model = testutil::ReadFile(root.file("build/samples/textured/TEXTURED.OVM"));

  // In a window: here there is none and no script, so TINTBOX says nothing can drive it.
  const std::vector<std::string> window = BlockAfter(readme, "TINTBOX reads the textures");
  ASSERT_EQ(window.size(), 1u);
  testutil::TempDir out;
  Outcome r = Bash(root.path(), "unset DISPLAY WAYLAND_DISPLAY ORVANE_SCRIPT ORVANE_BACKEND\n" + window[0], out);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("TINTBOX: there is no display and no input script (ORVANE_SCRIPT), so nothing can drive it."),
            std::string::npos)
      << r.out << r.err;

  // Headless, with the README's script: the "Textures" page shown, then Escape.
  std::string headless;
  for (std::string line : BlockAfter(readme, "Headless, with a script")) {
    for (size_t at = 0; (at = line.find("/tmp/", at)) != std::string::npos; at += out.path().size() + 1)
      line.replace(at, 5, out.path() + "/");
    headless += line + "\n";
  }
  r = Bash(root.path(), headless, out);
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("[message box] -> No (scripted answer)"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(out.file("textures.png")));
  EXPECT_EQ(testutil::ReadFile(root.file("build/samples/textured/TEXTURED.OVM")), model);
}

// "make_textured_sample DIR" makes the folder when it is missing and writes the same sample
// as the build's; a file it cannot write is named with the system's reason.
TEST(Readme, TheTexturedSampleIsMadeElsewhere) {
  testutil::TempDir root;
  testutil::TempDir out;
  const std::string program = std::string(ORVANE_BIN_DIR) + "/make_textured_sample";
  Outcome r = Bash(root.path(), "'" + program + "' new/sample", out);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(testutil::ReadFile(root.file("new/sample/TEXTURED.OVM")),
            testutil::ReadFile(std::string(ORVANE_TEXTURED_SAMPLE) + "/TEXTURED.OVM"));
  EXPECT_TRUE(fs::is_regular_file(root.file("new/sample/CRATE.PCX")));

  testutil::WriteText(root.file("plain"), "a file\n");
  fs::create_directories(root.file("taken/CRATE.PCX"));
  fs::create_directories(root.file("model/TEXTURED.OVM"));
  const struct {
    const char* dir;
    const char* said;
  } cases[] = {
      {"plain/sample", "make_textured_sample: cannot make the folder plain/sample: Not a directory\n"},
      {"taken", "make_textured_sample: cannot write taken/CRATE.PCX: Is a directory\n"},
      {"model", "make_textured_sample: cannot write model/TEXTURED.OVM: Is a directory\n"},
  };
  for (const auto& c : cases) {
    r = Bash(root.path(), "'" + program + "' " + c.dir, out);
    EXPECT_EQ(r.code, 1) << c.dir;
    EXPECT_EQ(r.err, c.said);
  }
}

}  // namespace
}  // namespace readmetest
