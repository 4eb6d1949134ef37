// The entry point of the programs; apart from the rest of the shell because it calls the
// program's own appmain.
#include "shell/ov_input.h"
#include "shell/ov_paths.h"
#include "shell/ov_shell.h"

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (!OV_CreateMainWindow(instance)) return 0;
  int32_t argc = 0;
  char** argv = OV_SplitCommandLine(GetCommandLineA(), &argc);
  OV_InitPaths(argc > 0 ? argv[0] : "");
  appmain(argc, argv);
  OV_ShutdownMouse();
  DestroyWindow(OV_MainWindow);
  return 0;
}
