#include "engine/ov_texture.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/ov_driver.h"
#include "engine/ov_errorlog.h"
#include "engine/ov_material.h"
#include "engine/ov_results.h"
#include "engine/ov_state.h"
#include "jix95/jix.h"
#include "platform/file_reasons.h"
#include "shell/ov_archive.h"
#include "shell/ov_names.h"

OV_Texture* OV_Textures = nullptr;
int32_t OV_MaxTextures = 0;
uint8_t OV_Palette[768] = {};
namespace {
// Until an image brings its own, the palette shows a model without textures: entries 0..31
// are a grey ramp from black to white, where the scene converter's materials draw (base
// colour 0, 32 shades); then a 6 x 6 x 6 colour cube and eight more greys, so that any
// colour has an entry near it.
bool FillDefaultPalette(uint8_t* p) {
  auto grey = [p](int i, int level) { p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = static_cast<uint8_t>(level); };
  for (int i = 0; i < 32; ++i) grey(i, (i * 63 + 15) / 31);
  for (int i = 0; i < 216; ++i) {
    uint8_t* e = p + 3 * (32 + i);
    e[0] = static_cast<uint8_t>(i / 36 * 63 / 5);
    e[1] = static_cast<uint8_t>(i / 6 % 6 * 63 / 5);
    e[2] = static_cast<uint8_t>(i % 6 * 63 / 5);
  }
  for (int i = 0; i < 8; ++i) grey(248 + i, 4 + 7 * i);
  return true;
}
const bool g_defaultPalette = FillDefaultPalette(OV_Palette);
}  // namespace

bool OV_PaletteIsDefault() {
  struct Default {
    uint8_t p[768] = {};
    Default() { FillDefaultPalette(p); }
  };
  static const Default kDefault;
  return std::memcmp(OV_Palette, kDefault.p, sizeof OV_Palette) == 0;
}

uint32_t OV_FrameStamp = 0;

const OV_Texture* OV_MaterialTexture(const OV_Material& m) {
  if (!OV_Textures || m.texture < 0 || m.texture >= OV_MaxTextures || !OV_Textures[m.texture].name) return nullptr;
  return &OV_Textures[m.texture];
}

int32_t OV_FindTexture(const char* name) {
  if (!name || !OV_Textures) return OV_TEXTURE_NOT_FOUND;
  for (int32_t i = 0; i < OV_MaxTextures; ++i)
    if (OV_Textures[i].name && OV_NamesEqual(name, OV_Textures[i].name)) return i;
  return OV_TEXTURE_NOT_FOUND;
}

int32_t OV_FindTexture(char* name) {
  if (!name) return OV_TEXTURE_NOT_FOUND;
  OV_UpperInPlace(name);
  return OV_FindTexture(static_cast<const char*>(name));
}

int32_t OV_LoadOrFindTexture(const char* name) {
  const int32_t r = OVGFX_LoadTexture(name);
  return r == OV_TEXTURE_ALREADY_LOADED ? OV_FindTexture(name) : r;
}

int32_t OV_ImageType(const char* path) {
  if (!path) return OV_IMAGE_UNKNOWN;
  // The extension belongs to the file part: a dot in a folder name is not one.
  const char* file = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') file = p + 1;
  const char* dot = std::strrchr(file, '.');
  if (!dot) return OV_IMAGE_UNKNOWN;
  struct Entry {
    const char* ext;
    int32_t type;
  };
  static const Entry kTypes[] = {{".PCX", OV_IMAGE_PCX}, {".BLK", OV_IMAGE_BLK}, {".PAK", OV_IMAGE_PAK},
                                 {".LBM", OV_IMAGE_LBM}, {".IFF", OV_IMAGE_LBM}, {".BMP", OV_IMAGE_BMP},
                                 {".3DF", OV_IMAGE_3DF}};
  for (const Entry& e : kTypes)
    if (OV_NamesEqual(dot, e.ext)) return e.type;
  return OV_IMAGE_UNKNOWN;
}

int32_t OV_OldestTexture() {
  uint32_t best = 0x7FFFFFFF;
  int32_t index = -1;
  for (int32_t i = 0; i < OV_MaxTextures && OV_Textures; ++i) {
    const OV_Texture& t = OV_Textures[i];
    if (t.resident && t.lastUsed < best) {
      best = t.lastUsed;
      index = i;
    }
  }
  return index;
}

