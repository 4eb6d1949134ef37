// MAPFACE in a real SDL window on a virtual X server (Xvfb), driven by X events as a desktop,
// touchpad or remote session sends them (xdotool): taps whose press and release arrive
// together, slow and fast drags, the window's scale. The screen is read back from the X
// server. Runs where Xvfb, xdotool and ImageMagick's import are installed (scripts/setup.sh
// installs them), and is skipped elsewhere.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/ov_material.h"
#include "engine/ov_ovm_reader.h"
#include "platform/d3d.h"
#include "platform/png.h"
#include "support/dead_display.h"
#include "support/hand_models.h"
#include "support/program_run.h"
#include "support/required_tool.h"
#include "support/test_util.h"
#include "textured_model.h"


namespace xwindowtest {
namespace {

using Clock = std::chrono::steady_clock;

bool Installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// A program started in the background, in `dir`, with the environment given on top of this
// one's and its output in one file; asked to end (then killed) when the test ends before it.
class Process {
 public:
  // Standard input is `input` when given (a terminal, which becomes its own), else /dev/null.
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& dir,
          const std::string& output, int keepFd = -1, const std::string& input = "/dev/null")
      : program_(Run(argv, env, dir, output, keepFd, input)) {}
  bool started() const { return program_.started(); }
  // True when it ended within `seconds`, with its exit code (-1 for a signal).
  bool Ended(double seconds, int* code) {
    testutil::ProgramEnd end;
    if (!program_.Wait(seconds, &end)) return false;
    *code = end.code;
    return true;
  }

 private:
  static testutil::ProgramRun Run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                                  const std::string& dir, const std::string& output, int keepFd,
                                  const std::string& input) {
    testutil::ProgramRun run;
    run.dir = dir;
    run.args = argv;
    run.env = env;
    run.output = output;
    run.keepFd = keepFd;
    run.input = input;
    run.newSession = true;
    return run;
  }
  testutil::RunningProgram program_;
};

// An X server of the test's own, 1280 x 1024, on the display number it picked itself; with
// the core fonts installed, or with only the two the server has built in (as on a system
// without xfonts-base), and then those of the folder `fonts` when it is given.
class XServer {
 public:
  explicit XServer(const std::string& dir, bool coreFonts = true, const std::string& fonts = "") {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::vector<std::string> argv{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                  "1280x1024x24", "-nolisten", "tcp"};
    if (!coreFonts) argv.insert(argv.end(), {"-fp", fonts.empty() ? "built-ins" : "built-ins," + fonts});
    server_.emplace(argv, std::vector<std::string>{}, dir, dir + "/xvfb.log", fds[1]);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  const std::string& display() const { return display_; }

 private:
  std::optional<Process> server_;
  std::string display_;
};

// MAPFACE on BLOCKS.OVM in dir, in a window on the X server, its output in dir's output.txt;
// the script file (none: "") answers the start question.
Process MapfaceInWindow(const XServer& x, const testutil::TempDir& dir, const std::string& script,
                        const std::string& input = "/dev/null") {
  return Process({std::string(ORVANE_BIN_DIR) + "/mapface", "BLOCKS.OVM"},
                 {"DISPLAY=" + x.display(), "ORVANE_BACKEND=sdl", "ORVANE_SCRIPT=" + script, "SDL_VIDEODRIVER=x11",
                  "WAYLAND_DISPLAY="},
                 dir.path(), dir.file("output.txt"), -1, input);
}

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* at(int x, int y) const { return &rgb[static_cast<size_t>((y * width + x) * 3)]; }
  bool is(int x, int y, uint8_t v) const { return at(x, y)[0] == v && at(x, y)[1] == v && at(x, y)[2] == v; }
  // Within the rounding of a 16-bit RGB565 page, as the Direct3D driver shows the GUI's greys.
  bool near(int x, int y, uint8_t v) const {
    for (int c = 0; c < 3; ++c)
      if (std::abs(at(x, y)[c] - v) > 4) return false;
    return true;
  }
};

struct Point {
  int x, y;
  bool operator==(const Point&) const = default;
};

// The software cursor's arrow: a column of the GUI's text colour with the highlight colour
// right of it, from the mouse position down (under either driver).
std::optional<Point> FindCursor(const Picture& p) {
  for (int y = 0; y + 10 < p.height; ++y)
    for (int x = 0; x + 1 < p.width; ++x) {
      bool arrow = true;
      for (int r = 2; r <= 10 && arrow; ++r) arrow = p.near(x, y + r, 100) && p.near(x + 1, y + r, 252);
      if (arrow && p.near(x, y + 1, 100) && p.near(x + 1, y + 1, 100)) return Point{x, y};
    }
  return std::nullopt;
}

