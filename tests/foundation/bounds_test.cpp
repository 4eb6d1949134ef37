/*
 * Checks the bounding volumes computed for model segments and whole models, then the camera list,
 * camera defaults, vertex index and address conversion, and the face value that holds fixed or
 * float bits. Segments are laid over vector storage; OV_SegmentBounds fills a segment's box,
 * centre, radius and corners, and OV_ModelBounds computes each segment's box on the way and merges
 * them into the model's. Empty segments and models must give a zero box without reading any vertex
 * or segment.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/ov_model.h"

namespace {

// The segment points into the vector's storage, so the vector must outlive the segment and must
// not be resized while it is used.
OV_Segment SegmentOf(std::vector<OV_Vertex>& vertices) {
  OV_Segment s{};
  s.vertices = vertices.data();
  s.vertexCount = static_cast<int32_t>(vertices.size());
  return s;
}

OV_Vertex V(float x, float y, float z) {
  OV_Vertex v{};
  v.x = x;
  v.y = y;
  v.z = z;
  return v;
}

struct BoundsCase {
  const char* what;
  std::vector<OV_Vertex> vertices;
  float min[3], max[3], center[3], radius;
};

// Radius is the largest half-extent, not a corner distance: for "vertex 0 not extreme" the box
// runs from (-1,-7,0) to (5,1,2), the centre is the midpoint (2,-3,1), and the half-extents are 3,
// 4 and 1, giving 4.
TEST(SegmentBounds, BoxCentreAndRadiusFromTable) {
  const std::vector<BoundsCase> cases = {
      {"single vertex", {V(2, -3, 4)}, {2, -3, 4}, {2, -3, 4}, {2, -3, 4}, 0.0f},
      {"negative coordinates", {V(-10, -20, -30), V(-2, -4, -6)}, {-10, -20, -30}, {-2, -4, -6},
       {-6, -12, -18}, 12.0f},
      {"largest half-extent on z", {V(0, 0, 0), V(1, 2, 10), V(-1, -2, -10)}, {-1, -2, -10}, {1, 2, 10},
       {0, 0, 0}, 10.0f},
      {"vertex 0 not extreme", {V(0, 0, 0), V(5, 1, 1), V(-1, -7, 2)}, {-1, -7, 0}, {5, 1, 2},
       {2, -3, 1}, 4.0f},
  };
  // Each case is copied because SegmentOf needs a non-const vector to point into.
  for (auto c : cases) {
    SCOPED_TRACE(c.what);
    OV_Segment s = SegmentOf(c.vertices);
    OV_SegmentBounds(&s);
    const OV_Bounds& b = s.bounds;
    EXPECT_FLOAT_EQ(b.minX, c.min[0]);
    EXPECT_FLOAT_EQ(b.minY, c.min[1]);
    EXPECT_FLOAT_EQ(b.minZ, c.min[2]);
    EXPECT_FLOAT_EQ(b.maxX, c.max[0]);
    EXPECT_FLOAT_EQ(b.maxY, c.max[1]);
    EXPECT_FLOAT_EQ(b.maxZ, c.max[2]);
    for (int a = 0; a < 3; ++a) EXPECT_FLOAT_EQ(b.center[a], c.center[a]);
    EXPECT_FLOAT_EQ(b.radius, c.radius);
  }
}

TEST(SegmentBounds, CornersInFixedOrder) {
  std::vector<OV_Vertex> vs = {V(1, 2, 3), V(4, 5, 6)};
  OV_Segment s = SegmentOf(vs);
  OV_SegmentBounds(&s);
  // Corners run round the min-z face, (min,min), (max,min), (max,max), (min,max) in x and y, then
  // the same order on the max-z face.
  const float expected[8][3] = {{1, 2, 3}, {4, 2, 3}, {4, 5, 3}, {1, 5, 3},
                                {1, 2, 6}, {4, 2, 6}, {4, 5, 6}, {1, 5, 6}};
  for (int c = 0; c < 8; ++c)
    for (int a = 0; a < 3; ++a) EXPECT_FLOAT_EQ(s.bounds.corners[c][a], expected[c][a]) << c << "," << a;
}

TEST(ModelBounds, UnionOfTwoSegments) {
  std::vector<OV_Vertex> a = {V(0, 0, 0), V(1, 1, 1)};
  std::vector<OV_Vertex> b = {V(-5, 0.5f, 0.5f), V(-4, 3, 0.75f)};
  OV_Segment segs[2] = {SegmentOf(a), SegmentOf(b)};
  OV_Model m{};
  m.segments = segs;
  m.segmentCount = 2;
  // The union spans x from -5 to 1 and y from 0 to 3, so the centre x is -2 and the radius is the
  // largest half-extent, 6/2 = 3.
  OV_ModelBounds(&m);
  EXPECT_FLOAT_EQ(m.bounds.minX, -5);
  EXPECT_FLOAT_EQ(m.bounds.maxX, 1);
  EXPECT_FLOAT_EQ(m.bounds.minY, 0);
  EXPECT_FLOAT_EQ(m.bounds.maxY, 3);
  EXPECT_FLOAT_EQ(m.bounds.minZ, 0);
  EXPECT_FLOAT_EQ(m.bounds.maxZ, 1);
  EXPECT_FLOAT_EQ(m.bounds.center[0], -2);
  EXPECT_FLOAT_EQ(m.bounds.radius, 3);
  EXPECT_FLOAT_EQ(m.bounds.corners[6][0], 1);
  EXPECT_FLOAT_EQ(m.bounds.corners[6][1], 3);
  // The segments' own boxes were computed on the way.
  EXPECT_FLOAT_EQ(segs[1].bounds.minX, -5);
}

TEST(ModelBounds, OneSegmentModelTakesThatBox) {
  std::vector<OV_Vertex> a = {V(-1, 2, -3), V(7, 8, 9)};
  OV_Segment seg = SegmentOf(a);
  OV_Model m{};
  m.segments = &seg;
  m.segmentCount = 1;
  OV_ModelBounds(&m);
  // Only the fields laid out before viewCenter must match byte for byte; viewCenter and the fields
  // after it are left out of the comparison.
  EXPECT_EQ(0, std::memcmp(&m.bounds, &seg.bounds, offsetof(OV_Bounds, viewCenter)));
  EXPECT_FLOAT_EQ(m.bounds.radius, seg.bounds.radius);
}

TEST(ModelBounds, EmptyCasesGiveZeroBox) {
  // A segment without vertices must not read vertex 0; a model without segments must not
  // read segment 0; empty segments do not pull the union towards the origin.
  OV_Segment empty{};
  empty.vertices = nullptr;
  OV_SegmentBounds(&empty);
  EXPECT_FLOAT_EQ(empty.bounds.minX, 0);
  EXPECT_FLOAT_EQ(empty.bounds.maxZ, 0);
  EXPECT_FLOAT_EQ(empty.bounds.radius, 0);

  OV_Model none{};
  OV_ModelBounds(&none);
  EXPECT_FLOAT_EQ(none.bounds.maxX, 0);
  EXPECT_FLOAT_EQ(none.bounds.radius, 0);

  // An empty first segment would pull minX to 0 if merged; a minX of 10 shows it is skipped.
  std::vector<OV_Vertex> far = {V(10, 10, 10), V(12, 12, 12)};
  OV_Segment segs[2] = {OV_Segment{}, SegmentOf(far)};
  OV_Model m{};
  m.segments = segs;
  m.segmentCount = 2;
  OV_ModelBounds(&m);
  EXPECT_FLOAT_EQ(m.bounds.minX, 10);
  EXPECT_FLOAT_EQ(m.bounds.maxX, 12);
}

TEST(Cameras, ListAppendsAtTheEnd) {
  ASSERT_EQ(OV_GetFirstCamera(), nullptr);
  OV_Camera* a = OV_AllocCamera();
  OV_Camera* b = OV_AllocCamera();
  b->next = a;  // stale link must be cleared
  OV_AddCamera(a);
  EXPECT_EQ(OV_GetFirstCamera(), a);
  OV_AddCamera(b);
  EXPECT_EQ(OV_GetFirstCamera(), a);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->next, nullptr);
}

TEST(Cameras, InitSetsDefaultsAndKeepsRollAnglesFlags) {
  OV_Camera* c = OV_AllocCamera();
  c->roll = 12.5f;
  c->angles[1] = 30.0f;
  c->flags = 3;
  // Init resets position, distance, axes, projection and clip planes but keeps roll, angles and
  // flags as the caller set them.
  OV_InitCamera(c);
  EXPECT_FLOAT_EQ(c->position[2], 256.0f);
  EXPECT_FLOAT_EQ(c->distance, 500.0f);
  EXPECT_FLOAT_EQ(c->up[1], 1.0f);
  EXPECT_FLOAT_EQ(c->direction[2], 1.0f);
  EXPECT_FLOAT_EQ(c->aspect, 1.6f);
  EXPECT_FLOAT_EQ(c->fov, 1.0471667f);
  EXPECT_FLOAT_EQ(c->nearClip, 1.0f);
  EXPECT_FLOAT_EQ(c->farClip, 65535.0f);
  EXPECT_FLOAT_EQ(c->roll, 12.5f);
  EXPECT_FLOAT_EQ(c->angles[1], 30.0f);
  EXPECT_EQ(c->flags, 3);
  std::free(c);  // never added to the list
}

TEST(Vertices, IndexOfAddressRoundTrips) {
  std::vector<OV_Vertex> vs(10);
  // OV_VertexAt and OV_VertexIndex undo each other for every index 0 to 9.
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(OV_VertexIndex(vs.data(), OV_VertexAt(vs.data(), i)), i);
}

TEST(Faces, CornerValuesHoldFixedOrFloatBits) {
  OV_FaceValue v{};
  // Both setters write the one bits field: setFixed stores the integer, and setReal stores the
  // float's bit pattern, so 0.25f reads back as 0x3E800000.
  v.setFixed(-0x18000);
  EXPECT_EQ(v.fixed(), -0x18000);
  v.setReal(0.25f);
  EXPECT_FLOAT_EQ(v.real(), 0.25f);
  EXPECT_EQ(v.bits, 0x3E800000u);
}

}  // namespace
