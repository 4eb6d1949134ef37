// The Direct3D driver's texture module: the texture formats the device offers, and the
// texture slots. Every texture is a system-memory surface in the chosen format, made from an
// 8-bit block and the engine palette; its video-memory copy is made when it is first drawn,
// and the least recently used copies are released when video memory runs out.
#pragma once

#include <cstdint>

#include "engine/ov_records.h"
#include "platform/d3d.h"
#include "platform/ddraw.h"

// One format the device offers, as enumerated.
struct OV_TextureFormat {
  DDSURFACEDESC surfaceDesc;
  int32_t palettized;  // 1 for 8- or 4-bit palette indices
  int32_t redBits, blueBits, greenBits;  // consecutive set bits of each mask; 0 when palettised
  int32_t indexBits;   // 8, 4 or 0
};

constexpr int OV_MAX_TEXTURE_FORMATS = 50;
extern OV_TextureFormat OV_TextureFormats[OV_MAX_TEXTURE_FORMATS];
extern int32_t OV_TextureFormatCount;
extern int32_t OV_TextureFormatP8;  // the last 8-bit palettised format, -1 when none
extern int32_t OV_TextureFormat16;  // the last RGB565 format, else the last RGB555, else -1

// The video-memory copy of each texture slot, parallel to OV_Textures; null without one.
extern IDirect3DTexture** OV_D3DTextureInterfaces;

// Fills the format table from the device and chooses the two indices above.
void OV_D3D_EnumTextureFormats();
HRESULT OV_D3D_TextureFormatCallback(LPDDSURFACEDESC description, LPVOID context);

// Slot bodies.
// Registers a texture in the first free slot and takes the block (fitted, converted, then
// freed). -5 when the table is full and -2 when the device offers no format the engine can
// convert to; the block then stays the caller's.
int32_t OV_D3D_AddTexture(const char* name, jblock block);
void OV_D3D_AllocTextures(int32_t count);
void OV_D3D_FreeTextures();
int32_t OV_D3D_LoadTexture(const char* name);
void OV_D3D_ReleaseTexture(int32_t texture);
// 0 done, -1 no image, -2 the copy could not be made (with mayEvict set: not even after
// releasing every other resident copy).
int32_t OV_D3D_DownloadTexture(int32_t texture, int32_t mayEvict);
// Makes the texture current; a texture without an image (or a number outside the table)
// selects no texture.
void OV_D3D_SelectTexture(int32_t texture);

// Parts of the slots.
void OV_D3D_ReleaseAllTextures();
// The block itself when both sides are valid texture sides, else a new scaled block (the old
// one freed), null when it cannot be made. Sides round up to a power of two, at most 256; a
// height of 1 stays 1.
jblock OV_D3D_FitTextureBlock(jblock block);
int32_t OV_D3D_FitTextureSide(int32_t side, bool isHeight);

// How texels reach a new texture.
enum OV_TextureConversion : int32_t {
  OV_CONVERT_NONE = 0,  // the device offers nothing the engine converts to
  OV_CONVERT_8 = 8,     // palette indices copied, a palette attached
  OV_CONVERT_16 = 16,   // 16-bit RGB through the palette
};
// The format new textures get; palette kind 1 when a palette goes with it.
OV_TextureConversion OV_D3D_ChooseTextureFormat(DDSURFACEDESC* format, int32_t* paletteKind);
// Creates and fills the texture's image; 0, or -2 when no conversion exists.
int32_t OV_D3D_CreateTextureSurface(jblock block, const uint8_t* palette, int32_t texture);
void OV_D3D_ConvertTexels(OV_TextureConversion kind, const DDSURFACEDESC& format, const uint8_t* source,
                          uint8_t* destination, int32_t sourcePitch, int32_t destinationPitch, int32_t width,
                          int32_t height);
// For a colour mask: left shift = its trailing zero bits, right shift = 8 - its set bits. A
// zero mask gives right shift 8, so that it contributes nothing to a texel.
void OV_D3D_MaskShift(uint32_t mask, int32_t* rightShift, int32_t* leftShift);
// A 6-bit palette colour as blue, green, red, alpha 255; each component c becomes
// trunc(c x 4.0476190476190474), the double just below 255/63 (so 63 gives 254).
void OV_D3D_PaletteToRGBA(uint8_t* out, uint8_t r, uint8_t g, uint8_t b);
uint8_t OV_D3D_Scale6To8(uint8_t c);
