/*
 * Exercises the platform's DirectDraw emulation through the COM calls the engine makes, and also
 * checks DirectInput and Direct3D objects after their release. A Screen creates a DirectDraw
 * object, takes its IDirectDraw2 interface and sets the exclusive full-screen level. It then
 * builds either a flipping primary with one back buffer or system-memory blocks, and WithLock and
 * Pixel reach surface memory between Lock and Unlock. Tests steer the platform through its test
 * hooks: they replace the device and mode lists, inject single failures, run scripted steps and
 * read the display state. The Released tests check that calls through a stale pointer return error
 * codes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "d3d/d3d_scene.h"
#include "platform/ddraw.h"
#include "platform/dinput.h"
#include "platform/headless.h"
#include "platform/png.h"
#include "platform/win32.h"
#include "support/test_util.h"

namespace {

// Passes every message to DefWindowProcA; Window needs a procedure to register its class.
LRESULT Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// Creates and shows a 320x40 popup to serve as the cooperative-level window, since
// SetCooperativeLevel refuses a null window.
HWND Window() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "DDTest";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, "DDTest", "t", WS_POPUP, 0, 0, 320, 40, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(w, SW_SHOWNORMAL);
  return w;
}

// Every description in these tests starts here, because CreateSurface refuses a description whose
// dwSize is 0.
DDSURFACEDESC Desc() {
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  return d;
}

// An exclusive DirectDraw object with its IDirectDraw2 interface, as the engine opens it.
struct Screen {
  // dd1 and dd are two interfaces of one object, and each keeps its own reference count.
  IDirectDraw* dd1 = nullptr;
  IDirectDraw2* dd = nullptr;
  // Default member initializers run before the constructor body, so the window exists before
  // SetCooperativeLevel is called.
  HWND window = Window();
  // Uses EXPECT, not ASSERT: a failure is recorded and the constructor carries on.
  Screen() {
    EXPECT_EQ(DirectDrawCreate(nullptr, &dd1, nullptr), DD_OK);
    EXPECT_EQ(dd1->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd)), DD_OK);
    EXPECT_EQ(dd1->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWMODEX), DD_OK);
  }
  // Trades a first surface interface for its IDirectDrawSurface2 and releases the first, so the
  // caller holds a single count on the new interface. A block's one Release then takes it to 0.
  IDirectDrawSurface2* Surface2(IDirectDrawSurface* s) {
    IDirectDrawSurface2* s2 = nullptr;
    EXPECT_EQ(s->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<void**>(&s2)), DD_OK);
    s->Release();
    return s2;
  }
  // A primary with one back buffer, as the set-mode builds it.
  void Pages(IDirectDrawSurface2** front, IDirectDrawSurface2** back, int w = 640, int h = 480) {
    // An ASSERT in a void helper returns only from Pages, not from the test, so after a failure
    // the outputs stay unset.
    ASSERT_EQ(dd->SetDisplayMode(w, h, 8, 0, 0), DD_OK);
    DDSURFACEDESC d = Desc();
    // DDSD_BACKBUFFERCOUNT makes CreateSurface read dwBackBufferCount, and COMPLEX with FLIP asks
    // for the whole chain.
    d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    d.dwBackBufferCount = 1;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    IDirectDrawSurface* s = nullptr;
    ASSERT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
    *front = Surface2(s);
    // The back buffer belongs to the primary's chain, so releasing the front also invalidates it.
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    ASSERT_EQ((*front)->GetAttachedSurface(&caps, back), DD_OK);
  }
  // A system-memory offscreen block. With 8 bits it is palette-indexed, and with any other count
  // it is plain RGB. EXPECT is used because the helper returns a value, and a failed creation
  // yields null for the caller to check.
  IDirectDrawSurface2* Block(int w, int h, int bits = 8) {
    DDSURFACEDESC d = Desc();
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.dwWidth = static_cast<DWORD>(w);
    d.dwHeight = static_cast<DWORD>(h);
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    d.ddpfPixelFormat.dwFlags = bits == 8 ? DDPF_PALETTEINDEXED8 | DDPF_RGB : DDPF_RGB;
    d.ddpfPixelFormat.dwRGBBitCount = static_cast<DWORD>(bits);
    IDirectDrawSurface* s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
    return s ? Surface2(s) : nullptr;
  }
};

// Locks, calls f(pointer, pitch), unlocks.
template <class F>
void WithLock(IDirectDrawSurface2* s, F f) {
  // If Lock fails, the ASSERT returns from WithLock before f runs, so f never sees a bad pointer.
  // Unlock happens only after f returns.
  DDSURFACEDESC d = Desc();
  ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  f(static_cast<uint8_t*>(d.lpSurface), d.lPitch);
  ASSERT_EQ(s->Unlock(nullptr), DD_OK);
}

uint8_t Pixel(IDirectDrawSurface2* s, int x, int y) {
  uint8_t v = 0;
  // Rows are addressed by pitch, not width, because rows are padded. For a 10-wide 8-bit block the
  // pitch is 16, so pixel (2,1) is byte 18.
  WithLock(s, [&](uint8_t* p, LONG pitch) { v = p[y * pitch + x]; });
  return v;
}

TEST(DirectDraw, DevicesAreThePrimaryDriverUnlessTestsAddMore) {
  std::vector<std::string> seen;
  // Records "guid " or "none " according to whether the driver's GUID pointer is null, then the
  // driver name. Returning TRUE asks for the next driver.
  auto cb = [](GUID* g, LPSTR, LPSTR name, LPVOID ctx) -> BOOL {
    static_cast<std::vector<std::string>*>(ctx)->push_back(std::string(g ? "guid " : "none ") + name);
    return TRUE;
  };
  ASSERT_EQ(DirectDrawEnumerateA(cb, &seen), DD_OK);
  // With no devices added, only the primary driver is listed, and it has no GUID.
  EXPECT_EQ(seen, (std::vector<std::string>{"none display"}));

  const GUID voodoo = {0x3A0CFD01, 0x9320, 0x11CF, {0xAC, 0xA1, 0x00, 0xA0, 0x24, 0x13, 0xC2, 0xE2}};
  // After this call, enumeration reports exactly these two devices, in this order.
  PL_SetDDrawDevices({{false, {}, "Primary", "display"}, {true, voodoo, "3D card", "card"}});
  seen.clear();
  DirectDrawEnumerateA(cb, &seen);
  EXPECT_EQ(seen, (std::vector<std::string>{"none display", "guid card"}));

  // This GUID differs from the listed one only in Data1, so creation is refused and the out
  // pointer stays null.
  GUID unknown = voodoo;
  unknown.Data1 = 7;
  IDirectDraw* dd = nullptr;
  EXPECT_EQ(DirectDrawCreate(&unknown, &dd, nullptr), DDERR_INVALIDDIRECTDRAWGUID);
  EXPECT_EQ(dd, nullptr);
  GUID chosen = voodoo;
  // Creating with a listed GUID records that GUID in the display state.
  ASSERT_EQ(DirectDrawCreate(&chosen, &dd, nullptr), DD_OK);
  EXPECT_TRUE(PL_GetDisplayState().createdWithGuid);
  EXPECT_TRUE(IsEqualGUID(PL_GetDisplayState().createdGuid, voodoo));

  // The injected failure makes the next enumeration fail.
  PL_InjectFailure(PL_FAIL_DIRECTDRAWENUMERATE, 1);
  EXPECT_NE(DirectDrawEnumerateA(cb, &seen), DD_OK);
}

// Collects each mode as WIDTHxHEIGHTxBITS and appends X for a Mode X mode. For example, 320x240 at
// 8 bits flagged DDSCAPS_MODEX becomes "320x240x8X". DDENUMRET_OK keeps the enumeration going.
struct ModeList {
  std::vector<std::string> modes;
  static HRESULT Add(LPDDSURFACEDESC d, LPVOID ctx) {
    auto* self = static_cast<ModeList*>(ctx);
    self->modes.push_back(std::to_string(d->dwWidth) + "x" + std::to_string(d->dwHeight) + "x" +
                          std::to_string(d->ddpfPixelFormat.dwRGBBitCount) +
                          ((d->ddsCaps.dwCaps & DDSCAPS_MODEX) ? "X" : ""));
    return DDENUMRET_OK;
  }
};

TEST(DirectDraw, DisplayModesCanBeListedFilteredAndReplaced) {
  Screen sc;
  ModeList all;
  ASSERT_EQ(sc.dd->EnumDisplayModes(0, nullptr, &all, ModeList::Add), DD_OK);
  EXPECT_EQ(all.modes, (std::vector<std::string>{"320x200x8", "320x240x8", "640x400x8", "640x480x8",
                                                 "800x600x8", "640x480x16", "800x600x16"}));
  DDSURFACEDESC filter = Desc();
  // Only DDSD_PIXELFORMAT is set, so only the bit count is compared, and the two 16-bit modes
  // remain.
  filter.dwFlags = DDSD_PIXELFORMAT;
  filter.ddpfPixelFormat.dwRGBBitCount = 16;
  ModeList sixteen;
  sc.dd->EnumDisplayModes(0, &filter, &sixteen, ModeList::Add);
  EXPECT_EQ(sixteen.modes, (std::vector<std::string>{"640x480x16", "800x600x16"}));

  // The replacement list no longer holds 640x480 at 8 bits, so that set fails. 800x600 is accepted
  // only at its listed rate of 72.
  PL_SetDisplayModes({{800, 600, 8, 72, false}, {320, 240, 8, 60, true}});
  ModeList injected;
  sc.dd->EnumDisplayModes(0, nullptr, &injected, ModeList::Add);
  EXPECT_EQ(injected.modes, (std::vector<std::string>{"800x600x8", "320x240x8X"}));
  EXPECT_EQ(sc.dd->SetDisplayMode(640, 480, 8, 0, 0), DDERR_INVALIDMODE);
  EXPECT_EQ(sc.dd->SetDisplayMode(800, 600, 8, 60, 0), DDERR_INVALIDMODE);  // wrong rate
  EXPECT_EQ(sc.dd->SetDisplayMode(800, 600, 8, 72, 0), DD_OK);

  PL_InjectFailure(PL_FAIL_ENUMMODES_STANDARDVGA, 1);
  // With the injected failure, the standard-VGA enumeration returns E_INVALIDARG, while the plain
  // enumeration after it still succeeds.
  EXPECT_EQ(sc.dd->EnumDisplayModes(DDEDM_STANDARDVGAMODES, nullptr, &injected, ModeList::Add), E_INVALIDARG);
  EXPECT_EQ(sc.dd->EnumDisplayModes(0, nullptr, &injected, ModeList::Add), DD_OK);
}

TEST(DirectDraw, ModesNeedTheExclusiveLevelAndRestoreGoesBack) {
  IDirectDraw* dd = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
  // No cooperative level has been set yet, so a mode change is refused.
  EXPECT_EQ(dd->SetDisplayMode(640, 480, 8), DDERR_NOEXCLUSIVEMODE);
  HWND w = Window();
  EXPECT_EQ(dd->SetCooperativeLevel(w, DDSCL_EXCLUSIVE), DDERR_INVALIDPARAMS);  // needs full screen
  EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DDERR_INVALIDPARAMS);
  ASSERT_EQ(dd->SetCooperativeLevel(w, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWMODEX), DD_OK);
  EXPECT_EQ(PL_GetDisplayState().cooperativeFlags, 0x51u);
  ASSERT_EQ(dd->SetDisplayMode(320, 200, 8), DD_OK);
  PlDisplayState st = PL_GetDisplayState();
  EXPECT_TRUE(st.modeSet);
  EXPECT_EQ(st.width, 320);
  // RestoreDisplayMode clears modeSet.
  EXPECT_EQ(dd->RestoreDisplayMode(), DD_OK);
  EXPECT_FALSE(PL_GetDisplayState().modeSet);
  EXPECT_EQ(dd->SetCooperativeLevel(w, DDSCL_NORMAL), DD_OK);
  // Once the object is back at the normal level, restoring is refused just as setting was.
  EXPECT_EQ(dd->RestoreDisplayMode(), DDERR_NOEXCLUSIVEMODE);
}

// The reported state follows every live object: one object going back to the normal level
// leaves another one's exclusive level in force, and the last one gone clears both.
TEST(DirectDraw, TheStateStaysExclusiveWhileAnyObjectIs) {
  HWND w = Window();
  IDirectDraw *a = nullptr, *b = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &a, nullptr), DD_OK);
  ASSERT_EQ(DirectDrawCreate(nullptr, &b, nullptr), DD_OK);
  // a holds the exclusive level. b setting the normal level leaves that in force, and b's own bid
  // for exclusive is refused.
  ASSERT_EQ(a->SetCooperativeLevel(w, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  ASSERT_EQ(b->SetCooperativeLevel(w, DDSCL_NORMAL), DD_OK);
  EXPECT_TRUE(PL_GetDisplayState().exclusive);
  EXPECT_EQ(b->SetCooperativeLevel(w, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DDERR_EXCLUSIVEMODEALREADYSET);
  // Releasing a, the only exclusive holder, clears exclusive even though b is alive. created
  // clears only when b, the last object, goes.
  a->Release();
  EXPECT_FALSE(PL_GetDisplayState().exclusive);
  EXPECT_TRUE(PL_GetDisplayState().created);
  b->Release();
  EXPECT_FALSE(PL_GetDisplayState().created);
}

TEST(DirectDraw, FlipSwapsTwoPersistentPages) {
  Screen sc;
  IDirectDrawSurface2 *front = nullptr, *back = nullptr;
  sc.Pages(&front, &back);
  DDSURFACEDESC d = Desc();
  ASSERT_EQ(front->GetSurfaceDesc(&d), DD_OK);
  EXPECT_EQ(d.dwWidth, 640u);
  EXPECT_EQ(d.dwHeight, 480u);
  EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, 8u);
  EXPECT_TRUE(d.ddsCaps.dwCaps & DDSCAPS_FRONTBUFFER);

  // The page pointers are kept to show that Flip swaps memory between the two interfaces rather
  // than copying it.
  uint8_t* page0 = nullptr;
  uint8_t* page1 = nullptr;
  WithLock(front, [&](uint8_t* p, LONG) { page0 = p; p[0] = 10; });
  WithLock(back, [&](uint8_t* p, LONG) { page1 = p; p[0] = 20; });
  ASSERT_NE(page0, page1);
  // After the flip, front shows the 20 that was drawn on back, and back now holds page0 with its
  // 10.
  ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  EXPECT_EQ(Pixel(front, 0, 0), 20);
  EXPECT_EQ(Pixel(back, 0, 0), 10);
  WithLock(back, [&](uint8_t* p, LONG) { EXPECT_EQ(p, page0); p[1] = 11; });  // drawn on the hidden page
  // Flags 0 are accepted as well. The second flip brings page0, with the 11 drawn while it was
  // hidden, back to the front.
  ASSERT_EQ(front->Flip(nullptr, 0), DD_OK);
  WithLock(front, [&](uint8_t* p, LONG) {
    EXPECT_EQ(p, page0);  // the same memory as before both flips
    EXPECT_EQ(p[0], 10);
    EXPECT_EQ(p[1], 11);
  });
  EXPECT_EQ(Pixel(back, 0, 0), 20);
  // Only the front of the chain flips; the back buffer is refused.
  EXPECT_EQ(back->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);

  // A locked page cannot flip.
  DDSURFACEDESC ld = Desc();
  ASSERT_EQ(back->Lock(nullptr, &ld, DDLOCK_WAIT, nullptr), DD_OK);
  // The back page is locked, so the flip is refused until it is unlocked.
  EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACEBUSY);
  back->Unlock(nullptr);

  // One primary per object.
  DDSURFACEDESC again = Desc();
  again.dwFlags = DDSD_CAPS;
  again.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  IDirectDrawSurface* s = nullptr;
  // Pages already created this object's primary.
  EXPECT_EQ(sc.dd->CreateSurface(&again, &s, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
}

TEST(DirectDraw, BltCopiesKeysAndFillsButNotOnLockedSurfaces) {
  Screen sc;
  IDirectDrawSurface2* src = sc.Block(4, 2);
  IDirectDrawSurface2* dst = sc.Block(6, 3);
  ASSERT_TRUE(src && dst);
  // Copies 4 bytes per row at pitch offsets, because the source rows are padded.
  WithLock(src, [](uint8_t* p, LONG pitch) {
    const uint8_t rows[2][4] = {{0, 1, 2, 0}, {3, 0, 4, 5}};
    for (int y = 0; y < 2; ++y) std::memcpy(p + y * pitch, rows[y], 4);
  });
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 0x1F7;  // low 8 bits on an 8-bit surface
  // A fill with no destination rectangle covers the whole 6x3 block, and (5,2) is its last pixel.
  ASSERT_EQ(dst->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  EXPECT_EQ(Pixel(dst, 5, 2), 0xF7);

  RECT to{1, 1, 5, 3};
  // DDBLT_KEYSRC is refused while the source has no colour key.
  EXPECT_EQ(dst->Blt(&to, src, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DDERR_NOCOLORKEY);
  // A key range of 0 to 0 makes index 0 transparent.
  DDCOLORKEY key{0, 0};
  ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  ASSERT_EQ(dst->Blt(&to, src, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
  // The 4x2 source lands at x 1 to 4, y 1 to 2. Source row {0,1,2,0} writes only 1 and 2 at x 2
  // and 3, and row {3,0,4,5} leaves x 2 untouched.
  const uint8_t keyed[3][6] = {{0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0xF7},
                               {0xF7, 0xF7, 1, 2, 0xF7, 0xF7},
                               {0xF7, 3, 0xF7, 4, 5, 0xF7}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Pixel(dst, x, y), keyed[y][x]) << x << "," << y;
  ASSERT_EQ(dst->Blt(&to, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);  // opaque
  // Without KEYSRC the zeros are copied too: (1,1) takes source pixel (0,0), which is 0.
  EXPECT_EQ(Pixel(dst, 1, 1), 0);

  RECT outside{3, 1, 7, 3};
  // The right edge 7 passes the width of 6.
  EXPECT_EQ(dst->Blt(&outside, src, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);

  DDSURFACEDESC d = Desc();
  ASSERT_EQ(dst->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  // Locks do not nest: a second Lock on the same surface is refused.
  EXPECT_EQ(dst->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  EXPECT_EQ(dst->Blt(&to, src, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);
  RECT small{0, 0, 4, 2};
  // Here dst is the locked source, and that is refused just as a locked destination is.
  EXPECT_EQ(src->Blt(&small, dst, &small, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);
  // A colour fill is refused as well, even without DDBLT_WAIT.
  EXPECT_EQ(dst->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACEBUSY);
  // Another surface locks independently (a page and a texture at the same time).
  DDSURFACEDESC d2 = Desc();
  EXPECT_EQ(src->Lock(nullptr, &d2, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(src->Unlock(nullptr), DD_OK);
  EXPECT_EQ(dst->Unlock(nullptr), DD_OK);
  // Unlocking a surface that is not locked is refused.
  EXPECT_EQ(dst->Unlock(nullptr), DDERR_NOTLOCKED);

  IDirectDrawSurface2* wide = sc.Block(4, 2, 16);
  // A 16-bit source into an 8-bit destination is refused; no conversion is made.
  EXPECT_EQ(dst->Blt(&to, wide, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPIXELFORMAT);
}

TEST(DirectDraw, SurfacesReportTheirFormatAndAPaddedPitch) {
  Screen sc;
  struct Case {
    int width, bits;
    LONG pitch;
  } cases[] = {{10, 8, 16}, {16, 8, 16}, {3, 16, 8}, {640, 16, 1280}};
  for (const Case& c : cases) {
    IDirectDrawSurface2* s = sc.Block(c.width, 2, c.bits);
    ASSERT_NE(s, nullptr);
    DDSURFACEDESC d = Desc();
    ASSERT_EQ(s->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.lPitch, c.pitch);
    EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, static_cast<DWORD>(c.bits));
    if (c.bits == 16) {
      EXPECT_EQ(d.ddpfPixelFormat.dwRBitMask, 0xF800u);
    } else {
      EXPECT_TRUE(d.ddpfPixelFormat.dwFlags & DDPF_PALETTEINDEXED8);
    }
    EXPECT_TRUE(d.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY);
  }
  // A description without its size, a block without a size or with a bad format: refused.
  DDSURFACEDESC bad{};
  IDirectDrawSurface* s = nullptr;
  // bad has dwSize 0.
  EXPECT_EQ(sc.dd->CreateSurface(&bad, &s, nullptr), DDERR_INVALIDPARAMS);
  DDSURFACEDESC noSize = Desc();
  noSize.dwFlags = DDSD_CAPS;
  noSize.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  // An offscreen block without a width and height is refused.
  EXPECT_EQ(sc.dd->CreateSurface(&noSize, &s, nullptr), DDERR_INVALIDPARAMS);
  DDSURFACEDESC odd = Desc();
  odd.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  odd.dwWidth = odd.dwHeight = 4;
  odd.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
  odd.ddpfPixelFormat.dwFlags = DDPF_PALETTEINDEXED4;
  odd.ddpfPixelFormat.dwRGBBitCount = 4;
  // A 4-bit indexed format is refused, and the out pointer is left null.
  EXPECT_EQ(sc.dd->CreateSurface(&odd, &s, nullptr), DDERR_INVALIDPIXELFORMAT);
  EXPECT_EQ(s, nullptr);
  // Without a pixel format a block takes the display's.
  ASSERT_EQ(sc.dd->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
  DDSURFACEDESC plain = Desc();
  plain.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  plain.dwWidth = plain.dwHeight = 8;
  plain.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  // There is no DDSD_PIXELFORMAT here, so the block takes the 16 bits of the display mode set just
  // before.
  ASSERT_EQ(sc.dd->CreateSurface(&plain, &s, nullptr), DD_OK);
  DDSURFACEDESC d = Desc();
  s->GetSurfaceDesc(&d);
  EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, 16u);
}

TEST(DirectDraw, EachInterfaceCountsItsOwnReferences) {
  Screen sc;
  // dd1's count reaches 0 while sc.dd still keeps the object, and later calls go through sc.dd.
  ASSERT_EQ(sc.dd1->Release(), 0u);  // the engine drops the first interface of the object too
  IDirectDrawSurface2* s = sc.Block(8, 8);  // the first surface interface is released inside
  ASSERT_NE(s, nullptr);
  DDSURFACEDESC d = Desc();
  EXPECT_EQ(s->GetSurfaceDesc(&d), DD_OK);
  // Block left one count on s, so AddRef gives 2.
  EXPECT_EQ(s->AddRef(), 2u);
  EXPECT_EQ(s->Release(), 1u);
  EXPECT_EQ(s->Release(), 0u);
  // Once the count reaches 0, calls return DDERR_INVALIDOBJECT and Release keeps answering 0.
  EXPECT_EQ(s->GetSurfaceDesc(&d), DDERR_INVALIDOBJECT);  // gone, and failing safely
  EXPECT_EQ(s->Release(), 0u);

  IDirectDrawSurface2 *front = nullptr, *back = nullptr;
  sc.Pages(&front, &back);
  front->Release();  // the primary takes its back buffer with it
  EXPECT_EQ(back->IsLost(), DDERR_INVALIDOBJECT);
  // The pointer is preset to non-null so the test can see QueryInterface clear it.
  void* none = &d;
  EXPECT_EQ(sc.dd->QueryInterface(IID_IDirectDrawSurface, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
}

TEST(DirectDraw, DeactivationLosesThePagesUntilRestored) {
  Screen sc;
  IDirectDrawSurface2 *front = nullptr, *back = nullptr;
  sc.Pages(&front, &back);
  IDirectDrawSurface2* block = sc.Block(4, 4);
  WithLock(front, [](uint8_t* p, LONG) { p[0] = 9; });
  ASSERT_TRUE(PL_ScriptLoad("deactivate"));
  MSG m;
  // GetMessageA runs the pending script step, and that step produces the WM_ACTIVATE.
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));  // the wait takes the step
  EXPECT_EQ(m.message, WM_ACTIVATE);
  EXPECT_EQ(front->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(back->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(block->IsLost(), DD_OK);  // system memory is kept
  DDSURFACEDESC d = Desc();
  EXPECT_EQ(front->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
  PL_InjectFailure(PL_FAIL_RESTORE, 1);
  // The injected failure hits only the first Restore; the second succeeds.
  EXPECT_NE(front->Restore(), DD_OK);
  EXPECT_EQ(front->Restore(), DD_OK);
  // Restoring the front restores its back buffer too.
  EXPECT_EQ(back->IsLost(), DD_OK);
  // The page keeps the 9 written before the loss.
  EXPECT_EQ(Pixel(front, 0, 0), 9);
}

TEST(DirectDraw, PalettesCheckTheirRange) {
  Screen sc;
  PALETTEENTRY entries[256] = {};
  IDirectDrawPalette* p = nullptr;
  // Null entries are refused.
  EXPECT_EQ(sc.dd->CreatePalette(DDPCAPS_8BIT, nullptr, &p, nullptr), DDERR_INVALIDPARAMS);
  ASSERT_EQ(sc.dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &p, nullptr), DD_OK);
  PALETTEENTRY e[2] = {{252, 4, 8, 0}, {1, 2, 3, 0}};
  // Start 254 with count 2 covers 254 and 255, the last valid index.
  EXPECT_EQ(p->SetEntries(0, 254, 2, e), DD_OK);
  // 255 plus 2 reaches 257, past the 256 entries.
  EXPECT_EQ(p->SetEntries(0, 255, 2, e), DDERR_INVALIDPARAMS);
  // Start 256 is out of range even with a count of 0.
  EXPECT_EQ(p->SetEntries(0, 256, 0, e), DDERR_INVALIDPARAMS);
  // Start plus count wraps to 1 in 32-bit arithmetic, and the call is still refused.
  EXPECT_EQ(p->SetEntries(0, 0xFFFFFFFFu, 2, e), DDERR_INVALIDPARAMS);
  PALETTEENTRY back[2];
  ASSERT_EQ(p->GetEntries(0, 254, 2, back), DD_OK);
  EXPECT_EQ(back[0].peRed, 252);
  EXPECT_EQ(back[1].peBlue, 3);
  IDirectDrawSurface2* wide = sc.Block(2, 2, 16);
  // A palette cannot be attached to a 16-bit surface.
  EXPECT_EQ(wide->SetPalette(p), DDERR_INVALIDPIXELFORMAT);
  p->Release();
}

TEST(DirectDraw, HeadlessScreenshotShowsTheFrontPageThroughItsPalette) {
  Screen sc;
  IDirectDrawSurface2 *front = nullptr, *back = nullptr;
  sc.Pages(&front, &back, 320, 200);
  PALETTEENTRY entries[256] = {};
  entries[1] = {255, 0, 0, 0};
  entries[2] = {0, 0, 252, 0};
  IDirectDrawPalette* p = nullptr;
  ASSERT_EQ(sc.dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &p, nullptr), DD_OK);
  ASSERT_EQ(front->SetPalette(p), DD_OK);
  WithLock(back, [](uint8_t* pix, LONG pitch) {
    pix[0] = 1;
    // pitch*199+319 is pixel (319,199), the last pixel of the 320x200 page.
    pix[pitch * 199 + 319] = 2;
  });
  testutil::TempDir dir;
  const std::string before = dir.file("before.png"), after = dir.file("after.png");
  // Nothing has been drawn on the front yet, so pixel 0 is index 0, which maps to black.
  ASSERT_TRUE(PL_SaveScreenshot(before.c_str()));  // the back page is not shown yet
  ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  // The script's request goes through the same path, at its step.
  ASSERT_TRUE(PL_ScriptLoad(("screenshot " + after).c_str()));
  // Captures stderr so the step's report stays out of the test output.
  testing::internal::CaptureStderr();
  WaitMessage();  // an empty queue: the wait takes the step
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(PL_ScriptPendingSteps(), 0);
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(PL_ReadPNG(before.c_str(), w, h, rgb));
  EXPECT_EQ(rgb[0], 0);
  ASSERT_TRUE(PL_ReadPNG(after.c_str(), w, h, rgb));
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 200);
  // The image holds 3 bytes per pixel: index 1 maps to 255,0,0, and the next pixel, index 0, maps
  // to 0,0,0.
  EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.begin() + 6), (std::vector<uint8_t>{255, 0, 0, 0, 0, 0}));
  // The last pixel, index 2, maps to 0,0,252.
  EXPECT_EQ(std::vector<uint8_t>(rgb.end() - 3, rgb.end()), (std::vector<uint8_t>{0, 0, 252}));
}

// Objects the program has released: a stale pointer of every kind fails safely, and a dead
// object that something still holds outlives any number of later releases.
IDirectDrawPalette* NewPalette(Screen& sc) {
  PALETTEENTRY entries[256] = {};
  IDirectDrawPalette* p = nullptr;
  // Zeroed 256-entry palette; the caller holds its one count.
  EXPECT_EQ(sc.dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &p, nullptr), DD_OK);
  return p;
}

TEST(Released, APaletteFailsSafelyOnceReleased) {
  Screen sc;
  IDirectDrawPalette* p = NewPalette(sc);
  IDirectDrawSurface2* block = sc.Block(4, 4);
  ASSERT_EQ(block->SetPalette(p), DD_OK);  // the block holds it too
  // The block's count keeps the palette alive, so this Release answers 1.
  EXPECT_EQ(p->Release(), 1u);
  PALETTEENTRY e[1] = {};
  EXPECT_EQ(p->GetEntries(0, 0, 1, e), DD_OK);  // still the block's
  EXPECT_EQ(block->Release(), 0u);                 // the last holder goes
  DWORD caps = 0;
  EXPECT_EQ(p->GetCaps(&caps), DDERR_INVALIDOBJECT);
  EXPECT_EQ(p->GetEntries(0, 0, 1, e), DDERR_INVALIDOBJECT);
  EXPECT_EQ(p->SetEntries(0, 0, 1, e), DDERR_INVALIDOBJECT);
  void* none = e;
  EXPECT_EQ(p->QueryInterface(IID_IDirectDrawPalette, &none), DDERR_INVALIDOBJECT);
  EXPECT_EQ(none, nullptr);
  // AddRef on a dead object answers 0 and does not bring it back.
  EXPECT_EQ(p->AddRef(), 0u);
  EXPECT_EQ(p->Release(), 0u);
  IDirectDrawSurface2* other = sc.Block(4, 4);
  // A dead palette cannot be attached to another surface.
  EXPECT_EQ(other->SetPalette(p), DDERR_INVALIDOBJECT);
  other->Release();
}

TEST(Released, DirectInputObjectsFailSafelyOnceReleased) {
  IDirectInputA* di = nullptr;
  ASSERT_EQ(DirectInputCreateA(nullptr, DIRECTINPUT_VERSION, &di, nullptr), DI_OK);
  IDirectInputDeviceA* mouse = nullptr;
  ASSERT_EQ(di->CreateDevice(GUID_SysMouse, &mouse, nullptr), DI_OK);
  // The device keeps no count on di, so this first Release ends it.
  EXPECT_EQ(di->Release(), 0u);
  IDirectInputDeviceA* more = nullptr;
  EXPECT_EQ(di->CreateDevice(GUID_SysKeyboard, &more, nullptr), DIERR_NOTINITIALIZED);
  EXPECT_EQ(more, nullptr);
  EXPECT_EQ(di->GetDeviceStatus(GUID_SysMouse), DIERR_NOTINITIALIZED);
  EXPECT_EQ(di->Release(), 0u);

  // The device outlives its DirectInput object, and then fails safely itself.
  EXPECT_EQ(mouse->SetDataFormat(&c_dfDIMouse), DI_OK);
  EXPECT_EQ(mouse->Release(), 0u);
  DIMOUSESTATE st{};
  EXPECT_EQ(mouse->SetDataFormat(&c_dfDIMouse), DIERR_NOTINITIALIZED);
  EXPECT_EQ(mouse->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DIERR_NOTINITIALIZED);
  EXPECT_EQ(mouse->Acquire(), DIERR_NOTINITIALIZED);
  EXPECT_EQ(mouse->Unacquire(), DIERR_NOTINITIALIZED);
  EXPECT_EQ(mouse->GetDeviceState(sizeof st, &st), DIERR_NOTINITIALIZED);
  EXPECT_EQ(mouse->AddRef(), 0u);
  EXPECT_EQ(mouse->Release(), 0u);
}

// Every Direct3D kind dies at its last release like the others: a stale pointer's calls fail,
// and a second release answers 0 (a sanitizer build sees any use of freed memory).
TEST(Released, Direct3DObjectsFailSafelyOnceReleased) {
  d3dtest::Scene s(8, 8);
  ASSERT_NE(s.device, nullptr);
  D3DMATERIAL material{};
  material.dwSize = sizeof material;
  D3DVIEWPORT view{};
  view.dwSize = sizeof view;
  struct Kind {
    const char* name;
    std::function<IUnknown*()> make;  // a new object that one count holds
    std::function<HRESULT(IUnknown*)> call;
  };
  const Kind kinds[] = {
      {"material",
       [&] {
         IDirect3DMaterial2* m = nullptr;
         EXPECT_EQ(s.d3d->CreateMaterial(&m, nullptr), DD_OK);
         return m;
       },
       [&](IUnknown* u) { return static_cast<IDirect3DMaterial2*>(u)->SetMaterial(&material); }},
      {"viewport",
       [&] {
         IDirect3DViewport2* v = nullptr;
         EXPECT_EQ(s.d3d->CreateViewport(&v, nullptr), DD_OK);
         return v;
       },
       [&](IUnknown* u) { return static_cast<IDirect3DViewport2*>(u)->SetViewport(&view); }},
      {"device",
       [&] {
         IDirect3DDevice2* d = nullptr;
         EXPECT_EQ(s.d3d->CreateDevice(IID_IDirect3DHALDevice, s.page, &d), DD_OK);
         return d;
       },
       [](IUnknown* u) { return static_cast<IDirect3DDevice2*>(u)->BeginScene(); }},
      {"device's first interface",
       [&] {
         IDirect3DDevice2* d = nullptr;
         EXPECT_EQ(s.d3d->CreateDevice(IID_IDirect3DHALDevice, s.page, &d), DD_OK);
         IDirect3DDevice* first = nullptr;
         EXPECT_EQ(d->QueryInterface(IID_IDirect3DDevice, reinterpret_cast<void**>(&first)), DD_OK);
         // Releasing the Device2 leaves the object held only by its IDirect3DDevice count.
         d->Release();
         return first;
       },
       [](IUnknown* u) {
         D3DDEVICEDESC hw{}, hel{};
         hw.dwSize = hel.dwSize = sizeof(D3DDEVICEDESC);
         return static_cast<IDirect3DDevice*>(u)->GetCaps(&hw, &hel);
       }},
      {"texture",
       [&] {
         IDirectDrawSurface* surface = s.MakeTexture(2, 2, d3dtest::Rgb565(), DDSCAPS_SYSTEMMEMORY, nullptr);
         IDirect3DTexture* t = d3dtest::Scene::TextureOf(surface);
         surface->Release();  // the texture holds it
         return t;
       },
       [&](IUnknown* u) {
         D3DTEXTUREHANDLE h = 0;
         return static_cast<IDirect3DTexture*>(u)->GetHandle(s.device1, &h);
       }},
      {"Direct3D object",
       [] {
         IDirectDraw* dd = nullptr;
         EXPECT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
         IDirect3D2* d3d = nullptr;
         EXPECT_EQ(dd->QueryInterface(IID_IDirect3D2, reinterpret_cast<void**>(&d3d)), DD_OK);
         dd->Release();  // the Direct3D object holds it
         return d3d;
       },
       [](IUnknown* u) {
         IDirect3DMaterial2* m = nullptr;
         const HRESULT r = static_cast<IDirect3D2*>(u)->CreateMaterial(&m, nullptr);
         // Releases the material so that the call leaves no new object behind.
         if (m) m->Release();
         return r;
       }},
  };
  // Each kind is made, called while alive, released twice, then checked: AddRef answers 0, the
  // call fails, and QueryInterface clears an out pointer preset to non-null.
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    IUnknown* u = k.make();
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(k.call(u), DD_OK);
    EXPECT_EQ(u->Release(), 0u);
    EXPECT_EQ(u->Release(), 0u);
    EXPECT_EQ(u->AddRef(), 0u);
    EXPECT_EQ(k.call(u), DDERR_INVALIDOBJECT);
    void* none = &none;
    EXPECT_EQ(u->QueryInterface(IID_IUnknown, &none), DDERR_INVALIDOBJECT);
    EXPECT_EQ(none, nullptr);
  }
}

// The 64 most recently released objects are kept, of whatever kind: a stale pointer to the
// oldest of them still fails safely (a sanitizer build sees any use of freed memory).
TEST(Released, TheLatestSixtyFourAreKept) {
  Screen sc;
  IDirectDrawPalette* oldest = NewPalette(sc);
  EXPECT_EQ(oldest->Release(), 0u);
  // Each Block's internal release of its first interface leaves the surface alive, so the palette
  // plus these 63 blocks make 64 released objects, with the palette the oldest.
  for (int i = 0; i < 63; ++i) sc.Block(4, 4)->Release();
  DWORD caps = 0;
  EXPECT_EQ(oldest->GetCaps(&caps), DDERR_INVALIDOBJECT);
}

// A surface that died with its primary while the program still holds it is kept however many
// objects of other kinds are released after it.
TEST(Released, ADeadObjectStillHeldOutlivesLaterReleases) {
  Screen sc;
  IDirectDrawSurface2 *front = nullptr, *back = nullptr;
  sc.Pages(&front, &back);
  front->Release();  // takes the back buffer with it
  EXPECT_EQ(back->IsLost(), DDERR_INVALIDOBJECT);
  // 200 rounds release 600 objects of three other kinds.
  for (int i = 0; i < 200; ++i) {
    NewPalette(sc)->Release();
    sc.Block(4, 4)->Release();
    IDirectInputA* di = nullptr;
    ASSERT_EQ(DirectInputCreateA(nullptr, DIRECTINPUT_VERSION, &di, nullptr), DI_OK);
    di->Release();
  }
  EXPECT_EQ(back->IsLost(), DDERR_INVALIDOBJECT);
  // Releasing the dead surface answers 0, and it still reports DDERR_INVALIDOBJECT afterwards.
  EXPECT_EQ(back->Release(), 0u);
  EXPECT_EQ(back->IsLost(), DDERR_INVALIDOBJECT);
}

}  // namespace
