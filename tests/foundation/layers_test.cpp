// The engine's folders stand in layers, from the ground up: platform, shell, jix95, engine,
// render, ddraw, gui, tools. A folder's files include its own folder and the folders below it
// only; the programs in tools/ include none of each other; the folders outside the layers
// (data, samples, tests, bench, fuzz) stand above them all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Layer {
  const char* folder;
  std::vector<std::string> above;  // folders it must not include
};

// Every `#include "folder/..."` line of the folder's files that names a folder above it.
std::vector<std::string> IncludesFromAbove(const Layer& layer) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(fs::path(ORVANE_SOURCE_DIR) / layer.folder)) {
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("#include \"", 0) != 0) continue;
      for (const std::string& up : layer.above)
        if (line.compare(10, up.size() + 1, up + "/") == 0)
          found.push_back(entry.path().filename().string() + ": " + line);
    }
  }
  return found;
}

TEST(Layers, EngineAndRendererIncludeNothingFromAbove) {
  const Layer layers[] = {
      {"engine", {"ddraw", "render", "gui", "tools"}},
      {"render", {"ddraw", "gui", "tools"}},
  };
  for (const Layer& layer : layers) {
    const auto found = IncludesFromAbove(layer);
    EXPECT_TRUE(found.empty()) << layer.folder << ": " << testing::PrintToString(found);
  }
}

// Every layer, from the ground up.
const char* const kLayers[] = {"platform", "shell", "jix95", "engine", "render", "ddraw", "gui", "tools"};

// The folder an `#include "folder/..."` line names, or "" for another line.
std::string IncludedFolder(const std::string& line) {
  if (line.rfind("#include \"", 0) != 0) return "";
  const size_t slash = line.find('/', 10), quote = line.find('"', 10);
  if (slash == std::string::npos || slash > quote) return "";
  return line.substr(10, slash - 10);
}

// Every include line of the layer's files (its subfolders too) that names a folder of the
// tree other than the layer itself and those below it, or another program of tools/.
std::vector<std::string> IncludesNotBelow(size_t layer) {
  const fs::path root = fs::path(ORVANE_SOURCE_DIR) / kLayers[layer];
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = fs::relative(entry.path(), ORVANE_SOURCE_DIR).string();
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      const std::string folder = IncludedFolder(line);
      if (folder.empty()) continue;
      bool below = false;
      for (size_t i = 0; i <= layer; ++i) below = below || folder == kLayers[i];
      if (below && folder == "tools") {  // a program's own folder only
        const std::string program = name.substr(0, name.find('/', 6) + 1);
        below = line.compare(10, program.size(), program) == 0;
      }
      if (!below) found.push_back(name + ": " + line);
    }
  }
  return found;
}

TEST(Layers, EveryFolderIncludesOnlyItselfAndTheFoldersBelowIt) {
  for (size_t layer = 0; layer < std::size(kLayers); ++layer) {
    const auto found = IncludesNotBelow(layer);
    EXPECT_TRUE(found.empty()) << kLayers[layer] << ": " << testing::PrintToString(found);
  }
}

}  // namespace
