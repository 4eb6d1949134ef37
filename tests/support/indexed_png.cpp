/*
 * Writes 8-bit index pages as palette PNGs through libpng and reads them back as the raw indices,
 * so golden tests compare indices and never colours. WriteIndexedPng and ReadIndexedPng each open
 * one FILE and one libpng struct pair, and release both on the normal path and on the error path
 * that libpng reaches by longjmp. MatchesGolden joins them: with the update variable set it
 * rewrites the golden; otherwise it reads the golden and compares width, height and every index,
 * and on a mismatch writes an .actual.png beside it.
 */
#include "support/indexed_png.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>

namespace testutil {

bool WriteIndexedPng(const std::string& path, int width, int height, const std::vector<uint8_t>& indices,
                     int greyStep) {
  // Each row is read as `width` bytes starting at y * width, so a shorter vector would be read
  // past its end.
  if (width <= 0 || height <= 0 || indices.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
    return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports an error by jumping back here; the structs and the file are released and the
  // write reports false.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  for (int i = 0; i < 256; ++i) {
    // With greyStep 16, index 3 is drawn as 48 and index 16 or above is clamped to 255.
    const int grey = i * greyStep > 255 ? 255 : i * greyStep;
    palette[i].red = palette[i].green = palette[i].blue = static_cast<png_byte>(grey);
  }
  // All 256 entries are written, so any byte in `indices` is a valid palette index in the file.
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, indices.data() + static_cast<size_t>(y) * static_cast<size_t>(width));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

bool ReadIndexedPng(const std::string& path, int* width, int* height, std::vector<uint8_t>* indices) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  // Only 8-bit palette images give one index byte per pixel with no transforms; any other kind is
  // refused and the outputs are left untouched.
  const bool ok = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8;
  if (ok) {
    const int w = static_cast<int>(png_get_image_width(png, info));
    const int h = static_cast<int>(png_get_image_height(png, info));
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) png_read_row(png, pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w), nullptr);
    *width = w;
    *height = h;
    *indices = std::move(pixels);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return ok;
}

::testing::AssertionResult MatchesGolden(const std::string& golden, int width, int height,
                                         const std::vector<uint8_t>& indices, int greyStep, bool* updated) {
  *updated = false;
  if (std::getenv("ORVANE_UPDATE_GOLDEN")) {
    if (!WriteIndexedPng(golden, width, height, indices, greyStep))
      return ::testing::AssertionFailure() << "cannot rewrite the golden image " << golden;
    *updated = true;
    return ::testing::AssertionSuccess();
  }
  int w = 0, h = 0;
  std::vector<uint8_t> expected;
  const bool read = ReadIndexedPng(golden, &w, &h, &expected);
  if (read && w == width && h == height && expected == indices) return ::testing::AssertionSuccess();
  // Drops the last four characters, taken to be ".png": "g/box.png" gives "g/box.actual.png".
  const std::string actual = golden.substr(0, golden.size() - 4) + ".actual.png";
  // The result is ignored: the failure is reported whether or not this copy could be written.
  WriteIndexedPng(actual, width, height, indices, greyStep);
  return ::testing::AssertionFailure() << "the image differs from " << golden << "; the actual image is " << actual;
}

}  // namespace testutil
