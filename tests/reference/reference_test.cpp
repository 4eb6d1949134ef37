// Every triangle drawer of the software renderer against the plain model of
// reference_raster.h: seeded random triangles (inside, across and far outside the window),
// clip windows, textures of 1, 64 and 256 rows and of odd sizes, shade rows, shade tables and
// translucency tables, in every texture mode; the pages must match byte for byte, guard bytes
// around the surface included.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ddraw/ovglobal.h"
#include "reference_raster.h"
#include "render/ov_raster.h"
#include "render/ov_wide_lookup.h"

namespace {

using ref::Family;
using ref::Technique;

// The source transform re-maps its rows pixel by pixel or, where the processor has byte
// permutes, through its wide lookup; draw runs with the wide form on (where it exists) or off.
void WithWideLookup(bool wide, const std::function<void()>& draw) {
  const ov_raster::ScopedWideLookups choice(wide && ov_raster::WideLookups::On());
  draw();
}

enum class Kind { Textured, Flat, Gouraud, SourceTransform };


struct Drawer {
  const char* name;
  Kind kind;
  Family family;
  Technique technique;
  bool wide;  // source transform: with its wide lookup where the processor has it
};

void PrintTo(const Drawer& d, std::ostream* os) { *os << d.name; }

// The renderer's drawer for one textured family and technique.
void RendererTextured(const Drawer& d, OV_Triangle* tri, const OV_TexImage* img, const uint8_t* table, int32_t rows) {
  using Setup = void (*)(OV_Triangle*, const OV_TexImage*, const uint8_t*, int32_t);
  static const Setup setups[4][3] = {
      {[](OV_Triangle* t, const OV_TexImage* i, const uint8_t*, int32_t) { OV_TriTextured(t, i); },
       [](OV_Triangle* t, const OV_TexImage* i, const uint8_t*, int32_t) { OV_TriPTextured(t, i); },
       [](OV_Triangle* t, const OV_TexImage* i, const uint8_t*, int32_t) { OV_TriLTextured(t, i); }},
      {[](OV_Triangle* t, const OV_TexImage* i, const uint8_t* s, int32_t) { OV_TriFlatTextured(t, i, s); },
       [](OV_Triangle* t, const OV_TexImage* i, const uint8_t* s, int32_t) { OV_TriPFlatTextured(t, i, s); },
       [](OV_Triangle* t, const OV_TexImage* i, const uint8_t* s, int32_t) { OV_TriLFlatTextured(t, i, s); }},
      {&OV_TriGouraudTextured, &OV_TriPGouraudTextured, &OV_TriLGouraudTextured},
      {[](OV_Triangle* t, const OV_TexImage* i, const uint8_t* s, int32_t) { OV_TriTranslucent(t, i, s); },
       [](OV_Triangle* t, const OV_TexImage* i, const uint8_t* s, int32_t) { OV_TriPTranslucent(t, i, s); },
       [](OV_Triangle* t, const OV_TexImage* i, const uint8_t* s, int32_t) { OV_TriLTranslucent(t, i, s); }},
  };
  setups[static_cast<int>(d.family)][static_cast<int>(d.technique)](tri, img, table, rows);
}

// A width x height surface inside a guard border of canary bytes.
struct Page {
  static constexpr int kGuard = 4;
  int width, height, pitch;
  std::vector<uint8_t> block;
  Page(int w, int h, std::mt19937& rng)
      : width(w), height(h), pitch(w + 2 * kGuard + 1), block(static_cast<size_t>(pitch) * (h + 2 * kGuard), 0xA5) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) block[Offset(x, y)] = static_cast<uint8_t>(rng());
  }
  size_t Offset(int x, int y) const { return static_cast<size_t>((y + kGuard) * pitch + x + kGuard); }
  uint8_t* pixels() { return block.data() + Offset(0, 0); }
};

struct Texture {
  int width, height, pitch;
  std::vector<uint8_t> bytes;  // exactly pitch x height, so a stray read shows in the sanitizer build
  OV_TexImage image() const { return {bytes.data(), pitch, width, height}; }
};

// Random texels, about one in six of them 0 so that the transparent modes show.
Texture MakeTexture(int width, int height, int pitch, std::mt19937& rng) {
  Texture t{width, height, pitch, std::vector<uint8_t>(static_cast<size_t>(pitch) * height)};
  for (uint8_t& b : t.bytes) b = rng() % 6 == 0 ? 0 : static_cast<uint8_t>(rng());
  return t;
}

