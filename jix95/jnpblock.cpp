// New blocks, copies of a screen rectangle and clipped block puts.
#include "jix95/jdisplay.h"
#include "jix95/jix.h"
#include "jix95/jtrace.h"
#include "platform/ddraw.h"

namespace {

// An off-screen system-memory surface; 8-bit palette-indexed, or in the display's format.
jblock CreateBlock(int32_t width, int32_t height, bool indexed8) {
  // Fails without a DirectDraw object or with a side under 1.
  if (!OV_DirectDraw2 || width < 1 || height < 1) return nullptr;
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  // Only an indexed block names a pixel format. Without one, DirectDraw uses the display's format,
  // which is what jgetblock asks for when it copies the screen.
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | (indexed8 ? DDSD_PIXELFORMAT : 0);
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  desc.dwWidth = static_cast<DWORD>(width);
  desc.dwHeight = static_cast<DWORD>(height);
  if (indexed8) {
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc.ddpfPixelFormat.dwFlags = DDPF_PALETTEINDEXED8 | DDPF_RGB;
    desc.ddpfPixelFormat.dwRGBBitCount = 8;
  }
  IDirectDrawSurface* first = nullptr;
  HRESULT hr = OV_DirectDraw2->CreateSurface(&desc, &first, nullptr);
  if (hr != DD_OK) {
    JIX_TRACE_DD(hr);
    return nullptr;
  }
  jblock block = nullptr;
  // The surface is created through the first interface and then queried for IDirectDrawSurface2.
  // The first reference is released either way, so only the queried interface keeps the surface
  // alive.
  hr = first->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<LPVOID*>(&block));
  first->Release();
  if (hr != DD_OK) {
    JIX_TRACE_DD(hr);
    return nullptr;
  }
  return block;
}

}  // namespace

jblock jnewblock(int32_t width, int32_t height) { return CreateBlock(width, height, true); }

jblock jgetblock(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Corners are inclusive and the sizes are taken in 64 bits, so extreme coordinates cannot
  // overflow; 10..19 gives 10 wide. Reversed corners give null.
  const int64_t w = static_cast<int64_t>(x2) - x1 + 1, h = static_cast<int64_t>(y2) - y1 + 1;
  if (w < 1 || h < 1 || w > INT32_MAX || h > INT32_MAX) return nullptr;
  jblock block = CreateBlock(static_cast<int32_t>(w), static_cast<int32_t>(h), false);
  // jcopyrect clips the rectangle to the drawing surface.
  if (block) jcopyrect(x1, y1, x2, y2, jcursurface, 0, 0, block);
  return block;
}

void jputblock(int32_t x, int32_t y, jblock block, int32_t mode) {
  if (!block || !jcursurface) return;
  const int64_t w = jblockwidth(block), h = jblockheight(block);
  int64_t dx = x, dy = y, column = 0, row = 0, width = w, height = h;
  // The clip window is inclusive, so a block whose right edge dx + w reaches only jclipx1 draws
  // nothing.
  if (dx + w <= jclipx1 || dx > jclipx2 || dy + h <= jclipy1 || dy > jclipy2) return;
  // For example, a 50-wide block at x = -10 with jclipx1 = 0 gives column 10, width 40 and dx 0.
  if (dx < jclipx1) {
    column = jclipx1 - dx;
    width = dx + w - jclipx1;
    dx = jclipx1;
  }
  // For example, dx 300 and width 50 against jclipx2 319 leaves width 20, covering 300..319.
  if (dx + width > jclipx2 + 1) width = jclipx2 - dx + 1;
  if (dy < jclipy1) {
    row = jclipy1 - dy;
    height = dy + h - jclipy1;
    dy = jclipy1;
  }
  if (dy + height > jclipy2 + 1) height = jclipy2 - dy + 1;
  // An inverted clip window ends up here with a width or height of 0 or less.
  if (width <= 0 || height <= 0) return;
  // The colour key of 0 stays on the block. Later calls with another non-zero mode use that key
  // unless it is changed again.
  if (mode == 1) {
    DDCOLORKEY key{0, 0};
    const HRESULT hr = block->SetColorKey(DDCKEY_SRCBLT, &key);
    if (hr != DD_OK) JIX_TRACE_DD(hr);
  }
  // DirectDraw rectangles exclude their right and bottom edges, hence the column + width and row +
  // height ends.
  RECT source{static_cast<LONG>(column), static_cast<LONG>(row), static_cast<LONG>(column + width),
              static_cast<LONG>(row + height)};
  RECT dest{static_cast<LONG>(dx), static_cast<LONG>(dy), static_cast<LONG>(dx + width), static_cast<LONG>(dy + height)};
  const HRESULT hr = jcursurface->Blt(&dest, block, &source, DDBLT_WAIT | (mode ? DDBLT_KEYSRC : 0), nullptr);
  if (hr != DD_OK) {
    JIX_TRACE_DD(hr);
    OV_Trace("Src x=%d, y=%d, x2=%d, y2=%d\n", source.left, source.top, source.right, source.bottom);
    OV_Trace("Dst x=%d, y=%d, x2=%d, y2=%d\n", dest.left, dest.top, dest.right, dest.bottom);
    OV_Trace("Clip (%d, %d, %d, %d)\n", jclipx1, jclipy1, jclipx2, jclipy2);
  }
}
