// A small face-pipeline world for the tests: materials, a triangle list and sort arrays of a
// chosen capacity, a camera, a viewport, and vertices placed in camera space.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <vector>

#include "ddraw/ovglobal.h"
#include "engine/ov_lights.h"
#include "engine/ov_material.h"
#include "engine/ov_model.h"
#include "engine/ov_viewport.h"
#include "render/ov_clip3d.h"
#include "render/ov_facepipe.h"

namespace rtest {

// Owns the state that pipeline tests point the engine's globals at. The triangle storage sits in a
// vector, and the transformed and plain vertices sit in deques, so the addresses handed out by
// Vertex stay valid as more are added. The constructor and destructor install and clear those
// globals, so only one world should be alive at a time.
class PipeWorld {
 public:
  // Sort arrays left over from an earlier world are released before four zeroed arrays of capacity
  // 4-byte entries are allocated. The viewport keeps the tests' scale and centre: at 320 by 200,
  // scaleX is 0.6 + 0.5 * 319 = 160.1, centerX is 159.8, scaleY is 100.1 and centerY is 100.4.
  explicit PipeWorld(int capacity = 64, int width = 320, int height = 200) {
    OV_FreeSortArrays();
    OV_MaxPolygons = capacity;
    OV_SortOrder = static_cast<int32_t*>(std::calloc(capacity, 4));
    OV_SortKeys = static_cast<int32_t*>(std::calloc(capacity, 4));
    OV_SortTempA = static_cast<int32_t*>(std::calloc(capacity, 4));
    OV_SortTempB = static_cast<int32_t*>(std::calloc(capacity, 4));
    // OV_TriangleList points into list_, so list_ must not be resized while the world is alive.
    list_.assign(capacity, OV_Triangle{});
    OV_TriangleList = list_.data();
    OV_PolygonCount = 0;
    OV_DroppedTriangles = 0;
    OV_AllocMaterials(16);
    OV_SortMethod = 1;
    OV_AmbientLevel = 0;
    OV_ActiveLights = {};
    camera_ = {};
    camera_.nearClip = 1.0f;
    camera_.farClip = 1000.0f;
    OV_CurrentCamera = &camera_;
    OV_Viewport& vp = OV_CurrentViewport;
    vp = {};
    vp.x1 = 0;
    vp.y1 = 0;
    vp.x2 = width - 1;
    vp.y2 = height - 1;
    vp.width = static_cast<float>(width);
    vp.height = static_cast<float>(height);
    vp.scaleX = 0.6f + 0.5f * static_cast<float>(width - 1);
    vp.scaleY = 0.6f + 0.5f * static_cast<float>(height - 1);
    vp.centerX = vp.scaleX - 0.3f;
    vp.centerY = vp.scaleY + 0.3f;
  }
  // The pointers into list_ and camera_ are cleared so the globals do not dangle once the members
  // are gone.
  ~PipeWorld() {
    OV_TriangleList = nullptr;
    OV_CurrentCamera = nullptr;
    OV_FreeSortArrays();
    OV_MaxPolygons = 0;
  }

  // The name gets a non-empty first character. n must be below the 16 slots the constructor
  // allocates.
  OV_Material& Material(int n, int method) {
    OV_Material& m = OV_Materials[n];
    m.name[0] = 'M';
    m.renderMethod = method;
    return m;
  }

  // A vertex at camera-space (x, y, z), transformed as the scene layer does: outcode,
  // 1/z, screen position (only meaningful inside the volume), empty light cache.
  OV_Vertex* Vertex(float x, float y, float z, int16_t nx = 0, int16_t ny = 0, int16_t nz = 1024) {
    transformed_.emplace_back();
    OV_TransformedVertex& t = transformed_.back();
    t.cx = x;
    t.cy = y;
    t.z = z;
    t.cacheKey = OV_LIGHT_CACHE_EMPTY;
    // A vertex in front of the near plane gets only the near flag, and its screen position is left
    // unset.
    if (z < camera_.nearClip) {
      t.clipFlags = OV_CLIP_NEAR;
    } else {
      // The outcode call also yields invZ, which the projection on the next lines reads.
      OV_VertexOutcode(&t, &camera_.farClip);
      const OV_Viewport& vp = OV_CurrentViewport;
      t.sx = x * vp.scaleX * t.invZ + vp.centerX;
      // Screen y grows downward, so camera y is subtracted. With invZ 0.5 and y 1, sy is 100.4 -
      // 50.05 = 50.35.
      t.sy = vp.centerY - y * vp.scaleY * t.invZ;
    }
    vertices_.emplace_back();
    OV_Vertex& v = vertices_.back();
    v.x = x;
    v.y = y;
    v.z = z;
    v.nx = nx;
    v.ny = ny;
    v.nz = nz;
    // The second normal starts equal to the given one.
    v.rx = nx;
    v.ry = ny;
    v.rz = nz;
    v.transformed = &t;
    return &v;
  }

  OV_Face Face(OV_Vertex* a, OV_Vertex* b, OV_Vertex* c, uint16_t material, uint8_t flags = OV_FACE_FRONT) {
    OV_Face f{};
    f.material = material;
    f.vertices[0] = a;
    f.vertices[1] = b;
    f.vertices[2] = c;
    f.flags = flags;
    // nz is 1024, the same value as the default vertex normal's z.
    f.nz = 1024;
    return f;
  }

  void Add(std::vector<OV_Face>& faces) {
    OV_SoftAddFaces(faces.data(), nullptr, nullptr, static_cast<int32_t>(faces.size()));
  }
  // Wraps a single face in a vector so it goes through the same batch call.
  void Add(OV_Face face) {
    std::vector<OV_Face> one{face};
    Add(one);
  }

  OV_Camera& camera() { return camera_; }
  const OV_Triangle& tri(int i) const { return list_[i]; }

 private:
  std::vector<OV_Triangle> list_;
  std::deque<OV_TransformedVertex> transformed_;
  std::deque<OV_Vertex> vertices_;
  OV_Camera camera_;
};

}  // namespace rtest
