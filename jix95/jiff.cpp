// IFF images: "ILBM" (bit planes, optionally with a mask plane) and "PBM " (one byte per pixel),
// rows plain or ByteRun1-compressed, palette from CMAP.
#include <sys/types.h>

#include <cstring>

#include "jix95/jimage.h"

namespace {

// CAMG display modes that change what the plane bits mean.
constexpr uint32_t kHoldAndModify = 0x800;  // pixels modify the one before: not palette indices
constexpr uint32_t kExtraHalfBrite = 0x80;  // with 6 planes, entries 32-63 are 0-31 at half brightness

bool ReadU32BE(FILE* stream, uint32_t* v) {
  uint8_t b[4];
  if (std::fread(b, 1, 4, stream) != 4) return false;
  uint32_t raw;
  std::memcpy(&raw, b, 4);
  *v = jswap32(raw);
  return true;
}
}  // namespace

bool jdecodebyterun(FILE* stream, uint8_t* row, int32_t rowSize) {
  int32_t filled = 0;
  while (filled < rowSize) {
    const int n = std::fgetc(stream);
    if (n == EOF) return false;
    if (n < 128) {
      if (n + 1 > rowSize - filled) return false;
      if (std::fread(row + filled, 1, static_cast<size_t>(n + 1), stream) != static_cast<size_t>(n + 1)) return false;
      filled += n + 1;
    } else if (n > 128) {
      const int v = std::fgetc(stream);
      if (v == EOF || 257 - n > rowSize - filled) return false;
      std::memset(row + filled, v, static_cast<size_t>(257 - n));
      filled += 257 - n;
    }
  }
  return true;
}

void jplanartochunky(const uint8_t* planar, uint8_t* pixels, int32_t width, int32_t planes, int32_t planeBytes) {
  for (int32_t x = 0; x < width; ++x) {
    uint8_t v = 0;
    for (int32_t j = 0; j < planes; ++j)
      if ((planar[j * planeBytes + x / 8] >> (7 - x % 8)) & 1) v = static_cast<uint8_t>(v | (1 << j));
    pixels[x] = v;
  }
}

void jiffstorerow(jpixels& image, int32_t row, const uint8_t* pixels) {
  if (row < image.height) std::memcpy(image.row(row), pixels, static_cast<size_t>(image.width));
}

bool jdecodeiff(FILE* stream, jiffinfo* info, jpixels& image, uint8_t* palette) {
  jiffinfo local{};
  jiffinfo& inf = info ? *info : local;
  inf = jiffinfo{};
  char group[4];
  uint32_t groupSize;
  if (std::fread(group, 1, 4, stream) != 4) return false;
  if (std::memcmp(group, "FORM", 4) && std::memcmp(group, "LIST", 4) && std::memcmp(group, "CAT ", 4)) return false;
  if (!ReadU32BE(stream, &groupSize) || std::fread(inf.type, 1, 4, stream) != 4) return false;
  inf.type[4] = 0;
  const bool ilbm = std::memcmp(inf.type, "ILBM", 4) == 0;
  int32_t masking = 0;
  size_t cmapEntries = 0;
  for (;;) {
    char id[4];
    uint32_t size32;
    if (std::fread(id, 1, 4, stream) != 4 || !ReadU32BE(stream, &size32)) return false;
    const int64_t size = (static_cast<int64_t>(size32) + 1) & ~int64_t{1};
    if (!std::memcmp(id, "BMHD", 4)) {
      uint8_t bmhd[20];
      if (std::fread(bmhd, 1, 20, stream) != 20) return false;
      inf.width = bmhd[0] << 8 | bmhd[1];
      inf.height = bmhd[2] << 8 | bmhd[3];
      inf.planes = bmhd[8];
      masking = bmhd[9];
      inf.compression = bmhd[10];
      // An ILBM row holds every plane (and the mask plane) padded to 16 bits; a PBM row one
      // byte per pixel padded to an even count.
      inf.rowSize = ilbm ? (inf.planes + (masking == 1 ? 1 : 0)) * 2 * ((inf.width + 15) / 16) : (inf.width + 1) & ~1;
      inf.haveHeader = true;
      if (size > 20 && fseeko(stream, size - 20, SEEK_CUR) != 0) return false;
    } else if (!std::memcmp(id, "CMAP", 4)) {
      const size_t take = static_cast<size_t>(size32 < 768 ? size32 : 768);
      uint8_t bytes[768];
      if (std::fread(bytes, 1, take, stream) != take) return false;
      // Only the entries this CMAP holds are converted to 6 bits.
      for (size_t i = 0; i < take; ++i) palette[i] = bytes[i] >> 2;
      cmapEntries = take / 3;
      if (size > static_cast<int64_t>(take) && fseeko(stream, size - static_cast<int64_t>(take), SEEK_CUR) != 0)
        return false;
    } else if (!std::memcmp(id, "CAMG", 4) && size32 >= 4) {
      if (!ReadU32BE(stream, &inf.viewModes)) return false;
      if (size > 4 && fseeko(stream, size - 4, SEEK_CUR) != 0) return false;
    } else if (!std::memcmp(id, "BODY", 4)) {
      // Without a BMHD there is no size to read the rows by.
      if (!inf.haveHeader) return false;
      if (ilbm && (inf.planes < 1 || inf.planes > 8)) return false;
      if (ilbm && (inf.viewModes & kHoldAndModify)) {
        inf.refused = "a HAM (hold-and-modify) picture: its pixels are not palette indices";
        return false;
      }
      // The half-bright entries the file does not set itself are the hardware's.
      if (ilbm && (inf.viewModes & kExtraHalfBrite) && inf.planes == 6)
        for (size_t i = cmapEntries < 32 ? 32 : cmapEntries; i < 64; ++i)
          for (size_t c = 0; c < 3; ++c) palette[3 * i + c] = palette[3 * (i - 32) + c] >> 1;
      if (!jallocpixels(image, inf.width, inf.height)) return false;
      const int32_t planeBytes = 2 * ((inf.width + 15) / 16);
      std::vector<uint8_t> row(static_cast<size_t>(inf.rowSize > inf.width ? inf.rowSize : inf.width));
      std::vector<uint8_t> pixels(static_cast<size_t>(inf.width));
      for (int32_t i = 0; i < inf.height; ++i) {
        const bool ok = inf.compression ? jdecodebyterun(stream, row.data(), inf.rowSize)
                                        : std::fread(row.data(), 1, static_cast<size_t>(inf.rowSize), stream) ==
                                              static_cast<size_t>(inf.rowSize);
        if (!ok) return false;
        if (ilbm)
          jplanartochunky(row.data(), pixels.data(), inf.width, inf.planes, planeBytes);
        else
          std::memcpy(pixels.data(), row.data(), pixels.size());
        jiffstorerow(image, i, pixels.data());
      }
      return true;
    } else if (fseeko(stream, size, SEEK_CUR) != 0) {
      return false;
    }
  }
}
