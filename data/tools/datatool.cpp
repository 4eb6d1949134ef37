// Build-time maker of the project's own data files (never shipped, never run by the programs).
//
//   datatool font   <glyphs.txt> <out.jfn>          a Jix font from glyphs drawn as text
//   datatool blk    <pixels.txt> <out.blk>          a BLK image from pixels drawn as text
//   datatool logo   bw|colour <glyphs.txt> <out.pcx> a logo: the name set in the GUI font
//   datatool pack   <out.ovb> <seed> <file>...      an OVB archive, entries named by file name
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/tools/jfn_writer.h"
#include "data/tools/ovb_writer.h"
#include "data/tools/pcx_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "datatool: " << message << "\n";
  std::exit(1);
}

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail("cannot read " + path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    lines.push_back(line);
  }
  return lines;
}

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("cannot write " + path);
}

// "height H", "baseline B", then per glyph "char CODE label" and H rows.
std::map<int, JFN_Glyph> ReadGlyphs(const std::string& path, int* height) {
  const std::vector<std::string> lines = Lines(path);
  std::map<int, JFN_Glyph> glyphs;
  *height = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::istringstream words(lines[i]);
    std::string key;
    words >> key;
    if (key == "height") {
      words >> *height;
    } else if (key == "char") {
      int code = -1;
      words >> code;
      if (*height < 1 || i + *height >= lines.size() + 1) Fail(path + ": glyph " + std::to_string(code) + " cut short");
      JFN_Glyph g;
      for (int r = 0; r < *height; ++r) g.rows.push_back(lines[++i]);
      glyphs[code] = g;
    }
  }
  return glyphs;
}

struct Image {
  int w = 0, h = 0;
  Bytes px;
};

// '.' is 0, '1'..'9' are 1..9.
Image ReadPixels(const std::string& path) {
  Image img;
  for (const std::string& line : Lines(path)) {
    if (img.w == 0) img.w = static_cast<int>(line.size());
    if (static_cast<int>(line.size()) != img.w) Fail(path + ": rows of different widths");
    for (char c : line) img.px.push_back(c == '.' ? 0 : static_cast<uint8_t>(c - '0'));
    ++img.h;
  }
  return img;
}

Bytes Blk(const Image& img) {
  Bytes b = {static_cast<uint8_t>(img.w), static_cast<uint8_t>(img.w >> 8), static_cast<uint8_t>(img.h),
             static_cast<uint8_t>(img.h >> 8)};
  b.insert(b.end(), img.px.begin(), img.px.end());
  return b;
}

Bytes Pcx(const Image& img, const uint8_t* palette6) { return PCX_Build(img.w, img.h, img.px.data(), palette6); }

// The name set in the GUI font at `scale`, with a drop shadow; `ink` picks each letter pixel's
// index from its row (0 = top of the letters).
Image SetName(const std::map<int, JFN_Glyph>& glyphs, int height, const std::string& text, int scale,
              int shadowIndex, int (*ink)(int row, int rows)) {
  int width = 0;
  for (char c : text) width += static_cast<int>(glyphs.at(c).rows[0].size());
  Image img;
  const int pad = 2;
  img.w = width * scale + 2 * pad + scale;
  img.h = height * scale + 2 * pad + scale;
  img.px.assign(static_cast<size_t>(img.w * img.h), 0);
  for (int pass = 0; pass < 2; ++pass) {  // shadow first, letters over it
    int pen = 0;
    for (char c : text) {
      const JFN_Glyph& g = glyphs.at(c);
      for (int r = 0; r < height; ++r)
        for (size_t col = 0; col < g.rows[r].size(); ++col) {
          if (g.rows[r][col] != '#') continue;
          for (int sy = 0; sy < scale; ++sy)
            for (int sx = 0; sx < scale; ++sx) {
              const int x = pad + (pen + static_cast<int>(col)) * scale + sx + (pass == 0 ? scale : 0);
              const int y = pad + r * scale + sy + (pass == 0 ? scale : 0);
              img.px[static_cast<size_t>(y * img.w + x)] =
                  static_cast<uint8_t>(pass == 0 ? shadowIndex : ink(r * scale + sy, height * scale));
            }
        }
      pen += static_cast<int>(g.rows[0].size());
    }
  }
  return img;
}

// The GUI's six colours (6-bit): border, text, shadow, face, highlight, accent.
constexpr uint8_t kGuiColours[6][3] = {{0, 0, 0}, {25, 25, 25}, {38, 38, 38}, {51, 51, 51}, {63, 63, 63}, {63, 0, 0}};

Bytes Logo(const std::string& style, const std::string& glyphPath) {
  int height = 0;
  const std::map<int, JFN_Glyph> glyphs = ReadGlyphs(glyphPath, &height);
  uint8_t palette[768] = {};
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 3; ++k) palette[3 * i + k] = kGuiColours[i][k];
  if (style == "bw") {
    // White letters with a grey shadow and a red rule under them, on transparent 0.
    Image img = SetName(glyphs, height, "Orvane", 2, 2, [](int, int) { return 4; });
    for (int x = 2; x < img.w - 2; ++x) img.px[static_cast<size_t>((img.h - 2) * img.w + x)] = 5;
    return Pcx(img, palette);
  }
  if (style == "colour") {
    // Letters shaded from gold at the top to deep red at the bottom (indices 32..63).
    for (int i = 0; i < 32; ++i) {
      palette[3 * (32 + i)] = 63;
      palette[3 * (32 + i) + 1] = static_cast<uint8_t>(56 - i * 56 / 31);
      palette[3 * (32 + i) + 2] = static_cast<uint8_t>(i < 8 ? 16 - 2 * i : 0);
    }
    Image img = SetName(glyphs, height, "Orvane", 3, 1, [](int row, int rows) { return 32 + row * 32 / rows; });
    return Pcx(img, palette);
  }
  Fail("unknown logo style " + style);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 3 && args[0] == "font") {
      int height = 0;
      WriteAll(args[2], JFN_Build(ReadGlyphs(args[1], &height), ' '));
    } else if (args.size() == 3 && args[0] == "blk") {
      WriteAll(args[2], Blk(ReadPixels(args[1])));
    } else if (args.size() == 4 && args[0] == "logo") {
      WriteAll(args[3], Logo(args[1], args[2]));
    } else if (args.size() >= 3 && args[0] == "pack") {
      std::vector<OVB_Item> items;
      for (size_t i = 3; i < args.size(); ++i) {
        const std::string name = BaseName(args[i]);
        if (name.size() > OV_ARCHIVE_NAME_MAX) Fail("entry name longer than 12 characters: " + name);
        items.push_back({name, ReadAll(args[i])});
      }
      // No password: the field is 15 blanks.
      WriteAll(args[1], OVB_Build(static_cast<int32_t>(std::stol(args[2])), items));
    } else {
      Fail("usage: datatool font|blk|logo|pack ...");
    }
  } catch (const std::exception& e) {
    Fail(e.what());
  }
  return 0;
}
