/*
 * Tests OV_OpenViewport and OV_SetViewport against an OV_Viewport record. The driver table's
 * SetClip is replaced by RecordClip, so every clip window the code sets is stored in g_clips. A
 * case clears g_clips before it opens a viewport and then expects exactly one entry. The case
 * table fixes the expected width, height, scale, centre, stored corner, z depth and z maximum for
 * each driver kind and set of flags. A separate test creates the DirectDraw objects first and then
 * expects a page block the size of the rectangle.
 */
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ddraw/ovglobal.h"
#include "engine/ov_driver.h"
#include "engine/ov_viewport.h"
#include "jix95/jix.h"
#include "platform/ddraw.h"

namespace {

struct Clip {
  int32_t x1, y1, x2, y2;
};
// Shared by every test in the file. It is cleared before each check, so only the clip calls from
// the code under test are counted.
std::vector<Clip> g_clips;
void RecordClip(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { g_clips.push_back({x1, y1, x2, y2}); }

// Holds one row of cases: the rectangle and flags passed in, then the record's expected values. In
// this data, storedX2 and storedY2 differ from x2 and y2 only for driver kind 6, where the
// expected values are the width and height (410, 356) instead of the inclusive corner.
struct ViewportCase {
  const char* what;
  int32_t x1, y1, x2, y2, flags, driverKind;
  float width, height, scaleX, scaleY, centerX, centerY;
  int32_t storedX2, storedY2, zDepth;
  uint32_t zMax;
};

TEST(Viewport, OpenFillsTheRecordAndSetsTheClipWindow) {
  // Corners are inclusive: 0..409 gives width 410. The low bits of the flags give zDepth in bytes,
  // and for depths 1 to 4 the expected zMax is 1 shifted left by 8*depth-1. For example, depth 2
  // gives 1<<15 = 32768, and depth 7 gives a shift of 55, which taken modulo 32 is 23.
  const ViewportCase cases[] = {
      {"the editor's 3D view", 0, 0, 409, 355, 8 | OV_VP_NO_BUFFER, 2, 410, 356, 205.1f, 178.1f, 204.8f, 178.4f, 409,
       355, 0, 0x80000000u},
      {"under Direct3D", 0, 0, 409, 355, 8 | OV_VP_NO_BUFFER, 6, 410, 356, 205.1f, 178.1f, 204.8f, 178.4f, 410, 356,
       0, 0x80000000u},
      {"one pixel", 7, 9, 7, 9, OV_VP_NO_BUFFER, 2, 1, 1, 0.6f, 0.6f, 7.3f, 9.9f, 7, 9, 0, 0x80000000u},
      {"offset rectangle, 1-byte z", 100, 50, 199, 149, OV_VP_NO_BUFFER | 1, 2, 100, 100, 50.1f, 50.1f, 149.8f, 100.4f,
       199, 149, 1, 128u},
      {"2-byte z", 0, 0, 31, 15, OV_VP_NO_BUFFER | 2, 2, 32, 16, 16.1f, 8.1f, 15.8f, 8.4f, 31, 15, 2, 32768u},
      {"3-byte z", 0, 0, 3, 3, OV_VP_NO_BUFFER | 3, 2, 4, 4, 2.1f, 2.1f, 1.8f, 2.4f, 3, 3, 3, 8388608u},
      {"4-byte z", 0, 0, 3, 3, OV_VP_NO_BUFFER | 4, 2, 4, 4, 2.1f, 2.1f, 1.8f, 2.4f, 3, 3, 4, 0x80000000u},
      {"7-byte z: shift 55 taken modulo 32", 0, 0, 1, 1, OV_VP_NO_BUFFER | 7, 2, 2, 2, 1.1f, 1.1f, 0.8f, 1.4f, 1, 1,
       7, 1u << 23},
  };
  // Set once before the loop, so each clip that OV_OpenViewport sets in any case goes to g_clips.
  OVGFX_Driver.SetClip = RecordClip;
  for (const ViewportCase& c : cases) {
    // OV_DriverKind is global and the stored corner depends on it, so each case sets it before
    // opening.
    OV_DriverKind = c.driverKind;
    g_clips.clear();
    OV_Viewport vp{};
    OV_OpenViewport(&vp, c.x1, c.y1, c.x2, c.y2, c.flags);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(vp.flags, c.flags);
    EXPECT_EQ(vp.width, c.width);
    EXPECT_EQ(vp.height, c.height);
    EXPECT_NEAR(vp.scaleX, c.scaleX, 1e-4f);
    EXPECT_NEAR(vp.scaleY, c.scaleY, 1e-4f);
    EXPECT_NEAR(vp.centerX, c.centerX, 1e-4f);
    EXPECT_NEAR(vp.centerY, c.centerY, 1e-4f);
    EXPECT_EQ(vp.x1, c.x1);
    EXPECT_EQ(vp.y1, c.y1);
    EXPECT_EQ(vp.x2, c.storedX2);
    EXPECT_EQ(vp.y2, c.storedY2);
    EXPECT_EQ(vp.zDepth, c.zDepth);
    // The cast makes the expected 0x80000000 compare as an unsigned 32-bit value.
    EXPECT_EQ(static_cast<uint32_t>(vp.zMax), c.zMax);
    EXPECT_EQ(vp.zBuffer != nullptr, c.zDepth > 0);
    EXPECT_EQ(vp.buffer, nullptr) << "flag 0x200 leaves the block alone";
    ASSERT_EQ(g_clips.size(), 1u);
    EXPECT_EQ(g_clips[0].x1, c.x1);
    EXPECT_EQ(g_clips[0].y1, c.y1);
    EXPECT_EQ(g_clips[0].x2, c.storedX2);
    EXPECT_EQ(g_clips[0].y2, c.storedY2);
    // Each case frees its own z block before the next open.
    std::free(vp.zBuffer);
  }
}

TEST(Viewport, ZBufferHoldsWidthTimesHeightTimesDepthBytes) {
  OVGFX_Driver.SetClip = RecordClip;
  OV_Viewport vp{};
  OV_OpenViewport(&vp, 10, 20, 49, 39, OV_VP_NO_BUFFER | 2);
  ASSERT_NE(vp.zBuffer, nullptr);
  // The block's extent as the allocator sees it; the writes below are bounds-checked only in
  // the sanitizer build.
  EXPECT_GE(malloc_usable_size(vp.zBuffer), 40u * 20u * 2u);
  // Corners 10..49 and 20..39 give 40 columns and 20 rows of 2 bytes each: 1600 bytes, with index
  // 1599 as the last one.
  for (int i = 0; i < 40 * 20 * 2; ++i) vp.zBuffer[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(vp.zBuffer[1599], static_cast<uint8_t>(1599));
  std::free(vp.zBuffer);
}

TEST(Viewport, EditorViewGetsABlockOfItsSize) {
  // The DirectDraw globals are set up first because this open leaves out OV_VP_NO_BUFFER and
  // expects a page block of 410 x 356.
  ASSERT_EQ(DirectDrawCreate(nullptr, &OV_DirectDraw, nullptr), DD_OK);
  ASSERT_EQ(OV_DirectDraw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&OV_DirectDraw2)), DD_OK);
  OVGFX_Driver.SetClip = RecordClip;
  OV_Viewport vp{};
  OV_OpenViewport(&vp, 0, 0, 409, 355, 8);
  ASSERT_NE(vp.buffer, nullptr);
  EXPECT_EQ(jblockwidth(vp.buffer), 410);
  EXPECT_EQ(jblockheight(vp.buffer), 356);
  EXPECT_EQ(vp.zBuffer, nullptr);
}

TEST(Viewport, SetViewportCopiesWithoutTouchingTheClipWindow) {
  OVGFX_Driver.SetClip = RecordClip;
  OV_Viewport vp{};
  OV_OpenViewport(&vp, 0, 0, 99, 49, OV_VP_NO_BUFFER);
  g_clips.clear();
  // OV_SetViewport copies the record into OV_CurrentViewport, and the empty g_clips shows that it
  // sets no clip window.
  OV_SetViewport(&vp);
  EXPECT_TRUE(g_clips.empty());
  EXPECT_EQ(OV_CurrentViewport.x2, 99);
  EXPECT_EQ(OV_CurrentViewport.centerX, vp.centerX);
  // Later changes to the caller's record are not seen until it is set again.
  vp.centerX = 1234;
  EXPECT_NE(OV_CurrentViewport.centerX, 1234);
  OV_SetViewport(&vp);
  EXPECT_EQ(OV_CurrentViewport.centerX, 1234);
}

}  // namespace
