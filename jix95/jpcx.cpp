// PCX: 8-bit, one plane, run-length rows, a 256-colour palette after the data.
#include <cstring>

#include "jix95/jimage.h"

namespace {
// A byte past the end of the stream reads as 0xFF, as a plain getc would store it.
uint8_t NextByte(FILE* stream) {
  const int c = std::fgetc(stream);
  return c == EOF ? 0xFF : static_cast<uint8_t>(c);
}
uint32_t U16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
}  // namespace

void jpcxdecodeline(FILE* stream, uint8_t* row, int32_t bytesPerLine) {
  int32_t emitted = 0;
  while (emitted < bytesPerLine) {
    const uint8_t b = NextByte(stream);
    if (b >= 0xC0) {
      const uint8_t v = NextByte(stream);
      int32_t count = b & 0x3F;
      if (count > bytesPerLine - emitted) count = bytesPerLine - emitted;  // the excess is dropped
      std::memset(row + emitted, v, static_cast<size_t>(count));
      emitted += count;
    } else {
      row[emitted++] = b;
    }
  }
}

bool jdecodepcx(FILE* stream, jpixels& image, uint8_t* palette) {
  uint8_t header[128];
  if (std::fread(header, 1, sizeof header, stream) != sizeof header) return false;
  // Only 8-bit single-plane images carry one index per byte.
  if (header[0] != 10 || header[3] != 8 || header[65] != 1) return false;
  const int64_t width = static_cast<int64_t>(U16(header + 8)) - U16(header + 4) + 1;
  const int64_t height = static_cast<int64_t>(U16(header + 10)) - U16(header + 6) + 1;
  const int32_t bytesPerLine = static_cast<int32_t>(U16(header + 66));
  if (bytesPerLine < 1 || static_cast<int64_t>(bytesPerLine) * height > JIX_MAX_IMAGE_PIXELS * 2) return false;
  if (!jallocpixels(image, width, height)) return false;
  std::vector<uint8_t> line(static_cast<size_t>(bytesPerLine));
  const size_t keep = static_cast<size_t>(bytesPerLine < image.width ? bytesPerLine : image.width);
  for (int32_t y = 0; y < image.height; ++y) {
    jpcxdecodeline(stream, line.data(), bytesPerLine);
    std::memcpy(image.row(y), line.data(), keep);
  }
  NextByte(stream);  // the palette marker, not tested
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(NextByte(stream) >> 2);
  return true;
}
