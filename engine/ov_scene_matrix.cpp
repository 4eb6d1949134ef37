/*
 * Small matrix and vector helpers over 16-float matrices, built on the identity, multiply and
 * point transform of engine/ov_matrix.h.
 */
#include "engine/ov_scene_matrix.h"

#include <cmath>

#include "engine/ov_matrix.h"

void OV_ZeroMatrix(float* m) {
  for (int i = 0; i < 16; ++i) m[i] = 0.0f;
}

void OV_ScaleMatrix(float* m, float sx, float sy, float sz) {
  OV_MatrixIdentity(m);
  m[0] = sx;
  m[5] = sy;
  m[10] = sz;
}

void OV_NormalizeVector(float* v) {
  // A zero or NaN sum fails the test below, so such a vector is zeroed instead of being divided by
  // zero.
  const float n = v[1] * v[1] + v[2] * v[2] + v[0] * v[0];
  if (!(n > 0.0f)) {
    v[0] = v[1] = v[2] = 0.0f;
    return;
  }
  const float k = 1.0f / std::sqrt(n);
  v[0] *= k;
  v[1] *= k;
  v[2] *= k;
}

void OV_ZRotationMatrix(float* m, double radians) {
  OV_MatrixIdentity(m);
  m[0] = static_cast<float>(std::cos(radians));
  m[1] = static_cast<float>(std::sin(radians));
  m[4] = -m[1];
  m[5] = m[0];
}

void OV_CrossProduct(const float* a, const float* b, float* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

void OV_OrthonormalizeMatrix(float* m) {
  float v[3] = {m[2], m[6], m[10]};
  float w[3] = {m[1], m[5], m[9]};
  OV_NormalizeVector(v);
  OV_NormalizeVector(w);
  float c[3], e[3];
  // c = w x v is perpendicular to both columns, and e = v x c lies back in their plane and is
  // perpendicular to v; c, e and v become columns 0, 1 and 2.
  OV_CrossProduct(w, v, c);
  OV_CrossProduct(v, c, e);
  for (int k = 0; k < 3; ++k) {
    m[4 * k + 0] = c[k];
    m[4 * k + 1] = e[k];
    m[4 * k + 2] = v[k];
  }
}

void OV_MatrixCompose(const float* a, const float* b, float* out) { OV_MatrixMultiply(b, a, out); }

void OV_TransformPointInto(const float* m, const float* in, float* out) {
  // OV_TransformPoint transforms the shared OV_Point in place, so the input is copied in first.
  // Reading all of in before writing out is what lets out be in.
  OV_Point[0] = in[0];
  OV_Point[1] = in[1];
  OV_Point[2] = in[2];
  OV_TransformPoint(m);
  out[0] = OV_Point[0];
  out[1] = OV_Point[1];
  out[2] = OV_Point[2];
}
