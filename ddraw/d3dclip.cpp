/*
 * Clips a camera-space triangle against one plane per outcode bit, then draws what is left.
 * OV_D3D_ClipTriangle drops, keeps or splits the triangle at its mask's plane, with
 * OV_D3D_ClipEdge making the new corners. It then recurses with the mask shifted right until the
 * mask is 0. New corners are flagged unprojected and hold outcodes only for the planes still
 * ahead. DrawPiece projects them and hands the piece on.
 */
#include "ddraw/d3dclip.h"

#include "ddraw/d3dface.h"
#include "engine/ov_outcode.h"
#include "engine/ov_viewport.h"

namespace {

// Signed distance to the plane of mask, positive inside (the far plane's is negative inside;
// the interpolation below holds either way).
float Distance(int32_t mask, const OV_TransformedVertex* p) {
  // Each distance is zero on its plane; the side planes are those where cx or cy equals plus or
  // minus z.
  switch (mask) {
    case OV_CLIP_NEAR: return p->z - OV_ClipNear();
    case OV_CLIP_RIGHT: return p->z - p->cx;
    case OV_CLIP_LEFT: return p->cx + p->z;
    case OV_CLIP_BOTTOM: return p->z - p->cy;
    case OV_CLIP_TOP: return p->cy + p->z;
    default: return p->z - OV_ClipFar();
  }
}

// Outcodes of the planes below mask, with the transform stage's strict tests.
uint16_t LaterOutcodes(int32_t mask, const OV_TransformedVertex* p) {
  uint16_t flags = 0;
  // Only bits below mask are set, the planes later levels still test; the strict tests leave a
  // point on a plane inside.
  if (mask > OV_CLIP_RIGHT && p->cx > p->z) flags |= OV_CLIP_RIGHT;
  if (mask > OV_CLIP_LEFT && p->cx < -p->z) flags |= OV_CLIP_LEFT;
  if (mask > OV_CLIP_BOTTOM && p->cy > p->z) flags |= OV_CLIP_BOTTOM;
  if (mask > OV_CLIP_TOP && p->cy < -p->z) flags |= OV_CLIP_TOP;
  if (mask > OV_CLIP_FAR && p->z > OV_ClipFar()) flags |= OV_CLIP_FAR;
  return flags;
}

float Lerp(float in, float out, float t) { return in * (1.0f - t) + out * t; }

// The surviving piece: projected copies of the clipper's vertices, its own facing test, the
// material of the side it shows, then drawn or queued.
void DrawPiece(OV_TransformedVertex* a, OV_TransformedVertex* b, OV_TransformedVertex* c) {
  OV_TransformedVertex projected[3];
  OV_TransformedVertex* v[3] = {a, b, c};
  for (int k = 0; k < 3; ++k) {
    // Only the clipper's corners are projected, into local copies.
    if (v[k]->clipFlags & OV_CLIP_UNPROJECTED) {
      OV_D3D_ProjectVertex(&projected[k], v[k]);
      v[k] = &projected[k];
    }
  }
  // The sign of this doubled screen area gives the winding; a false answer from
  // OV_D3D_PieceMaterial drops the piece.
  const float area = (v[1]->sx - v[0]->sx) * (v[2]->sy - v[0]->sy) - (v[1]->sy - v[0]->sy) * (v[2]->sx - v[0]->sx);
  if (!OV_D3D_PieceMaterial(area >= 0.0f)) return;
  OV_D3D_DrawOrQueue(v[0], v[1], v[2]);
}

}  // namespace

void OV_D3D_ClipEdge(int32_t mask, OV_TransformedVertex* inside, OV_TransformedVertex* outside,
                     OV_TransformedVertex* result) {
  const float din = Distance(mask, inside);
  const float dout = Distance(mask, outside);
  // t is where the distance crosses zero: din 2 and dout -6 give t = 0.25; for the far plane both
  // signs flip and t is the same.
  const float t = din / (din - dout);
  *result = *inside;
  result->cx = Lerp(inside->cx, outside->cx, t);
  result->cy = Lerp(inside->cy, outside->cy, t);
  result->z = Lerp(inside->z, outside->z, t);
  result->r = Lerp(inside->r, outside->r, t);
  result->g = Lerp(inside->g, outside->g, t);
  result->b = Lerp(inside->b, outside->b, t);
  result->alpha = Lerp(inside->alpha, outside->alpha, t);
  result->u = Lerp(inside->u, outside->u, t);
  result->v = Lerp(inside->v, outside->v, t);
  result->invZCopy = Lerp(inside->invZCopy, outside->invZCopy, t);
  result->clipFlags = static_cast<uint16_t>(OV_CLIP_UNPROJECTED | LaterOutcodes(mask, result));
}

void OV_D3D_ProjectVertex(OV_TransformedVertex* result, OV_TransformedVertex* source) {
  *result = *source;
  result->clipFlags = 0;
  // Example: cx 50, z 100, scaleX 200 and centerX 204 give sx 304; sy is subtracted, so a larger
  // cy sits higher on screen.
  const float w = 1.0f / source->z;
  result->invZ = w;
  result->sx = source->cx * OV_CurrentViewport.scaleX * w + OV_CurrentViewport.centerX;
  result->sy = OV_CurrentViewport.centerY - source->cy * OV_CurrentViewport.scaleY * w;
}

void OV_D3D_ClipTriangle(OV_TransformedVertex* a, OV_TransformedVertex* b, OV_TransformedVertex* c, int32_t mask) {
  if (mask == 0) {
    DrawPiece(a, b, c);
    return;
  }
  const int32_t next = mask >> 1;
  const bool oa = a->clipFlags & mask, ob = b->clipFlags & mask, oc = c->clipFlags & mask;
  OV_TransformedVertex t1, t2;
  const int outside = oa + ob + oc;
  if (outside == 0) {
    OV_D3D_ClipTriangle(a, b, c, next);
  } else if (outside == 3) {
    return;
  } else if (outside == 2) {
    // One corner inside keeps one triangle of it and the two crossings, listed in the original
    // cyclic order so the winding holds.
    if (!oc) {
      OV_D3D_ClipEdge(mask, c, a, &t1);
      OV_D3D_ClipEdge(mask, c, b, &t2);
      OV_D3D_ClipTriangle(c, &t1, &t2, next);
    } else if (!ob) {
      OV_D3D_ClipEdge(mask, b, a, &t1);
      OV_D3D_ClipEdge(mask, b, c, &t2);
      OV_D3D_ClipTriangle(&t1, b, &t2, next);
    } else {
      OV_D3D_ClipEdge(mask, a, b, &t1);
      OV_D3D_ClipEdge(mask, a, c, &t2);
      OV_D3D_ClipTriangle(a, &t1, &t2, next);
    }
  } else if (oa) {
    OV_D3D_ClipEdge(mask, b, a, &t1);
    OV_D3D_ClipEdge(mask, c, a, &t2);
    OV_D3D_ClipTriangle(&t1, b, c, next);
    OV_D3D_ClipTriangle(&t1, c, &t2, next);
  } else if (ob) {
    OV_D3D_ClipEdge(mask, a, b, &t1);
    OV_D3D_ClipEdge(mask, c, b, &t2);
    OV_D3D_ClipTriangle(a, &t1, c, next);
    OV_D3D_ClipTriangle(&t1, &t2, c, next);
  } else {
    OV_D3D_ClipEdge(mask, a, c, &t1);
    OV_D3D_ClipEdge(mask, b, c, &t2);
    OV_D3D_ClipTriangle(&t1, a, b, next);
    OV_D3D_ClipTriangle(&t1, b, &t2, next);
  }
}
