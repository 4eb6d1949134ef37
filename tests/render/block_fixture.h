// The render list's surroundings for tests: the in-memory DirectDraw (for texture blocks),
// the page locking slots as counting stand-ins that present a test page as the locked
// drawing surface, and block textures made from the test patterns.
#pragma once

#include <gtest/gtest.h>

#include "ddraw/ovglobal.h"
#include "engine/ov_driver.h"
#include "jix95/jix.h"
#include "platform/ddraw.h"
#include "render_harness.h"

namespace rtest {

struct PageSlots {
  static inline Page* page = nullptr;
  static inline int locks = 0, unlocks = 0;
  static void Begin() {
    ++locks;
    jscreenptr = page->pixels();
    jscreenpitch = static_cast<int16_t>(page->pitch());
    jscreenwidth = static_cast<int16_t>(page->width());
    jscreenheight = static_cast<int16_t>(page->height());
  }
  static void End() { ++unlocks; }
  // Installs the stand-ins for page; the Jix clip window covers the page.
  static void Use(Page* p) {
    page = p;
    locks = unlocks = 0;
    OVGFX_Driver.BeginDraw = &Begin;
    OVGFX_Driver.EndDraw = &End;
    jclipx1 = jclipy1 = 0;
    jclipx2 = static_cast<int16_t>(p->width() - 1);
    jclipy2 = static_cast<int16_t>(p->height() - 1);
    OV_SetRasterClip(0, 0, p->width() - 1, p->height() - 1);
  }
};

inline void OpenDirectDraw() {
  if (OV_DirectDraw2) return;
  ASSERT_EQ(DirectDrawCreate(nullptr, &OV_DirectDraw, nullptr), DD_OK);
  ASSERT_EQ(OV_DirectDraw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&OV_DirectDraw2)), DD_OK);
}

// A block of w x h filled by f(u, v).
template <class F>
jblock MakeBlock(int w, int h, F f) {
  OpenDirectDraw();
  jblock b = jnewblock(w, h);
  EXPECT_NE(b, nullptr);
  if (!b) return nullptr;
  int32_t pitch = 0;
  uint8_t* p = jlockblock(b, &pitch);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[y * pitch + x] = static_cast<uint8_t>(f(x, y));
  junlockblock(b);
  return b;
}

}  // namespace rtest
