/*
 * Builds 4x4 row-vector transforms and quaternions. The transforms act on the shared point
 * OV_Point, which OV_TransformPoint overwrites in place, so a caller loads the point, transforms
 * it and reads it back before the next call.
 */
#include "engine/ov_matrix.h"

#include <cmath>

float OV_Point[3] = {0.0f, 0.0f, 0.0f};

void OV_MatrixIdentity(float* m) {
  for (int i = 0; i < 16; ++i) m[i] = 0.0f;
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void OV_MatrixMultiply(const float* a, const float* b, float* out) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      out[4 * r + c] = b[4 * r + 0] * a[0 + c] + b[4 * r + 1] * a[4 + c] + b[4 * r + 2] * a[8 + c] +
                       b[4 * r + 3] * a[12 + c];
}

void OV_RotationMatrix(float* out, float ax, float ay, float az) {
  float rx[16], ry[16], rz[16], rxy[16];
  OV_MatrixIdentity(rx);
  OV_MatrixIdentity(ry);
  OV_MatrixIdentity(rz);
  float c = static_cast<float>(std::cos(ax * kDegToRad));
  float s = static_cast<float>(std::sin(ax * kDegToRad));
  // With row vectors this turns y toward z: ax = 90 takes (0, 1, 0) to (0, 0, 1).
  rx[5] = c;
  rx[6] = s;
  rx[9] = -s;
  rx[10] = c;
  c = static_cast<float>(std::cos(ay * kDegToRad));
  s = static_cast<float>(std::sin(ay * kDegToRad));
  // ay = 90 takes (1, 0, 0) to (0, 0, -1).
  ry[0] = c;
  ry[2] = -s;
  ry[8] = s;
  ry[10] = c;
  c = static_cast<float>(std::cos(az * kDegToRad));
  s = static_cast<float>(std::sin(az * kDegToRad));
  // az = 90 takes (1, 0, 0) to (0, 1, 0).
  rz[0] = c;
  rz[1] = s;
  rz[4] = -s;
  rz[5] = c;
  // Rx x Ry is multiply(Ry, Rx); then (Rx Ry) x Rz is multiply(Rz, Rx Ry).
  OV_MatrixMultiply(ry, rx, rxy);
  OV_MatrixMultiply(rz, rxy, out);
}

void OV_TranslationMatrix(float* m, float x, float y, float z) {
  OV_MatrixIdentity(m);
  m[12] = x;
  m[13] = y;
  m[14] = z;
}

void OV_TransformPoint(const float* m) {
  // The inputs are copied first because each output reads all three; column 3 of m is never read,
  // so no perspective divide happens.
  const float x = OV_Point[0], y = OV_Point[1], z = OV_Point[2];
  OV_Point[0] = x * m[0] + y * m[4] + z * m[8] + m[12];
  OV_Point[1] = x * m[1] + y * m[5] + z * m[9] + m[13];
  OV_Point[2] = x * m[2] + y * m[6] + z * m[10] + m[14];
}

OV_Quat* OV_QuatFromAxisAngle(OV_Quat* out, const OV_Vector* axis, float angle) {
  // The angle is in radians, unlike the rotation matrices; the result has unit length only when
  // the axis does.
  const float s = static_cast<float>(std::sin(angle * 0.5));
  out->x = axis->x * s;
  out->y = axis->y * s;
  out->z = axis->z * s;
  out->w = static_cast<float>(std::cos(angle * 0.5));
  return out;
}

void OV_QuatMultiply(OV_Quat* out, const OV_Quat* a, const OV_Quat* b) {
  out->w = a->w * b->w - a->x * b->x - a->y * b->y - a->z * b->z;
  out->x = a->w * b->x + a->x * b->w + a->y * b->z - a->z * b->y;
  out->y = a->w * b->y + a->y * b->w + a->z * b->x - a->x * b->z;
  out->z = a->w * b->z + a->z * b->w + a->x * b->y - a->y * b->x;
}
