/*
 * Generates test textures and models, writes them to a folder, and prepares the engine's global
 * tables for reading them back. WriteTexturedModel writes two generated PCX images and registers
 * them in texture slots 0 and 1. It adds one textured material per image, then builds a
 * four-segment model: a cube, a one-vertex segment with no faces, a pyramid roof and a ground
 * quad. It computes bounds and normals and saves the model as OVM. WriteFacelessModel saves a
 * single faceless segment. SetUpReadBack resets the tables and makes the driver's texture loading
 * go through FakeLoadTexture, which registers names without reading any file.
 */
#include "textured_model.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ddraw/ovglobal.h"
#include "engine/ov_build.h"
#include "engine/ov_driver.h"
#include "engine/ov_material.h"
#include "engine/ov_model.h"
#include "engine/ov_ovm_writer.h"
#include "engine/ov_results.h"
#include "engine/ov_shade.h"
#include "engine/ov_texture.h"
#include "support/hand_models.h"
#include "support/test_util.h"
#include "shell/ov_names.h"

namespace mapfacetest {
namespace {

constexpr int32_t kTextured = 8;  // T_TEXTURED

// Squares of 8 texels in two colours, a bright frame and a dot in the top-left corner.
uint8_t Checker(int x, int y) {
  // The corner dot is tested before the frame so it wins at (0,0). For example, (9,1) gives 9/8 +
  // 1/8 = 1, which is odd, so 60; (17,1) gives 2, which is even, so 140.
  if (x < 8 && y < 8) return 250;
  if (x == 0 || y == 0 || x == kCheckerSize - 1 || y == kCheckerSize - 1) return 230;
  return ((x / 8 + y / 8) & 1) ? 60 : 140;
}
// Vertical bands, ten texels each.
uint8_t Wide(int x, int) { return static_cast<uint8_t>(20 + 20 * (x / 10)); }

struct Corner {
  int32_t vertex;
  int32_t u, v;  // texels
};

// xyz holds three floats per vertex, and a trailing remainder is dropped. The vertex array is
// zeroed with one spare slot, and k % 5 == 0 picks indices 0, 5, 10 and 15, the diagonal of a 4x4
// identity matrix.
void SetSegment(OV_Segment& s, const char* name, int32_t index, const std::vector<float>& xyz) {
  s.name = strdup(name);
  s.index = index;
  s.parentIndex = -1;
  s.vertexCount = static_cast<int32_t>(xyz.size() / 3);
  s.vertices = static_cast<OV_Vertex*>(std::calloc(static_cast<size_t>(s.vertexCount) + 1, sizeof(OV_Vertex)));
  for (int32_t i = 0; i < s.vertexCount; ++i) {
    s.vertices[i].x = xyz[static_cast<size_t>(3 * i)];
    s.vertices[i].y = xyz[static_cast<size_t>(3 * i + 1)];
    s.vertices[i].z = xyz[static_cast<size_t>(3 * i + 2)];
  }
  for (int k = 0; k < 16; ++k) s.localMatrix[k] = (k % 5 == 0) ? 1.0f : 0.0f;
}

// Triangles (a, b, c) with whole-texture mappings: quads are split into two.
void AddFace(std::vector<OV_Face>& faces, OV_Segment& s, uint16_t material, const Corner (&c)[3], int32_t shade) {
  // Texel and shade values become 16.16 fixed point by shifting left 16. The face keeps pointers
  // into s.vertices, so that array must not be reallocated later.
  OV_Face f{};
  f.material = f.backMaterial = material;
  for (int i = 0; i < 3; ++i) {
    f.vertices[i] = &s.vertices[c[i].vertex];
    f.u[i].setFixed(c[i].u << 16);
    f.v[i].setFixed(c[i].v << 16);
    f.shade[i].setFixed(shade << 16);
  }
  f.flags = OV_FACE_FRONT | OV_FACE_BACK;
  faces.push_back(f);
}

// Splits quad a-b-c-d along the diagonal a–c. The corners map to (0,0), (w,0), (w,h) and (0,h), so
// one copy of the texture covers the quad.
void AddQuad(std::vector<OV_Face>& faces, OV_Segment& s, uint16_t material, int a, int b, int c, int d, int w,
             int h, int32_t shade) {
  AddFace(faces, s, material, {{a, 0, 0}, {b, w, 0}, {c, w, h}}, shade);
  AddFace(faces, s, material, {{a, 0, 0}, {c, w, h}, {d, 0, h}}, shade);
}

// With no faces, s.faces is left as it was; for calloc'd segments that is null.
void SetFaces(OV_Segment& s, const std::vector<OV_Face>& faces) {
  s.faceCount = static_cast<int32_t>(faces.size());
  if (faces.empty()) return;
  s.faces = static_cast<OV_Face*>(std::calloc(faces.size(), sizeof(OV_Face)));
  std::memcpy(s.faces, faces.data(), faces.size() * sizeof(OV_Face));
}

void RegisterTexture(int32_t slot, const char* name, int32_t w, int32_t h) {
  OV_Texture& t = OV_Textures[slot];
  t.name = strdup(name);
  t.width = w;
  t.height = h;
  // The scale follows OV_FloatTexCoords at the time of the call, so only later registrations see a
  // changed flag.
  t.uScale = t.vScale = OV_FloatTexCoords ? 0.0039215689f : 1.0f;  // 1/255 under Direct3D
}

void Tables() {
  // Clearing the flag first means the writers always register textures with scale 1.
  OV_FloatTexCoords = 0;
  OV_AllocMaterials(512);
  OV_AllocTables(32);
  // Each old name is freed before the array itself. The null check covers the first call.
  for (int32_t i = 0; OV_Textures && i < OV_MaxTextures; ++i) std::free(OV_Textures[i].name);
  std::free(OV_Textures);
  OV_Textures = static_cast<OV_Texture*>(std::calloc(256, sizeof(OV_Texture)));
  OV_MaxTextures = 256;
}

// Names are matched in upper case. CHECKER.PCX gets the checker size, and any other name gets the
// wide size. The table-full code comes back only when all OV_MaxTextures slots have names.
int32_t FakeLoadTexture(const char* name) {
  std::string upper(name);
  OV_UpperInPlace(upper.data());
  if (OV_FindTexture(upper.c_str()) >= 0) return OV_TEXTURE_ALREADY_LOADED;
  for (int32_t i = 0; i < OV_MaxTextures; ++i)
    if (!OV_Textures[i].name) {
      const bool checker = upper == "CHECKER.PCX";
      RegisterTexture(i, upper.c_str(), checker ? kCheckerSize : kWideWidth, checker ? kCheckerSize : kWideHeight);
      return i;
    }
  return OV_TEXTURE_TABLE_FULL;
}

}  // namespace

void WriteTexturedModel(const std::string& folder, const std::string& name) {
  testutil::WriteFile(folder + "/CHECKER.PCX", handmodel::Pcx(kCheckerSize, kCheckerSize, Checker));
  testutil::WriteFile(folder + "/WIDE.PCX", handmodel::Pcx(kWideWidth, kWideHeight, Wide));

  Tables();
  RegisterTexture(0, "CHECKER.PCX", kCheckerSize, kCheckerSize);
  RegisterTexture(1, "WIDE.PCX", kWideWidth, kWideHeight);
  OV_Material m{};
  std::strcpy(m.name, "CHECKER");
  m.renderMethod = kTextured;
  m.texture = 0;
  m.shades = kCheckerShades;
  m.r = m.g = m.b = 255.0f;
  OV_AddMaterial(&m);
  std::strcpy(m.name, "WIDE");
  m.texture = 1;
  m.shades = kWideShades;
  OV_AddMaterial(&m);

  OV_Model* model = OV_AllocModel();
  model->name = strdup("BLOCKS");
  model->segmentCount = 4;
  model->segments = static_cast<OV_Segment*>(std::calloc(4, sizeof(OV_Segment)));
  const int c = kCheckerSize;

  OV_Segment& cube = model->segments[0];
  SetSegment(cube, "CUBE", 0,
             {-2, -2, -2, 2, -2, -2, 2, 2, -2, -2, 2, -2, -2, -2, 2, 2, -2, 2, 2, 2, 2, -2, 2, 2});
  std::vector<OV_Face> faces;
  // The face towards the viewer first (z = -2, seen from -z), then the others.
  AddQuad(faces, cube, 0, 3, 2, 1, 0, c, c, 16);
  // Vertices 0–3 lie at z = -2 and 4–7 at z = 2. Every cube face uses the whole checker texture at
  // shade 16.
  AddQuad(faces, cube, 0, 6, 7, 4, 5, c, c, 16);
  AddQuad(faces, cube, 0, 7, 3, 0, 4, c, c, 16);
  AddQuad(faces, cube, 0, 2, 6, 5, 1, c, c, 16);
  AddQuad(faces, cube, 0, 7, 6, 2, 3, c, c, 16);
  AddQuad(faces, cube, 0, 0, 1, 5, 4, c, c, 16);
  SetFaces(cube, faces);

  // One vertex at the origin, with faceCount left at zero by calloc.
  SetSegment(model->segments[1], "EMPTY", 1, {0, 0, 0});

  OV_Segment& roof = model->segments[2];
  SetSegment(roof, "ROOF", 2, {-2, 2, -2, 2, 2, -2, 2, 2, 2, -2, 2, 2, 0, 4, 0});
  faces.clear();
  const int w = kWideWidth, h = kWideHeight;
  // The apex, vertex 4 at (0,4,0), maps to the top middle of the wide texture, and each base edge
  // spans its bottom row.
  AddFace(faces, roof, 1, {{4, w / 2, 0}, {1, w, h}, {0, 0, h}}, 8);
  AddFace(faces, roof, 1, {{4, w / 2, 0}, {2, w, h}, {1, 0, h}}, 8);
  AddFace(faces, roof, 1, {{4, w / 2, 0}, {3, w, h}, {2, 0, h}}, 8);
  AddFace(faces, roof, 1, {{4, w / 2, 0}, {0, w, h}, {3, 0, h}}, 8);
  SetFaces(roof, faces);

  OV_Segment& ground = model->segments[3];
  // The ground lies at y = -2, the cube's bottom, and spans 16 by 16 units.
  SetSegment(ground, "GROUND", 3, {-8, -2, -8, 8, -2, -8, 8, -2, 8, -8, -2, 8});
  faces.clear();
  AddQuad(faces, ground, 0, 0, 1, 2, 3, c, c, 16);
  SetFaces(ground, faces);

  for (int32_t i = 0; i < model->segmentCount; ++i) OV_SegmentBounds(&model->segments[i]);
  OV_ModelBounds(model);
  OV_FaceNormals(model);
  OV_VertexNormals(model);
  // Aborting stops the test run instead of letting later steps read a file that was never written.
  if (!OV_SaveOVM((folder + "/" + name).c_str(), model, 1)) std::abort();
  OV_FreeModel(model);
}

void WriteFacelessModel(const std::string& folder, const std::string& name) {
  Tables();
  OV_Model* model = OV_AllocModel();
  model->name = strdup("NOTHING");
  model->segmentCount = 1;
  model->segments = static_cast<OV_Segment*>(std::calloc(1, sizeof(OV_Segment)));
  // Two vertices give the bounds a nonzero extent. No faces exist, so no normals are computed.
  SetSegment(model->segments[0], "EMPTY", 0, {0, 0, 0, 1, 1, 1});
  OV_SegmentBounds(&model->segments[0]);
  OV_ModelBounds(model);
  if (!OV_SaveOVM((folder + "/" + name).c_str(), model, 1)) std::abort();
  OV_FreeModel(model);
}

void SetUpReadBack(bool floatUnits) {
  Tables();
  // The flag is set after Tables has reset it, so textures registered through FakeLoadTexture get
  // scale 1/255 when floatUnits is true.
  OV_FloatTexCoords = floatUnits ? 1 : 0;
  OVGFX_Driver.LoadTexture = FakeLoadTexture;
}

}  // namespace mapfacetest
