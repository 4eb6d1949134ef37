// Byte builders for small hand-made image files (PCX, BMP, IFF, PAK/BLK), shared by the tests
// and the fuzz targets' seed maker. Only the fields the readers look at are filled in; the
// rest stay zero.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace testutil {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void Put32BE(Bytes& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutText(Bytes& b, const char* s) { b.insert(b.end(), s, s + std::strlen(s)); }

// An 8-bit single-plane PCX: the header, `data` as it stands (encoded rows of `bpl` bytes),
// the palette marker and a palette whose byte i is i.
inline Bytes Pcx(int w, int h, int bpl, const Bytes& data) {
  Bytes b(128, 0);
  b[0] = 10, b[2] = 1, b[3] = 8, b[65] = 1;
  b[8] = static_cast<uint8_t>(w - 1), b[10] = static_cast<uint8_t>(h - 1);
  b[66] = static_cast<uint8_t>(bpl);
  b.insert(b.end(), data.begin(), data.end());
  b.push_back(12);
  for (int i = 0; i < 768; ++i) b.push_back(static_cast<uint8_t>(i));
  return b;
}

// An uncompressed BMP: information header of `headerSize` bytes (40, or more, zero-padded),
// `palette` (4 bytes an entry) right after it, then `rows` as they stand.
inline Bytes Bmp(int w, int h, int bpp, const Bytes& palette, const Bytes& rows, uint32_t headerSize = 40,
                 uint32_t coloursUsed = 0) {
  Bytes b;
  PutText(b, "BM");
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, static_cast<uint32_t>(14 + headerSize + palette.size()));
  Put32(b, headerSize);
  Put32(b, static_cast<uint32_t>(w));
  Put32(b, static_cast<uint32_t>(h));
  Put16(b, 1);
  Put16(b, static_cast<uint32_t>(bpp));
  Put32(b, 0);
  for (int i = 0; i < 3; ++i) Put32(b, 0);
  Put32(b, coloursUsed);
  Put32(b, 0);
  b.resize(14 + headerSize, 0);
  b.insert(b.end(), palette.begin(), palette.end());
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

// FORM `type` ("ILBM" or "PBM ") with BMHD, CMAP (when `cmap` is not empty), an unknown chunk,
// the `extra` chunks as they stand, and BODY; with bodyFirst the BODY comes before the BMHD.
inline Bytes Iff(const char* type, int w, int h, int planes, int masking, int compression, const Bytes& cmap,
                 const Bytes& body, bool bodyFirst = false, const Bytes& extra = {}) {
  Bytes bmhd;
  PutText(bmhd, "BMHD");
  Put32BE(bmhd, 20);
  for (uint32_t v : {static_cast<uint32_t>(w), static_cast<uint32_t>(h)})
    bmhd.push_back(static_cast<uint8_t>(v >> 8)), bmhd.push_back(static_cast<uint8_t>(v));
  bmhd.insert(bmhd.end(), 4, 0);
  bmhd.push_back(static_cast<uint8_t>(planes));
  bmhd.push_back(static_cast<uint8_t>(masking));
  bmhd.push_back(static_cast<uint8_t>(compression));
  bmhd.insert(bmhd.end(), 9, 0);
  Bytes chunks, bodyChunk;
  PutText(bodyChunk, "BODY");
  Put32BE(bodyChunk, static_cast<uint32_t>(body.size()));
  bodyChunk.insert(bodyChunk.end(), body.begin(), body.end());
  if (body.size() % 2) bodyChunk.push_back(0);
  if (bodyFirst) chunks = bodyChunk;
  chunks.insert(chunks.end(), bmhd.begin(), bmhd.end());
  if (!cmap.empty()) {
    PutText(chunks, "CMAP");
    Put32BE(chunks, static_cast<uint32_t>(cmap.size()));
    chunks.insert(chunks.end(), cmap.begin(), cmap.end());
    if (cmap.size() % 2) chunks.push_back(0);
  }
  PutText(chunks, "ANNO");  // an unknown chunk of odd size is skipped with its pad byte
  Put32BE(chunks, 3);
  PutText(chunks, "abc");
  chunks.push_back(0);
  chunks.insert(chunks.end(), extra.begin(), extra.end());
  if (!bodyFirst) chunks.insert(chunks.end(), bodyChunk.begin(), bodyChunk.end());
  Bytes b;
  PutText(b, "FORM");
  Put32BE(b, static_cast<uint32_t>(chunks.size() + 4));
  PutText(b, type);
  b.insert(b.end(), chunks.begin(), chunks.end());
  return b;
}

// An IFF CAMG chunk: the Amiga display modes of an ILBM.
inline Bytes Camg(uint32_t modes) {
  Bytes b;
  PutText(b, "CAMG");
  Put32BE(b, 4);
  Put32BE(b, modes);
  return b;
}

// PAK and BLK: 16-bit width and height, then `rest` (pairs or plain pixels) as it stands.
inline Bytes Small(uint32_t w, uint32_t h, const Bytes& rest) {
  Bytes b;
  Put16(b, w);
  Put16(b, h);
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

}  // namespace testutil
