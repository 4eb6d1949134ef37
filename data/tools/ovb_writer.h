// Builds OVB archives (build time and tests only; the engine only reads them). Scrambles with
// the reader's own generator from shell/ov_archive.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/ov_archive.h"

struct OVB_Item {
  std::string name;  // at most 12 characters
  std::vector<uint8_t> data;
};

inline void OVB_PutScrambled(std::vector<uint8_t>& out, int32_t seed, const uint8_t* plain, size_t n) {
  int32_t state = seed;
  for (size_t i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(plain[i] + OV_ArchiveStep(state)));
}

inline void OVB_PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// password: up to 15 characters, padded with blanks; the default is the password-free form.
inline std::vector<uint8_t> OVB_Build(int32_t seed, const std::vector<OVB_Item>& items,
                                      const std::string& password = "") {
  std::vector<uint8_t> out = {'O', 'V'};
  OVB_PutU32(out, static_cast<uint32_t>(seed));
  uint8_t field[15];
  for (size_t i = 0; i < 15; ++i) field[i] = i < password.size() ? static_cast<uint8_t>(password[i]) : ' ';
  OVB_PutScrambled(out, seed, field, 15);
  for (const OVB_Item& item : items) {
    uint8_t name[14] = {};
    const size_t n = item.name.size() < 12 ? item.name.size() : 12;
    for (size_t i = 0; i < n; ++i) {
      const char c = item.name[i];
      name[i] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    out.push_back(static_cast<uint8_t>(n));
    OVB_PutScrambled(out, seed, name, 14);
    OVB_PutU32(out, static_cast<uint32_t>(item.data.size()));
    out.insert(out.end(), item.data.begin(), item.data.end());
  }
  return out;
}
