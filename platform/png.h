// PNG files of 8-bit RGB images: screenshots and the tests' golden images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes width x height RGB triples, rows packed; false when the file cannot be written.
bool PL_WritePNG(const char* path, int width, int height, const std::vector<uint8_t>& rgb);
// Reads any PNG as RGB triples (alpha dropped, palettes and grey expanded); false for a
// missing or malformed file, with nothing written to the outputs.
bool PL_ReadPNG(const char* path, int& width, int& height, std::vector<uint8_t>& rgb);
