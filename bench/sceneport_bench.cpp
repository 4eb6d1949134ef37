// SCENEPORT benchmarks: the LightWave object reader on one object of 1,000,000 polygons, and
// the whole program on a scene of 200 objects of 5,000 polygons each (wall time and the
// child's peak resident memory, as /usr/bin/time -v reports it). The program's time is set
// against reading its inputs and writing (and syncing) a file of its output's size, measured
// in the same run, and its peak memory against its output's size.
//
// To watch the program itself: `sceneport_bench --make-scene DIR` writes the scene, then
//   cd DIR && /usr/bin/time -v path/to/sceneport scene.lws out.OVM
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/ov_lwo.h"
#include "engine/ov_material.h"
#include "tests/lwo/lwob.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A w x h grid of quads in the x-z plane, in two surfaces, its heights varied by seed.
lwob::Bytes Grid(int w, int h, int seed, const std::vector<std::string>& surfaces) {
  std::vector<lwob::Point> points;
  for (int z = 0; z <= h; ++z)
    for (int x = 0; x <= w; ++x) points.push_back({float(x), 0.01f * float((x + 3 * z + seed) % 13), float(z)});
  std::vector<lwob::Polygon> polygons;
  polygons.reserve(static_cast<size_t>(w) * h);
  for (int z = 0; z < h; ++z)
    for (int x = 0; x < w; ++x) {
      const int a = z * (w + 1) + x;
      polygons.push_back({1 + (x + z) % 2, {uint16_t(a), uint16_t(a + w + 1), uint16_t(a + w + 2), uint16_t(a + 1)}});
    }
  return lwob::File()
      .Chunk("PNTS", lwob::Points(points))
      .Chunk("SRFS", lwob::Names(surfaces))
      .Chunk("POLS", lwob::Polygons(polygons))
      .Build();
}

// Point indices are 16 bits, so one object of a million polygons reuses the points of a
// 250 x 250 grid sixteen times over.
lwob::Bytes MillionPolygons() {
  const int side = 250;
  std::vector<lwob::Point> points;
  for (int z = 0; z <= side; ++z)
    for (int x = 0; x <= side; ++x) points.push_back({float(x), 0, float(z)});
  std::vector<lwob::Polygon> polygons;
  polygons.reserve(1000000);
  while (polygons.size() < 1000000)
    for (int z = 0; z < side && polygons.size() < 1000000; ++z)
      for (int x = 0; x < side && polygons.size() < 1000000; ++x) {
        const int a = z * (side + 1) + x;
        polygons.push_back({1, {uint16_t(a), uint16_t(a + side + 1), uint16_t(a + side + 2), uint16_t(a + 1)}});
      }
  return lwob::File()
      .Chunk("PNTS", lwob::Points(points))
      .Chunk("SRFS", lwob::Names({"Surface"}))
      .Chunk("POLS", lwob::Polygons(polygons))
      .Build();
}

