#include "reference_raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace ref {

namespace {

// 16.16 product rounded to nearest, halves upward; low 32 bits kept.
int32_t FixedMul(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t{a} * b + 0x8000) >> 16); }

// 16.16 quotient, the divisor kept at least 1/16 away from zero, truncated toward zero.
int32_t FixedDiv(int32_t a, int32_t b) {
  if (b >= 0 && b < 4096) b = 4096;
  if (b < 0 && b > -4096) b = -4096;
  return static_cast<int32_t>(int64_t{a} * 65536 / b);
}

// Float to integer: nearest, ties to even (the value is a float already).
int32_t Round(float f) { return static_cast<int32_t>(std::lrintf(f)); }

// 32-bit sums and products that wrap, as the renderer's registers do.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
int32_t AddW(int32_t a, int32_t b) { return Wrap(int64_t{a} + b); }
int32_t MulW(int32_t a, int32_t b) { return Wrap(int64_t{a} * b); }

int32_t ClipRightFixed(const Target& t) { return static_cast<int32_t>((int64_t{t.clipX2} << 16) + 0xFFFF); }

bool Visible(const Target& t, int32_t x, int32_t y) {
  return x >= std::max(t.clipX1, 0) && x <= std::min(t.clipX2, t.width - 1) && y >= std::max(t.clipY1, 0) &&
         y <= std::min(t.clipY2, t.height - 1);
}

uint8_t& Pixel(const Target& t, int32_t x, int32_t y) { return t.pixels[static_cast<int64_t>(y) * t.pitch + x]; }

// --- The triangle walk --------------------------------------------------------------------

// A vertex as the walk sees it: integer values u, v, shade; float values 1/z, u/z, v/z.
struct Vert {
  int32_t x, y;
  int32_t i[3];
  float f[3];
};

Vert FromScreen(const OV_ScreenVertex& s) {
  const float w = s.invZ;
  return {s.x, s.y, {s.u, s.v, s.shade},
          {w, static_cast<float>(s.u) * 1.5258791e-05f * w, static_cast<float>(s.v) * 1.5258791e-05f * w}};
}

// One edge: running values and their steps per row.
struct Edge {
  int32_t x = 0, dx = 0;
  int32_t i[3] = {}, di[3] = {};
  float f[3] = {}, df[3] = {};

  void StartAt(const Vert& a) {
    x = a.x;
    for (int k = 0; k < 3; ++k) i[k] = a.i[k], f[k] = a.f[k];
  }
  // Steps from a to b over rows rows: integers truncated toward zero, floats times 1/rows.
  void Aim(const Vert& a, const Vert& b, int32_t rows) {
    dx = (b.x - a.x) / rows;
    const float inv = 1.0f / static_cast<float>(rows);
    for (int k = 0; k < 3; ++k) {
      di[k] = (b.i[k] - a.i[k]) / rows;
      df[k] = (b.f[k] - a.f[k]) * inv;
    }
  }
  void Step(bool values) {
    x += dx;
    if (!values) return;
    for (int k = 0; k < 3; ++k) i[k] += di[k], f[k] += df[k];
  }
};

struct WalkRules {
  bool orderByRow = false;      // the flat fill orders its vertices by row, not by full y
  bool cutAtLastRow = true;     // halves end at the clip window's last row
  bool shortRestarts = false;   // the lower short edge starts again at the middle vertex
  bool rightValuesStep = true;  // the Gouraud fill steps only the left edge's shade
};

// What every row of one triangle shares.
struct Shape {
  int32_t grad[3] = {};   // du/dx, dv/dx, dshade/dx
  int32_t maxWidth = -1;  // widest row in whole pixels
};

// Top, middle and bottom by the six comparisons.
std::array<int, 3> Order(int32_t y0, int32_t y1, int32_t y2) {
  if (y0 < y1) {
    if (y2 < y0) return {2, 0, 1};
    if (y2 < y1) return {0, 2, 1};
    return {0, 1, 2};
  }
  if (y2 < y1) return {2, 1, 0};
  if (y0 < y2) return {1, 0, 2};
  return {1, 2, 0};
}

// Gradients per pixel: (a's steps - b's steps) / (a's x step - b's x step).
void Gradients(Shape& s, const Edge& a, const Edge& b) {
  for (int k = 0; k < 3; ++k) s.grad[k] = FixedDiv(a.di[k] - b.di[k], a.dx - b.dx);
}

