// RGB565 pages as RGB PNGs for golden images, compared with a tolerance of one step per
// channel (5, 6 and 5 bits), so that a different CPU or OpenGL build does not fail them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testutil {

// Each channel widened to 8 bits by repeating its bits, as screenshots show it.
std::vector<uint8_t> Rgb565ToRgb(const std::vector<uint16_t>& pixels);

// As MatchesGolden (indexed_png.h): on a difference the image is written beside the golden
// as <name>.actual.png; ORVANE_UPDATE_GOLDEN rewrites the golden and sets *updated.
::testing::AssertionResult MatchesGolden565(const std::string& golden, int width, int height,
                                            const std::vector<uint16_t>& pixels, bool* updated);

}  // namespace testutil
