#include "engine/ov_entity.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/ov_anim.h"
#include "engine/ov_camera.h"
#include "engine/ov_fatal.h"
#include "engine/ov_fixed.h"
#include "engine/ov_lights.h"
#include "engine/ov_matrix.h"
#include "engine/ov_model.h"
#include "engine/ov_outcode.h"
#include "engine/ov_scene_matrix.h"
#include "engine/ov_state.h"
#include "engine/ov_viewport.h"

namespace {

[[noreturn]] void OutOfMemory() { OV_FatalError("Out of memory creating an entity", "OV_CreateEntity"); }

void* Zeroed(size_t count, size_t size) {
  if (count == 0) return nullptr;
  void* p = std::calloc(count, size);
  if (!p) OutOfMemory();
  return p;
}

void Copy16(const float* from, float* to) { std::memcpy(to, from, 16 * sizeof(float)); }

// The current viewport's clip rectangle as floats, taken once per segment.
struct ScreenRect {
  float x1, y1, x2, y2;
};

ScreenRect CurrentScreenRect() {
  const OV_Viewport& vp = OV_CurrentViewport;
  return {static_cast<float>(vp.x1), static_cast<float>(vp.y1), static_cast<float>(vp.x2),
          static_cast<float>(vp.y2)};
}

// Steps 3 to 5 of the projection for a vertex whose camera-space position is set.
inline void ClipAndProject(OV_TransformedVertex& t, float* farClip, float nearClip, const ScreenRect& rect) {
  if (t.z < nearClip) {
    t.clipFlags = OV_CLIP_NEAR;
    return;
  }
  OV_VertexOutcode(&t, farClip);
  t.invZCopy = t.invZ;
  if (t.clipFlags != 0) return;
  const OV_Viewport& vp = OV_CurrentViewport;
  float sx = vp.centerX + vp.scaleX * t.cx * t.invZ;
  float sy = vp.centerY - vp.scaleY * t.cy * t.invZ;
  if (sx < rect.x1) sx = rect.x1;
  else if (sx > rect.x2) sx = rect.x2;
  if (sy < rect.y1) sy = rect.y1;
  else if (sy > rect.y2) sy = rect.y2;
  t.sx = sx;
  t.sy = sy;
}

// The hierarchy walk. It runs on an explicit stack so that neither a long sibling chain
// nor a deep hierarchy can exhaust the call stack, and marks every segment it takes so that
// a cycle or a segment reached twice (as a root and as a child) is transformed once.
// The order is the recursive one: a sibling chain from its last member back to its first,
// each segment's descendants before its own culling and projection.
class Walk {
 public:
  Walk(OV_Entity* entity, const float* view) : entity_(entity), view_(view) {
    OV_Model* model = entity->model;
    base_ = model->segments;
    count_ = base_ && model->segmentCount > 0 ? model->segmentCount : 0;
    taken_.assign(static_cast<size_t>(count_), 0);
    rotations_.resize(static_cast<size_t>(count_) * 16);
    stack_.clear();
  }

  bool Taken(const OV_Segment* seg) const { return !Valid(seg) || taken_[Index(seg)]; }

  // Transforms the chain that starts at seg with everything below it. kind: -1 each
  // segment by its flag, 0 or 1 the first segment as ordinary or sprite.
  void Run(OV_Segment* seg, const float* world, const float* rotation, int kind) {
    PushChain(seg, world, rotation, kind);
    while (!stack_.empty()) {
      const Item item = stack_.back();
      stack_.pop_back();
      if (item.post)
        Finish(item.seg, item.sprite);
      else
        Place(item.seg, item.world, item.rotation, item.sprite);
    }
  }

 private:
  struct Item {
    OV_Segment* seg;
    const float* world;
    const float* rotation;
    bool sprite;
    bool post;
  };

  bool Valid(const OV_Segment* seg) const { return seg && seg >= base_ && seg < base_ + count_; }
  size_t Index(const OV_Segment* seg) const { return static_cast<size_t>(seg - base_); }
  float* Accumulated(const OV_Segment* seg) { return &rotations_[Index(seg) * 16]; }
  OV_SegmentTransform& Pose(const OV_Segment* seg) { return entity_->transforms[seg->index]; }

  // Pushed first to last, so the last member of the chain is placed first.
  void PushChain(OV_Segment* seg, const float* world, const float* rotation, int kind) {
    for (; seg && !Taken(seg); seg = seg->nextSibling) {
      taken_[Index(seg)] = 1;
      // A sprite is drawn from its centre vertex and four corners: a segment flagged as one
      // with fewer vertices is drawn as an ordinary segment.
      const bool sprite = kind >= 0 ? kind == 1 : (seg->flags & OV_SEG_SPRITE) && seg->vertexCount >= 5;
      kind = -1;
      stack_.push_back({seg, world, rotation, sprite, false});
    }
  }

