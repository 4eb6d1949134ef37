// Small models, cameras and a recording driver for the scene-layer tests.
#pragma once

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <deque>
#include <vector>

#include "ddraw/ovglobal.h"
#include "engine/ov_camera.h"
#include "engine/ov_driver.h"
#include "engine/ov_entity.h"
#include "engine/ov_lights.h"
#include "engine/ov_model.h"
#include "engine/ov_records.h"
#include "engine/ov_viewport.h"

namespace scenetest {

// Frees an entity that OV_CreateEntity made when the test's scope ends.
class EntityOwner {
 public:
  explicit EntityOwner(OV_Entity* e) : e_(e) {}
  EntityOwner(const EntityOwner&) = delete;
  EntityOwner& operator=(const EntityOwner&) = delete;
  ~EntityOwner() {
    if (!e_) return;
    std::free(e_->name);
    std::free(e_->transforms);
    std::free(e_->segmentData);
    std::free(e_);
  }

 private:
  OV_Entity* e_;
};

// Row-vector 4x4 arithmetic written out plainly, independent of the engine's helpers.
struct Mat {
  float m[16];
  static Mat Identity() {
    Mat r{};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
    return r;
  }
  static Mat Translate(float x, float y, float z) {
    Mat r = Identity();
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
  }
  static Mat Scale(float x, float y, float z) {
    Mat r = Identity();
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
  }
  // Turn about one axis by degrees, for row vectors (x towards y for z, and so on).
  static Mat Rotate(int axis, double degrees) {
    const double a = degrees * M_PI / 180.0;
    const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    Mat r = Identity();
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    r.m[4 * i + i] = c;
    r.m[4 * i + j] = s;
    r.m[4 * j + i] = -s;
    r.m[4 * j + j] = c;
    return r;
  }
  static Mat From(const float* p) {
    Mat r;
    for (int i = 0; i < 16; ++i) r.m[i] = p[i];
    return r;
  }
  // *this first, then b.
  Mat Then(const Mat& b) const {
    Mat r{};
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col) {
        double sum = 0;
        for (int k = 0; k < 4; ++k) sum += static_cast<double>(m[4 * row + k]) * b.m[4 * k + col];
        r.m[4 * row + col] = static_cast<float>(sum);
      }
    return r;
  }
  void Apply(const float p[3], float out[3]) const {
    for (int c = 0; c < 3; ++c) out[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
  }
};

// Segments with their own vertex, transformed-vertex and face storage.
class ModelBuilder {
 public:
  explicit ModelBuilder(int segments) : segments_(static_cast<size_t>(segments)) {
    model_.segments = segments_.data();
    model_.segmentCount = segments;
    model_.lastFrame = -1;
    for (int i = 0; i < segments; ++i) {
      OV_Segment& s = segments_[static_cast<size_t>(i)];
      s.index = i;
      OV_MatrixIdentityFor(s.localMatrix);
    }
  }
  ModelBuilder(const ModelBuilder&) = delete;
  ModelBuilder& operator=(const ModelBuilder&) = delete;
  ~ModelBuilder() {
    for (OV_Segment& s : segments_) delete[] s.lights.lights;  // lights a test attached
  }
  OV_Model* model() { return &model_; }
  OV_Segment& seg(int i) { return segments_[static_cast<size_t>(i)]; }

  // Gives the segment these vertices (normals (0, 0, 1024)) and computes its bounds.
  void SetVertices(int i, const std::vector<std::array<float, 3>>& points) {
    auto& v = vertexStore_.emplace_back(points.size());
    auto& t = transformedStore_.emplace_back(points.size());
    for (size_t k = 0; k < points.size(); ++k) {
      v[k] = OV_Vertex{};
      v[k].x = points[k][0];
      v[k].y = points[k][1];
      v[k].z = points[k][2];
      v[k].nz = 1024;
      v[k].transformed = &t[k];
    }
    OV_Segment& s = seg(i);
    s.vertices = v.data();
    s.transformed = t.data();
    s.vertexCount = static_cast<int32_t>(points.size());
    OV_SegmentBounds(&s);
  }
  // One face over the first three vertices.
  void AddFace(int i) {
    OV_Segment& s = seg(i);
    auto& f = faceStore_.emplace_back(1);
    f[0].vertices[0] = &s.vertices[0];
    f[0].vertices[1] = &s.vertices[1];
    f[0].vertices[2] = &s.vertices[2];
    f[0].nz = 1024;
    f[0].flags = OV_FACE_FRONT;
    s.faces = f.data();
    s.faceCount = 1;
  }
  void Link(int parent, int child) {
    OV_Segment& p = seg(parent);
    OV_Segment& c = seg(child);
    c.flags |= OV_SEG_HAS_PARENT;
    c.parent = &p;
    c.nextSibling = p.firstChild;
    p.firstChild = &c;
  }

 private:
  static void OV_MatrixIdentityFor(float* m) {
    for (int k = 0; k < 16; ++k) m[k] = (k % 5 == 0) ? 1.0f : 0.0f;
  }
  OV_Model model_{};
  std::vector<OV_Segment> segments_;
  std::deque<std::vector<OV_Vertex>> vertexStore_;
  std::deque<std::vector<OV_TransformedVertex>> transformedStore_;
  std::deque<std::vector<OV_Face>> faceStore_;
};

// Frees a light list's lights when the test's scope ends.
class LightsOwner {
 public:
  explicit LightsOwner(OV_LightList* list) : list_(list) {}
  LightsOwner(const LightsOwner&) = delete;
  LightsOwner& operator=(const LightsOwner&) = delete;
  ~LightsOwner() {
    delete[] list_->lights;
    list_->lights = nullptr;
    list_->max = list_->count = 0;
  }

 private:
  OV_LightList* list_;
};

// A camera at the origin looking along +z: 90 degrees of view, aspect 1 (projection
// factors 1), near 1, far 1000; made current. A viewport of 0..200 x 0..100 is current.
inline OV_Camera* SimpleView() {
  static OV_Camera camera;
  camera = OV_Camera{};
  OV_InitCamera(&camera);
  camera.position[0] = camera.position[1] = camera.position[2] = 0.0f;
  camera.target[0] = camera.target[1] = 0.0f;
  camera.target[2] = 10.0f;
  camera.fov = static_cast<float>(M_PI / 2);
  camera.aspect = 1.0f;
  camera.nearClip = 1.0f;
  camera.farClip = 1000.0f;
  camera.flags = OV_CAM_FIXED_TARGET;
  OV_SetActiveCamera(&camera);
  OVGFX_Driver.SetClip = [](int32_t, int32_t, int32_t, int32_t) {};
  OV_DriverKind = 2;
  static OV_Viewport vp;
  OV_OpenViewport(&vp, 0, 0, 200, 100, OV_VP_NO_BUFFER);
  OV_SetViewport(&vp);
  return &camera;
}

}  // namespace scenetest
