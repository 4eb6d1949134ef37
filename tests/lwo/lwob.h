// A small big-endian IFF builder for LightWave objects (LWOB), for tests and benchmarks.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace lwob {

using Bytes = std::vector<uint8_t>;

// Writes the low 16 bits of v, high byte first; any higher bits are dropped.
inline void Be16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
// High half then low half, so 0x12345678 is written as 12 34 56 78.
inline void Be32(Bytes& b, uint32_t v) {
  Be16(b, v >> 16);
  Be16(b, v & 0xFFFF);
}
// The float's raw bit pattern, big-endian: 1.0f becomes 3F 80 00 00.
inline void BeFloat(Bytes& b, float v) { Be32(b, std::bit_cast<uint32_t>(v)); }
// Copies exactly four characters and no terminator.
inline void Id(Bytes& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(id[i]));
}
// A string with its 0 byte, padded to an even size.
inline void Str(Bytes& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
  // Pads when the string plus its 0 byte would be odd: "Four" takes 6 bytes, "Abc" takes 4.
  if (s.size() % 2 == 0) b.push_back(0);
}

struct Point {
  float x, y, z;
};
struct Polygon {
  int surface;                   // negative: details follow
  std::vector<uint16_t> corners;
  std::vector<Polygon> details;  // written after a negative surface number
};

inline Bytes Points(const std::vector<Point>& points) {
  Bytes b;
  for (const Point& p : points) {
    BeFloat(b, p.x);
    BeFloat(b, p.y);
    BeFloat(b, p.z);
  }
  return b;
}
inline Bytes Names(const std::vector<std::string>& names) {
  Bytes b;
  for (const auto& n : names) Str(b, n);
  return b;
}
inline void WritePolygon(Bytes& b, const Polygon& p) {
  // Corner count, the corners, then the surface number as 16-bit two's complement, so -2 is
  // written FF FE.
  Be16(b, static_cast<uint32_t>(p.corners.size()));
  for (uint16_t c : p.corners) Be16(b, c);
  Be16(b, static_cast<uint16_t>(static_cast<int16_t>(p.surface)));
  // Only a negative surface is followed by a detail count and the details, written recursively, so
  // details can nest.
  if (p.surface < 0) {
    Be16(b, static_cast<uint32_t>(p.details.size()));
    for (const Polygon& d : p.details) WritePolygon(b, d);
  }
}
inline Bytes Polygons(const std::vector<Polygon>& polygons) {
  Bytes b;
  for (const Polygon& p : polygons) WritePolygon(b, p);
  return b;
}
// A SURF sub-chunk: id, 16-bit length, body, pad byte when odd.
inline void Sub(Bytes& b, const char* id, const Bytes& body) {
  Id(b, id);
  // The 16-bit length counts the body only, never the pad byte.
  Be16(b, static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() % 2) b.push_back(0);
}
inline Bytes Surface(const std::string& name, const Bytes& subChunks) {
  Bytes b;
  Str(b, name);
  b.insert(b.end(), subChunks.begin(), subChunks.end());
  return b;
}

// FORM ... LWOB and its chunks.
class File {
 public:
  File& Chunk(const char* id, const Bytes& body) {
    Id(chunks_, id);
    // The 32-bit length likewise leaves out the pad byte added below.
    Be32(chunks_, static_cast<uint32_t>(body.size()));
    chunks_.insert(chunks_.end(), body.begin(), body.end());
    if (body.size() % 2) chunks_.push_back(0);
    return *this;
  }
  // Appends bytes as they are, with no id or length, so a partial chunk header can be made.
  File& Raw(const Bytes& bytes) {
    chunks_.insert(chunks_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  Bytes Build() const {
    Bytes b;
    Id(b, "FORM");
    // The FORM length counts the LWOB id plus all chunks; an empty File builds 12 bytes with
    // length 4.
    Be32(b, static_cast<uint32_t>(chunks_.size() + 4));
    Id(b, "LWOB");
    b.insert(b.end(), chunks_.begin(), chunks_.end());
    return b;
  }

 private:
  Bytes chunks_;
};

}  // namespace lwob
