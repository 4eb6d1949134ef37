// BMP: uncompressed 1, 4, 8 and 24 bits per pixel, any information-header size from 40 bytes
// (ImageMagick writes 124-byte V5 headers), rows bottom-up or, with a negative height, top-down.
#include <sys/types.h>

#include <cstring>

#include "jix95/jimage.h"

namespace {
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
}  // namespace

void junpackbits(const uint8_t* source, uint8_t* pixels, int32_t width) {
  for (int32_t i = 0; i < width; ++i) pixels[i] = (source[i / 8] >> (7 - i % 8)) & 1;
}

void junpacknibbles(const uint8_t* source, uint8_t* pixels, int32_t width) {
  for (int32_t i = 0; i < width; ++i) pixels[i] = i % 2 ? source[i / 2] & 0x0F : source[i / 2] >> 4;
}

// 24-bit samples are stored blue, green, red; the grey index is at most 254.
void jgreyrow(const uint8_t* source, uint8_t* pixels, int32_t width) {
  for (int32_t i = 0; i < width; ++i) {
    const uint32_t b = source[3 * i], g = source[3 * i + 1], r = source[3 * i + 2];
    pixels[i] = static_cast<uint8_t>(r * 30 / 100 + g * 59 / 100 + b * 11 / 100);
  }
}

void jbmpstorerow(jpixels& image, int32_t row, const uint8_t* pixels) {
  std::memcpy(image.row(row), pixels, static_cast<size_t>(image.width));
}

bool jdecodebmp(FILE* stream, jpixels& image, uint8_t* palette) {
  // Entries 0 and 1 start black and white: the palette of a 1-bit image without its own.
  std::memset(palette, 0, 3);
  std::memset(palette + 3, 63, 3);
  const off_t start = ftello(stream);
  uint8_t header[54];
  if (start < 0 || std::fread(header, 1, sizeof header, stream) != sizeof header) return false;
  if (header[0] != 'B' || header[1] != 'M') return false;
  const uint32_t dataOffset = U32(header + 10);
  const uint32_t headerSize = U32(header + 14);
  const int64_t width = static_cast<int32_t>(U32(header + 18));
  int64_t height = static_cast<int32_t>(U32(header + 22));
  const int bpp = header[28] | header[29] << 8;
  const uint32_t compression = U32(header + 30);
  const uint32_t coloursUsed = U32(header + 46);
  if (headerSize < 40 || compression != 0) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return false;
  const bool topDown = height < 0;
  if (topDown) height = -height;
  int64_t rowSize = bpp == 1 ? (width + 7) / 8 : bpp == 4 ? 4 * ((width + 7) / 8) : bpp == 8 ? width : 3 * width;
  rowSize = (rowSize + 3) & ~int64_t{3};
  if (width < 1 || height < 1 || width > JIX_MAX_IMAGE_SIDE || height > JIX_MAX_IMAGE_SIDE) return false;
  if (fseeko(stream, start + static_cast<off_t>(dataOffset), SEEK_SET) != 0) return false;
  if (jbytesleft(stream) < rowSize * height) {  // rows would come up short
    image.truncated = true;
    return false;
  }
  if (!jallocpixels(image, width, height)) return false;

  if (bpp == 24) {
    for (int i = 0; i < 256; ++i) palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = static_cast<uint8_t>(i >> 2);
  } else {
    // The palette follows the information header, whatever its size; a file that lists fewer
    // colours than the depth allows holds only those.
    uint32_t entries = 1u << bpp;
    if (coloursUsed > 0 && coloursUsed < entries) entries = coloursUsed;
    if (fseeko(stream, start + 14 + static_cast<off_t>(headerSize), SEEK_SET) != 0) return false;
    for (uint32_t i = 0; i < entries; ++i) {
      uint8_t bgrx[4];
      if (std::fread(bgrx, 1, 4, stream) != 4) break;
      palette[3 * i] = bgrx[2] >> 2;
      palette[3 * i + 1] = bgrx[1] >> 2;
      palette[3 * i + 2] = bgrx[0] >> 2;
    }
    if (fseeko(stream, start + static_cast<off_t>(dataOffset), SEEK_SET) != 0) return false;
  }

  std::vector<uint8_t> fileRow(static_cast<size_t>(rowSize));
  std::vector<uint8_t> pixels(static_cast<size_t>(width));
  for (int32_t r = 0; r < image.height; ++r) {
    if (std::fread(fileRow.data(), 1, fileRow.size(), stream) != fileRow.size()) return false;
    switch (bpp) {
      case 1: junpackbits(fileRow.data(), pixels.data(), image.width); break;
      case 4: junpacknibbles(fileRow.data(), pixels.data(), image.width); break;
      case 8: std::memcpy(pixels.data(), fileRow.data(), pixels.size()); break;
      default: jgreyrow(fileRow.data(), pixels.data(), image.width); break;
    }
    jbmpstorerow(image, topDown ? r : image.height - 1 - r, pixels.data());
  }
  return true;
}
