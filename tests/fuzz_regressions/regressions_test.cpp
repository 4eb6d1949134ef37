// Inputs with which the fuzz targets found faults, reduced to what shows each one: one table per
// reader, one row per fault, with what the reader must do with it now.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/ov_driver.h"
#include "engine/ov_material.h"
#include "engine/ov_model.h"
#include "engine/ov_ovm_reader.h"
#include "engine/ov_shade.h"
#include "engine/ov_texture.h"
#include "ovm/ovm_bytes.h"
#include "support/test_util.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define REGRESSIONS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(REGRESSIONS_ASAN)
// The sanitizer runtime's own count (declared here: GCC installs no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
// Bytes the program holds from the allocator: a load and a full free must leave it as it was.
size_t HeldBytes() { return __sanitizer_get_current_allocated_bytes(); }
#else
size_t HeldBytes() { return 0; }
#endif

namespace {

using ovmtest::Bytes;

int32_t NoTexture(const char*) { return -1; }

// A segment list of one segment with three vertices and a face over them.
void SegmentList(Bytes& o, const char* name) {
  o.chunk(0x1000, [&](Bytes& s) {
    s.i32(1);
    s.chunk(0x1010, [&](Bytes& b) { b.str(name); });
    s.chunk(0x1030, [](Bytes& b) {
      b.i32(3);
      for (int i = 0; i < 3; ++i) b.f32(static_cast<float>(i)).f32(0).f32(0).i16(0).i16(0).i16(1024);
    });
    s.chunk(0x1040, [](Bytes& b) {
      b.i32(1);
      b.u16(0).u16(0).i32(0).i32(1).i32(2);
      for (int k = 0; k < 9; ++k) b.f32(0);
      b.i16(0).i16(0).i16(1024).u8(2).u8(0).u8(0);
    });
    s.chunk(0x1F20, [](Bytes& b) { b.i32(0); });
  });
}


struct ModelRow {
  const char* fault;
  std::function<void(Bytes&)> body;  // of the main chunk
  std::function<void(const OV_Model*)> check;
};

TEST(FuzzRegressions, ModelFiles) {
  ASSERT_EQ(OV_AllocMaterials(512), 0);
  OV_AllocTables(32);
  OVGFX_Driver.LoadTexture = NoTexture;
  const ModelRow rows[] = {
      {"a second segment list replaced the first and lost it with its arrays (leak)",
       [](Bytes& o) {
         SegmentList(o, "FIRST");
         SegmentList(o, "SECOND");
       },
       [](const OV_Model* m) {
         ASSERT_EQ(m->segmentCount, 1);
         EXPECT_STREQ(m->segments[0].name, "SECOND");
         EXPECT_EQ(m->segments[0].faces[0].vertices[2], &m->segments[0].vertices[2]);
       }},
  };
  for (const ModelRow& r : rows) {
    SCOPED_TRACE(r.fault);
    Bytes file;
    file.chunk(0x0303, r.body);
    // A first load makes what the engine keeps for the run (the units faces are noted in), so
    // only a second one shows what a load keeps beyond its model.
    OV_FreeModel(OV_ParseOVM(file.b.data(), file.b.size(), 0));
    const size_t held = HeldBytes();
    OV_Model* model = OV_ParseOVM(file.b.data(), file.b.size(), 0);
    ASSERT_NE(model, nullptr);
    r.check(model);
    OV_FreeModel(model);
    EXPECT_EQ(HeldBytes(), held) << "the reader kept blocks the model does not hold";
  }
}

}  // namespace
