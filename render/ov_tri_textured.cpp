// The textured setups of all four pixel families (textured, flat-textured, gouraud-
// textured, translucent) in the three techniques, their named span drivers and their
// coverage forms. The families share one procedure per technique; they differ in the
// loop's pixel operation, the lookup table and, for the translucent one, the right edge.
#include <algorithm>
#include <cstdlib>
#include <type_traits>

#include "engine/ov_state.h"
#include "render/ov_drivers_impl.h"
#include "render/ov_raster.h"
#include "render/ov_spandrivers.h"
#include "render/ov_textured_setup.h"

using ov_raster::Edge;
using ov_raster::g;
using ov_raster::Gradient;
using ov_raster::Proof;
using ov_raster::SetTable;
using ov_raster::TableReady;
using ov_raster::Values;
using ov_span::Op;

namespace {

// Multiplying the vertices' integer u and v by this turns them into floats near their fixed-point
// value divided by 65536, so that a u of 0x30000 loads as about 3.0 before the 1/z factor.
constexpr float kTexelScale = 1.5258791e-05f;  // one unit in the last place above 2^-16


// The mode's driver (W, X), what is known of the texture's W addressing and the coverage
// mode are template arguments, so that each row runs its span body inline, with no call
// and no per-row test of the texture on the way.
template <Op op, bool wrap, bool X, bool cover, ov_raster::WrapKnown known>
struct AffineTech {
  // Affine edges carry u in i[0] and v in i[1]; the gouraud-textured family adds its shade as
  // i[2].
  static constexpr int NI = op == Op::Gouraud ? 3 : 2;
  // The affine technique steps only integers along the edges, so no float values are carried.
  static constexpr int NF = 0;
  // The row rule turns an edge's x into a span's first and last column; it depends on both the
  // pixel operation and the technique.
  static constexpr OV_RowRule kRule = ov_raster::RowRule(op, ov_raster::Technique::Affine);
  using E = Edge<NI, NF>;
  const OV_TexImage* image;
  // Per-pixel steps of u, v and shade, written by Gradients and passed to each span of the
  // triangle.
  int32_t du = 0, dv = 0, ds = 0;
  ov_raster::SpanContext ctx;  // set by Begin

