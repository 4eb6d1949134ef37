// 3D clipper and projection.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <vector>

#include "pipe_fixture.h"

namespace {

using rtest::PipeWorld;

OV_ScreenVertex CamVertex(float x, float y, float z, int32_t shade = 0, int32_t u = 0, int32_t v = 0) {
  OV_TransformedVertex t{};
  t.cx = x;
  t.cy = y;
  t.z = z;
  if (z < OV_ClipNear()) {
    t.clipFlags = OV_CLIP_NEAR;
  } else {
    float far = OV_ClipFar();
    OV_VertexOutcode(&t, &far);
  }
  OV_ScreenVertex s{};
  s.cx = x;
  s.cy = y;
  s.cz = z;
  s.invZ = t.invZ;
  s.clipFlags = t.clipFlags;
  s.shade = shade;
  s.u = u;
  s.v = v;
  if (!t.clipFlags) {
    OV_ScreenVertex p;
    OV_SoftProjectVertex(&p, &s);
    s.x = p.x;
    s.y = p.y;
  }
  return s;
}

void Clip(const OV_ScreenVertex& a, const OV_ScreenVertex& b, const OV_ScreenVertex& c) {
  OV_ClipFogged = 0;
  OV_SoftClipTriangle(&a, &b, &c, 32);
}

TEST(Clipper, OutcodeOfAVertex) {
  OV_TransformedVertex t{};
  t.cx = -3;
  t.cy = 0.5f;
  t.z = 2;
  float far = 100;
  OV_VertexOutcode(&t, &far);
  EXPECT_EQ(t.clipFlags, OV_CLIP_LEFT);
  EXPECT_EQ(t.invZ, 0.5f);
  t.z = 150;
  OV_VertexOutcode(&t, &far);
  EXPECT_EQ(t.clipFlags, OV_CLIP_FAR);
  t.cx = 2;
  t.cy = -2;
  t.z = 2;  // exactly on the planes: inside
  OV_VertexOutcode(&t, &far);
  EXPECT_EQ(t.clipFlags, 0);
  t.cx = 2.5f;
  t.cy = 3;
  OV_VertexOutcode(&t, &far);
  EXPECT_EQ(t.clipFlags, OV_CLIP_RIGHT | OV_CLIP_BOTTOM);
}

TEST(Clipper, NearPlanePieces) {
  PipeWorld w;
  const OV_ScreenVertex a = CamVertex(0, 0.5f, 0.5f);  // behind the near plane at 1
  const OV_ScreenVertex b = CamVertex(2, 2, 4);
  const OV_ScreenVertex c = CamVertex(-2, 2, 4);
  Clip(a, b, c);
  ASSERT_EQ(OV_PolygonCount, 2);
  // (P, b, c) and (P, c, Q), the new corners on z = near.
  const OV_Triangle& t0 = w.tri(0);
  const OV_Triangle& t1 = w.tri(1);
  EXPECT_FLOAT_EQ(t0.v[0].cz, 1.0f);
  EXPECT_EQ(t0.v[1].cx, b.cx);
  EXPECT_EQ(t0.v[2].cx, c.cx);
  EXPECT_EQ(t1.v[0].cx, t0.v[0].cx);
  EXPECT_EQ(t1.v[1].cx, c.cx);
  EXPECT_FLOAT_EQ(t1.v[2].cz, 1.0f);
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(w.tri(i).v[k].clipFlags, 0u);
}

TEST(Clipper, TwoCornersBeyondTheRightPlane) {
  PipeWorld w;
  const OV_ScreenVertex a = CamVertex(0, 0, 10);
  const OV_ScreenVertex b = CamVertex(20, 1, 10);
  const OV_ScreenVertex c = CamVertex(20, -1, 10);
  Clip(a, b, c);
  ASSERT_EQ(OV_PolygonCount, 1);
  const OV_Triangle& t = w.tri(0);
  EXPECT_EQ(t.v[0].cx, 0.0f);  // (a, P, Q)
  EXPECT_FLOAT_EQ(t.v[1].cx, 10.0f);
  EXPECT_FLOAT_EQ(t.v[2].cx, 10.0f);
}

TEST(Clipper, CutPointsOutsideALaterPlaneAreCutAgain) {
  PipeWorld w;
  // The near cut of a-b lies beyond the right plane; the piece is cut there as well.
  const OV_ScreenVertex a = CamVertex(5, 0, 0.2f);
  const OV_ScreenVertex b = CamVertex(0, 0, 5);
  const OV_ScreenVertex c = CamVertex(0, 3, 5);
  OV_ScreenVertex p;
  OV_SoftClipEdge(32, &b, &a, &p);
  EXPECT_TRUE(p.clipFlags & OV_CLIP_RIGHT);
  EXPECT_TRUE(p.clipFlags & OV_CLIP_UNPROJECTED);
  Clip(a, b, c);
  ASSERT_GE(OV_PolygonCount, 1);
  for (int i = 0; i < OV_PolygonCount; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_LE(w.tri(i).v[k].cx, w.tri(i).v[k].cz * 1.00001f);
  // Wholly beyond the far plane after the near cut: dropped.
  OV_PolygonCount = 0;
  w.camera().farClip = 3;
  Clip(CamVertex(0, 0, 0.5f), CamVertex(0.1f, 0, 50), CamVertex(0, 0.1f, 50));
  for (int i = 0; i < OV_PolygonCount; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_LE(w.tri(i).v[k].cz, 3.0001f);
}

TEST(Clipper, CutValuesAreInterpolatedFromTheInsideCornerAndRoundToNearestEven) {
  PipeWorld w;
  struct Case {
    const char* what;
    OV_ScreenVertex in, out;
    int32_t shade, u, v;
    float cx;
  };
  const Case cases[] = {
      // The near plane halfway along the edge: 10.5 -> 10, 65537.5 -> 65538, 3.5 -> 4.
      {"t = 0.5", CamVertex(0, 0, 2, 10, 0x10001, 3), CamVertex(0, 0, 0, 11, 0x10002, 4), 10, 0x10002, 4, 0.0f},
      // A quarter of the way from the inside corner: either end alone gives other values.
      {"t = 0.25", CamVertex(0, 0, 2, 0, 0, 100), CamVertex(0.8f, 0, -2, 100, 0x40000, 0), 25, 0x10000, 75, 0.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OV_ScreenVertex r;
    OV_SoftClipEdge(32, &c.in, &c.out, &r);
    EXPECT_EQ(r.shade, c.shade);
    EXPECT_EQ(r.u, c.u);
    EXPECT_EQ(r.v, c.v);
    EXPECT_FLOAT_EQ(r.cx, c.cx);
    EXPECT_EQ(r.cz, 1.0f);
  }
}

TEST(Clipper, ProjectionClampsToTheWidenedViewport) {
  PipeWorld w(8, 320, 200);
  OV_ScreenVertex s{};
  s.cz = 10;
  s.cx = -11;  // left of x1
  s.cy = 11;   // above y1
  OV_ScreenVertex p;
  OV_SoftProjectVertex(&p, &s);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  EXPECT_EQ(p.invZ, 0.1f);
  s.cx = 11;
  s.cy = -11;
  OV_SoftProjectVertex(&p, &s);
  EXPECT_EQ(p.x, 320 << 16);  // x2 + 1, not x2
  EXPECT_EQ(p.y, 200 << 16);
  EXPECT_EQ(p.clipFlags, 0u);
}

// Random faces straddling the volume: at most 64 pieces, every piece keeps the winding,
// lies inside the volume and projects inside the clamp rectangle; camera-space facing of the
// face agrees with the screen-space facing of its pieces.
TEST(Clipper, RandomFacesProperty) {
  std::mt19937 rng(77);
  std::uniform_real_distribution<float> xy(-30, 30), zd(-5, 60);
  for (int round = 0; round < 3000; ++round) {
    PipeWorld w(256);
    w.camera().farClip = 50;
    const OV_ScreenVertex a = CamVertex(xy(rng), xy(rng), zd(rng));
    const OV_ScreenVertex b = CamVertex(xy(rng), xy(rng), zd(rng));
    const OV_ScreenVertex c = CamVertex(xy(rng), xy(rng), zd(rng));
    if ((a.clipFlags | b.clipFlags | c.clipFlags) == 0 || (a.clipFlags & b.clipFlags & c.clipFlags)) continue;
    Clip(a, b, c);
    ASSERT_LE(OV_PolygonCount, 64);
    // Winding: every piece's normal points the same way as the face's.
    const double nx = (b.cy - a.cy) * (c.cz - a.cz) - (b.cz - a.cz) * (c.cy - a.cy);
    const double ny = (b.cz - a.cz) * (c.cx - a.cx) - (b.cx - a.cx) * (c.cz - a.cz);
    const double nz = (b.cx - a.cx) * (c.cy - a.cy) - (b.cy - a.cy) * (c.cx - a.cx);
    const double scale = std::sqrt(nx * nx + ny * ny + nz * nz);
    for (int i = 0; i < OV_PolygonCount; ++i) {
      const OV_Triangle& t = w.tri(i);
      for (int k = 0; k < 3; ++k) {
        const OV_ScreenVertex& s = t.v[k];
        const float z = s.cz, tol = 1e-3f * (1 + std::fabs(z));
        ASSERT_GE(z, 1.0f - tol);
        ASSERT_LE(z, 50.0f + tol);
        ASSERT_LE(std::fabs(s.cx), z + tol);
        ASSERT_LE(std::fabs(s.cy), z + tol);
        ASSERT_GE(s.x, 0);
        ASSERT_LE(s.x, 320 << 16);
        ASSERT_GE(s.y, 0);
        ASSERT_LE(s.y, 200 << 16);
      }
      const double px = (t.v[1].cy - t.v[0].cy) * (t.v[2].cz - t.v[0].cz) - (t.v[1].cz - t.v[0].cz) * (t.v[2].cy - t.v[0].cy);
      const double py = (t.v[1].cz - t.v[0].cz) * (t.v[2].cx - t.v[0].cx) - (t.v[1].cx - t.v[0].cx) * (t.v[2].cz - t.v[0].cz);
      const double pz = (t.v[1].cx - t.v[0].cx) * (t.v[2].cy - t.v[0].cy) - (t.v[1].cy - t.v[0].cy) * (t.v[2].cx - t.v[0].cx);
      const double pscale = std::sqrt(px * px + py * py + pz * pz);
      if (pscale > 1e-3 * scale && scale > 1e-3) {
        ASSERT_GT(px * nx + py * ny + pz * nz, 0) << round;
      }
    }
  }
}

// For faces wholly inside the volume the camera-space facing the clip path uses equals the
// direct path's screen-space facing.
TEST(Clipper, CameraSpaceFacingMatchesScreenFacing) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> xy(-1, 1), zd(2, 40);
  int agreed = 0;
  for (int round = 0; round < 2000; ++round) {
    PipeWorld w;
    w.Material(1, 2);
    w.Material(2, 2);
    const float z0 = zd(rng), z1 = zd(rng), z2 = zd(rng);
    OV_Vertex* a = w.Vertex(xy(rng) * z0, xy(rng) * z0, z0);
    OV_Vertex* b = w.Vertex(xy(rng) * z1, xy(rng) * z1, z1);
    OV_Vertex* c = w.Vertex(xy(rng) * z2, xy(rng) * z2, z2);
    OV_Face f = w.Face(a, b, c, 1, OV_FACE_FRONT | OV_FACE_BACK);
    f.backMaterial = 2;
    w.Add(f);  // direct path
    ASSERT_EQ(OV_PolygonCount, 1);
    const uint32_t direct = w.tri(0).material;
    // The same face with a far corner pushed just beyond the far plane takes the clip path
    // without changing its plane much; compare only clearly oriented faces.
    const OV_TransformedVertex *ta = a->transformed, *tb = b->transformed, *tc = c->transformed;
    const double area = (tc->sy - ta->sy) * (tb->sx - ta->sx) - (tb->sy - ta->sy) * (tc->sx - ta->sx);
    if (std::fabs(area) < 1.0) continue;
    a->transformed->clipFlags = OV_CLIP_FAR;  // force the clip path; the cut is a no-op here
    w.camera().farClip = 1000;
    OV_PolygonCount = 0;
    w.Add(f);
    for (int i = 0; i < OV_PolygonCount; ++i) ASSERT_EQ(w.tri(i).material, direct) << round;
    ++agreed;
  }
  EXPECT_GT(agreed, 1000);
}

}  // namespace
