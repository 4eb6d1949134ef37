// The named span drivers, their clipped forms and the coverage walkers draw what the span
// bodies they stand for draw, and leave the same span state behind.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "ddraw/ovglobal.h"
#include "engine/ov_viewport.h"
#include "render/ov_cover.h"
#include "render/ov_offset_impl.h"
#include "render/ov_spandrivers.h"
#include "render_harness.h"

// A namespace of its own: the folder's tests are compiled as one unit.
namespace named_drivers {
namespace {

using ov_span::Op;
using rtest::Fx;
using rtest::Page;

// One span's values in every driver's terms: the affine ones, the perspective ones
// (w = 1/z, uw = u w, vw = v w), the gouraud-textured shade and the coverage row.
struct SpanArgs {
  // Draw overwrites this with the page's pixel row, so the spans built by the test leave it null.
  uint8_t* row;
  // Fixed-point values made with Fx: du and dv are per-pixel steps, and Draw also copies them into
  // the offset gradients in g; shade and dshade are used only by the gouraud family.
  int32_t xLeft, xRight, u, v, du, dv, shade, dshade;
  // Left and right span ends in perspective form; the perspective drivers interpolate between
  // these two triples instead of using u, v, du and dv.
  float wl, uwl, vwl, wr, uwr, vwr;
  // The coverage row passed to the cover drivers; Draw always sets it to 0, the page's only row.
  int32_t y;
};
using Call = std::function<void(const SpanArgs&)>;

// The named drivers' argument lists.
Call Affine(void (*f)(OV_AFFINE_DRIVER_ARGS)) {
  // Each adapter passes only the fields its driver's argument list names, so one SpanArgs can feed
  // every driver.
  return [f](const SpanArgs& a) { f(a.row, a.xLeft, a.xRight, a.u, a.v, a.du, a.dv); };
}
// The cover forms take the row y as an extra last argument, which selects the coverage list for
// that row.
Call AffineCover(void (*f)(OV_AFFINE_DRIVER_ARGS, int32_t)) {
  return [f](const SpanArgs& a) { f(a.row, a.xLeft, a.xRight, a.u, a.v, a.du, a.dv, a.y); };
}
// In the gouraud argument list the shade sits between v and the steps, and dshade comes last.
Call Gouraud(void (*f)(OV_AFFINE_GOURAUD_ARGS)) {
  return [f](const SpanArgs& a) { f(a.row, a.xLeft, a.xRight, a.u, a.v, a.shade, a.du, a.dv, a.dshade); };
}
Call GouraudCover(void (*f)(OV_AFFINE_GOURAUD_ARGS, int32_t)) {
  return [f](const SpanArgs& a) { f(a.row, a.xLeft, a.xRight, a.u, a.v, a.shade, a.du, a.dv, a.dshade, a.y); };
}
// The perspective drivers receive no fixed-point u, v or steps, only the two end triples.
Call Persp(void (*f)(OV_PERSP_DRIVER_ARGS)) {
  return [f](const SpanArgs& a) { f(a.row, a.xLeft, a.xRight, a.wl, a.uwl, a.vwl, a.wr, a.uwr, a.vwr); };
}
Call PerspCover(void (*f)(OV_PERSP_DRIVER_ARGS, int32_t)) {
  return [f](const SpanArgs& a) { f(a.row, a.xLeft, a.xRight, a.wl, a.uwl, a.vwl, a.wr, a.uwr, a.vwr, a.y); };
}
// Shade and its step follow the perspective triples here, unlike in the affine gouraud list.
Call PerspGouraud(void (*f)(OV_PERSP_GOURAUD_ARGS)) {
  return [f](const SpanArgs& a) {
    f(a.row, a.xLeft, a.xRight, a.wl, a.uwl, a.vwl, a.wr, a.uwr, a.vwr, a.shade, a.dshade);
  };
}
Call PerspGouraudCover(void (*f)(OV_PERSP_GOURAUD_ARGS, int32_t)) {
  return [f](const SpanArgs& a) {
    f(a.row, a.xLeft, a.xRight, a.wl, a.uwl, a.vwl, a.wr, a.uwr, a.vwr, a.shade, a.dshade, a.y);
  };
}
// The plain offset drivers take only the start u and v; their steps come from g.offsetDu and
// g.offsetDv, which Draw sets.
Call Offset(void (*f)(uint8_t*, int32_t, int32_t, int32_t, int32_t)) {
  return [f](const SpanArgs& a) { f(a.row, a.xLeft, a.xRight, a.u, a.v); };
}
Call OffsetGouraud(void (*f)(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)) {
  return [f](const SpanArgs& a) { f(a.row, a.xLeft, a.xRight, a.u, a.v, a.shade, a.dshade); };
}
// The clipped and cover offset gouraud forms take du and dv explicitly, as the affine ones do.
Call OffsetGouraudClip(void (*f)(OV_OFFSET_GOURAUD_ARGS)) {
  return [f](const SpanArgs& a) { f(a.row, a.xLeft, a.xRight, a.u, a.v, a.du, a.dv, a.shade, a.dshade); };
}
Call OffsetGouraudCover(void (*f)(OV_OFFSET_GOURAUD_ARGS, int32_t)) {
  return [f](const SpanArgs& a) { f(a.row, a.xLeft, a.xRight, a.u, a.v, a.du, a.dv, a.shade, a.dshade, a.y); };
}

// Three span kinds (affine, perspective, offset table), each in a plain, a clipped and a coverage
// form.
enum class Form { Affine, AffineClip, AffineCover, Persp, PerspClip, PerspCover, Offset, OffsetClip, OffsetCover };

// The span body a named driver stands for. Only the gouraud-textured family takes a shade.
template <Op op, Form form, bool wrap = false, bool X = false>
void Body(const SpanArgs& a) {
  using namespace ov_raster;
  // Non-gouraud ops get zero shade and step, so the body sees the same shade state a driver
  // without shade arguments would leave.
  const int32_t s = op == Op::Gouraud ? a.shade : 0, ds = op == Op::Gouraud ? a.dshade : 0;
  // Read when Body runs inside Draw, after Draw has set the texture, mode and span globals, so the
  // body sees the same state as the named driver.
  const SpanContext c = SpanContext::Current();
  // The clipped forms always pass X as false and clipping as true, whatever X the row gives.
  if constexpr (form == Form::Affine)
    AffineSpan<op, wrap, X, false>(c, a.row, a.xLeft, a.xRight, a.u, a.v, s, a.du, a.dv, ds);
  else if constexpr (form == Form::AffineClip)
    AffineSpan<op, wrap, false, true>(c, a.row, a.xLeft, a.xRight, a.u, a.v, s, a.du, a.dv, ds);
  else if constexpr (form == Form::AffineCover)
    CoverAffine<op>(a.row, a.xLeft, a.xRight, a.u, a.v, s, a.du, a.dv, ds, a.y);
  else if constexpr (form == Form::Persp)
    PerspSpan<op, wrap, X, false>(c, a.row, a.xLeft, a.xRight, a.wl, a.uwl, a.vwl, a.wr, a.uwr, a.vwr, s, ds);
  else if constexpr (form == Form::PerspClip)
    PerspSpan<op, wrap, false, true>(c, a.row, a.xLeft, a.xRight, a.wl, a.uwl, a.vwl, a.wr, a.uwr, a.vwr, s, ds);
  else if constexpr (form == Form::PerspCover)
    CoverPersp<op>(a.row, a.xLeft, a.xRight, a.wl, a.uwl, a.vwl, a.wr, a.uwr, a.vwr, s, ds, a.y);
  // The plain offset-table drivers take the gradients the setup left in g (set to du, dv).
  else if constexpr (form == Form::Offset)
    OffsetSpan<op, false>(a.row, a.xLeft, a.xRight, a.u, a.v, s, a.du, a.dv, ds);
  else if constexpr (form == Form::OffsetClip)
    OffsetSpan<op, true>(a.row, a.xLeft, a.xRight, a.u, a.v, s, a.du, a.dv, ds);
  else
    CoverOffset<op>(a.row, a.xLeft, a.xRight, a.u, a.v, s, a.du, a.dv, ds, a.y);
}

// A table row: the named driver behind its adapter and the Body instantiation it must match, with
// its name for failure messages.
struct Driver {
  const char* name;
  Call named;
  void (*body)(const SpanArgs&);
};

// The name is stringized for messages; the remaining arguments become Body's template arguments in
// the order op, form, wrap, X.
#define OV_ROW(fn, adapter, ...) {#fn, adapter(&fn), &Body<__VA_ARGS__>}
// Short aliases keep each table row on one line.
constexpr Op kTex = Op::Textured, kFlat = Op::Flat, kTrans = Op::Translucent, kGour = Op::Gouraud;
using F = Form;
// Seventeen rows for each of the four ops; the offset clip and cover drivers of the first three
// ops take du and dv like the affine ones and so use the affine adapters, while gouraud has offset
// adapters of its own.
const Driver kDrivers[] = {
    OV_ROW(OV_SpanTextured, Affine, kTex, F::Affine),
    OV_ROW(OV_SpanWTextured, Affine, kTex, F::Affine, true),
    OV_ROW(OV_SpanXTextured, Affine, kTex, F::Affine, false, true),
    OV_ROW(OV_SpanXWTextured, Affine, kTex, F::Affine, true, true),
    OV_ROW(OV_SpanPTextured, Persp, kTex, F::Persp),
    OV_ROW(OV_SpanPWTextured, Persp, kTex, F::Persp, true),
    OV_ROW(OV_SpanPXTextured, Persp, kTex, F::Persp, false, true),
    OV_ROW(OV_SpanPXWTextured, Persp, kTex, F::Persp, true, true),
    OV_ROW(OV_SpanLTextured, Offset, kTex, F::Offset),
    OV_ROW(OV_SpanWTexturedClip, Affine, kTex, F::AffineClip, true),
    OV_ROW(OV_SpanTexturedClip, Affine, kTex, F::AffineClip),
    OV_ROW(OV_SpanPWTexturedClip, Persp, kTex, F::PerspClip, true),
    OV_ROW(OV_SpanPTexturedClip, Persp, kTex, F::PerspClip),
    OV_ROW(OV_SpanLTexturedClip, Affine, kTex, F::OffsetClip),
    OV_ROW(OV_CoverTextured, AffineCover, kTex, F::AffineCover),
    OV_ROW(OV_CoverPTextured, PerspCover, kTex, F::PerspCover),
    OV_ROW(OV_CoverLTextured, AffineCover, kTex, F::OffsetCover),

    OV_ROW(OV_SpanFlatTextured, Affine, kFlat, F::Affine),
    OV_ROW(OV_SpanWFlatTextured, Affine, kFlat, F::Affine, true),
    OV_ROW(OV_SpanXFlatTextured, Affine, kFlat, F::Affine, false, true),
    OV_ROW(OV_SpanXWFlatTextured, Affine, kFlat, F::Affine, true, true),
    OV_ROW(OV_SpanPFlatTextured, Persp, kFlat, F::Persp),
    OV_ROW(OV_SpanPWFlatTextured, Persp, kFlat, F::Persp, true),
    OV_ROW(OV_SpanPXFlatTextured, Persp, kFlat, F::Persp, false, true),
    OV_ROW(OV_SpanPXWFlatTextured, Persp, kFlat, F::Persp, true, true),
    OV_ROW(OV_SpanLFlatTextured, Offset, kFlat, F::Offset),
    OV_ROW(OV_SpanWFlatTexturedClip, Affine, kFlat, F::AffineClip, true),
    OV_ROW(OV_SpanFlatTexturedClip, Affine, kFlat, F::AffineClip),
    OV_ROW(OV_SpanPWFlatTexturedClip, Persp, kFlat, F::PerspClip, true),
    OV_ROW(OV_SpanPFlatTexturedClip, Persp, kFlat, F::PerspClip),
    OV_ROW(OV_SpanLFlatTexturedClip, Affine, kFlat, F::OffsetClip),
    OV_ROW(OV_CoverFlatTextured, AffineCover, kFlat, F::AffineCover),
    OV_ROW(OV_CoverPFlatTextured, PerspCover, kFlat, F::PerspCover),
    OV_ROW(OV_CoverLFlatTextured, AffineCover, kFlat, F::OffsetCover),

    OV_ROW(OV_SpanTranslucent, Affine, kTrans, F::Affine),
    OV_ROW(OV_SpanWTranslucent, Affine, kTrans, F::Affine, true),
    OV_ROW(OV_SpanXTranslucent, Affine, kTrans, F::Affine, false, true),
    OV_ROW(OV_SpanXWTranslucent, Affine, kTrans, F::Affine, true, true),
    OV_ROW(OV_SpanPTranslucent, Persp, kTrans, F::Persp),
    OV_ROW(OV_SpanPWTranslucent, Persp, kTrans, F::Persp, true),
    OV_ROW(OV_SpanPXTranslucent, Persp, kTrans, F::Persp, false, true),
    OV_ROW(OV_SpanPXWTranslucent, Persp, kTrans, F::Persp, true, true),
    OV_ROW(OV_SpanLTranslucent, Offset, kTrans, F::Offset),
    OV_ROW(OV_SpanWTranslucentClip, Affine, kTrans, F::AffineClip, true),
    OV_ROW(OV_SpanTranslucentClip, Affine, kTrans, F::AffineClip),
    OV_ROW(OV_SpanPWTranslucentClip, Persp, kTrans, F::PerspClip, true),
    OV_ROW(OV_SpanPTranslucentClip, Persp, kTrans, F::PerspClip),
    OV_ROW(OV_SpanLTranslucentClip, Affine, kTrans, F::OffsetClip),
    OV_ROW(OV_CoverTranslucent, AffineCover, kTrans, F::AffineCover),
    OV_ROW(OV_CoverPTranslucent, PerspCover, kTrans, F::PerspCover),
    OV_ROW(OV_CoverLTranslucent, AffineCover, kTrans, F::OffsetCover),

    OV_ROW(OV_SpanGouraudTextured, Gouraud, kGour, F::Affine),
    OV_ROW(OV_SpanWGouraudTextured, Gouraud, kGour, F::Affine, true),
    OV_ROW(OV_SpanXGouraudTextured, Gouraud, kGour, F::Affine, false, true),
    OV_ROW(OV_SpanXWGouraudTextured, Gouraud, kGour, F::Affine, true, true),
    OV_ROW(OV_SpanPGouraudTextured, PerspGouraud, kGour, F::Persp),
    OV_ROW(OV_SpanPWGouraudTextured, PerspGouraud, kGour, F::Persp, true),
    OV_ROW(OV_SpanPXGouraudTextured, PerspGouraud, kGour, F::Persp, false, true),
    OV_ROW(OV_SpanPXWGouraudTextured, PerspGouraud, kGour, F::Persp, true, true),
    OV_ROW(OV_SpanLGouraudTextured, OffsetGouraud, kGour, F::Offset),
    OV_ROW(OV_SpanWGouraudTexturedClip, Gouraud, kGour, F::AffineClip, true),
    OV_ROW(OV_SpanGouraudTexturedClip, Gouraud, kGour, F::AffineClip),
    OV_ROW(OV_SpanPWGouraudTexturedClip, PerspGouraud, kGour, F::PerspClip, true),
    OV_ROW(OV_SpanPGouraudTexturedClip, PerspGouraud, kGour, F::PerspClip),
    OV_ROW(OV_SpanLGouraudTexturedClip, OffsetGouraudClip, kGour, F::OffsetClip),
    OV_ROW(OV_CoverGouraudTextured, GouraudCover, kGour, F::AffineCover),
    OV_ROW(OV_CoverPGouraudTextured, PerspGouraudCover, kGour, F::PerspCover),
    OV_ROW(OV_CoverLGouraudTextured, OffsetGouraudCover, kGour, F::OffsetCover),
};
#undef OV_ROW

// What a driver leaves behind besides its pixels: the span state's fractions (u and v step,
// light and its step), its integer bytes, the plain pointer steps, the clip bounds and the
// coverage line.
struct After {
  // Palette indices of the whole page row, read back with rtest::Indices.
  std::vector<uint8_t> pixels;
  // Sixteen-bit span fields: u step, v step, light and light step fractions.
  std::array<uint16_t, 4> fractions;
  // Their integer parts, in the same order as the fractions.
  std::array<uint8_t, 4> integers;
  // Both step table entries, the left and right clip bounds, and row 0's coverage count and entry
  // count.
  std::array<int32_t, 6> words;
  // The defaulted comparison covers pixels and state together, so one expectation checks both.
  bool operator==(const After&) const = default;
};

class NamedDriversTest : public ::testing::Test {
 protected:
  // Both the page width and the viewport width, so the viewport's right edge is column 63.
  static constexpr int kWidth = 64;
  // Background index; the test counts drawn pixels as those that differ from it.
  static constexpr uint8_t kScreen = 0x77;