  OV_SPAN_INLINE Values<NI, NF> Load(const OV_ScreenVertex& s) const { return ov_raster::LoadUV<NI>(s); }
  OV_SPAN_INLINE bool Begin() {
    // DrawMode pairs W only with Full or Masked, so in practice this equals wrap; the known test
    // still keeps the plain instantiations from asking BeginTexture for wrap support.
    constexpr bool wrapCapable = wrap && known != ov_raster::WrapKnown::No;
    // Either failure leaves the globals below untouched and reports that nothing is to be drawn.
    if (!TableReady(op) || !ov_raster::BeginTexture<wrapCapable>(image)) return false;
    // A W-capable image is 256 wide; the full one 256 high too.
    const int32_t w = wrapCapable ? 256 : static_cast<int16_t>(image->width);
    // A Full image is known to be 256 high, so the read is folded away; otherwise the height is
    // taken as a signed 16-bit value.
    const int32_t h = known == ov_raster::WrapKnown::Full ? 256 : static_cast<int16_t>(image->height);
    // The wrap mask spans h rows of 256 bytes: a 64-high image gives 16383, a Full one 65535.
    OV_SpanWrapMask = OV_WrapSub(OV_WrapMul(h, 256), 1);
    // The largest 16.16 v still inside the image: a height of 64 gives 0x3FFFFF.
    OV_SpanVMax = OV_WrapSub(OV_WrapShl(h, 16), 1);
    // The same limit for u; a W-capable image, 256 wide, gives 0xFFFFFF.
    OV_SpanUMax = OV_WrapSub(OV_WrapShl(w, 16), 1);
    // Taken last, after the globals above are written; Proven and Row read the window and texture
    // sizes from this copy rather than from the globals.
    ctx = ov_raster::SpanContext::Current();
    return true;
  }
  // The per-pixel steps come from the two edges passed in, once per triangle.
  OV_SPAN_INLINE void Gradients(const E& a, const E& b) { ov_raster::UVGradients<NI>(a, b, du, dv, ds); }
  void Prepared(const OV_ScreenVertex&, const OV_ScreenVertex&, int32_t, int32_t) {}
  // The coverage forms clip every row themselves, so they claim nothing; the others claim Inside,
  // which ForWidth may weaken by the span width.
  static constexpr Proof kProof = cover ? Proof::None : Proof::Inside;
  OV_SPAN_INLINE Proof Proven(const E& l, const E& r, int32_t rows) const {
    // Coverage rows are never proven, so the tests below would be wasted work.
    if constexpr (cover) return Proof::None;
    int64_t width;
    // Fails when either edge, stepped over all the rows, leaves the write window; on success width
    // bounds the spans' widths.
    if (!ov_raster::RowsInWindow(ctx, kRule, {l.at.x, l.step.x, rows}, {r.at.x, r.step.x, rows}, width))
      return Proof::None;
    // Texels need no test when W addressing is known to stay inside the image, or the context
    // reports wrap as safe; otherwise u and v, stepped down the left edge and across the widest
    // span, must stay inside the texture's width and height.
    const bool texels =
        (wrap && (known != ov_raster::WrapKnown::No || ctx.wrapOk)) ||
        (ov_raster::TexelsInside({l.at.i[0], l.step.i[0], rows}, du, width, ctx.width, false) &&
         ov_raster::TexelsInside({l.at.i[1], l.step.i[1], rows}, dv, width, ctx.height, op == Op::Gouraud));
    // A row proof needs both parts: an in-window row with texels outside the image still takes the
    // guarded path.
    return texels ? ov_raster::ForWidth(kProof, width) : Proof::None;
  }
  // The W runs' start sums, stepped row by row; the plain runs take theirs afresh (stepped,
  // the gouraud-textured X rows measured slower).
  static constexpr bool kStepped = wrap && known != ov_raster::WrapKnown::No && !cover;
  // Empty state for the runs that start each row afresh from the left edge's values.
  struct Fresh {};
  using RowState = std::conditional_t<kStepped, ov_raster::AheadRows, Fresh>;
  // The stepped runs start from the left edge's x, u and v with their row steps and the per-pixel
  // steps, so that later rows are advanced rather than recomputed.
  OV_SPAN_INLINE RowState RowsFrom(const E& l) const {
    if constexpr (kStepped)
      return RowState::From(l.at.x, l.at.i[0], l.at.i[1], l.step.x, l.step.i[0], l.step.i[1], du, dv);
    else return {};
  }
  // Advances the start sums by one row; x is the row's new left edge. The plain runs do nothing
  // here.
  OV_SPAN_INLINE void NextRow(RowState& s, int32_t x) const {
    if constexpr (kStepped) s.Next(x);
  }
  template <Proof proof>
  OV_SPAN_INLINE void Row(uint8_t* row, int32_t y, const E& l, const E& r, const RowState& s) {
    // The last column comes from the right edge through the row rule, which is where the families'
    // right edges differ.
    const int32_t xr = kRule.End(r.at.x);
    // The inner index is guarded as well, because the discarded side of the condition is still
    // compiled and i[2] does not exist when NI is 2.
    const int32_t shade = NI > 2 ? l.at.i[NI > 2 ? 2 : 0] : 0;
    // Three paths: coverage spans clip against y themselves; stepped W runs take the carried sums
    // s.at in place of the edge's u and v; the rest start from the left edge's own values.
    if constexpr (cover) ov_raster::CoverAffine<op>(row, l.at.x, xr, l.at.i[0], l.at.i[1], shade, du, dv, ds, y);
    else if constexpr (kStepped)
      ov_raster::AffineRow<op, wrap, X, false, proof, known>(ctx, row, kRule.Start(l.at.x), xr, s.at, shade,
                                                             du, dv, ds);
    else
      ov_raster::AffineSpan<op, wrap, X, false, false, proof, known>(ctx, row, l.at.x, xr, l.at.i[0], l.at.i[1],
                                                                       shade, du, dv, ds);
  }
  void End() {}
};

template <Op op, bool wrap, bool X, bool cover, ov_raster::WrapKnown known>
struct PerspTech {
  // Only the gouraud-textured family carries an integer along the edges, its shade.
  static constexpr int NI = op == Op::Gouraud ? 1 : 0;
  // The floats are 1/z, u/z and v/z, which change linearly across the screen where u and v
  // themselves do not.
  static constexpr int NF = 3;
  static constexpr OV_RowRule kRule = ov_raster::RowRule(op, ov_raster::Technique::Perspective);
  using E = Edge<NI, NF>;
  const OV_TexImage* image;
  int32_t ds = 0;
  ov_raster::SpanContext ctx;  // set by Begin

