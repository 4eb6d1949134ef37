// The clipper: cuts per plane, interpolation, the pieces' facing and material, and a random
// property test over the whole volume.
#include <gtest/gtest.h>

#include <random>

#include "ddraw/d3dclip.h"
#include "d3d_world.h"

namespace {

using d3dtest::D3DWorld;

// Deferred materials keep every piece in the queue for inspection.
class Clip : public ::testing::Test {
 protected:
  Clip() : w_(256) {
    w_.Material(1, 36);
    w_.Material(2, 64);
    w_.camera().farClip = 100;
  }
  int Pieces(OV_Vertex* a, OV_Vertex* b, OV_Vertex* c) {
    OV_D3DQueueCount = 0;
    OV_Face f = w_.Face(a, b, c, 1, OV_FACE_FRONT | OV_FACE_BACK);
    f.backMaterial = 2;
    w_.AddD3D(f);
    return OV_D3DQueueCount;
  }
  D3DWorld w_;
};

TEST_F(Clip, VertexOnThePlaneGivesTZero) {
  OV_TransformedVertex in{}, out{}, r{};
  in.cx = 0.5f, in.z = 1.0f, in.u = 0.25f, in.r = 10;
  out.cx = 0.5f, out.z = 0.5f, out.u = 0.75f, out.r = 90;
  OV_D3D_ClipEdge(OV_CLIP_NEAR, &in, &out, &r);
  EXPECT_EQ(r.z, 1.0f);
  EXPECT_EQ(r.u, 0.25f);
  EXPECT_EQ(r.r, 10.0f);
  EXPECT_EQ(r.clipFlags, OV_CLIP_UNPROJECTED);
  // Half way, with the outcodes of the planes still to come.
  in = {};
  out = {};
  in.cx = 0, in.z = 10, in.alpha = 0;
  out.cx = 30, out.z = 10, out.alpha = 200;
  OV_D3D_ClipEdge(OV_CLIP_RIGHT, &in, &out, &r);
  EXPECT_FLOAT_EQ(r.cx, 10.0f);
  EXPECT_FLOAT_EQ(r.alpha, 200.0f / 3.0f);
  EXPECT_EQ(r.clipFlags, OV_CLIP_UNPROJECTED);
  in.z = out.z = 150;  // beyond far: tested again only by the planes still to come
  in.cx = 0, out.cx = 300;
  OV_D3D_ClipEdge(OV_CLIP_RIGHT, &in, &out, &r);
  EXPECT_EQ(r.clipFlags, OV_CLIP_UNPROJECTED | OV_CLIP_FAR);
}

TEST_F(Clip, PiecesPerPlane) {
  struct Case {
    const char* name;
    float p[3][3];
    int pieces;
  };
  const Case cases[] = {
      {"two behind near", {{-1, 1, 0.5f}, {1, 1, 0.5f}, {0, -1, 10}}, 1},
      {"one behind near", {{-1, 1, 10}, {1, 1, 10}, {0, -1, 0.5f}}, 2},
      {"one beyond x > z", {{0, 1, 10}, {30, 0, 10}, {0, -1, 10}}, 2},
      {"two beyond y < -z", {{-1, -30, 10}, {1, -30, 10}, {0, 1, 10}}, 1},
      {"one beyond far", {{-1, 1, 50}, {1, 1, 50}, {0, -1, 150}}, 2},
      {"beyond both side planes", {{-30, 0, 10}, {30, 1, 10}, {0, -5, 10}}, 3},
      // The second piece is (a, b, b): a degenerate sliver, as the cut gives it.
      {"two on the near plane", {{-1, 1, 1}, {1, 1, 1}, {0, -1, 0.5f}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Pieces(w_.Vertex(c.p[0][0], c.p[0][1], c.p[0][2]), w_.Vertex(c.p[1][0], c.p[1][1], c.p[1][2]),
                     w_.Vertex(c.p[2][0], c.p[2][1], c.p[2][2])),
              c.pieces);
  }
  // Wholly outside one plane: skipped before any setup.
  EXPECT_EQ(Pieces(w_.Vertex(-1, 1, 0.5f), w_.Vertex(1, 1, 0.5f), w_.Vertex(0, -1, 0.2f)), 0);
}

TEST_F(Clip, TwoBehindNearKeepsTheInsideVertexAndCutsTheEdges) {
  OV_Vertex* c = w_.Vertex(0, -1, 10);
  ASSERT_EQ(Pieces(w_.Vertex(-1, 1, 0), w_.Vertex(1, 1, 0), c), 1);
  const OV_D3DTriangle& t = w_.queued(0);
  EXPECT_EQ(t.v[0].sx, c->transformed->sx);  // (c, T1, T2)
  EXPECT_FLOAT_EQ(t.v[1].z, 1.0f);
  EXPECT_FLOAT_EQ(t.v[2].z, 1.0f);
  EXPECT_EQ(t.v[1].clipFlags, 0);
  EXPECT_FLOAT_EQ(t.v[1].invZ, 1.0f);
  // Projected through the viewport.
  EXPECT_FLOAT_EQ(t.v[1].cx, -0.9f);  // T1 = edge(c, a) at t = 0.9
  EXPECT_NEAR(t.v[1].sx, -0.9f * OV_CurrentViewport.scaleX + OV_CurrentViewport.centerX, 1e-3);
}

// A face crossing the near plane that faces away: its pieces take the back material's states,
// while the vertex values stay those of the front material's setup.
TEST(ClipMaterial, BackFacingPieceGetsItsOwnMaterialsStates) {
  D3DWorld w;
  OV_Material& front = w.Material(1, 2);  // T_CFLAT, colour 100
  front.r = 100;
  OV_Material& back = w.Material(2, 6);  // T_LTEXTURED
  back.texture = 7;
  OV_Face f = w.Face(w.Vertex(-1, 1, 10), w.Vertex(0, -1, 0.5f), w.Vertex(1, 1, 10), 1, OV_FACE_BACK);
  f.backMaterial = 2;
  for (int k = 0; k < 3; ++k) f.shade[k].setReal(1.0f);
  w.AddD3D(f);
  ASSERT_EQ(w.Draws(), 2);
  const auto& log = w.rec.log;
  const auto select = std::find(log.begin(), log.end(), "SelectTexture 7");
  const auto draw = std::find(log.begin(), log.end(), "DrawPrimitive TRIANGLELIST TLVERTEX 3 4");
  ASSERT_NE(select, log.end());
  EXPECT_LT(select, draw);
  EXPECT_NE(std::find(select, draw, "SetRenderState TEXTUREMAPBLEND DECAL"), draw);
  EXPECT_EQ((w.rec.vertices[0].color >> 16) & 0xFF, 100u);  // the front setup's colour
  EXPECT_EQ(OV_PolygonCount, 0);                              // clipped faces are not counted
}

// Random triangles around the volume: at most 64 pieces, each inside the volume (to rounding)
// with the winding of its face.
TEST_F(Clip, RandomTrianglesStayInsideAndKeepTheirWinding) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> xy(-60, 60), z(-10, 130);
  const float nearZ = w_.camera().nearClip, farZ = w_.camera().farClip;
  const auto Orientation = [](const float* a, const float* b, const float* c) {
    const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    const double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    return nx * a[0] + ny * a[1] + nz * a[2];
  };
  int cut = 0, most = 0;
  for (int i = 0; i < 3000; ++i) {
    float p[3][3];
    for (auto& q : p) q[0] = xy(rng), q[1] = xy(rng), q[2] = z(rng);
    const double face = Orientation(p[0], p[1], p[2]);
    const int n = Pieces(w_.Vertex(p[0][0], p[0][1], p[0][2]), w_.Vertex(p[1][0], p[1][1], p[1][2]),
                         w_.Vertex(p[2][0], p[2][1], p[2][2]));
    ASSERT_LE(n, 64);
    cut += n > 1;
    most = std::max(most, n);
    for (int j = 0; j < n; ++j) {
      const OV_D3DTriangle& t = w_.queued(j);
      float q[3][3];
      for (int k = 0; k < 3; ++k) {
        const OV_TransformedVertex& v = t.v[k];
        const float e = 1e-3f * std::max(1.0f, v.z);
        ASSERT_GE(v.z, nearZ - e);
        ASSERT_LE(v.z, farZ + e);
        ASSERT_LE(std::fabs(v.cx), v.z + e);
        ASSERT_LE(std::fabs(v.cy), v.z + e);
        q[k][0] = v.cx, q[k][1] = v.cy, q[k][2] = v.z;
      }
      const double piece = Orientation(q[0], q[1], q[2]);
      if (std::fabs(piece) > 1e-2 * std::fabs(face) && std::fabs(face) > 1.0) {
        ASSERT_EQ(piece > 0, face > 0) << i;
      }
    }
  }
  EXPECT_GT(cut, 100);
  EXPECT_GE(most, 4);
}

}  // namespace
