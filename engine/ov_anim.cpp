/*
 * Poses an entity's segments at a frame from rotation, position and scale key lists.
 * OV_PrepareRotationKeys must run first, because interpolation reads each rotation key's absolute
 * quaternion, which is built by chaining relative rotations. OV_SetEntityFrame then clamps or
 * wraps the frame per segment and finds the surrounding key pair with FindPair. It slerps rotation
 * into the segment matrix and interpolates position (minus the pivot) and scale, either linearly
 * or with a tension/continuity/bias Hermite spline. A file-wide cache of the last Hermite weights
 * and their t is shared by every call and reset at the start of each OV_SetEntityFrame.
 */
#include "engine/ov_anim.h"

#include <algorithm>
#include <cmath>

#include "engine/ov_entity.h"
#include "engine/ov_matrix.h"

namespace {

// A bit in key b's flags that makes the interval ending at b linear instead of spline.
constexpr uint16_t kLinearKey = 0x80;

// The Hermite weights of the last spline interpolation and the t they belong to.
struct HermiteCache {
  // Starts at -1 so the first spline interpolation computes its weights.
  float t = -1.0f;
  float h1 = 0, h2 = 0, h3 = 0, h4 = 0;
};
HermiteCache cache;

// Fraction of the way from frame a to frame b at frame f, 0 for equal frames. Formed in
// floating point: frame numbers are integers and their quotient is not.
float Fraction(int32_t f, int32_t fa, int32_t fb) {
  if (fa == fb) return 0.0f;
  // Example: f = 15, fa = 10, fb = 30 gives 5 / 20 = 0.25. Doing the subtraction in double keeps
  // large frame numbers exact.
  return static_cast<float>((static_cast<double>(f) - fa) / (static_cast<double>(fb) - fa));
}

// Scans keys 0..count-2 for the first frame greater than f; if none is found, k stays count-1.
// With frames 0, 10, 20: f = 15 or f = 25 gives a = 1, b = 2 (then t exceeds 1); f = 0 gives a =
// 0, b = 1; f = -5 gives both 0.
template <typename Key>
void FindPair(const Key* keys, int32_t f, int32_t* a, int32_t* b, int32_t count) {
  if (count <= 1) {
    *a = *b = 0;
    return;
  }
  int32_t k = count - 1;
  for (int32_t i = 0; i <= count - 2; ++i)
    if (keys[i].header.frame > f) {
      k = i;
      break;
    }
  if (k == 0) {
    *a = *b = 0;
    return;
  }
  *a = k - 1;
  *b = k;
}

void InterpolateVector(const OV_VectorKey* keys, int32_t f, int32_t a, int32_t b, float* out, int32_t last) {
  const OV_VectorKey& ka = keys[a];
  const OV_VectorKey& kb = keys[b];
  // last is 0 only for a one-key list, whose single value is copied.
  if (last == 0) {
    for (int c = 0; c < 3; ++c) out[c] = keys[0].value[c];
    return;
  }
  // Two keys on one frame give t = 0 and so key a's value, linear and spline alike; only a
  // spacing factor that would be 0/0 is guarded below.
  const float t = Fraction(f, ka.header.frame, kb.header.frame);
  if (kb.header.flags & kLinearKey) {
    for (int c = 0; c < 3; ++c) out[c] = OV_Lerp(ka.value[c], kb.value[c], t);
    return;
  }
  // OV_HermiteBasis writes the cache itself, so passing the cache fields as outputs keeps the
  // weights and t in step.
  if (t != cache.t) OV_HermiteBasis(t, &cache.h1, &cache.h2, &cache.h3, &cache.h4);

  const OV_KeyHeader& A = ka.header;
  const OV_KeyHeader& B = kb.header;
  // With tension, continuity and bias all zero, every factor is 1. Continuity enters the two ends
  // with opposite signs.
  const float aIn = (1 - A.tension) * (1 + A.bias) * (1 + A.continuity);
  const float aOut = (1 - A.tension) * (1 - A.bias) * (1 - A.continuity);
  const float bIn = (1 - B.tension) * (1 + B.bias) * (1 - B.continuity);
  const float bOut = (1 - B.tension) * (1 - B.bias) * (1 + B.continuity);

  // A neighbour on the same frame as the far end of the interval gives no spacing: the
  // tangent is then taken as at the end of the list.
  const double span = static_cast<double>(B.frame) - A.frame;
  // A neighbour exists unless a is the first key or b is the last index.
  const OV_VectorKey* prev = a != 0 ? &keys[a - 1] : nullptr;
  const OV_VectorKey* next = b != last ? &keys[b + 1] : nullptr;
  float rA = 0.0f, rB = 0.0f;
  // Scales the tangent by the interval length over the distance from the neighbour to the far key.
  // For frames prev 0, A 10, B 30: span 20, d 30, rA = 2/3.
  if (prev) {
    const double d = static_cast<double>(B.frame) - prev->header.frame;
    if (d != 0.0) rA = static_cast<float>(span / d);
    else prev = nullptr;
  }
  if (next) {
    const double d = static_cast<double>(next->header.frame) - A.frame;
    if (d != 0.0) rB = static_cast<float>(span / d);
    else next = nullptr;
  }
  for (int c = 0; c < 3; ++c) {
    const float va = ka.value[c], vb = kb.value[c];
    const float d = vb - va;
    // Without a neighbour the tangent is the averaged factors times d, which is exactly d when all
    // factors are 1.
    const float ta = prev ? (aIn * (va - prev->value[c]) + aOut * d) * rA : 0.5f * (aIn + aOut) * d;
    const float tb = next ? (bIn * d + bOut * (next->value[c] - vb)) * rB : 0.5f * (bIn + bOut) * d;
    out[c] = cache.h1 * va + cache.h2 * vb + cache.h3 * ta + cache.h4 * tb;
  }
}

bool HasKeys(int32_t count, const void* keys) { return count > 0 && keys; }

}  // namespace

