// The edit loop: one input poll per pass, the screen's hit tests in a fixed order, the drags
// of the preview and the 3D view, the panel rows, Save and Quit.
#include "ddraw/ovhrdwre.h"
#include "engine/ov_camera.h"
#include "engine/ov_entity.h"
#include "engine/ov_material.h"
#include "engine/ov_ovm_writer.h"
#include "engine/ov_save_failure.h"
#include "gui/gui.h"
#include "platform/ddraw.h"
#include "platform/dinput.h"
#include "platform/win32.h"
#include "shell/ov_input.h"
#include "shell/ov_paths.h"
#include "shell/ov_shell.h"
#include "shell/ov_timer.h"
#include "tools/mapface/layout.h"
#include "tools/mapface/mapface.h"

namespace {

// The corner under the mouse follows it while a button is held; the mouse stays in the box.
// A poll that finds the mouse where it was has nothing to draw: it waits for the next tick.
void previewdrag() {
  OV_SetMouseLimits(kPreviewDragBox.x1, kPreviewDragBox.y1, kPreviewDragBox.x2, kPreviewDragBox.y2);
  GUI_CursorHideHook();
  int32_t lastX = -1, lastY = -1;  // the first poll always places the corner
  while (OV_MouseButtons != 0 && !OV_QuitRequested) {
    OV_ProcessMessages();
    if (OV_MouseX == lastX && OV_MouseY == lastY) {
      OV_IdleWait();
      continue;
    }
    lastX = OV_MouseX;
    lastY = OV_MouseY;
    dragcorner(curvertex, OV_MouseX, OV_MouseY);
    drawpreview();
    drawview();
  }
  GUI_MouseReset();
  GUI_CursorShowHook();
}

// Each poll measures the mouse's offset from the view's centre and puts it back there. A poll
// without motion draws only when the model still turns by the steps it was last given, and
// then waits for the next tick: a held, still button costs what an idle editor costs.
void viewdrag() {
  GUI_CursorHideHook();
  OV_SetMousePosition(kViewCentreX, kViewCentreY);
  bool first = true;  // the first poll may set the camera's target
  while (OV_MouseButtons != 0 && !OV_QuitRequested) {
    OV_ProcessMessages();
    const int32_t mx = OV_MouseX, my = OV_MouseY;
    const bool still = mx == kViewCentreX && my == kViewCentreY;
    bool changed = first || !still;
    first = false;
    if (mousemode == 0) {
      if (OV_MouseButtons == 1) {
        rotstep[0] = static_cast<float>(kViewCentreY - my);
        rotstep[1] = static_cast<float>(kViewCentreX - mx);
      } else if (OV_MouseButtons == 2) {
        rotstep[2] = static_cast<float>(kViewCentreX - mx);
      }
      OV_RotateEntity(viewentity, rotstep[0], rotstep[1], rotstep[2]);
      changed = changed || rotstep[0] != 0.0f || rotstep[1] != 0.0f || rotstep[2] != 0.0f;
    } else {
      if (OV_MouseButtons == 1) {
        viewcamera->position[0] += static_cast<float>((kViewCentreX - mx) * 10);
        viewcamera->position[1] -= static_cast<float>((kViewCentreY - my) * 10);
        viewcamera->target[0] = viewcamera->position[0];
        viewcamera->target[1] = viewcamera->position[1];
      } else if (OV_MouseButtons == 2) {
        camdistance -= static_cast<float>(kViewCentreY - my) * zoomstep;
      }
    }
    OV_SetMousePosition(kViewCentreX, kViewCentreY);
    if (changed) drawview();
    if (still) OV_IdleWait();
  }
  GUI_CursorShowHook();
}

// The panel rows. Each step returns true when it changed something.
bool segmentminus() {
  const int32_t s = facedsegment(cursegment - 1, -1);
  if (s < 0) return false;
  cursegment = s;
  return true;
}
bool segmentplus() {
  const int32_t s = facedsegment(cursegment + 1, 1);
  if (s < 0) return false;
  cursegment = s;
  return true;
}
bool faceminus() {
  if (curface <= 0) return false;
  --curface;
  return true;
}
bool faceplus() {
  if (curface >= segmentptr->faceCount - 1) return false;
  ++curface;
  return true;
}
bool vertexminus() {
  curvertex = curvertex == 0 ? 2 : curvertex - 1;
  return true;
}
bool vertexplus() {
  curvertex = curvertex == 2 ? 0 : curvertex + 1;
  return true;
}
// The row steps over the materials the table holds, wrapping at either end: materials of one
// name and the same fields in the file are one entry there, and a free slot holds none, so the
// face gets a material the save can write. A table without materials gives the row nothing to do.
bool materialstep(int32_t step) {
  const int32_t slots = OV_MaxMaterials;
  if (slots <= 0) return false;
  int32_t m = curmaterial >= 0 && curmaterial < slots ? curmaterial : 0;
  for (int32_t k = 0; k < slots; ++k) {
    m = (m + step + slots) % slots;
    if (OV_MaterialUsed(OV_Materials[m])) {
      curmaterial = m;
      return true;
    }
  }
  return false;
}
bool materialminus() { return materialstep(-1); }
bool materialplus() { return materialstep(1); }
// A step clamps only the value it makes, at the limit it moves towards: a shade the file put
// beyond the range moves back by one step, and one already at or past the limit ahead stays.
bool shadestep(float step) {
  const float was = editshade[curvertex];
  float s = was + step;
  if (step < 0.0f) {
    if (!(was > 0.0f)) return false;
    if (s < 0.0f) s = 0.0f;
  } else {
    if (!(was < 1.0f)) return false;
    if (s > 1.0f) s = 1.0f;
  }
  if (s == was) return false;
  editshade[curvertex] = s;
  return true;
}
bool shademinus() { return shadestep(-0.01f); }
bool shadeplus() { return shadestep(0.01f); }

void aftersegment() {
  setsegment(cursegment);
  selectface();
  drawpreview();
  showvalues();
  drawview();
}
void afterface() {
  faceptr = &segmentptr->faces[curface];
  selectface();
  drawpreview();
  showvalues();
  drawview();
}
void aftervertex() {
  drawpreview();
  showvalues();
  drawview();
}
void aftermaterial() {
  faceptr->material = faceptr->backMaterial = static_cast<uint16_t>(curmaterial);
  storemapping();
  drawpreview();
  showvalues();
  drawview();
}
void aftershade() {
  storeshade();
  showvalues();
  drawview();
}

// The waits after a row's step set its repeat rate while the button is held. Segments and
// faces step every tick with the right button, every 10 ticks with the left.
void stepwait() { GUI_Delay(OV_MouseButtons == 2 ? 1 : 10); }
void wait10() { GUI_Delay(10); }
void wait20() { GUI_Delay(20); }

// The shade's button has stayed down since the shade's last step.
bool shadeheld = false;

// The shade steps once on the press, so that a click is one step; held past the delay the
// other rows have, it steps on every tick to sweep the range, waiting for the tick between
// steps (each one redraws the view). A release ends the first wait: the next click steps.
void shadewait() {
  if (shadeheld) OV_IdleWait();
  else shadeheld = GUI_DelayWhileHeld(10);
}

// In the order of the panel's rows.
struct PanelRow {
  bool (*minus)();
  bool (*plus)();
  void (*after)();
  void (*wait)();
};

const PanelRow kPanelRows[kPanelRowCount] = {
    {segmentminus, segmentplus, aftersegment, stepwait},
    {faceminus, faceplus, afterface, stepwait},
    {vertexminus, vertexplus, aftervertex, wait10},
    {materialminus, materialplus, aftermaterial, wait20},
    {shademinus, shadeplus, aftershade, shadewait},
};

// The first row button under a click that changes something does its action.
bool panelrows() {
  for (int row = 0; row < kPanelRowCount; ++row) {
    const PanelRow& r = kPanelRows[row];
    bool (*step)() = clicked(RowButtons(row).minus) ? r.minus : clicked(RowButtons(row).plus) ? r.plus : nullptr;
    if (!step) continue;
    GUI_CursorHideHook();
    const bool changed = step();
    if (changed) r.after();
    GUI_CursorShowHook();
    if (!changed) continue;
    if (r.wait != shadewait) shadeheld = false;
    r.wait();
    return true;
  }
  shadeheld = false;  // a pass without a shade step: the next one is a press
  return false;
}

void save() {
  if (GUI_MessageBox("Are you sure you want to save your changes?", "(Data may be lost)", nullptr, "Yes", "No") ==
      0) {
    OV_SwitchToUserPath();
    // The writer keeps the old file when it cannot write the new one; say why and so in a
    // box with one OK, as every failure is told.
    if (!OV_SaveOVM(modelfile, editmodel, 0))
      MessageBoxA(nullptr, OV_SaveFailureText(modelfile).c_str(), "MAPFACE", MB_OK | MB_ICONERROR);
  }
  OV_WaitMouseRelease();
}

}  // namespace

