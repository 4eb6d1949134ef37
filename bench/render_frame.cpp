// A whole frame: 7500 textured and shaded triangles of a ground mesh in a 410x356 view, some
// of them crossing the near plane: add faces (shading, clipping, depth keys), sort and draw.
// The software driver's frame is reported as milliseconds per frame, queued triangles and faces
// per second, the render list's share of the frame (sorting and drawing) and "ratio": the
// frame's time over a plain affine textured fill of the frame's drawn pixel count, both timed
// in the same iterations. The Direct3D driver's frame of the same scene and view (BM_FrameD3D,
// on the layer's OpenGL device in a 640x480 mode, the frame read back into the page) is
// reported as milliseconds per frame beside the number of draw calls the device made for it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ddraw/ovglobal.h"
#include "ddraw/ovhrdwre.h"
#include "ddraw/softdriver.h"
#include "engine/ov_camera.h"
#include "engine/ov_driver.h"
#include "engine/ov_lights.h"
#include "engine/ov_material.h"
#include "engine/ov_model.h"
#include "engine/ov_shade.h"
#include "engine/ov_texture.h"
#include "engine/ov_viewport.h"
#include "jix95/jix.h"
#include "platform/d3d.h"
#include "platform/ddraw.h"
#include "render/ov_clip3d.h"
#include "render/ov_facepipe.h"
#include "render/ov_raster.h"
#include "render/ov_renderlist.h"
#include "shell/ov_shell.h"

namespace {

constexpr int kW = 410, kH = 356;
constexpr int kCols = 50, kRows = 75;  // 50 x 75 quads = 7500 triangles

std::vector<uint8_t> page(kW * kH);

void BeginDraw() {
  jscreenptr = page.data();
  jscreenpitch = kW;
  jscreenwidth = kW;
  jscreenheight = kH;
}
void EndDraw() {}

// A texture image: no texel is 0.
jblock TextureBlock(int w, int h) {
  jblock b = jnewblock(w, h);
  int32_t pitch = 0;
  uint8_t* p = jlockblock(b, &pitch);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[y * pitch + x] = static_cast<uint8_t>(1 + ((x ^ y) % 200));
  junlockblock(b);
  return b;
}

// The kW x kH view at the top left; extra widens the clip rectangle.
void SetView(int extra) {
  OV_Viewport& vp = OV_CurrentViewport;
  vp = {};
  vp.x2 = kW - 1 + extra;
  vp.y2 = kH - 1 + extra;
  vp.width = kW;
  vp.height = kH;
  vp.scaleX = 0.6f + 0.5f * (kW - 1);
  vp.scaleY = 0.6f + 0.5f * (kH - 1);
  vp.centerX = vp.scaleX - 0.3f;
  vp.centerY = vp.scaleY + 0.3f;
}

// The ground of both frames in camera space, with the face values in either driver's units:
// 16.16 texels and shade rows (software) or texture fractions and shade fractions (Direct3D).
struct Ground {
  OV_Camera camera{};
  std::vector<OV_Vertex> vertices;
  std::vector<OV_TransformedVertex> transformed;
  std::vector<OV_Face> faces;