std::vector<uint8_t> RandomBytes(size_t n, std::mt19937& rng) {
  std::vector<uint8_t> b(n);
  for (uint8_t& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// Cases per drawer, in the four texture modes in turn. Sized so that the sanitizer build
// runs the folder in a couple of minutes.
constexpr int kRounds = 600;

// Fractions where the row rules turn: the left leads 1 and 0xFA00, the right biases 0x5FF
// and 0x600, a half and the last unit.
constexpr int32_t kEdgeFractions[] = {0, 1, 0x5FF, 0x600, 0x601, 0x5FE, 0x7FFF, 0x8000, 0xF9FF, 0xFA00, 0xFFFF};

class ReferenceTest : public ::testing::TestWithParam<Drawer> {
 protected:
  void SetUp() override { OV_FrontToBack = 0; }
};

TEST_P(ReferenceTest, DrawsWhatTheRulesSay) {
  const Drawer& d = GetParam();
  uint32_t seed = 2166136261u;  // the drawer's name, hashed (FNV-1a): each drawer its own cases
  for (const char* c = d.name; *c; ++c) seed = (seed ^ static_cast<uint8_t>(*c)) * 16777619u;
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1)); };
  // Wrapping images of 1, 64 and 256 rows; plain-only ones of odd size and pitch, one texel.
  std::vector<Texture> textures;
  textures.push_back(MakeTexture(256, 1, 256, rng));
  textures.push_back(MakeTexture(256, 64, 256, rng));
  textures.push_back(MakeTexture(256, 256, 256, rng));
  textures.push_back(MakeTexture(64, 64, 64, rng));
  textures.push_back(MakeTexture(37, 11, 40, rng));
  textures.push_back(MakeTexture(1, 1, 1, rng));
  const std::vector<uint8_t> translucency = RandomBytes(256 * 256, rng);
  int failures = 0, drawing = 0;
  for (int round = 0; round < kRounds && failures < 3; ++round) {
    const int mode = round % 4;
    Page page(64, 48, rng);
    Page expected = page;
    const std::vector<uint8_t> original = page.block;
    // Windows: the whole surface, inside it, overhanging it, a sliver.
    int x1 = 0, y1 = 0, x2 = page.width - 1, y2 = page.height - 1;
    switch (pick(0, 3)) {
      case 1: x1 = pick(0, 30), y1 = pick(0, 20), x2 = pick(x1, 63), y2 = pick(y1, 47); break;
      case 2: x1 = pick(-6, 4), y1 = pick(-6, 4), x2 = pick(50, 80), y2 = pick(40, 60); break;
      case 3: x1 = pick(0, 60), y1 = pick(0, 44), x2 = x1 + pick(0, 3), y2 = y1 + pick(0, 3); break;
      default: break;
    }
    // Vertices near the window, across it, or far outside it (one round in eight).
    const int spread = round % 8 == 7 ? 3000 : pick(0, 1) ? 12 : 70;
    const Texture& tex = textures[static_cast<size_t>(round) % textures.size()];
    const int shadeRows = pick(1, 40);
    const std::vector<uint8_t> table =
        d.family == Family::Translucent ? translucency : RandomBytes(static_cast<size_t>(shadeRows) * 256, rng);
    const int texels = pick(0, 3) == 0 ? 1500 : 2 * std::max(tex.width, tex.height);
    // One triangle in six keeps u and v within a few 1/65536 of one texel corner, so that the
    // positions step about one unit a pixel and a rounding off by one unit changes texels.
    const bool corner = pick(0, 5) == 0;
    const int cornerU = pick(0, tex.width), cornerV = pick(0, tex.height);
    OV_Triangle tri{};
    for (int k = 0; k < 3; ++k) {
      OV_ScreenVertex& v = tri.v[k];
      auto fraction = [&] { return pick(0, 3) == 0 ? kEdgeFractions[pick(0, std::size(kEdgeFractions) - 1)] : pick(0, 65535); };
      // One draw from the generator a statement, so that every compiler makes the same cases.
      v.x = (32 + pick(-spread, spread)) * 65536;
      v.x += fraction();
      v.y = (24 + pick(-spread, spread)) * 65536;
      v.y += fraction();
      if (k > 0 && pick(0, 7) == 0) v.y = tri.v[k - 1].y;  // a flat top or bottom
      v.u = pick(-texels / 2, texels) * 65536;
      v.u += pick(0, 65535);
      v.v = pick(-texels / 2, texels) * 65536;
      v.v += pick(0, 65535);
      if (corner) {
        v.u = cornerU * 65536 + pick(-48, 48);
        v.v = cornerV * 65536 + pick(-48, 48);
      }
      v.invZ = static_cast<float>(pick(5, 400)) / 100.0f;
      v.cz = 1.0f / v.invZ;
      // Gouraud-textured lights mostly inside the table, sometimes past its last row.
      v.shade = d.kind == Kind::Gouraud ? pick(0, 255 * 65536) : pick(0, (shadeRows + 2) * 65536 - 1);
    }
    const ref::Target target{expected.pixels(), expected.pitch, expected.width, expected.height, x1, y1, x2, y2};
    OV_SetRasterTarget(page.pixels(), page.pitch, page.width, page.height);
    OV_SetRasterClip(x1, y1, x2, y2);
    OV_TextureMode = mode;
    OV_Triangle drawn = tri;
    const uint8_t colour = static_cast<uint8_t>(pick(0, 255));
    switch (d.kind) {
      case Kind::Textured: {
        const OV_TexImage img = tex.image();
        RendererTextured(d, &drawn, &img, table.data(), shadeRows);
        const ref::Image image{tex.bytes.data(), tex.pitch, tex.width, tex.height};
        ref::DrawTextured(target, tri, {d.family, d.technique, mode, image, table.data(), shadeRows});
        break;
      }
      case Kind::Flat:
        OV_TriFlat(&drawn, colour);
        ref::DrawFlat(target, tri, colour);
        break;
      case Kind::Gouraud:
        OV_TriGouraud(&drawn);
        ref::DrawGouraud(target, tri);
        break;
      case Kind::SourceTransform:
        WithWideLookup(d.wide, [&] { OV_TriSourceTransform(&drawn, table.data()); });
        ref::DrawSourceTransform(target, tri, table.data());
        break;
    }
    drawing += expected.block != original;
    if (page.block == expected.block) continue;
    ++failures;
    int differing = 0, fx = 0, fy = 0;
    for (int y = -Page::kGuard; y < page.height + Page::kGuard; ++y)
      for (int x = -Page::kGuard; x < page.pitch - Page::kGuard; ++x)
        if (page.block[page.Offset(x, y)] != expected.block[page.Offset(x, y)] && differing++ == 0) fx = x, fy = y;
    std::ostringstream what;
    what << d.name << " mode " << mode << " round " << round << ": " << differing << " pixels differ, first at ("
         << fx << ", " << fy << "): drawn " << int{page.block[page.Offset(fx, fy)]} << ", rules "
         << int{expected.block[page.Offset(fx, fy)]} << "\n  clip " << x1 << "," << y1 << " - " << x2 << "," << y2
         << ", texture " << tex.width << "x" << tex.height << " pitch " << tex.pitch << ", rows " << shadeRows;
    char line[160];
    for (const OV_ScreenVertex& v : tri.v) {
      std::snprintf(line, sizeof line, "\n  x %#x y %#x u %#x v %#x shade %#x invZ %.9g", static_cast<unsigned>(v.x),
                    static_cast<unsigned>(v.y), static_cast<unsigned>(v.u), static_cast<unsigned>(v.v),
                    static_cast<unsigned>(v.shade), static_cast<double>(v.invZ));
      what << line;
    }
    ADD_FAILURE() << what.str();
  }
  // The cases must draw: most triangles cover pixels of their window.
  if (failures == 0) {
    EXPECT_GT(drawing, kRounds / 3) << d.name;
  }
}

