#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ov_errorlog.h"
#include "engine/ov_results.h"
#include "engine/ov_shade.h"
#include "support/test_util.h"

namespace {

std::vector<uint8_t> TableFile(int32_t value, int32_t rows, size_t dataBytes, int identityRow = -1) {
  std::vector<uint8_t> f;
  for (int32_t word : {value, rows})
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(static_cast<uint32_t>(word) >> (8 * i)));
  for (size_t i = 0; i < dataBytes; ++i) {
    const bool identity = static_cast<int>(i / 256) == identityRow;
    f.push_back(static_cast<uint8_t>(identity ? i % 256 : (i * 7 + 3) % 251));
  }
  return f;
}

class ShadeTables : public testing::Test {
 protected:
  void SetUp() override { OV_AllocTables(32); }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) { testutil::WriteFile(dir_.file(name), bytes); }
  testutil::TempDir dir_;
  testutil::ScopedChdir in_{dir_.path()};
};

TEST_F(ShadeTables, LoadsAFileUnderItsUpperCaseName) {
  Write("wood.tab", TableFile(7, 32, 8192));
  const int r = OV_LoadTable("Wood.Tab");  // a literal: only read; the open ignores case
  ASSERT_EQ(r, 0);
  const OV_ShadeTable& t = OV_ShadeTables[0];
  EXPECT_STREQ(t.name, "WOOD.TAB");
  EXPECT_EQ(t.value, 7);
  EXPECT_EQ(t.rows, 32);
  ASSERT_NE(t.data, nullptr);
  EXPECT_EQ(0, std::memcmp(t.data, TableFile(7, 32, 8192).data() + 8, 8192));

  char writable[] = "wood.tab";
  EXPECT_EQ(OV_LoadTable(writable), OV_TABLE_ALREADY_LOADED);
  EXPECT_STREQ(writable, "WOOD.TAB");
  EXPECT_EQ(OV_ShadeTables[0].value, 7);
  EXPECT_EQ(OV_ShadeTables[1].name, nullptr);
  EXPECT_EQ(OV_FindTable("wOOd.TAB"), 0);
}

TEST_F(ShadeTables, MissingFileRegistersTheNameWithoutRows) {
  const int r = OV_LoadTable("NONE.TAB");
  ASSERT_GE(r, 0);
  EXPECT_EQ(OV_ShadeTables[r].rows, 0);
  EXPECT_EQ(OV_ShadeTables[r].data, nullptr);
  EXPECT_EQ(OV_ShadeTables[r].neutralShade, OV_NO_NEUTRAL_SHADE);
  EXPECT_EQ(OV_LoadFault, "missing");
  EXPECT_EQ(OV_LoadTable("none.tab"), OV_TABLE_ALREADY_LOADED);
  EXPECT_EQ(OV_LoadFault, "");  // nothing was read this time
}

// A row count that the file does not back: no row is left undefined, and nothing is read
// past the end; the name is registered without rows, as for a missing file.
TEST_F(ShadeTables, RowCountsThatDoNotFitTheFileAreRefused) {
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* fault;  // OV_LoadFault after the load
  } cases[] = {
      {"NEGATIVE.TAB", TableFile(1, -1, 256), "not a shade table (a negative row count)"},
      {"HUGE.TAB", TableFile(1, 0x7FFFFFFF, 512), "truncated at byte 520"},
      {"WRAPS.TAB", TableFile(1, 0x01000001, 256), "truncated at byte 264"},  // x 256 is 256 modulo 2^32
      {"SHORT.TAB", TableFile(1, 4, 3 * 256 + 100), "truncated at byte 876"},
      {"HEADER.TAB", {7, 0, 0, 0, 2}, "truncated at byte 5"},
      {"EMPTY.TAB", {}, "empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.name, c.bytes);
    const int r = OV_LoadTable(c.name);
    ASSERT_GE(r, 0);
    EXPECT_STREQ(OV_ShadeTables[r].name, c.name);
    EXPECT_EQ(OV_ShadeTables[r].rows, 0);
    EXPECT_EQ(OV_ShadeTables[r].data, nullptr);
    EXPECT_EQ(OV_LoadFault, c.fault);
  }
  // Neither is a folder of that name.
  std::filesystem::create_directory(dir_.file("FOLDER.TAB"));
  EXPECT_EQ(OV_ShadeTables[OV_LoadTable("FOLDER.TAB")].rows, 0);
  EXPECT_EQ(OV_LoadFault, "a folder");
  // Bytes beyond the rows are not a fault.
  Write("LONG.TAB", TableFile(1, 2, 600));
  EXPECT_EQ(OV_ShadeTables[OV_LoadTable("LONG.TAB")].rows, 2);
  EXPECT_EQ(OV_LoadFault, "");
}

