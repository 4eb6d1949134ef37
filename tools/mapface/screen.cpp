// The start-up steps of the editor's state, head-light and 3D view, and the static screen:
// the panel's texts, buttons, values and the mouse-mode outline.
#include <cstdlib>
#include <cstring>

#include "ddraw/ovhrdwre.h"
#include "ddraw/softdriver.h"
#include "engine/ov_camera.h"
#include "engine/ov_driver.h"
#include "engine/ov_lights.h"
#include "engine/ov_material.h"
#include "engine/ov_model.h"
#include "engine/ov_texture.h"
#include "gui/gui.h"
#include "jix95/jix.h"
#include "shell/ov_archive.h"
#include "shell/ov_paths.h"
#include "tools/mapface/layout.h"
#include "tools/mapface/mapface.h"

namespace {

struct Row {
  const char* label;
  int32_t textY;
};

// The model's file name runs from x 460 to the panel's inner right edge, inside its
// shadow line.
constexpr int32_t kFileNameX = 460;
constexpr int32_t kFileNameWidth = (kPanelBox.x2 - 1) - kFileNameX + 1;

// In the order of the panel's rows.
const Row kRows[kPanelRowCount] = {
    {"Segment", 41}, {"Face", 63}, {"Vertex", 87}, {"Material", 109}, {"Shade", 131},
};

void button(const GUI_Box& b, const char* label) { GUI_Button(b.x1, b.y1, b.x2, b.y2, label); }
// The mouse mode's mark: an outline one pixel outside its button.
void outline(const GUI_Box& b) { OVGFX_Rectangle(b.x1 - 1, b.y1 - 1, b.x2 + 1, b.y2 + 1); }

// The GUI's cells (black, greys 25, 38 and 51, white, red) on the engine's own palette, away
// from its grey ramp 0..31, where the materials of a model without textures draw (the scene
// converter's: base colour 0, 32 shades): black, white and red of the colour cube and grey 25
// of the eight extra greys are the GUI's colours already; greys 38 and 51 take the places of
// the extra greys 39 and 53, the nearest to them, which the ramp holds as well, so that the
// palette keeps every colour it has.
constexpr uint8_t kCellsOffTheRamp[6] = {32, 251, 253, 255, 247, 212};

void paneltextcolours() {
  OV_TextColor(gui_color_text);
  OV_TextBackground(gui_color_face);
  OV_TextMode(2);
}

}  // namespace

void initeditor() {
  OV_SetArchive(nullptr);
  OV_SwitchToUserPath();
  // The GUI's colours stay in entries 0..5; the rest of the display palette becomes the one
  // the model's textures brought. A model that brought none draws on the engine's palette,
  // whose entries 0..5 are its darkest shades: the GUI's colours move out of its way.
  uint8_t palette[768] = {};
  jgetpalette(0, 6, palette);
  std::memcpy(palette + 18, OV_Palette + 18, 750);
  if (OV_ScreenBits == 8 && OV_PaletteIsDefault()) {
    std::memcpy(palette, OV_Palette, 18);
    GUI_MoveColours(kCellsOffTheRamp, palette);
  }
  jsetpalette(0, 255, palette);

  rotstep[0] = rotstep[1] = rotstep[2] = 0.0f;
  // The first segment that has faces (appmain refuses a model without any).
  cursegment = facedsegment(0, 1);
  curface = curvertex = curmaterial = 0;
  segmentptr = &editmodel->segments[cursegment];
  faceptr = &segmentptr->faces[0];
  materialptr = &OV_Materials[0];
}

void initheadlight() {
  OV_InitLights(&headlights, 1);
  OV_InitLights(&OV_ActiveLights, 1);
  OV_SetLightPosition(&headlights, 0, 0.0f, 0.0f, 10000.0f);
  OV_LightOn(&headlights, 0);
  OV_SetLightColor(&headlights, 0, 1.0f, 1.0f, 1.0f);
  OV_SetLightType(&headlights, 0, 0);
  OV_SetLightIntensity(&headlights, 0, 1.0f);
  headlights.count = 1;
}