  // A 256 by 16 texture, and a 256 by 256 table for the shade, translucency and source lookups.
  NamedDriversTest() : texture(256, 16), table(256 * 256) {
    // Every seventh texel 0, so that the X drivers show the screen through.
    for (int i = 0; i < 256 * 16; ++i) texture.bytes[i] = i % 7 == 0 ? 0 : static_cast<uint8_t>(i * 29 + 3);
    // Both index bytes change the entry, so a lookup with a wrong row or column shows in the
    // pixels.
    for (int i = 0; i < 256 * 256; ++i) table[i] = static_cast<uint8_t>(i * 13 + (i >> 8) * 7 + 1);
    OV_CurrentViewport = {};
    OV_CurrentViewport.x2 = kWidth - 1;
    OV_CurrentViewport.width = kWidth;
  }

  // The page, the texture, a clip window of columns 12..40 and a row 0 whose intervals 0..20
  // and 30..63 are still open, as a setup or the render list leaves them; then draw.
  After Draw(const std::function<void(const SpanArgs&)>& draw, SpanArgs a, int mode) {
    // A fresh one-row page for every call, so the named driver and its body start from identical
    // pixels.
    Page page(kWidth, 1, 8, kScreen);
    page.Select();
    const OV_TexImage image = texture.image();
    // The texture must be accepted, or the span globals below would describe no image.
    EXPECT_TRUE(ov_raster::BeginTexture(&image));
    OV_TextureMode = mode;
    OV_SpanShadeTable = table.data();
    OV_SpanMaxRow = 255;
    // 4095 masks a texel index into the 256 x 16 = 4096 texels for the wrapping forms.
    OV_SpanWrapMask = 16 * 256 - 1;
    // The largest 16.16 u inside 256 columns, which the plain forms clamp to; the next line does
    // the same for 16 rows.
    OV_SpanUMax = (256 << 16) - 1;
    OV_SpanVMax = (16 << 16) - 1;
    // Only the plain offset drivers read these; the clipped and cover forms get du and dv as
    // arguments.
    ov_raster::g.offsetDu = a.du;
    ov_raster::g.offsetDv = a.dv;
    // Columns 12 to 40 inclusive: adding 0xFFFF to the right bound takes in all of column 40's
    // fraction.
    OV_ClipLeftFixed = Fx(12);
    OV_ClipRightFixed = Fx(40) + 0xFFFF;
    // Cleared first, then row 0 gets two open intervals with the gap 21..29 closed.
    OV_CoverReset();
    OV_CoverLists[0][0] = {0, 20, 0};
    OV_CoverLists[0][1] = {30, kWidth - 1, 0};
    OV_CoverEntries[0] = 2;
    // Sentinels in every field After records, so a field one form writes and the other leaves
    // alone makes the results differ.
    OV_SpanDUFrac = OV_SpanDVFrac = OV_SpanLight = OV_SpanDLight = 0x5A5A;
    OV_SpanDUInt = OV_SpanDVInt = OV_SpanLightInt = OV_SpanDLightInt = 0x5A;
    OV_SpanStepTable[0] = OV_SpanStepTable[1] = 0x5A5A5A5A;
    // Set only now that the page exists; y 0 selects the coverage list filled above.
    a.row = page.pixels();
    a.y = 0;
    draw(a);
    EXPECT_TRUE(page.GuardsIntact());
    return {rtest::Indices(page),
            {OV_SpanDUFrac, OV_SpanDVFrac, OV_SpanLight, OV_SpanDLight},
            {OV_SpanDUInt, OV_SpanDVInt, OV_SpanLightInt, OV_SpanDLightInt},
            {OV_SpanStepTable[0], OV_SpanStepTable[1], OV_ClipLeftFixed, OV_ClipRightFixed, OV_CoverCount[0],
             OV_CoverEntries[0]}};
  }