  // The segment's world matrix and accumulated rotation; then its children, then Finish.
  void Place(OV_Segment* seg, const float* world, const float* rotation, bool sprite) {
    Copy16(rotation, seg->parentRotation);
    const OV_SegmentTransform& p = Pose(seg);
    float* rw = Accumulated(seg);
    OV_MatrixCompose(p.rotation, rotation, rw);
    float local[16], t[16], a[16], b[16];
    if (sprite) {
      OV_TranslationMatrix(t, p.position[0], p.position[1], p.position[2]);
      OV_MatrixCompose(p.rotation, t, local);
    } else {
      // Scale and turn about the pivot, then move to the segment's position.
      float s[16];
      OV_TranslationMatrix(t, -seg->pivot[0], -seg->pivot[1], -seg->pivot[2]);
      OV_ScaleMatrix(s, p.scale[0], p.scale[1], p.scale[2]);
      OV_MatrixCompose(t, s, a);
      OV_MatrixCompose(a, p.rotation, b);
      OV_TranslationMatrix(t, seg->pivot[0], seg->pivot[1], seg->pivot[2]);
      OV_MatrixCompose(b, t, a);
      OV_TranslationMatrix(t, p.position[0], p.position[1], p.position[2]);
      OV_MatrixCompose(a, t, local);
    }
    OV_MatrixCompose(local, world, seg->worldMatrix);
    stack_.push_back({seg, nullptr, nullptr, sprite, true});
    if (seg->firstChild) PushChain(seg->firstChild, seg->worldMatrix, rw, -1);
  }

  void Finish(OV_Segment* seg, bool sprite) {
    float wv[16];
    OV_MatrixCompose(seg->worldMatrix, view_, wv);
    OV_TransformLightsBy(&seg->lights, wv);
    if (sprite)
      FinishSprite(seg, wv);
    else
      FinishOrdinary(seg, wv);
  }

  void FinishOrdinary(OV_Segment* seg, const float* wv) {
    const OV_SegmentTransform& p = Pose(seg);
    OV_Bounds& bounds = seg->bounds;
    OV_TransformPointInto(wv, bounds.center, bounds.viewCenter);
    float largest = p.scale[0];
    if (p.scale[1] > largest) largest = p.scale[1];
    if (p.scale[2] > largest) largest = p.scale[2];
    const float r = bounds.radius * largest;
    const float z = bounds.viewCenter[2];
    if (!(seg->flags & OV_SEG_NEVER_CULL) &&
        (z + r <= OV_CurrentCamera->nearClip || z - r >= OV_CurrentCamera->farClip)) {
      seg->flags &= ~OV_SEG_VISIBLE;
      return;
    }
    seg->flags |= OV_SEG_VISIBLE;
    OV_ProjectSegmentVertices(seg->vertices, seg->transformed, seg->vertexCount, wv);
    if (seg->flags & OV_SEG_ROTATE_NORMALS) {
      // Toward zero into 16 bits: what no normal holds (a turn by values no number holds) saturates, NaN is 0.
      const float* rw = Accumulated(seg);
      for (int32_t i = 0; i < seg->vertexCount; ++i) {
        OV_Vertex& v = seg->vertices[i];
        const float nx = v.nx, ny = v.ny, nz = v.nz;
        v.rx = OV_Trunc16(nx * rw[0] + ny * rw[4] + nz * rw[8]);
        v.ry = OV_Trunc16(nx * rw[1] + ny * rw[5] + nz * rw[9]);
        v.rz = OV_Trunc16(nx * rw[2] + ny * rw[6] + nz * rw[10]);
      }
    }
  }

