// The engine's own images: PAK (run-length pairs) and BLK (raw rows). Neither has a palette.
#include <cstring>

#include "jix95/jimage.h"

namespace {
bool ReadSize(FILE* stream, int32_t* width, int32_t* height) {
  uint8_t b[4];
  if (std::fread(b, 1, 4, stream) != 4) return false;
  *width = b[0] | b[1] << 8;
  *height = b[2] | b[3] << 8;
  return true;
}
}  // namespace

// Pairs (count, value): count copies; (0, 1) ends; (0, n > 1) n literal bytes follow; (0, 0)
// nothing. Runs and literals are cut at the row's end (the excess literal bytes are read and
// dropped), so nothing lands outside the image whatever the pairs say.
bool jdecodepak(FILE* stream, jpixels& image) {
  int32_t width, height;
  if (!ReadSize(stream, &width, &height) || !jallocpixels(image, width, height)) return false;
  int32_t x = 0, y = 0;
  uint8_t literal[255];
  while (y < height) {
    const int count = std::fgetc(stream);
    const int value = std::fgetc(stream);
    if (count == EOF || value == EOF) break;
    uint8_t* row = image.row(y);
    const int32_t room = width - x;
    if (count > 0) {
      const int32_t n = count < room ? count : room;
      std::memset(row + x, value, static_cast<size_t>(n));
      x += n;
    } else if (value == 1) {
      break;
    } else if (value > 1) {
      const size_t got = std::fread(literal, 1, static_cast<size_t>(value), stream);
      const size_t n = got < static_cast<size_t>(room) ? got : static_cast<size_t>(room);
      std::memcpy(row + x, literal, n);
      x += static_cast<int32_t>(n);
      if (got < static_cast<size_t>(value)) break;
    }
    if (x == width) {
      x = 0;
      ++y;
    }
  }
  return true;
}

bool jdecodeblk(FILE* stream, jpixels& image) {
  int32_t width, height;
  if (!ReadSize(stream, &width, &height)) return false;
  if (jbytesleft(stream) < static_cast<int64_t>(width) * height) {
    image.truncated = true;
    return false;
  }
  if (!jallocpixels(image, width, height)) return false;
  return std::fread(image.data.data(), 1, image.data.size(), stream) == image.data.size();
}
