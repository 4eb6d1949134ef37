// The image readers: open through the archive-aware sequence, decode, hand back a new block.
#include <cstdlib>
#include <cstring>
#include <string>

#include "jix95/jimage.h"
#include "jix95/jtrace.h"
#include "platform/file_reasons.h"
#include "shell/ov_archive.h"

namespace {

// A new 8-bit block holding the pixels, or null (the block is released on a failed lock).
jblock BlockFrom(const jpixels& image) {
  // Copies row by row because the block's pitch can be wider than the image. The row offset is
  // computed in 64 bits.
  jblock block = jnewblock(image.width, image.height);
  if (!block) return nullptr;
  int32_t pitch = 0;
  uint8_t* pixels = jlockblock(block, &pitch);
  // A block that cannot be locked is released here, so a null return leaves nothing allocated.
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

// The reason that jloadfault reports. Each Load clears it first, so it only ever describes the
// last reader; jreadiff never touches it.
std::string g_fault;

// kind names the image form for a file that is not one ("a PCX image").
template <class Decode>
jblock Load(const char* name, const char* kind, Decode decode) {
  g_fault.clear();
  int64_t size = 0;
  const OV_OpenStatus status = OV_OpenArchiveAware(name, &size);
  // A wrong archive password ends the process rather than failing this one image.
  if (status == OV_OPEN_BAD_PASSWORD) std::exit(1);
  if (status != OV_OPEN_OK) {
    g_fault = OV_OpenFailure(name);
    return nullptr;
  }
  if (size == 0) {
    OV_CloseArchiveFile();
    g_fault = PL_FileReason(PL_FileFault::Empty);
    return nullptr;
  }
  jpixels image;
  const bool ok = decode(OV_ArchiveFile, image);
  // Checked before closing the stream. A truncation outranks "not a" and is recorded even when the
  // decoder succeeded, so a truncated PCX or PAK returns a block and still reports the fault.
  const bool ended = image.truncated || std::feof(OV_ArchiveFile);
  OV_CloseArchiveFile();
  // size is the file's full byte count, which gives the "truncated at byte N" text.
  if (ended) g_fault = PL_FileReason(PL_FileFault::Truncated, std::to_string(size));
  else if (!ok) g_fault = PL_FileReason(PL_FileFault::NotA, kind);
  if (!ok) {
    OV_Trace("Cannot read image %s", name);
    return nullptr;
  }
  // A decode that succeeded but left no block is reported as lack of room.
  jblock block = BlockFrom(image);
  if (!block) g_fault = PL_FileReason(PL_FileFault::NoRoom, "the image");
  return block;
}

// Callers may pass no palette; the decoders always write one.
uint8_t* PaletteOr(uint8_t* palette, uint8_t* scratch) { return palette ? palette : scratch; }

}  // namespace

jblock jloadpcx(const char* name, uint8_t* palette) {
  // The scratch palette lets callers pass null. The lambda captures it by reference and it
  // outlives the Load call.
  uint8_t scratch[768];
  return Load(name, "a PCX image",
              [&](FILE* f, jpixels& img) { return jdecodepcx(f, img, PaletteOr(palette, scratch)); });
}

jblock jloadbmp(const char* name, uint8_t* palette) {
  uint8_t scratch[768];
  return Load(name, "a BMP image",
              [&](FILE* f, jpixels& img) { return jdecodebmp(f, img, PaletteOr(palette, scratch)); });
}

jblock jloadlbm(const char* name, uint8_t* palette) {
  uint8_t scratch[768];
  jiffinfo info{};
  jblock block = Load(name, "an IFF image",
                      [&](FILE* f, jpixels& img) { return jdecodeiff(f, &info, img, PaletteOr(palette, scratch)); });
  // An IFF form the decoder refuses, such as HAM, replaces whatever fault Load recorded with the
  // refusal reason.
  if (!block && info.refused) {
    OV_Trace("%s: %s", name, info.refused);
    g_fault = info.refused;
  }
  return block;
}

// Decodes from the caller's stream at its current position. It neither closes the stream nor sets
// the load fault.
jblock jreadiff(FILE* stream, jiffinfo* info, uint8_t* palette) {
  uint8_t scratch[768];
  jpixels image;
  if (!stream || !jdecodeiff(stream, info, image, PaletteOr(palette, scratch))) return nullptr;
  return BlockFrom(image);
}

jblock jloadpak(const char* name) { return Load(name, "a PAK image", jdecodepak); }

jblock jloadblk(const char* name) { return Load(name, "a BLK image", jdecodeblk); }

const char* jloadfault() { return g_fault.c_str(); }

// Null palettes do nothing. The table is built before the block is checked, then each pixel is
// replaced in place by table[pixel], walking rows by pitch.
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
