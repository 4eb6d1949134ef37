// Inputs with which the fuzz targets found faults, reduced to what shows each one: one table per
// reader, one row per fault, with what the reader must do with it now.
#include <gtest/gtest.h>

#include <malloc.h>
#include <pthread.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/ov_driver.h"
#include "engine/ov_face_values.h"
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
size_t HeldBytes() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}
#endif

// Runs `work` on a thread of its own, so that the blocks it frees are counted free once it
// has ended: a thread keeps some freed blocks in a cache of its own, which the heap's count
// takes for held, and gives them back when it ends. (One arena for every thread: the count
// is the main arena's. A thread started so takes no block from this one.)
void OnItsOwnThread(const std::function<void()>& work) {
  mallopt(M_ARENA_MAX, 1);
  pthread_t thread;
  const auto run = [](void* w) -> void* {
    (*static_cast<const std::function<void()>*>(w))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, nullptr, run, const_cast<std::function<void()>*>(&work)), 0);
  pthread_join(thread, nullptr);
}

namespace {

using ovmtest::Bytes;

int32_t NoTexture(const char*) { return -1; }

// A segment list of one segment with three vertices and `faces` faces over them, every texture
// coordinate and shade the fraction `value`.
void SegmentList(Bytes& o, const char* name, int faces = 1, float value = 0.0f) {
  o.chunk(0x1000, [&](Bytes& s) {
    s.i32(1);
    s.chunk(0x1010, [&](Bytes& b) { b.str(name); });
    s.chunk(0x1030, [](Bytes& b) {
      b.i32(3);
      for (int i = 0; i < 3; ++i) b.f32(static_cast<float>(i)).f32(0).f32(0).i16(0).i16(0).i16(1024);
    });
    s.chunk(0x1040, [&](Bytes& b) {
      b.i32(faces);
      for (int f = 0; f < faces; ++f) {
        b.u16(0).u16(0).i32(0).i32(1).i32(2);
        for (int k = 0; k < 9; ++k) b.f32(value);
        b.i16(0).i16(0).i16(1024).u8(2).u8(0).u8(0);
      }
    });
    s.chunk(0x1F20, [](Bytes& b) { b.i32(0); });
  });
}


struct ModelRow {
  const char* fault;
  std::function<void(Bytes&)> body;  // of the main chunk
  std::function<void(const OV_Model*)> check;  // null: the file is refused
};

TEST(FuzzRegressions, ModelFiles) {
  ASSERT_EQ(OV_AllocMaterials(512), 0);
  OV_AllocTables(32);
  OVGFX_Driver.LoadTexture = NoTexture;
  const ModelRow rows[] = {
      // Refused now: a save would lose the first.
      {"a second segment list replaced the first and lost it with its arrays (leak)",
       [](Bytes& o) {
         SegmentList(o, "FIRST");
         SegmentList(o, "SECOND");
       },
       nullptr},
      {"faces whose units do not hold their fractions kept what they were read as after the "
       "model was freed (leak)",
       // Material 0 has neither texture nor shades: u and v keep their integer part only.
       [](Bytes& o) { SegmentList(o, "OFFGRID", 4096, 0.5f); },
       [](const OV_Model* m) {
         ASSERT_EQ(m->segmentCount, 1);
         ASSERT_EQ(m->segments[0].faceCount, 4096);
         uint32_t saved[OV_FACE_VALUES];
         OV_FaceToFile(m->segments[0].faces[4095], saved);
         EXPECT_EQ(saved[8], std::bit_cast<uint32_t>(0.5f)) << "the fractions were not kept";
       }},
  };
  for (const ModelRow& r : rows) {
    SCOPED_TRACE(r.fault);
    Bytes file;
    file.chunk(0x0303, r.body);
    // A first load makes what the engine keeps for the run (the units faces are noted in), so
    // only a second one shows what a load keeps beyond its model.
    const auto load = [&] {
      OV_Model* model = OV_ParseOVM(file.b.data(), file.b.size(), 0);
      if (!r.check) {
        EXPECT_EQ(model, nullptr);
        return;
      }
      ASSERT_NE(model, nullptr);
      r.check(model);
      OV_FreeModel(model);
    };
    OnItsOwnThread(load);
    const size_t held = HeldBytes();
    OnItsOwnThread(load);
    EXPECT_EQ(HeldBytes(), held) << "the reader kept blocks the model does not hold";
  }
}

}  // namespace
