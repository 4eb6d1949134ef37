// Writes the textured sample into a folder: four PCX textures drawn here, two shade-table
// files and the model TEXTURED.OVM (through the engine's own writer), whose materials use
// them with several render methods. The output depends on nothing but this program.
//
//   make_textured_sample DIR
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/tools/pcx_writer.h"
#include "ddraw/ovglobal.h"
#include "engine/ov_build.h"
#include "engine/ov_face_values.h"
#include "engine/ov_material.h"
#include "engine/ov_model.h"
#include "engine/ov_ovm_reader.h"
#include "engine/ov_ovm_writer.h"
#include "engine/ov_shade.h"
#include "engine/ov_texture.h"

namespace {

using Bytes = std::vector<uint8_t>;
// The crate and the brick are 64 x 64. The checker, which the floor repeats, and the sky,
// which the orb reflects, are 256 x 256: the software driver wraps only 256-texel rows, and
// spreads an environment map over 256 texels, so only at that size do both drivers show them
// alike.
constexpr int kSmall = 64, kLarge = 256;

// The palette: the GUI's six colours first (so the editors' screens look right under it),
// then ten ramps of 25 shades each, dark to light.
enum Ramp { GREY, RED, ORANGE, YELLOW, GREEN, CYAN, BLUE, PURPLE, BROWN, SAND, RAMPS };
constexpr int kFirstRamp = 6;
constexpr int kShades = 25;
int Ink(Ramp ramp, int level) { return kFirstRamp + ramp * kShades + level; }

void MakePalette(uint8_t* pal) {
  static const uint8_t gui[6][3] = {{0, 0, 0}, {25, 25, 25}, {38, 38, 38}, {51, 51, 51}, {63, 63, 63}, {63, 0, 0}};
  static const float hue[RAMPS][3] = {{1, 1, 1},       {1, 0.15f, 0.1f}, {1, 0.5f, 0.1f}, {1, 0.9f, 0.2f},
                                      {0.2f, 0.9f, 0.2f}, {0.2f, 0.9f, 1},  {0.25f, 0.35f, 1}, {0.7f, 0.3f, 1},
                                      {0.65f, 0.4f, 0.2f}, {0.95f, 0.8f, 0.55f}};
  std::memset(pal, 0, 768);
  std::memcpy(pal, gui, sizeof gui);
  for (int r = 0; r < RAMPS; ++r)
    for (int l = 0; l < kShades; ++l)
      for (int c = 0; c < 3; ++c)  // up to 60, so that no ramp colour repeats a GUI colour
        pal[3 * Ink(static_cast<Ramp>(r), l) + c] = static_cast<uint8_t>(std::lround(hue[r][c] * (4 + 56.0f * l / (kShades - 1))));
}

struct Texture {
  const char* name;
  int size;
  Bytes px = Bytes(static_cast<size_t>(size * size));
  void Set(int x, int y, int index) { px[static_cast<size_t>(y * size + x)] = static_cast<uint8_t>(index); }
};

// Planks with a frame and a diagonal brace.
Texture Crate() {
  Texture t{"CRATE.PCX", kSmall};
  for (int y = 0; y < t.size; ++y)
    for (int x = 0; x < t.size; ++x) {
      const bool frame = x < 6 || y < 6 || x >= t.size - 6 || y >= t.size - 6;
      const bool brace = std::abs(x - y) < 5;
      const bool seam = (y % 13) == 0;
      int level = 12 + ((x * 7 + y * 3) % 5);
      if (frame || brace) level = 18;
      if (seam && !frame && !brace) level = 4;
      if ((frame || brace) && (x == 2 || y == 2 || x == t.size - 3 || y == t.size - 3)) t.Set(x, y, Ink(GREY, 20));
      else t.Set(x, y, Ink(BROWN, level));
    }
  return t;
}

// Bricks in offset rows with grey mortar.
Texture Brick() {
  Texture t{"BRICK.PCX", kSmall};
  for (int y = 0; y < t.size; ++y)
    for (int x = 0; x < t.size; ++x) {
      const int row = y / 8;
      const int shifted = x + (row % 2) * 8;
      const bool mortar = (y % 8) == 7 || (shifted % 16) == 15;
      t.Set(x, y, mortar ? Ink(GREY, 14) : Ink(RED, 10 + ((row * 5 + shifted / 16 * 3) % 6)));
    }
  return t;
}

// A blue and yellow checkerboard of 8 x 8 squares with a green ring.
Texture Checker() {
  Texture t{"CHECKER.PCX", kLarge};
  const int square = t.size / 8;
  for (int y = 0; y < t.size; ++y)
    for (int x = 0; x < t.size; ++x) {
      const double d = std::hypot(x - (t.size - 1) / 2.0, y - (t.size - 1) / 2.0) * 64 / t.size;
      if (d > 20 && d < 25) t.Set(x, y, Ink(GREEN, 16));
      else t.Set(x, y, ((x / square + y / square) % 2) ? Ink(BLUE, 12) : Ink(YELLOW, 20));
    }
  return t;
}

// A sky over still water: deep blue overhead to pale cyan at the horizon across the middle,
// with a sun, all mirrored below. The drivers run an environment map's v opposite ways, so
// the orb that reflects it looks alike only with a map that is the same upside down.
Texture Sky() {
  Texture t{"SKY.PCX", kLarge};
  const int k = t.size / 64, half = t.size / 2;
  for (int y = 0; y < t.size; ++y)
    for (int x = 0; x < t.size; ++x) {
      const int up = y < half ? y : t.size - 1 - y;  // rows from the top or the bottom
      if (std::hypot(x - 44 * k, up - 10 * k) < 7 * k) t.Set(x, y, Ink(YELLOW, 24));
      else t.Set(x, y, Ink(CYAN, 6 + up * 18 / half));
    }
  return t;
}

// Writes one file; on failure says which and the system's reason.
bool WriteBytes(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  int failure = errno;
  if (f && std::fclose(f) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (!ok) std::fprintf(stderr, "make_textured_sample: cannot write %s: %s\n", path.c_str(), std::strerror(failure));
  return ok;
}

void PutI32(Bytes& b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

// SHADE.TAB: 32 rows, row k darkens every colour to k/31 of itself (row 31 leaves it).
Bytes ShadeRows(const uint8_t* pal) {
  Bytes rows;
  for (int k = 0; k < 32; ++k)
    for (int i = 0; i < 256; ++i)
      rows.push_back(i == 0 ? 0
                            : OV_ClosestColor(pal[3 * i] * k / 31, pal[3 * i + 1] * k / 31, pal[3 * i + 2] * k / 31, pal));
  return rows;
}

// GLASS.TAB: 256 rows, row a maps colour b to the colour halfway between the two.
Bytes GlassRows(const uint8_t* pal) {
  Bytes rows;
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b)
      rows.push_back(OV_ClosestColor((pal[3 * a] + pal[3 * b]) / 2, (pal[3 * a + 1] + pal[3 * b + 1]) / 2,
                                     (pal[3 * a + 2] + pal[3 * b + 2]) / 2, pal));
  return rows;
}

Bytes TableFile(int32_t value, const Bytes& rows) {
  Bytes b;
  PutI32(b, value);
  PutI32(b, static_cast<int32_t>(rows.size() / 256));
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

struct MaterialEntry {
  const char* name;
  int32_t method;
  int32_t texture;
  uint8_t baseColor;
  int32_t shades;
  uint8_t table;
  uint8_t envMap, envAxis;
  float r, g, b, a;
};

// Slots 0..7 of the material table.
enum { M_CRATE, M_BRICK, M_FLOOR, M_CHROME, M_GLASS, M_PAINT, M_FAR_FLOOR, M_EDGES };
enum { T_CRATE, T_BRICK, T_CHECKER, T_SKY };
enum { S_SHADE, S_GLASS };

void AddMaterials() {
  const MaterialEntry entries[] = {
      {"CRATE", 8, T_CRATE, 0, 0, S_SHADE, 0, 0, 255, 255, 255, 255},             // T_TEXTURED
      {"BRICK", 18, T_BRICK, 0, 32, S_SHADE, 0, 0, 255, 220, 200, 255},           // T_FLAT_TEXTURED
      {"FLOOR", 61, T_CHECKER, 0, 32, S_SHADE, 0, 0, 255, 255, 255, 255},         // T_PWGOURAUD_TEXTURED
      {"CHROME", 6, T_SKY, 0, 0, S_SHADE, 1, 1, 192, 192, 255, 255},              // T_LTEXTURED, mapped on Y
      {"GLASS", 38, T_SKY, 0, 0, S_GLASS, 0, 0, 160, 220, 255, 96},               // T_TRANSLUCENT_TEXTURED
      {"PAINT", 5, T_CRATE, static_cast<uint8_t>(Ink(RED, 0)), 24, S_SHADE, 0, 0, 106, 16, 10, 255},  // T_GOURAUD
      {"FAR_FLOOR", 19, T_CHECKER, 0, 32, S_SHADE, 0, 0, 255, 255, 255, 255},     // T_WFLAT_TEXTURED
      {"EDGES", 1, T_CRATE, static_cast<uint8_t>(Ink(GREY, 24)), 0, S_SHADE, 0, 0, 240, 240, 240, 0},  // T_WIREFRAME
  };
  for (const MaterialEntry& s : entries) {
    OV_Material m{};
    std::strcpy(m.name, s.name);
    m.renderMethod = s.method;
    m.texture = s.texture;
    m.baseColor = s.baseColor;
    m.shades = s.shades;
    m.shadeTable = s.table;
    m.environmentMap = s.envMap;
    m.environmentAxis = s.envAxis;
    m.r = s.r, m.g = s.g, m.b = s.b, m.a = s.a;
    const int n = OV_AddMaterial(&m);
    for (auto& mip : OV_Materials[n].mipMapMaterial) mip = static_cast<uint16_t>(n);
  }
  // The floor gives way to its cheaper twin with distance, halving the texture at each step.
  OV_Material& floor = OV_Materials[M_FLOOR];
  floor.mipMap = 1;
  for (int k = 0; k < 4; ++k) {
    floor.mipMapMaterial[k] = M_FAR_FLOOR;
    floor.mipMapShift[k] = static_cast<uint8_t>(k + 1);
  }
}

struct Corner {
  float x, y, z;
  float u, v;
};

// Where the model stands. An editor opens a model with its eye at the height of the model's
// origin, looking along z from as far in front of it as the model's box reaches to either
// side: the props stand on a floor wide enough to keep the eye back, below the eye, and the
// whole is tipped towards it, so that the floor is seen from above.
constexpr float kFloorHalf = 16.0f;
constexpr float kBelowEye = 2.0f;
constexpr float kTipped = 0.35f;  // radians, about the x axis, the far side up

void Place(float& x, float& y, float& z) {
  (void)x;
  const float lowered = y - kBelowEye;
  const float c = std::cos(kTipped), s = std::sin(kTipped);
  y = lowered * c + z * s;
  z = z * c - lowered * s;
}

class SegmentBuilder {
 public:
  explicit SegmentBuilder(const char* name) : name_(name) {}

  // A quad a, b, c, d as two triangles; its front is the side from which the corners run
  // clockwise (the side the engine's face normal points to).
  void Quad(uint16_t material, Corner a, Corner b, Corner c, Corner d, uint8_t flags = OV_FACE_FRONT) {
    Triangle(material, a, b, c, flags);
    Triangle(material, a, c, d, flags);
  }
  void Triangle(uint16_t material, Corner a, Corner b, Corner c, uint8_t flags = OV_FACE_FRONT) {
    faces_.push_back({material, flags, {Vertex(a), Vertex(b), Vertex(c)}, {a, b, c}});
  }

  void Build(OV_Segment* seg, int32_t index) const {
    seg->name = strdup(name_);
    seg->index = index;
    seg->vertexCount = static_cast<int32_t>(points_.size());
    seg->vertices = static_cast<OV_Vertex*>(std::calloc(points_.size(), sizeof(OV_Vertex)));
    seg->transformed = static_cast<OV_TransformedVertex*>(std::calloc(points_.size(), sizeof(OV_TransformedVertex)));
    for (size_t i = 0; i < points_.size(); ++i) {
      float x = points_[i].x, y = points_[i].y, z = points_[i].z;
      Place(x, y, z);
      seg->vertices[i].x = x;
      seg->vertices[i].y = y;
      seg->vertices[i].z = z;
      seg->vertices[i].transformed = &seg->transformed[i];
    }
    seg->faceCount = static_cast<int32_t>(faces_.size());
    seg->faces = static_cast<OV_Face*>(std::calloc(faces_.size(), sizeof(OV_Face)));
    for (size_t i = 0; i < faces_.size(); ++i) {
      const FaceEntry& s = faces_[i];
      OV_Face& f = seg->faces[i];
      f.material = f.backMaterial = s.material;
      f.flags = s.flags;
      // As the material editor's save marks it: environment mapping needs the segment's
      // normals turned with it every frame.
      if (OV_Materials[s.material].environmentMap) seg->flags |= OV_SEG_ROTATE_NORMALS;
      // Corner values as the reader makes them of the file's fractions, which the save
      // writes back as they are.
      uint32_t fractions[OV_FACE_VALUES];
      for (int k = 0; k < 3; ++k) {
        f.vertices[k] = &seg->vertices[s.vertex[k]];
        // Lighter towards the top of the model. A material without shades has none to vary:
        // it takes the full shade, at which Direct3D draws its colour unscaled, as the
        // software driver draws its base colour.
        const float shade = OV_Materials[s.material].shades != 0 ? 0.5f + s.corner[k].y / 8.0f : 1.0f;
        fractions[k] = std::bit_cast<uint32_t>(s.corner[k].u);
        fractions[3 + k] = std::bit_cast<uint32_t>(s.corner[k].v);
        fractions[6 + k] = std::bit_cast<uint32_t>(shade);
      }
      OV_FaceFromFile(&f, fractions);
    }
    for (int k = 0; k < 16; k += 5) seg->localMatrix[k] = 1.0f;
  }

 private:
  struct FaceEntry {
    uint16_t material;
    uint8_t flags;
    int32_t vertex[3];
    Corner corner[3];
  };
  // Corners at the same place share one vertex.
  int32_t Vertex(const Corner& c) {
    for (size_t i = 0; i < points_.size(); ++i)
      if (points_[i].x == c.x && points_[i].y == c.y && points_[i].z == c.z) return static_cast<int32_t>(i);
    points_.push_back(c);
    return static_cast<int32_t>(points_.size() - 1);
  }
  const char* name_;
  std::vector<Corner> points_;
  std::vector<FaceEntry> faces_;
};

// A box from (x0, y0, z0) to (x1, y1, z1), each side textured whole; y is up. The sides are
// listed as seen from inside and turned round, so that every face looks outwards.
void Box(SegmentBuilder& builder, uint16_t material, float x0, float y0, float z0, float x1, float y1, float z1) {
  struct Outward {
    SegmentBuilder& b;
    void Quad(uint16_t m, Corner p, Corner q, Corner r, Corner t) { b.Quad(m, t, r, q, p); }
  } s{builder};
  s.Quad(material, {x0, y0, z0, 0, 1}, {x1, y0, z0, 1, 1}, {x1, y1, z0, 1, 0}, {x0, y1, z0, 0, 0});  // front
  s.Quad(material, {x1, y0, z1, 0, 1}, {x0, y0, z1, 1, 1}, {x0, y1, z1, 1, 0}, {x1, y1, z1, 0, 0});  // back
  s.Quad(material, {x0, y0, z1, 0, 1}, {x0, y0, z0, 1, 1}, {x0, y1, z0, 1, 0}, {x0, y1, z1, 0, 0});  // left
  s.Quad(material, {x1, y0, z0, 0, 1}, {x1, y0, z1, 1, 1}, {x1, y1, z1, 1, 0}, {x1, y1, z0, 0, 0});  // right
  s.Quad(material, {x0, y1, z0, 0, 1}, {x1, y1, z0, 1, 1}, {x1, y1, z1, 1, 0}, {x0, y1, z1, 0, 0});  // top
  s.Quad(material, {x0, y0, z1, 0, 1}, {x1, y0, z1, 1, 1}, {x1, y0, z0, 1, 0}, {x0, y0, z0, 0, 0});  // bottom
}

OV_Model* BuildModel() {
  std::vector<SegmentBuilder> parts;
  SegmentBuilder floor("FLOOR");
  const float f = kFloorHalf;
  floor.Quad(M_FLOOR, {-f, 0, -f, 0, 4}, {-f, 0, f, 0, 0}, {f, 0, f, 4, 0}, {f, 0, -f, 4, 4});
  parts.push_back(floor);
  SegmentBuilder crate("CRATE");
  Box(crate, M_CRATE, -2.5f, 0, -1, -0.5f, 2, 1);
  parts.push_back(crate);
  SegmentBuilder wall("WALL");
  Box(wall, M_BRICK, -4, 0, 3, 4, 3, 3.5f);
  parts.push_back(wall);
  SegmentBuilder orb("ORB");  // an octahedron, environment mapped
  const Corner top{1.5f, 3, 0, 0.5f, 0}, bottom{1.5f, 1, 0, 0.5f, 1};
  const Corner ring[4] = {{2.5f, 2, 0, 0, 0.5f}, {1.5f, 2, 1, 0.25f, 0.5f}, {0.5f, 2, 0, 0.5f, 0.5f}, {1.5f, 2, -1, 0.75f, 0.5f}};
  for (int i = 0; i < 4; ++i) {
    orb.Triangle(M_CHROME, top, ring[(i + 1) % 4], ring[i]);
    orb.Triangle(M_CHROME, bottom, ring[i], ring[(i + 1) % 4]);
  }
  parts.push_back(orb);
  SegmentBuilder pane("PANE");  // seen from both sides
  pane.Quad(M_GLASS, {0, 0, -2.5f, 0, 1}, {3, 0, -2.5f, 1, 1}, {3, 2.5f, -2.5f, 1, 0}, {0, 2.5f, -2.5f, 0, 0},
            OV_FACE_FRONT | OV_FACE_BACK);
  parts.push_back(pane);
  SegmentBuilder post("POST");  // a painted post with its edges drawn
  Box(post, M_PAINT, 3, 0, -0.5f, 3.5f, 2.5f, 0);
  // Facing the front, from where the model is first seen.
  post.Triangle(M_EDGES, {3.5f, 2.5f, -0.5f, 0, 0}, {3, 2.5f, -0.5f, 0, 0}, {3.25f, 3.25f, -0.25f, 0, 0});
  parts.push_back(post);

  OV_Model* model = OV_AllocModel();
  model->name = strdup("TEXTURED");
  model->segmentCount = static_cast<int32_t>(parts.size());
  model->segments = static_cast<OV_Segment*>(std::calloc(parts.size(), sizeof(OV_Segment)));
  for (size_t i = 0; i < parts.size(); ++i) parts[i].Build(&model->segments[i], static_cast<int32_t>(i));
  OV_FaceNormals(model);
  OV_VertexNormals(model);
  return model;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_textured_sample DIR\n");
    return 1;
  }
  const std::string dir = argv[1];
  // The folder is made when it is missing, as a build's output folder would be.
  std::error_code made;
  std::filesystem::create_directories(dir, made);
  if (made) {
    std::fprintf(stderr, "make_textured_sample: cannot make the folder %s: %s\n", dir.c_str(), made.message().c_str());
    return 1;
  }
  uint8_t pal[768];
  MakePalette(pal);

  // The tables as a loaded model would leave them (software driver units, no images needed:
  // the writer only asks for names and sizes).
  if (OV_AllocMaterials(512) != 0) return 1;
  OV_SoftAllocTextures(256);
  OV_AllocTables(32);
  OV_FloatTexCoords = 0;
  bool ok = true;
  for (const Texture& t : {Crate(), Brick(), Checker(), Sky()}) {
    ok = WriteBytes(dir + "/" + t.name, PCX_Build(t.size, t.size, t.px.data(), pal)) && ok;
    const int32_t n = OV_SoftAddTexture(t.name, nullptr);
    OV_Textures[n].width = OV_Textures[n].height = t.size;
  }
  ok = WriteBytes(dir + "/SHADE.TAB", TableFile(0, ShadeRows(pal))) && ok;
  ok = WriteBytes(dir + "/GLASS.TAB", TableFile(1, GlassRows(pal))) && ok;
  OV_AddTable("SHADE.TAB", 0, 0, nullptr);
  OV_AddTable("GLASS.TAB", 1, 0, nullptr);
  AddMaterials();

  OV_Model* model = BuildModel();
  const std::string name = dir + "/TEXTURED.OVM";
  if (!OV_SaveOVM(name.c_str(), model, 1)) {
    std::fprintf(stderr, "make_textured_sample: cannot write %s: %s\n", name.c_str(), OV_LastOVMFailure().reason.c_str());
    ok = false;
  }
  OV_FreeModel(model);
  return ok ? 0 : 1;
}
