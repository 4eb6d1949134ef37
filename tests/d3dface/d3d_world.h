// A Direct3D face-renderer world for the tests: the software tests' pipeline world
// (materials, sort arrays, camera, viewport, vertices in camera space) plus a recording
// device, the deferred queue of a chosen capacity, the method tables, and the line and
// texture-select slots written into the device log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ddraw/d3dface.h"
#include "ddraw/ovhrdwre.h"
#include "engine/ov_camera.h"
#include "engine/ov_driver.h"
#include "render/pipe_fixture.h"
#include "support/recording_d3d.h"

namespace d3dtest {

inline RecordingD3D* recorder = nullptr;

inline void RecordLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  recorder->Record("Line " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
                   std::to_string(y2));
}
inline void RecordSelect(int32_t texture) { recorder->Record("SelectTexture " + std::to_string(texture)); }

enum class Caps { Blend, Stipple, None };

class D3DWorld : public rtest::PipeWorld {
 public:
  explicit D3DWorld(int capacity = 64, Caps caps = Caps::Blend) : PipeWorld(capacity, 640, 480) {
    recorder = &rec;
    LPDIRECT3D2 d3d = nullptr;
    rec.QueryDirect3D(nullptr, &d3d);
    // The recording device never looks at its surface.
    static int surface;
    d3d->CreateDevice(IID_IDirect3DHALDevice, reinterpret_cast<LPDIRECTDRAWSURFACE>(&surface), &device_);
    d3d->Release();
    OV_D3DDeviceInterface = device_;
    queue_.assign(capacity, OV_D3DTriangle{});
    OV_D3DQueue = queue_.data();
    OV_D3DQueueCount = 0;
    OV_D3DQueueOverflow = 0;
    OV_LastStateMaterial = nullptr;
    OV_SortMethod = 3;
    OV_D3DAlphaBlend = caps == Caps::Blend;
    OV_D3DAlphaStippled = caps == Caps::Stipple;
    OV_D3D_InitMethodTable();
    OVGFX_Driver.Line = RecordLine;
    OVGFX_Driver.SelectTexture = RecordSelect;
    rec.log.clear();
  }
  ~D3DWorld() {
    OV_D3DDeviceInterface = nullptr;
    OV_D3DQueue = nullptr;
    OVGFX_ResetDriver();
    recorder = nullptr;
  }

  void AddD3D(std::vector<OV_Face>& faces) {
    OV_D3D_AddFaces(faces.data(), nullptr, nullptr, static_cast<int32_t>(faces.size()));
  }
  void AddD3D(OV_Face face) {
    std::vector<OV_Face> one{face};
    AddD3D(one);
  }

  // The render-state and texture-select lines since the last clear, without "SetRenderState ".
  std::string States() const {
    std::string out;
    for (const std::string& l : rec.log) {
      std::string item;
      if (l.rfind("SetRenderState ", 0) == 0) item = l.substr(15);
      else if (l.rfind("SelectTexture", 0) == 0) item = l;
      else continue;
      if (!out.empty()) out += ",";
      out += item;
    }
    return out;
  }
  int Draws() const { return rec.Count("DrawPrimitive"); }
  const OV_D3DTriangle& queued(int i) const { return queue_[i]; }

  RecordingD3D rec;

 private:
  LPDIRECT3DDEVICE2 device_ = nullptr;
  std::vector<OV_D3DTriangle> queue_;
};

}  // namespace d3dtest
