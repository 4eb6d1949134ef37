// The engine and the software renderer sit below the display drivers, the GUI and the
// programs: none of their files may include one of those folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

}  // namespace
