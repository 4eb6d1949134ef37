/*
 * Tests for the engine's matrix helpers, which work on flat float[16] arrays: zeroing, scaling,
 * vector normalization, composition order and orthonormalization of the upper-left 3x3.
 * ColumnLength and ColumnDot treat a column as the stride-4 slice c, 4+c, 8+c, so row 3 and column
 * 3 stay out of every length and angle check. Composition is checked by setting the shared
 * OV_Point, calling OV_TransformPoint and reading OV_Point back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ov_matrix.h"
#include "engine/ov_scene_matrix.h"

namespace {

// Length of column c over its three rotation rows; for an identity matrix, column 0 gives sqrt(1 +
// 0 + 0) = 1.
float ColumnLength(const float* m, int c) {
  return std::sqrt(m[c] * m[c] + m[4 + c] * m[4 + c] + m[8 + c] * m[8 + c]);
}

// Dot product of columns a and b over the same three rows; 0 means the two columns are
// perpendicular.
float ColumnDot(const float* m, int a, int b) { return m[a] * m[b] + m[4 + a] * m[4 + b] + m[8 + a] * m[8 + b]; }

TEST(SceneMatrix, ZeroScaleAndNormalize) {
  float m[16];
  // Filling with 7 first means a zero found afterwards was written by OV_ZeroMatrix, not left over
  // from before.
  for (float& x : m) x = 7.0f;
  OV_ZeroMatrix(m);
  for (float x : m) EXPECT_EQ(x, 0.0f);

  // Called on the zeroed matrix, so the expected array also shows that index 15 is set to 1 by the
  // scale call itself.
  OV_ScaleMatrix(m, 2, 3, 4);
  const float expected[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], expected[i]) << i;

  struct Case {
    float in[3], out[3];
  } cases[] = {
      {{3, 0, 4}, {0.6f, 0, 0.8f}},
      {{0, 0, 0}, {0, 0, 0}},
      {{0, -5, 0}, {0, -1, 0}},
      {{1e-30f, 0, 0}, {0, 0, 0}},  // the square underflows to 0: treated as a zero vector
  };
  for (const Case& c : cases) {
    float v[3] = {c.in[0], c.in[1], c.in[2]};
    OV_NormalizeVector(v);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], c.out[k], 1e-6f) << c.in[0] << "," << c.in[1] << "," << c.in[2];
  }
}

TEST(SceneMatrix, ComposeAppliesFirstArgumentFirst) {
  float t[16], r[16], out[16];
  OV_TranslationMatrix(t, 10, 0, 0);
  OV_RotationMatrix(r, 0, 0, 90);
  OV_MatrixCompose(t, r, out);  // move, then turn: (1, 0, 0) -> (11, 0, 0) -> (0, 11, 0)
  OV_Point[0] = 1;
  OV_Point[1] = OV_Point[2] = 0;
  OV_TransformPoint(out);
  EXPECT_NEAR(OV_Point[0], 0, 1e-5f);
  EXPECT_NEAR(OV_Point[1], 11, 1e-5f);
}

TEST(SceneMatrix, OrthonormalizeKeepsARotation) {
  float m[16], before[16];
  OV_RotationMatrix(m, 30, -50, 110);
  m[12] = 5;
  m[13] = 6;
  m[14] = 7;
  m[3] = 0.25f;  // column 3 and row 3 are not touched
  for (int i = 0; i < 16; ++i) before[i] = m[i];
  OV_OrthonormalizeMatrix(m);
  // The tight 1e-6 bound expects an exact rotation, its translation and m[3] to come back all but
  // unchanged.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], before[i], 1e-6f) << i;
}

TEST(SceneMatrix, OrthonormalizeFixesScaledAndSkewedColumns) {
  float m[16], original[16];
  OV_RotationMatrix(original, 20, 40, 60);
  for (int i = 0; i < 16; ++i) m[i] = original[i];
  // Columns 1 and 2 drift to 1.001 of their length, and column 1 leans a little towards
  // column 2.
  for (int k = 0; k < 3; ++k) {
    // In row k, index 4k+1 is column 1 and 4k+2 is column 2, so column 1 takes 0.002 of column 2
    // and both are then stretched by 1.001.
    m[4 * k + 1] = (m[4 * k + 1] + 0.002f * m[4 * k + 2]) * 1.001f;
    m[4 * k + 2] *= 1.001f;
  }
  OV_OrthonormalizeMatrix(m);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(ColumnLength(m, c), 1.0f, 1e-5f) << c;
  EXPECT_NEAR(ColumnDot(m, 0, 1), 0.0f, 1e-6f);
  EXPECT_NEAR(ColumnDot(m, 0, 2), 0.0f, 1e-6f);
  EXPECT_NEAR(ColumnDot(m, 1, 2), 0.0f, 1e-6f);
  // Column 2 keeps its direction; the result stays close to the rotation it drifted from.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(m[4 * k + 2], original[4 * k + 2], 1e-6f);
  // Indices 0 to 10 cover the 3x3 block and m[3] and m[7]; 3e-3 leaves room for the removed 0.002
  // lean and 0.001 stretch.
  for (int i = 0; i < 11; ++i) EXPECT_NEAR(m[i], original[i], 3e-3f) << i;
  // A right-handed result: column 0 = column 1 x column 2.
  EXPECT_NEAR(m[0], m[5] * m[10] - m[9] * m[6], 1e-5f);
}

TEST(SceneMatrix, OrthonormalizeZeroColumnTwoGivesZero3x3) {
  float m[16];
  OV_RotationMatrix(m, 10, 20, 30);
  // Column 2 has no direction left, and the test expects a zero 3x3 with no NaNs, while m[15]
  // stays 1.
  m[2] = m[6] = m[10] = 0;
  OV_OrthonormalizeMatrix(m);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(m[4 * r + c], 0.0f);
  EXPECT_EQ(m[15], 1.0f);
}

}  // namespace
