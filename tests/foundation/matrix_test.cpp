#include <gtest/gtest.h>

#include <cmath>

#include "engine/ov_matrix.h"

namespace {

void Transform(const float* m, float x, float y, float z, float out[3]) {
  OV_Point[0] = x;
  OV_Point[1] = y;
  OV_Point[2] = z;
  OV_TransformPoint(m);
  out[0] = OV_Point[0];
  out[1] = OV_Point[1];
  out[2] = OV_Point[2];
}

void ExpectPoint(const float p[3], float x, float y, float z) {
  EXPECT_NEAR(p[0], x, 1e-5f);
  EXPECT_NEAR(p[1], y, 1e-5f);
  EXPECT_NEAR(p[2], z, 1e-5f);
}

TEST(Matrix, MultiplyAppliesSecondArgumentFirst) {
  // a = rotation of 90 degrees about z, b = translation by (10, 0, 0). out = b x a:
  // translate first, then rotate. (1, 0, 0) -> (11, 0, 0) -> (0, 11, 0).
  float rot[16], trans[16], out[16], p[3];
  OV_RotationMatrix(rot, 0, 0, 90);
  OV_TranslationMatrix(trans, 10, 0, 0);
  OV_MatrixMultiply(rot, trans, out);
  Transform(out, 1, 0, 0, p);
  ExpectPoint(p, 0, 11, 0);
  // The other order rotates first: (1, 0, 0) -> (0, 1, 0) -> (10, 1, 0).
  OV_MatrixMultiply(trans, rot, out);
  Transform(out, 1, 0, 0, p);
  ExpectPoint(p, 10, 1, 0);
}

TEST(Matrix, MultiplyByIdentity) {
  float id[16], m[16], out[16];
  OV_MatrixIdentity(id);
  for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i * 3 - 7);
  OV_MatrixMultiply(id, m, out);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(out[i], m[i]);
  OV_MatrixMultiply(m, id, out);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(out[i], m[i]);
}

TEST(Matrix, ElementwiseProductDefinition) {
  float a[16], b[16], out[16];
  for (int i = 0; i < 16; ++i) {
    a[i] = static_cast<float>(i + 1);
    b[i] = static_cast<float>((i * 7) % 5 - 2);
  }
  OV_MatrixMultiply(a, b, out);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += b[4 * r + k] * a[4 * k + c];
      EXPECT_FLOAT_EQ(out[4 * r + c], sum);
    }
}

TEST(Matrix, SingleAxisRotations) {
  float m[16], p[3];
  OV_RotationMatrix(m, 0, 0, 90);
  Transform(m, 1, 0, 0, p);
  ExpectPoint(p, 0, 1, 0);
  OV_RotationMatrix(m, 90, 0, 0);
  Transform(m, 0, 1, 0, p);
  ExpectPoint(p, 0, 0, 1);
  OV_RotationMatrix(m, 0, 90, 0);
  Transform(m, 0, 0, 1, p);
  ExpectPoint(p, 1, 0, 0);
}

TEST(Matrix, RotationOrderIsXThenYThenZ) {
  // (0, 1, 0): about x by 90 -> (0, 0, 1); about y by 90 -> (1, 0, 0); about z by 90 -> (0, 1, 0).
  float m[16], p[3];
  OV_RotationMatrix(m, 90, 90, 90);
  Transform(m, 0, 1, 0, p);
  ExpectPoint(p, 0, 1, 0);
  // (1, 0, 0): x leaves it; y by 90 -> (0, 0, -1); z leaves it.
  Transform(m, 1, 0, 0, p);
  ExpectPoint(p, 0, 0, -1);
  // Composed by hand from single-axis matrices with the documented product order.
  float rx[16], ry[16], rz[16], t[16], expected[16];
  OV_RotationMatrix(rx, 30, 0, 0);
  OV_RotationMatrix(ry, 0, 45, 0);
  OV_RotationMatrix(rz, 0, 0, 60);
  OV_MatrixMultiply(ry, rx, t);
  OV_MatrixMultiply(rz, t, expected);
  OV_RotationMatrix(m, 30, 45, 60);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-6f);
}

TEST(Matrix, TransformMixesAxesFromTheOldPoint) {
  // A matrix whose rows mix all three axes: every coordinate must come from the old point.
  const float m[16] = {0, 1, 2, 0, 3, 0, 1, 0, 1, 1, 0, 0, 5, 6, 7, 1};
  float p[3];
  Transform(m, 1, 2, 3, p);
  ExpectPoint(p, 1 * 0 + 2 * 3 + 3 * 1 + 5, 1 * 1 + 2 * 0 + 3 * 1 + 6, 1 * 2 + 2 * 1 + 3 * 0 + 7);
  float t[16];
  OV_TranslationMatrix(t, 1, 2, 3);
  Transform(t, 4, 5, 6, p);
  ExpectPoint(p, 5, 7, 9);
}

TEST(Quaternion, FromAxisAngle) {
  OV_Quat q;
  const OV_Vector axis{0.3f, -2.0f, 7.0f};
  OV_QuatFromAxisAngle(&q, &axis, 0.0f);
  EXPECT_FLOAT_EQ(q.x, 0);
  EXPECT_FLOAT_EQ(q.y, 0);
  EXPECT_FLOAT_EQ(q.z, 0);
  EXPECT_FLOAT_EQ(q.w, 1);
  const OV_Vector y{0, 1, 0};
  EXPECT_EQ(OV_QuatFromAxisAngle(&q, &y, static_cast<float>(M_PI / 2)), &q);
  EXPECT_NEAR(q.y, std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-6f);
}

TEST(Quaternion, ProductOrderAndIdentity) {
  const OV_Quat id{0, 0, 0, 1};
  const OV_Quat a{0.1f, 0.2f, 0.3f, 0.9f};
  OV_Quat out;
  OV_QuatMultiply(&out, &a, &id);
  EXPECT_FLOAT_EQ(out.x, a.x);
  EXPECT_FLOAT_EQ(out.w, a.w);
  OV_QuatMultiply(&out, &id, &a);
  EXPECT_FLOAT_EQ(out.z, a.z);
  // i x j = k but j x i = -k: the product is not commutative.
  const OV_Quat i{1, 0, 0, 0}, j{0, 1, 0, 0};
  OV_QuatMultiply(&out, &i, &j);
  EXPECT_FLOAT_EQ(out.z, 1);
  EXPECT_FLOAT_EQ(out.w, 0);
  OV_QuatMultiply(&out, &j, &i);
  EXPECT_FLOAT_EQ(out.z, -1);
  // A general product against the Hamilton formula.
  const OV_Quat b{-0.5f, 0.25f, 0.75f, 0.5f};
  OV_QuatMultiply(&out, &a, &b);
  EXPECT_FLOAT_EQ(out.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
  EXPECT_FLOAT_EQ(out.x, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y);
  EXPECT_FLOAT_EQ(out.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z);
  EXPECT_FLOAT_EQ(out.z, a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x);
}

}  // namespace
