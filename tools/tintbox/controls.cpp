// TINTBOX's controls: the "-" and "+" pairs with their limits, the three switches, and the
// commands "Add", "Delete" and "EDIT".
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/ov_driver.h"
#include "engine/ov_material.h"
#include "engine/ov_shade.h"
#include "engine/ov_state.h"
#include "engine/ov_texture.h"
#include "gui/gui.h"
#include "jix95/jix.h"
#include "platform/dinput.h"
#include "shell/ov_input.h"
#include "shell/ov_shell.h"
#include "tools/tintbox/layout.h"
#include "tools/tintbox/tintbox.h"

namespace {

constexpr int32_t kMaterialSlots = 512, kTextureSlots = 256, kTableSlots = 32;
constexpr int32_t kFileNameLimit = 12;  // characters the entry of a texture or table name holds
const char kAllowed[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz12234567890_ .";

// After a change has been drawn: a left click makes one step (wait for the release); any other
// button held repeats after `ticks` GUI ticks.
void repeatdelay(int32_t ticks) {
  if (OV_MouseButtons == 1) OV_WaitMouseRelease();
  else GUI_Delay(ticks);
}

void redraw(void (*draw)()) {
  GUI_CursorHideHook();
  draw();
  GUI_CursorShowHook();
}

// One "-"/"+" pair over a number. The limits are tested before the step, so a value from the
// file outside them only moves back towards them.
struct Stepper {
  GUI_BoxPair boxes;
  double (*get)();
  void (*set)(double);
  double (*low)();
  double (*high)();
  int32_t ticks;
  void (*draw)();

  bool test() const {
    const double value = get();
    int step = 0;
    if (clicked(boxes.minus) && value > low()) step = -1;
    else if (clicked(boxes.plus) && value < high()) step = 1;
    if (!step) return false;
    set(value + step);
    redraw(draw);
    repeatdelay(ticks);
    return true;
  }
};

double zero() { return 0; }
double top255() { return 255; }
double lastmaterial() { return materialsused - 1; }

void setcurmaterial(double v) {
  curmaterial = static_cast<int32_t>(v);
  materialptr = &OV_Materials[curmaterial];
}
void setcurtexture(double v) {
  curtexture = static_cast<int32_t>(v);
  textureptr = &OV_Textures[curtexture];
}
void setcurtable(double v) {
  curtable = static_cast<int32_t>(v);
  tableptr = &OV_ShadeTables[curtable];
}

template <int K>
constexpr Stepper mipmaterial() {
  return {MaterialPair(kMipMaterialRow + K),
          [] { return static_cast<double>(static_cast<int16_t>(materialptr->mipMapMaterial[K])); },
          [](double v) { materialptr->mipMapMaterial[K] = static_cast<uint16_t>(static_cast<int32_t>(v)); },
          zero,
          lastmaterial,
          3,
          K == 0 ? showmipmaterial1 : K == 1 ? showmipmaterial2 : K == 2 ? showmipmaterial3 : showmipmaterial4};
}
template <int K>
constexpr Stepper mipshift() {
  return {MaterialPair(kMipShiftRow + K),
          [] { return static_cast<double>(materialptr->mipMapShift[K]); },
          [](double v) { materialptr->mipMapShift[K] = static_cast<uint8_t>(v); },
          zero,
          [] { return 15.0; },
          3,
          K == 0 ? showmipshift1 : K == 1 ? showmipshift2 : K == 2 ? showmipshift3 : showmipshift4};
}
float& colourfield(int k) {
  return k == 0 ? materialptr->r : k == 1 ? materialptr->g : k == 2 ? materialptr->b : materialptr->a;
}
template <int K>
constexpr Stepper colour() {
  return {MaterialPair(kColorRow + K),
          [] { return static_cast<double>(colourfield(K)); },
          [](double v) { colourfield(K) = static_cast<float>(v); },
          zero,
          top255,
          1,
          K == 0 ? showred : K == 1 ? showgreen : K == 2 ? showblue : showalpha};
}

constexpr Stepper kMaterialNumber{kNumberPair, [] { return static_cast<double>(curmaterial); }, setcurmaterial, zero,
                                  lastmaterial, 3, initmenu};
constexpr Stepper kMaterialFields[] = {
    {MaterialPair(kMethodRow), [] { return static_cast<double>(materialptr->renderMethod); },
     [](double v) { materialptr->renderMethod = static_cast<int32_t>(v); }, zero, top255, 3, showrendermethod},
    {MaterialPair(kTextureRow), [] { return static_cast<double>(materialptr->texture); },
     [](double v) { materialptr->texture = static_cast<int32_t>(v); }, [] { return static_cast<double>(OV_FirstTexture); },
     [] { return static_cast<double>(texturesused + OV_FirstTexture - 1); }, 3, showmattexture},
    {MaterialPair(kBaseColorRow), [] { return static_cast<double>(materialptr->baseColor); },
     [](double v) { materialptr->baseColor = static_cast<uint8_t>(v); }, zero, top255, 1, showbasecolor},
    {MaterialPair(kShadesRow), [] { return static_cast<double>(materialptr->shades); },
     [](double v) { materialptr->shades = static_cast<int32_t>(v); }, zero, top255, 1, showshades},
    {MaterialPair(kTableRow), [] { return static_cast<double>(materialptr->shadeTable); },
     [](double v) { materialptr->shadeTable = static_cast<uint8_t>(v); }, zero,
     [] { return static_cast<double>(tablesused - 1); }, 3, showmattable},
};
constexpr Stepper kMaterialMipAndColour[] = {mipmaterial<0>(), mipmaterial<1>(), mipmaterial<2>(), mipmaterial<3>(),
                                             mipshift<0>(),    mipshift<1>(),    mipshift<2>(),    mipshift<3>(),
                                             colour<0>(),      colour<1>(),      colour<2>(),      colour<3>()};
constexpr Stepper kTextureNumber{kNumberPair, [] { return static_cast<double>(curtexture); }, setcurtexture,
                                 [] { return static_cast<double>(OV_FirstTexture); },
                                 [] { return static_cast<double>(texturesused + OV_FirstTexture - 1); }, 3, initmenu};
constexpr Stepper kTableNumber{kNumberPair, [] { return static_cast<double>(curtable); }, setcurtable, zero,
                               [] { return static_cast<double>(tablesused - 1); }, 3, initmenu};

// A switch: one click flips (or, for the axis, advances) its value.
struct Switch {
  GUI_Box box;
  void (*flip)();
  void (*draw)();
  bool test() const {
    if (!clicked(box)) return false;
    flip();
    redraw(draw);
    repeatdelay(3);
    return true;
  }
};
constexpr Switch kSwitches[] = {
    {kEnvMapSwitch, [] { materialptr->environmentMap = materialptr->environmentMap == 0 ? 1 : 0; }, showenvmap},
    {kEnvAxisSwitch,
     [] {
       const int axis = materialptr->environmentAxis + 1;
       materialptr->environmentAxis = static_cast<uint8_t>(axis > 2 ? 0 : axis);
     },
     showenvaxis},
    {kMipMapSwitch, [] { materialptr->mipMap = materialptr->mipMap == 0 ? 1 : 0; }, showmipmap},
};

const char* const kAddWhat[3] = {"a new material?", "a new texture?", "a new shade table?"};
const char* const kDeleteWhat[3] = {"this material?", "this texture?", "this shade table?"};

// Asks on the shown page; true for "Yes".
bool ask(const char* line1, const char* line2) {
  OVGFX_SetActivePage(0);
  return GUI_MessageBox(line1, line2, nullptr, "Yes", "No") == 0;
}

void addcommand() {
  if (ask("Are you sure you want to ADD", kAddWhat[editmode])) {
    GUI_CursorHideHook();
    if (editmode == 0) addmaterial();
    else if (editmode == 1) addtexture();
    else addtable();
    GUI_CursorShowHook();
  }
  OV_WaitMouseRelease();
}

void deletecommand() {
  if (ask("Are you sure you want to DELETE", kDeleteWhat[editmode])) {
    GUI_CursorHideHook();
    deleteentry();
    initmenu();
    GUI_CursorShowHook();
  }
  OV_WaitMouseRelease();
}

bool currentfree() {
  if (editmode == 0) return !OV_MaterialUsed(*materialptr);
  return (editmode == 1 ? textureptr->name : tableptr->name) == nullptr;
}

// "Add", "EDIT" and "Delete", tested after the page's own controls.
bool commands() {
  if (clicked(kAddButton)) {
    addcommand();
  } else if (clicked(kEditButton)) {
    if (currentfree()) addcommand();
    else editname();
  } else if (clicked(kDeleteButton)) {
    deletecommand();
  } else {
    return false;
  }
  return true;
}

bool materialcontrols() {
  if (kMaterialNumber.test()) return true;
  for (const Stepper& s : kMaterialFields)
    if (s.test()) return true;
  for (const Switch& s : kSwitches)
    if (s.test()) return true;
  for (const Stepper& s : kMaterialMipAndColour)
    if (s.test()) return true;
  return commands();
}

// The first free slot of n, or -1.
template <class Free>
int32_t firstfree(int32_t n, Free isfree) {
  for (int32_t i = 0; i < n; ++i)
    if (isfree(i)) return i;
  return -1;
}

// A texture or shade table: the first slot without a name, cleared and named "New".
template <class Entry>
void addfileentry(Entry* table, int32_t slots, int32_t& current, Entry*& pointer, int32_t& used) {
  const int32_t i = firstfree(slots, [table](int32_t n) { return table[n].name == nullptr; });
  if (i < 0) return;
  current = i;
  pointer = &table[i];
  std::memset(pointer, 0, sizeof *pointer);
  pointer->name = strdup("New");
  used = std::max(used, i + 1);
  initmenu();
}

}  // namespace

int32_t pagecontrols() {
  if (editmode == 0) return materialcontrols();
  if ((editmode == 1 ? kTextureNumber : kTableNumber).test()) return 1;
  return commands();
}

void addmaterial() {
  const int32_t i = firstfree(std::min(kMaterialSlots, OV_MaxMaterials), [](int32_t n) { return !OV_MaterialUsed(OV_Materials[n]); });
  if (i < 0) return;
  curmaterial = i;
  materialptr = &OV_Materials[i];
  std::memset(materialptr, 0, sizeof *materialptr);
  std::strcpy(materialptr->name, "New");
  materialsused = std::max(materialsused, i + 1);
  initmenu();
}

void addtexture() { addfileentry(OV_Textures, std::min(kTextureSlots, OV_MaxTextures), curtexture, textureptr, texturesused); }

void addtable() { addfileentry(OV_ShadeTables, std::min(kTableSlots, OV_MaxShadeTables), curtable, tableptr, tablesused); }

void deleteentry() {
  if (editmode == 0) {
    std::memset(materialptr, 0, sizeof *materialptr);
  } else if (editmode == 1) {
    // The driver's own copies go first (a video-memory copy under Direct3D), then the image.
    if (OVGFX_Driver.ReleaseTexture && textureptr->resident) OVGFX_ReleaseTexture(curtexture);
    if (textureptr->image) jfreeblock(textureptr->image);
    std::free(textureptr->name);
    std::memset(textureptr, 0, sizeof *textureptr);
  } else {
    std::free(tableptr->name);
    std::free(tableptr->data);
    std::memset(tableptr, 0, sizeof *tableptr);
  }
}

void editname() {
  GUI_CursorHideHook();
  // While the keyboard device is released the keys reach the key ring, which the entry reads.
  OV_ShutdownKeyboard();
  if (editmode == 0) {
    GUI_EditText(140, 59, 365, 70, materialptr->name, kAllowed, 18);
  } else {
    char*& name = editmode == 1 ? textureptr->name : tableptr->name;
    // The entry holds at most 12 characters: a longer name from a file starts as its first 12,
    // and an entry left unchanged keeps the name whole.
    char buffer[kFileNameLimit + 1] = {};  // the entry's text and its 0 byte
    std::strncpy(buffer, name, kFileNameLimit);
    const std::string before = buffer;
    GUI_EditText(140, 59, 365, 70, buffer, kAllowed, kFileNameLimit);
    if (before != buffer) {
      std::free(name);
      name = strdup(buffer);
    } else if (std::strcmp(name, buffer) != 0) {
      (editmode == 1 ? showtexturename : showtablename)();  // the field shows the name kept
    }
  }
  OV_InitKeyboard();
  // An Escape that ended the entry may still be held: the loop would take it for a quit.
  do {
    OV_ProcessMessages();
  } while (OV_KeyState[DIK_ESCAPE] && !OV_QuitRequested);
  GUI_CursorShowHook();
  OV_WaitMouseRelease();
}