  void Build(bool floatValues);
  void Transform();
  // The editors' common methods, on the 128 x 64 texture (0) or the 256 x 256 one (1).
  static void Materials();
};

void Ground::Materials() {
  OV_AllocMaterials(8);
  const int methods[] = {32, 60, 18, 26, 52, 39, 30, 56};
  for (int i = 0; i < 8; ++i) {
    OV_Material& m = OV_Materials[i];
    m.name[0] = 'M';
    m.renderMethod = methods[i];
    m.texture = (i % 2 == 1) ? 0 : 1;  // the W-mode translucent material (5) takes the 256-wide one
  }
}

void Ground::Build(bool floatValues) {
  // A rolling ground below the eye, from just behind the camera out to z = 150, seen
  // slightly from above: the nearest row of quads crosses the near plane.
  vertices.resize((kCols + 1) * (kRows + 1));
  transformed.resize(vertices.size());
  for (int j = 0; j <= kRows; ++j)
    for (int i = 0; i <= kCols; ++i) {
      const int k = j * (kCols + 1) + i;
      OV_Vertex& v = vertices[k];
      const float z = -0.5f + 150.0f * std::pow(j / float(kRows), 1.6f);
      const float x = (i - kCols / 2.0f) * (0.1f + z * 0.03f);
      v.x = x;
      v.y = -2.0f + 0.6f * std::sin(i * 0.7f) * std::cos(j * 0.5f);
      v.z = z;
      v.nx = static_cast<int16_t>(200 * std::sin(i * 0.3f));
      v.ny = 1000;
      v.nz = static_cast<int16_t>(200 * std::cos(j * 0.4f));
      v.transformed = &transformed[k];
    }
  for (int j = 0; j < kRows; ++j)
    for (int i = 0; i < kCols; ++i) {
      const int a = j * (kCols + 1) + i, b = a + 1, c = a + kCols + 1, d = c + 1;
      const uint16_t material = static_cast<uint16_t>((i / 5 + j / 7) % 8);
      for (int half = 0; half < 2; ++half) {
        OV_Face f{};
        f.material = material;
        f.flags = OV_FACE_FRONT | OV_FACE_BACK;
        f.backMaterial = material;
        f.vertices[0] = &vertices[half ? b : a];
        f.vertices[1] = &vertices[half ? d : c];
        f.vertices[2] = &vertices[half ? c : b];
        for (int k = 0; k < 3; ++k) {
          const int u = (i * 16 + (k == 2 ? 16 : 0)) % 128, v = (j * 16 + (k == 1 ? 16 : 0)) % 64;
          const int shade = 4 + k * 6;
          if (floatValues) {
            f.u[k].setReal(u / 128.0f);
            f.v[k].setReal(v / 64.0f);
            f.shade[k].setReal(shade / 28.0f);
          } else {
            f.u[k].setFixed(u << 16);
            f.v[k].setFixed(v << 16);
            f.shade[k].setFixed(shade << 16);
          }
        }
        f.ny = 1024;
        faces.push_back(f);
      }
    }
}

// The scene layer's part of a frame: transform (here: camera space given), outcodes,
// projection and the empty light cache.
void Ground::Transform() {
  for (size_t k = 0; k < vertices.size(); ++k) {
    OV_TransformedVertex& t = transformed[k];
    const OV_Vertex& v = vertices[k];
    t.cx = v.x;
    t.cy = v.y;
    t.z = v.z;
    t.cacheKey = OV_LIGHT_CACHE_EMPTY;
    if (v.z < camera.nearClip) {
      t.clipFlags = OV_CLIP_NEAR;
      continue;
    }
    OV_VertexOutcode(&t, &camera.farClip);
    const OV_Viewport& vp = OV_CurrentViewport;
    t.sx = v.x * vp.scaleX * t.invZ + vp.centerX;
    t.sy = vp.centerY - v.y * vp.scaleY * t.invZ;
  }
}

struct Frame : Ground {
  std::vector<OV_Triangle> list;
  std::vector<uint8_t> shade, blend;

  Frame() {
    DirectDrawCreate(nullptr, &OV_DirectDraw, nullptr);
    OV_DirectDraw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&OV_DirectDraw2));
    OVGFX_Driver.BeginDraw = BeginDraw;
    OVGFX_Driver.EndDraw = EndDraw;
    jclipx1 = 0;
    jclipy1 = 0;
    jclipx2 = kW - 1;
    jclipy2 = kH - 1;
    OV_SetRasterClip(0, 0, kW - 1, kH - 1);

    OV_MaxPolygons = 7500 * 3;
    for (int32_t** a : {&OV_SortOrder, &OV_SortKeys, &OV_SortTempA, &OV_SortTempB})
      *a = static_cast<int32_t*>(std::calloc(OV_MaxPolygons, 4));
    list.resize(OV_MaxPolygons);
    OV_TriangleList = list.data();
    OV_SortMethod = 1;

    // Textures: one 256 x 256 (the W contract), one 128 x 64; no texel is 0.
    static OV_Texture textures[2] = {};
    const int sizes[2][2] = {{256, 256}, {128, 64}};
    for (int i = 0; i < 2; ++i) {
      jblock b = TextureBlock(sizes[i][0], sizes[i][1]);
      textures[i].image = b;
      textures[i].width = sizes[i][0];
      textures[i].height = sizes[i][1];
    }
    OV_Textures = textures;
    OV_MaxTextures = 2;
    // Shade table: 32 rows darkening the texel; translucency: the average.
    shade.resize(256 * 256);
    blend.resize(256 * 256);
    for (int r = 0; r < 256; ++r)
      for (int t = 0; t < 256; ++t) {
        shade[r * 256 + t] = static_cast<uint8_t>(1 + (t * std::min(r, 31)) / 32 % 255);
        blend[r * 256 + t] = static_cast<uint8_t>(1 + ((r + t) / 2) % 255);
      }
    static OV_ShadeTable tables[2] = {};
    tables[0] = {nullptr, 0, 256, OV_NO_NEUTRAL_SHADE, shade.data()};
    tables[1] = {nullptr, 0, 256, OV_NO_NEUTRAL_SHADE, blend.data()};
    OV_ShadeTables = tables;
    OV_MaxShadeTables = 2;

