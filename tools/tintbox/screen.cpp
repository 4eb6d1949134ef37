// TINTBOX's screen: the frame, the page box with its labels and buttons, and one drawer per
// field, which the controls call again after each change so that only that field is redrawn.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "ddraw/ovhrdwre.h"
#include "ddraw/softdriver.h"
#include "engine/ov_driver.h"
#include "engine/ov_fatal.h"
#include "engine/ov_material.h"
#include "engine/ov_ovm_reader.h"
#include "engine/ov_shade.h"
#include "engine/ov_texture.h"
#include "gui/gui.h"
#include "jix95/jix.h"
#include "shell/ov_archive.h"
#include "shell/ov_paths.h"
#include "tools/tintbox/layout.h"
#include "tools/tintbox/tintbox.h"

// The model that loadmodel reads and that savechanges writes back after markenvsegments has
// updated its segment flags.
OV_Model* editmodel = nullptr;
std::string modelfile;
// The page shown: 0 for materials, 1 for textures, 2 for shade tables. It indexes the page titles
// and the Add and Delete questions.
int32_t editmode = 0;
int32_t curmaterial = 0, curtexture = 0, curtable = 0;
// These point at the slots numbered by curmaterial, curtexture and curtable. The setcur functions
// keep each pair in step, and so does initmenu while reloadgui is set.
OV_Material* materialptr = nullptr;
OV_Texture* textureptr = nullptr;
OV_ShadeTable* tableptr = nullptr;
// Each count runs up to the last slot in use, gaps included. texturesused is counted from
// OV_FirstTexture, so the last texture number is texturesused + OV_FirstTexture - 1.
int32_t materialsused = 0, texturesused = 0, tablesused = 0;
// The screen pages the field drawers paint. initmenu narrows them to one page while it builds that
// page, then widens them so that a later redraw reaches every page.
int32_t firstpage = 0, lastpage = 0;
// Set at start and by restorescreen, so the next initmenu resets the pointers, redraws the frame
// and reloads the font. initmenu clears it.
int32_t reloadgui = 1;

