// The Jix font file: loaded as the editors load the GUI font, then measured and drawn with
// every character, which reads each glyph the loader let through.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "jix95/jix.h"

namespace {
jblock g_canvas = nullptr;
// Keeps the measurements from being optimised away.
volatile int32_t g_sink;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Initialize(argc, argv);
  g_canvas = jnewblock(96, 48);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InFolder in;
  const char* path = fuzz::WriteInput("fuzz.jfn", data, size);
  uint8_t* font = jloadfont(path);
  if (!font) return 0;
  char text[128];
  for (int i = 0; i < 127; ++i) text[i] = static_cast<char>(i + 1);
  text[127] = 0;
  g_sink = jtextwidth(text, font) + jtextheight(text, font);
  jsetscreen(g_canvas);
  if (jlockscreen()) {
    // Clipped at every edge: glyphs start left of and above the canvas and run past it.
    jtextmode(2);
    for (int code = 0; code < 128; ++code) jputchar(code, (code % 12) * 9 - 8, (code / 12) * 5 - 6, font);
    jouttextxy(-3, 40, font, text);
    junlockscreen();
  }
  jsetscreen(nullptr);
  std::free(font);
  return 0;
}
