/*
 * Sets up the engine tables that model-file tests run against, and builds byte images of model
 * files for them. SetUpTables sets the unit mode and allocates the material, shade-table and
 * texture tables. It then installs FakeLoadTexture as the driver's load slot, which puts names
 * into texture slots without reading any file. The builder functions write through Bytes, where
 * nested chunk calls make nested chunks, and MainFile wraps a body in the 0x0303 chunk. GoldenFile
 * builds one complete file from fixed values, and WriteShadeFile writes the shade-table file that
 * GoldenFile names.
 */
#include "ovm_fixture.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "ddraw/ovglobal.h"
#include "engine/ov_driver.h"
#include "engine/ov_material.h"
#include "engine/ov_results.h"
#include "engine/ov_shade.h"
#include "engine/ov_texture.h"
#include "support/test_util.h"
#include "shell/ov_names.h"

namespace ovmtest {
namespace {

// Keys are upper-case names and values are width and height. Nothing here erases an entry, so a
// size set by SetTextureSize stays for later calls until it is overwritten.
std::map<std::string, std::pair<int32_t, int32_t>> g_sizes;
// Counts every call, including calls that find the name already loaded or the table full.
int g_loads = 0;

// Stands in for the driver's texture load: it registers the name in the first free slot and
// returns that slot's index, or one of the two status codes.
int32_t FakeLoadTexture(const char* name) {
  ++g_loads;
  std::string upper(name);
  // Names are upper-cased before the lookup and before being stored, so "wood.pcx" and "WOOD.PCX"
  // share one slot and one g_sizes entry.
  OV_UpperInPlace(upper.data());
  // A name that is already registered returns the status code rather than its existing index.
  if (OV_FindTexture(upper.c_str()) >= 0) return OV_TEXTURE_ALREADY_LOADED;
  for (int32_t i = 0; i < OV_MaxTextures; ++i) {
    OV_Texture& t = OV_Textures[i];
    // A slot counts as taken while it has a name, so on a fresh table the first name lands in slot
    // 0, the next in slot 1, and so on.
    if (t.name) continue;
    t.name = strdup(upper.c_str());
    const auto it = g_sizes.find(upper);
    t.width = it == g_sizes.end() ? 64 : it->second.first;
    t.height = it == g_sizes.end() ? 32 : it->second.second;
    // OV_FloatTexCoords is read at load time, so the scale follows whichever unit mode SetUpTables
    // set last.
    t.uScale = t.vScale = OV_FloatTexCoords ? 0.0039215689f : 1.0f;
    return i;
  }
  // Reached only when all OV_MaxTextures slots already have names.
  return OV_TEXTURE_TABLE_FULL;
}

}  // namespace

void SetUpTables(bool floatUnits) {
  OV_FloatTexCoords = floatUnits ? 1 : 0;
  OV_AllocMaterials(512);
  OV_AllocTables(32);
  // The old table is freed before the pointer is replaced. calloc zero-fills the new table, so
  // every name is null and every slot is free.
  OV_SoftFreeTextures();  // a table set up before is replaced whole
  OV_Textures = static_cast<OV_Texture*>(std::calloc(256, sizeof(OV_Texture)));
  OV_MaxTextures = 256;
  OVGFX_Driver.LoadTexture = FakeLoadTexture;
  // This is re-added on each setup, so GoldenFile's STONE.BMP is 320 x 200 even after a test gave
  // it another size.
  g_sizes["STONE.BMP"] = {320, 200};
}

void SetTextureSize(const std::string& upperName, int32_t width, int32_t height) {
  g_sizes[upperName] = {width, height};
}

int TextureLoads() { return g_loads; }

// Writes one material's sub-chunks, closed by the empty 0x2199 chunk. The caller places it inside
// a 0x2100 chunk, and several materials follow one another there.
void Material(Bytes& o, const std::string& name, int32_t method, int32_t texture, int32_t shades, uint8_t table) {
  o.chunk(0x2101, [&](Bytes& b) { b.str(name); });
  o.chunk(0x2102, [&](Bytes& b) { b.i32(method); });
  o.chunk(0x2103, [&](Bytes& b) { b.i32(texture); });
  o.chunk(0x2104, [&](Bytes& b) { b.u8(3); });
  o.chunk(0x2105, [&](Bytes& b) { b.i32(shades); });
  o.chunk(0x2106, [&](Bytes& b) { b.u8(table); });
  o.chunk(0x2107, [&](Bytes& b) { b.u8(0).u8(0); });
  o.chunk(0x2108, [&](Bytes& b) { b.u8(0).u16(0).u16(0).u16(0).u16(0).u32(0); });
  o.chunk(0x2109, [&](Bytes& b) { b.f32(255).f32(255).f32(255).f32(0); });
  o.chunk(0x2199, [](Bytes&) {});
}

void Vertex(Bytes& o, float x, float y, float z) { o.f32(x).f32(y).f32(z).i16(0).i16(0).i16(1024); }

void Face(Bytes& o, uint16_t material, uint16_t back, int32_t a, int32_t b, int32_t c, float u, float v,
          float shade) {
  // The corner values are repeated: u, v and shade are each written three times, so all three
  // corners carry the same fractions.
  o.u16(material).u16(back).i32(a).i32(b).i32(c);
  for (int k = 0; k < 3; ++k) o.f32(u);
  for (int k = 0; k < 3; ++k) o.f32(v);
  for (int k = 0; k < 3; ++k) o.f32(shade);
  o.i16(0).i16(0).i16(1024).u8(2).u8(0).u8(0);
}

// Only the count is written here. The caller must append keyCount key records after it, as
// GoldenFile's camera chunk does after its count of 2.
void CameraRecord(Bytes& o, int32_t keyCount) {
  o.u32(0).f32(1).f32(2).f32(3);      // reserved, position
  o.f32(0).f32(0).f32(10);              // target
  o.f32(0).f32(100);                    // roll, distance
  o.f32(0).f32(1).f32(0);               // up
  o.f32(0).f32(0).f32(1);               // direction
  o.f32(0).f32(0).f32(0);               // angles
  o.u8(0).u32(0).f32(1.6f).f32(1.0f).f32(1.0f).f32(1000.0f).u32(0).i32(-1).i32(0).i32(keyCount).u32(0);
}

// Returns only the byte vector of the outer chunk.
std::vector<uint8_t> MainFile(const std::function<void(Bytes&)>& body) {
  Bytes o;
  o.chunk(0x0303, body);
  return o.b;
}

// Vertex i of segment k lies at (i, k, 0). The single face indexes vertices 0, 1 and 2, so
// vertices must be at least 3 for those indices to exist.
void SimpleSegments(Bytes& o, int32_t count, int32_t vertices) {
  o.chunk(0x1000, [&](Bytes& s) {
    s.i32(count);
    for (int32_t k = 0; k < count; ++k) {
      s.chunk(0x1010, [&](Bytes& b) { b.str("SEG" + std::to_string(k)); });
      s.chunk(0x1030, [&](Bytes& b) {
        b.i32(vertices);
        for (int32_t i = 0; i < vertices; ++i) Vertex(b, static_cast<float>(i), static_cast<float>(k), 0);
      });
      s.chunk(0x1040, [&](Bytes& b) {
        b.i32(1);
        Face(b, 0, 0, 0, 1, 2);
      });
    }
  });
}

// Writes the header values 7 and 4, then four rows of 256 bytes. Row 2 holds i itself; every other
// row holds (i * (row + 1)) / 5, truncated. For i = 255 this gives 51 in row 0 and 204 in row 3,
// both within a byte.
void WriteShadeFile(const std::string& folder) {
  Bytes t;
  t.i32(7).i32(4);
  for (int row = 0; row < 4; ++row)
    for (int i = 0; i < 256; ++i) t.u8(static_cast<uint8_t>(row == 2 ? i : (i * (row + 1)) / 5));
  testutil::WriteFile(folder + "/shade.tab", t.b);
}

namespace {

// Fills the frame and flags, three fixed floats and the bytes 1 to 8, so every field of a key
// header differs from zero.
void KeyHeader(Bytes& o, int32_t frame, uint16_t flags) {
  o.i32(frame).u16(flags).f32(0.5f).f32(-0.25f).f32(0.125f);
  for (int i = 1; i <= 8; ++i) o.u8(static_cast<uint8_t>(i));
}

void Reserved64(Bytes& o) {
  // The bytes run 0xC0 to 0xFF, so a writer that zeroes or shifts this block produces different
  // bytes.
  for (int i = 0; i < 64; ++i) o.u8(static_cast<uint8_t>(0xC0 + i));
}

// A face with distinct corner values.
void GoldenFace(Bytes& o, uint16_t material, uint16_t back, const int32_t idx[3], const float u[3], const float v[3],
                const float s[3], uint8_t flags) {
  o.u16(material).u16(back);
  for (int k = 0; k < 3; ++k) o.i32(idx[k]);
  for (int k = 0; k < 3; ++k) o.f32(u[k]);
  for (int k = 0; k < 3; ++k) o.f32(v[k]);
  for (int k = 0; k < 3; ++k) o.f32(s[k]);
  // The fixed tail values are distinct from one another, and flags and the last two bytes vary per
  // face.
  o.i16(-1024).i16(12).i16(1000).u8(flags).u8(0xAB).u8(0xCD);
}

void Matrix(Bytes& o, float tx, float ty, float tz) {
  // An identity matrix whose elements 12 to 14 carry the translation.
  const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, tx, ty, tz, 1};
  for (float x : m) o.f32(x);
}

}  // namespace