  // Values are zero-initialised, so the unused shade slot of the non-gouraud families is defined.
  OV_SPAN_INLINE Values<NI, NF> Load(const OV_ScreenVertex& s) const {
    Values<NI, NF> v{};
    v.x = s.x;
    if constexpr (NI > 0) v.i[0] = s.shade;
    v.f[0] = s.invZ;
    // u and v are premultiplied by 1/z; the span divides them back per pixel to get
    // perspective-correct texels.
    v.f[1] = static_cast<float>(s.u) * kTexelScale * s.invZ;
    v.f[2] = static_cast<float>(s.v) * kTexelScale * s.invZ;
    return v;
  }
  OV_SPAN_INLINE bool Begin() {
    if (!TableReady(op) || !ov_raster::BeginTexture<wrap && known != ov_raster::WrapKnown::No>(image)) return false;
    // Unlike the affine setup, the mask is taken from the image's own height and pitch, and no u
    // or v limits are written.
    OV_SpanWrapMask = OV_WrapSub(OV_WrapMul(image->height, image->pitch), 1);
    ctx = ov_raster::SpanContext::Current();
    return true;
  }
  OV_SPAN_INLINE void Gradients(const E& a, const E& b) {
    // Only the shade has an integer gradient; u/z, v/z and 1/z are interpolated between the edges
    // by the span itself.
    if constexpr (NI > 0) ds = Gradient(a, b, 0);
  }
  void Prepared(const OV_ScreenVertex&, const OV_ScreenVertex&, int32_t, int32_t) {}
  // The perspective proof is Window: it covers the columns only, since the texels are not tested
  // here.
  static constexpr Proof kProof = cover ? Proof::None : Proof::Window;
  OV_SPAN_INLINE Proof Proven(const E& l, const E& r, int32_t rows) const {
    if constexpr (cover) return Proof::None;
    int64_t width;
    if (!ov_raster::RowsInWindow(ctx, kRule, {l.at.x, l.step.x, rows}, {r.at.x, r.step.x, rows}, width))
      return Proof::None;
    // Only the edges' x are checked; texel bounds stay with the span.
    return ov_raster::ForWidth(kProof, width);
  }
  // Perspective rows need no carried state; each row reads its values from the edges.
  struct RowState {};
  OV_SPAN_INLINE RowState RowsFrom(const E&) const { return {}; }
  OV_SPAN_INLINE void NextRow(RowState&, int32_t) const {}
  template <Proof proof>
  OV_SPAN_INLINE void Row(uint8_t* row, int32_t y, const E& l, const E& r, RowState) {
    const int32_t xr = kRule.End(r.at.x);
    const int32_t shade = NI > 0 ? l.at.i[0] : 0;
    // The left edge's 1/z, u/z and v/z; b holds the right edge's, and the span interpolates
    // between them.
    const float* a = l.at.f;
    const float* b = r.at.f;
    if constexpr (cover) ov_raster::CoverPersp<op>(row, l.at.x, xr, a[0], a[1], a[2], b[0], b[1], b[2], shade, ds, y);
    else
      ov_raster::PerspSpan<op, wrap, X, false, false, proof, known>(ctx, row, l.at.x, xr, a[0], a[1], a[2], b[0],
                                                                      b[1], b[2], shade, ds);
  }
  void End() {}
};

// The technique of the texture mode's low byte: bits 0 and 1 XW, bit 0 W, bit 1 X, else plain.
// W on a texture that is not W capable draws with plain addressing. The coverage forms
// choose W themselves and never X.
// One function per technique and mode, with the whole walk inline in it.
template <class Tech>
[[gnu::noinline]] void WalkOne(const OV_Triangle* tri, const OV_TexImage* image) {
  // Default-constructed, with only the image set here; everything else waits for Begin, which the
  // walk calls before any row.
  Tech tech;  // the rest is set by Begin
  tech.image = image;
  // The walk drives the setup's calls: Load, Begin, Gradients, Proven, then RowsFrom, Row and
  // NextRow for each run of rows, then End.
  ov_raster::Walk(tri, tech);
}

// Chooses one of seven instantiations per technique and pixel operation: one coverage form and six
// drawing forms.
template <template <Op, bool, bool, bool, ov_raster::WrapKnown> class Tech, Op op>
void DrawMode(OV_Triangle* tri, const OV_TexImage* image) {
  using ov_raster::WrapKnown;
  // A null triangle returns here, after the caller has already set its table.
  if (!tri) return;
  // In front-to-back mode every triangle takes the coverage form, whatever the texture mode says.
  if (OV_FrontToBack) {
    WalkOne<Tech<op, false, false, true, WrapKnown::No>>(tri, image);
    return;
  }
  // X comes from bit 1 of the mode, and is honoured with W or alone.
  const bool X = OV_TextureMode & 2;
  // W needs bit 0, a non-null image and a W-capable one; otherwise, for instance mode 3 on an
  // image that is not W capable, the triangle is drawn below with X and plain addressing.
  if ((OV_TextureMode & 1) && image && OV_WrapCapable(image)) {
    // Only a height of exactly 256 lets the setup fold the height away; any other height keeps a
    // masked V.
    if (image->height == 256) {
      if (X) WalkOne<Tech<op, true, true, false, WrapKnown::Full>>(tri, image);
      else WalkOne<Tech<op, true, false, false, WrapKnown::Full>>(tri, image);
    } else {
      if (X) WalkOne<Tech<op, true, true, false, WrapKnown::Masked>>(tri, image);
      else WalkOne<Tech<op, true, false, false, WrapKnown::Masked>>(tri, image);
    }
    return;
  }
  if (X) WalkOne<Tech<op, false, true, false, WrapKnown::No>>(tri, image);
  else WalkOne<Tech<op, false, false, false, WrapKnown::No>>(tri, image);
}

}  // namespace

