// One image reader, chosen at build time by the input's file name (FUZZ_IMAGE_FILE: "fuzz.pcx",
// "fuzz.bmp", "fuzz.lbm", "fuzz.pak" or "fuzz.blk"). The bytes are loaded as the model reader
// loads a texture: through the software driver's texture slot, which picks the reader by the
// extension, opens the file through the archive-aware open and makes a block of the image.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/ov_driver.h"
#include "engine/ov_texture.h"
#include "fuzz/fuzz_support.h"
#include "jix95/jix.h"

namespace {

// PCX and PAK rows are filled when the data runs out, so a few header bytes can ask for an
// image of 2^26 pixels, and each such input takes a tenth of a second. Large images go
// through the same code as small ones (the size limits are checked by the image tests), so
// the search passes over inputs whose header asks for more than this.
constexpr int64_t kMaxPixels = int64_t{1} << 18;

int64_t Le16(const uint8_t* p) { return p[0] | p[1] << 8; }

bool TooLarge(const uint8_t* data, size_t size) {
  if (std::strstr(FUZZ_IMAGE_FILE, ".pak") && size >= 4) return Le16(data) * Le16(data + 2) > kMaxPixels;
  if (std::strstr(FUZZ_IMAGE_FILE, ".pcx") && size >= 68) {
    const int64_t w = Le16(data + 8) - Le16(data + 4) + 1, h = Le16(data + 10) - Le16(data + 6) + 1;
    return w * h > kMaxPixels || Le16(data + 66) * h > kMaxPixels;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return fuzz::Initialize(argc, argv); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (TooLarge(data, size)) return 0;
  fuzz::InFolder in;
  const char* path = fuzz::WriteInput(FUZZ_IMAGE_FILE, data, size);
  const int32_t slot = OVGFX_LoadTexture(path);
  // The table is empty: whatever the bytes, the name is registered in slot 0.
  if (slot != 0) std::abort();
  const OV_Texture& t = OV_Textures[slot];
  if (t.image && (t.width != jblockwidth(t.image) || t.height != jblockheight(t.image) || t.width < 1 ||
                  t.height < 1))
    std::abort();
  // Frees the name and the block.
  OVGFX_AllocTextures(256);
  return 0;
}
