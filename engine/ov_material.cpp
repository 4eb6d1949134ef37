/*
 * Keeps the engine's single material table, a heap array of records addressed by slot number, and
 * the names of the render methods. OV_AllocMaterials must run first: until then the count is 0, so
 * every add or search meets no slot. A slot's use rests only on its name fields, which
 * OV_SetMaterialName writes. Adding and finding both scan from slot 0 and take the first slot that
 * fits.
 */
#include "engine/ov_material.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/ov_ovm_reader.h"
#include "engine/ov_results.h"
#include "engine/ov_whole_names.h"
#include "shell/ov_names.h"

OV_Material* OV_Materials = nullptr;
int32_t OV_MaxMaterials = 0;

// Entry i names render method i, so the order here is the numbering; the size is fixed by
// OV_RENDER_METHOD_COUNT.
const char* const OV_RenderMethodNames[OV_RENDER_METHOD_COUNT] = {
    "NULL_TYPE",
    "T_WIREFRAME",
    "T_CFLAT",
    "T_FLAT",
    "T_CGOURAUD",
    "T_GOURAUD",
    "T_LTEXTURED",
    "T_LXTEXTURED",
    "T_TEXTURED",
    "T_WTEXTURED",
    "T_XTEXTURED",
    "T_XWTEXTURED",
    "T_LCFLAT_TEXTURED",
    "T_LXCFLAT_TEXTURED",
    "T_CFLAT_TEXTURED",
    "T_WCFLAT_TEXTURED",
    "T_XCFLAT_TEXTURED",
    "T_XWCFLAT_TEXTURED",
    "T_FLAT_TEXTURED",
    "T_WFLAT_TEXTURED",
    "T_XFLAT_TEXTURED",
    "T_XWFLAT_TEXTURED",
    "T_LFLAT_TEXTURED",
    "T_LXFLAT_TEXTURED",
    "T_LCGOURAUD_TEXTURED",
    "T_LXCGOURAUD_TEXTURED",
    "T_CGOURAUD_TEXTURED8",
    "T_WCGOURAUD_TEXTURED8",
    "T_XCGOURAUD_TEXTURED8",
    "T_XWCGOURAUD_TEXTURED8",
    "T_LGOURAUD_TEXTURED",
    "T_LXGOURAUD_TEXTURED",
    "T_GOURAUD_TEXTURED8",
    "T_WGOURAUD_TEXTURED8",
    "T_XGOURAUD_TEXTURED8",
    "T_XWGOURAUD_TEXTURED8",
    "T_LTRANSLUCENT_TEXTURED",
    "T_LXTRANSLUCENT_TEXTURED",
    "T_TRANSLUCENT_TEXTURED",
    "T_WTRANSLUCENT_TEXTURED",
    "T_XTRANSLUCENT_TEXTURED",
    "T_XWTRANSLUCENT_TEXTURED",
    "T_PCGOURAUD",
    "T_PGOURAUD",
    "T_PTEXTURED",
    "T_PWTEXTURED",
    "T_PXTEXTURED",
    "T_PXWTEXTURED",
    "T_PCFLAT_TEXTURED",
    "T_PWCFLAT_TEXTURED",
    "T_PXCFLAT_TEXTURED",
    "T_PXWCFLAT_TEXTURED",
    "T_PFLAT_TEXTURED",
    "T_PWFLAT_TEXTURED",
    "T_PXFLAT_TEXTURED",
    "T_PXWFLAT_TEXTURED",
    "T_PCGOURAUD_TEXTURED",
    "T_PWCGOURAUD_TEXTURED",
    "T_PXCGOURAUD_TEXTURED",
    "T_PXWCGOURAUD_TEXTURED",
    "T_PGOURAUD_TEXTURED",
    "T_PWGOURAUD_TEXTURED",
    "T_PXGOURAUD_TEXTURED",
    "T_PXWGOURAUD_TEXTURED",
    "T_PTRANSLUCENT_TEXTURED",
    "T_PWTRANSLUCENT_TEXTURED",
    "T_PXTRANSLUCENT_TEXTURED",
    "T_PXWTRANSLUCENT_TEXTURED",
    "T_SOURCETRANSFORM",
    "T_LIGHTMAP_ADD",
    "T_LIGHTMAP_TIMES",
};