  void FinishSprite(OV_Segment* seg, const float* wv) {
    // A sprite needs its centre and four corners; a shorter one is never drawn.
    if (seg->vertexCount < 5 || !seg->vertices || !seg->transformed) {
      seg->flags &= ~OV_SEG_VISIBLE;
      return;
    }
    const OV_SegmentTransform& p = Pose(seg);
    const OV_Vertex& v0 = seg->vertices[0];
    const float centre[3] = {v0.x, v0.y, v0.z};
    float c[3];
    OV_TransformPointInto(wv, centre, c);
    OV_TransformedVertex& t0 = seg->transformed[0];
    t0.cx = c[0];
    t0.cy = c[1];
    t0.z = c[2];
    for (int k = 0; k < 3; ++k) seg->bounds.viewCenter[k] = c[k];
    const float r = seg->bounds.radius;
    OV_Camera* cam = OV_CurrentCamera;
    if (!(seg->flags & OV_SEG_NEVER_CULL) &&
        (c[2] + r <= cam->nearClip || c[2] - r >= cam->farClip || c[0] + r <= -c[2] || c[0] - r >= c[2] ||
         c[1] + r <= -c[2] || c[1] - r >= c[2])) {
      seg->flags &= ~OV_SEG_VISIBLE;
      return;
    }
    seg->flags |= OV_SEG_VISIBLE;
    float rr[16], s[16], rs[16], k[16];
    OV_ZRotationMatrix(rr, (cam->roll + p.spriteAngle) * kDegToRad);
    OV_ScaleMatrix(s, entity_->scale[0], entity_->scale[1], 1.0f);
    OV_MatrixCompose(rr, s, rs);
    OV_MatrixCompose(rs, OV_ProjectionMatrix, k);
    const float nearClip = cam->nearClip;
    const ScreenRect rect = CurrentScreenRect();
    for (int i = 1; i <= 4; ++i) {
      const OV_Vertex& v = seg->vertices[i];
      OV_TransformedVertex& t = seg->transformed[i];
      t.cx = c[0] + v.x * k[0] + v.y * k[4];
      t.cy = c[1] + v.x * k[1] + v.y * k[5];
      t.z = c[2];
      t.cacheKey = OV_LIGHT_CACHE_EMPTY;
      ClipAndProject(t, &cam->farClip, nearClip, rect);
    }
  }

  OV_Entity* entity_;
  const float* view_;
  OV_Segment* base_ = nullptr;
  int32_t count_ = 0;
  // Scratch kept between calls so that a frame allocates nothing once it has run.
  static inline std::vector<uint8_t> taken_;
  static inline std::vector<float> rotations_;
  static inline std::vector<Item> stack_;
};

void TransformFrom(OV_Entity* entity, OV_Segment* seg, const float* world, const float* rotation,
                   const float* view, int kind) {
  Walk walk(entity, view);
  walk.Run(seg, world, rotation, kind);
}

}  // namespace

OV_Entity* OV_AllocEntity() {
  auto* e = static_cast<OV_Entity*>(std::calloc(1, sizeof(OV_Entity)));
  if (e) OV_MatrixIdentity(e->orientation);
  return e;
}

OV_Entity* OV_CreateEntity(OV_Model* model, const char* name) {
  OV_Entity* e = OV_AllocEntity();
  if (!e) OutOfMemory();
  if (name) {
    e->name = strdup(name);
    if (!e->name) OutOfMemory();
  }
  e->model = model;
  const int32_t count = model->segments && model->segmentCount > 0 ? model->segmentCount : 0;
  e->transforms = static_cast<OV_SegmentTransform*>(Zeroed(static_cast<size_t>(count), sizeof(OV_SegmentTransform)));
  for (int32_t i = 0; i < count; ++i) OV_MatrixIdentity(e->transforms[i].rotation);
  for (int32_t i = 0; i < count; ++i) {
    const float* local = model->segments[i].localMatrix;
    OV_MoveSegment(e, i, local[12], local[13], local[14]);
    OV_SetSegmentScale(e, i, 1.0f, 1.0f, 1.0f);
  }
  e->segmentData = static_cast<int32_t*>(Zeroed(static_cast<size_t>(count), sizeof(int32_t)));
  OV_SetEntityScale(e, 1.0f, 1.0f, 1.0f);
  if (model->lastFrame >= 0) {
    OV_PrepareRotationKeys(e);
    OV_SetEntityFrame(e, 0);
  }
  return e;
}

void OV_RotateEntity(OV_Entity* entity, float ax, float ay, float az) {
  entity->angles[0] += ax;
  entity->angles[1] += ay;
  entity->angles[2] += az;
  float ry[16], rx[16], rz[16], zx[16], zxy[16], turned[16];
  OV_RotationMatrix(ry, 0.0f, ay, 0.0f);
  OV_RotationMatrix(rx, ax, 0.0f, 0.0f);
  OV_RotationMatrix(rz, 0.0f, 0.0f, az);
  OV_MatrixCompose(rz, rx, zx);
  OV_MatrixCompose(zx, ry, zxy);
  OV_MatrixCompose(zxy, entity->orientation, turned);
  Copy16(turned, entity->orientation);
  entity->orthoCountdown -= 1;
  if (entity->orthoCountdown < 1) {
    OV_OrthonormalizeMatrix(entity->orientation);
    entity->orthoCountdown = 2000;
  }
}

