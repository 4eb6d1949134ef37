// The texture table: image files that materials refer to by number. Each driver keeps the
// images in its own form, so the table is reached through the driver slots AddTexture,
// AllocTextures, FreeTextures and LoadTexture; the functions here are the software driver's
// bodies of those slots and the parts both drivers share.
#pragma once

#include <cstdint>

#include "engine/ov_records.h"

extern OV_Texture* OV_Textures;
extern int32_t OV_MaxTextures;
// The engine palette: 256 entries of red, green, blue in 0..63. A texture image that carries
// a palette replaces it when OV_CopyTexturePalette is set.
extern uint8_t OV_Palette[768];
// Whether OV_Palette holds the engine's own palette, which it starts with: entries 0..31 a grey
// ramp from black to white, 32..247 a 6 x 6 x 6 colour cube, 248..255 greys 4, 11, .., 53.
bool OV_PaletteIsDefault();
// The texture record a material names; null when its number is outside the table or the slot
// has no name.
const OV_Texture* OV_MaterialTexture(const OV_Material& material);
// The frame counter (0..0x7FFFFFFF) that textures are stamped with when selected; advanced by
// the scene layer's frame start, which sets it and every stamp back to 0 before it would
// pass 0x7FFFFFFF.
extern uint32_t OV_FrameStamp;

// Image types by file extension.
enum : int32_t {
  OV_IMAGE_UNKNOWN = 0,
  OV_IMAGE_PCX = 1,
  OV_IMAGE_BLK = 3,
  OV_IMAGE_PAK = 4,
  OV_IMAGE_LBM = 5,  // .LBM and .IFF
  OV_IMAGE_BMP = 6,
  OV_IMAGE_3DF = 7,  // read by the BMP reader
};

// Software-driver slot bodies.
// Registers an image under a name in the first free slot; -5 when the table is full (the
// image then stays the caller's).
int32_t OV_SoftAddTexture(const char* name, jblock image);
// Allocates a zero-filled table of n slots, freeing an existing one through the driver slot.
void OV_SoftAllocTextures(int32_t n);
// Frees every name and image, then the table.
void OV_SoftFreeTextures();
// Reads an image file by its extension and registers it under its upper-cased name through
// the driver slot AddTexture. -8 when the name is already registered; -5 when the table is
// full, and the image read is then freed. A file that cannot be read registers the name
// without an image.
int32_t OV_SoftLoadTexture(const char* name);

// Shared by both drivers.
// Index of the texture of that name ignoring case, or -4. A writable name is upper-cased in
// place; a const one is only read.
int32_t OV_FindTexture(const char* name);
int32_t OV_FindTexture(char* name);
// Loads the image through the driver slot; a name already registered gives its index.
// The name is only read.
int32_t OV_LoadOrFindTexture(const char* name);
// The image type from the extension of the file part of path.
int32_t OV_ImageType(const char* path);
// The resident texture with the smallest stamp (lowest index on ties), or -1.
int32_t OV_OldestTexture();