// The editor's window on the X server, and input sent to it as X events.
class Window {
 public:
  Window(const std::string& display, const std::string& dir) : display_(display), dir_(dir) {}

  // The editor's window once its display mode is set: until then it is the shell's 320 x 40
  // pop-up, which a loaded machine can show for a while.
  bool Find() {
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < until) {
      if (!Geometry("timeout 60 xdotool search --sync --name '^Orvane 2[.]5$' getwindowgeometry --shell")) return false;
      if (width_ != 320 || height_ != 40) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }
  // A message box's window, by its title: xdotool's search by name does not see the UTF-8
  // titles SDL gives them, so the shown windows' names are listed, with their geometry, by
  // one xdotool a poll (a quick stream of new connections can keep a loaded X server from
  // taking the editor's own).
  bool FindDialog(const std::string& title) {
    const auto until = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < until) {
      FILE* f = popen(("DISPLAY=" + display_ +
                       " xdotool search --onlyvisible --class '' getwindowname %@ getwindowgeometry --shell %@ "
                       "2>/dev/null").c_str(),
                      "r");
      std::vector<std::string> names;
      std::vector<std::string> geometry;
      char line[256];
      while (f && std::fgets(line, sizeof line, f)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        (text.rfind("WINDOW=", 0) == 0 || !geometry.empty() ? geometry : names).push_back(text);
      }
      if (f) pclose(f);
      // Six lines a window: WINDOW, X, Y, WIDTH, HEIGHT, SCREEN, in the names' order.
      for (size_t i = 0; i < names.size() && (i + 1) * 6 <= geometry.size(); ++i) {
        if (names[i] != title) continue;
        std::sscanf(geometry[i * 6].c_str(), "WINDOW=%ld", &id_);
        std::sscanf(geometry[i * 6 + 1].c_str(), "X=%d", &x_);
        std::sscanf(geometry[i * 6 + 2].c_str(), "Y=%d", &y_);
        std::sscanf(geometry[i * 6 + 3].c_str(), "WIDTH=%d", &width_);
        std::sscanf(geometry[i * 6 + 4].c_str(), "HEIGHT=%d", &height_);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }
  int width() const { return width_; }
  int height() const { return height_; }

  bool Send(const std::string& events) const {
    return std::system(("DISPLAY=" + display_ + " xdotool " + events + " >/dev/null 2>&1").c_str()) == 0;
  }
  void Focus() const { Send("windowfocus " + std::to_string(id_)); }

  // A click at (x, y) of the window.
  bool ClickAt(int x, int y) const {
    return Send("mousemove --window " + std::to_string(id_) + " " + std::to_string(x) + " " + std::to_string(y) +
                " click 1");
  }

  Picture Capture() const {
    Picture p;
    const std::string file = dir_ + "/capture.png";
    const std::string cmd = "DISPLAY=" + display_ + " import -window root -crop " + std::to_string(width_) + "x" +
                            std::to_string(height_) + "+" + std::to_string(x_) + "+" + std::to_string(y_) +
                            " +repage PNG24:'" + file + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0 || !PL_ReadPNG(file.c_str(), p.width, p.height, p.rgb)) p = {};
    return p;
  }

  // Captures until `done` holds for the picture (at most 30 s); the last picture.
  template <typename Done>
  std::optional<Picture> Until(Done done) const {
    const auto until = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < until) {
      Picture p = Capture();
      if (p.width == width_ && p.height == height_ && done(p)) return p;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return std::nullopt;
  }
  bool CursorAt(int x, int y) const {
    return Until([&](const Picture& p) { return FindCursor(p) == Point{x, y}; }).has_value();
  }

  // The mouse to (x, y): first far up and left, where the program's mouse stops at its
  // limits and the X pointer at the window's corner (the window holds it while the mouse is
  // the program's), then there. The mouse x is a multiple of 4.
  bool MoveTo(int x, int y) const {
    return Send("mousemove_relative -- -2000 -2000") && CursorAt(0, 0) &&
           Send("mousemove_relative -- " + std::to_string(x) + " " + std::to_string(y)) && CursorAt(x / 4 * 4, y);
  }