int32_t editpass(int32_t* quit) {
  int32_t acted = 0;
  if (clicked(kQuitButton)) {
    *quit = GUI_MessageBox("Are you sure you want to quit?", nullptr, nullptr, "Yes", "No") == 0;
    // The answer's click must not reach the tests below (a "No" lies over the 3D view).
    OV_WaitMouseRelease();
    acted = 1;
  }
  if ((clicked(kRotObjectButton) || OV_KeyState[DIK_SPACE]) && mousemode != 0) {
    mousemode = 0;
    showmode();
    acted = 1;
  } else if ((clicked(kCameraButton) || OV_KeyState[DIK_Z]) && mousemode != 1) {
    mousemode = 1;
    showmode();
    acted = 1;
  }
  if (clicked(kPreviewDragBox) && OV_MouseButtons == 1) {
    previewdrag();
    acted = 1;
  } else if (clicked(kPreviewDragBox) && OV_MouseButtons == 2) {
    curvertex = curvertex == 2 ? 0 : curvertex + 1;
    GUI_CursorHideHook();
    drawpreview();
    showvalues();
    drawview();
    GUI_CursorShowHook();
    GUI_Delay(10);
    acted = 1;
  }
  if (clicked(kViewBox)) {
    viewdrag();
    acted = 1;
  }
  if (panelrows()) return 1;
  if (clicked(kSaveButton)) {
    save();
    acted = 1;
  }
  return acted;
}

