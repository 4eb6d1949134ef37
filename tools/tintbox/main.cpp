// TINTBOX's start-up, its event loop, the screen restore and the save.
#include <algorithm>
#include <string>

#include "ddraw/ovglobal.h"
#include "ddraw/ovhrdwre.h"
#include "ddraw/softdriver.h"
#include "engine/ov_driver.h"
#include "engine/ov_material.h"
#include "engine/ov_ovm_reader.h"
#include "engine/ov_ovm_writer.h"
#include "engine/ov_save_failure.h"
#include "engine/ov_shade.h"
#include "engine/ov_texture.h"
#include "gui/gui.h"
#include "shell/ov_timer.h"
#include "platform/ddraw.h"
#include "platform/dinput.h"
#include "platform/win32.h"
#include "shell/ov_archive.h"
#include "shell/ov_input.h"
#include "shell/ov_paths.h"
#include "shell/ov_shell.h"
#include "tools/tintbox/layout.h"
#include "tools/tintbox/tintbox.h"

namespace {

// The page tabs: the first one under a pressed button that is not the page shown.
bool pagetabs() {
  for (int32_t page = 0; page < 3; ++page) {
    if (page == editmode || !clicked(kPageTabs[page])) continue;
    GUI_CursorHideHook();
    editmode = page;
    initmenu();
    GUI_CursorShowHook();
    return true;
  }
  return false;
}

// The slots up to and including the last that holds an entry.
template <class InUse>
int32_t slotsinuse(int32_t slots, InUse inuse) {
  for (int32_t i = slots; i > 0; --i)
    if (inuse(i - 1)) return i;
  return 0;
}

}  // namespace

void appmain(int argc, char** argv) {
  GUI_StartEditor("TINTBOX", argc, argv);
  startengine();
  loadmodel(argv[1]);
  GUI_StartTimer();
  curtexture = OV_FirstTexture;
  OV_InitKeyboard();
  initmenu();
  editloop();
  OV_ShutdownKeyboard();
  GUI_StopTimer();
}

void startengine() {
  OV_Init(7500);
  choosedriver_tintbox();
  OV_AllocMaterials(512);
  OV_AllocTables(32);
  OVGFX_AllocTextures(256);

  OV_SwitchToStartPath();
  OV_SetArchive("guidata.ovb");
  if (OV_RendererMode == OV_DRIVER_D3D) GUI_InitHiColor();  // the GUI's cells as OVGFX_MakeColor colours
  else GUI_Init();
  OV_SwitchToUserPath();
  OV_SetArchive(nullptr);
}

void loadmodel(const char* name) {
  modelfile = name;
  editmodel = GUI_LoadEditModel(name, "TINTBOX");
  // The counts are of the tables, not of the file: names the file repeats share one entry
  // (materials only when they say the same), so the file may number more items than the
  // tables hold.
  materialsused = slotsinuse(OV_MaxMaterials, [](int32_t i) { return OV_MaterialUsed(OV_Materials[i]); });
  texturesused = std::max(0, slotsinuse(OV_MaxTextures, [](int32_t i) { return OV_Textures[i].name != nullptr; }) -
                                 OV_FirstTexture);
  tablesused = slotsinuse(OV_MaxShadeTables, [](int32_t i) { return OV_ShadeTables[i].name != nullptr; });
  GUI_ReportLoadFailures("TINTBOX");
}

void editloop() {
  int32_t quit = 0;
  GUI_CursorShowHook();
  for (;;) {
    OV_ProcessMessages();
    // The window was closed from outside: end at once, without saving, as Escape does.
    if (OV_QuitRequested) break;
    if (OV_SurfacesLost) restorescreen();
    if (OV_KeyState[DIK_ESCAPE]) quit = 1;
    GUI_CursorMoveHook();
    bool acted = pagetabs();
    if (!acted) acted = pagecontrols() != 0;
    if (clicked(kQuitButton)) {
      OVGFX_SetActivePage(0);
      quit = GUI_MessageBox("Are you sure you want to quit?", nullptr, nullptr, "Yes", "No") == 0 ? 1 : 0;
      OV_WaitMouseRelease();
      acted = true;
    } else if (clicked(kSaveButton)) {
      savechanges();
      acted = true;
    }
    if (quit) break;
    // A pass that changed nothing waits for the next tick instead of polling again at once.
    if (!acted) OV_IdleWait();
  }
  GUI_CursorHideHook();
}

void savechanges() {
  OVGFX_SetActivePage(0);
  if (GUI_MessageBox("Are you sure you want to save your changes?", "(Data may be lost)", nullptr, "Yes", "No") == 0) {
    markenvsegments(editmodel);
    OV_SwitchToUserPath();
    // The writer keeps the old file whole when it cannot write the new one; say why and so.
    if (!OV_SaveOVM(modelfile.c_str(), editmodel, 1))
      MessageBoxA(nullptr, OV_SaveFailureText(modelfile.c_str()).c_str(), "TINTBOX", MB_OK | MB_ICONERROR);
  }
  OV_WaitMouseRelease();
}

void restorescreen() {
  if (!OV_PrimarySurface || OV_PrimarySurface->Restore() != DD_OK) return;
  reloadgui = 1;
  initmenu();
  OV_SurfacesLost = 0;
}

void markenvsegments(OV_Model* model) {
  auto environment = [](uint16_t material) {
    return material < OV_MaxMaterials && OV_Materials[material].environmentMap != 0;
  };
  for (int32_t s = 0; s < model->segmentCount; ++s) {
    OV_Segment& seg = model->segments[s];
    seg.flags &= ~OV_SEG_ROTATE_NORMALS;
    for (int32_t f = 0; f < seg.faceCount; ++f)
      if (environment(seg.faces[f].material) || environment(seg.faces[f].backMaterial))
        seg.flags |= OV_SEG_ROTATE_NORMALS;
  }
}