  // A drag in the 3D view from (200, 100): `moves` moves of dx pixels in all, 20 ms apart,
  // held until `taken` holds for the picture, which shows that the editor has taken every
  // move (a picture standing still may only mean that it has not polled yet, and a release
  // that comes with the last motion loses it). Then held still while the picture stands
  // still, so that a poll without motion comes before the release (the poll that finds the
  // button up turns by the last step again), and released.
  // No two moves in a row are alike: they are dx - 1 and dx + 1 in turn, the last of an odd
  // number dx. SDL drops a raw motion equal to the one before it with the same server time
  // as a duplicate, and a loaded X server that takes two queued moves in one millisecond
  // gives them the same time.
  template <typename Taken>
  bool Drag(int dx, int moves, Taken taken) const {
    if (!MoveTo(200, 100) || !Send("mousedown 1")) return false;
    // The drag hides the cursor.
    if (!Until([](const Picture& p) { return !FindCursor(p); })) return false;
    std::string events;
    for (int i = 0; i < moves; ++i) {
      const int step = i == moves - 1 && moves % 2 ? dx : dx + (i % 2 ? 1 : -1);
      events += "mousemove_relative -- " + std::to_string(step) + " 0 sleep 0.02 ";
    }
    if (!Send(events) || !Until(taken)) return false;
    Picture last = Capture();
    if (!Until([&last](const Picture& p) { return std::exchange(last, p).rgb == p.rgb; })) return false;
    return Send("mouseup 1") && CursorAt(204, 178);
  }

 private:
  // Reads the window from the shell commands' getwindowgeometry --shell lines.
  bool Geometry(const std::string& commands) {
    id_ = 0;
    FILE* f = popen(("export DISPLAY=" + display_ + "; " + commands + " 2>/dev/null").c_str(), "r");
    if (!f) return false;
    char line[128];
    while (std::fgets(line, sizeof line, f)) {
      std::sscanf(line, "WINDOW=%ld", &id_);
      std::sscanf(line, "X=%d", &x_);
      std::sscanf(line, "Y=%d", &y_);
      std::sscanf(line, "WIDTH=%d", &width_);
      std::sscanf(line, "HEIGHT=%d", &height_);
    }
    pclose(f);
    return id_ != 0;
  }

  std::string display_, dir_;
  long id_ = 0;
  int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
};

int ViewDiffering(const Picture& a, const Picture& b) {
  int n = 0;
  for (int y = 0; y <= 355; ++y)
    for (int x = 0; x <= 409; ++x) n += std::memcmp(a.at(x, y), b.at(x, y), 3) != 0;
  return n;
}

bool Differs(const Picture& a, const Picture& b, int x1, int y1, int x2, int y2) {
  for (int y = y1; y <= y2; ++y)
    if (std::memcmp(a.at(x1, y), b.at(x1, y), static_cast<size_t>(x2 - x1 + 1) * 3) != 0) return true;
  return false;
}

bool RealWindowTools() {
  for (const char* program : {"Xvfb", "xdotool", "import"})
    if (!Installed(program)) return false;
  return true;
}

