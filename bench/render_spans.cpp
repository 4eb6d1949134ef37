// Rasterizer throughput: pixels per second of each family x technique x addressing on large
// triangles and triangles per second on 8x8 triangles, each beside memset over the same
// number of pixels (the limit of a one-byte-per-pixel fill) as the counter "memset_ratio"
// (draw time / memset time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ddraw/ovglobal.h"
#include "render/ov_raster.h"

namespace {

constexpr int kW = 640, kH = 480;

struct World {
  std::vector<uint8_t> page = std::vector<uint8_t>(kW * kH, 0);
  std::vector<uint8_t> texture = std::vector<uint8_t>(256 * 256);
  std::vector<uint8_t> table = std::vector<uint8_t>(256 * 256);
  OV_TexImage image{};
  World() {
    for (int i = 0; i < 256 * 256; ++i) {
      texture[i] = static_cast<uint8_t>((i * 7) ^ (i >> 8));
      table[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
    }
    image = {texture.data(), 256, 256, 256};
    OV_SetRasterTarget(page.data(), kW, kW, kH);
    OV_SetRasterClip(0, 0, kW - 1, kH - 1);
    OV_FrontToBack = 0;
  }
};

World& TheWorld() {
  static World w;
  return w;
}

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

using Draw = std::function<void(OV_Triangle*)>;

// Counts the pixels a triangle writes (on a cleared page, with a texture free of zeros).
int64_t PixelsOf(OV_Triangle tri, const Draw& draw) {
  World& w = TheWorld();
  std::memset(w.page.data(), 0, w.page.size());
  std::vector<uint8_t> saved = w.texture;
  for (auto& t : w.texture) t = t ? t : 1;
  for (auto& t : w.table) t = t ? t : 1;
  draw(&tri);
  w.texture = saved;
  int64_t n = 0;
  for (uint8_t p : w.page) n += p != 0;
  return n;
}

double MemsetSeconds(int64_t pixels, int reps) {
  World& w = TheWorld();
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < reps; ++r) {
    int64_t left = pixels;
    uint8_t* p = w.page.data();
    while (left > 0) {
      const int64_t n = std::min<int64_t>(left, kW * kH);
      std::memset(p, r & 0xFF, static_cast<size_t>(n));
      benchmark::DoNotOptimize(p);
      left -= n;
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / reps;
}

void Run(benchmark::State& state, std::vector<OV_Triangle> tris, const Draw& draw) {
  int64_t pixels = 0;
  for (const OV_Triangle& t : tris) pixels += PixelsOf(t, draw);
  const auto start = std::chrono::steady_clock::now();
  int64_t rounds = 0;
  for (auto _ : state) {
    for (OV_Triangle& t : tris) draw(&t);
    benchmark::ClobberMemory();
    ++rounds;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetItemsProcessed(rounds * pixels);
  state.counters["triangles/s"] = benchmark::Counter(static_cast<double>(rounds * tris.size()), benchmark::Counter::kIsRate);
  const double memset = MemsetSeconds(pixels, 200);
  state.counters["memset_ratio"] = rounds ? (seconds / rounds) / memset : 0.0;
}

// A large triangle (about 90,000 pixels) mapped over the texture, with perspective.
std::vector<OV_Triangle> Large() {
  OV_Triangle t{};
  t.v[0] = V(20.3, 10.7, 0, 0, 2.0, 1.0f);
  t.v[1] = V(620.6, 60.2, 250, 10, 12.0, 0.5f);
  t.v[2] = V(90.1, 470.4, 20, 240, 30.0, 0.25f);
  return {t};
}

// 8x8 triangles tiled over the page.
std::vector<OV_Triangle> Small() {
  std::vector<OV_Triangle> out;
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

struct Case {
  std::string name;
  int mode;
  std::function<void(OV_Triangle*)> draw;
};

std::vector<Case> Cases() {
  World& w = TheWorld();
  const OV_TexImage* img = &w.image;
  const uint8_t* table = w.table.data();
  const uint8_t* row = table + 5 * 256;
  std::vector<Case> cases;
  const char* modes[] = {"plain", "W", "X", "XW"};
  for (int mode = 0; mode < 4; ++mode) {
    const std::string m = modes[mode];
    cases.push_back({"Textured/affine/" + m, mode, [=](OV_Triangle* t) { OV_TriTextured(t, img); }});
    cases.push_back({"Textured/perspective/" + m, mode, [=](OV_Triangle* t) { OV_TriPTextured(t, img); }});
    cases.push_back({"FlatTextured/affine/" + m, mode, [=](OV_Triangle* t) { OV_TriFlatTextured(t, img, row); }});
    cases.push_back({"FlatTextured/perspective/" + m, mode, [=](OV_Triangle* t) { OV_TriPFlatTextured(t, img, row); }});
    cases.push_back({"GouraudTextured/affine/" + m, mode, [=](OV_Triangle* t) { OV_TriGouraudTextured(t, img, table, 256); }});
    cases.push_back({"GouraudTextured/perspective/" + m, mode, [=](OV_Triangle* t) { OV_TriPGouraudTextured(t, img, table, 256); }});
    cases.push_back({"Translucent/affine/" + m, mode, [=](OV_Triangle* t) { OV_TriTranslucent(t, img, table); }});
    cases.push_back({"Translucent/perspective/" + m, mode, [=](OV_Triangle* t) { OV_TriPTranslucent(t, img, table); }});
    if (mode == 0 || mode == 2) {
      cases.push_back({"Textured/offset/" + m, mode, [=](OV_Triangle* t) { OV_TriLTextured(t, img); }});
      cases.push_back({"FlatTextured/offset/" + m, mode, [=](OV_Triangle* t) { OV_TriLFlatTextured(t, img, row); }});
      cases.push_back({"GouraudTextured/offset/" + m, mode, [=](OV_Triangle* t) { OV_TriLGouraudTextured(t, img, table, 256); }});
      cases.push_back({"Translucent/offset/" + m, mode, [=](OV_Triangle* t) { OV_TriLTranslucent(t, img, table); }});
    }
  }
  cases.push_back({"Flat", 0, [](OV_Triangle* t) { OV_TriFlat(t, 77); }});
  cases.push_back({"Gouraud", 0, [](OV_Triangle* t) { OV_TriGouraud(t); }});
  cases.push_back({"SourceTransform", 0, [=](OV_Triangle* t) { OV_TriSourceTransform(t, table); }});
  return cases;
}

const bool registered = [] {
  for (const Case& c : Cases()) {
    for (int size = 0; size < 2; ++size) {
      const std::string name = (size ? "Small8x8/" : "Large/") + c.name;
      benchmark::RegisterBenchmark(name.c_str(), [c, size](benchmark::State& state) {
        OV_TextureMode = c.mode;
        Run(state, size ? Small() : Large(), c.draw);
      });
    }
  }
  return true;
}();

}  // namespace