    Materials();
    for (int i = 0; i < 8; ++i) {
      OV_Material& m = OV_Materials[i];
      m.shadeTable = m.renderMethod == 39 ? 1 : 0;
      m.shades = 28;
      m.baseColor = 40;
    }

    camera.nearClip = 1.0f;
    camera.farClip = 65535.0f;
    OV_CurrentCamera = &camera;
    SetView(0);

    static OV_Light light{};
    light.on = 1;
    light.type = 0;
    light.direction[1] = 1024;
    light.intensity = 0.8f;
    OV_ActiveLights.lights = &light;
    OV_ActiveLights.count = 1;

    Build(false);
  }

  // Returns the seconds the render list took (sorting and drawing).
  double Draw() {
    Transform();
    OV_PolygonCount = 0;
    OV_SoftAddFaces(faces.data(), nullptr, nullptr, static_cast<int32_t>(faces.size()));
    const auto t0 = std::chrono::steady_clock::now();
    OV_SoftRenderList();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }


  // Pixels the frame writes, overdraw included: each queued triangle drawn alone onto a
  // cleared page, counted inside its bounding box.
  int64_t DrawnPixels() {
    Transform();
    OV_PolygonCount = 0;
    OV_SoftAddFaces(faces.data(), nullptr, nullptr, static_cast<int32_t>(faces.size()));
    BeginDraw();
    OV_RasterTargetFromScreen();
    int64_t total = 0;
    std::memset(page.data(), 0, page.size());
    for (int32_t i = 0; i < OV_PolygonCount; ++i) {
      OV_Triangle t = list[i];
      OV_RasterCall call;
      if (!OV_SoftChooseRaster(&t, &call)) continue;
      OV_SoftDrawRaster(&t, call);
      int x0 = kW, x1 = 0, y0 = kH, y1 = 0;
      for (const auto& v : t.v) {
        x0 = std::min(x0, v.x >> 16);
        x1 = std::max(x1, (v.x >> 16) + 1);
        y0 = std::min(y0, v.y >> 16);
        y1 = std::max(y1, (v.y >> 16) + 1);
      }
      x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, kW - 1), y1 = std::min(y1, kH - 1);
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
          uint8_t& p = page[y * kW + x];
          total += p != 0;
          p = 0;
        }
    }
    return total;
  }
};

// The plain-loop yardstick: an affine textured fill of n pixels in rows of 240 (the texel at
// row v, column u of a 256 x 256 texture; u and v stepped in 16.16). Its own aligned function,
// so that its loop sits at the same place whatever the rest of the program: where the linker
// happened to put it moved its time, and so the ratio, by a fifth.
[[gnu::noinline, gnu::aligned(64)]] void AffineFill(const uint8_t* texture, int32_t pitch, int64_t n) {
  int64_t left = n;
  int32_t y = 0;
  while (left > 0) {
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(left, 240));
    uint8_t* d = page.data() + (y % kH) * kW + 20;
    int32_t u = (y & 15) << 16, v = (y & 63) << 16;
    const int32_t du = 0xD000, dv = 0x3100;
    for (int32_t i = 0; i < count; ++i) {
      d[i] = texture[(v >> 16) * pitch + (u >> 16)];
      u += du;
      v += dv;
    }
    left -= count;
    ++y;
  }
}

