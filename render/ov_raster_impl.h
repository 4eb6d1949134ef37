// Shared machinery of the rasterizers: the per-triangle write window, the guarded run
// writer, the vertex order and the two-half triangle walk. Internal to render/.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/ov_fixed.h"
#include "render/ov_raster.h"
#include "render/ov_span.h"
#include "render/ov_span_impl.h"

namespace ov_raster {

// Per-triangle state that the span state of ov_span.h does not hold.
struct TriangleState {
  OV_TexImage tex;
  bool wrapOk;  // the texture meets the W contract
  // The write window: the surface intersected with the clip window (left, top and bottom
  // from the target, right from OV_ClipRightFixed).
  int32_t colMin, colMax, rowMin, rowMax;
  // Offset-table technique: entries of OV_SpanOffsetTable built so far and the gradients
  // they stand for.
  int32_t offsetBuilt;
  int32_t offsetDu, offsetDv;
};

extern TriangleState g;

// Sets the write window from the raster target; false when nothing can be drawn. Inline with
// BeginTexture: small triangles spend a good part of their time in the setup.
OV_SPAN_INLINE bool BeginWindow() {
  const OV_RasterTarget& t = OV_Target;
  if (!t.pixels || t.width <= 0 || t.height <= 0) return false;
  g.colMin = std::max(0, t.clipX1);
  // The right clip bound is taken here once per triangle, so that the coverage mode, which
  // borrows it per interval, stays inside it too.
  g.colMax = std::min(t.width - 1, OV_ClipRightFixed >> 16);
  g.rowMin = std::max(0, t.clipY1);
  g.rowMax = std::min(t.height - 1, t.clipY2);
  return g.colMin <= g.colMax && g.rowMin <= g.rowMax;
}

// BeginWindow, then takes a texture; false for a missing or malformed image.
// Field by field from a copy, so that the setups read the values back from registers.
// wrapCapable: the caller has found the image W capable (OV_WrapCapable), so that only its
// pixels remain to be looked at.
template <bool wrapCapable = false>
OV_SPAN_INLINE bool BeginTexture(const OV_TexImage* image) {
  if (!wrapCapable && !image) return false;
  OV_TexImage tex = *image;
  if constexpr (wrapCapable) tex.width = tex.pitch = 256;
  if (!tex.pixels) return false;
  if (!wrapCapable && (tex.width <= 0 || tex.height <= 0 || tex.pitch < tex.width)) return false;
  if (!BeginWindow()) return false;
  g.tex.pixels = tex.pixels;
  g.tex.pitch = tex.pitch;
  g.tex.width = tex.width;
  g.tex.height = tex.height;
  g.wrapOk = wrapCapable || OV_WrapCapable(&tex);
  g.offsetBuilt = 0;
  OV_SpanTexture = tex.pixels;
  OV_SpanTexturePitch = tex.pitch;
  return true;
}

OV_SPAN_INLINE uint8_t* RowAddress(int32_t y) {
  return OV_Target.pixels + static_cast<ptrdiff_t>(y) * OV_Target.pitch;
}

// Scratch row for runs that cross the write window: a run is drawn whole into it and only
// its visible part copied back, so the visible pixels are those of the unguarded run. The
// loops work pixel by pixel, so whatever the rest of the row holds does not matter.
constexpr int32_t kScratchSize = 65536 + 64;
extern uint8_t scratch[kScratchSize];

// Draws the n pixels of a run starting at column col of a row: draw(d) writes pixel k at
// d[k]. Columns outside the write window are not written.
template <class Draw>
inline void Emit(uint8_t* row, int32_t col, int32_t n, Draw&& draw) {
  if (n < 1) return;
  const int64_t last = static_cast<int64_t>(col) + n - 1;
  if (col >= g.colMin && last <= g.colMax) {
    draw(row + col);
    return;
  }
  if (col > g.colMax || last < g.colMin || n > kScratchSize) return;
  const int32_t a = std::max(col, g.colMin);
  const int32_t b = static_cast<int32_t>(std::min<int64_t>(last, g.colMax));
  std::memcpy(scratch + (a - col), row + a, static_cast<size_t>(b - a + 1));
  draw(scratch);
  std::memcpy(row + a, scratch + (a - col), static_cast<size_t>(b - a + 1));
}

// Whether a plain run of count pixels from (u, v) stepping (du, dv) stays inside the image.
// vCarry: the v fraction may gain one unit per pixel from the light that shares its adder.
inline bool PlainInRange(int32_t u, int32_t du, int32_t v, int32_t dv, int32_t count, bool vCarry) {
  const int64_t k = count - 1;
  const int64_t u1 = static_cast<int64_t>(u) + k * du;
  const int64_t v1 = static_cast<int64_t>(v) + k * dv;
  const int64_t uLimit = static_cast<int64_t>(g.tex.width) << 16;
  const int64_t vLimit = static_cast<int64_t>(g.tex.height) << 16;
  if (std::min<int64_t>(u, u1) < 0 || std::max<int64_t>(u, u1) >= uLimit) return false;
  const int64_t vTop = std::max<int64_t>(v, v1) + (vCarry ? k : 0);
  return std::min<int64_t>(v, v1) >= 0 && vTop < vLimit;
}

// The three vertices by y (16.16 or rows, as the caller passes them), ties settled by the
// fixed comparisons of the walk.
OV_SPAN_INLINE void Order(int32_t y0, int32_t y1, int32_t y2, int& top, int& mid, int& bot) {
  if (y0 < y1) {
    if (y2 < y0) top = 2, mid = 0, bot = 1;
    else if (y2 < y1) top = 0, mid = 2, bot = 1;
    else top = 0, mid = 1, bot = 2;
  } else {
    if (y2 < y1) top = 2, mid = 1, bot = 0;
    else if (y0 < y2) top = 1, mid = 0, bot = 2;
    else top = 1, mid = 2, bot = 0;
  }
}

// A triangle's corners from top to bottom, with their integer rows.
struct Corners {
  const OV_ScreenVertex& top;
  const OV_ScreenVertex& mid;
  const OV_ScreenVertex& bot;
  int32_t topRow, midRow, botRow;
};
OV_SPAN_INLINE Corners SortCorners(const OV_Triangle* tri) {
  const OV_ScreenVertex* v = tri->v;
  int t, m, b;
  Order(v[0].y, v[1].y, v[2].y, t, m, b);
  return {v[t], v[m], v[b], v[t].y >> 16, v[m].y >> 16, v[b].y >> 16};
}

// Values an edge carries besides x: NI 16.16 integers, NF floats.
template <int NI, int NF>
struct Values {
  int32_t x;
  int32_t i[NI > 0 ? NI : 1];
  float f[NF > 0 ? NF : 1];
};

template <int NI, int NF>
struct Edge {
  Values<NI, NF> at;    // running values
  Values<NI, NF> step;  // per row