// Calls row(y, left, right, shape) for every row the triangle covers, top down.
template <class Row>
void Walk(const Target& t, const OV_Triangle& tri, const WalkRules& rules, Row&& row) {
  const Vert v[3] = {FromScreen(tri.v[0]), FromScreen(tri.v[1]), FromScreen(tri.v[2])};
  const int sh = rules.orderByRow ? 16 : 0;
  const std::array<int, 3> o = Order(v[0].y >> sh, v[1].y >> sh, v[2].y >> sh);
  const Vert &top = v[o[0]], &mid = v[o[1]], &bot = v[o[2]];
  const int32_t topRow = top.y >> 16, midRow = mid.y >> 16, botRow = bot.y >> 16;
  if (botRow == topRow) return;
  Edge longEdge, shortEdge;
  longEdge.StartAt(top);
  longEdge.Aim(top, bot, botRow - topRow);
  Shape s;
  const int32_t upper = midRow - topRow;
  s.maxWidth = std::abs(mid.x - (top.x + upper * longEdge.dx)) >> 16;
  int32_t y = topRow;
  auto rowsOf = [&](Edge& left, Edge& right, int32_t n) {
    if (rules.cutAtLastRow && y + n - 1 > t.clipY2) n = t.clipY2 - y + 1;
    for (int32_t k = 0; k < n; ++k, ++y) {
      row(y, left, right, s);
      left.Step(true);
      right.Step(rules.rightValuesStep);
    }
  };
  if (upper > 0) {
    shortEdge.StartAt(top);
    shortEdge.Aim(top, mid, upper);
    const bool shortLeft = shortEdge.dx < longEdge.dx;
    Edge& left = shortLeft ? shortEdge : longEdge;
    Edge& right = shortLeft ? longEdge : shortEdge;
    Gradients(s, right, left);
    rowsOf(left, right, upper);
  }
  const int32_t lower = botRow - midRow;
  if (lower > 0) {
    if (upper == 0 || rules.shortRestarts) shortEdge.StartAt(mid);
    shortEdge.Aim(mid, bot, lower);
    const bool shortLeft = shortEdge.dx > longEdge.dx;
    Edge& left = shortLeft ? shortEdge : longEdge;
    Edge& right = shortLeft ? longEdge : shortEdge;
    if (upper == 0) Gradients(s, left, right);
    rowsOf(left, right, lower);
  }
}

// --- Texels and pixels --------------------------------------------------------------------

bool WrapCapable(const Image& im) {
  return im.width == 256 && im.pitch == 256 && im.height >= 1 && im.height <= 256 &&
         (im.height & (im.height - 1)) == 0;
}

// The texture position of the W and plain loops: integer parts and 16-bit fractions, each
// fraction's carry feeding its integer. W keeps u and v as bytes of one index. A gouraud
// light is the low half of one accumulator with the u fraction (W) or the v fraction (plain),
// so its carry adds one unit to that fraction.
struct Cursor {
  bool wrap = false, lit = false;
  int32_t ui = 0, vi = 0, dui = 0, dvi = 0;
  uint32_t fu = 0, fv = 0, dfu = 0, dfv = 0;
  uint32_t light = 0, dlight = 0;  // 8.8

  Cursor(bool w, int32_t U, int32_t V, int32_t du, int32_t dv) : wrap(w) {
    fu = static_cast<uint32_t>(U) & 0xFFFF;
    fv = static_cast<uint32_t>(V) & 0xFFFF;
    dfu = static_cast<uint32_t>(du) & 0xFFFF;
    dfv = static_cast<uint32_t>(dv) & 0xFFFF;
    if (wrap) {
      // The start index is (U >> 16) + ((V >> 16) << 8): a u outside 0..255 moves v once.
      const int64_t index = int64_t{U >> 16} + int64_t{V >> 16} * 256;
      ui = static_cast<int32_t>(index & 0xFF);
      vi = static_cast<int32_t>((index >> 8) & 0xFF);
      dui = (du >> 16) & 0xFF;
      dvi = (dv >> 16) & 0xFF;
    } else {
      ui = U >> 16;
      vi = V >> 16;
      dui = du >> 16;
      dvi = dv >> 16;
    }
  }
  void Light(int32_t shade, int32_t dshade) {
    lit = true;
    light = static_cast<uint32_t>(shade >> 8) & 0xFFFF;
    dlight = static_cast<uint32_t>(dshade >> 8) & 0xFFFF;
  }
  int32_t Row() const { return static_cast<int32_t>(light >> 8); }
  void Step() {
    uint32_t lc = 0;
    if (lit) {
      light += dlight;
      lc = light >> 16;
      light &= 0xFFFF;
    }
    fv += dfv + (wrap ? 0 : lc);
    const uint32_t cv = fv >> 16;
    fv &= 0xFFFF;
    fu += dfu + (wrap ? lc : 0);
    const uint32_t cu = fu >> 16;
    fu &= 0xFFFF;
    vi += dvi + static_cast<int32_t>(cv);
    ui += dui + static_cast<int32_t>(cu);
    if (wrap) ui &= 0xFF, vi &= 0xFF;
  }
  uint8_t Texel(const Image& im) const {
    if (wrap) return im.pixels[(ui + vi * 256) & (im.height * 256 - 1)];
    return ClampedTexel(im, ui, vi);
  }
  static uint8_t ClampedTexel(const Image& im, int64_t u, int64_t v) {
    const int64_t x = std::clamp<int64_t>(u, 0, im.width - 1), y = std::clamp<int64_t>(v, 0, im.height - 1);
    return im.pixels[y * im.pitch + x];
  }
};

