/*
 * Computes stored face and vertex normals as int16 components scaled by 1024, changes face flags
 * in bulk, and sets material fields. OV_VertexNormals reads each face's nx/ny/nz, so
 * OV_FaceNormals must run first for current results. Vertex normals are gathered per segment, only
 * from faces of that segment whose vertex pointers fall inside its own vertex array.
 */
#include "engine/ov_build.h"

#include <cmath>
#include <cstdlib>
#include <vector>

OV_Segment* OV_AllocSegment() { return static_cast<OV_Segment*>(std::calloc(1, sizeof(OV_Segment))); }

// n / l x 1024 as a stored normal component: truncated, clamped, and 0 for a value that is
// not a number (points from a file may hold anything).
static int16_t NormalComponent(float unit) {
  const float v = unit * 1024.0f;
  // v == v is false only for NaN. Truncation goes toward zero: 0.7071 becomes 724 and -0.3 becomes
  // -307.
  if (!(v == v)) return 0;
  if (v >= 1024.0f) return 1024;
  if (v <= -1024.0f) return -1024;
  return static_cast<int16_t>(static_cast<int32_t>(v));
}

void OV_FaceNormal(const OV_Vertex* a, const OV_Vertex* b, const OV_Vertex* c, int16_t* nx, int16_t* ny,
                   int16_t* nz) {
  // The normal is the cross product of edges AB and BC, so reversing the winding flips its sign.
  const float ax = b->x - a->x, ay = b->y - a->y, az = b->z - a->z;
  const float bx = c->x - b->x, by = c->y - b->y, bz = c->z - b->z;
  float n[3] = {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
  float q = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
  if (!std::isfinite(q)) {
    // Coordinates so large that the float products overflow: the direction is still
    // defined, so take it in double.
    const double dx = double(b->y - a->y) * (double(c->z) - b->z) - double(b->z - a->z) * (double(c->y) - b->y);
    const double dy = double(b->z - a->z) * (double(c->x) - b->x) - double(b->x - a->x) * (double(c->z) - b->z);
    const double dz = double(b->x - a->x) * (double(c->y) - b->y) - double(b->y - a->y) * (double(c->x) - b->x);
    const double l = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A zero length, or one that is still not finite or is NaN, gives the zero normal.
    if (!(l > 0.0) || !std::isfinite(l)) {
      *nx = *ny = *nz = 0;
      return;
    }
    *nx = NormalComponent(static_cast<float>(dx / l));
    *ny = NormalComponent(static_cast<float>(dy / l));
    *nz = NormalComponent(static_cast<float>(dz / l));
    return;
  }
  // Collinear or coincident points make q zero, and NaN also fails the test; both give the zero
  // normal.
  if (!(q > 0.0f)) {
    *nx = *ny = *nz = 0;
    return;
  }
  const float l = std::sqrt(q);
  *nx = NormalComponent(n[0] / l);
  *ny = NormalComponent(n[1] / l);
  *nz = NormalComponent(n[2] / l);
}

void OV_FaceNormals(OV_Model* model) {
  if (!model || !model->segments) return;
  for (int32_t s = 0; s < model->segmentCount; ++s) {
    OV_Segment& seg = model->segments[s];
    // A null faces array skips the whole segment.
    for (int32_t f = 0; f < seg.faceCount && seg.faces; ++f) {
      OV_Face& face = seg.faces[f];
      // A face with any missing vertex link keeps its previous normal.
      if (!face.vertices[0] || !face.vertices[1] || !face.vertices[2]) continue;
      OV_FaceNormal(face.vertices[0], face.vertices[1], face.vertices[2], &face.nx, &face.ny, &face.nz);
    }
  }
}

void OV_VertexNormals(OV_Model* model) {
  if (!model || !model->segments) return;
  struct Sum {
    int64_t x, y, z;  // wide sums: many faces meeting at one vertex must not wrap
    int32_t count;
  };
  std::vector<Sum> sums;
  for (int32_t s = 0; s < model->segmentCount; ++s) {
    OV_Segment& seg = model->segments[s];
    if (seg.vertexCount <= 0 || !seg.vertices) continue;
    // Sums are reset for each segment and indexed by vertex position in that segment.
    sums.assign(static_cast<size_t>(seg.vertexCount), Sum{0, 0, 0, 0});
    for (int32_t f = 0; f < seg.faceCount && seg.faces; ++f) {
      const OV_Face& face = seg.faces[f];
      for (OV_Vertex* v : face.vertices) {
        // A link outside this segment's vertices (or none) contributes nothing.
        if (!v || v < seg.vertices || v >= seg.vertices + seg.vertexCount) continue;
        Sum& sum = sums[static_cast<size_t>(v - seg.vertices)];
        sum.x += face.nx;
        sum.y += face.ny;
        sum.z += face.nz;
        sum.count += 1;
      }
    }
    for (int32_t i = 0; i < seg.vertexCount; ++i) {
      OV_Vertex& v = seg.vertices[i];
      const Sum& sum = sums[static_cast<size_t>(i)];
      // Zeroed first, so a vertex that no face uses ends up at (0, 0, 0).
      v.nx = v.ny = v.nz = 0;
      if (sum.count <= 0) continue;
      // Undoes the 1024 scale and averages. Example: faces (1024, 0, 0) and (0, 1024, 0) sum to
      // (1024, 1024, 0), giving (0.5, 0.5, 0), then unit (0.7071, 0.7071, 0), stored as 724, 724,
      // 0.
      const float k = (1.0f / 1024.0f) / static_cast<float>(sum.count);
      const float x = static_cast<float>(sum.x) * k;
      const float y = static_cast<float>(sum.y) * k;
      const float z = static_cast<float>(sum.z) * k;
      const float q = x * x + y * y + z * z;
      // Opposite faces can cancel to zero, and that vertex then keeps the zero normal.
      if (!(q > 0.0f)) continue;
      const float l = std::sqrt(q);
      v.nx = NormalComponent(x / l);
      v.ny = NormalComponent(y / l);
      v.nz = NormalComponent(z / l);
    }
  }
}

void OV_SetFaceFlags(OV_Model* model, int32_t value, int32_t op) {
  if (!model || !model->segments) return;
  // Only the low byte of value is used.
  const uint8_t bits = static_cast<uint8_t>(value);
  for (int32_t s = 0; s < model->segmentCount; ++s) {
    OV_Segment& seg = model->segments[s];
    for (int32_t f = 0; f < seg.faceCount && seg.faces; ++f) {
      uint8_t& flags = seg.faces[f].flags;
      switch (op) {
        case OV_FLAGS_SET: flags = static_cast<uint8_t>(flags | bits); break;
        case OV_FLAGS_CLEAR: flags = static_cast<uint8_t>(flags & ~bits); break;
        case OV_FLAGS_REPLACE: flags = bits; break;
        default: break;
      }
    }
  }
}

// The setters store their values unchecked.
void OV_SetRenderMethod(OV_Material* material, int32_t method) { material->renderMethod = method; }
void OV_SetMaterialTexture(OV_Material* material, int32_t texture) { material->texture = texture; }
void OV_SetEnvironmentMap(OV_Material* material, uint8_t on) { material->environmentMap = on; }
void OV_SetEnvironmentAxis(OV_Material* material, uint8_t axis) { material->environmentAxis = axis; }