namespace {

// Why a file of no image type is not read: the file itself when it cannot be opened, else its
// extension. Inside an archive nothing is opened (a name missing there ends the program).
std::string UnknownTypeFault(const char* path) {
  if (!OV_ArchiveName) {
    if (OV_OpenArchiveAware(path, nullptr) != OV_OPEN_OK) return OV_OpenFailure(path);
    OV_CloseArchiveFile();
  }
  return PL_FileReason(PL_FileFault::NotA, "an image type the engine reads (by its extension)");
}

}  // namespace

int32_t OV_SoftAddTexture(const char* name, jblock image) {
  for (int32_t i = 0; i < OV_MaxTextures && OV_Textures; ++i) {
    OV_Texture& t = OV_Textures[i];
    if (t.name) continue;
    t.name = strdup(name ? name : "");
    if (!t.name) return OV_OUT_OF_MEMORY;
    t.image = image;
    t.width = image ? jblockwidth(image) : 0;
    t.height = image ? jblockheight(image) : 0;
    t.uScale = t.vScale = 1.0f;
    return i;
  }
  return OV_TEXTURE_TABLE_FULL;
}

void OV_SoftAllocTextures(int32_t n) {
  if (OV_Textures) OVGFX_FreeTextures();
  OV_Textures = nullptr;
  OV_MaxTextures = 0;
  if (n <= 0) return;
  OV_Textures = static_cast<OV_Texture*>(std::calloc(static_cast<size_t>(n), sizeof(OV_Texture)));
  if (OV_Textures) OV_MaxTextures = n;
}

void OV_SoftFreeTextures() {
  for (int32_t i = 0; i < OV_MaxTextures && OV_Textures; ++i) {
    OV_Texture& t = OV_Textures[i];
    if (!t.name) continue;
    std::free(t.name);
    if (t.image) jfreeblock(t.image);
    t.name = nullptr;
    t.image = nullptr;
  }
  std::free(OV_Textures);
  OV_Textures = nullptr;
  OV_MaxTextures = 0;
}

int32_t OV_SoftLoadTexture(const char* name) {
  OV_LoadFault.clear();
  if (!name) return OV_TEXTURE_NOT_FOUND;
  std::string upper(name);
  OV_UpperInPlace(upper.data());
  if (OV_FindTexture(upper.c_str()) >= 0) return OV_TEXTURE_ALREADY_LOADED;

  // The path is the whole name: cutting it to a fixed length would read another file.
  const char* path = upper.c_str();
  uint8_t palette[768];
  bool hasPalette = false;
  jblock image = nullptr;
  const int32_t type = OV_ImageType(path);
  switch (type) {
    case OV_IMAGE_PCX:
      OV_LogError(path, "Loading PCX");
      image = jloadpcx(path, palette);
      hasPalette = true;
      break;
    case OV_IMAGE_BLK:
      OV_LogError(path, "Loading BLK");
      image = jloadblk(path);
      break;
    case OV_IMAGE_PAK:
      OV_LogError(path, "Loading PAK");
      image = jloadpak(path);
      break;
    case OV_IMAGE_LBM:
      OV_LogError(path, "Loading LBM");
      image = jloadlbm(path, palette);
      hasPalette = true;
      break;
    case OV_IMAGE_BMP:
      OV_LogError(path, "Loading BMP");
      image = jloadbmp(path, palette);
      hasPalette = true;
      break;
    case OV_IMAGE_3DF:
      OV_LogError(path, "Loading 3DF");
      image = jloadbmp(path, palette);
      hasPalette = true;
      break;
    default:
      OV_LoadFault = UnknownTypeFault(path);
      break;
  }
  if (type != OV_IMAGE_UNKNOWN) OV_LoadFault = jloadfault();
  // A file that ended early gave only part of the image and, for the formats that carry one,
  // a palette of whatever lay past its end: neither is used, as for a file not read at all.
  if (image && !OV_LoadFault.empty()) {
    jfreeblock(image);
    image = nullptr;
  }
  if (image && hasPalette && OV_CopyTexturePalette) std::memcpy(OV_Palette, palette, sizeof(OV_Palette));
  const int32_t r = OVGFX_AddTexture(upper.c_str(), image);
  // A table that could not take the image does not keep it: release it here.
  if (r < 0 && image) jfreeblock(image);
  return r;
}