void initview() {
  OV_OpenViewport(&editviewport, kViewBox.x1, kViewBox.y1, kViewBox.x2, kViewBox.y2, 8);
  OV_SetViewport(&editviewport);
  viewcamera = OV_AllocCamera();
  OV_InitCamera(viewcamera);
  camdistance = -editmodel->bounds.radius;
  zoomstep = editmodel->bounds.radius * 0.01f;
  OV_SetCameraPosition(viewcamera, 0.0f, 0.0f, camdistance);
  viewcamera->angles[1] = 180.0f;
  OV_SetCameraFlags(viewcamera, 0);
  viewentity = OV_CreateEntity(editmodel, "OBJ1");
  OV_ScaleEntity(viewentity, 1.0f, 1.0f, 1.0f);
  OV_SetActiveCamera(viewcamera);
}

void drawscreen() {
  for (int32_t p = 0; p < OV_ScreenPages; ++p) {
    OVGFX_SetActivePage(p);
    OVGFX_SetClip(0, 0, 639, 479);
    OVGFX_SetColor(gui_color_border);
    OVGFX_Bar(0, 0, 639, 479);
    OVGFX_SetColor(gui_color_text);
    OVGFX_Bar(0, 377, 639, 412);
    OVGFX_SetColor(gui_color_shadow);
    OVGFX_Bar(0, 357, 639, 402);

    OV_SwitchToStartPath();
    OV_SetArchive("guidata.ovb");
    uint8_t logoPalette[768];
    jblock logo = jloadpcx(OV_ScreenBits == 8 ? "ovbw.pcx" : "ovcol.pcx", logoPalette);
    if (!logo) OV_ExitWithMessage("Cannot find the Orvane logo file.");
    if (OV_ScreenBits == 8) GUI_RecolourImage(logo);  // drawn in the GUI's indices as they stand
    OVGFX_SetClip(0, 0, 639, 479);
    OVGFX_BeginDraw();
    OVGFX_PutBlockPalette(0, 412, logo, logoPalette, 1);
    OVGFX_EndDraw();
    jfreeblock(logo);
    // The font is read again with the logo; the copy it replaces is not used any more.
    uint8_t* font = jloadfont("guifont.jfn");
    if (gui_font && gui_font != font) std::free(gui_font);
    gui_font = font;
    OV_SetArchive(nullptr);

    GUI_BevelBox(kPanelBox.x1, kPanelBox.y1, kPanelBox.x2, kPanelBox.y2);
    paneltextcolours();
    GUI_PrintAt(520, 5, "MAPFACE 1.0");
    GUI_PrintAt(420, 15, "File");
    GUI_PrintAt(450, 15, ":");
    // See-through: the name's row overlaps the title's lowest rows, which a painted
    // background would wipe under a long name. The panel below it is freshly drawn.
    OV_TextMode(0);
    GUI_PrintFitted(kFileNameX, 15, kFileNameWidth, modelfile);
    OV_TextMode(2);
    for (int row = 0; row < kPanelRowCount; ++row) {
      button(RowButtons(row).minus, "-");
      button(RowButtons(row).plus, "+");
      GUI_PrintAt(415, kRows[row].textY, "%s", kRows[row].label);
    }
    button(kRotObjectButton, "Rot Object");
    button(kCameraButton, "Camera");
    button(kQuitButton, "Quit");
    button(kSaveButton, "Save");
    OVGFX_SetColor(gui_color_border);
    OVGFX_Bar(kPreviewBox.x1, kPreviewBox.y1, kPreviewBox.x2, kPreviewBox.y2);
  }
  showvalues();
  mousemode = 0;
  showmode();
}

void showvalues() {
  paneltextcolours();
  for (int32_t p = firstpage; p <= lastpage; ++p) {
    OVGFX_SetActivePage(p);
    GUI_PrintAt(515, 41, "%4i  ", cursegment);
    GUI_PrintAt(515, 63, "%4i  ", curface);
    GUI_PrintAt(515, 87, "%4i  ", curvertex);
    GUI_PrintAt(515, 109, "%4i  ", curmaterial);
    GUI_PrintAt(515, 131, "%4.0f  ", static_cast<double>(editshade[curvertex] * 100.0f));
  }
}

void showmode() {
  GUI_CursorHideHook();
  for (int32_t p = firstpage; p <= lastpage; ++p) {
    OVGFX_SetActivePage(p);
    OVGFX_SetColor(mousemode == 0 ? gui_color_accent : gui_color_border);
    outline(kRotObjectButton);
    OVGFX_SetColor(mousemode == 1 ? gui_color_accent : gui_color_border);
    outline(kCameraButton);
  }
  GUI_CursorShowHook();
}
