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
#include "tools/mapface/mapface.h"

namespace {

struct Row {
  const char* label;
  int32_t y1, y2;  // of its buttons
  int32_t textY;
};

// The model's file name runs from x 460 to the panel's inner right edge, inside its
// shadow line at 639.
constexpr int32_t kFileNameWidth = 638 - 460 + 1;

const Row kRows[5] = {
    {"Segment", 40, 52, 41}, {"Face", 62, 74, 63}, {"Vertex", 86, 98, 87}, {"Material", 108, 120, 109},
    {"Shade", 130, 142, 131},
};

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
  OV_OpenViewport(&editviewport, 0, 0, 409, 355, 8);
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

    GUI_BevelBox(412, 0, 639, 479);
    paneltextcolours();
    GUI_PrintAt(520, 5, "MAPFACE 1.0");
    GUI_PrintAt(420, 15, "File");
    GUI_PrintAt(450, 15, ":");
    // See-through: the name's row overlaps the title's lowest rows, which a painted
    // background would wipe under a long name. The panel below it is freshly drawn.
    OV_TextMode(0);
    GUI_PrintFitted(460, 15, kFileNameWidth, modelfile);
    OV_TextMode(2);
    for (const Row& r : kRows) {
      GUI_Button(460, r.y1, 480, r.y2, "-");
      GUI_Button(572, r.y1, 592, r.y2, "+");
      GUI_PrintAt(415, r.textY, "%s", r.label);
    }
    GUI_Button(480, 360, 572, 375, "Rot Object");
    GUI_Button(480, 380, 572, 395, "Camera");
    GUI_Button(460, 450, 592, 470, "Quit");
    GUI_Button(460, 410, 592, 430, "Save");
    OVGFX_SetColor(gui_color_border);
    OVGFX_Bar(415, 156, 636, 357);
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
    OVGFX_Rectangle(479, 359, 573, 376);
    OVGFX_SetColor(mousemode == 1 ? gui_color_accent : gui_color_border);
    OVGFX_Rectangle(479, 379, 573, 396);
  }
  GUI_CursorShowHook();
}
