/*
 * Tests the LWOB object loader OV_LoadLWO from end to end: each case builds an object in memory
 * with the lwob builder, writes it to a temporary file through the Lwo fixture, then checks the
 * model's faces, vertices and materials, or the text left in LLWO_Error and the count in
 * LLWO_WarningCount. The cases cover polygon triangulation and how fully it covers each polygon,
 * surface names turned into shared materials, SURF sub-chunks, damaged and randomly corrupted
 * files, byte swapping, the bundled sample objects and loading through an archive. Loader and
 * tests share global state: the OV_Materials table, which each test allocates first, and the
 * driver's LoadTexture hook with OV_Textures, which the texture test sets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/ov_driver.h"
#include "engine/ov_lwo.h"
#include "engine/ov_material.h"
#include "engine/ov_model.h"
#include "engine/ov_texture.h"
#include "lwo/lwob.h"
#include "support/owned_model.h"
#include "support/test_util.h"

namespace {

using lwob::Bytes;
using lwob::Point;
using lwob::Polygon;

class Lwo : public ::testing::Test {
 protected:
  // Every fixture test starts by allocating a 512-slot material table; within one test, materials
  // persist between loads, which the reuse checks rely on.
  void SetUp() override { ASSERT_EQ(OV_AllocMaterials(512), 0); }
  // Every load overwrites the same object.lwo; the model stays owned by loaded_ until the fixture
  // is torn down, so returned pointers remain usable for the whole test. Options default to
  // OV_LWO_NO_IMAGES, so no texture is loaded.
  OV_Model* Load(const Bytes& file, float scale = 1.0f, int options = OV_LWO_NO_IMAGES) {
    const std::string path = dir_.file("object.lwo");
    testutil::WriteFile(path, file);
    loaded_.emplace_back(OV_LoadLWO(path.c_str(), scale, options));
    return loaded_.back().get();
  }
  testutil::TempDir dir_;
  std::vector<testutil::ModelPtr> loaded_;
};

using Tri = std::array<int, 3>;

// Turns each face of segment 0 back into vertex indices with OV_VertexIndex, so an expected
// triangulation can be written as index triples.
std::vector<Tri> Corners(const OV_Model* m) {
  std::vector<Tri> out;
  const OV_Segment& s = m->segments[0];
  for (int i = 0; i < s.faceCount; ++i) {
    const OV_Face& f = s.faces[i];
    out.push_back({OV_VertexIndex(s.vertices, f.vertices[0]), OV_VertexIndex(s.vertices, f.vertices[1]),
                   OV_VertexIndex(s.vertices, f.vertices[2])});
  }
  return out;
}

// Points of a unit square and a pentagon, one surface.
Bytes SquareAndPentagon(const std::vector<Polygon>& polygons) {
  return lwob::File()
      .Chunk("PNTS", lwob::Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 0.5f, 0}}))
      .Chunk("SRFS", lwob::Names({"Default"}))
      .Chunk("POLS", lwob::Polygons(polygons))
      .Build();
}

TEST_F(Lwo, TriangleQuadAndPentagonFaces) {
  // Every polygon names surface 1, "Default"; point 4 lies left of the square, so the bounds reach
  // x = -1.
  OV_Model* m = Load(SquareAndPentagon({{1, {0, 1, 2}}, {1, {0, 1, 2, 3}}, {1, {0, 1, 2, 3, 4}}}));
  ASSERT_NE(m, nullptr) << LLWO_Error;
  ASSERT_EQ(m->segmentCount, 1);
  EXPECT_EQ(m->segments[0].name, nullptr);
  // The quad keeps its two triangles; the pentagon is covered by three, not two.
  EXPECT_EQ(Corners(m), (std::vector<Tri>{{0, 1, 2}, {0, 1, 2}, {2, 3, 0}, {0, 1, 2}, {0, 2, 3}, {3, 4, 0}}));
  const OV_Segment& s = m->segments[0];
  for (int i = 0; i < s.faceCount; ++i) {
    // Every face gets 0x2 and not 0x4: without a SURF chunk nothing is double-sided.
    EXPECT_EQ(s.faces[i].flags, 0x2);
    EXPECT_EQ(s.faces[i].nz, 1024);
    EXPECT_EQ(s.faces[i].backMaterial, 0);
  }
  EXPECT_EQ(s.vertices[0].nz, 1024);
  EXPECT_FLOAT_EQ(m->bounds.minX, -1.0f);
  EXPECT_FLOAT_EQ(m->bounds.maxY, 1.0f);
}

TEST_F(Lwo, PointsAreScaled) {
  // 36 bytes: three points.
  Bytes file = lwob::File().Chunk("PNTS", lwob::Points({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}})).Build();
  // Scale 2 multiplies every coordinate: point (7,8,9) ends with z 18.
  OV_Model* m = Load(file, 2.0f);
  ASSERT_NE(m, nullptr) << LLWO_Error;
  const OV_Segment& s = m->segments[0];
  ASSERT_EQ(s.vertexCount, 3);
  EXPECT_EQ(s.faceCount, 0);
  EXPECT_FLOAT_EQ(s.vertices[0].x, 2.0f);
  EXPECT_FLOAT_EQ(s.vertices[0].y, 4.0f);
  EXPECT_FLOAT_EQ(s.vertices[0].z, 6.0f);
  EXPECT_FLOAT_EQ(s.vertices[2].z, 18.0f);
  // The loader links vertex i to transformed slot i of the segment.
  EXPECT_EQ(s.vertices[1].transformed, &s.transformed[1]);
}

TEST(LwoIdentifier, Table) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"1st Floor", "N1st_Floor"},
      {"\"Quoted Name\"", "Quoted_Name"},
      {"   lead", "lead"},
      {"tail \t\r\n", "tail"},
      {"a-b.c", "a_b_c"},
      {"caf\xe9", "caf"},       // a trailing byte above 0x7E is dropped
      {"\xe9t\xe9x", "_t_x"},   // inside, it is no letter
      {"9", "N9"},
      {"", ""},
  };
  // As the cases show: a leading digit gets an N prefix, surrounding quotes and whitespace go, any
  // other non-alphanumeric byte becomes an underscore, and case is kept.
  for (const Case& c : cases) {
    // The prefix grows "9" to "N9" in place, so the buffer needs room beyond the input.
    char buffer[64];
    std::strcpy(buffer, c.in);
    LLWO_MakeIdentifier(buffer);
    EXPECT_STREQ(buffer, c.out) << c.in;
  }
}

TEST_F(Lwo, SurfaceNamesBecomeMaterials) {
  // Thirty characters; the material name below keeps only the first 18.
  const std::string thirty = "abcdefghijklmnopqrstuvwxyz1234";
  Bytes file = lwob::File()
                   .Chunk("PNTS", lwob::Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}))
                   .Chunk("SRFS", lwob::Names({"1st Floor", "1st-Floor", thirty, "\"\""}))
                   .Chunk("POLS", lwob::Polygons({{1, {0, 1, 2}}, {2, {0, 1, 2}}, {3, {0, 1, 2}}, {4, {0, 1, 2}}}))
                   .Build();
  OV_Model* m = Load(file);
  ASSERT_NE(m, nullptr) << LLWO_Error;
  const OV_Segment& s = m->segments[0];
  ASSERT_EQ(s.faceCount, 4);
  // Two names that make the same identifier share a material.
  EXPECT_EQ(s.faces[0].material, s.faces[1].material);
  const OV_Material& floor = OV_Materials[s.faces[0].material];
  // Material names are the identifier upper-cased: "1st Floor" → N1st_Floor → N1ST_FLOOR;
  // "1st-Floor" makes the same identifier, hence one shared material.
  EXPECT_STREQ(floor.name, "N1ST_FLOOR");
  // This object has no SURF chunk and gets render method 5 with red 255, unlike a SURF without
  // COLR, which leaves the material black.
  EXPECT_EQ(floor.renderMethod, 5);
  EXPECT_FLOAT_EQ(floor.r, 255.0f);
  EXPECT_STREQ(OV_Materials[s.faces[2].material].name, "ABCDEFGHIJKLMNOPQR");
  // A name with nothing left must not land on a free slot of the table.
  EXPECT_STREQ(OV_Materials[s.faces[3].material].name, "UNNAMED");
  // Lookup ignores case: N1st_floor finds N1ST_FLOOR.
  EXPECT_EQ(OV_FindMaterial("N1st_floor"), s.faces[0].material);

  // A second object with the same surface reuses the material.
  OV_Model* again = Load(file);
  ASSERT_NE(again, nullptr);
  // The second load finds the existing material instead of adding a copy.
  EXPECT_EQ(again->segments[0].faces[0].material, s.faces[0].material);
}

// The object of the SURF tests: one triangle of surface "Wood".
Bytes WithSurface(const Bytes& subChunks) {
  // The SURF chunk comes after POLS and names the same surface as SRFS, so its sub-chunks shape
  // the triangle's material.
  return lwob::File()
      .Chunk("PNTS", lwob::Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}))
      .Chunk("SRFS", lwob::Names({"Wood"}))
      .Chunk("POLS", lwob::Polygons({{1, {0, 1, 2}}}))
      .Chunk("SURF", lwob::Surface("Wood", subChunks))
      .Build();
}

// A COLR body: red, green, blue and a trailing zero byte.
Bytes Colour(uint8_t r, uint8_t g, uint8_t b) { return Bytes{r, g, b, 0}; }
Bytes Name(const std::string& s) {
  Bytes b;
  lwob::Str(b, s);
  return b;
}

// Answers 7 only for the name exactly as TIMG spells it, lower case, so a texture of 7 shows the
// name was passed through unchanged.
int32_t FakeLoadTexture(const char* name) { return std::strcmp(name, "wood.pcx") == 0 ? 7 : -7; }
// Answers a negative index for any name.
int32_t AlreadyLoaded(const char*) { return -8; }

TEST_F(Lwo, SurfaceColourPastForeignSubChunkAndImage) {
  Bytes sub;
  lwob::Sub(sub, "COLR", Colour(200, 100, 50));
  lwob::Sub(sub, "GLOS", Bytes{1, 2, 3});  // odd length, padded
  // With images loaded, this texture type gives environment map 1 on axis 2 and render method 8,
  // as the second load checks.
  lwob::Sub(sub, "RTEX", Name("Planar Image Map"));
  lwob::Sub(sub, "TIMG", Name("wood.pcx"));
  OV_Model* m = Load(WithSurface(sub));
  ASSERT_NE(m, nullptr) << LLWO_Error;
  const OV_Material& wood = OV_Materials[m->segments[0].faces[0].material];
  EXPECT_STREQ(wood.name, "WOOD");
  EXPECT_FLOAT_EQ(wood.r, 200.0f);
  EXPECT_FLOAT_EQ(wood.g, 100.0f);
  EXPECT_FLOAT_EQ(wood.b, 50.0f);
  EXPECT_FLOAT_EQ(wood.a, 255.0f);
  // Alpha 255 comes with the COLR sub-chunk; a SURF without COLR leaves it 0.
  EXPECT_EQ(wood.shades, 32);
  EXPECT_EQ(wood.texture, 0);  // images are not loaded with option 4
  EXPECT_EQ(wood.renderMethod, 5);

  // Without option 4 the image is loaded through the driver's slot.
  OVGFX_Driver.LoadTexture = FakeLoadTexture;
  m = Load(WithSurface(sub), 1.0f, 0);
  ASSERT_NE(m, nullptr) << LLWO_Error;
  const OV_Material& textured = OV_Materials[m->segments[0].faces[0].material];
  EXPECT_EQ(textured.texture, 7);
  EXPECT_EQ(textured.renderMethod, 8);
  EXPECT_EQ(textured.environmentMap, 1);
  EXPECT_EQ(textured.environmentAxis, 2);

  // An image loaded before is found in the texture table by its name.
  OV_Texture table[3] = {};
  // The table entry is upper case while TIMG says wood.pcx, and AlreadyLoaded answers -8, so index
  // 2 can only come from matching the table name regardless of case.
  char loaded[] = "WOOD.PCX";
  table[2].name = loaded;
  OV_Textures = table;
  OV_MaxTextures = 3;
  OVGFX_Driver.LoadTexture = AlreadyLoaded;
  m = Load(WithSurface(sub), 1.0f, 0);
  ASSERT_NE(m, nullptr) << LLWO_Error;
  EXPECT_EQ(OV_Materials[m->segments[0].faces[0].material].texture, 2);
  // Empties the texture table again so later tests see no leftover entry.
  OV_Textures = nullptr;
  OV_MaxTextures = 0;
}

TEST_F(Lwo, SurfaceWithoutColourIsBlackAndTransparent) {
  OV_Model* m = Load(WithSurface({}));
  ASSERT_NE(m, nullptr) << LLWO_Error;
  const OV_Material& wood = OV_Materials[m->segments[0].faces[0].material];
  EXPECT_FLOAT_EQ(wood.r, 0.0f);
  EXPECT_FLOAT_EQ(wood.b, 0.0f);
  EXPECT_FLOAT_EQ(wood.a, 0.0f);
  EXPECT_EQ(wood.renderMethod, 5);
}

TEST_F(Lwo, DoubleSidedSurfaceMakesTwoSidedFaces) {
  Bytes two, one;
  lwob::Sub(two, "FLAG", Bytes{0x01, 0x04});  // 0x104: double-sided
  lwob::Sub(one, "FLAG", Bytes{0x00, 0x04});
  OV_Model* m = Load(WithSurface(two));
  ASSERT_NE(m, nullptr) << LLWO_Error;
  const OV_Face& f = m->segments[0].faces[0];
  // Double-sided adds 0x4 to 0x2 and uses the front material for the back.
  EXPECT_EQ(f.flags, 0x6);
  EXPECT_EQ(f.backMaterial, f.material);
  m = Load(WithSurface(one));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->segments[0].faces[0].flags, 0x2);
}

TEST_F(Lwo, NegativeSurfaceSkipsItsDetailPolygons) {
  // Surface -2 means surface 2, "Two", with details following; none of the details, including the
  // one nested a level deeper, becomes a face.
  Polygon detailed{-2, {0, 1, 2}, {{1, {0, 1, 3}}, {-1, {1, 2, 3}, {{1, {0, 2, 3}}}}}};
  Bytes file = lwob::File()
                   .Chunk("PNTS", lwob::Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}))
                   .Chunk("SRFS", lwob::Names({"One", "Two"}))
                   .Chunk("POLS", lwob::Polygons({detailed, {1, {0, 2, 3}}}))
                   .Build();
  OV_Model* m = Load(file);
  ASSERT_NE(m, nullptr) << LLWO_Error;
  const OV_Segment& s = m->segments[0];
  EXPECT_EQ(Corners(m), (std::vector<Tri>{{0, 1, 2}, {0, 2, 3}}));
  EXPECT_STREQ(OV_Materials[s.faces[0].material].name, "TWO");
  EXPECT_STREQ(OV_Materials[s.faces[1].material].name, "ONE");
}

TEST_F(Lwo, StringPadding) {
  // Written by hand: "Abcde" (odd, no pad), "Four" (even, one pad), then "Xy".
  Bytes names{'A', 'b', 'c', 'd', 'e', 0, 'F', 'o', 'u', 'r', 0, 0, 'X', 'y', 0, 0};
  Bytes file = lwob::File()
                   .Chunk("PNTS", lwob::Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}))
                   .Chunk("SRFS", names)
                   .Chunk("POLS", lwob::Polygons({{1, {0, 1, 2}}, {2, {0, 1, 2}}, {3, {0, 1, 2}}}))
                   .Build();
  OV_Model* m = Load(file);
  ASSERT_NE(m, nullptr) << LLWO_Error;
  const OV_Segment& s = m->segments[0];
  EXPECT_STREQ(OV_Materials[s.faces[0].material].name, "ABCDE");
  EXPECT_STREQ(OV_Materials[s.faces[1].material].name, "FOUR");
  EXPECT_STREQ(OV_Materials[s.faces[2].material].name, "XY");
}

// ---- Triangulation coverage ----

double Area(const OV_Vertex* a, const OV_Vertex* b, const OV_Vertex* c, const double n[3]) {
  // Cross product of edges ab and ac, dotted with the unit normal n and halved: positive when the
  // triangle winds the same way as the polygon.
  const double u[3] = {double(b->x) - a->x, double(b->y) - a->y, double(b->z) - a->z};
  const double v[3] = {double(c->x) - a->x, double(c->y) - a->y, double(c->z) - a->z};
  const double x[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  return 0.5 * (x[0] * n[0] + x[1] * n[1] + x[2] * n[2]);  // signed along the polygon's normal
}

struct Coverage {
  int faces;
  double polygonArea;
  double absoluteSum;  // equals the area only when no triangle overlaps or leaves the polygon
  // False once any triangle's signed area falls below -1e-9, meaning it is wound against the
  // polygon.
  bool allFacingOut;
};

// Newell's sum gives a polygon normal twice as long as the area, for any winding or concavity; for
// the unit square (0,0),(1,0),(1,1),(0,1) it sums to (0,0,2), area 1.
Coverage Cover(const OV_Model* m, const std::vector<Point>& pts) {
  double n[3] = {0, 0, 0};
  const size_t k = pts.size();
  for (size_t i = 0; i < k; ++i) {
    const Point& a = pts[i];
    const Point& b = pts[(i + 1) % k];
    n[0] += (double(a.y) - b.y) * (double(a.z) + b.z);
    n[1] += (double(a.z) - b.z) * (double(a.x) + b.x);
    n[2] += (double(a.x) - b.x) * (double(a.y) + b.y);
  }
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  Coverage c{m->segments[0].faceCount, len / 2, 0, true};
  // A polygon without area leaves n zero, and then it is not divided.
  if (len > 0)
    for (double& x : n) x /= len;
  const OV_Segment& s = m->segments[0];
  for (int i = 0; i < s.faceCount; ++i) {
    const double a = Area(s.faces[i].vertices[0], s.faces[i].vertices[1], s.faces[i].vertices[2], n);
    c.absoluteSum += std::fabs(a);
    if (a < -1e-9) c.allFacingOut = false;
  }
  return c;
}

// n points on the unit circle, counter-clockwise from (1,0); n = 1 and 2 enclose no area.
std::vector<Point> Regular(int n) {
  std::vector<Point> p;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * 3.14159265358979 * i / n;
    p.push_back({static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0});
  }
  return p;
}
// A star: every second corner pulled in, so half the corners are reflex; turned to start at
// a reflex corner, where a fan from corner 0 would leave the polygon.
std::vector<Point> Star(int n) {
  std::vector<Point> p;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * 3.14159265358979 * i / n;
    // Even corners, corner 0 among them, sit at radius 0.3.
    const double r = i % 2 ? 1.0 : 0.3;
    p.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), 0});
  }
  return p;
}
// A U shape in the x-z plane (so the projection drops y), wound clockwise seen from +y.
std::vector<Point> UShape() {
  return {{0, 0, 0}, {0, 0, 3}, {1, 0, 3}, {1, 0, 1}, {2, 0, 1}, {2, 0, 3}, {3, 0, 3}, {3, 0, 0}};
}

TEST_F(Lwo, TriangulationCoversEveryPolygon) {
  struct Case {
    std::string what;
    std::vector<Point> points;
  };
  std::vector<Case> cases;
  // Regular polygons of 1 to 8 corners, then stars of 6 and 8.
  for (int n = 1; n <= 8; ++n) cases.push_back({"regular " + std::to_string(n), Regular(n)});
  for (int n = 6; n <= 8; n += 2) cases.push_back({"star " + std::to_string(n), Star(n)});
  cases.push_back({"star 200", Star(200)});
  cases.push_back({"U in x-z", UShape()});
  std::vector<Point> reversed = UShape();
  std::reverse(reversed.begin(), reversed.end());
  cases.push_back({"U reversed", reversed});
  cases.push_back({"arrow (pentagon, concave)", {{0, 0, 0}, {2, 1, 0}, {0, 2, 0}, {1, 1, 0}, {0.5f, 1, 0}}});

  for (const Case& c : cases) {
    std::vector<uint16_t> corners;
    for (size_t i = 0; i < c.points.size(); ++i) corners.push_back(static_cast<uint16_t>(i));
    Bytes file = lwob::File()
                     .Chunk("PNTS", lwob::Points(c.points))
                     .Chunk("SRFS", lwob::Names({"S"}))
                     .Chunk("POLS", lwob::Polygons({{1, corners}}))
                     .Build();
    OV_Model* m = Load(file);
    ASSERT_NE(m, nullptr) << c.what << ": " << LLWO_Error;
    const int n = static_cast<int>(c.points.size());
    const Coverage cov = Cover(m, c.points);
    // n corners must give exactly n - 2 triangles; fewer than 3 corners give none and skip the
    // area checks.
    EXPECT_EQ(cov.faces, n < 3 ? 0 : n - 2) << c.what;
    if (n < 3) continue;
    // The tolerance scales with the polygon's own area.
    EXPECT_NEAR(cov.absoluteSum, cov.polygonArea, 1e-5 * cov.polygonArea) << c.what;
    EXPECT_TRUE(cov.allFacingOut) << c.what;
    EXPECT_EQ(LLWO_WarningCount, 0) << c.what;
  }
}

TEST_F(Lwo, HugeConcavePolygonEndsInTime) {
  // A comb of 20,000 teeth: full ear clipping would take minutes; the reader caps its work
  // and still makes n - 2 triangles.
  std::vector<Point> pts;
  const int teeth = 20000;
  for (int i = 0; i < teeth; ++i) {
    pts.push_back({float(2 * i), 0, 0});
    pts.push_back({float(2 * i), 10, 0});
    pts.push_back({float(2 * i + 1), 10, 0});
    pts.push_back({float(2 * i + 1), 1, 0});
  }
  pts.push_back({float(2 * teeth), 1, 0});
  pts.push_back({float(2 * teeth), -1, 0});
  pts.push_back({0, -1, 0});
  // Corner indices are 16-bit, so only the first 65535 of the 80,003 points are used; the polygon
  // closes from the last kept point back to point 0.
  std::vector<Point> used(pts.begin(), pts.begin() + 65535 < pts.end() ? pts.begin() + 65535 : pts.end());
  std::vector<uint16_t> corners;
  for (size_t i = 0; i < used.size(); ++i) corners.push_back(static_cast<uint16_t>(i));
  Bytes file = lwob::File()
                   .Chunk("PNTS", lwob::Points(used))
                   .Chunk("SRFS", lwob::Names({"S"}))
                   .Chunk("POLS", lwob::Polygons({{1, corners}}))
                   .Build();
  OV_Model* m = Load(file);
  ASSERT_NE(m, nullptr) << LLWO_Error;
  EXPECT_EQ(m->segments[0].faceCount, static_cast<int>(used.size()) - 2);
  // The capped work shows up as at least one warning.
  EXPECT_GE(LLWO_WarningCount, 1);
}

// ---- Damaged files ----

Bytes Triangle(const Bytes& polygons, const std::vector<std::string>& names = {"A", "B"}) {
  // Three points and, by default, surfaces A and B; the POLS body is given raw, so damaged polygon
  // data can be tested.
  return lwob::File()
      .Chunk("PNTS", lwob::Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}))
      .Chunk("SRFS", lwob::Names(names))
      .Chunk("POLS", polygons)
      .Build();
}

TEST_F(Lwo, DamagedFilesFailWithAReason) {
  std::vector<std::string> many;
  // 257 names, one more than the 256 named in the expected reason.
  for (int i = 0; i < 257; ++i) many.push_back("S" + std::to_string(i));
  Bytes truncated = Triangle(lwob::Polygons({{1, {0, 1, 2}}}));
  // Worked size: the FORM length is 4 (LWOB) + PNTS 8+36 + SRFS 8+4 + POLS 8+10 = 78; cutting 3
  // bytes leaves 75 after the 8-byte FORM header, the numbers in the expected reason.
  truncated.resize(truncated.size() - 3);
  Bytes cutChunk = truncated;  // the FORM's length made to match: the chunk's own is too long
  const uint32_t form = static_cast<uint32_t>(cutChunk.size() - 8);
  // Writes 75 big-endian into bytes 4 to 7, so only the POLS chunk's own length overruns the file.
  for (int i = 0; i < 4; ++i) cutChunk[4 + i] = static_cast<uint8_t>(form >> (24 - 8 * i));
  Bytes shortPolygon = lwob::Polygons({{1, {0, 1, 2}}});
  // Drops the low byte of the surface number.
  shortPolygon.resize(shortPolygon.size() - 1);
  Bytes noDetailCount;
  lwob::Be16(noDetailCount, 3);
  for (uint16_t c : {0, 1, 2}) lwob::Be16(noDetailCount, c);
  lwob::Be16(noDetailCount, 0xFFFF);  // -1: a detail count should follow
  // A SRFS of four bytes with no 0 byte, and no PNTS before it.
  Bytes unterminated = lwob::File().Chunk("SRFS", Bytes{'a', 'b', 'c', 'd'}).Build();
  // An empty FORM followed by a PNTS header claiming 0xFFFFFFF0 bytes, about 4 GiB, with no body.
  Bytes hugeLength = lwob::File().Build();
  for (int b : {0x50, 0x4E, 0x54, 0x53, 0xFF, 0xFF, 0xFF, 0xF0}) hugeLength.push_back(static_cast<uint8_t>(b));  // PNTS

  struct Case {
    std::string what;
    Bytes file;
    const char* reason;
  } cases[] = {
      {"empty file", {}, "no FORM LWOB"},
      {"FORM of another type", Bytes{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'I', 'L', 'B', 'M'}, "no FORM LWOB"},
      {"LWO2 object", Bytes{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'L', 'W', 'O', '2'},
       "an LWO2 object (LightWave 6 or later): only LWOB objects are read"},
      {"file shorter than its FORM", truncated, "truncated: the FORM holds 78 bytes, the file only 75 after its header"},
      {"truncated last chunk", cutChunk, "truncated POLS chunk"},
      {"chunk length beyond the file", hugeLength, "truncated PNTS chunk"},
      {"partial chunk header", lwob::File().Raw(Bytes{'P', 'N', 'T'}).Build(), "truncated chunk header"},
      {"POLS before PNTS",
       lwob::File().Chunk("SRFS", lwob::Names({"A"})).Chunk("POLS", lwob::Polygons({{1, {0, 1, 2}}})).Build(),
       "POLS chunk before PNTS"},
      {"POLS before SRFS",
       lwob::File().Chunk("PNTS", lwob::Points({{0, 0, 0}})).Chunk("POLS", lwob::Polygons({})).Build(),
       "POLS chunk before SRFS"},
      {"257 surface names", Triangle(lwob::Polygons({}), many), "more than 256 surface names"},
      {"surface name of 80 characters", Triangle(lwob::Polygons({}), {std::string(80, 'x')}),
       "longer than 79 characters"},
      {"unterminated name", unterminated, "not terminated"},
      {"polygon cut off", Triangle(shortPolygon), "truncated polygon"},
      {"detail count cut off", Triangle(noDetailCount), "truncated detail count"},
      {"second PNTS",
       lwob::File().Chunk("PNTS", lwob::Points({{0, 0, 0}})).Chunk("PNTS", lwob::Points({{0, 0, 0}})).Build(),
       "more than one PNTS"},
  };
  for (const Case& c : cases) {
    // Only a substring of LLWO_Error is matched.
    EXPECT_EQ(Load(c.file), nullptr) << c.what;
    EXPECT_NE(std::strstr(LLWO_Error, c.reason), nullptr) << c.what << ": " << LLWO_Error;
  }
  // Called directly, not through Load, so nothing is written and the file does not exist.
  EXPECT_EQ(OV_LoadLWO(dir_.file("missing.lwo").c_str(), 1.0f, OV_LWO_NO_IMAGES), nullptr);
  EXPECT_STREQ(LLWO_Error, "the file does not open");
}

TEST_F(Lwo, BadPolygonsAreSkippedWithAWarning) {
  Bytes file = Triangle(lwob::Polygons({{0, {0, 1, 2}},      // surface 0
                                        {3, {0, 1, 2}},      // beyond the two names
                                        {-3, {0, 1, 2}, {}}, // the same, negative
                                        {1, {0, 1, 9}},      // point 9 of 3
                                        {1, {0, 1}},         // a line: no face, no warning
                                        {2, {2, 1, 0}}}));
  OV_Model* m = Load(file);
  ASSERT_NE(m, nullptr) << LLWO_Error;
  EXPECT_EQ(Corners(m), (std::vector<Tri>{{2, 1, 0}}));
  // Four warnings: surfaces 0, 3 and -3, and point 9; the two-corner line is dropped silently.
  EXPECT_EQ(LLWO_WarningCount, 4);
  // LLWO_Warning holds the text of the first warning, not the last of the four.
  EXPECT_STREQ(LLWO_Warning, "polygon 0: surface number 0 outside 1..2");
}

TEST(LwoTable, FullMaterialTableFailsTheObject) {
  // Only two slots; with OTHER in one, surface B finds the table full and the whole load fails.
  ASSERT_EQ(OV_AllocMaterials(2), 0);
  OV_Material used{};
  std::strcpy(used.name, "OTHER");
  OV_AddMaterial(&used);
  testutil::TempDir dir;
  testutil::WriteFile(dir.file("o.lwo"), Triangle(lwob::Polygons({{2, {0, 1, 2}}}), {"A", "B"}));
  EXPECT_EQ(OV_LoadLWO(dir.file("o.lwo").c_str(), 1.0f, OV_LWO_NO_IMAGES), nullptr);
  EXPECT_STREQ(LLWO_Error, "the material table is full (surface B)");
}

// Every strict prefix of a valid object is refused with a reason; many random corruptions
// each end with a model or a reason, never out of bounds (the sanitizer build checks the
// accesses).
TEST_F(Lwo, SurvivesAnyBytes) {
  Bytes sub;
  lwob::Sub(sub, "COLR", Colour(1, 2, 3));
  lwob::Sub(sub, "FLAG", Bytes{1, 0});
  lwob::Sub(sub, "TIMG", Name("x.pcx"));
  Polygon detailed{-1, {0, 1, 2, 3, 4}, {{1, {0, 1, 2}}}};
  const Bytes good = lwob::File()
                         .Chunk("PNTS", lwob::Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 0, 0}}))
                         .Chunk("SRFS", lwob::Names({"A", "Bee"}))
                         .Chunk("POLS", lwob::Polygons({{2, {0, 1, 2, 3}}, detailed, {1, {4, 3, 2, 1, 0}}}))
                         .Chunk("SURF", lwob::Surface("Bee", sub))
                         .Build();
  ASSERT_NE(Load(good), nullptr) << LLWO_Error;
  // Every strict prefix, the empty file included, must fail with a non-empty reason.
  for (size_t n = 0; n < good.size(); ++n) {
    Bytes cut(good.begin(), good.begin() + static_cast<long>(n));
    EXPECT_EQ(Load(cut), nullptr) << n;
    EXPECT_NE(LLWO_Error[0], 0) << n;
  }
  std::mt19937 rng(12345);
  for (int round = 0; round < 3000; ++round) {
    Bytes bad = good;
    // One to six changed bytes per round; the fixed seed makes every run the same.
    const int flips = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < flips; ++i) {
      // Offsets start at 12, past FORM, its length and LWOB, so only the chunks are hit.
      const size_t at = 12 + rng() % (bad.size() - 12);
      // A third of the time 0xFF, which in a length or surface field gives a large or negative
      // value; otherwise a random byte.
      bad[at] = static_cast<uint8_t>(rng() % 3 == 0 ? 0xFF : rng());
    }
    OV_Model* m = Load(bad);
    if (m) {
      // A model that loads must have every face vertex inside its own segment's vertex array.
      const OV_Segment& s = m->segments[0];
      for (int f = 0; f < s.faceCount; ++f)
        for (OV_Vertex* v : s.faces[f].vertices) ASSERT_TRUE(v >= s.vertices && v < s.vertices + s.vertexCount);
    } else {
      EXPECT_NE(LLWO_Error[0], 0);
    }
  }
}

TEST(LwoSwap, ByteOrder) {
  // Each swap reverses byte order: 0x1234 becomes 0x3412.
  EXPECT_EQ(LLWO_Swap16(0x1234), 0x3412);
  EXPECT_EQ(LLWO_Swap32(0x12345678u), 0x78563412u);
  EXPECT_EQ(LLWO_SwapFloat(LLWO_SwapFloat(1.5f)), 1.5f);
  // 1.0f has the bits 0x3F800000; with its bytes reversed it reads 0x0000803F.
  EXPECT_EQ(std::bit_cast<uint32_t>(LLWO_SwapFloat(1.0f)), 0x0000803Fu);
}

}  // namespace

namespace {

// The bundled sample's objects: closed solids whose faces all face outwards.
TEST(LwoSample, ObjectsLoadAsClosedSolids) {
  // A plain test, not the fixture, so the material table is allocated here.
  ASSERT_EQ(OV_AllocMaterials(512), 0);
  struct Case {
    const char* file;
    int faces;
    int doubleSided;
  } cases[] = {{"base.lwo", 12, 0}, {"tower.lwo", 16, 3}, {"pyramid.lwo", 6, 0}};
  for (const Case& c : cases) {
    const std::string path = std::string(ORVANE_SOURCE_DIR) + "/samples/objects/" + c.file;
    const testutil::ModelPtr owned(OV_LoadLWO(path.c_str(), 1.0f, OV_LWO_NO_IMAGES));
    const OV_Model* m = owned.get();
    ASSERT_NE(m, nullptr) << c.file << ": " << LLWO_Error;
    const OV_Segment& s = m->segments[0];
    EXPECT_EQ(s.faceCount, c.faces) << c.file;
    EXPECT_EQ(LLWO_WarningCount, 0) << c.file;
    int twoSided = 0;
    for (int i = 0; i < s.faceCount; ++i) {
      const OV_Face& f = s.faces[i];
      float centre[3] = {0, 0, 0};
      for (const OV_Vertex* v : f.vertices) {
        // Face centroid minus the bounds centre, each term divided by 3 before it is summed.
        centre[0] += v->x / 3 - m->bounds.center[0] / 3;
        centre[1] += v->y / 3 - m->bounds.center[1] / 3;
        centre[2] += v->z / 3 - m->bounds.center[2] / 3;
      }
      // A positive dot product with the face normal means the face points away from the centre,
      // which these closed solids must meet on every face.
      EXPECT_GT(centre[0] * f.nx + centre[1] * f.ny + centre[2] * f.nz, 0.0f) << c.file << " face " << i;
      // 0x4 marks a two-sided face.
      if (f.flags & 0x4) ++twoSided;
    }
    EXPECT_EQ(twoSided, c.doubleSided) << c.file;
  }
}

}  // namespace

#include "data/tools/ovb_writer.h"
#include "shell/ov_archive.h"

namespace {

TEST(LwoArchive, ReadFromAnArchiveAndWrongPassword) {
  ASSERT_EQ(OV_AllocMaterials(512), 0);
  testutil::TempDir dir;
  // Triangle from the first unnamed namespace is visible here, since all unnamed namespaces of one
  // file are the same namespace.
  const lwob::Bytes object = Triangle(lwob::Polygons({{1, {0, 1, 2}}}));
  // An unrelated entry comes first; the entry is named TRI.LWO while the load asks for tri.lwo and
  // still finds it.
  testutil::WriteFile(dir.file("open.ovb"), OVB_Build(77, {{"NOTE.TXT", {'h', 'i'}}, {"TRI.LWO", object}}));
  OV_SetArchive(dir.file("open.ovb").c_str());
  const testutil::ModelPtr m(OV_LoadLWO("tri.lwo", 1.0f, OV_LWO_NO_IMAGES));
  ASSERT_NE(m, nullptr) << LLWO_Error;
  EXPECT_EQ(m->segments[0].faceCount, 1);
  EXPECT_EQ(OV_ArchiveFile, nullptr);  // closed again for the loaders that come next

  testutil::WriteFile(dir.file("locked.ovb"), OVB_Build(77, {{"TRI.LWO", object}}, "SECRET"));
  OV_SetArchive(dir.file("locked.ovb").c_str());
  // The wrong password ends the process with exit code 1; EXPECT_EXIT runs the load in a child
  // process and matches the message.
  EXPECT_EXIT(OV_LoadLWO("tri.lwo", 1.0f, OV_LWO_NO_IMAGES), ::testing::ExitedWithCode(1),
              "LLWO_File_Open: Incorrect password");
}

}  // namespace