// "Save" (MAPFACE's, or the button at `save`), then "Yes" in the question's box, which holds
// the mouse inside it; once the model file has changed, a tap of Escape ends the editor with
// code 0.
void SaveAndQuit(const Window& w, Process& editor, const std::string& model, const std::vector<uint8_t>& before,
                 const std::function<std::string()>& output, Point save = {524, 420}) {
  ASSERT_TRUE(w.MoveTo(save.x, save.y));
  ASSERT_TRUE(w.Send("mousedown 1 mouseup 1"));
  ASSERT_TRUE(w.Until([](const Picture& p) { return FindCursor(p) && FindCursor(p)->y == 250; })) << "the box";
  ASSERT_TRUE(w.Send("mousemove_relative -- -2000 -2000"));
  const std::optional<Picture> corner = w.Until([](const Picture& p) { return FindCursor(p) && FindCursor(p)->y == 150; });
  ASSERT_TRUE(corner);
  // "Yes" spans 10 to 70 pixels right of the box's left edge.
  ASSERT_TRUE(w.Send("mousemove_relative -- 40 75"));
  ASSERT_TRUE(w.Until([](const Picture& p) { return FindCursor(p) && FindCursor(p)->y == 225; }));
  ASSERT_TRUE(w.Send("mousedown 1 mouseup 1"));
  const auto until = Clock::now() + std::chrono::seconds(30);
  while (testutil::ReadFile(model) == before && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // A tap of Escape: down and up with no time between.
  ASSERT_TRUE(w.Send("key --delay 0 Escape"));
  int code = -1;
  ASSERT_TRUE(editor.Ended(30, &code)) << "Escape was not seen";
  EXPECT_EQ(code, 0) << output();
}

// Under the software driver: the window of a 1280 x 1024 screen is 640 x 480 (a scale of 2
// would not fit in 90% of it); a tap on the Shade "+" steps the shade once; a slow drag
// turns the model back as far as one move turned it, and a fast drag as far again; taps
// answer the save question; a tap of Escape quits.
TEST(RealWindow, XEventsEditTheModelAsAPersonGivesThem) {
  ORVANE_SKIP_WITHOUT_TOOL(RealWindowTools(), "Xvfb, xdotool or import", "the real window is driven by them");
  testutil::TempDir dir;
  mapfacetest::WriteTexturedModel(dir.path(), "BLOCKS.OVM");
  const std::vector<uint8_t> before = testutil::ReadFile(dir.file("BLOCKS.OVM"));
  testutil::WriteText(dir.file("script.txt"), "answer no\n");  // only the answers count in a window
  XServer x(dir.path());
  ASSERT_FALSE(x.display().empty()) << testutil::ReadText(dir.file("xvfb.log"));
  Process editor = MapfaceInWindow(x, dir, dir.file("script.txt"));
  ASSERT_TRUE(editor.started());
  auto output = [&] { return testutil::ReadText(dir.file("output.txt")); };
  Window w(x.display(), dir.path());
  ASSERT_TRUE(w.Find()) << output();
  EXPECT_EQ(w.width(), 640);
  EXPECT_EQ(w.height(), 480);
  w.Focus();

  // Each move waits for the cursor where it was sent: the editor has taken the events.
  ASSERT_TRUE(w.MoveTo(400, 440)) << output();
  const Picture start = w.Capture();
  // A drag of one move, which the editor takes in one poll: any change shows it taken. It
  // gives the picture that the fast drag's moves must reach again.
  ASSERT_TRUE(w.Drag(60, 1, [&](const Picture& p) { return ViewDiffering(start, p) > 0; }));
  ASSERT_TRUE(w.MoveTo(400, 440));
  const Picture once = w.Capture();
  const int turned = ViewDiffering(start, once);
  EXPECT_GT(turned, 2000) << "the drag turned the model";
  auto reached = [&](const Picture& target) {
    return [&target, turned](const Picture& p) { return ViewDiffering(target, p) <= turned / 50; };
  };
  ASSERT_TRUE(w.Drag(-3, 20, reached(start))) << "the slow drag turned it back as far";
  ASSERT_TRUE(w.Drag(12, 5, reached(once))) << "the fast drag turned it as far";
  ASSERT_TRUE(w.MoveTo(400, 440));
  EXPECT_LE(ViewDiffering(once, w.Capture()), turned / 50) << "the release turned it no further";

  // A tap on the Shade "+", its press and release sent together; the panel's number changes.
  ASSERT_TRUE(w.MoveTo(582, 136));
  const Picture unchanged = w.Capture();
  ASSERT_TRUE(w.Send("mousedown 1 mouseup 1"));
  ASSERT_TRUE(w.Until([&](const Picture& p) { return Differs(p, unchanged, 420, 130, 636, 142); }));
  SaveAndQuit(w, editor, dir.file("BLOCKS.OVM"), before, output);

  mapfacetest::SetUpReadBack();
  OV_Model* m = OV_LoadOVM(dir.file("BLOCKS.OVM").c_str(), 0);
  ASSERT_NE(m, nullptr);
  const OV_Face& face = m->segments[0].faces[0];
  const float shades = mapfacetest::kCheckerShades;
  const int32_t stepped = static_cast<int32_t>(static_cast<double>(16.0f / shades + 0.01f) * shades * 65536.0);
  EXPECT_EQ(face.shade[0].fixed(), stepped) << "one step from 16 of 32 shades";
  EXPECT_EQ(face.shade[1].fixed(), 16 << 16);
  OV_FreeModel(m);
}

// A person's clicks, 100 ms on the Vertex "+" and 70 ms on the Shade "+" from press to
// release (shorter than the 10-tick wait after a step), while busy loops take every core and
// the timer thread, held up, pays the ticks it owes at once: each steps once, under either
// driver, as the saved file shows (the shade stepped on corner 1 alone).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XWINDOW_TEST_SANITIZED 1
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(XWINDOW_TEST_SANITIZED)
// The plain build's run alone: the sanitizers add nothing to a question of timing, and the
// busy loops would take the test command's cores from every other test for a minute.
TEST(RealWindow, ClicksStepOnceOnABusyMachine) {
  ORVANE_SKIP_WITHOUT_TOOL(RealWindowTools(), "Xvfb, xdotool or import", "the real window is driven by them");
  std::vector<bool> drivers = {false};
  if (testutil::HaveTool(PL_OpenGLAvailable(), "OpenGL", "\"Yes\" would run the software driver")) drivers.push_back(true);
  for (const bool direct3D : drivers) {
    SCOPED_TRACE(direct3D ? "Direct3D" : "software");
    testutil::TempDir dir;
    mapfacetest::WriteTexturedModel(dir.path(), "BLOCKS.OVM");
    const std::vector<uint8_t> before = testutil::ReadFile(dir.file("BLOCKS.OVM"));
    testutil::WriteText(dir.file("script.txt"), direct3D ? "answer yes\n" : "answer no\n");
    XServer x(dir.path());
    ASSERT_FALSE(x.display().empty()) << testutil::ReadText(dir.file("xvfb.log"));
    Process editor = MapfaceInWindow(x, dir, dir.file("script.txt"));
    ASSERT_TRUE(editor.started());
    auto output = [&] { return testutil::ReadText(dir.file("output.txt")); };
    Window w(x.display(), dir.path());
    ASSERT_TRUE(w.Find()) << output();
    w.Focus();
    {
      std::vector<std::unique_ptr<Process>> busy;
      cpu_set_t usable;
      const int cores = sched_getaffinity(0, sizeof usable, &usable) == 0 ? CPU_COUNT(&usable) : 2;
      for (int i = 0; i < std::max(2, cores); ++i)  // a loop for every core the test may use
        busy.push_back(std::make_unique<Process>(std::vector<std::string>{"sh", "-c", "while :; do :; done"},
                                                 std::vector<std::string>{}, dir.path(), "/dev/null"));
      for (const auto& [y, ms] : {std::pair{92, "0.1"}, std::pair{136, "0.07"}}) {
        ASSERT_TRUE(w.MoveTo(582, y));
        const Picture unchanged = w.Capture();
        ASSERT_TRUE(w.Send(std::string("mousedown 1 sleep ") + ms + " mouseup 1"));
        // The preview (its corner marker) or the panel's numbers change.
        ASSERT_TRUE(w.Until([&](const Picture& p) { return Differs(p, unchanged, 410, 0, 639, 355); })) << output();
      }
    }  // the busy loops end
    SaveAndQuit(w, editor, dir.file("BLOCKS.OVM"), before, output);
    const handmodel::FileModel now = handmodel::ReadModelFile(testutil::ReadFile(dir.file("BLOCKS.OVM")));
    ASSERT_TRUE(now.ok);
    ASSERT_FALSE(now.faces.empty());
    for (int corner = 0; corner < 3; ++corner) {
      const float shade = std::bit_cast<float>(now.faces[0].values[6 + corner]);
      EXPECT_EQ(std::lround((shade - 0.5f) / 0.01f), corner == 1 ? 1 : 0) << "corner " << corner;
    }
  }
}

// TINTBOX in a window, the right button held a second on Base Color "+": it steps at the
// press and then on every tick, 70 a second, under either driver, as the saved file shows
// (the wait after each step ends at the timer's next tick, not a period after the redraw).
TEST(RealWindow, AHeldButtonRepeatsOnEveryTick) {
  ORVANE_SKIP_WITHOUT_TOOL(RealWindowTools(), "Xvfb, xdotool or import", "the real window is driven by them");
  std::vector<bool> drivers = {false};
  if (testutil::HaveTool(PL_OpenGLAvailable(), "OpenGL", "\"Yes\" would run the software driver")) drivers.push_back(true);
  // The first material's base colour, 8 bits in its chunk 0x2104.
  const auto baseColour = [](const std::vector<uint8_t>& bytes) {
    for (size_t at = 0; at + 7 <= bytes.size(); ++at)
      if (bytes[at] == 0x04 && bytes[at + 1] == 0x21 && bytes[at + 2] == 7 && !bytes[at + 3] && !bytes[at + 4] &&
          !bytes[at + 5])
        return static_cast<int>(bytes[at + 6]);
    return -1;
  };
  for (const bool direct3D : drivers) {
    SCOPED_TRACE(direct3D ? "Direct3D" : "software");
    testutil::TempDir dir;
    for (const auto& e : std::filesystem::directory_iterator(ORVANE_TEXTURED_SAMPLE))
      std::filesystem::copy(e.path(), dir.file(e.path().filename().string()));
    const std::vector<uint8_t> before = testutil::ReadFile(dir.file("TEXTURED.OVM"));
    ASSERT_GE(baseColour(before), 0);
    ASSERT_LT(baseColour(before), 255 - 80) << "room for the steps";
    testutil::WriteText(dir.file("script.txt"), direct3D ? "answer yes\n" : "answer no\n");
    XServer x(dir.path());
    ASSERT_FALSE(x.display().empty()) << testutil::ReadText(dir.file("xvfb.log"));
    Process editor({std::string(ORVANE_BIN_DIR) + "/tintbox", "TEXTURED.OVM"},
                   {"DISPLAY=" + x.display(), "ORVANE_BACKEND=sdl", "ORVANE_SCRIPT=" + dir.file("script.txt"),
                    "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY="},
                   dir.path(), dir.file("output.txt"));
    ASSERT_TRUE(editor.started());
    auto output = [&] { return testutil::ReadText(dir.file("output.txt")); };
    Window w(x.display(), dir.path());
    ASSERT_TRUE(w.Find()) << output();
    w.Focus();
    ASSERT_TRUE(w.MoveTo(228, 124)) << output();  // Base Color "+"
    const Picture unchanged = w.Capture();
    // Held a second, or longer where a loaded machine keeps xdotool from its release.
    const auto pressed = Clock::now();
    ASSERT_TRUE(w.Send("mousedown 3 sleep 1 mouseup 3"));
    const double held = std::chrono::duration<double>(Clock::now() - pressed).count();
    ASSERT_TRUE(w.Until([&](const Picture& p) { return Differs(p, unchanged, 160, 118, 219, 130); })) << output();
    SaveAndQuit(w, editor, dir.file("TEXTURED.OVM"), before, output, {168, 377});
    const int steps = baseColour(testutil::ReadFile(dir.file("TEXTURED.OVM"))) - baseColour(before);
    // 71 at the rate; a wait a period too long after each redraw made about 41.
    EXPECT_GE(steps, 60);
    EXPECT_LE(steps, 1 + 70 * held + 2) << "held " << held << " s";
  }
}
#endif

// Every pixel a 16-bit RGB565 colour widened to 8 bits, as the Direct3D driver's pages show;
// the software driver's colours, from a palette of 6-bit values, are not all of that form.
bool AllRgb565(const Picture& p) {
  auto widened = [](uint8_t v, int bits) { return ((v >> (8 - bits)) << (8 - bits) | v >> bits) == v; };
  for (size_t i = 0; i < p.rgb.size(); i += 3)
    if (!widened(p.rgb[i], 5) || !widened(p.rgb[i + 1], 6) || !widened(p.rgb[i + 2], 5)) return false;
  return true;
}

// The editor's screen once it is drawn and stands still.
std::optional<Picture> Screen(const Window& w) {
  auto drawn = [](const Picture& p) {
    size_t lit = 0;
    for (size_t i = 0; i < p.rgb.size(); i += 3) lit += p.rgb[i] || p.rgb[i + 1] || p.rgb[i + 2];
    return lit * 3 > p.rgb.size() / 3;
  };
  if (!w.Until(drawn)) return std::nullopt;
  Picture last = w.Capture();
  return w.Until([&last](const Picture& p) { return std::exchange(last, p).rgb == p.rgb; });
}

// MAPFACE in a window with nobody's answers scripted, standard input `input`.
struct Editor {
  Editor(const XServer& x, const testutil::TempDir& dir, const std::string& input = "/dev/null")
      : process(MapfaceInWindow(x, dir, "", input)),
        output(dir.file("output.txt")),
        window(x.display(), dir.path()) {}
  std::string Output() const { return testutil::ReadText(output); }
  // The screen under the driver the answer chose, then Escape: the editor ends with 0.
  void CheckScreenAndQuit(bool direct3D) {
    ASSERT_TRUE(window.Find()) << Output();
    const std::optional<Picture> screen = Screen(window);
    ASSERT_TRUE(screen) << Output();
    EXPECT_EQ(AllRgb565(*screen), direct3D) << (direct3D ? "the Direct3D driver's 16-bit screen" : "the 8-bit one");
    window.Focus();
    ASSERT_TRUE(window.Send("key --delay 0 Escape"));
    int code = -1;
    ASSERT_TRUE(process.Ended(30, &code)) << "Escape was not seen";
    EXPECT_EQ(code, 0) << Output();
  }
  Process process;
  std::string output;
  Window window;
};

// "Use Direct3D Hardware?" in SDL's own dialog, clicked as a person clicks it: Yes brings up
// the Direct3D driver, No the software one.
TEST(RealWindow, TheStartQuestionIsAnsweredInItsDialog) {
  ORVANE_SKIP_WITHOUT_TOOL(RealWindowTools(), "Xvfb, xdotool or import", "the real window is driven by them");
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    testutil::TempDir dir;
    mapfacetest::WriteTexturedModel(dir.path(), "BLOCKS.OVM");
    XServer x(dir.path());
    ASSERT_FALSE(x.display().empty()) << testutil::ReadText(dir.file("xvfb.log"));
    Editor editor(x, dir);
    ASSERT_TRUE(editor.process.started());
    // The box is printed as it is put up: the editor is on the X server by then.
    const auto until = Clock::now() + std::chrono::seconds(30);
    while (editor.Output().find("Use Direct3D Hardware?") == std::string::npos && Clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Window dialog(x.display(), dir.path());
    ASSERT_TRUE(dialog.FindDialog("Orvane Initialization")) << editor.Output();
    // Yes is the left button of the box's bottom row, No the right one.
    ASSERT_TRUE(dialog.ClickAt(dialog.width() * (yes ? 27 : 72) / 100, dialog.height() * 72 / 100));
    editor.CheckScreenAndQuit(yes);
    EXPECT_NE(editor.Output().find(yes ? "-> Yes (answered in the dialog)\n" : "-> No (answered in the dialog)\n"),
              std::string::npos)
        << editor.Output();
  }
}

// On an X server without core fonts SDL cannot draw its dialog: the question is asked on the
// terminal the editor was started from (here a pseudo-terminal, answered "yes"), the reason
// shown before the prompt; without a terminal the safe answer is taken and the answer's line
// gives the reason. The reason is what the server tells: no such font in its font path, which
// here holds only the built-in fonts (the fonts themselves may well be installed). With the
// folder the reason names in its font path, the same server shows the dialog.
TEST(RealWindow, ADialogTheDisplayCannotShowIsAskedOnTheTerminal) {
  ORVANE_SKIP_WITHOUT_TOOL(RealWindowTools(), "Xvfb, xdotool or import", "the real window is driven by them");
  for (const bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "a terminal" : "no terminal");
    testutil::TempDir dir;
    mapfacetest::WriteTexturedModel(dir.path(), "BLOCKS.OVM");
    XServer x(dir.path(), false);
    ASSERT_FALSE(x.display().empty()) << testutil::ReadText(dir.file("xvfb.log"));
    std::string input = "/dev/null";
    const int master = terminal ? posix_openpt(O_RDWR | O_NOCTTY) : -1;
    if (terminal) {
      ASSERT_GE(master, 0);
      ASSERT_EQ(grantpt(master), 0);
      ASSERT_EQ(unlockpt(master), 0);
      input = ptsname(master);
      // Typed ahead: the terminal keeps it until the editor reads its answer.
      ASSERT_EQ(write(master, "yes\n", 4), 4);
    }
    Editor editor(x, dir, input);
    ASSERT_TRUE(editor.process.started());
    editor.CheckScreenAndQuit(terminal);
    const std::string why = "the dialog could not be shown (the X display " + x.display() +
                            " has no core font for the dialog in its font path (built-ins), none like "
                            "-*-*-medium-r-normal--*-120-*-*-*-*-*-*; a server has them when its font path holds a "
                            "folder of them, such as /usr/share/fonts/X11/misc of Debian's xfonts-base (Xvfb -fp, "
                            "xset +fp))";
    EXPECT_NE(editor.Output().find(terminal ? "[message box] " + why + "\n[message box] answer Yes or No: " +
                                                  "[message box] -> Yes (answered on the terminal)\n"
                                            : "[message box] -> No (" + why + ": safe answer taken)\n"),
              std::string::npos)
        << editor.Output();
    if (master >= 0) close(master);
  }
}