void editloop() {
  // The cursor is off the pages while the view is drawn, or its saved background would be
  // the old frame's and a later move would put that back.
  GUI_CursorHideHook();
  drawview();
  GUI_CursorShowHook();
  int32_t quit = 0;
  int16_t lastX = OV_MouseX, lastY = OV_MouseY;
  for (;;) {
    if (OV_KeyState[DIK_ESCAPE]) break;
    OV_ProcessMessages();
    // A window closed from outside ends the editor without saving.
    if (OV_QuitRequested) break;
    if (OV_SurfacesLost) restorescreen();
    GUI_CursorMoveHook();
    const int32_t acted = editpass(&quit);
    if (quit) break;
    // Nothing to do, also with a button held where it does nothing: wait for input instead
    // of polling again at once.
    const bool moved = OV_MouseX != lastX || OV_MouseY != lastY;
    lastX = OV_MouseX;
    lastY = OV_MouseY;
    if (!acted && !moved) OV_IdleWait();  // at most one tick
  }
  GUI_CursorHideHook();
}

void restorescreen() {
  if (OV_PrimarySurface->Restore() != DD_OK) return;
  // drawscreen shows the cursor again with its mode outline: hide it once more for the rest.
  GUI_CursorHideHook();
  drawscreen();
  GUI_CursorHideHook();
  drawview();
  drawpreview();
  showvalues();
  GUI_CursorShowHook();
  OV_SurfacesLost = 0;
}
