// 8-bit pages as palette PNGs for golden images: each index shown as a grey level, read
// back as the indices themselves (the palette is only for looking at the picture).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testutil {

// greyStep spreads low indices apart: index i is shown as min(255, i * greyStep).
bool WriteIndexedPng(const std::string& path, int width, int height, const std::vector<uint8_t>& indices,
                     int greyStep = 1);
// False for a missing file or one that is not an 8-bit palette PNG; outputs then untouched.
bool ReadIndexedPng(const std::string& path, int* width, int* height, std::vector<uint8_t>* indices);

}  // namespace testutil