namespace {

const char kEmpty[] = "EMPTY";

// A value field: a white box, the text on it.
void showvalue(const GUI_Box& box, int32_t x, int32_t y, const std::string& text) {
  // Each page gets the same value, so it shows whichever page is displayed.
  for (int32_t p = firstpage; p <= lastpage; ++p) {
    OVGFX_SetActivePage(p);
    OVGFX_SetColor(gui_color_highlight);
    // The white bar wipes the old value before the new text is printed over it.
    OVGFX_Bar(box.x1, box.y1, box.x2, box.y2);
    GUI_PrintAt(x, y, "%s", text.c_str());
  }
}

// A switch field: a button labelled with the value.
void showswitch(const GUI_Box& box, const char* label) {
  for (int32_t p = firstpage; p <= lastpage; ++p) {
    OVGFX_SetActivePage(p);
    GUI_Button(box.x1, box.y1, box.x2, box.y2, label);
  }
}

// vsnprintf cuts the text at 127 characters plus its 0 byte.
__attribute__((format(printf, 1, 2))) std::string format(const char* fmt, ...) {
  char text[128];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  return text;
}

// For example, 3 with the name "WOOD" gives "3 (WOOD)", and 3 with no name gives "3 (EMPTY)".
std::string numbered(int32_t number, const char* name) { return format("%i (%s)", number, name ? name : kEmpty); }

// The value of a number field: an entry number in the number box.
void shownumber(int32_t value) { showvalue({175, 39, 205, 50}, 180, 40, format("%i", value)); }
// The name box of every page.
void showname(const char* name) { showvalue({140, 59, 365, 70}, 140, 60, name ? name : kEmpty); }
// A texture or shade-table name, marked while the entry keeps the name of a file that the model
// load could not read: the entry has no image or rows, whatever the name promises.
void showfilename(bool texture, int32_t number, const char* name) {
  // A failure matches only by kind, slot number and the very name that failed, so renaming the
  // entry drops the mark. The null test comes first because a nameless slot cannot match.
  for (const OV_LoadFailure& f : OV_ModelLoadFailures)
    if (name && f.texture == texture && f.number == number && f.name == name) {
      showvalue({140, 59, 365, 70}, 140, 60, f.name + " (not read)");
      return;
    }
  showname(name);
}

void showmipmaterial(int k) {
  // Rows are 20 pixels apart. For k = 3, d = 40, so the box spans y 279..290, between that row's
  // buttons at x 140..160 and 220..240.
  const int32_t d = 20 * (k - 1);
  // Read as signed, to match the stepper: a stored 0xFFFF shows as -1.
  showvalue({175, 239 + d, 205, 250 + d}, 180, 240 + d,
            format("%i", static_cast<int16_t>(materialptr->mipMapMaterial[k - 1])));
}
void showmipshift(int k) {
  const int32_t d = 20 * (k - 1);
  showvalue({475, 239 + d, 505, 250 + d}, 480, 240 + d, format("%i", materialptr->mipMapShift[k - 1]));
}
void showcolor(int k, float value) {
  // Columns are 130 pixels apart. For k = 2, the box spans x 405..435, between the blue pair at
  // 375..395 and 445..465. "%3.0f" rounds the float to a whole number.
  const int32_t d = 130 * k;
  showvalue({145 + d, 332, 175 + d, 343}, 151 + d, 333, format("%3.0f", value));
}

void button(const GUI_Box& b, const char* label) { GUI_Button(b.x1, b.y1, b.x2, b.y2, label); }
void pair(const GUI_BoxPair& p) {
  button(p.plus, "+");
  button(p.minus, "-");
}

void materialpage() {
  static const struct {
    const char* text;
    int32_t x, y;
  } labels[] = {{"Material Number:", 40, 40},    {"Name:", 91, 60},
                {"Render Method:", 47, 80},      {"Texture Number:", 42, 100},
                {"Base Color:", 65, 120},        {"Shades:", 85, 140},
                {"Shade Table:", 59, 160},       {"Environment Map:", 34, 180},
                {"Environment Axis:", 32, 200},  {"Mip Map:", 76, 220},
                {"Mip Map Material 1:", 23, 240}, {"Mip Map Material 2:", 21, 260},
                {"Mip Map Material 3:", 21, 280}, {"Mip Map Material 4:", 20, 300},
                {"Mip Map Shift 1:", 323, 240},  {"Mip Map Shift 2:", 321, 260},
                {"Mip Map Shift 3:", 321, 280},  {"Mip Map Shift 4:", 320, 300},
                {"R", 105, 332},                 {"G", 235, 332},
                {"B", 365, 332},                 {"A", 495, 332}};
  for (const auto& l : labels) GUI_PrintAt(l.x, l.y, "%s", l.text);
  pair(kNumberPair);
  button(kEditButton, "EDIT");
  // All rows before the colours: method, texture, base colour, shades, table, four mip materials
  // and four mip shifts.
  for (int row = 0; row < kColorRow; ++row) pair(MaterialPair(row));
  void (*const colours[4])() = {showred, showgreen, showblue, showalpha};
  // The colour pairs and their values are drawn here. The list below draws every other field.
  for (int k = 0; k < 4; ++k) {
    pair(MaterialPair(kColorRow + k));
    colours[k]();
  }
  for (void (*draw)() : {showmaterialnumber, showmaterialname, showrendermethod, showmattexture, showbasecolor,
                         showshades, showmattable, showenvmap, showenvaxis, showmipmap, showmipmaterial1,
                         showmipmaterial2, showmipmaterial3, showmipmaterial4, showmipshift1, showmipshift2,
                         showmipshift3, showmipshift4})
    draw();
}

// The texture and table pages: a number, a file name and the three buttons.
void filepage(const char* numberLabel, int32_t x, void (*shownumberfield)(), void (*shownamefield)()) {
  GUI_PrintAt(x, 40, "%s", numberLabel);
  GUI_PrintAt(56, 60, "%s", "Filename:");
  pair(kNumberPair);
  button(kEditButton, "EDIT");
  shownumberfield();
  shownamefield();
}

// The bands, the logo, the font and the "SAVE" and "QUIT" buttons, on the active page.
void drawframe() {
  OVGFX_SetClip(0, 0, 639, 479);
  OVGFX_SetColor(gui_color_border);
  // Later bars overwrite earlier ones: the shadow band (357..402) covers most of the text-coloured
  // band (377..411), leaving y 403..411 in that colour.
  OVGFX_Bar(0, 0, 639, 479);
  OVGFX_SetColor(gui_color_text);
  OVGFX_Bar(0, 377, 639, 411);
  OVGFX_SetColor(gui_color_shadow);
  OVGFX_Bar(0, 357, 639, 402);
  // The logo and the font come from the start folder's archive. The user folder is restored at the
  // end, so that later file names resolve there again.
  OV_SwitchToStartPath();
  OV_SetArchive("guidata.ovb");
  uint8_t palette[768];
  // jloadpcx fills the palette, which the draw below needs. An 8-bit screen gets the other logo
  // file.
  jblock logo = jloadpcx(OV_ScreenBits == 8 ? "ovbw.pcx" : "ovcol.pcx", palette);
  if (!logo) OV_FatalError("Cannot find the Orvane logo file.", "initmenu");
  OVGFX_SetClip(0, 0, 639, 479);
  OVGFX_BeginDraw();
  OVGFX_PutBlockPalette(115, 412, logo, palette, 1);
  OVGFX_EndDraw();
  jfreeblock(logo);
  // The font loaded before (for the other page, or before the surfaces were lost) is replaced.
  std::free(gui_font);
  gui_font = jloadfont("guifont.jfn");
  button(kSaveButton, "SAVE");
  button(kQuitButton, "QUIT");
  OV_SetArchive(nullptr);
  OV_SwitchToUserPath();
}

}  // namespace

std::string rendermethodtext(int32_t method) {
  // A number outside 0..OV_RENDER_METHOD_COUNT - 1 is still shown: -1 gives "-1 (User Defined)".
  if (method >= 0 && method < OV_RENDER_METHOD_COUNT) return OV_RenderMethodName(method);
  return format("%i (User Defined)", method);
}

