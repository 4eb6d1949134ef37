// The process entry point of the programs: the command line as Windows would give it, then
// WinMain, whose result is the exit code. Exit paths inside use std::exit, so the exit list
// runs either way.
#include <cstring>

#include "platform/backend.h"
#include "platform/win32.h"

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

int main(int argc, char** argv) {
  // Asked only whether the program would show its window here (scripts ask it rather than
  // probe the display themselves): 0 it would, 2 it would run without one; the reason, when
  // there is one, on standard error as a run gives it.
  if (argc == 2 && std::strcmp(argv[1], "--shows-window") == 0) return PL_Backend().Visible() ? 0 : 2;
  PL_SetCommandLine(argc, argv);
  // WinMain's own argument is the line without the program name.
  char* line = GetCommandLineA();
  char* rest = line;
  if (*rest == '"') {
    rest = std::strchr(rest + 1, '"');
    rest = rest ? rest + 1 : line + std::strlen(line);
  } else {
    while (*rest && *rest != ' ') ++rest;
  }
  while (*rest == ' ') ++rest;
  return WinMain(GetModuleHandleA(nullptr), nullptr, rest, SW_SHOWNORMAL);
}
