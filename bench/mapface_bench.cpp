// MAPFACE's 3D view: one frame of drawview (410x356, the whole model, the face outline and
// the flip) per driver, in frames per second; and the processor time the editors use idle
// and with a mouse button held (still, in the 3D view or on the preview, or on a repeating
// button). The model is the textured sample when the build made it, else the converted
// sample scene.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "ddraw/ovglobal.h"
#include "platform/headless.h"
#include "platform/win32.h"
#include "shell/ov_input.h"
#include "shell/ov_shell.h"
#include "tools/mapface/mapface.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBin = fs::read_symlink("/proc/self/exe").parent_path();

// A folder holding the model, its textures and tables; the model's file name.
struct Sample {
  fs::path dir;
  std::string model;
  bool ok = false;
  Sample() {
    dir = fs::temp_directory_path() / ("orvane_mapface_bench_" + std::to_string(getpid()));
    fs::remove_all(dir);
    const fs::path textured = kBin.parent_path() / "samples" / "textured";
    if (fs::exists(textured / "TEXTURED.OVM")) {
      fs::copy(textured, dir, fs::copy_options::recursive);
      model = "TEXTURED.OVM";
    } else {
      const fs::path samples = fs::path(__FILE__).parent_path().parent_path() / "samples";
      fs::copy(samples, dir, fs::copy_options::recursive);
      const std::string cmd = "cd '" + dir.string() + "' && ORVANE_BACKEND=headless '" +
                              (kBin / "sceneport").string() + "' sample.lws SAMPLE.OVM </dev/null >/dev/null 2>&1";
      if (std::system(cmd.c_str()) != 0) return;
      model = "SAMPLE.OVM";
    }
    ok = true;
  }
  ~Sample() { fs::remove_all(dir); }
};

Sample& TheSample() {
  static Sample s;
  return s;
}

// The editor started in this process through WinMain and left at once with Escape: its
// screen, model, view and head-light stay for drawview. `direct3d` answers the start question.
bool StartEditor(bool direct3d) {
  static int started = -1;
  if (started >= 0) return started == (direct3d ? 1 : 0);  // one editor per process
  Sample& s = TheSample();
  if (!s.ok) return false;
  PL_SelectBackend("headless");
  const std::string script = std::string("answer ") + (direct3d ? "yes" : "no") + "\nwait 3\nkey ESCAPE\n";
  if (!PL_ScriptLoad(script.c_str())) return false;
  const std::string program = (kBin / "mapface").string();
  const char* argv[] = {program.c_str(), s.model.c_str()};
  PL_SetCommandLine(2, argv);
  const fs::path here = fs::current_path();
  fs::current_path(s.dir);
  WinMain(nullptr, nullptr, GetCommandLineA(), 0);
  fs::current_path(here);
  started = direct3d ? 1 : 0;
  return editmodel != nullptr;
}

void DrawView(benchmark::State& state, bool direct3d) {
  if (!StartEditor(direct3d)) {
    state.SkipWithError("the editor could not start on the sample (each driver needs a run of its own: "
                        "--benchmark_filter=Software or =Direct3D)");
    return;
  }
  if (direct3d && OV_RendererMode != OV_DRIVER_D3D) {
    state.SkipWithError("no Direct3D driver in this build: the start question fell back to software");
    return;
  }
  for (auto _ : state) {
    OV_RotateEntity(viewentity, 0, 1, 0);
    drawview();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DrawViewSoftware(benchmark::State& state) { DrawView(state, false); }
BENCHMARK(BM_DrawViewSoftware)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Run in a process of its own (a second WinMain would start a second editor).
void BM_DrawViewDirect3D(benchmark::State& state) { DrawView(state, true); }
BENCHMARK(BM_DrawViewDirect3D)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Processor seconds of a process so far, from /proc.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::string rest = text.substr(close + 2);
  unsigned long utime = 0, stime = 0;
  // Fields after the name: state is field 3; utime and stime are fields 14 and 15.
  if (std::sscanf(rest.c_str(), "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
    return -1;
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// An editor as a separate program on the sample, driven by `script` (its start answered
// with No; the script ends without closing the window): its processor use over three
// seconds after the first, in percent of one processor.
void EditorCpu(benchmark::State& state, const char* editor, const std::string& script) {
  Sample& s = TheSample();
  if (!s.ok) {
    state.SkipWithError("no sample");
    return;
  }
  const fs::path file = s.dir / "cpu.txt";
  std::ofstream(file) << "answer no\n" << script << "end none\n";
  double percent = 0;
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(s.dir.c_str()) != 0) _exit(1);
      setenv("ORVANE_BACKEND", "headless", 1);
      setenv("ORVANE_SCRIPT", file.c_str(), 1);
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      const std::string program = (kBin / editor).string();
      execl(program.c_str(), program.c_str(), s.model.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));  // start-up and the first frames
    const double before = CpuSeconds(pid);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double after = CpuSeconds(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    percent = before < 0 || after < 0 ? -1 : (after - before) / 3.0 * 100.0;
  }
  state.counters["cpu_percent"] = percent;
}

// The mouse moved to (x, y) and `buttons` held there for longer than the measurement.
std::string HeldAt(int x, int y, const char* buttons) {
  return "mouse -2000 -2000 -\nwait 3\nmouse " + std::to_string(x) + " " + std::to_string(y) + " -\nmouse 0 0 " +
         buttons + "\nwait 100000\n";
}

void BM_IdleEditorCpu(benchmark::State& state) { EditorCpu(state, "mapface", ""); }
BENCHMARK(BM_IdleEditorCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_HeldViewDragCpu(benchmark::State& state) { EditorCpu(state, "mapface", HeldAt(100, 100, "L")); }
BENCHMARK(BM_HeldViewDragCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_HeldPreviewDragCpu(benchmark::State& state) { EditorCpu(state, "mapface", HeldAt(500, 250, "L")); }
BENCHMARK(BM_HeldPreviewDragCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TintboxIdleCpu(benchmark::State& state) { EditorCpu(state, "tintbox", ""); }
BENCHMARK(BM_TintboxIdleCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

// Base colour "+" with the right button: a step every tick, 255 of them.
void BM_TintboxHeldRepeatCpu(benchmark::State& state) { EditorCpu(state, "tintbox", HeldAt(230, 124, "R")); }
BENCHMARK(BM_TintboxHeldRepeatCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