int OV_AllocMaterials(int32_t n) {
  // A count of zero or less gets the same code as a failed allocation, before the current table is
  // touched.
  if (n <= 0) return OV_OUT_OF_MEMORY;
  auto* table = static_cast<OV_Material*>(std::calloc(static_cast<size_t>(n), sizeof(OV_Material)));
  if (!table) return OV_OUT_OF_MEMORY;
  std::free(OV_Materials);  // a table allocated before is replaced whole
  OV_Materials = table;
  OV_MaxMaterials = n;
  // calloc left every name empty and every wholeName null, so each slot starts free; the loop sets
  // white with a of 0 and points all four distance materials of slot i at slot i itself.
  for (int32_t i = 0; i < n; ++i) {
    OV_Material& m = table[i];
    m.r = m.g = m.b = 255.0f;
    m.a = 0.0f;
    m.mipMap = 0;
    for (auto& number : m.mipMapMaterial) number = static_cast<uint16_t>(i);
  }
  return OV_SUCCESS;
}

const char OV_EmptyMaterialName[] = "";

bool OV_MaterialUsed(const OV_Material& material) {
  return material.name[0] != 0 || material.wholeName == OV_EmptyMaterialName;
}

void OV_SetMaterialName(OV_Material* material, const std::string& whole) {
  std::memset(material->name, 0, sizeof material->name);
  // The field is cleared first so a shorter name is zero-padded; e.g. a 25-character name keeps
  // its first OVM_MAX_MATERIAL_NAME characters here and is interned whole, while a 5-character one
  // leaves wholeName null.
  std::memcpy(material->name, whole.data(), std::min(whole.size(), static_cast<size_t>(OVM_MAX_MATERIAL_NAME)));
  // The empty-name marker is recognised by its address, not its content, so only this pointer
  // makes a nameless record count as used.
  if (whole.empty()) material->wholeName = OV_EmptyMaterialName;
  else if (whole.size() > OVM_MAX_MATERIAL_NAME) material->wholeName = OV_InternWholeName(whole);
  else material->wholeName = nullptr;
}

bool OV_MaterialNamed(const OV_Material& material, const char* name) {
  if (!name || !OV_MaterialUsed(material)) return false;
  // The name whole, as a save writes it; a record's own name may fill it without a terminator.
  const char* whole = OV_SavedName(material.name, material.wholeName, OVM_MAX_MATERIAL_NAME);
  // The buffer size bounds the comparison only when the saved name is the record's own buffer.
  return OV_NamesEqual(name, whole, whole == material.name ? sizeof material.name : static_cast<size_t>(-1));
}

int OV_AddMaterial(const OV_Material* material) {
  // The record is copied as it stands, wholeName pointer included, into the lowest free slot, so a
  // slot freed in the middle is reused before later ones.
  for (int32_t i = 0; i < OV_MaxMaterials; ++i) {
    if (!OV_MaterialUsed(OV_Materials[i])) {
      OV_Materials[i] = *material;
      return i;
    }
  }
  return OV_MATERIAL_TABLE_FULL;
}

int OV_FindMaterial(const char* name) {
  if (!name) return OV_MATERIAL_NOT_FOUND;
  for (int32_t i = 0; i < OV_MaxMaterials; ++i)
    if (OV_MaterialNamed(OV_Materials[i], name)) return i;
  return OV_MATERIAL_NOT_FOUND;
}

int OV_FindMaterial(char* name) {
  if (!name) return OV_MATERIAL_NOT_FOUND;
  OV_UpperInPlace(name);
  return OV_FindMaterial(static_cast<const char*>(name));
}

const char* OV_RenderMethodName(OV_RenderMethod method) {
  // A number outside the array gives an empty string instead of being used as an index: 70 gives
  // T_LIGHTMAP_TIMES, while 71 or -1 gives an empty string.
  if (method < 0 || method >= OV_RENDER_METHOD_COUNT) return "";
  return OV_RenderMethodNames[method];
}

void OV_SetMaterialColor(OV_Material* material, float r, float g, float b) {
  material->r = r;
  material->g = g;
  material->b = b;
}

void OV_SetMipMapMaterial(OV_Material* material, uint8_t k, uint16_t number) {
  // k counts from 1: k = 1 sets mipMapMaterial[0] and k = 4 sets [3]; 0 and anything above 4
  // change nothing.
  if (k >= 1 && k <= 4) material->mipMapMaterial[k - 1] = number;
}

void OV_SetMipMap(OV_Material* material, uint8_t value) { material->mipMap = value; }
