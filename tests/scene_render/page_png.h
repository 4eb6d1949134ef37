// 8-bit pages as palette PNGs: indices shown through a grey ramp, read back as indices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scenerender {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> indices;  // width x height, row by row
};

bool WriteIndexedPng(const std::string& path, const Image& image);
bool ReadIndexedPng(const std::string& path, Image* image);

}  // namespace scenerender