// The folder the reason above names, in the server's font path: SDL's dialog shows.
TEST(RealWindow, TheFontFolderTheReasonNamesLetsTheDialogShow) {
  ORVANE_SKIP_WITHOUT_TOOL(RealWindowTools(), "Xvfb, xdotool or import", "the real window is driven by them");
  const char* folder = "/usr/share/fonts/X11/misc";
  ORVANE_SKIP_WITHOUT_TOOL(testutil::FileExists(std::string(folder) + "/fonts.dir"), "xfonts-base",
                           "the dialog's fonts are in its folder");
  testutil::TempDir dir;
  mapfacetest::WriteTexturedModel(dir.path(), "BLOCKS.OVM");
  XServer x(dir.path(), false, folder);
  ASSERT_FALSE(x.display().empty()) << testutil::ReadText(dir.file("xvfb.log"));
  Editor editor(x, dir);
  ASSERT_TRUE(editor.process.started());
  Window dialog(x.display(), dir.path());
  ASSERT_TRUE(dialog.FindDialog("Orvane Initialization")) << editor.Output();
  ASSERT_TRUE(dialog.ClickAt(dialog.width() * 72 / 100, dialog.height() * 72 / 100));
  editor.CheckScreenAndQuit(false);
  EXPECT_NE(editor.Output().find("-> No (answered in the dialog)\n"), std::string::npos) << editor.Output();
}