// The plain textured family sets no table.
void OV_TriTextured(OV_Triangle* tri, const OV_TexImage* image) { DrawMode<AffineTech, Op::Textured>(tri, image); }
void OV_TriPTextured(OV_Triangle* tri, const OV_TexImage* image) { DrawMode<PerspTech, Op::Textured>(tri, image); }

// The flat-textured family looks texels up in a single shade row.
void OV_TriFlatTextured(OV_Triangle* tri, const OV_TexImage* image, const uint8_t* shadeRow) {
  SetTable(shadeRow, 1);
  DrawMode<AffineTech, Op::Flat>(tri, image);
}
void OV_TriPFlatTextured(OV_Triangle* tri, const OV_TexImage* image, const uint8_t* shadeRow) {
  SetTable(shadeRow, 1);
  DrawMode<PerspTech, Op::Flat>(tri, image);
}

// With no rows of shade table nothing is set and nothing is drawn.
void OV_TriGouraudTextured(OV_Triangle* tri, const OV_TexImage* image, const uint8_t* table, int32_t rows) {
  if (rows < 1) return;
  SetTable(table, rows);
  DrawMode<AffineTech, Op::Gouraud>(tri, image);
}
void OV_TriPGouraudTextured(OV_Triangle* tri, const OV_TexImage* image, const uint8_t* table, int32_t rows) {
  if (rows < 1) return;
  SetTable(table, rows);
  DrawMode<PerspTech, Op::Gouraud>(tri, image);
}

// The translucent table holds 256 rows.
void OV_TriTranslucent(OV_Triangle* tri, const OV_TexImage* image, const uint8_t* table) {
  SetTable(table, 256);
  DrawMode<AffineTech, Op::Translucent>(tri, image);
}
void OV_TriPTranslucent(OV_Triangle* tri, const OV_TexImage* image, const uint8_t* table) {
  SetTable(table, 256);
  DrawMode<PerspTech, Op::Translucent>(tri, image);
}