// Key 0's absolute is its own rotation, and each later key is the previous absolute multiplied by
// its relative rotation. Because absolutes are rebuilt from rotation each time, running this twice
// gives the same result.
void OV_PrepareRotationKeys(OV_Entity* entity) {
  OV_Model* model = entity->model;
  if (!model->segments) return;
  for (int32_t s = 0; s < model->segmentCount; ++s) {
    OV_Segment& seg = model->segments[s];
    if (!HasKeys(seg.rotationKeyCount, seg.rotationKeys)) continue;
    OV_RotationKey* keys = seg.rotationKeys;
    for (int c = 0; c < 4; ++c) keys[0].absolute[c] = keys[0].rotation[c];
    for (int32_t k = 1; k < seg.rotationKeyCount; ++k) {
      const OV_Quat prev = {keys[k - 1].absolute[0], keys[k - 1].absolute[1], keys[k - 1].absolute[2],
                            keys[k - 1].absolute[3]};
      const OV_Quat rel = {keys[k].rotation[0], keys[k].rotation[1], keys[k].rotation[2], keys[k].rotation[3]};
      OV_Quat abs;
      OV_QuatMultiply(&abs, &prev, &rel);
      keys[k].absolute[0] = abs.x;
      keys[k].absolute[1] = abs.y;
      keys[k].absolute[2] = abs.z;
      keys[k].absolute[3] = abs.w;
    }
  }
}

void OV_SetEntityFrame(OV_Entity* entity, int32_t frame) {
  // Forces fresh Hermite weights for the first spline of this call.
  cache.t = -1.0f;
  OV_Model* model = entity->model;
  if (!model->segments) return;
  for (int32_t i = 0; i < model->segmentCount; ++i) {
    OV_Segment& seg = model->segments[i];
    const bool rot = HasKeys(seg.rotationKeyCount, seg.rotationKeys);
    const bool pos = HasKeys(seg.positionKeyCount, seg.positionKeys);
    const bool scl = HasKeys(seg.scaleKeyCount, seg.scaleKeys);
    // A list without keys counts as ending at frame 0.
    const int32_t lastRot = rot ? seg.rotationKeys[seg.rotationKeyCount - 1].header.frame : 0;
    const int32_t lastPos = pos ? seg.positionKeys[seg.positionKeyCount - 1].header.frame : 0;
    const int32_t lastScl = scl ? seg.scaleKeys[seg.scaleKeyCount - 1].header.frame : 0;
    // The latest frame of the three lists sets one timeline for the whole segment, so a shorter
    // list can be asked for frames past its own last key.
    const int32_t last = std::max(lastRot, std::max(lastPos, lastScl));
    int32_t f = frame;
    // Example with last = 40 and frame = 100: looping gives 20, holding gives 40. Frames at or
    // below last, including negative ones, pass through unchanged.
    if (last == 0) f = 0;
    else if (frame > last) f = (seg.flags & OV_SEG_LOOP) ? frame % last : last;

    OV_SegmentTransform& p = entity->transforms[i];
    // a and b are shared by all three lists; each find call overwrites both.
    int32_t a = 0, b = 0;
    if (rot) {
      float q[4];
      OV_FindRotationKeys(seg.rotationKeys, f, &a, &b, seg.rotationKeyCount);
      OV_InterpolateRotation(seg.rotationKeys, f, a, b, q);
      // The rotation matrix is written only when rotation keys exist; otherwise p.rotation keeps
      // what it held.
      OV_QuatToMatrix(q, p.rotation);
    }
    if (pos) {
      float v[3];
      OV_FindKeys(seg.positionKeys, f, &a, &b, seg.positionKeyCount);
      OV_InterpolatePosition(seg.positionKeys, f, a, b, v, seg.positionKeyCount - 1);
      OV_SetSegmentPosition(entity, i, v[0] - seg.pivot[0], v[1] - seg.pivot[1], v[2] - seg.pivot[2]);
    }
    if (scl) {
      float v[3];
      OV_FindKeys(seg.scaleKeys, f, &a, &b, seg.scaleKeyCount);
      OV_InterpolateScale(seg.scaleKeys, f, a, b, v, seg.scaleKeyCount - 1);
      OV_SetSegmentScale(entity, i, v[0], v[1], v[2]);
    }
  }
}