// A display that answers is not called unreachable where SDL still shows nothing on it (its
// video driver is one that shows nothing): that driver is named as the reason instead.
TEST(RealWindow, ADisplayThatAnswersIsNotCalledUnreachable) {
  ORVANE_SKIP_WITHOUT_TOOL(Installed("Xvfb"), "Xvfb", "the display that answers is one");
  testutil::TempDir dir;
  mapfacetest::WriteTexturedModel(dir.path(), "BLOCKS.OVM");
  XServer x(dir.path());
  ASSERT_FALSE(x.display().empty()) << testutil::ReadText(dir.file("xvfb.log"));
  Process editor({std::string(ORVANE_BIN_DIR) + "/mapface", "BLOCKS.OVM"},
                 {"DISPLAY=" + x.display(), "ORVANE_BACKEND=", "ORVANE_SCRIPT=", "SDL_VIDEODRIVER=dummy",
                  "WAYLAND_DISPLAY="},
                 dir.path(), dir.file("output.txt"));
  ASSERT_TRUE(editor.started());
  int code = -1;
  ASSERT_TRUE(editor.Ended(30, &code));
  const std::string output = testutil::ReadText(dir.file("output.txt"));
  EXPECT_EQ(code, 1) << output;
  EXPECT_NE(output.find("SDL runs on its \"dummy\" video driver, which shows nothing: running headless\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("cannot be reached"), std::string::npos) << output;
}

// Whether the program would show its window is its own answer to --shows-window, as a run
// decides it: 0 on a display that answers, 2 where it would run without a window (the reason
// said as a run says it); a back end named wrongly is the run's own error.
TEST(RealWindow, TheProgramSaysWhetherItWouldShowItsWindow) {
  ORVANE_SKIP_WITHOUT_TOOL(Installed("Xvfb"), "Xvfb", "the display that answers is one");
  testutil::TempDir dir;
  XServer x(dir.path());
  ASSERT_FALSE(x.display().empty()) << testutil::ReadText(dir.file("xvfb.log"));
  const std::string dead = testutil::DeadXDisplay();
  ASSERT_FALSE(dead.empty());
  const struct {
    const char* how;
    std::string display, backend;
    int code;
    std::string said;
  } cases[] = {
      {"a display that answers", x.display(), "", 0, ""},
      {"SDL asked for on it", x.display(), "sdl", 0, ""},
      {"headless asked for", x.display(), "headless", 2, ""},
      {"no display", "", "", 2, ""},
      {"a display nobody serves", dead, "", 2, "the X display " + dead + " cannot be reached: running headless\n"},
      {"a back end named wrongly", x.display(), "gdi", 1, "ORVANE_BACKEND=gdi names no back end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    Process query({std::string(ORVANE_BIN_DIR) + "/mapface", "--shows-window"},
                  {"DISPLAY=" + c.display, "ORVANE_BACKEND=" + c.backend, "ORVANE_SCRIPT=", "SDL_VIDEODRIVER=x11",
                   "WAYLAND_DISPLAY="},
                  dir.path(), dir.file("output.txt"));
    ASSERT_TRUE(query.started());
    int code = -1;
    ASSERT_TRUE(query.Ended(30, &code));
    const std::string output = testutil::ReadText(dir.file("output.txt"));
    EXPECT_EQ(code, c.code) << output;
    if (c.said.empty())
      EXPECT_EQ(output, "");
    else
      EXPECT_NE(output.find(c.said), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace xwindowtest