void BM_Frame(benchmark::State& state) {
  static Frame frame;
  const int64_t pixels = frame.DrawnPixels();
  const int32_t triangles = OV_PolygonCount;
  std::vector<uint8_t> texture(256 * 256);
  for (size_t i = 0; i < texture.size(); ++i) texture[i] = static_cast<uint8_t>(1 + i % 251);
  volatile int32_t pitchAtRunTime = 256;  // as a texture's pitch is: not known to the compiler
  const int32_t pitch = pitchAtRunTime;
  double frameSeconds = 0, listSeconds = 0, fillSeconds = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    listSeconds += frame.Draw();
    benchmark::ClobberMemory();
    const auto t1 = std::chrono::steady_clock::now();
    AffineFill(texture.data(), pitch, pixels);
    benchmark::ClobberMemory();
    const auto t2 = std::chrono::steady_clock::now();
    frameSeconds += std::chrono::duration<double>(t1 - t0).count();
    fillSeconds += std::chrono::duration<double>(t2 - t1).count();
    ++frames;
  }
  state.counters["ms_per_frame"] = frames ? 1000.0 * frameSeconds / frames : 0.0;
  state.counters["drawn_pixels"] = static_cast<double>(pixels);
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["triangles/s"] = frameSeconds > 0 ? static_cast<double>(frames * triangles) / frameSeconds : 0.0;
  // The faces submitted: unlike the queued triangles, their count does not depend on what the
  // face pipeline keeps out of the list (faces out of view, slivers within one pixel row).
  state.counters["faces/s"] =
      frameSeconds > 0 ? static_cast<double>(frames) * static_cast<double>(frame.faces.size()) / frameSeconds : 0.0;
  state.counters["list_share"] = frameSeconds > 0 ? listSeconds / frameSeconds : 0.0;
  state.counters["ratio"] = fillSeconds > 0 ? frameSeconds / fillSeconds : 0.0;
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

// The same scene and view under the Direct3D driver, started as a program starts it.
struct D3DFrame : Ground {
  bool ready = false;
  OV_Light light{};

  D3DFrame() {
    // The software frame's tables are its own statics: the Direct3D driver makes its own.
    OV_Textures = nullptr;
    OV_MaxTextures = 0;
    OV_CreateMainWindow(nullptr);
    OV_RendererMode = OV_DRIVER_D3D;
    OV_HardwareMode = 1;
    OV_Init(7500 * 3);
    choosedriver_shared();
    if (OV_RendererMode != OV_DRIVER_D3D || OVGFX_SetMode(640, 480, 60) != 1) return;
    OVGFX_AllocTextures(2);
    const int sizes[2][2] = {{256, 256}, {128, 64}};
    for (int i = 0; i < 2; ++i) {
      jblock b = TextureBlock(sizes[i][0], sizes[i][1]);
      OVGFX_AddTexture(i ? "B" : "A", b);
    }
    Materials();
    for (int i = 0; i < 8; ++i) {
      OV_Material& m = OV_Materials[i];
      m.r = 200, m.g = 180, m.b = 160, m.a = 128;
    }
    camera.nearClip = 1.0f;
    camera.farClip = 65535.0f;
    OV_CurrentCamera = &camera;
    SetView(1);  // Direct3D's rectangle is exclusive on the right and at the bottom
    light.on = 1;
    light.type = 0;
    light.direction[1] = 1024;
    light.intensity = 0.8f / 1024.0f;
    light.r = light.g = light.b = 1.0f;
    Build(true);
    ready = true;
  }

  // One frame in the scene layer's order, then the page locked: the CPU sees the frame.
  void Draw() {
    OVGFX_SetActivePage(1);
    OVGFX_SetColor(0);
    OVGFX_ClearScreen();
    OV_BeginFrame();
    OV_ActiveLights.lights = &light;
    OV_ActiveLights.count = 1;
    Transform();
    OVGFX_AddFaces(faces.data(), nullptr, nullptr, static_cast<int32_t>(faces.size()));
    OVGFX_RenderList();
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    if (OV_BackBuffer->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) == DD_OK) OV_BackBuffer->Unlock(nullptr);
  }
};

void BM_FrameD3D(benchmark::State& state) {
  static D3DFrame frame;
  if (!frame.ready) {
    state.SkipWithError("no Direct3D device on this machine");
    return;
  }
  frame.Draw();  // textures downloaded, shaders made
  int64_t frames = 0;
  PlD3DStats stats{};
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    PL_ResetD3DStats();
    frame.Draw();
    stats = PL_GetD3DStats();
    ++frames;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["ms_per_frame"] = frames ? 1000.0 * seconds / frames : 0.0;
  state.counters["triangles"] = static_cast<double>(stats.triangles);
  state.counters["draw_calls"] = static_cast<double>(stats.drawCalls);
  state.counters["primitives"] = static_cast<double>(stats.primitives);
  state.counters["queued"] = static_cast<double>(OV_D3DQueueCount);
}
BENCHMARK(BM_FrameD3D)->Unit(benchmark::kMillisecond);

}  // namespace
