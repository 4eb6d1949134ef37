#include "engine/ov_texture.h"

#include <cstring>

#include "engine/ov_material.h"
#include "engine/ov_results.h"

OV_Texture* OV_Textures = nullptr;
int32_t OV_MaxTextures = 0;
uint8_t OV_Palette[768] = {};
uint32_t OV_FrameStamp = 0;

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