void Write(const fs::path& path, const lwob::Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void FreeModel(OV_Model* m) {
  OV_Segment& s = m->segments[0];
  std::free(s.vertices);
  std::free(s.transformed);
  std::free(s.faces);
  std::free(m->segments);
  std::free(m);
}

fs::path TempFolder(const char* tag) {
  fs::path p = fs::temp_directory_path() / (std::string("orvane-bench-") + tag + "-" + std::to_string(getpid()));
  fs::create_directories(p);
  return p;
}

void BM_LoadLWO_MillionPolygons(benchmark::State& state) {
  const fs::path dir = TempFolder("lwo");
  const std::string file = (dir / "million.lwo").string();
  Write(file, MillionPolygons());
  OV_AllocMaterials(512);
  for (auto _ : state) {
    OV_Model* m = OV_LoadLWO(file.c_str(), 1.0f, OV_LWO_NO_IMAGES);
    if (!m) {
      state.SkipWithError(LLWO_Error);
      break;
    }
    benchmark::DoNotOptimize(m->segments[0].faceCount);
    FreeModel(m);
  }
  state.counters["polygons"] = 1000000;
  fs::remove_all(dir);
}
BENCHMARK(BM_LoadLWO_MillionPolygons)->Unit(benchmark::kMillisecond)->Iterations(3);

// 200 objects of 50 x 100 = 5,000 quads each, with hierarchy, pivots and keys.
void MakeScene(const fs::path& dir) {
  fs::create_directories(dir / "objects");
  for (int i = 0; i < 200; ++i) {
    // Each object its own file, as in a user's scene.
    const lwob::Bytes g = Grid(100, 50, i, {"Part " + std::to_string(i % 10), "Trim"});
    Write(dir / "objects" / ("part" + std::to_string(i) + ".lwo"), g);
  }
  std::ofstream s(dir / "scene.lws");
  s << "LWSC\n1\n\nFirstFrame 1\nLastFrame 100\nFrameStep 1\n\n";
  for (int i = 0; i < 200; ++i) {
    s << "LoadObject objects/part" << i << ".lwo\nShowObject 6 7\nObjectMotion (unnamed)\n  9\n  3\n";
    for (int k = 0; k < 3; ++k)
      s << "  " << i << " " << k << " 0 " << 30 * k << " " << 10 * k << " " << 5 * k << " 1 1 1\n  " << 50 * k
        << " 0 0 0 0\n";
    s << "EndBehavior 2\n";
    if (i > 0) s << "ParentObject " << (i + 1) / 2 << "\n";
    s << "PivotPoint 50 0 25\nShadowOptions 7\n\n";
  }
  s << "ShowCamera 1 2\nCameraMotion (unnamed)\n  9\n  2\n  0 50 -300 0 0 0 1 1 1\n  0 0 0 0 0\n"
       "  100 50 -300 0 0 0 1 1 1\n  100 0 0 0 0\nEndBehavior 1\nTargetObject 1\n";
}

// Seconds to read every input of the scene and write, then sync, a file of `size` bytes: the
// least any conversion of it must spend on its files.
double CopyFloor(const fs::path& dir, uintmax_t size) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<char> buffer(1 << 20);
  uint64_t sum = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".lwo" && ext != ".lws")) continue;
    const int fd = open(entry.path().c_str(), O_RDONLY);
    if (fd < 0) continue;
    for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;) sum += static_cast<unsigned char>(buffer[0]);
    close(fd);
  }
  benchmark::DoNotOptimize(sum);
  const fs::path copy = dir / "floor.bin";
  const int fd = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  for (uintmax_t left = size; fd >= 0 && left > 0;) {
    const size_t n = left < buffer.size() ? static_cast<size_t>(left) : buffer.size();
    if (write(fd, buffer.data(), n) != static_cast<ssize_t>(n)) break;
    left -= n;
  }
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  fs::remove(copy);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string ProgramPath() {
  // The programs land beside the benchmarks.
  return (fs::read_symlink("/proc/self/exe").parent_path() / "sceneport").string();
}

void BM_Sceneport_200x5000(benchmark::State& state) {
  const std::string program = ProgramPath();
  if (!fs::exists(program)) {
    state.SkipWithError("the sceneport program is not built");
    return;
  }
  const fs::path dir = TempFolder("scene");
  MakeScene(dir);
  const std::string out = (dir / "out.OVM").string();
  long peakKiB = 0;
  double programSeconds = 0, floorSeconds = 0;
  for (auto _ : state) {
    fs::remove(out);
    const auto start = std::chrono::steady_clock::now();
    const std::string cwd = dir.string();
    std::vector<std::string> args = {program, "scene.lws", out};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("cannot start sceneport");
      break;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("sceneport failed");
      break;
    }
    programSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peakKiB = usage.ru_maxrss > peakKiB ? usage.ru_maxrss : peakKiB;
    state.PauseTiming();
    floorSeconds += CopyFloor(dir, fs::file_size(out));
    state.ResumeTiming();
  }
  const double outputMiB = fs::exists(out) ? static_cast<double>(fs::file_size(out)) / (1 << 20) : 0.0;
  state.counters["peak_rss_MiB"] = static_cast<double>(peakKiB) / 1024.0;
  state.counters["output_MiB"] = outputMiB;
  // The two ratios the program is held to: time over the file floor, peak memory over output.
  state.counters["time_ratio"] = floorSeconds > 0 ? programSeconds / floorSeconds : 0.0;
  state.counters["memory_ratio"] = outputMiB > 0 ? static_cast<double>(peakKiB) / 1024.0 / outputMiB : 0.0;
  fs::remove_all(dir);
}
BENCHMARK(BM_Sceneport_200x5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--make-scene") == 0) {
    MakeScene(argv[2]);
    std::printf("Wrote %s/scene.lws and its 200 objects.\n", argv[2]);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
