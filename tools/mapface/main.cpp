// MAPFACE's entry: the start question, the engine and GUI start-up, the model load, the
// screen, the edit loop and the shutdown.
#include <cstring>
#include <string>

#include "ddraw/ovglobal.h"
#include "ddraw/ovhrdwre.h"
#include "ddraw/softdriver.h"
#include "engine/ov_driver.h"
#include "engine/ov_material.h"
#include "engine/ov_ovm_reader.h"
#include "engine/ov_shade.h"
#include "gui/gui.h"
#include "shell/ov_archive.h"
#include "shell/ov_input.h"
#include "shell/ov_paths.h"
#include "shell/ov_shell.h"
#include "tools/mapface/mapface.h"

void appmain(int argc, char** argv) {
  GUI_StartEditor("MAPFACE", argc, argv, sizeof modelfile);
  OV_Init(7500);
  OV_SwitchToStartPath();
  OV_SetArchive("guidata.ovb");
  choosedriver_shared();
  OV_AllocMaterials(512);
  OV_AllocTables(32);
  OVGFX_AllocTextures(256);
  if (OV_RendererMode == OV_DRIVER_D3D)  // the GUI's cells as OVGFX_MakeColor colours
    GUI_InitHiColor();
  else
    GUI_Init();
  firstpage = 0;
  lastpage = OV_ScreenPages == 1 ? 0 : 1;
  OV_SwitchToUserPath();
  OV_SetArchive(nullptr);

  OV_CopyTexturePalette = 1;
  std::strcpy(modelfile, argv[1]);
  editmodel = GUI_LoadEditModel(argv[1], "MAPFACE");
  // Every segment may be without faces; then there is nothing to map.
  if (facedsegment(0, 1) < 0) OV_FatalError((std::string(argv[1]) + ": The model has no faces to map.").c_str(), "MAPFACE");
  GUI_ReportLoadFailures("MAPFACE");

  GUI_StartTimer();
  initeditor();
  OV_InitKeyboard();
  initheadlight();
  drawscreen();
  // The first face is only read: the preview shows its corners clamped to the texture, but
  // the face keeps its values until the user changes them.
  selectface();
  showvalues();  // the panel was drawn before the first face was read
  initview();
  drawpreview();
  GUI_CursorHideHook();
  drawview();
  GUI_CursorShowHook();
  OV_SwitchToUserPath();
  editloop();
  OV_ShutdownKeyboard();
  GUI_StopTimer();
}