const Drawer kDrawers[] = {
    {"Textured", Kind::Textured, Family::Textured, Technique::Affine, false},
    {"PTextured", Kind::Textured, Family::Textured, Technique::Perspective, false},
    {"LTextured", Kind::Textured, Family::Textured, Technique::Offset, false},
    {"FlatTextured", Kind::Textured, Family::FlatTextured, Technique::Affine, false},
    {"PFlatTextured", Kind::Textured, Family::FlatTextured, Technique::Perspective, false},
    {"LFlatTextured", Kind::Textured, Family::FlatTextured, Technique::Offset, false},
    {"GouraudTextured", Kind::Textured, Family::GouraudTextured, Technique::Affine, false},
    {"PGouraudTextured", Kind::Textured, Family::GouraudTextured, Technique::Perspective, false},
    {"LGouraudTextured", Kind::Textured, Family::GouraudTextured, Technique::Offset, false},
    {"Translucent", Kind::Textured, Family::Translucent, Technique::Affine, false},
    {"PTranslucent", Kind::Textured, Family::Translucent, Technique::Perspective, false},
    {"LTranslucent", Kind::Textured, Family::Translucent, Technique::Offset, false},
    {"Flat", Kind::Flat, Family::Textured, Technique::Affine, false},
    {"Gouraud", Kind::Gouraud, Family::Textured, Technique::Affine, false},
    {"SourceTransform", Kind::SourceTransform, Family::Textured, Technique::Affine, true},
    {"SourceTransformOnePixel", Kind::SourceTransform, Family::Textured, Technique::Affine, false},
};

INSTANTIATE_TEST_SUITE_P(Drawers, ReferenceTest, ::testing::ValuesIn(kDrawers),
                         [](const ::testing::TestParamInfo<Drawer>& info) { return std::string(info.param.name); });

}  // namespace
