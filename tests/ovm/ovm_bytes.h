// A small little-endian byte builder and an independent chunk walker for model files. They
// know the file's layout on their own, so that they can check the reader and the writer.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace ovmtest {

class Bytes {
 public:
  Bytes& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Bytes& u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
  Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Bytes& i16(int16_t v) { return u16(static_cast<uint16_t>(v)); }
  Bytes& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  Bytes& f32(float v) { return u32(std::bit_cast<uint32_t>(v)); }
  Bytes& zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
  Bytes& raw(const std::vector<uint8_t>& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  // The characters and the 0 byte.
  Bytes& str(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    return u8(0);
  }
  // A chunk whose length is counted from what body() appends; `extra` is added to the stored
  // length (to build chunks that lie about their size).
  Bytes& chunk(uint16_t id, const std::function<void(Bytes&)>& body, int64_t extra = 0) {
    const size_t start = b.size();
    u16(id).u32(0);
    body(*this);
    const uint32_t length = static_cast<uint32_t>(static_cast<int64_t>(b.size() - start) + extra);
    for (int i = 0; i < 4; ++i) b[start + 2 + i] = static_cast<uint8_t>(length >> (8 * i));
    return *this;
  }
  // A chunk with a given stored length, whatever its body.
  Bytes& chunkWithLength(uint16_t id, uint32_t length, const std::function<void(Bytes&)>& body) {
    u16(id).u32(length);
    body(*this);
    return *this;
  }
  std::vector<uint8_t> b;
};

struct Chunk {
  uint16_t id;
  size_t offset;  // of the header
  uint32_t length;
  int depth;
};

// Walks a model file: the main chunk, the children of 0x0303, 0x2100 and 0x1000 (after its
// 4-byte count). Every chunk must be at least a header long and fit its parent; `error`
// names the first that does not.
inline std::vector<Chunk> WalkChunks(const std::vector<uint8_t>& f, std::string* error) {
  std::vector<Chunk> out;
  auto rd16 = [&](size_t p) { return static_cast<uint16_t>(f[p] | f[p + 1] << 8); };
  auto rd32 = [&](size_t p) { return static_cast<uint32_t>(rd16(p) | static_cast<uint32_t>(rd16(p + 2)) << 16); };
  std::function<bool(size_t, size_t, int)> walk = [&](size_t p, size_t end, int depth) -> bool {
    while (p < end) {
      if (end - p < 6) {
        *error = "trailing bytes at " + std::to_string(p);
        return false;
      }
      const Chunk c{rd16(p), p, rd32(p + 2), depth};
      if (c.length < 6 || c.length > end - p) {
        *error = "chunk " + std::to_string(c.id) + " at " + std::to_string(p) + " does not fit its parent";
        return false;
      }
      out.push_back(c);
      if (c.id == 0x2100 && !walk(p + 6, p + c.length, depth + 1)) return false;
      if (c.id == 0x1000 && !walk(p + 10, p + c.length, depth + 1)) return false;
      p += c.length;
    }
    return true;
  };
  error->clear();
  if (f.size() < 6 || rd16(0) != 0x0303 || rd32(2) != f.size()) {
    *error = "no main chunk spanning the file";
    return out;
  }
  out.push_back({0x0303, 0, rd32(2), 0});
  walk(6, f.size(), 1);
  return out;
}

inline float F32At(const std::vector<uint8_t>& f, size_t p) {
  uint32_t v;
  std::memcpy(&v, &f[p], 4);
  return std::bit_cast<float>(v);
}
inline uint16_t U16At(const std::vector<uint8_t>& f, size_t p) { return static_cast<uint16_t>(f[p] | f[p + 1] << 8); }
inline int32_t I32At(const std::vector<uint8_t>& f, size_t p) {
  return static_cast<int32_t>(U16At(f, p) | static_cast<uint32_t>(U16At(f, p + 2)) << 16);
}

}  // namespace ovmtest
