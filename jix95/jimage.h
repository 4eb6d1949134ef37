// The image decoders behind the jload* readers. Each reads from a stream positioned at the
// image's first byte and produces plain pixel rows; the readers turn those into blocks. Every
// decoder survives any bytes: malformed input gives false, never a read or write out of bounds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "jix95/jix.h"

// A decoded 8-bit image: height rows of width palette indices.
struct jpixels {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> data;
  // The file ended before the image did. A decoder that reads on past the end (PCX, PAK) is
  // seen to by the end-of-file flag instead; one that measures the rest first sets this.
  bool truncated = false;
  uint8_t* row(int32_t y) { return data.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
};

// Blocks are at most 32767 on a side (their size is asked as a 16-bit value) and the pixel
// count is bounded so that a hostile header cannot ask for gigabytes.
constexpr int32_t JIX_MAX_IMAGE_SIDE = 32767;
constexpr int64_t JIX_MAX_IMAGE_PIXELS = int64_t{1} << 26;

// Sizes the image (zeroed) when width and height are usable; false otherwise.
bool jallocpixels(jpixels& image, int64_t width, int64_t height);
// Bytes left in the stream from the current position (0 when unknown).
int64_t jbytesleft(FILE* stream);

bool jdecodepcx(FILE* stream, jpixels& image, uint8_t* palette);
bool jdecodebmp(FILE* stream, jpixels& image, uint8_t* palette);
bool jdecodeiff(FILE* stream, jiffinfo* info, jpixels& image, uint8_t* palette);
bool jdecodepak(FILE* stream, jpixels& image);
bool jdecodeblk(FILE* stream, jpixels& image);
// The nearest-colour table from one 768-byte palette to another (ties to the lowest index).
void jremaptable(const uint8_t* srcPalette, const uint8_t* dstPalette, uint8_t table[256]);

// Row functions.
// Decodes one PCX row of bytesPerLine bytes into row; a run that reaches past the row is dropped.
void jpcxdecodeline(FILE* stream, uint8_t* row, int32_t bytesPerLine);
void junpackbits(const uint8_t* source, uint8_t* pixels, int32_t width);
void junpacknibbles(const uint8_t* source, uint8_t* pixels, int32_t width);
void jgreyrow(const uint8_t* source, uint8_t* pixels, int32_t width);
void jbmpstorerow(jpixels& image, int32_t row, const uint8_t* pixels);
// ByteRun1: false when the stream ends or the runs do not end exactly at rowSize.
bool jdecodebyterun(FILE* stream, uint8_t* row, int32_t rowSize);
void jplanartochunky(const uint8_t* planar, uint8_t* pixels, int32_t width, int32_t planes, int32_t planeBytes);
void jiffstorerow(jpixels& image, int32_t row, const uint8_t* pixels);
uint32_t jswap32(uint32_t v);
uint16_t jswap16(uint16_t v);
