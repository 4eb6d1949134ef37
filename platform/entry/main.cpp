// The process entry point of the programs: the command line as Windows would give it, then
// WinMain, whose result is the exit code. Exit paths inside use std::exit, so the exit list
// runs either way.
#include <cstring>

#include "platform/win32.h"

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

int main(int argc, char** argv) {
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