  OV_SPAN_INLINE void Start(const Values<NI, NF>& v) { at = v; }
  // Integer steps: 32-bit differences divided by the rows, truncating; float steps: the
  // difference times the reciprocal of the rows.
  OV_SPAN_INLINE void Steps(const Values<NI, NF>& a, const Values<NI, NF>& b, int32_t rows) {
    step.x = OV_DivRows(OV_WrapSub(b.x, a.x), rows);
    for (int k = 0; k < NI; ++k) step.i[k] = OV_DivRows(OV_WrapSub(b.i[k], a.i[k]), rows);
    if constexpr (NF > 0) {
      const float inv = 1.0f / static_cast<float>(rows);
      for (int k = 0; k < NF; ++k) step.f[k] = (b.f[k] - a.f[k]) * inv;
    }
  }
  OV_SPAN_INLINE void Advance(bool values) {
    at.x = OV_WrapAdd(at.x, step.x);
    if (!values) return;
    for (int k = 0; k < NI; ++k) at.i[k] = OV_WrapAdd(at.i[k], step.i[k]);
    for (int k = 0; k < NF; ++k) at.f[k] += step.f[k];
  }
  // The integer values n rows on (the same as n wrapping steps).
  OV_SPAN_INLINE void AdvanceIntegers(int32_t n) {
    for (int k = 0; k < NI; ++k) at.i[k] = OV_WrapAdd(at.i[k], OV_WrapMul(n, step.i[k]));
  }
};

// What a setup has proven of the next rows of a half: nothing (the per-row window and texel
// tests run), that their runs lie inside the write window (Window), and their texel positions
// inside the image too (Inside); the Narrow forms: and that every run is shorter than
// kNarrowRun pixels, which the one-pixel loop alone draws faster than with pair code beside.
enum class Proof { None, Window, Inside, NarrowWindow, NarrowInside };
constexpr bool TexelsProven(Proof p) { return p == Proof::Inside || p == Proof::NarrowInside; }
constexpr bool Narrow(Proof p) { return p == Proof::NarrowWindow || p == Proof::NarrowInside; }
constexpr Proof Narrowed(Proof p) {
  return p == Proof::Window ? Proof::NarrowWindow : p == Proof::Inside ? Proof::NarrowInside : p;
}
// The proof of rows whose runs are at most width pixels.
inline constexpr int32_t kNarrowRun = 16;
OV_SPAN_INLINE constexpr Proof ForWidth(Proof p, int64_t width) { return width < kNarrowRun ? Narrowed(p) : p; }

// Gradient a minus b of value k over the x steps.
template <int NI, int NF>
OV_SPAN_INLINE int32_t Gradient(const Edge<NI, NF>& a, const Edge<NI, NF>& b, int k) {
  return OV_FixedDiv(OV_WrapSub(a.step.i[k], b.step.i[k]), OV_WrapSub(a.step.x, b.step.x));
}

// Coverage mode: whole pixels k by which a span starting at xs lies left of the clip.
OV_SPAN_INLINE int32_t LeftCut(int32_t xs) { return OV_WrapSub(OV_ClipLeftFixed, xs) >> 16; }

// count rows of one half from row y, rows above the window stepped over. The edges are
// copied in, so that the loop keeps them in registers, and their running values out again
// when a lower half follows (keep). The rows read only the right edge's x (and its
// floats); its integer values are left for the walk to step in one go, should that edge
// become the lower half's left one. The technique is copied in too: its state is then the
// loop's own, which the page stores cannot change, so that what a row derives from it
// alone is worked out once (Row reads the technique's state and leaves it as it is).
template <Proof proof, bool keep, class Tech, class E>
[[gnu::noinline]] void Rows(const Tech& technique, int32_t y, int32_t count, E& left, E& right) {
  constexpr bool rightValues = Tech::NF > 0;
  Tech tech = technique;
  E l = left, r = right;
  const int32_t firstRow = g.rowMin;
  int32_t k = 0;
  for (; k < count && y < firstRow; ++k, ++y) {
    l.Advance(true);
    r.Advance(rightValues);
  }
  if (k < count) {
    const ptrdiff_t pitch = OV_Target.pitch;
    uint8_t* row = RowAddress(y);
    // One counter; the row number is kept only where the technique reads it.
    // What the technique carries from row to row of its own, from the first row drawn.
    auto run = tech.RowsFrom(l);
    for (int32_t n = count - k; n != 0; --n, ++y, row += pitch) {
      tech.template Row<proof>(row, y, l, r, run);
      const int32_t x = l.at.x;
      l.Advance(true);
      r.Advance(rightValues);
      tech.NextRow(run, x);
    }
  }
  if constexpr (keep) {
    left.at = l.at;
    right.at = r.at;
  }
}

// The rows of one half: the short edge on the left or on the right, settled per half by the
// caller, so that each edge is a value of its own the loop can keep in registers.
template <bool shortLeft, class E>
OV_SPAN_INLINE E& LeftOf(E& shortEdge, E& longEdge) {
  if constexpr (shortLeft) return shortEdge;
  else return longEdge;
}
template <bool shortLeft, class E>
OV_SPAN_INLINE E& RightOf(E& shortEdge, E& longEdge) {
  if constexpr (shortLeft) return longEdge;
  else return shortEdge;
}

template <bool shortLeft, bool keep, class Tech, class E>
OV_SPAN_INLINE int32_t Half(Tech& tech, int32_t y, int32_t count, E& shortEdge, E& longEdge) {
  E& left = LeftOf<shortLeft>(shortEdge, longEdge);
  E& right = RightOf<shortLeft>(shortEdge, longEdge);
  constexpr Proof most = Tech::kProof, narrow = Narrowed(Tech::kProof);
  const Proof p = tech.Proven(left, right, count);
  if (p == narrow) Rows<narrow, keep>(tech, y, count, left, right);
  else if (p == most) Rows<most, keep>(tech, y, count, left, right);
  else Rows<Proof::None, keep>(tech, y, count, left, right);
  return y + count;
}

// The two-half walk of a triangle (vertex order on the full 16.16 y; the short edge runs on
// into the lower half). Tech supplies:
//   static constexpr int NI, NF;
//   Values<NI, NF> Load(const OV_ScreenVertex&);  reads no state Begin sets
//   void Gradients(const Edge& a, const Edge& b);   from a minus b, once per triangle
//   bool Begin();                              after the gradients, before any row; false:
//                                              draw nothing
//   void Prepared(const OV_ScreenVertex& top, const OV_ScreenVertex& mid, int32_t longDx, int32_t n);
//                                              after Begin, as in LocalWalk
//   static constexpr Proof kProof;             the most it proves of a half's rows
//   Proof Proven(const Edge& left, const Edge& right, int32_t rows);   what it proves of the next
//                                              rows of a half: None, kProof or Narrowed(kProof)
//   RowState RowsFrom(const Edge& left);      what the rows of a half carry besides the edges,
//                                              at the first row drawn
//   template <Proof proof> void Row(uint8_t* row, int32_t y, const Edge& left, const Edge& right,
//                                   const RowState&);
//                                              reads the right edge's x alone, or its floats too
//   void NextRow(RowState&, int32_t x);        to the next row; x: the left edge's x of the row drawn
//   void End();
// Inline into each setup, so that the technique's state and the edges stay values of the
// setup's own (the page stores may alias anything in memory). The rows of a half are a
// function of their own (Rows), unlike LocalWalk's: inline, as LocalWalk has them, the 8x8
// triangles of these techniques took 6-19% more instructions (callgrind: textured affine
// 13.7%, perspective 18.8%, gouraud-textured affine W 5.7%, translucent perspective X 15.1%).
template <class Tech>
OV_SPAN_INLINE void Walk(const OV_Triangle* tri, Tech& tech) {
  using E = Edge<Tech::NI, Tech::NF>;
  const auto [top, mid, bot, topRow, midRow, botRow] = SortCorners(tri);
  if (botRow == topRow) return;
  const auto vt = tech.Load(top), vm = tech.Load(mid), vb = tech.Load(bot);
  E longEdge, shortEdge;
  longEdge.Start(vt);
  longEdge.Steps(vt, vb, botRow - topRow);
  int32_t y = topRow;
  const int32_t n = midRow - topRow;
  bool upperShortLeft = false;
  int32_t lastRow = 0;
  if (n > 0) {
    shortEdge.Start(vt);
    shortEdge.Steps(vt, vm, n);
    const bool shortLeft = shortEdge.step.x < longEdge.step.x;
    if (shortLeft) tech.Gradients(longEdge, shortEdge);
    else tech.Gradients(shortEdge, longEdge);
    // Begun after the gradients, so that its stores run while their divide is under way.
    if (!tech.Begin()) return;
    tech.Prepared(top, mid, longEdge.step.x, n);
    lastRow = g.rowMax;
    int32_t count = n;
    if (topRow + count - 1 > lastRow) count = lastRow - topRow + 1;
    if (count > 0) {
      if (shortLeft) y = Half<true, true>(tech, y, count, shortEdge, longEdge);
      else y = Half<false, true>(tech, y, count, shortEdge, longEdge);
    }
    if (count < n) {  // cut at the last row: the lower half lies below it
      tech.End();
      return;
    }
    upperShortLeft = shortLeft;
  }
  const int32_t mrows = botRow - midRow;
  if (mrows > 0) {
    if (n <= 0) shortEdge.Start(vm);
    shortEdge.Steps(vm, vb, mrows);
    const bool shortLeft = shortEdge.step.x > longEdge.step.x;
    // The upper half's right edge on the left now: its integer values n rows on.
    if constexpr (Tech::NF == 0) {
      if (n > 0 && upperShortLeft != shortLeft) (shortLeft ? shortEdge : longEdge).AdvanceIntegers(n);
    }
    if (n <= 0) {
      if (shortLeft) tech.Gradients(shortEdge, longEdge);
      else tech.Gradients(longEdge, shortEdge);
      if (!tech.Begin()) return;
      tech.Prepared(top, mid, longEdge.step.x, 0);
      lastRow = g.rowMax;
    }
    int32_t count = mrows;
    if (y + count - 1 > lastRow) count = lastRow - y + 1;
    if (count > 0) {
      if (shortLeft) Half<true, false>(tech, y, count, shortEdge, longEdge);
      else Half<false, false>(tech, y, count, shortEdge, longEdge);
    }
  }
  tech.End();
}

}  // namespace ov_raster
