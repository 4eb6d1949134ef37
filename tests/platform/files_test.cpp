#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "support/test_util.h"

namespace {

// Reads in 64-byte chunks until fread returns 0, then closes f, so callers must not close it
// again.
std::string ReadAll(FILE* f) {
  std::string s;
  char buf[64];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

TEST(CaseInsensitiveOpen, MapsDosNamesOntoTheFileSystem) {
  testutil::TempDir dir;
  testutil::ScopedChdir in(dir.path());
  std::filesystem::create_directories("tex/sub");
  testutil::WriteText("brick.pcx", "brick");
  testutil::WriteText("tex/wood.pcx", "wood");
  testutil::WriteText("tex/sub/Grain.Bmp", "grain");
  struct Case {
    const char* name;
    const char* content;
  } cases[] = {
      {"brick.pcx", "brick"},        {"BRICK.PCX", "brick"},           {"TEX\\WOOD.PCX", "wood"},
      {"tex/WOOD.pcx", "wood"},      {"C:TEX\\SUB\\GRAIN.BMP", "grain"}, {"c:tex/sub/grain.bmp", "grain"},
      {".\\TEX\\WOOD.PCX", "wood"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FILE* f = PL_fopen(c.name, "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(f), c.content);
  }
  EXPECT_EQ(PL_fopen("MISSING.PCX", "rb"), nullptr);
  // A missing folder also fails, even though WOOD.PCX exists in another folder.
  EXPECT_EQ(PL_fopen("NOPE\\WOOD.PCX", "rb"), nullptr);
}

TEST(CaseInsensitiveOpen, NewFileLandsInTheExistingFolder) {
  testutil::TempDir dir;
  testutil::ScopedChdir in(dir.path());
  std::filesystem::create_directories("Models");
  FILE* f = PL_fopen("MODELS\\NEW.OVM", "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // The existing Models folder is matched, and the new file keeps the name as written.
  EXPECT_TRUE(testutil::FileExists("Models/NEW.OVM"));
}

TEST(CaseInsensitiveOpen, AbsolutePathsAndExactNamesWin) {
  testutil::TempDir dir;
  testutil::WriteText(dir.file("a.txt"), "lower");
  testutil::WriteText(dir.file("A.TXT"), "upper");
  // Both names exist, so each exact name opens its own file.
  EXPECT_EQ(ReadAll(PL_fopen(dir.file("A.TXT").c_str(), "rb")), "upper");
  EXPECT_EQ(ReadAll(PL_fopen(dir.file("a.txt").c_str(), "rb")), "lower");
  EXPECT_EQ(PL_fopen(nullptr, "rb"), nullptr);
}

}  // namespace
