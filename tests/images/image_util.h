// Helpers of the image tests: PPM files, the netpbm and ImageMagick tools, the decoders.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "jix95/jimage.h"
#include "support/test_util.h"

// Pixels run row by row, three bytes each, so a complete image has px.size() equal to w * h * 3;
// ReadPpm checks exactly that.
struct Rgb {
  int w = 0, h = 0;
  std::vector<uint8_t> px;  // r, g, b per pixel
};

// Writes a binary P6 header with maxval 255 followed by px as is. The path is returned so that a
// caller can write the file and keep its name in one initialiser.
inline std::string WritePpm(const std::string& path, const Rgb& img) {
  std::string s = "P6\n" + std::to_string(img.w) + " " + std::to_string(img.h) + "\n255\n";
  std::vector<uint8_t> bytes(s.begin(), s.end());
  bytes.insert(bytes.end(), img.px.begin(), img.px.end());
  testutil::WriteFile(path, bytes);
  return path;
}

// Reads a binary PPM as ppmtoppm writes it.
inline bool ReadPpm(const std::string& path, Rgb* img) {
  const std::vector<uint8_t> b = testutil::ReadFile(path);
  size_t p = 0;
  // Skips whitespace and '#' comments up to the end of their line, then collects bytes up to the
  // next whitespace; at the end of the file it returns an empty string.
  auto token = [&]() {
    while (p < b.size() && (isspace(b[p]) || b[p] == '#')) {
      if (b[p] == '#')
        while (p < b.size() && b[p] != '\n') ++p;
      else
        ++p;
    }
    std::string t;
    while (p < b.size() && !isspace(b[p])) t += static_cast<char>(b[p++]);
    return t;
  };
  if (token() != "P6") return false;
  // std::stoi throws on an empty or non-numeric token, so a header cut short fails the test rather
  // than returning false.
  img->w = std::stoi(token());
  img->h = std::stoi(token());
  if (token() != "255") return false;
  // Steps over the single whitespace byte after the maxval, where the raster starts.
  ++p;
  img->px.assign(b.begin() + static_cast<long>(p), b.end());
  // A raster of any other length is rejected, for example 13 x 7 needs exactly 273 bytes.
  return img->px.size() == static_cast<size_t>(img->w) * img->h * 3;
}

// The tool's full path, or empty when it is not installed. ImageMagick's own binary is
// preferred over anything else named convert.
inline std::string FindTool(const std::string& name) {
  if (name == "convert" && testutil::FileExists("/usr/bin/convert")) return "/usr/bin/convert";
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // Each ':'-separated directory of PATH is tried in order; empty entries are skipped, and the
  // last entry is handled when find returns npos.
  while (start <= dirs.size()) {
    const size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && testutil::FileExists(dir + "/" + name)) return dir + "/" + name;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

// Discards stderr and returns std::system's status, so 0 means the shell reported success; for a
// pipeline that is the status of its last command.
inline int RunTool(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()); }

using Decoder = bool (*)(FILE*, jpixels&, uint8_t*);

inline bool DecodeFile(Decoder decode, const std::string& path, jpixels& image, uint8_t* palette) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  const bool ok = decode(f, image, palette);
  std::fclose(f);
  return ok;
}

// The bytes go into a temporary file that is rewound, so the decoder reads them from offset 0
// through a real FILE; an empty vector gives an empty file.
inline bool DecodeBytes(Decoder decode, const std::vector<uint8_t>& bytes, jpixels& image, uint8_t* palette) {
  FILE* f = tmpfile();
  if (!f) return false;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  const bool ok = decode(f, image, palette);
  std::fclose(f);
  return ok;
}

// Adapters to the Decoder signature: the IFF one passes no info record, and the PAK and BLK ones
// ignore the palette, so callers may pass nullptr for it.
inline bool DecodeIff(FILE* f, jpixels& image, uint8_t* palette) { return jdecodeiff(f, nullptr, image, palette); }
inline bool DecodePak(FILE* f, jpixels& image, uint8_t*) { return jdecodepak(f, image); }
inline bool DecodeBlk(FILE* f, jpixels& image, uint8_t*) { return jdecodeblk(f, image); }