std::string texturetext(int32_t texture) {
  // A texture number from the file that lies outside the table, or a table not yet allocated,
  // shows "EMPTY" instead of reading outside the table.
  const bool inside = OV_Textures && texture >= 0 && texture < OV_MaxTextures;
  return numbered(texture, inside ? OV_Textures[texture].name : nullptr);
}

std::string tabletext(int32_t table) {
  const bool inside = OV_ShadeTables && table >= 0 && table < OV_MaxShadeTables;
  return numbered(table, inside ? OV_ShadeTables[table].name : nullptr);
}

void initmenu() {
  OV_TextColor(gui_color_text);
  OV_TextBackground(gui_color_face);
  OV_TextMode(0);
  // A second page is drawn only when the screen has more than one.
  const int32_t last = OV_ScreenPages != 1 ? 1 : 0;
  for (int32_t p = 0; p <= last; ++p) {
    OVGFX_SetActivePage(p);
    // The field drawers called by materialpage and filepage paint only the page being built.
    firstpage = lastpage = p;
    if (reloadgui) {
      // The pointers are taken again from the numbers before the frame is drawn.
      materialptr = &OV_Materials[curmaterial];
      textureptr = &OV_Textures[curtexture];
      tableptr = &OV_ShadeTables[curtable];
      drawframe();
    }
    GUI_BevelBox(1, 1, 638, 356);
    OV_TextColor(gui_color_text);
    GUI_PrintAt(10, 5, "%s", "TINTBOX 1.0");
    GUI_PrintAt(10, 25, "%s", "File");
    GUI_PrintAt(60, 25, "%s", ":");
    // The name is fitted to the space that ends 6 pixels before the first counter at x 459.
    GUI_PrintFitted(kFileNameX, 25, kFileNameWidth, modelfile.c_str());
    button(kAddButton, "Add");
    button(kDeleteButton, "Delete");
    for (int t = 0; t < 3; ++t) button(kPageTabs[t], kPageTabLabels[t]);
    GUI_PrintAt(459, 25, "%i", materialsused);
    GUI_PrintAt(529, 25, "%i", texturesused);
    GUI_PrintAt(599, 25, "%i", tablesused);
    static const char* const titles[3] = {"MATERIAL MODE", "TEXTURE MODE", "TABLE MODE"};
    OV_TextColor(gui_color_accent);
    GUI_PrintAt(260, 10, "%s", titles[editmode]);
    OV_TextColor(gui_color_text);
    if (editmode == 0) materialpage();
    else if (editmode == 1) filepage("Texture Number:", 20, showtexturenumber, showtexturename);
    else filepage("Table Number:", 30, showtablenumber, showtablename);
  }
  // Every page is open again to the drawers that the controls call after a change.
  firstpage = 0;
  lastpage = last;
  reloadgui = 0;
  // Page 0 is left active.
  OVGFX_SetActivePage(0);
}

void showmaterialnumber() { shownumber(curmaterial); }
void showmaterialname() { showname(materialptr->name); }
void showrendermethod() { showvalue({170, 79, 365, 90}, 180, 80, rendermethodtext(materialptr->renderMethod)); }
void showmattexture() { showvalue({175, 99, 325, 110}, 180, 100, texturetext(materialptr->texture)); }
void showbasecolor() { showvalue({175, 119, 205, 130}, 180, 120, format("%i", materialptr->baseColor)); }
void showshades() { showvalue({175, 139, 205, 150}, 180, 140, format("%i", materialptr->shades)); }
void showmattable() { showvalue({170, 159, 325, 170}, 180, 160, tabletext(materialptr->shadeTable)); }
void showenvmap() { showswitch(kEnvMapSwitch, materialptr->environmentMap ? "Yes" : "No"); }
void showenvaxis() {
  // The switch cycles 0, 1, 2; any value other than 0 or 1 shows "Z".
  const uint8_t axis = materialptr->environmentAxis;
  showswitch(kEnvAxisSwitch, axis == 0 ? "X" : axis == 1 ? "Y" : "Z");
}
void showmipmap() { showswitch(kMipMapSwitch, materialptr->mipMap ? "Yes" : "No"); }
void showmipmaterial1() { showmipmaterial(1); }
void showmipmaterial2() { showmipmaterial(2); }
void showmipmaterial3() { showmipmaterial(3); }
void showmipmaterial4() { showmipmaterial(4); }
void showmipshift1() { showmipshift(1); }
void showmipshift2() { showmipshift(2); }
void showmipshift3() { showmipshift(3); }
void showmipshift4() { showmipshift(4); }
void showtexturenumber() { shownumber(curtexture); }
// true restricts the marking to texture load failures; showtablename passes false for tables.
void showtexturename() { showfilename(true, curtexture, textureptr->name); }
void showtablenumber() { shownumber(curtable); }
void showtablename() { showfilename(false, curtable, tableptr->name); }
void showred() { showcolor(0, materialptr->r); }
void showgreen() { showcolor(1, materialptr->g); }
void showblue() { showcolor(2, materialptr->b); }
void showalpha() { showcolor(3, materialptr->a); }
