/*
 * Starts an editor: sets the paths from argv[0], refuses a missing or overlong model name through
 * OV_FatalError, prints the banner and checks the input. It then asks whether to use Direct3D
 * hardware and sets both the renderer mode and the hardware flag from the answer.
 */
#include "gui/gui_start.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/ov_fatal.h"
#include "engine/ov_state.h"
#include "platform/win32.h"
#include "shell/ov_input.h"
#include "shell/ov_paths.h"

namespace {

const char kVersion[] = "2.5";

}  // namespace

void GUI_StartEditor(const char* program, int argc, char** argv, size_t nameLimit) {
  OV_InitPaths(argv[0]);
  // The title serves both the usage text and the banner, each followed by kVersion.
  const std::string title = std::string(program) + " Utility    version ";
  if (argc < 2) {
    const std::string usage = title + kVersion + "\n\nUsage: \n" + program + " filename.OVM\n";
    OV_FatalError(usage.c_str(), program);
  }
  // The save writes to this name: one that does not fit is refused rather than cut.
  if (nameLimit && std::strlen(argv[1]) >= nameLimit) OV_FatalError("The file name is too long.", program);
  std::printf("%s%s\n", title.c_str(), kVersion);
  std::fflush(stdout);

  OV_RequireInput(program);
  const bool hardware =
      MessageBoxA(nullptr, "Use Direct3D Hardware?", "Orvane Initialization", MB_YESNO) == IDYES;
  OV_RendererMode = hardware ? OV_DRIVER_D3D : OV_DRIVER_DDRAW2;
  OV_HardwareMode = hardware ? 1 : 0;
}
