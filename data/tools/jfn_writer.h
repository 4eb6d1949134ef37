// Builds Jix font files (".jfn") from glyphs drawn as text (build time and tests only).
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

struct JFN_Glyph {
  std::vector<std::string> rows;  // '#' ink, anything else clear; all rows of one width
};

inline void JFN_PutI16(std::vector<uint8_t>& out, size_t at, int32_t v) {
  out[at] = static_cast<uint8_t>(v & 0xFF);
  out[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// Codes 0..127 without a glyph share the glyph of `fallback`, which must be present.
inline std::vector<uint8_t> JFN_Build(const std::map<int, JFN_Glyph>& glyphs, int fallback) {
  if (!glyphs.count(fallback)) throw std::runtime_error("font: no fallback glyph");
  std::vector<uint8_t> out(17 + 256, 0);
  const char tag[] = "Orvane JFN";
  for (size_t i = 0; i < sizeof tag - 1; ++i) out[i] = static_cast<uint8_t>(tag[i]);
  JFN_PutI16(out, 15, 17);
  std::map<int, int32_t> offsets;
  for (const auto& [code, glyph] : glyphs) {
    const size_t w = glyph.rows.empty() ? 0 : glyph.rows[0].size();
    if (code < 0 || code > 127 || w < 1 || w > 72) throw std::runtime_error("font: bad glyph " + std::to_string(code));
    offsets[code] = static_cast<int32_t>(out.size());
    const size_t stride = (w + 7) / 8;
    out.resize(out.size() + 4 + stride * glyph.rows.size(), 0);
    JFN_PutI16(out, offsets[code], static_cast<int32_t>(w));
    JFN_PutI16(out, offsets[code] + 2, static_cast<int32_t>(glyph.rows.size()));
    for (size_t r = 0; r < glyph.rows.size(); ++r) {
      if (glyph.rows[r].size() != w) throw std::runtime_error("font: ragged glyph " + std::to_string(code));
      for (size_t c = 0; c < w; ++c)
        if (glyph.rows[r][c] == '#') out[offsets[code] + 4 + r * stride + c / 8] |= static_cast<uint8_t>(0x80 >> (c % 8));
    }
  }
  if (out.size() > 32767) throw std::runtime_error("font: larger than 16-bit offsets reach");
  for (int code = 0; code < 128; ++code)
    JFN_PutI16(out, 17 + 2 * code, offsets.count(code) ? offsets[code] : offsets[fallback]);
  return out;
}