TEST_F(ShadeTables, FullListRefusesTheLoad) {
  for (int i = 0; i < 32; ++i) ASSERT_EQ(OV_AddTable(("T" + std::to_string(i)).c_str(), 0, 0, nullptr), i);
  Write("MORE.TAB", TableFile(1, 2, 512));
  EXPECT_EQ(OV_LoadTable("MORE.TAB"), OV_TABLE_LIST_FULL);
  EXPECT_EQ(OV_FindTable("MORE.TAB"), OV_TABLE_NOT_FOUND);
}

TEST_F(ShadeTables, FindOnAnEmptyOrMissingList) {
  EXPECT_EQ(OV_FindTable(static_cast<const char*>(nullptr)), OV_TABLE_NOT_FOUND);
  OV_FreeTables();
  EXPECT_EQ(OV_MaxShadeTables, 0);
  EXPECT_EQ(OV_FindTable("X"), OV_TABLE_NOT_FOUND);
}

// The neutral shade is a row that leaves every index as it is, so the unshaded drawing the
// render list picks for it is exactly the shaded drawing; without one no shade matches.
TEST_F(ShadeTables, NeutralShadeIsTheFirstIdentityRow) {
  Write("ID2.TAB", TableFile(0, 6, 6 * 256, 2));
  Write("NOID.TAB", TableFile(0, 6, 6 * 256));
  const int withIdentity = OV_LoadTable("ID2.TAB");
  const int without = OV_LoadTable("NOID.TAB");
  EXPECT_EQ(OV_ShadeTables[withIdentity].neutralShade, 2 << 16);
  EXPECT_EQ(OV_ShadeTables[without].neutralShade, OV_NO_NEUTRAL_SHADE);

  std::vector<uint8_t> rows(3 * 256);
  for (int i = 0; i < 256; ++i) rows[256 + i] = rows[512 + i] = static_cast<uint8_t>(i);
  rows[256 + 200] = 0;  // row 1 is not quite the identity
  EXPECT_EQ(OV_NeutralShade(3, rows.data()), 2 << 16);
  EXPECT_EQ(OV_NeutralShade(0, nullptr), OV_NO_NEUTRAL_SHADE);
}

TEST(ClosestColor, NearestEntryLowestOnTies) {
  uint8_t palette[768] = {};
  for (int i = 0; i < 256; ++i) palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = 255;
  const uint8_t a[3] = {10, 10, 10}, b[3] = {30, 10, 10}, c[3] = {200, 100, 50};
  std::memcpy(palette + 3 * 5, a, 3);
  std::memcpy(palette + 3 * 9, b, 3);
  std::memcpy(palette + 3 * 40, c, 3);
  EXPECT_EQ(OV_ClosestColor(20, 10, 10, palette), 5);  // equally far from 5 and 9
  EXPECT_EQ(OV_ClosestColor(200, 100, 50, palette), 40);
  EXPECT_EQ(OV_ClosestColor(200 + 256, 100, 50 - 256, palette), 40);  // taken as 8-bit values
}

}  // namespace