// Named drivers.
#define OV_AFFINE_NAMED(Family, op)                                                                                \
  void OV_Span##Family(OV_AFFINE_DRIVER_ARGS) {                                                                    \
    ov_raster::AffineSpan<op, false, false, false>(ov_raster::SpanContext::Current(), row, xLeft, xRight, u, v, 0, dudx, dvdx, 0);                   \
  }                                                                                                                \
  void OV_SpanW##Family(OV_AFFINE_DRIVER_ARGS) {                                                                   \
    ov_raster::AffineSpan<op, true, false, false>(ov_raster::SpanContext::Current(), row, xLeft, xRight, u, v, 0, dudx, dvdx, 0);                    \
  }                                                                                                                \
  void OV_SpanX##Family(OV_AFFINE_DRIVER_ARGS) {                                                                   \
    ov_raster::AffineSpan<op, false, true, false>(ov_raster::SpanContext::Current(), row, xLeft, xRight, u, v, 0, dudx, dvdx, 0);                    \
  }                                                                                                                \
  void OV_SpanXW##Family(OV_AFFINE_DRIVER_ARGS) {                                                                  \
    ov_raster::AffineSpan<op, true, true, false>(ov_raster::SpanContext::Current(), row, xLeft, xRight, u, v, 0, dudx, dvdx, 0);                     \
  }                                                                                                                \
  void OV_SpanP##Family(OV_PERSP_DRIVER_ARGS) {                                                                    \
    ov_raster::PerspSpan<op, false, false, false>(ov_raster::SpanContext::Current(), row, xLeft, xRight, wLeft, uwLeft, vwLeft, wRight, uwRight,     \
                                                  vwRight, 0, 0);                                                  \
  }                                                                                                                \
  void OV_SpanPW##Family(OV_PERSP_DRIVER_ARGS) {                                                                   \
    ov_raster::PerspSpan<op, true, false, false>(ov_raster::SpanContext::Current(), row, xLeft, xRight, wLeft, uwLeft, vwLeft, wRight, uwRight,      \
                                                 vwRight, 0, 0);                                                   \
  }                                                                                                                \
  void OV_SpanPX##Family(OV_PERSP_DRIVER_ARGS) {                                                                   \
    ov_raster::PerspSpan<op, false, true, false>(ov_raster::SpanContext::Current(), row, xLeft, xRight, wLeft, uwLeft, vwLeft, wRight, uwRight,      \
                                                 vwRight, 0, 0);                                                   \
  }                                                                                                                \
  void OV_SpanPXW##Family(OV_PERSP_DRIVER_ARGS) {                                                                  \
    ov_raster::PerspSpan<op, true, true, false>(ov_raster::SpanContext::Current(), row, xLeft, xRight, wLeft, uwLeft, vwLeft, wRight, uwRight,       \
                                                vwRight, 0, 0);                                                    \
  }                                                                                                                \
  void OV_SpanW##Family##Clip(OV_AFFINE_DRIVER_ARGS) {                                                             \
    ov_raster::AffineSpan<op, true, false, true>(ov_raster::SpanContext::Current(), row, xLeft, xRight, u, v, 0, dudx, dvdx, 0);                     \
  }                                                                                                                \
  void OV_Span##Family##Clip(OV_AFFINE_DRIVER_ARGS) {                                                              \
    ov_raster::AffineSpan<op, false, false, true>(ov_raster::SpanContext::Current(), row, xLeft, xRight, u, v, 0, dudx, dvdx, 0);                    \
  }                                                                                                                \
  void OV_SpanPW##Family##Clip(OV_PERSP_DRIVER_ARGS) {                                                             \
    ov_raster::PerspSpan<op, true, false, true>(ov_raster::SpanContext::Current(), row, xLeft, xRight, wLeft, uwLeft, vwLeft, wRight, uwRight,       \
                                                vwRight, 0, 0);                                                    \
  }                                                                                                                \
  void OV_SpanP##Family##Clip(OV_PERSP_DRIVER_ARGS) {                                                              \
    ov_raster::PerspSpan<op, false, false, true>(ov_raster::SpanContext::Current(), row, xLeft, xRight, wLeft, uwLeft, vwLeft, wRight, uwRight,      \
                                                 vwRight, 0, 0);                                                   \
  }                                                                                                                \
  void OV_Cover##Family(OV_AFFINE_DRIVER_ARGS, int32_t y) {                                                        \
    ov_raster::CoverAffine<op>(row, xLeft, xRight, u, v, 0, dudx, dvdx, 0, y);                                    \
  }                                                                                                                \
  void OV_CoverP##Family(OV_PERSP_DRIVER_ARGS, int32_t y) {                                                        \
    ov_raster::CoverPersp<op>(row, xLeft, xRight, wLeft, uwLeft, vwLeft, wRight, uwRight, vwRight, 0, 0, y);      \
  }
