/*
 * Converts between PNG files and packed 8-bit RGB buffers through libpng's simplified API, and
 * saves the back end's front page through it.
 */
#include "platform/png.h"

#include <png.h>

#include <cstdio>

#include "platform/backend.h"
#include "platform/headless.h"

bool PL_WritePNG(const char* path, int width, int height, const std::vector<uint8_t>& rgb) {
  // A buffer larger than width*height*3 is accepted, and only its first bytes are written. The row
  // stride is width*3, so a 320-wide image has 960 bytes a row.
  if (!path || width <= 0 || height <= 0 ||
      rgb.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
    return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  const int ok = png_image_write_to_file(&image, path, 0, rgb.data(), width * 3, nullptr);
  png_image_free(&image);
  return ok != 0;
}

bool PL_ReadPNG(const char* path, int& width, int& height, std::vector<uint8_t>& rgb) {
  if (!path) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return false;
  // Setting RGB after the header is read asks libpng to convert, so the buffer sized on the next
  // line holds three bytes a pixel.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  // The outputs are set only after a complete read.
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  rgb = std::move(pixels);
  return true;
}

bool PL_SaveScreenshot(const char* path) {
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  if (!PL_FrontPageRGB(rgb, width, height)) return false;
  return PL_WritePNG(path, width, height, rgb);
}
