// Matrix helpers of the scene layer: zero, scale and z-rotation matrices, vector
// normalisation, the cross product and the re-orthonormalisation that keeps an
// incrementally turned orientation a rotation.
#pragma once

void OV_ZeroMatrix(float* m);
// Identity with sx, sy, sz on the diagonal.
void OV_ScaleMatrix(float* m, float sx, float sy, float sz);
// Identity turned about z by the angle: cos, sin in row 0 and -sin, cos in row 1.
void OV_ZRotationMatrix(float* m, double radians);
// Scales a 3-float vector to length 1; a zero vector stays (0, 0, 0).
void OV_NormalizeVector(float* v);
// out = a x b for 3-float vectors; out must be distinct from a and b.
void OV_CrossProduct(const float* a, const float* b, float* out);
// Rebuilds the 3x3 part of a rotation matrix from its columns 2 and 1: column 2 keeps its
// direction, column 1 is made perpendicular to it, column 0 follows. Row 3 and column 3
// are left as they are.
void OV_OrthonormalizeMatrix(float* m);

// out = a then b: a row vector transformed by out is transformed by a first, then by b.
// out must be distinct from a and b.
void OV_MatrixCompose(const float* a, const float* b, float* out);
// out = (in, 1) x m through OV_TransformPoint; out may be in.
void OV_TransformPointInto(const float* m, const float* in, float* out);
