/*
 * Checks the mesh-building helpers of engine/ov_build.h: face normals from three vertices, vertex
 * normals averaged over the faces that use them, bulk face-flag edits, a zero-filled new segment
 * and the material setters. The Mesh helper wires a one-segment model by hand, linking each vertex
 * to its transformed slot and each face to vertex pointers, so the helpers run without a file
 * loader. Normals come back as 16-bit integers scaled so that a unit vector has length 1024.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "engine/ov_build.h"

namespace {

// Only the position is set; every other vertex field starts zeroed.
OV_Vertex At(float x, float y, float z) {
  OV_Vertex v{};
  v.x = x;
  v.y = y;
  v.z = z;
  return v;
}

std::array<int, 3> Normal(const OV_Vertex& a, const OV_Vertex& b, const OV_Vertex& c) {
  // Each output starts at 99, so a case expecting zeros proves OV_FaceNormal wrote all three
  // components instead of leaving them untouched.
  int16_t n[3] = {99, 99, 99};
  OV_FaceNormal(&a, &b, &c, &n[0], &n[1], &n[2]);
  return {n[0], n[1], n[2]};
}

TEST(FaceNormal, TableOfTriangles) {
  // 1e30 squared is far beyond float range, so a cross product done in plain float would be
  // infinite; the expected +z of length 1024 shows the normal still comes out.
  const float big = 1e30f;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    OV_Vertex a, b, c;
    std::array<int, 3> expected;
  } cases[] = {
      {"counter-clockwise in xy", At(0, 0, 0), At(1, 0, 0), At(1, 1, 0), {0, 0, 1024}},
      {"the other winding", At(0, 0, 0), At(1, 1, 0), At(1, 0, 0), {0, 0, -1024}},
      {"three equal points", At(2, 2, 2), At(2, 2, 2), At(2, 2, 2), {0, 0, 0}},
      {"collinear points", At(0, 0, 0), At(1, 1, 1), At(2, 2, 2), {0, 0, 0}},
      {"tilted 45 degrees", At(0, 0, 0), At(1, 0, 0), At(1, 1, 1), {0, -724, 724}},
      {"products overflow a float", At(0, 0, 0), At(big, 0, 0), At(big, big, 0), {0, 0, 1024}},
      {"not a number", At(0, 0, 0), At(nan, 0, 0), At(1, 1, 0), {0, 0, 0}},
  };
  // Worked case for the tilt: edges (1,0,0) and (1,1,1) cross to (0,-1,1), and scaling that to
  // length 1024 gives 1024/√2 ≈ 724 per component, so (0,-724,724). Degenerate and NaN inputs must
  // give all zeros.
  for (const Case& c : cases) EXPECT_EQ(Normal(c.a, c.b, c.c), c.expected) << c.what;
}

// One segment owning its arrays, with faces given as vertex-index triples.
struct Mesh {
  std::vector<OV_Vertex> vertices;
  std::vector<OV_TransformedVertex> transformed;
  std::vector<OV_Face> faces;
  OV_Segment segment{};
  OV_Model model{};

  // Pointers into vertices and transformed are taken only after both vectors have their final
  // size; a later resize, or a copy of the Mesh, would leave faces and segment pointing at the old
  // storage.
  Mesh(std::vector<OV_Vertex> v, const std::vector<std::array<int, 3>>& tris) : vertices(std::move(v)) {
    transformed.resize(vertices.size());
    // Vertex i is linked to transformed slot i.
    for (size_t i = 0; i < vertices.size(); ++i) vertices[i].transformed = &transformed[i];
    for (const auto& t : tris) {
      OV_Face f{};
      for (int k = 0; k < 3; ++k) f.vertices[k] = &vertices[static_cast<size_t>(t[static_cast<size_t>(k)])];
      faces.push_back(f);
    }
    // The segment borrows the vectors' storage and the model holds the single segment by address,
    // so the Mesh must outlive every call made on model.
    segment.vertices = vertices.data();
    segment.vertexCount = static_cast<int32_t>(vertices.size());
    segment.transformed = transformed.data();
    segment.faces = faces.data();
    segment.faceCount = static_cast<int32_t>(faces.size());
    model.segments = &segment;
    model.segmentCount = 1;
  }
  // Reads back the normal the vertex pass stored, as plain ints for comparison.
  std::array<int, 3> VertexNormal(size_t i) const {
    return {vertices[i].nx, vertices[i].ny, vertices[i].nz};
  }
};

TEST(VertexNormals, SharedVertexAveragesAndUnusedVertexStaysZero) {
  // Vertex 0 is shared by a face facing +x and one facing +y; vertex 5 is used by none.
  Mesh m({At(0, 0, 0), At(0, 1, 0), At(0, 0, 1), At(0, 0, 1), At(1, 0, 0), At(9, 9, 9)},
         {{0, 1, 2}, {0, 3, 4}});
  // Face normals are computed and checked first; the vertex normals expected below are their
  // averages.
  OV_FaceNormals(&m.model);
  ASSERT_EQ((std::array<int, 3>{m.faces[0].nx, m.faces[0].ny, m.faces[0].nz}), (std::array<int, 3>{1024, 0, 0}));
  ASSERT_EQ((std::array<int, 3>{m.faces[1].nx, m.faces[1].ny, m.faces[1].nz}), (std::array<int, 3>{0, 1024, 0}));
  m.vertices[5].nx = 77;  // left over from earlier: must be cleared
  OV_VertexNormals(&m.model);
  // Vertex 0 sums the +x and +y face normals to (1024,1024,0), which rescaled to length 1024 is
  // (724,724,0); vertex 1 belongs to the +x face only, so it keeps (1024,0,0).
  EXPECT_EQ(m.VertexNormal(0), (std::array<int, 3>{724, 724, 0}));
  EXPECT_EQ(m.VertexNormal(1), (std::array<int, 3>{1024, 0, 0}));
  EXPECT_EQ(m.VertexNormal(5), (std::array<int, 3>{0, 0, 0}));
}

TEST(VertexNormals, ManyFacesAtOneVertexDoNotWrap) {
  // 40 flat triangles around the centre: a 16-bit sum of their z components (40 x 1024)
  // would wrap negative and flip the normal.
  std::vector<OV_Vertex> v{At(0, 0, 0)};
  std::vector<std::array<int, 3>> tris;
  const int n = 40;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * 3.14159265358979 * i / n;
    v.push_back(At(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0));
  }
  // The last triangle wraps back to vertex 1 through % n; every triangle winds counter-clockwise
  // seen from +z, so each face normal is (0,0,1024).
  for (int i = 0; i < n; ++i) tris.push_back({0, 1 + i, 1 + (i + 1) % n});
  Mesh m(v, tris);
  OV_FaceNormals(&m.model);
  OV_VertexNormals(&m.model);
  EXPECT_EQ(m.VertexNormal(0), (std::array<int, 3>{0, 0, 1024}));
}

TEST(SetFaceFlags, Operations) {
  Mesh m({At(0, 0, 0), At(1, 0, 0), At(1, 1, 0)}, {{0, 1, 2}, {0, 1, 2}});
  m.faces[0].flags = 0x4;
  m.faces[1].flags = 0x4;
  // SET ors the bits into every face of the model: 0x4 | 0x2 = 0x6.
  OV_SetFaceFlags(&m.model, 2, OV_FLAGS_SET);
  EXPECT_EQ(m.faces[0].flags, 0x6);
  EXPECT_EQ(m.faces[1].flags, 0x6);
  // CLEAR removes only the given bits: 0x6 & ~0x4 = 0x2.
  OV_SetFaceFlags(&m.model, 4, OV_FLAGS_CLEAR);
  EXPECT_EQ(m.faces[0].flags, 0x2);
  OV_SetFaceFlags(&m.model, 3, 3);  // unknown op
  EXPECT_EQ(m.faces[1].flags, 0x2);
  OV_SetFaceFlags(&m.model, 0x1FF, OV_FLAGS_REPLACE);  // taken as 8 bits
  EXPECT_EQ(m.faces[0].flags, 0xFF);
  OV_SetFaceFlags(&m.model, 0, OV_FLAGS_REPLACE);
  EXPECT_EQ(m.faces[1].flags, 0);
}

TEST(Build, NewSegmentIsZeroAndSettersStoreTheirField) {
  // A new segment comes back zero-filled and is released here with std::free.
  OV_Segment* s = OV_AllocSegment();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->name, nullptr);
  EXPECT_EQ(s->faceCount, 0);
  EXPECT_EQ(s->rotationKeys, nullptr);
  std::free(s);

  OV_Material m{};
  // The setters store whatever they are given, a negative texture index included.
  OV_SetRenderMethod(&m, 8);
  OV_SetMaterialTexture(&m, -3);
  OV_SetEnvironmentMap(&m, 1);
  OV_SetEnvironmentAxis(&m, 2);
  EXPECT_EQ(m.renderMethod, 8);
  EXPECT_EQ(m.texture, -3);
  EXPECT_EQ(m.environmentMap, 1);
  EXPECT_EQ(m.environmentAxis, 2);
}

}  // namespace