void OV_FindRotationKeys(const OV_RotationKey* keys, int32_t f, int32_t* a, int32_t* b, int32_t count) {
  FindPair(keys, f, a, b, count);
}

void OV_FindKeys(const OV_VectorKey* keys, int32_t f, int32_t* a, int32_t* b, int32_t count) {
  FindPair(keys, f, a, b, count);
}

void OV_InterpolateRotation(const OV_RotationKey* keys, int32_t f, int32_t a, int32_t b, float* out) {
  // Rotation uses the absolutes prepared by OV_PrepareRotationKeys, with no extra turns.
  const float t = Fraction(f, keys[a].header.frame, keys[b].header.frame);
  OV_QuatSlerp(out, keys[a].absolute, keys[b].absolute, t, 0);
}

void OV_InterpolatePosition(const OV_VectorKey* keys, int32_t f, int32_t a, int32_t b, float* out, int32_t last) {
  InterpolateVector(keys, f, a, b, out, last);
}

void OV_InterpolateScale(const OV_VectorKey* keys, int32_t f, int32_t a, int32_t b, float* out, int32_t last) {
  InterpolateVector(keys, f, a, b, out, last);
}

// Example at t = 0.5: s = 0.5, so h1 = h2 = 0.5, h3 = 0.125 and h4 = -0.125.
void OV_HermiteBasis(float t, float* h1, float* h2, float* h3, float* h4) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  const float s = 3 * t2 - 2 * t3;
  // The cache holds the weights with their t whoever asked for them.
  cache.h1 = 1 - s;
  cache.h2 = s;
  cache.h3 = t3 - 2 * t2 + t;
  cache.h4 = t3 - t2;
  cache.t = t;
  *h1 = cache.h1;
  *h2 = cache.h2;
  *h3 = cache.h3;
  *h4 = cache.h4;
}

// Example: a = 2, b = 10, t = 0.25 gives 4.
float OV_Lerp(float a, float b, float t) { return (b - a) * t + a; }

void OV_QuatSlerp(float* out, const float* q1, const float* q2, float t, int32_t spins) {
  float c = q1[0] * q2[0] + q1[1] * q2[1] + q1[2] * q2[2] + q1[3] * q2[3];
  bool flip = false;
  // A negative dot means q2 lies on the far hemisphere, so its weight is negated later to take the
  // shorter arc.
  if (c < 0.0f) {
    c = -c;
    flip = true;
  }
  float s1, s2;
  // For nearly equal quaternions, sin(theta) is near 0, so plain linear weights avoid dividing by
  // it.
  if (1.0f - c < 1e-06f) {
    s1 = 1.0f - t;
    s2 = t;
  } else {
    const double theta = std::acos(static_cast<double>(c));
    // Each spin adds a half turn to the angle swept. With spins = 0 and t = 1, s1 = 0 and s2 = 1.
    const double phi = theta + spins * 3.14159265358979323846;
    const double st = std::sin(theta);
    s1 = static_cast<float>(std::sin(theta - t * phi) / st);
    s2 = static_cast<float>(std::sin(t * phi) / st);
  }
  if (flip) s2 = -s2;
  // The result is not renormalised; OV_QuatToMatrix scales by 2/n, so a non-unit quaternion still
  // yields a rotation.
  for (int k = 0; k < 4; ++k) out[k] = s1 * q1[k] + s2 * q2[k];
}

void OV_QuatToMatrix(const float* q, float* m) {
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  const float n = x * x + y * y + z * z + w * w;
  // Dividing by the squared norm tolerates non-unit input; n = 0 makes s = 0, so every product is
  // 0 and the matrix is identity.
  const float s = n > 0.0f ? 2.0f / n : 0.0f;
  const float xx = x * x * s, yy = y * y * s, zz = z * z * s;
  const float xy = x * y * s, xz = x * z * s, yz = y * z * s;
  const float wx = w * x * s, wy = w * y * s, wz = w * z * s;
  m[0] = 1 - (yy + zz);
  m[1] = xy - wz;
  m[2] = xz + wy;
  // The last column and row carry no translation, and m[15] = 1.
  m[3] = 0;
  m[4] = xy + wz;
  m[5] = 1 - (xx + zz);
  m[6] = yz - wx;
  m[7] = 0;
  m[8] = xz - wy;
  m[9] = yz + wx;
  m[10] = 1 - (xx + yy);
  m[11] = 0;
  m[12] = m[13] = m[14] = 0;
  m[15] = 1;
}
