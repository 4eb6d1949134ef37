// 4x4 float matrices in rows (element 4 * row + column; points are row vectors, p' = p M;
// translation in elements 12..14) and quaternions x, y, z, w.
#pragma once

// Degrees to radians, applied in double precision.
inline constexpr double kDegToRad = 0.017453292519943295;

struct OV_Quat {
  float x, y, z, w;
};

struct OV_Vector {
  float x, y, z;
};

// The global point that OV_TransformPoint transforms in place.
extern float OV_Point[3];

void OV_MatrixIdentity(float* m);
// out = b x a: a row vector transformed by out is transformed by b first, then by a.
// out must be distinct from a and b.
void OV_MatrixMultiply(const float* a, const float* b, float* out);
// out = Rx(ax) Ry(ay) Rz(az), angles in degrees: rotation about x first, then y, then z.
void OV_RotationMatrix(float* out, float ax, float ay, float az);
void OV_TranslationMatrix(float* m, float x, float y, float z);
// OV_Point = (OV_Point, 1) x m.
void OV_TransformPoint(const float* m);
OV_Quat* OV_QuatFromAxisAngle(OV_Quat* out, const OV_Vector* axis, float angle);
// The Hamilton product out = a x b; out must be distinct from a and b.
void OV_QuatMultiply(OV_Quat* out, const OV_Quat* a, const OV_Quat* b);
