/*
 * Saves and loads 8-bit indexed pages as PNG files through libpng. Writing gives each index a grey
 * palette entry from Grey, so low shade indices can be seen, and stores the indices unchanged as
 * 8-bit palette pixels. Reading accepts only 8-bit palette images and returns the raw indices
 * without the palette, so a written page reads back as the same bytes. Both functions use libpng's
 * setjmp error path: a libpng error jumps back to the cleanup branch, which returns false.
 */
#include "page_png.h"

#include <png.h>

#include <cstdio>

namespace scenerender {

namespace {

// The sample's colours are low indices (shade rows of 32 steps); the ramp spreads them out.
png_byte Grey(int i) { return static_cast<png_byte>(i * 8 > 255 ? 255 : i * 8); }

}  // namespace

bool WriteIndexedPng(const std::string& path, const Image& image) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // Null handlers select libpng's defaults, which report an error by jumping to the setjmp below.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // setjmp returns nonzero when a later libpng call fails, so this branch is also the error exit
  // for every call below; png_destroy_write_struct accepts the null pointers left here.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  // A palette image at bit depth 8 stores one index byte per pixel, so each row is exactly
  // image.width bytes of indices.
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  // Index i gets grey min(i*8, 255): for example 5 becomes 40, and every index from 32 up is
  // white.
  for (int i = 0; i < 256; ++i) palette[i].red = palette[i].green = palette[i].blue = Grey(i);
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, image.indices.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // The fclose result is returned because a buffered write can fail only when it is flushed at
  // close.
  return std::fclose(f) == 0;
}

bool ReadIndexedPng(const std::string& path, Image* image) {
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
  // Any other colour type or depth is refused before pixels are read, and *image is then left as
  // it was.
  bool ok = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8;
  if (ok) {
    image->width = static_cast<int>(png_get_image_width(png, info));
    image->height = static_cast<int>(png_get_image_height(png, info));
    // Sizes and zeroes the buffer before png_read_row fills it one row at a time.
    image->indices.assign(static_cast<size_t>(image->width) * static_cast<size_t>(image->height), 0);
    for (int y = 0; y < image->height; ++y)
      png_read_row(png, image->indices.data() + static_cast<size_t>(y) * static_cast<size_t>(image->width), nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return ok;
}

}  // namespace scenerender
