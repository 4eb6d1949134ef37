// The fuzz targets' seeds are valid files of their kind: each is read whole by its reader.
// A reader that starts refusing one has changed what it accepts (and a fuzz run from that
// corpus would no longer start inside the format).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "ddraw/ovglobal.h"
#include "ddraw/softdriver.h"
#include "engine/ov_driver.h"
#include "engine/ov_lwo.h"
#include "engine/ov_material.h"
#include "engine/ov_ovm_reader.h"
#include "engine/ov_shade.h"
#include "engine/ov_texture.h"
#include "jix95/jix.h"
#include "shell/ov_archive.h"
#include "shell/ov_shell.h"
#include "support/owned_model.h"
#include "support/test_util.h"
#include "tools/sceneport/sceneport.h"

namespace {

namespace fs = std::filesystem;

// Before each test, the fixture starts the engine with the software driver and fresh material,
// shade and texture tables, and works in a temporary folder.
class FuzzSeeds : public ::testing::Test {
 protected:
  void SetUp() override {
    OV_CreateMainWindow(nullptr);
    OV_Init(50);
    OV_InstallSoftDriver();
    ASSERT_EQ(OV_AllocMaterials(512), 0);
    OV_AllocTables(32);
    OVGFX_AllocTextures(256);
  }
  // Every seed of the target, copied into the working folder (under its own name) first.
  static void EachSeed(const std::string& target, const std::function<void(const std::string&)>& check) {
    const fs::path folder = fs::path(ORVANE_SOURCE_DIR) / "fuzz" / "corpus" / target;
    int seen = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
      const std::string name = e.path().filename().string();
      // Readers are given the bare file name, so each seed is first copied into the current
      // (temporary) folder.
      fs::copy_file(e.path(), name, fs::copy_options::overwrite_existing);
      SCOPED_TRACE(target + "/" + name);
      check(name);
      ++seen;
    }
    // An empty or missing corpus folder fails the test instead of passing with nothing checked.
    EXPECT_GT(seen, 0) << "no seeds for " << target;
  }
  testutil::TempDir dir_;
  // Members are built in declaration order, so the folder exists before the chdir; they are
  // destroyed in reverse, so the old folder is restored before this one is removed.
  testutil::ScopedChdir in_{dir_.path()};
};

TEST_F(FuzzSeeds, ImagesAndFontsLoad) {
  // The image readers that return a palette share this buffer, while the pak and blk readers take
  // only a name.
  uint8_t palette[768];
  const std::pair<const char*, std::function<jblock(const char*)>> readers[] = {
      {"pcx", [&](const char* n) { return jloadpcx(n, palette); }},
      {"bmp", [&](const char* n) { return jloadbmp(n, palette); }},
      {"iff", [&](const char* n) { return jloadlbm(n, palette); }},
      {"pak", jloadpak},
      {"blk", jloadblk},
  };
  for (const auto& reader : readers) {
    EachSeed(reader.first, [&](const std::string& name) {
      jblock image = reader.second(name.c_str());
      ASSERT_NE(image, nullptr);
      jfreeblock(image);
    });
  }
  EachSeed("font", [](const std::string& name) {
    uint8_t* font = jloadfont(name.c_str());
    EXPECT_NE(font, nullptr);
    std::free(font);
  });
}

TEST_F(FuzzSeeds, ShadeTablesKeepTheirRows) {
  EachSeed("shade", [](const std::string& name) {
    const std::vector<uint8_t> bytes = testutil::ReadFile(name);
    const int r = OV_LoadTable(name.c_str());
    ASSERT_GE(r, 0);
    // The file size must equal 256 bytes per row plus 8: for example, 4 rows gives 1032 bytes.
    EXPECT_EQ(static_cast<size_t>(OV_ShadeTables[r].rows) * 256 + 8, bytes.size());
  });
}

TEST_F(FuzzSeeds, ArchiveEntriesOpen) {
  std::strcpy(OV_ArchivePassword, "secret");  // one seed carries a password
  EachSeed("archive", [](const std::string& name) {
    OV_SetArchive(name.c_str());
    int entries = 0;
    // The list starts with a head node, and the entries begin at its next.
    for (const OV_ArchiveEntry* e = OV_ArchiveDirectory->next; e; e = e->next, ++entries) {
      int64_t size = -1;
      // Each entry must open and report the size its directory records.
      ASSERT_EQ(OV_OpenArchiveAware(e->name, &size), OV_OPEN_OK) << e->name;
      EXPECT_EQ(size, e->size);
      OV_CloseArchiveFile();
    }
    EXPECT_GT(entries, 0);
    // A null name ends use of the archive before the next seed.
    OV_SetArchive(nullptr);
  });
  OV_ArchivePassword[0] = 0;
}

TEST_F(FuzzSeeds, ModelsAndObjectsRead) {
  EachSeed("ovm", [](const std::string& name) { EXPECT_NE(testutil::ModelPtr(OV_LoadOVM(name.c_str(), 0)), nullptr); });
  EachSeed("lwo", [](const std::string& name) {
    EXPECT_NE(testutil::ModelPtr(OV_LoadLWO(name.c_str(), 1.0f, OV_LWO_NO_IMAGES)), nullptr) << LLWO_Error;
    // LWO seeds must load without a single warning, not merely without failing.
    EXPECT_EQ(LLWO_WarningCount, 0) << LLWO_Warning;
  });
}

TEST_F(FuzzSeeds, ScenesConvert) {
  // The seed scenes name the sample's objects.
  fs::copy(fs::path(ORVANE_SOURCE_DIR) / "samples" / "objects", "objects");
  EachSeed("lws", [](const std::string& name) {
    // scanscene counts the objects, allocatecombined builds the combined model, and loadscene
    // fills it, so each object becomes one segment.
    scanscene(name.c_str());
    ASSERT_GT(objectcount, 0);
    allocatecombined(name.c_str());
    loadscene(name.c_str());
    EXPECT_EQ(combined->segmentCount, objectcount);
  });
}

}  // namespace
