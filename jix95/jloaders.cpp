// The image readers: open through the archive-aware sequence, decode, hand back a new block.
#include <cstdlib>
#include <cstring>

#include "jix95/jimage.h"
#include "jix95/jtrace.h"
#include "shell/ov_archive.h"

namespace {

// A new 8-bit block holding the pixels, or null (the block is released on a failed lock).
jblock BlockFrom(const jpixels& image) {
  jblock block = jnewblock(image.width, image.height);
  if (!block) return nullptr;
  int32_t pitch = 0;
  uint8_t* pixels = jlockblock(block, &pitch);
  if (!pixels) {
    jfreeblock(block);
    return nullptr;
  }
  for (int32_t y = 0; y < image.height; ++y)
    std::memcpy(pixels + static_cast<int64_t>(y) * pitch, image.data.data() + static_cast<size_t>(y) * image.width,
                static_cast<size_t>(image.width));
  junlockblock(block);
  return block;
}

template <class Decode>
jblock Load(const char* name, Decode decode) {
  const OV_OpenStatus status = OV_OpenArchiveAware(name, nullptr);
  if (status == OV_OPEN_BAD_PASSWORD) std::exit(1);
  if (status != OV_OPEN_OK) return nullptr;
  jpixels image;
  const bool ok = decode(OV_ArchiveFile, image);
  OV_CloseArchiveFile();
  if (!ok) {
    JIX_TRACE("Cannot read image %s", name);
    return nullptr;
  }
  return BlockFrom(image);
}

// Callers may pass no palette; the decoders always write one.
uint8_t* PaletteOr(uint8_t* palette, uint8_t* scratch) { return palette ? palette : scratch; }

}  // namespace

jblock jloadpcx(const char* name, uint8_t* palette) {
  uint8_t scratch[768];
  return Load(name, [&](FILE* f, jpixels& img) { return jdecodepcx(f, img, PaletteOr(palette, scratch)); });
}

jblock jloadbmp(const char* name, uint8_t* palette) {
  uint8_t scratch[768];
  return Load(name, [&](FILE* f, jpixels& img) { return jdecodebmp(f, img, PaletteOr(palette, scratch)); });
}

jblock jloadlbm(const char* name, uint8_t* palette) {
  uint8_t scratch[768];
  jiffinfo info{};
  jblock block =
      Load(name, [&](FILE* f, jpixels& img) { return jdecodeiff(f, &info, img, PaletteOr(palette, scratch)); });
  if (!block && info.refused) JIX_TRACE("%s: %s", name, info.refused);
  return block;
}

jblock jreadiff(FILE* stream, jiffinfo* info, uint8_t* palette) {
  uint8_t scratch[768];
  jpixels image;
  if (!stream || !jdecodeiff(stream, info, image, PaletteOr(palette, scratch))) return nullptr;
  return BlockFrom(image);
}

jblock jloadpak(const char* name) { return Load(name, jdecodepak); }

jblock jloadblk(const char* name) { return Load(name, jdecodeblk); }

void jremapblock(const uint8_t* srcPalette, jblock block, const uint8_t* dstPalette) {
  if (!srcPalette || !dstPalette) return;
  uint8_t table[256];
  jremaptable(srcPalette, dstPalette, table);
  if (!block) return;
  const int32_t width = jblockwidth(block), height = jblockheight(block);
  int32_t pitch = 0;
  uint8_t* pixels = jlockblock(block, &pitch);
  if (!pixels) return;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = pixels + static_cast<int64_t>(y) * pitch;
    for (int32_t x = 0; x < width; ++x) row[x] = table[row[x]];
  }
  junlockblock(block);
}
