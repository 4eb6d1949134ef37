/*
 * Clips camera-space triangles against the view volume one plane at a time, from outcode bit 32
 * (near) down to bit 1 (far), recursing into the pieces each cut leaves. OV_SoftClipTriangle picks
 * the case from the vertices' outcode bits. OV_SoftClipEdge makes each crossing vertex, with
 * outcodes for the planes still to come. Once no plane is left, vertices still marked
 * OV_CLIP_UNPROJECTED are projected with OV_SoftProjectVertex against OV_CurrentViewport before
 * OV_EmitTriangle.
 */
#include "render/ov_clip3d.h"

#include <cstring>

#include "engine/ov_viewport.h"

namespace {

// The value is zero on the plane of mask and linear along an edge. It is positive inside the near
// and side planes and negative inside the far one, and the crossing parameter below does not
// depend on that sign.
float Distance(int32_t mask, const OV_ScreenVertex* p) {
  switch (mask) {
    case 32: return p->cz - OV_ClipNear();
    case 16: return p->cz - p->cx;
    case 8: return p->cx + p->cz;
    case 4: return p->cz - p->cy;
    case 2: return p->cy + p->cz;
    default: return p->cz - OV_ClipFar();
  }
}

int32_t Lerp(int32_t in, int32_t out, float t, float s) {
  return OV_Nearest(static_cast<float>(out) * t + static_cast<float>(in) * s);
}

}  // namespace

void OV_SoftClipEdge(int32_t mask, const OV_ScreenVertex* in, const OV_ScreenVertex* out, OV_ScreenVertex* result) {
  const float din = Distance(mask, in);
  const float dout = Distance(mask, out);
  // t is the fraction of the way from in to out: din = 2 and dout = -6 give t = 0.25, so the
  // result lies a quarter of the way toward out.
  const float t = din / (din - dout);
  const float s = 1.0f - t;
  result->cx = out->cx * t + in->cx * s;
  result->cy = out->cy * t + in->cy * s;
  result->cz = out->cz * t + in->cz * s;
  result->shade = Lerp(in->shade, out->shade, t, s);
  result->u = Lerp(in->u, out->u, t, s);
  result->v = Lerp(in->v, out->v, t, s);
  // Only the planes still to come are tested again, strictly.
  const float x = result->cx, y = result->cy, z = result->cz;
  // The new vertex is always marked unprojected, so it is projected only after the last plane. The
  // near bit is never set again.
  uint32_t flags = OV_CLIP_UNPROJECTED;
  if (mask > 16 && x > z) flags |= 16;
  if (mask > 8 && -z > x) flags |= 8;
  if (mask > 4 && y > z) flags |= 4;
  if (mask > 2 && -z > y) flags |= 2;
  if (mask > 1 && z > OV_ClipFar()) flags |= 1;
  result->clipFlags = flags;
}

void OV_SoftProjectVertex(OV_ScreenVertex* dst, const OV_ScreenVertex* src) {
  std::memcpy(dst, src, sizeof *dst);
  dst->clipFlags = 0;
  const OV_Viewport& vp = OV_CurrentViewport;
  // w is the reciprocal depth; y is subtracted from centerY, so camera y upward becomes a smaller
  // screen row.
  const float w = 1.0f / src->cz;
  dst->invZ = w;
  float sx = src->cx * vp.scaleX * w + vp.centerX;
  float sy = vp.centerY - src->cy * vp.scaleY * w;
  const float x1 = static_cast<float>(vp.x1), x2 = static_cast<float>(vp.x2) + 1.0f;
  const float y1 = static_cast<float>(vp.y1), y2 = static_cast<float>(vp.y2) + 1.0f;
  if (sx < x1) sx = x1;
  else if (sx > x2) sx = x2;
  if (sy < y1) sy = y1;
  else if (sy > y2) sy = y2;
  // A NaN position (a degenerate cut) fails every comparison: pin it to the corner.
  if (sx != sx) sx = x1;
  if (sy != sy) sy = y1;
  // The position is stored as 16.16 fixed point: sx = 10.5 gives 688128.
  dst->x = OV_Nearest(sx * 65536.0f);
  dst->y = OV_Nearest(sy * 65536.0f);
}