// Each family gets four affine and four perspective drivers (plain, W, X, XW), four clipped forms
// and two coverage forms, all with a zero shade and shade step.
OV_AFFINE_NAMED(Textured, Op::Textured)
OV_AFFINE_NAMED(FlatTextured, Op::Flat)
OV_AFFINE_NAMED(Translucent, Op::Translucent)
#undef OV_AFFINE_NAMED

// Aligned, so that where the rest of the program puts them does not move their loops' time.
#define OV_GOURAUD_AFFINE(Name, wrap, x, clip)                                                                     \
  [[gnu::aligned(64)]] void Name(OV_AFFINE_GOURAUD_ARGS) {                                                         \
    ov_raster::AffineSpan<Op::Gouraud, wrap, x, clip>(ov_raster::SpanContext::Current(), row, xLeft, xRight, u, v, shade, dudx, dvdx, dshade);       \
  }
#define OV_GOURAUD_PERSP(Name, wrap, x, clip)                                                                      \
  void Name(OV_PERSP_GOURAUD_ARGS) {                                                                               \
    ov_raster::PerspSpan<Op::Gouraud, wrap, x, clip>(ov_raster::SpanContext::Current(), row, xLeft, xRight, wLeft, uwLeft, vwLeft, wRight, uwRight,  \
                                                     vwRight, shade, dshade);                                      \
  }
OV_GOURAUD_AFFINE(OV_SpanGouraudTextured, false, false, false)
OV_GOURAUD_AFFINE(OV_SpanWGouraudTextured, true, false, false)
OV_GOURAUD_AFFINE(OV_SpanXGouraudTextured, false, true, false)
OV_GOURAUD_AFFINE(OV_SpanXWGouraudTextured, true, true, false)
OV_GOURAUD_AFFINE(OV_SpanWGouraudTexturedClip, true, false, true)
OV_GOURAUD_AFFINE(OV_SpanGouraudTexturedClip, false, false, true)
OV_GOURAUD_PERSP(OV_SpanPGouraudTextured, false, false, false)
OV_GOURAUD_PERSP(OV_SpanPWGouraudTextured, true, false, false)
OV_GOURAUD_PERSP(OV_SpanPXGouraudTextured, false, true, false)
OV_GOURAUD_PERSP(OV_SpanPXWGouraudTextured, true, true, false)
OV_GOURAUD_PERSP(OV_SpanPWGouraudTexturedClip, true, false, true)
OV_GOURAUD_PERSP(OV_SpanPGouraudTexturedClip, false, false, true)
#undef OV_GOURAUD_AFFINE
#undef OV_GOURAUD_PERSP

void OV_CoverGouraudTextured(OV_AFFINE_GOURAUD_ARGS, int32_t y) {
  // Unlike the macro-made coverage forms, these pass the caller's shade and step on.
  ov_raster::CoverAffine<Op::Gouraud>(row, xLeft, xRight, u, v, shade, dudx, dvdx, dshade, y);
}

void OV_CoverPGouraudTextured(OV_PERSP_GOURAUD_ARGS, int32_t y) {
  // The perspective form passes the edges' 1/z, u/z and v/z through unchanged, with the caller's
  // shade and step.
  ov_raster::CoverPersp<Op::Gouraud>(row, xLeft, xRight, wLeft, uwLeft, vwLeft, wRight, uwRight, vwRight, shade,
                                     dshade, y);
}