// Every value here is fixed, so a load followed by a save can be compared byte for byte with this
// output.
std::vector<uint8_t> GoldenFile() {
  return MainFile([](Bytes& o) {
    o.chunk(0x0000, [](Bytes& b) { b.f32(2.5f); });
    // MISSING.TAB is never written by WriteShadeFile, so loading this file leaves that table
    // without a file.
    o.chunk(0x2000, [](Bytes& b) { b.u16(2).str("SHADE.TAB").str("MISSING.TAB"); });
    o.chunk(0x2010, [](Bytes& b) { b.u16(2).str("WOOD.PCX").str("STONE.BMP"); });
    o.chunk(0x2100, [](Bytes& m) {
      m.chunk(0x2101, [](Bytes& b) { b.str("BARK"); });
      m.chunk(0x2102, [](Bytes& b) { b.i32(32); });
      m.chunk(0x2103, [](Bytes& b) { b.i32(0); });
      m.chunk(0x2104, [](Bytes& b) { b.u8(16); });
      m.chunk(0x2105, [](Bytes& b) { b.i32(32); });
      m.chunk(0x2106, [](Bytes& b) { b.u8(0); });
      m.chunk(0x2107, [](Bytes& b) { b.u8(1).u8(2); });
      m.chunk(0x2108, [](Bytes& b) { b.u8(1).u16(1).u16(1).u16(0).u16(0).u8(1).u8(2).u8(3).u8(4); });
      m.chunk(0x2109, [](Bytes& b) { b.f32(10).f32(20).f32(30).f32(40); });
      m.chunk(0x2199, [](Bytes&) {});
      // The second material follows directly after the first one's 0x2199 end, inside the same
      // 0x2100 chunk.
      m.chunk(0x2101, [](Bytes& b) { b.str("ROCK"); });
      m.chunk(0x2102, [](Bytes& b) { b.i32(8); });
      m.chunk(0x2103, [](Bytes& b) { b.i32(1); });
      m.chunk(0x2104, [](Bytes& b) { b.u8(3); });
      m.chunk(0x2105, [](Bytes& b) { b.i32(16); });
      m.chunk(0x2106, [](Bytes& b) { b.u8(1); });
      m.chunk(0x2107, [](Bytes& b) { b.u8(0).u8(0); });
      m.chunk(0x2108, [](Bytes& b) { b.u8(0).u16(1).u16(1).u16(1).u16(1).u32(0); });
      m.chunk(0x2109, [](Bytes& b) { b.f32(255).f32(128).f32(64).f32(0); });
      m.chunk(0x2199, [](Bytes&) {});
    });
    o.chunk(0x0100, [](Bytes& b) { b.str("CUBE"); });
    o.chunk(0x0101, [](Bytes& b) { b.i32(0); });
    o.chunk(0x1000, [](Bytes& s) {
      // The segment count precedes the segments' chunks, which then follow one another in order.
      s.i32(2);
      // Segment 0.
      s.chunk(0x1010, [](Bytes& b) { b.str("BODY"); });
      s.chunk(0x1020, [](Bytes& b) { b.u32(0x200); });
      s.chunk(0x1030, [](Bytes& b) {
        b.i32(4);
        b.f32(-1).f32(-2).f32(-3).i16(0).i16(0).i16(1024);
        b.f32(1).f32(-2).f32(-3).i16(724).i16(0).i16(724);
        b.f32(1).f32(2).f32(-3).i16(0).i16(-1024).i16(0);
        b.f32(-1).f32(2).f32(3).i16(1).i16(2).i16(3);
      });
      s.chunk(0x1040, [](Bytes& b) {
        b.i32(2);
        const int32_t i0[3] = {0, 1, 2}, i1[3] = {0, 2, 3};
        const float u0[3] = {0.5f, 0.25f, 1.0f}, v0[3] = {0.5f, 0.0f, 0.75f}, s0[3] = {0.25f, 0.5f, 1.0f};
        const float u1[3] = {0.75f, 0.125f, 0.0f}, v1[3] = {0.5f, 1.0f, 0.25f}, s1[3] = {0.0f, 0.5f, 0.25f};
        GoldenFace(b, 0, 1, i0, u0, v0, s0, 0x2);
        GoldenFace(b, 1, 0, i1, u1, v1, s1, 0x6);
      });
      s.chunk(0x1F00, [](Bytes& b) { b.f32(0.5f).f32(1.5f).f32(-2.5f); });
      s.chunk(0x1F10, [](Bytes& b) { Matrix(b, 10, 20, 30); });
      s.chunk(0x1F20, [](Bytes& b) {
        b.i32(1);
        KeyHeader(b, 0, 0x80);
        b.f32(0).f32(0).f32(0.5f).f32(0.75f);
        Reserved64(b);
        b.f32(0).f32(0).f32(0.5f).f32(0.75f);
      });
      s.chunk(0x1F30, [](Bytes& b) {
        b.i32(2);
        KeyHeader(b, 0, 0);
        b.f32(1).f32(2).f32(3);
        Reserved64(b);
        KeyHeader(b, 30, 0x80);
        b.f32(4).f32(5).f32(6);
        Reserved64(b);
      });
      s.chunk(0x1F40, [](Bytes& b) {
        b.i32(1);
        KeyHeader(b, 10, 0);
        b.f32(2).f32(2).f32(2);
        Reserved64(b);
      });
      s.chunk(0x1F50, [](Bytes& b) { b.i32(1).i32(-1).i32(-1); });
      // Segment 1.
      s.chunk(0x1010, [](Bytes& b) { b.str("ARM"); });
      s.chunk(0x1020, [](Bytes& b) { b.u32(0x2); });
      s.chunk(0x1030, [](Bytes& b) {
        b.i32(3);
        b.f32(5).f32(0).f32(0).i16(0).i16(0).i16(1024);
        b.f32(6).f32(0).f32(0).i16(0).i16(0).i16(1024);
        b.f32(5).f32(8).f32(0).i16(0).i16(0).i16(1024);
      });
      s.chunk(0x1040, [](Bytes& b) {
        b.i32(1);
        const int32_t i[3] = {2, 1, 0};
        const float u[3] = {0.0f, 0.5f, 1.0f}, v[3] = {0.25f, 0.5f, 0.75f}, sh[3] = {0.5f, 0.5f, 0.5f};
        GoldenFace(b, 1, 0, i, u, v, sh, 0x4);
      });
      s.chunk(0x1F00, [](Bytes& b) { b.f32(0).f32(0).f32(0); });
      s.chunk(0x1F10, [](Bytes& b) { Matrix(b, 0, 5, 0); });
      s.chunk(0x1F20, [](Bytes& b) { b.i32(0); });
      s.chunk(0x1F30, [](Bytes& b) { b.i32(0); });
      s.chunk(0x1F40, [](Bytes& b) { b.i32(0); });
      s.chunk(0x1F50, [](Bytes& b) { b.i32(-1).i32(-1).i32(0); });
    });
    o.chunk(0x3000, [](Bytes& c) {
      c.u32(0).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6).f32(15.0f).f32(250.0f);
      c.f32(0).f32(1).f32(0).f32(0).f32(0).f32(1).f32(10).f32(20).f32(30);
      // This group ends with a key count of 2, which matches the two key records that follow it.
      c.u8(0x3).u32(0).f32(1.6f).f32(1.0471667f).f32(2.0f).f32(5000.0f).u32(0).i32(1).i32(60).i32(2).u32(0);
      KeyHeader(c, 0, 0);
      c.f32(1).f32(2).f32(3).f32(4).f32(5).f32(6).f32(1.0f).f32(15.0f);
      KeyHeader(c, 60, 0x80);
      c.f32(7).f32(8).f32(9).f32(0).f32(0).f32(0).f32(0.5f).f32(-15.0f);
    });
  });
}

}  // namespace ovmtest
