// Rasterizer throughput beside plain C++ loops doing the same per-pixel work (the same texel,
// shade-row, shade-table and screen reads and one store per pixel).
//
// Span/...: the renderer's span drivers over 200 rows of about 240 pixels, per family x
// technique (affine, perspective runs of 16) x addressing (plain, W), and the clamped plain
// path (runs crossing the texture's right edge). Large/... and Small8x8/...: whole triangles
// through the setups, beside a plain triangle fill (an edge walk calling the same plain span
// loops). Counter "ratio" = renderer time / plain-loop time, both timed in the same
// iterations; compare ratios, never absolute times, on a busy machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <xmmintrin.h>

#include "ddraw/ovglobal.h"
#include "render/ov_raster.h"
#include "render/ov_spandrivers.h"

namespace {

// Both pages are 640x480 with a pitch of kW bytes, so a span or triangle row y starts at page + y
// * kW.
constexpr int kW = 640, kH = 480;
// Highest shade row the Gouraud plain loop may index in the 256-row table.
constexpr int kMaxRow = 255;

// Holds everything the benchmarks share: the renderer writes page and the plain loops write
// plainPage, so the translucent loops, which read the screen byte, each read only their own side's
// output.
struct World {
  std::vector<uint8_t> page = std::vector<uint8_t>(kW * kH, 0);
  std::vector<uint8_t> plainPage = std::vector<uint8_t>(kW * kH, 0);
  std::vector<uint8_t> texture = std::vector<uint8_t>(256 * 256);
  std::vector<uint8_t> table = std::vector<uint8_t>(256 * 256);
  OV_TexImage image{};
  // Fills the texture and table with fixed patterns and points the renderer's target and clip at
  // the whole of page before any benchmark runs.
  World() {
    for (int i = 0; i < 256 * 256; ++i) {
      texture[i] = static_cast<uint8_t>((i * 7) ^ (i >> 8));
      table[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
    }
    // The texture is 256 by 256 with a pitch of 256, which is what the wrap addressing in PlainRun
    // relies on.
    image = {texture.data(), 256, 256, 256};
    OV_SetRasterTarget(page.data(), kW, kW, kH);
    OV_SetRasterClip(0, 0, kW - 1, kH - 1);
    OV_FrontToBack = 0;
  }
};

// Built on first use and shared by every benchmark, so the raster target is set before anything
// draws.
World& TheWorld() {
  static World w;
  return w;
}

// ---- Plain loops -------------------------------------------------------------------------

enum class Fam { Textured, Flat, Gouraud, Translucent };

// What a plain loop reads per pixel; lastColumn and lastRow are used only by the clamped
// addressing.
struct PlainState {
  const uint8_t* tex;
  int32_t pitch, lastColumn, lastRow;
  const uint8_t* table;
};

// Stores one pixel. Textured stores the texel, Flat looks it up in one shade row, Gouraud picks
// the row from the integer part of shade (shade 0x00023A00 gives row 2, so table[2 * 256 + t]),
// and Translucent indexes by the current screen byte times 256 plus the texel.
template <Fam f>
inline void Put(uint8_t* d, uint8_t t, const uint8_t* table, int32_t shade) {
  if constexpr (f == Fam::Textured) *d = t;
  else if constexpr (f == Fam::Flat) *d = table[t];
  else if constexpr (f == Fam::Gouraud) *d = table[std::min((shade >> 16) & 0xFF, kMaxRow) * 256 + t];
  else *d = table[*d * 256 + t];
}

enum class Addr { Plain, Wrap, Clamp };

// Steps u, v and shade in 16.16 fixed point over n pixels. Plain addressing is row (v >> 16) times
// pitch plus column u >> 16 with no bounds check. Wrap keeps the low 8 bits of each integer part,
// so u 0x01058000 with v 0x00030000 reads texel 0x0305. Clamp pins both to the texture's last row
// and column.
template <Fam f, Addr a>
inline void PlainRun(const PlainState& s, uint8_t* d, int32_t n, int32_t u, int32_t v, int32_t du, int32_t dv,
                     int32_t shade, int32_t dshade) {
  for (int32_t i = 0; i < n; ++i) {
    uint8_t t;
    if constexpr (a == Addr::Plain) t = s.tex[(v >> 16) * s.pitch + (u >> 16)];
    else if constexpr (a == Addr::Wrap) t = s.tex[((v >> 8) & 0xFF00) | ((u >> 16) & 0xFF)];
    else t = s.tex[std::clamp(v >> 16, 0, s.lastRow) * s.pitch + std::clamp(u >> 16, 0, s.lastColumn)];
    Put<f>(d + i, t, s.table, shade);
    u += du;
    v += dv;
    shade += dshade;
  }
}

// xLeft and xRight are 16.16 screen positions; u, v and shade are the values at xLeft, stepped per
// pixel by du, dv and dshade.
struct Span {
  int32_t y, xLeft, xRight, u, v, du, dv, shade, dshade;
  float w[2], uw[2], vw[2];  // perspective: 1/z, u/z, v/z at both ends (u, v in texels)
};

template <Fam f, Addr a>
inline void PlainAffine(const PlainState& s, uint8_t* row, const Span& sp) {
  // Adding 0xFA00 before the shift picks the first column drawn: a left edge at 20.0 (0x140000)
  // becomes 0x14FA00 and gives column 20, a fraction up to 0x05FF still gives 20, and 0x140600
  // reaches 0x150000 and gives column 21.
  const int32_t xs = sp.xLeft + 0xFA00;
  const int32_t L = xs >> 16, n = (sp.xRight >> 16) - L + 1;
  // An edge pair that covers no pixel centre gives n of zero or less and draws nothing.
  if (n < 1) return;
  // p is the distance from xLeft to the first column drawn, and u and v are pre-stepped by it. For
  // xLeft 20.0, p is 0x600 and du 0xE123 adds 0xE123 * 0x600 >> 16 = 1350. The 64-bit product
  // keeps du * p from overflowing.
  const int32_t p = 0x10000 - (xs & 0xFFFF);
  const int32_t u = sp.u + static_cast<int32_t>((static_cast<int64_t>(sp.du) * p) >> 16);
  const int32_t v = sp.v + static_cast<int32_t>((static_cast<int64_t>(sp.dv) * p) >> 16);
  PlainRun<f, a>(s, row + L, n, u, v, sp.du, sp.dv, sp.shade, sp.dshade);
}

// Nearest integer by the current rounding mode (in range by construction here).
inline int32_t Round(float f) { return _mm_cvtss_si32(_mm_set_ss(f)); }

template <Fam f, Addr a>
inline void PlainPersp(const PlainState& s, uint8_t* row, const Span& sp) {
  // Picks the same first column and count as PlainAffine, but u and v come from the perspective
  // values, not from a pre-step.
  const int32_t L = (sp.xLeft + 0xFA00) >> 16, count = (sp.xRight >> 16) - L + 1;
  if (count < 1) return;
  // The per-pixel steps of 1/z, u/z and v/z are spread over count pixels, so after the last run
  // they land on the right-end values.
  const float inv = 1.0f / static_cast<float>(count);
  const float dw = (sp.w[1] - sp.w[0]) * inv, duw = (sp.uw[1] - sp.uw[0]) * inv, dvw = (sp.vw[1] - sp.vw[0]) * inv;
  float w = sp.w[0], uw = sp.uw[0], vw = sp.vw[0];
  // Dividing 65536 by w makes us and vs come out as 16.16 fixed-point texel positions held in
  // floats.
  float z = 65536.0f / w;
  float us = uw * z, vs = vw * z;
  int32_t shade = sp.shade;
  uint8_t* d = row + L;
  // The span is cut into runs of up to 16 pixels. Only each run's end is found by a true
  // perspective divide; inside a run u and v step linearly.
  for (int32_t r = count; r > 0;) {
    const int32_t n = std::min(r, 16);
    const float fn = static_cast<float>(n);
    w += fn * dw;
    uw += fn * duw;
    vw += fn * dvw;
    z = 65536.0f / w;
    const float ue = uw * z, ve = vw * z;
    int32_t du, dv;
    // A full run divides the run's change by 16 with a shift. A shorter tail multiplies by 1 / n,
    // so a 5-pixel tail uses 0.2.
    if (n == 16) {
      du = Round(ue - us) >> 4;
      dv = Round(ve - vs) >> 4;
    } else {
      const float ir = 1.0f / fn;
      du = Round((ue - us) * ir);
      dv = Round((ve - vs) * ir);
    }
    // Each run starts from the rounded exact value at its left end, so rounding in du and dv does
    // not carry from one run into the next.
    PlainRun<f, a>(s, d, n, Round(us), Round(vs), du, dv,
                   shade, sp.dshade);
    d += n;
    r -= n;
    us = ue;
    vs = ve;
    // Shade stays affine over the whole span; it advances by the n pixels just drawn.
    shade += n * sp.dshade;
  }
}

// The plain loops read the same texture pixels and pitch as the renderer; lastColumn and lastRow
// are 255 here.
PlainState PlainOf(const uint8_t* table) {
  const OV_TexImage& i = TheWorld().image;
  return {i.pixels, i.pitch, i.width - 1, i.height - 1, table};
}

using Timer = std::chrono::steady_clock;

double Seconds(Timer::time_point a, Timer::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Times project() and plain() alternately each iteration; reports pixels/s of the renderer
// and the ratio of the two sums.
void RunPair(benchmark::State& state, int64_t pixels, const std::function<void()>& project,
             const std::function<void()>& plain, int64_t triangles = 0) {
  // tp sums the renderer's time and tq the plain loop's time, both over the same iterations.
  double tp = 0, tq = 0;
  int64_t rounds = 0;
  for (auto _ : state) {
    const auto t0 = Timer::now();
    project();
    // ClobberMemory makes the compiler treat memory as read and written here, so the stores are
    // not moved past the next clock read.
    benchmark::ClobberMemory();
    const auto t1 = Timer::now();
    plain();
    benchmark::ClobberMemory();
    const auto t2 = Timer::now();
    tp += Seconds(t0, t1);
    tq += Seconds(t1, t2);
    ++rounds;
  }
  // The pixel rate uses only the renderer's time. A zero sum reports 0 instead of dividing by
  // zero.
  state.counters["pixels/s"] = tp > 0 ? static_cast<double>(rounds * pixels) / tp : 0.0;
  if (triangles) state.counters["triangles/s"] = tp > 0 ? static_cast<double>(rounds * triangles) / tp : 0.0;
  // A ratio above 1 means the renderer was slower: 3 ms against 2 ms gives 1.5.
  state.counters["ratio"] = tq > 0 ? tp / tq : 0.0;
}

// ---- Span benchmarks ---------------------------------------------------------------------

// 200 rows of about 240 pixels; clamped: u starts near the right edge and runs past it.
std::vector<Span> Spans(bool clamped) {
  // Rows go to screen y 0, 2, ..., 398. Left edges run from 20.0 to about 30.1 and spans are 240
  // to about 243 pixels wide, so each span stays inside the 640-pixel page.
  std::vector<Span> out;
  for (int y = 0; y < 200; ++y) {
    Span s{};
    s.y = y * 2;
    s.xLeft = (20 << 16) + y * 3331;
    s.xRight = s.xLeft + (240 << 16) + y * 977;
    // du is about 0.88 texels per pixel, so about 243 pixels add roughly 214 texels. Plain spans
    // start u at 3 to 15.5 and stay under column 256, while clamped spans start at 200 to 212.5
    // and run well past the right edge. v stays under about 194 in both.
    s.u = clamped ? (200 << 16) + y * 4111 : (3 << 16) + y * 4111;
    s.v = (10 << 16) + y * 40000;
    s.du = 0xE123;
    s.dv = 0x3456 + y * 17;
    s.shade = (2 << 16) + y * 300;
    s.dshade = 0x0C40;
    // w falls to 0.6 of its left value across the span, and u/z and v/z are formed from the affine
    // end values, so a perspective divide gives back u0, v0 at the left end and u1, v1 at the
    // right.
    const float w0 = 1.0f / (1.0f + y * 0.01f), w1 = w0 * 0.6f;
    const float u0 = s.u / 65536.0f, v0 = s.v / 65536.0f;
    const float u1 = u0 + 240 * (s.du / 65536.0f), v1 = v0 + 240 * (s.dv / 65536.0f);
    s.w[0] = w0, s.w[1] = w1;
    s.uw[0] = u0 * w0, s.uw[1] = u1 * w1;
    s.vw[0] = v0 * w0, s.vw[1] = v1 * w1;
    out.push_back(s);
  }
  return out;
}

// Counts pixels with the same first-column and count formula as the plain span loops; empty spans
// count 0.
int64_t SpanPixels(const std::vector<Span>& spans) {
  int64_t n = 0;
  for (const Span& s : spans) n += std::max(0, (s.xRight >> 16) - ((s.xLeft + 0xFA00) >> 16) + 1);
  return n;
}

// Sets the triangle state the named drivers read (texture, tables, masks) by drawing one
// small triangle of the family in the texture mode.
void Prime(Fam f, int mode) {
  // The texture mode is set first, then one small triangle of the family is drawn into page rows 1
  // to 5. Flat gets shade row 5 and Gouraud the full table with 256, matching TableOf and
  // TriCases.
  World& w = TheWorld();
  OV_TextureMode = mode;
  OV_Triangle t{};
  t.v[0].x = 1 << 16, t.v[0].y = 1 << 16;
  t.v[1].x = 5 << 16, t.v[1].y = 1 << 16;
  t.v[2].x = 1 << 16, t.v[2].y = 5 << 16;
  for (auto& v : t.v) v.invZ = 1.0f;
  const uint8_t* row = w.table.data() + 5 * 256;
  switch (f) {
    case Fam::Textured: OV_TriTextured(&t, &w.image); break;
    case Fam::Flat: OV_TriFlatTextured(&t, &w.image, row); break;
    case Fam::Gouraud: OV_TriGouraudTextured(&t, &w.image, w.table.data(), 256); break;
    case Fam::Translucent: OV_TriTranslucent(&t, &w.image, w.table.data()); break;
  }
}

// Flat reads a single row, row 5 of the table; the other families index the whole table
// themselves.
const uint8_t* TableOf(Fam f) {
  World& w = TheWorld();
  return f == Fam::Flat ? w.table.data() + 5 * 256 : w.table.data();
}

using SpanCall = void (*)(uint8_t*, const Span&);

// Draws onto plainPage, the same rows the renderer's side draws on page.
template <Fam f, Addr a, bool persp>
void PlainSpans(const std::vector<Span>& spans) {
  World& w = TheWorld();
  const PlainState s = PlainOf(TableOf(f));
  for (const Span& sp : spans) {
    uint8_t* row = w.plainPage.data() + sp.y * kW;
    if constexpr (persp) PlainPersp<f, a>(s, row, sp);
    else PlainAffine<f, a>(s, row, sp);
  }
}

// These macros adapt a Span to each driver's argument list; the Gouraud forms also pass shade and
// dshade.
#define AFFINE_CALL(Name) [](uint8_t* r, const Span& s) { Name(r, s.xLeft, s.xRight, s.u, s.v, s.du, s.dv); }
#define AFFINE_G_CALL(Name) \
  [](uint8_t* r, const Span& s) { Name(r, s.xLeft, s.xRight, s.u, s.v, s.shade, s.du, s.dv, s.dshade); }
#define PERSP_CALL(Name) \
  [](uint8_t* r, const Span& s) { Name(r, s.xLeft, s.xRight, s.w[0], s.uw[0], s.vw[0], s.w[1], s.uw[1], s.vw[1]); }
#define PERSP_G_CALL(Name)                                                                                     \
  [](uint8_t* r, const Span& s) {                                                                              \
    Name(r, s.xLeft, s.xRight, s.w[0], s.uw[0], s.vw[0], s.w[1], s.uw[1], s.vw[1], s.shade, s.dshade);         \
  }

// One span benchmark: the driver, the plain loop it is compared with, and the mode and spans Prime
// and Spans need.
struct SpanCase {
  std::string name;
  Fam fam;
  int mode;
  bool clamped;
  SpanCall call;
  void (*plain)(const std::vector<Span>&);
};

// Five cases per family. Mode 0 pairs with plain addressing and mode 1 with the W drivers and wrap
// addressing. The clamped case reuses the plain affine driver on clamped spans, against the Clamp
// loop.
#define FAMILY_CASES(FamName, fam, AC, PC)                                                                          \
  {"Span/" #FamName "/affine/plain", fam, 0, false, AC(OV_Span##FamName), &PlainSpans<fam, Addr::Plain, false>},   \
      {"Span/" #FamName "/affine/W", fam, 1, false, AC(OV_SpanW##FamName), &PlainSpans<fam, Addr::Wrap, false>},   \
      {"Span/" #FamName "/perspective/plain", fam, 0, false, PC(OV_SpanP##FamName),                               \
       &PlainSpans<fam, Addr::Plain, true>},                                                                       \
      {"Span/" #FamName "/perspective/W", fam, 1, false, PC(OV_SpanPW##FamName), &PlainSpans<fam, Addr::Wrap, true>}, \
      {"Span/" #FamName "/affine/clamped", fam, 0, true, AC(OV_Span##FamName), &PlainSpans<fam, Addr::Clamp, false>}

std::vector<SpanCase> SpanCases() {
  return {FAMILY_CASES(Textured, Fam::Textured, AFFINE_CALL, PERSP_CALL),
          FAMILY_CASES(FlatTextured, Fam::Flat, AFFINE_CALL, PERSP_CALL),
          FAMILY_CASES(GouraudTextured, Fam::Gouraud, AFFINE_G_CALL, PERSP_G_CALL),
          FAMILY_CASES(Translucent, Fam::Translucent, AFFINE_CALL, PERSP_CALL)};
}

// Priming happens before timing, so the state drawing a triangle leaves behind is in place when
// the drivers run.
void RunSpans(benchmark::State& state, const SpanCase& c) {
  const std::vector<Span> spans = Spans(c.clamped);
  Prime(c.fam, c.mode);
  World& w = TheWorld();
  RunPair(
      state, SpanPixels(spans),
      [&] {
        for (const Span& s : spans) c.call(w.page.data() + s.y * kW, s);
      },
      [&] { c.plain(spans); });
}

// ---- Triangle benchmarks -----------------------------------------------------------------

OV_ScreenVertex V(double x, double y, double u, double v, double shade, float invZ) {
  OV_ScreenVertex s{};
  s.x = static_cast<int32_t>(x * 65536);
  s.y = static_cast<int32_t>(y * 65536);
  s.u = static_cast<int32_t>(u * 65536);
  s.v = static_cast<int32_t>(v * 65536);
  s.shade = static_cast<int32_t>(shade * 65536);
  s.invZ = invZ;
  return s;
}

// A large triangle (about 90,000 pixels) mapped over the texture, with perspective.
std::vector<OV_Triangle> Large() {
  OV_Triangle t{};
  // invZ falls from 1 to 0.25 across the vertices, so perspective and affine mapping differ
  // visibly; u and v stay within 0 to 250.
  t.v[0] = V(20.3, 10.7, 0, 0, 2.0, 1.0f);
  t.v[1] = V(620.6, 60.2, 250, 10, 12.0, 0.5f);
  t.v[2] = V(90.1, 470.4, 20, 240, 30.0, 0.25f);
  return {t};
}

// 8x8 triangles tiled over the page.
std::vector<OV_Triangle> Small() {
  std::vector<OV_Triangle> out;
  // A step of 9 leaves a one-pixel gap, so the triangles never overlap: 53 rows times 71 columns
  // gives 3763 triangles.
  for (int y = 0; y + 8 < kH; y += 9)
    for (int x = 0; x + 8 < kW; x += 9) {
      OV_Triangle t{};
      t.v[0] = V(x + 0.2, y + 0.3, 0, 0, 1.0, 1.0f);
      t.v[1] = V(x + 8.1, y + 0.4, 8, 0, 5.0, 1.0f);
      t.v[2] = V(x + 0.3, y + 8.2, 0, 8, 9.0, 1.0f);
      out.push_back(t);
    }
  return out;
}

// Plain triangle fill: the edges walked in 16.16 (float for the perspective values), the
// u, v and shade gradients once per triangle, one plain span per row.
template <Fam f, Addr a, bool persp>
void PlainTriangle(const PlainState& s, uint8_t* page, const OV_Triangle& tri) {
  // The vertices are sorted by y. Rows run from the top vertex's integer row up to, but not
  // including, the bottom one's.
  const OV_ScreenVertex* p[3] = {&tri.v[0], &tri.v[1], &tri.v[2]};
  std::sort(p, p + 3, [](const OV_ScreenVertex* m, const OV_ScreenVertex* n) { return m->y < n->y; });
  const int32_t y0 = p[0]->y >> 16, y1 = p[1]->y >> 16, y2 = p[2]->y >> 16;
  // A triangle whose vertices all fall in one integer row draws nothing.
  if (y2 == y0) return;
  struct E {
    int64_t x, dx;
    double w, uw, vw, dw, duw, dvw;
    int64_t u, v, sh, du, dv, dsh;
  };
  auto edge = [](const OV_ScreenVertex& m, const OV_ScreenVertex& n, int32_t rows) {
    E e{};
    // Each edge steps once per row. The differences are taken in 64 bits so that large 16.16
    // values cannot overflow.
    e.x = m.x, e.dx = (static_cast<int64_t>(n.x) - m.x) / rows;
    e.u = m.u, e.du = (static_cast<int64_t>(n.u) - m.u) / rows;
    e.v = m.v, e.dv = (static_cast<int64_t>(n.v) - m.v) / rows;
    e.sh = m.shade, e.dsh = (static_cast<int64_t>(n.shade) - m.shade) / rows;
    e.w = m.invZ, e.dw = (n.invZ - m.invZ) / rows;
    e.uw = m.u / 65536.0 * m.invZ, e.duw = (n.u / 65536.0 * n.invZ - e.uw) / rows;
    e.vw = m.v / 65536.0 * m.invZ, e.dvw = (n.v / 65536.0 * n.invZ - e.vw) / rows;
    return e;
  };
  // Gradients per pixel from the triangle's plane.
  const double ax = p[1]->x - p[0]->x, ay = p[1]->y - p[0]->y, bx = p[2]->x - p[0]->x, by = p[2]->y - p[0]->y;
  // Collinear vertices give det 0, which would make every gradient a division by zero.
  const double det = ax * by - bx * ay;
  if (det == 0) return;
  auto grad = [&](double a0, double a1, double a2) {
    // The x-derivative of an attribute from the triangle's plane. The raw 16.16 units cancel to
    // attribute per pixel, and multiplying by 65536 gives a 16.16 step.
    return static_cast<int32_t>(((a1 - a0) * by - (a2 - a0) * ay) / det * 65536.0);
  };
  const int32_t du = grad(p[0]->u, p[1]->u, p[2]->u), dv = grad(p[0]->v, p[1]->v, p[2]->v);
  const int32_t dsh = grad(p[0]->shade, p[1]->shade, p[2]->shade);
  E lng = edge(*p[0], *p[2], y2 - y0);
  auto rows = [&](E& sh, int32_t from, int32_t to) {
    for (int32_t y = from; y < to; ++y) {
      // The edge whose x lies further left at the next row is the left edge; when both start at
      // the same x, the smaller slope wins.
      const bool shortLeft = sh.x + sh.dx < lng.x + lng.dx || (sh.x == lng.x && sh.dx < lng.dx);
      const E& l = shortLeft ? sh : lng;
      const E& r = shortLeft ? lng : sh;
      Span sp{};
      sp.y = y;
      sp.xLeft = static_cast<int32_t>(l.x), sp.xRight = static_cast<int32_t>(r.x);
      sp.u = static_cast<int32_t>(l.u), sp.v = static_cast<int32_t>(l.v), sp.du = du, sp.dv = dv;
      sp.shade = static_cast<int32_t>(l.sh), sp.dshade = dsh;
      sp.w[0] = static_cast<float>(l.w), sp.w[1] = static_cast<float>(r.w);
      sp.uw[0] = static_cast<float>(l.uw), sp.uw[1] = static_cast<float>(r.uw);
      sp.vw[0] = static_cast<float>(l.vw), sp.vw[1] = static_cast<float>(r.vw);
      // Rows outside the page are not drawn, but both edges still advance through them.
      if (y >= 0 && y < kH) {
        if constexpr (persp) PlainPersp<f, a>(s, page + y * kW, sp);
        else PlainAffine<f, a>(s, page + y * kW, sp);
      }
      for (E* e : {&sh, &lng}) {
        e->x += e->dx, e->u += e->du, e->v += e->dv, e->sh += e->dsh;
        e->w += e->dw, e->uw += e->duw, e->vw += e->dvw;
      }
    }
  };
  // The top half runs from p0 to p1 and the bottom half from p1 to p2, while the long edge lng
  // keeps stepping across both halves.
  if (y1 > y0) {
    E top = edge(*p[0], *p[1], y1 - y0);
    rows(top, y0, y1);
  }
  if (y2 > y1) {
    E bot = edge(*p[1], *p[2], y2 - y1);
    rows(bot, y1, y2);
  }
}

using Draw = std::function<void(OV_Triangle*)>;

// Counts the pixels the triangles write (they do not overlap; on a cleared page, with a
// texture and tables free of zeros).
int64_t PixelsOf(std::vector<OV_Triangle> tris, const Draw& draw) {
  World& w = TheWorld();
  // Zero texels and table entries are raised to 1 for the count, so every written pixel is
  // non-zero on the cleared page, and both arrays are restored before counting.
  std::memset(w.page.data(), 0, w.page.size());
  std::vector<uint8_t> saved = w.texture, savedTable = w.table;
  for (auto& t : w.texture) t = t ? t : 1;
  for (auto& t : w.table) t = t ? t : 1;
  for (OV_Triangle& t : tris) draw(&t);
  w.texture = saved;
  w.table = savedTable;
  int64_t n = 0;
  for (uint8_t p : w.page) n += p != 0;
  return n;
}

struct TriCase {
  std::string name;
  int mode;
  Draw draw;
  void (*plain)(const PlainState&, uint8_t*, const OV_Triangle&);
  Fam fam;
};

// The mode is set before PixelsOf, so the pixel count comes from the same mode that is timed.
void RunTriangles(benchmark::State& state, const TriCase& c, std::vector<OV_Triangle> tris) {
  OV_TextureMode = c.mode;
  const int64_t pixels = PixelsOf(tris, c.draw);
  World& w = TheWorld();
  const PlainState s = PlainOf(TableOf(c.fam));
  RunPair(
      state, pixels,
      [&] {
        for (OV_Triangle& t : tris) c.draw(&t);
      },
      [&] {
        // Cases with no plain loop time only the renderer, and their meaningless ratio is removed
        // afterwards.
        if (c.plain)
          for (const OV_Triangle& t : tris) c.plain(s, w.plainPage.data(), t);
      },
      static_cast<int64_t>(tris.size()));
  if (!c.plain) state.counters.erase("ratio");
}

std::vector<TriCase> TriCases() {
  World& w = TheWorld();
  const OV_TexImage* img = &w.image;
  const uint8_t* table = w.table.data();
  const uint8_t* row = table + 5 * 256;
  std::vector<TriCase> cases;
  // wrap is mode & 1, so W and XW compare against wrap addressing while plain and X compare
  // against plain addressing.
  const char* modes[] = {"plain", "W", "X", "XW"};
  for (int mode = 0; mode < 4; ++mode) {
    const std::string m = modes[mode];
    const bool wrap = mode & 1;
#define PLAIN_TRI(fam, persp) \
  (wrap ? &PlainTriangle<fam, Addr::Wrap, persp> : &PlainTriangle<fam, Addr::Plain, persp>)
    cases.push_back({"Textured/affine/" + m, mode, [=](OV_Triangle* t) { OV_TriTextured(t, img); },
                     PLAIN_TRI(Fam::Textured, false), Fam::Textured});
    cases.push_back({"Textured/perspective/" + m, mode, [=](OV_Triangle* t) { OV_TriPTextured(t, img); },
                     PLAIN_TRI(Fam::Textured, true), Fam::Textured});
    cases.push_back({"FlatTextured/affine/" + m, mode, [=](OV_Triangle* t) { OV_TriFlatTextured(t, img, row); },
                     PLAIN_TRI(Fam::Flat, false), Fam::Flat});
    cases.push_back({"FlatTextured/perspective/" + m, mode,
                     [=](OV_Triangle* t) { OV_TriPFlatTextured(t, img, row); }, PLAIN_TRI(Fam::Flat, true),
                     Fam::Flat});
    cases.push_back({"GouraudTextured/affine/" + m, mode,
                     [=](OV_Triangle* t) { OV_TriGouraudTextured(t, img, table, 256); },
                     PLAIN_TRI(Fam::Gouraud, false), Fam::Gouraud});
    cases.push_back({"GouraudTextured/perspective/" + m, mode,
                     [=](OV_Triangle* t) { OV_TriPGouraudTextured(t, img, table, 256); },
                     PLAIN_TRI(Fam::Gouraud, true), Fam::Gouraud});
    cases.push_back({"Translucent/affine/" + m, mode, [=](OV_Triangle* t) { OV_TriTranslucent(t, img, table); },
                     PLAIN_TRI(Fam::Translucent, false), Fam::Translucent});
    cases.push_back({"Translucent/perspective/" + m, mode,
                     [=](OV_Triangle* t) { OV_TriPTranslucent(t, img, table); }, PLAIN_TRI(Fam::Translucent, true),
                     Fam::Translucent});
#undef PLAIN_TRI
    // The offset triangles are registered only for the plain and X modes, and none has a plain
    // loop.
    if (mode == 0 || mode == 2) {
      cases.push_back({"Textured/offset/" + m, mode, [=](OV_Triangle* t) { OV_TriLTextured(t, img); }, nullptr,
                       Fam::Textured});
      cases.push_back({"FlatTextured/offset/" + m, mode, [=](OV_Triangle* t) { OV_TriLFlatTextured(t, img, row); },
                       nullptr, Fam::Flat});
      cases.push_back({"GouraudTextured/offset/" + m, mode,
                       [=](OV_Triangle* t) { OV_TriLGouraudTextured(t, img, table, 256); }, nullptr, Fam::Gouraud});
      cases.push_back({"Translucent/offset/" + m, mode, [=](OV_Triangle* t) { OV_TriLTranslucent(t, img, table); },
                       nullptr, Fam::Translucent});
    }
  }
  // These cases never use fam except to pick a table for a plain loop they do not have.
  cases.push_back({"Flat", 0, [](OV_Triangle* t) { OV_TriFlat(t, 77); }, nullptr, Fam::Textured});
  cases.push_back({"Gouraud", 0, [](OV_Triangle* t) { OV_TriGouraud(t); }, nullptr, Fam::Textured});
  cases.push_back({"SourceTransform", 0, [=](OV_Triangle* t) { OV_TriSourceTransform(t, table); }, nullptr,
                   Fam::Textured});
  return cases;
}

// Registration happens during static initialisation. Each triangle case is registered twice, once
// as Large/ and once as Small8x8/, and each run builds its own triangle list.
const bool registered = [] {
  for (const SpanCase& c : SpanCases())
    benchmark::RegisterBenchmark(c.name.c_str(), [c](benchmark::State& state) { RunSpans(state, c); });
  for (const TriCase& c : TriCases()) {
    for (int size = 0; size < 2; ++size) {
      const std::string name = (size ? "Small8x8/" : "Large/") + c.name;
      benchmark::RegisterBenchmark(name.c_str(), [c, size](benchmark::State& state) {
        RunTriangles(state, c, size ? Small() : Large());
      });
    }
  }
  return true;
}();

}  // namespace