// Writes one textured pixel of the family.
void Put(const Target& t, const TexturedDraw& d, int32_t x, int32_t y, uint8_t texel, int32_t lightRow) {
  if ((d.mode & 2) && texel == 0) return;
  if (!Visible(t, x, y)) return;
  uint8_t& p = Pixel(t, x, y);
  switch (d.family) {
    case Family::Textured: p = texel; break;
    case Family::FlatTextured: p = d.table[texel]; break;
    case Family::GouraudTextured: p = d.table[std::min(lightRow, d.rows - 1) * 256 + texel]; break;
    case Family::Translucent: p = d.table[p * 256 + texel]; break;
  }
}

// --- Rows of the three techniques ---------------------------------------------------------

struct Span {
  int32_t first, count;
};

// First pixel (x + lead) >> 16, last pixel min(xRight, clip right) >> 16.
Span Columns(const Target& t, int32_t xLeft, int32_t xRight, int32_t lead) {
  const int32_t first = (xLeft + lead) >> 16;
  return {first, (std::min(xRight, ClipRightFixed(t)) >> 16) - first + 1};
}

// Runs n pixels from (x, y) through the cursor. The W loops of all families but the gouraud
// one step before each fetch; every other loop fetches first.
void Run(const Target& t, const TexturedDraw& d, Cursor& c, int32_t x, int32_t y, int32_t n) {
  const bool stepFirst = c.wrap && d.family != Family::GouraudTextured;
  for (int32_t k = 0; k < n; ++k) {
    if (stepFirst) c.Step();
    Put(t, d, x + k, y, c.Texel(d.image), c.Row());
    if (!stepFirst) c.Step();
  }
}

void AffineRow(const Target& t, const TexturedDraw& d, int32_t y, const Edge& l, const Edge& r, const Shape& s) {
  const int32_t bias = d.family == Family::Translucent ? 0x5FF : 0;
  const Span span = Columns(t, l.x, r.x - bias, 0xFA00);
  if (span.count < 1) return;
  const int32_t pre = 0x10000 - ((l.x + 0xFA00) & 0xFFFF);
  int32_t U = AddW(l.i[0], FixedMul(s.grad[0], pre)), V = AddW(l.i[1], FixedMul(s.grad[1], pre));
  const bool wrap = (d.mode & 1) && WrapCapable(d.image);
  if (!wrap) {
    U = std::clamp(U, 0, (d.image.width << 16) - 1);
    V = std::clamp(V, 0, (d.image.height << 16) - 1);
  }
  Cursor c(wrap, U, V, s.grad[0], s.grad[1]);
  if (d.family == Family::GouraudTextured) c.Light(l.i[2], s.grad[2]);
  Run(t, d, c, span.first, y, span.count);
}

// Step per pixel of one perspective run from its exact start and end: a full run's difference
// rounded and shifted down by 4, a shorter last run's difference times 1/n, rounded.
int32_t RunStep(float start, float end, int32_t n) {
  if (n == 16) return Round(end - start) >> 4;
  return Round((end - start) * (1.0f / static_cast<float>(n)));
}

