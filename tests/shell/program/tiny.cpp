// A program of the smallest kind, started through the shell: prints what it got.
#include <cstdio>
#include <string_view>

#include "shell/ov_paths.h"
#include "shell/ov_shell.h"

void appmain(int argc, char** argv) {
  std::printf("argc=%d\n", argc);
  for (int i = 1; i < argc; ++i) std::printf("argv[%d]=<%s>\n", i, argv[i]);
  std::printf("start=<%s>\n", OV_StartPath);
  std::printf("window=%d\n", IsWindow(OV_MainWindow) ? 1 : 0);
  if (argc > 1 && std::string_view(argv[1]) == "ask") {
    std::printf("answer=%d\n", MessageBoxA(nullptr, "Use Direct3D Hardware?", "Orvane Initialization", MB_YESNO));
  }
}
