// Shared pieces of the image decoders and the palette remap table.
#include "jix95/jimage.h"

#include <sys/types.h>

#include <climits>
#include <cstdlib>

// Fails on a side under 1 or over 32767, or on more than 1 << 26 pixels, and then leaves image
// untouched. The side tests come first, so width * height is at most about 1.07e9 and cannot
// overflow; 32767 by 32767 still fails the pixel limit. The int32_t casts are exact because of the
// same bounds.
bool jallocpixels(jpixels& image, int64_t width, int64_t height) {
  if (width < 1 || height < 1 || width > JIX_MAX_IMAGE_SIDE || height > JIX_MAX_IMAGE_SIDE ||
      width * height > JIX_MAX_IMAGE_PIXELS)
    return false;
  image.width = static_cast<int32_t>(width);
  image.height = static_cast<int32_t>(height);
  image.data.assign(static_cast<size_t>(width * height), 0);
  return true;
}

int64_t jbytesleft(FILE* stream) {
  const off_t here = ftello(stream);
  // Returns 0 when the stream cannot report or move its position; otherwise it seeks to the end,
  // measures, and returns to where it started.
  if (here < 0 || fseeko(stream, 0, SEEK_END) != 0) return 0;
  const off_t end = ftello(stream);
  fseeko(stream, here, SEEK_SET);
  return end > here ? end - here : 0;
}

uint32_t jswap32(uint32_t v) { return __builtin_bswap32(v); }
uint16_t jswap16(uint16_t v) { return __builtin_bswap16(v); }

// Uses the sum of absolute red, green and blue differences. Only a strictly smaller distance
// replaces the match, so ties keep the lowest index. For example, with source (10,20,30), entries
// 3 (10,20,31) and 7 (10,21,30) both score 1, and entry 3 wins.
void jremaptable(const uint8_t* srcPalette, const uint8_t* dstPalette, uint8_t table[256]) {
  for (int s = 0; s < 256; ++s) {
    // Above any possible distance, so that every entry finds a match whatever the palettes hold.
    int best = INT_MAX;
    table[s] = 0;
    for (int d = 0; d < 256; ++d) {
      const int distance = std::abs(srcPalette[3 * s] - dstPalette[3 * d]) +
                           std::abs(srcPalette[3 * s + 1] - dstPalette[3 * d + 1]) +
                           std::abs(srcPalette[3 * s + 2] - dstPalette[3 * d + 2]);
      if (distance < best) {
        best = distance;
        table[s] = static_cast<uint8_t>(d);
      }
    }
  }
}
