// The pixel loop of jresize over a plain pixel buffer (the block's locked pixels).
#pragma once

#include <cstdint>

void jresizepixels(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* pixels, int32_t width,
                   int32_t height, int32_t pitch, int32_t transparent);