// u and v exact at every sixteenth pixel and linear between; the last run stretched over its
// own length. The light is affine across the span.
void PerspectiveRow(const Target& t, const TexturedDraw& d, int32_t y, const Edge& l, const Edge& r,
                    const Shape& s) {
  const int32_t bias = d.family == Family::Translucent ? 0x600 : 0;
  const Span span = Columns(t, l.x, r.x - bias, 0xFA00);
  if (span.count < 1) return;
  // 1/z, u/z and v/z at the run start, and their steps per pixel over the drawn pixels.
  const float inv = 1.0f / static_cast<float>(span.count);
  float f[3], df[3];
  for (int k = 0; k < 3; ++k) f[k] = l.f[k], df[k] = (r.f[k] - l.f[k]) * inv;
  float z = 65536.0f / f[0];
  float us = f[1] * z, vs = f[2] * z;
  int32_t shade = l.i[2];
  const bool wrap = (d.mode & 1) && WrapCapable(d.image);
  for (int32_t x = span.first, left = span.count; left > 0;) {
    const int32_t n = std::min(left, 16);
    for (int k = 0; k < 3; ++k) f[k] += static_cast<float>(n) * df[k];
    z = 65536.0f / f[0];
    const float ue = f[1] * z, ve = f[2] * z;
    const int32_t du = RunStep(us, ue, n), dv = RunStep(vs, ve, n);
    Cursor c(wrap, Round(us), Round(vs), du, dv);
    if (d.family == Family::GouraudTextured) c.Light(shade, s.grad[2]);
    Run(t, d, c, x, y, n);
    shade = AddW(shade, MulW(n, s.grad[2]));
    x += n;
    left -= n;
    us = ue;
    vs = ve;
  }
}

// Pixel k of the row shows the texel k table steps from the one under the left edge: the
// table's entry k stands for ((k du/dx) >> 16, (k dv/dx) >> 16) texels.
void OffsetRow(const Target& t, const TexturedDraw& d, int32_t y, const Edge& l, const Edge& r, const Shape& s) {
  const int32_t lead = d.family == Family::Textured ? 1 : 0xFA00;
  const int32_t bias = d.family == Family::Translucent ? 0x600 : 0;
  const Span span = Columns(t, l.x, r.x - bias, lead);
  const int32_t u = l.i[0] >> 16, v = l.i[1] >> 16;
  for (int32_t k = 0; k < span.count; ++k) {
    const int64_t du = (int64_t{k} * s.grad[0]) >> 16, dv = (int64_t{k} * s.grad[1]) >> 16;
    const int32_t light = AddW(l.i[2], MulW(k, s.grad[2]));
    Put(t, d, span.first + k, y, Cursor::ClampedTexel(d.image, u + du, v + dv), (light >> 16) & 0xFF);
  }
}

}  // namespace

void DrawTextured(const Target& target, const OV_Triangle& tri, const TexturedDraw& draw) {
  Walk(target, tri, {}, [&](int32_t y, Edge& l, Edge& r, const Shape& s) {
    switch (draw.technique) {
      case Technique::Affine: AffineRow(target, draw, y, l, r, s); break;
      case Technique::Perspective: PerspectiveRow(target, draw, y, l, r, s); break;
      case Technique::Offset: OffsetRow(target, draw, y, l, r, s); break;
    }
  });
}

// Rows ordered by row, no sub-pixel lead on the left, the right edge lowered to the clip's
// right end for good whenever it passes it.
void DrawFlat(const Target& target, const OV_Triangle& tri, uint8_t colour) {
  WalkRules rules;
  rules.orderByRow = true;
  rules.shortRestarts = true;
  Walk(target, tri, rules, [&](int32_t y, Edge& l, Edge& r, const Shape&) {
    r.x = std::min(r.x, ClipRightFixed(target));
    for (int32_t x = l.x >> 16; x <= r.x >> 16; ++x)
      if (Visible(target, x, y)) Pixel(target, x, y) = colour;
  });
}

// The colour is the integer part of the left edge's shade plus k steps of one gradient.
void DrawGouraud(const Target& target, const OV_Triangle& tri) {
  WalkRules rules;
  rules.rightValuesStep = false;
  Walk(target, tri, rules, [&](int32_t y, Edge& l, Edge& r, const Shape& s) {
    const Span span = Columns(target, l.x, r.x, 0xFA00);
    for (int32_t k = 0; k < span.count; ++k) {
      const int32_t c = AddW(l.i[2], MulW(k, s.grad[2]));
      if (Visible(target, span.first + k, y)) Pixel(target, span.first + k, y) = static_cast<uint8_t>(c >> 16);
    }
  });
}

// Columns (xLeft >> 16) + 1 to xRight >> 16 re-mapped; no cut at the clip's last row.
void DrawSourceTransform(const Target& target, const OV_Triangle& tri, const uint8_t* table) {
  WalkRules rules;
  rules.cutAtLastRow = false;
  rules.shortRestarts = true;
  Walk(target, tri, rules, [&](int32_t y, Edge& l, Edge& r, const Shape&) {
    for (int32_t x = (l.x >> 16) + 1; x <= r.x >> 16; ++x)
      if (Visible(target, x, y)) Pixel(target, x, y) = table[Pixel(target, x, y)];
  });
}

}  // namespace ref