void OV_SoftClipTriangle(const OV_ScreenVertex* a, const OV_ScreenVertex* b, const OV_ScreenVertex* c, int32_t mask) {
  // A plane that no corner is outside of leaves the triangle as it is: straight on to the
  // next plane that cuts, or to the end.
  const uint32_t outside = a->clipFlags | b->clipFlags | c->clipFlags;
  while (mask > 0 && !(outside & static_cast<uint32_t>(mask))) mask >>= 1;
  if (mask == 0) {
    // The projected copies live on this frame until OV_EmitTriangle returns, so the inputs stay
    // unchanged.
    OV_ScreenVertex pa, pb, pc;
    const OV_ScreenVertex* va = a;
    const OV_ScreenVertex* vb = b;
    const OV_ScreenVertex* vc = c;
    if (a->clipFlags & OV_CLIP_UNPROJECTED) OV_SoftProjectVertex(&pa, a), va = &pa;
    if (b->clipFlags & OV_CLIP_UNPROJECTED) OV_SoftProjectVertex(&pb, b), vb = &pb;
    if (c->clipFlags & OV_CLIP_UNPROJECTED) OV_SoftProjectVertex(&pc, c), vc = &pc;
    OV_EmitTriangle(va, vb, vc);
    return;
  }
  const uint32_t m = static_cast<uint32_t>(mask);
  // mask halves on every call, so the recursion is at most six planes deep.
  const int32_t next = mask >> 1;
  const bool oa = a->clipFlags & m, ob = b->clipFlags & m, oc = c->clipFlags & m;
  OV_ScreenVertex p, q;
  // Bit 0 stands for a, bit 1 for b and bit 2 for c. One vertex outside leaves a quad, which is
  // split into two triangles that share p and keep a, b, c's winding. Two vertices outside leave
  // one triangle.
  switch ((oa ? 1 : 0) | (ob ? 2 : 0) | (oc ? 4 : 0)) {
    case 0: OV_SoftClipTriangle(a, b, c, next); break;
    case 1:  // a outside
      OV_SoftClipEdge(mask, b, a, &p);
      OV_SoftClipEdge(mask, c, a, &q);
      OV_SoftClipTriangle(&p, b, c, next);
      OV_SoftClipTriangle(&p, c, &q, next);
      break;
    case 2:  // b outside
      OV_SoftClipEdge(mask, a, b, &p);
      OV_SoftClipEdge(mask, c, b, &q);
      OV_SoftClipTriangle(a, &p, c, next);
      OV_SoftClipTriangle(&p, &q, c, next);
      break;
    case 4:  // c outside
      OV_SoftClipEdge(mask, a, c, &p);
      OV_SoftClipEdge(mask, b, c, &q);
      OV_SoftClipTriangle(&p, a, b, next);
      OV_SoftClipTriangle(&p, b, &q, next);
      break;
    case 3:  // a and b outside
      OV_SoftClipEdge(mask, c, a, &p);
      OV_SoftClipEdge(mask, c, b, &q);
      OV_SoftClipTriangle(c, &p, &q, next);
      break;
    case 5:  // a and c outside
      OV_SoftClipEdge(mask, b, a, &p);
      OV_SoftClipEdge(mask, b, c, &q);
      OV_SoftClipTriangle(&p, b, &q, next);
      break;
    case 6:  // b and c outside
      OV_SoftClipEdge(mask, a, b, &p);
      OV_SoftClipEdge(mask, a, c, &q);
      OV_SoftClipTriangle(a, &p, &q, next);
      break;
    default: break;  // all three outside: dropped
  }
}
