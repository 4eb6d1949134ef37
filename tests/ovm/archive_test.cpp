// Model files and shade tables read from an OVB archive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data/tools/ovb_writer.h"
#include "engine/ov_ovm_reader.h"
#include "engine/ov_shade.h"
#include "ovm_fixture.h"
#include "shell/ov_archive.h"
#include "support/owned_model.h"
#include "support/test_util.h"

namespace {

using namespace ovmtest;

// Builds one shade-table entry: the value 3, then the row count, then dataBytes zero bytes. The
// loads below read value 3 back from shade.tab and rows 4 from this header.
std::vector<uint8_t> Table(int32_t rows, size_t dataBytes) {
  Bytes t;
  t.i32(3).i32(rows).zeros(dataBytes);
  return t.b;
}

class Archived : public testing::Test {
 protected:
  void SetUp() override {
    SetUpTables();
    std::vector<OVB_Item> items = {{"cube.ovm", GoldenFile()},
                                   {"shade.tab", Table(4, 1024)},
                                   {"missing.tab", Table(1, 256)},
                                   // Claims two rows but the entry holds one; the next entry's
                                   // bytes follow in the archive and must not be taken as rows.
                                   {"short.tab", Table(2, 256)},
                                   {"next.bin", std::vector<uint8_t>(4096, 0xEE)}};
    // Sets the short.tab entry to its 8-byte header plus 256 data bytes. The archive entry ends
    // there, and next.bin's 0xEE bytes come right after it.
    items[3].data.resize(8 + 256);
    // Both archives hold the same five entries. locked.ovb differs only by its password, so a
    // failure there can come only from the password check.
    testutil::WriteFile(dir_.file("models.ovb"), OVB_Build(1234, items));
    testutil::WriteFile(dir_.file("locked.ovb"), OVB_Build(1234, items, "SECRET"));
  }
  // Members are built in declaration order, so dir_ exists before in_ takes its path. Swapping the
  // two lines would give in_ an unbuilt directory.
  testutil::TempDir dir_;
  testutil::ScopedChdir in_{dir_.path()};
};

TEST_F(Archived, ModelAndItsTablesComeFromTheArchive) {
  OV_SetArchive("models.ovb");
  // Only the two .ovb files are written to the working directory, so cube.ovm can be found only
  // inside the archive.
  const testutil::ModelPtr model(OV_LoadOVM("cube.ovm", 0));
  ASSERT_NE(model, nullptr);
  EXPECT_STREQ(model->name, "CUBE");
  EXPECT_EQ(model->segmentCount, 2);
  EXPECT_EQ(OV_ShadeTables[0].rows, 4);
  EXPECT_EQ(OV_ShadeTables[0].value, 3);
  // Slot 1 holds missing.tab, whose archive entry claims one row.
  EXPECT_EQ(OV_ShadeTables[1].rows, 1);
}

TEST_F(Archived, RowsAreCheckedAgainstTheEntryNotTheArchive) {
  OV_SetArchive("models.ovb");
  const int r = OV_LoadTable("short.tab");
  // A non-negative result means the table got a slot even though its rows could not be taken.
  ASSERT_GE(r, 0);
  // Two rows were claimed but only one row's worth of bytes lies in the entry. The table keeps no
  // rows and no data rather than reading next.bin's bytes.
  EXPECT_EQ(OV_ShadeTables[r].rows, 0);
  EXPECT_EQ(OV_ShadeTables[r].data, nullptr);
}

TEST_F(Archived, WrongPasswordIsFatal) {
  // EXPECT_EXIT runs each block in a child process, so the archive is set again in each block.
  // Each message names the function that opened the entry.
  EXPECT_EXIT(
      {
        OV_SetArchive("locked.ovb");
        OV_LoadOVM("cube.ovm", 0);
      },
      testing::ExitedWithCode(1), testing::HasSubstr("[message box] LOVM_File_Open: Incorrect password"));
  EXPECT_EXIT(
      {
        OV_SetArchive("locked.ovb");
        OV_LoadTable("shade.tab");
      },
      testing::ExitedWithCode(1), testing::HasSubstr("[message box] OV_LoadTable: Incorrect password"));
}

}  // namespace
