// SCENEPORT's entry: the command line, the overwrite question, the engine start-up, the two
// passes over the scene and the write of the combined model.
#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ddraw/ovglobal.h"
#include "ddraw/softdriver.h"
#include "engine/ov_driver.h"
#include "engine/ov_material.h"
#include "engine/ov_ovm_writer.h"
#include "engine/ov_save_failure.h"
#include "engine/ov_shade.h"
#include "platform/win32.h"
#include "shell/ov_paths.h"
#include "shell/ov_shell.h"
#include "tools/sceneport/sceneport.h"

namespace {

const char kVersion[] = "2.5";
const char kBanner[] = "Converts LightWave scenes and objects into one Orvane model file\n";
const char kUsage[] =
    "SCENEPORT Utility    version 2.5\n"
    "Converts LightWave scenes and objects into one Orvane model file\n"
    "\nUsage: \nSCENEPORT file.lws file.OVM [options]\n\nOptions:\n"
    "-p            Uses OVM instead of LWO files\n"
    "-s scale      Changes scaling factor\n";

// The usage box; `reason`, when given, says on the line before it what was wrong.
[[noreturn]] void Usage(const std::string& reason = "") {
  const std::string text = (reason.empty() ? std::string() : reason + "\n") + kUsage;
  OV_FatalError(text.c_str(), "SCENEPORT");
}

// A scale must be a finite number above 0: 0 would put every point at the origin,
// and inf or nan would be written into the file. Empty when it is, else what is wrong.
std::string ParseScale(const char* text, float* out) {
  const std::string given = std::string("The scale factor ") + text;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || *end) return given + " is not a number.";
  if (!std::isfinite(v)) return given + " is not a finite number.";
  const float f = static_cast<float>(v);
  if (!std::isfinite(f)) return given + " is too large.";
  if (!(f > 0.0f)) return given + " is not above 0.";
  *out = f;
  return "";
}

}  // namespace

void OV_RefreshUserPath() {
  OV_UserDrive = _getdrive();
  if (!_getcwd(OV_UserPath, sizeof OV_UserPath)) OV_UserPath[0] = 0;
}

void startengine() {
  OV_RendererMode = OV_DRIVER_DDRAW2;
  OV_HardwareMode = 0;
  OV_Init(50);
  choosedriver_shared();  // the software driver, as MAPFACE selects it
  OV_AllocMaterials(512);
  OVGFX_AllocTextures(255);
  OV_AllocTables(32);
}

void appmain(int argc, char** argv) {
  OV_InitPaths(argv[0]);
  OV_RefreshUserPath();
  // Without both file names there is nothing to convert; an output name that looks like an
  // option is a mistake (the option's name would become the file's).
  if (argc < 2) Usage();
  if (argc < 3) Usage("No model file to write is named.");
  if (argv[2][0] == '-') Usage(std::string("No model file to write is named: ") + argv[2] + " is an option.");
  std::printf("SCENEPORT Utility    version ");
  std::printf("%s", kVersion);
  std::printf("\n%s", kBanner);

  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "-s") == 0) {
      if (i + 1 >= argc) Usage("The option -s needs a scale factor after it.");
      const std::string wrong = ParseScale(argv[++i], &scalefactor);
      if (!wrong.empty()) Usage(wrong);
      std::printf("Scaling Factor: %f\n", scalefactor);
    } else if (std::strcmp(argv[i], "-p") == 0) {
      useovm = 1;
    } else {
      Usage(std::string("Unknown option ") + argv[i] + ".");
    }
  }

  // The model replaces its output only at the end: it must not be the scene being read, nor
  // (checked as the first pass counts the objects) one of its objects.
  outputfile = argv[2];
  if (samefile(argv[1], argv[2])) {
    std::printf("Cannot write %s: it is the scene file being converted.\n", argv[2]);
    std::exit(1);
  }
  // The question is about replacing a file; a folder cannot be replaced by one.
  if (isfolder(argv[2])) {
    std::printf("Cannot write %s: it is a folder.\n", argv[2]);
    std::exit(1);
  }
  // The first pass, before the question: an output that must be refused is refused at once.
  scanscene(argv[1]);
  if (OV_FileExists(argv[2]) &&
      MessageBoxA(nullptr, "The file already exists! Overwrite?\n", "MESHPORT", MB_OKCANCEL) != IDOK)
    std::exit(1);

  // The objects are read and freed one after another: their freed memory is kept for the
  // next one instead of going back to the system, which would fault in fresh pages for each.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  startengine();
  allocatecombined(argv[1]);
  // Each object is written as soon as it has been read, so that the objects are never all
  // in memory together.
  OV_OVMStream* stream = OV_BeginOVM();
  loadscene(argv[1], stream);
  if (!OV_FinishOVM(stream, argv[2], combined)) {
    std::printf("%s\n", OV_SaveFailureText(argv[2]).c_str());
    std::exit(1);
  }
}