void OV_ScaleEntity(OV_Entity* entity, float fx, float fy, float fz) {
  entity->scale[0] *= fx;
  entity->scale[1] *= fy;
  entity->scale[2] *= fz;
}

void OV_SetEntityScale(OV_Entity* entity, float x, float y, float z) {
  entity->scale[0] = x;
  entity->scale[1] = y;
  entity->scale[2] = z;
}

void OV_MoveSegment(OV_Entity* entity, int32_t segment, float dx, float dy, float dz) {
  OV_SegmentTransform& p = entity->transforms[segment];
  p.position[0] += dx;
  p.position[1] += dy;
  p.position[2] += dz;
}

void OV_SetSegmentPosition(OV_Entity* entity, int32_t segment, float x, float y, float z) {
  OV_SegmentTransform& p = entity->transforms[segment];
  p.position[0] = x;
  p.position[1] = y;
  p.position[2] = z;
}

void OV_SetSegmentScale(OV_Entity* entity, int32_t segment, float x, float y, float z) {
  OV_SegmentTransform& p = entity->transforms[segment];
  p.scale[0] = x;
  p.scale[1] = y;
  p.scale[2] = z;
}

void OV_TransformEntity(OV_Entity* entity) {
  if (entity->flags & OV_ENT_FROZEN) return;
  float vp[16];
  OV_MatrixCompose(OV_PreViewMatrix, OV_ViewMatrix, vp);
  float s[16], t[16], so[16], sot[16], world[16];
  OV_ScaleMatrix(s, entity->scale[0], entity->scale[1], entity->scale[2]);
  OV_TranslationMatrix(t, entity->position[0], entity->position[1], entity->position[2]);
  OV_MatrixCompose(s, entity->orientation, so);
  OV_MatrixCompose(so, t, sot);
  OV_MatrixCompose(sot, OV_WorldMatrix, world);

  OV_Model* model = entity->model;
  if (!model->segments || model->segmentCount < 1) return;
  OV_Segment* segs = model->segments;
  const int32_t count = model->segmentCount;
  Walk walk(entity, vp);
  // A segment that some link reaches is transformed through that link even when its
  // parent flag is missing; the flag alone decides only for segments no link reaches
  // (a cycle among roots).
  static std::vector<uint8_t> linked;
  linked.assign(static_cast<size_t>(count), 0);
  auto mark = [&](const OV_Segment* s) {
    if (s && s >= segs && s < segs + count) linked[static_cast<size_t>(s - segs)] = 1;
  };
  for (int32_t i = 0; i < count; ++i) {
    mark(segs[i].firstChild);
    mark(segs[i].nextSibling);
  }
  for (int pass = 0; pass < 2; ++pass)
    for (int32_t i = 0; i < count; ++i) {
      OV_Segment* seg = &segs[i];
      if ((seg->flags & OV_SEG_HAS_PARENT) || walk.Taken(seg)) continue;
      if (pass == 0 && linked[static_cast<size_t>(i)]) continue;
      walk.Run(seg, world, entity->orientation, -1);
    }
}

void OV_TransformSegment(OV_Entity* entity, OV_Segment* segment, const float* parentWorld,
                         const float* parentRotation, const float* view) {
  TransformFrom(entity, segment, parentWorld, parentRotation, view, 0);
}

void OV_TransformSpriteSegment(OV_Entity* entity, OV_Segment* segment, const float* parentWorld,
                               const float* parentRotation, const float* view) {
  TransformFrom(entity, segment, parentWorld, parentRotation, view, 1);
}

void OV_ProjectSegmentVertices(const OV_Vertex* vertices, OV_TransformedVertex* transformed, int32_t count,
                               const float* m) {
  OV_Camera* cam = OV_CurrentCamera;
  const float nearClip = cam->nearClip;
  const ScreenRect rect = CurrentScreenRect();
  for (int32_t i = 0; i < count; ++i) {
    const OV_Vertex& v = vertices[i];
    OV_TransformedVertex& t = transformed[i];
    t.cx = v.x * m[0] + v.y * m[4] + v.z * m[8] + m[12];
    t.cy = v.x * m[1] + v.y * m[5] + v.z * m[9] + m[13];
    t.z = v.x * m[2] + v.y * m[6] + v.z * m[10] + m[14];
    t.cacheKey = OV_LIGHT_CACHE_EMPTY;
    ClipAndProject(t, &cam->farClip, nearClip, rect);
  }
}
