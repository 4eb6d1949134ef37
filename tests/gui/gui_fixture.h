// The GUI started as the editors start it, on the headless back end and a real 640x480 page
// of the installed driver: software (8-bit) or Direct3D (16-bit).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ddraw/ovglobal.h"
#include "ddraw/ovhrdwre.h"
#include "ddraw/softdriver.h"
#include "engine/ov_driver.h"
#include "gui/gui.h"
#include "jix95/jix.h"
#include "platform/ddraw.h"
#include "platform/headless.h"
#include "shell/ov_archive.h"
#include "shell/ov_input.h"
#include "shell/ov_shell.h"
#include "support/required_tool.h"

namespace guitest {

enum class Driver { Software, Direct3D };

inline void PrintTo(Driver d, std::ostream* os) { *os << (d == Driver::Software ? "software" : "Direct3D"); }

inline std::string DriverName(const testing::TestParamInfo<Driver>& info) {
  return info.param == Driver::Software ? "Software" : "Direct3D";
}

// A copy of one page: its rows, width x bytes per pixel each.
struct Page {
  int width = 0;
  int bytesPerPixel = 1;
  std::vector<uint8_t> bytes;
  bool operator==(const Page&) const = default;
  // The colour value at x, y (an index or a 16-bit value).
  uint32_t at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * static_cast<size_t>(bytesPerPixel);
    return bytesPerPixel == 2 ? static_cast<uint32_t>(bytes[i] | bytes[i + 1] << 8) : bytes[i];
  }
};

inline jblock Surface(int page) { return page == 1 ? OV_BackBuffer : OV_PrimarySurface; }

inline Page ReadPage(int page) {
  Page p;
  jblock s = Surface(page);
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  if (!s || FAILED(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr))) return p;
  p.width = static_cast<int>(d.dwWidth);
  p.bytesPerPixel = static_cast<int>(d.ddpfPixelFormat.dwRGBBitCount / 8);
  const size_t row = static_cast<size_t>(d.dwWidth) * static_cast<size_t>(p.bytesPerPixel);
  for (DWORD y = 0; y < d.dwHeight; ++y) {
    const uint8_t* line = static_cast<const uint8_t*>(d.lpSurface) + static_cast<size_t>(y) * static_cast<size_t>(d.lPitch);
    p.bytes.insert(p.bytes.end(), line, line + row);
  }
  s->Unlock(nullptr);
  return p;
}

// The colour value at x, y of a page, as OVGFX_SetColor takes it (an index or a 16-bit value).
inline uint32_t Pixel(int page, int x, int y) {
  jblock s = Surface(page);
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  if (!s || FAILED(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr))) return 0xDEAD;
  const uint8_t* line = static_cast<const uint8_t*>(d.lpSurface) + y * d.lPitch;
  const uint32_t v = d.ddpfPixelFormat.dwRGBBitCount == 16 ? reinterpret_cast<const uint16_t*>(line)[x] : line[x];
  s->Unlock(nullptr);
  return v;
}

// Fills a page with a pattern that no GUI drawing reproduces by chance.
inline void FillPattern(int page) {
  jblock s = Surface(page);
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  ASSERT_TRUE(s && SUCCEEDED(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr)));
  const int bpp = static_cast<int>(d.ddpfPixelFormat.dwRGBBitCount / 8);
  for (DWORD y = 0; y < d.dwHeight; ++y) {
    uint8_t* line = static_cast<uint8_t*>(d.lpSurface) + static_cast<size_t>(y) * static_cast<size_t>(d.lPitch);
    for (DWORD x = 0; x < d.dwWidth * static_cast<DWORD>(bpp); ++x)
      line[x] = static_cast<uint8_t>((x * 7 + y * 13 + page * 5) % 251 + 3);
  }
  s->Unlock(nullptr);
}

// Fills the whole drawing page with a colour cell. A bar, not the clear slot: under Direct3D
// that clears the current viewport of the back buffer, not the selected page.
inline void WipePage(uint32_t cell) {
  OVGFX_SetColor(cell);
  OVGFX_Bar(0, 0, 639, 479);
}

// The GUI on the chosen driver, as TINTBOX and MAPFACE start it: window and input, OV_Init,
// the driver selection, the GUI start with the archive selected, the GUI font.
class GuiTest : public testing::TestWithParam<Driver> {
 protected:
  void SetUp() override {
    ASSERT_STREQ(PL_BackendName(), "headless");
    ASSERT_EQ(OV_CreateMainWindow(GetModuleHandleA(nullptr)), 1);
    ASSERT_EQ(OV_InitKeyboard(), 1);
    const bool d3d = GetParam() == Driver::Direct3D;
    OV_RendererMode = d3d ? 6 : 2;
    OV_HardwareMode = d3d ? 1 : 0;
    OV_Init(7500);
    choosedriver_shared();
    ORVANE_SKIP_WITHOUT_TOOL(!d3d || OV_DriverKind == 6, "OpenGL",
                             "no Direct3D device: the selection installed the software driver");
    BeforeGuiStart();
    OV_SetArchive((std::string(ORVANE_BIN_DIR) + "/guidata.ovb").c_str());
    if (d3d)
      GUI_InitHiColor();
    else
      GUI_Init();
    gui_font = jloadfont("guifont.jfn");
    OV_SetArchive(nullptr);
    ASSERT_NE(gui_font, nullptr);
    OV_TextMode(0);
    OV_TextColor(gui_color_text);
    // How each colour cell stands on the page (an index, or a 16-bit pixel under Direct3D).
    OVGFX_SetActivePage(1);
    for (uint32_t cell : {gui_color_border, gui_color_text, gui_color_shadow, gui_color_face, gui_color_highlight, gui_color_accent}) {
      OVGFX_SetColor(cell);
      OVGFX_Bar(0, 0, 0, 0);
      shown_.push_back({cell, Pixel(1, 0, 0)});
    }
    OVGFX_SetActivePage(0);
  }
  // The pixel value a colour cell gives on the page.
  uint32_t Shown(uint32_t cell) const {
    for (const auto& [c, pixel] : shown_)
      if (c == cell) return pixel;
    ADD_FAILURE() << "not a colour cell: " << cell;
    return 0xDEAD;
  }
  // For fixtures that change the display before the GUI starts.
  virtual void BeforeGuiStart() {}

  void Script(const char* text) {
    std::string error;
    ASSERT_TRUE(PL_ScriptLoad(text, &error)) << error;
  }

 private:
  std::vector<std::pair<uint32_t, uint32_t>> shown_;
};

}  // namespace guitest