  rtest::Texture texture;
  std::vector<uint8_t> table;
};

// Spans from column 3.4 to 50.7: one inside the texture, one that leaves it on the left and
// below (the plain forms clamp, the W forms wrap); the texture modes plain and XW.
TEST_F(NamedDriversTest, EachDrawsAsTheBodyItStandsFor) {
  // n = 47.3 pixels; for the first span du = (67.0 - 2.6) / 47.3, about 1.36 texels a pixel,
  // keeping u within 256 and v (1.3 to 6.5) within 16.
  auto span = [](double u0, double v0, double u1, double v1) {
    const double n = 50.7 - 3.4;
    SpanArgs a{};
    a.xLeft = Fx(3.4);
    a.xRight = Fx(50.7);
    a.u = Fx(u0), a.v = Fx(v0), a.du = Fx((u1 - u0) / n), a.dv = Fx((v1 - v0) / n);
    // Shade falls from 40.5 to about 40.5 - 0.7 x 47.3 = 7.4 at the right end, so it stays
    // positive along the span.
    a.shade = Fx(40.5), a.dshade = Fx(-0.7);
    // 1/z from 1 at the left edge to 0.5 at the right.
    a.wl = 1.0f, a.uwl = static_cast<float>(u0), a.vwl = static_cast<float>(v0);
    // With w = 1 at the left the products equal u0 and v0; at the right they are u1 and v1 times
    // 0.5.
    a.wr = 0.5f, a.uwr = static_cast<float>(u1 * 0.5), a.vwr = static_cast<float>(v1 * 0.5);
    return a;
  };
  // The second span starts at u -3.3 and runs v from 14.2 to 19.4, past the texture's 16 rows.
  const SpanArgs spans[] = {span(2.6, 1.3, 67.0, 6.5), span(-3.3, 14.2, 61.0, 19.4)};
  // Every driver, both spans and both modes; each Draw resets all state, so the order of calls
  // does not matter.
  for (const Driver& d : kDrivers)
    for (const SpanArgs& a : spans)
      for (int mode : {0, 3}) {
        const After named = Draw(d.named, a, mode);
        const After body = Draw(d.body, a, mode);
        // Checks pixels and the recorded span state together; the name, start u and mode identify
        // the failing case.
        EXPECT_TRUE(named == body) << d.name << " u " << a.u << " mode " << mode;
        int drawn = 0;
        for (uint8_t p : named.pixels) drawn += p != kScreen;
        // More than ten pixels must be drawn, so two forms that draw nothing cannot pass by
        // comparing equal; the clipped and cover forms still draw inside columns 12..40 or the
        // open intervals.
        EXPECT_GT(drawn, 10) << d.name;
      }
}

}  // namespace
}  // namespace named_drivers
