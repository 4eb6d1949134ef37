// The global material table and the render-method names.
#pragma once

#include <cstddef>
#include <string>

#include "engine/ov_records.h"

using OV_RenderMethod = int32_t;

constexpr int OV_RENDER_METHOD_COUNT = 71;  // 0 NULL_TYPE .. 70 T_LIGHTMAP_TIMES

extern OV_Material* OV_Materials;
extern int32_t OV_MaxMaterials;
extern const char* const OV_RenderMethodNames[OV_RENDER_METHOD_COUNT];

// Allocates a table of n materials with their defaults. Returns 0, or -1 when memory is
// exhausted; the previous table and count are then kept.
int OV_AllocMaterials(int32_t n);
// Copies the record into the first free slot; -15 when none is free.
int OV_AddMaterial(const OV_Material* material);
// Finds the first slot holding a material of that name, compared whole and ignoring case;
// -14 when absent or name is null. Free slots are never found: an empty name finds a
// material named so. The char* overload upper-cases the caller's buffer in place, so that what
// the caller stores afterwards is upper case (the model and LightWave readers rely on it); a
// const name, such as a literal, is only read.
int OV_FindMaterial(const char* name);
int OV_FindMaterial(char* name);

// A slot is free when its name is empty and it carries no whole name. A material whose name
// is empty is told apart from a free slot by OV_EmptyMaterialName in its `wholeName`; a free
// slot made by clearing the whole record stays free.
extern const char OV_EmptyMaterialName[];
bool OV_MaterialUsed(const OV_Material& material);
// Whether a slot holds a material of that name, compared whole and ignoring case.
bool OV_MaterialNamed(const OV_Material& material, const char* name);
// Names a record: the first 18 characters in `name`, the whole name in `wholeName` when it
// is longer (or empty, which marks the slot used).
void OV_SetMaterialName(OV_Material* material, const std::string& whole);
const char* OV_RenderMethodName(OV_RenderMethod method);
void OV_SetMaterialColor(OV_Material* material, float r, float g, float b);
void OV_SetMipMapMaterial(OV_Material* material, uint8_t k, uint16_t number);
void OV_SetMipMap(OV_Material* material, uint8_t value);

