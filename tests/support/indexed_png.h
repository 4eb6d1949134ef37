// 8-bit pages as palette PNGs for golden images: each index shown as a grey level, read
// back as the indices themselves (the palette is only for looking at the picture).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testutil {

// greyStep spreads low indices apart: index i is shown as min(255, i * greyStep).
bool WriteIndexedPng(const std::string& path, int width, int height, const std::vector<uint8_t>& indices,
                     int greyStep = 1);
// False for a missing file or one that is not an 8-bit palette PNG; outputs then untouched.
bool ReadIndexedPng(const std::string& path, int* width, int* height, std::vector<uint8_t>* indices);

// Compares an image with the golden PNG `golden` (a path ending in ".png"). When it differs, or
// the golden cannot be read, the image is written beside it as <name>.actual.png and the failure
// names both. With ORVANE_UPDATE_GOLDEN set the image is written as the new golden instead and
// *updated is set, for the caller to skip.
::testing::AssertionResult MatchesGolden(const std::string& golden, int width, int height,
                                         const std::vector<uint8_t>& indices, int greyStep, bool* updated);

}  // namespace testutil
