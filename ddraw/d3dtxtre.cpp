/*
 * Keeps the Direct3D side of textures. It enumerates the device's texture formats and picks a
 * 16-bit RGB or 8-bit palettised one, converts 8-bit indexed images into system-memory texture
 * surfaces, and copies those into video memory on demand. OV_D3D_AddTexture fits an image to
 * power-of-two sides, builds the system copy in OV_Textures[slot].image and tries one download
 * without eviction. OV_D3D_SelectTexture downloads a non-resident texture again, letting textures
 * named by OV_OldestTexture be released, and sets the device's texture handle.
 * OV_D3DTextureInterfaces runs parallel to OV_Textures and is sized with it by
 * OV_D3D_AllocTextures.
 */
#include "ddraw/d3dtxtre.h"

#include <cstdlib>
#include <cstring>

#include "ddraw/ddtrace.h"
#include "ddraw/ovglobal.h"
#include "ddraw/ovhrdwre.h"
#include "engine/ov_driver.h"
#include "engine/ov_results.h"
#include "engine/ov_texture.h"
#include "jix95/jix.h"

// Formats in the order the device reports them; entries beyond OV_MAX_TEXTURE_FORMATS are ignored.
OV_TextureFormat OV_TextureFormats[OV_MAX_TEXTURE_FORMATS] = {};
int32_t OV_TextureFormatCount = 0;
// Indices into OV_TextureFormats. Each stays -1 until enumeration finds such a format, and
// AddTexture refuses images while both are -1.
int32_t OV_TextureFormatP8 = -1;
int32_t OV_TextureFormat16 = -1;
// Parallel to OV_Textures: the Direct3D interface of each resident video copy, or null.
IDirect3DTexture** OV_D3DTextureInterfaces = nullptr;

namespace {

void TraceFailure(int line, HRESULT result) { OV_TraceDDFailure("d3dtxtre", line, result); }

#define OV_TX_CHECK(call, message, caption) OV_DX_FATAL("d3dtxtre", call, message, caption)

// The number of consecutive set bits above a mask's trailing zero bits.
int32_t MaskBits(uint32_t mask) {
  // e.g. 0x07E0: five trailing zeros are shifted out and six set bits are counted, giving 6;
  // counting stops at the first gap, so 0x0D gives 1.
  if (!mask) return 0;
  while (!(mask & 1)) mask >>= 1;
  int32_t n = 0;
  while (mask & 1) {
    mask >>= 1;
    ++n;
  }
  return n;
}

// Also false while the table is not allocated.
bool ValidTexture(int32_t texture) { return OV_Textures && texture >= 0 && texture < OV_MaxTextures; }

// Releases a first interface whose work is done; anything still counted on it is a fault.
void ReleaseFirst(IDirectDrawSurface* first, const char* message) {
  // Release returns the remaining count, so a nonzero result means another reference to the first
  // interface still exists.
  if (first->Release() != 0) OV_FatalError(message, "");
}

}  // namespace

// ---- Texture formats ----------------------------------------------------------------------

HRESULT OV_D3D_TextureFormatCallback(LPDDSURFACEDESC description, LPVOID) {
  // Null descriptions and formats beyond capacity are skipped, and enumeration still continues.
  if (!description || OV_TextureFormatCount >= OV_MAX_TEXTURE_FORMATS) return D3DENUMRET_OK;
  OV_TextureFormat& f = OV_TextureFormats[OV_TextureFormatCount];
  // Cleared first, so a palettised entry keeps zero RGB bit counts and an RGB entry keeps zero
  // index bits.
  f = OV_TextureFormat{};
  std::memcpy(&f.surfaceDesc, description, sizeof f.surfaceDesc);
  const DDPIXELFORMAT& pf = description->ddpfPixelFormat;
  // 8-bit indexing is tested before 4-bit; anything else is read as RGB from its masks.
  if (pf.dwFlags & DDPF_PALETTEINDEXED8) {
    f.palettized = 1;
    f.indexBits = 8;
  } else if (pf.dwFlags & DDPF_PALETTEINDEXED4) {
    f.palettized = 1;
    f.indexBits = 4;
  } else {
    f.redBits = MaskBits(pf.dwRBitMask);
    f.greenBits = MaskBits(pf.dwGBitMask);
    f.blueBits = MaskBits(pf.dwBBitMask);
  }
  OV_Trace("EnumTextureFormat %i", OV_TextureFormatCount);
  OV_Trace(" Palette: %i", f.palettized);
  OV_Trace(" Index BPP: %i", f.indexBits);
  OV_Trace(" Red BPP: %i", f.redBits);
  OV_Trace(" Green BPP: %i", f.greenBits);
  OV_Trace(" Blue BPP: %i", f.blueBits);
  ++OV_TextureFormatCount;
  return D3DENUMRET_OK;
}

void OV_D3D_EnumTextureFormats() {
  const HRESULT r = OV_D3DDeviceInterface->EnumTextureFormats(OV_D3D_TextureFormatCallback, nullptr);
  if (FAILED(r)) {
    TraceFailure(__LINE__, r);
    OV_FatalError("Enumeration of texture formats failed.", "OV_D3D_EnumTextureFormats");
  }
  OV_Trace("Finding the default texture formats");
  // When several formats qualify, the last of each kind wins; 565 is preferred over 555 for the
  // 16-bit choice.
  int32_t p8 = -1, rgb565 = -1, rgb555 = -1;
  for (int32_t i = 0; i < OV_TextureFormatCount; ++i) {
    const OV_TextureFormat& f = OV_TextureFormats[i];
    OV_Trace(" Looking at %i", i);
    if (f.palettized) {
      if (f.indexBits == 8) {
        p8 = i;
        OV_Trace(" Found P8 at %i", i);
      }
      continue;
    }
    const DWORD bits = f.surfaceDesc.ddpfPixelFormat.dwRGBBitCount;
    if ((bits == 15 || bits == 16) && f.redBits == 5 && f.greenBits == 6 && f.blueBits == 5) {
      rgb565 = i;
      OV_Trace(" Found RGB565 at %i", i);
    } else if (f.redBits == 5 && f.greenBits == 5 && f.blueBits == 5) {
      rgb555 = i;
      OV_Trace(" Found RGB555 at %i", i);
    }
  }
  OV_TextureFormatP8 = p8;
  OV_TextureFormat16 = rgb565 >= 0 ? rgb565 : rgb555;
}

// ---- Conversion ---------------------------------------------------------------------------

void OV_D3D_MaskShift(uint32_t mask, int32_t* rightShift, int32_t* leftShift) {
  // A zero mask gives a right shift of 8, which turns any 8-bit channel into 0.
  if (!mask) {
    *rightShift = 8;
    *leftShift = 0;
    return;
  }
  // The left shift is the position of the mask's lowest set bit, and the right shift narrows an
  // 8-bit value to the mask's width; e.g. red 0xF800 gives left 11 and right 3, so 255 becomes 31
  // in bits 11..15.
  int32_t trailing = 0;
  while (!((mask >> trailing) & 1)) ++trailing;
  *leftShift = trailing;
  *rightShift = 8 - MaskBits(mask);
  // Masks wider than 8 bits would give a negative shift, so it is held at 0.
  if (*rightShift < 0) *rightShift = 0;
}

uint8_t OV_D3D_Scale6To8(uint8_t c) {
  // c x 255/63 truncated, where 255/63 is the double 4.0476190476190474, a hair below the
  // true ratio: exact quotients (c a multiple of 21) come out one lower, 63 gives 254.
  const uint32_t n = static_cast<uint32_t>(c) * 255u;
  uint32_t v = n / 63u;
  // c 0 is left out, so 0 stays 0; e.g. c 21 gives 5355 / 63 = 85 exactly, lowered to 84, while c
  // 20 gives 80 with remainder 60 and is kept.
  if (c && n % 63u == 0) --v;
  return static_cast<uint8_t>(v);
}

// Bytes go in blue, green, red, alpha order, and alpha is always 255.
void OV_D3D_PaletteToRGBA(uint8_t* out, uint8_t r, uint8_t g, uint8_t b) {
  out[0] = OV_D3D_Scale6To8(b);
  out[1] = OV_D3D_Scale6To8(g);
  out[2] = OV_D3D_Scale6To8(r);
  out[3] = 255;
}

void OV_D3D_ConvertTexels(OV_TextureConversion kind, const DDSURFACEDESC& format, const uint8_t* source,
                          uint8_t* destination, int32_t sourcePitch, int32_t destinationPitch, int32_t width,
                          int32_t height) {
  // Indices are copied row by row unchanged, because the two pitches can differ; the palette
  // reaches the surface separately.
  if (kind == OV_CONVERT_8) {
    for (int32_t y = 0; y < height; ++y)
      std::memcpy(destination + static_cast<int64_t>(y) * destinationPitch,
                  source + static_cast<int64_t>(y) * sourcePitch, static_cast<size_t>(width));
    return;
  }
  // Any other kind, OV_CONVERT_NONE included, writes nothing.
  if (kind != OV_CONVERT_16) return;
  const DDPIXELFORMAT& pf = format.ddpfPixelFormat;
  int32_t rr, rl, gr, gl, br, bl, ar, al;
  OV_D3D_MaskShift(pf.dwRBitMask, &rr, &rl);
  OV_D3D_MaskShift(pf.dwGBitMask, &gr, &gl);
  OV_D3D_MaskShift(pf.dwBBitMask, &br, &bl);
  // Alpha is packed only when DDPF_ALPHAPIXELS is set and the alpha mask is nonzero.
  const bool alpha = (pf.dwFlags & DDPF_ALPHAPIXELS) && pf.dwRGBAlphaBitMask;
  OV_D3D_MaskShift(alpha ? pf.dwRGBAlphaBitMask : 0u, &ar, &al);
  // One 16-bit texel per palette index is built once, so each source byte costs a single lookup;
  // OV_Palette is read as 256 triples.
  uint16_t table[256];
  for (int i = 0; i < 256; ++i) {
    uint8_t c[4];
    OV_D3D_PaletteToRGBA(c, OV_Palette[3 * i], OV_Palette[3 * i + 1], OV_Palette[3 * i + 2]);
    // Only a colour that is black in the palette is see-through; index 0 is not special.
    c[3] = (c[0] + c[1] + c[2]) ? 255 : 0;
    // c[0] is blue and c[2] red, following PaletteToRGBA's order; e.g. red 255 into a 565 format
    // gives (255 >> 3) << 11 = 0xF800.
    uint32_t t = static_cast<uint32_t>(c[0] >> br) << bl | static_cast<uint32_t>(c[1] >> gr) << gl |
                 static_cast<uint32_t>(c[2] >> rr) << rl;
    if (alpha) t |= static_cast<uint32_t>(c[3] >> ar) << al;
    table[i] = static_cast<uint16_t>(t);
  }
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* s = source + static_cast<int64_t>(y) * sourcePitch;
    uint8_t* d = destination + static_cast<int64_t>(y) * destinationPitch;
    // memcpy stores the value in host byte order and needs no aligned destination.
    for (int32_t x = 0; x < width; ++x) std::memcpy(d + 2 * x, &table[s[x]], 2);
  }
}

OV_TextureConversion OV_D3D_ChooseTextureFormat(DDSURFACEDESC* format, int32_t* paletteKind) {
  OV_Trace("Determine texture format.. current format is %i", OV_TextureFormat16);
  // A 16-bit format wins whenever one exists. P8 is used only when there is none, and then
  // paletteKind 1 tells the caller to attach a palette.
  int32_t chosen = OV_TextureFormat16;
  OV_TextureConversion kind = OV_CONVERT_16;
  *paletteKind = 0;
  if (chosen < 0 && OV_TextureFormatP8 >= 0) {
    OV_Trace("  Still unknown texture format.. assuming 8 bit");
    chosen = OV_TextureFormatP8;
    kind = OV_CONVERT_8;
    *paletteKind = 1;
  } else if (chosen < 0) {
    // Texels can be converted only to 16-bit RGB or 8-bit indices: a device with neither
    // gets no textures.
    OV_Trace("  Still unknown texture format.. assuming first format");
    OV_Trace("  No texture format this device offers can be converted to");
    return OV_CONVERT_NONE;
  }
  OV_Trace("  Modified format is %i", chosen);
  *format = OV_TextureFormats[chosen].surfaceDesc;
  OV_Trace("  Format Chosen: %i", chosen);
  return kind;
}

// Returns -2 when no convertible format exists and 0 on success; other failures go to
// OV_FatalError. The surface lives in system memory, and only its IDirectDrawSurface2 interface is
// kept, in OV_Textures[texture].image.
int32_t OV_D3D_CreateTextureSurface(jblock block, const uint8_t* palette, int32_t texture) {
  DDSURFACEDESC desc;
  int32_t paletteKind = 0;
  const OV_TextureConversion kind = OV_D3D_ChooseTextureFormat(&desc, &paletteKind);
  if (kind == OV_CONVERT_NONE) return -2;
  // The format is chosen first, so with no format even a null block returns -2.
  if (!block) OV_FatalError("CreateSurface for texture failed", "");
  const int32_t width = jblockwidth(block), height = jblockheight(block);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
  desc.dwWidth = static_cast<DWORD>(width);
  desc.dwHeight = static_cast<DWORD>(height);
  IDirectDrawSurface* surface = nullptr;
  OV_TX_CHECK(OV_DirectDraw2->CreateSurface(&desc, &surface, nullptr), "CreateSurface for texture failed", "");

  DDSURFACEDESC locked{};
  locked.dwSize = sizeof locked;
  HRESULT r = surface->Lock(nullptr, &locked, 0, nullptr);
  if (FAILED(r)) {
    TraceFailure(__LINE__, r);
    surface->Release();
    OV_FatalError("Lock failed while loading surface.", "");
  }
  int32_t pitch = 0;
  const uint8_t* pixels = jlockblock(block, &pitch);
  // If the block cannot be locked, nothing is converted and the surface keeps its initial
  // contents.
  if (pixels) {
    OV_D3D_ConvertTexels(kind, desc, pixels, static_cast<uint8_t*>(locked.lpSurface), pitch, locked.lPitch, width,
                         height);
    junlockblock(block);
  }
  surface->Unlock(nullptr);

  // Entries are scaled from 0..63 by plain truncation, so 63 gives 255, unlike Scale6To8; e.g. 32
  // gives 8160 / 63 = 129.
  if (paletteKind) {
    PALETTEENTRY entries[256];
    for (int i = 0; i < 256; ++i) {
      // The factor 0.015873017 lies just above 1/63, so the products are whole where they
      // should be: c x 255 / 63 truncated, 63 gives 255.
      entries[i].peRed = static_cast<BYTE>(palette[3 * i] * 255u / 63u);
      entries[i].peGreen = static_cast<BYTE>(palette[3 * i + 1] * 255u / 63u);
      entries[i].peBlue = static_cast<BYTE>(palette[3 * i + 2] * 255u / 63u);
      entries[i].peFlags = 0;
    }
    IDirectDrawPalette* pal = nullptr;
    r = OV_DirectDraw2->CreatePalette(DDPCAPS_8BIT | DDPCAPS_INITIALIZE | DDPCAPS_ALLOW256, entries, &pal, nullptr);
    if (FAILED(r)) {
      TraceFailure(__LINE__, r);
      surface->Release();
      OV_FatalError("Create palette failed while loading surface.", "");
    }
    r = surface->SetPalette(pal);
    if (FAILED(r)) {
      TraceFailure(__LINE__, r);
      pal->Release();
      surface->Release();
      OV_FatalError("SetPalette failed while loading surface.", "");
    }
    pal->Release();  // the surface keeps it
  }

  void* second = nullptr;
  OV_TX_CHECK(surface->QueryInterface(IID_IDirectDrawSurface2, &second), "Could not query interface in convert texture.",
              "");
  OV_Textures[texture].image = static_cast<IDirectDrawSurface2*>(second);
  ReleaseFirst(surface, "Could not release interface in convert texture.");
  return 0;
}

// ---- Table --------------------------------------------------------------------------------

int32_t OV_D3D_FitTextureSide(int32_t side, bool isHeight) {
  // Rounds a side up to a power of two from 2 to 256, or to 1 for heights of 1 or less: e.g. 100
  // and 65 give 128, 64 stays 64, and 3 gives 4; sides over 256 give 256.
  if (side > 128) return 256;
  for (int32_t p = 128; p >= 4; p >>= 1)
    if (side > p / 2) return p;
  return isHeight && side <= 1 ? 1 : 2;
}

jblock OV_D3D_FitTextureBlock(jblock block) {
  const int32_t w = jblockwidth(block), h = jblockheight(block);
  const int32_t nw = OV_D3D_FitTextureSide(w, false), nh = OV_D3D_FitTextureSide(h, true);
  // Otherwise the original block is freed once the copy is drawn, and only the fitted one
  // survives. On allocation failure null is returned and the original is kept.
  if (nw == w && nh == h) return block;
  jblock fitted = jnewblock(nw, nh);
  if (!fitted) return nullptr;
  // The new block is made the drawing screen and clipped to its full size before jresize draws the
  // original into it.
  jsetscreen(fitted);
  if (jlockscreen()) {
    jsetclip(0, 0, static_cast<int16_t>(nw - 1), static_cast<int16_t>(nh - 1));
    jresize(0, 0, nw - 1, nh - 1, block, 0);
    junlockscreen();
  }
  jfreeblock(block);
  return fitted;
}

int32_t OV_D3D_AddTexture(const char* name, jblock block) {
  int32_t slot = -1;
  // The first slot with a null name is free; with no table allocated, the result is
  // OV_TEXTURE_TABLE_FULL.
  for (int32_t i = 0; i < OV_MaxTextures && OV_Textures; ++i)
    if (!OV_Textures[i].name) {
      slot = i;
      break;
    }
  if (slot < 0) return OV_TEXTURE_TABLE_FULL;
  if (block && OV_TextureFormat16 < 0 && OV_TextureFormatP8 < 0) {
    OV_Trace("Texture %s refused: the device offers no 16-bit RGB or 8-bit palettised format", name ? name : "");
    return -2;
  }
  OV_Texture& t = OV_Textures[slot];
  // A null name is stored as an empty string, so the slot still counts as taken.
  t.name = strdup(name ? name : "");
  if (!t.name) return OV_OUT_OF_MEMORY;
  // A name without an image takes a slot with no surface; selecting it draws untextured.
  if (!block) return slot;

  jblock fitted = OV_D3D_FitTextureBlock(block);
  if (!fitted) OV_FatalError("CreateSurface for texture failed", "");
  t.width = jblockwidth(fitted);
  t.height = jblockheight(fitted);
  t.uScale = t.vScale = 0.0039215689f;
  OV_D3D_CreateTextureSurface(fitted, OV_Palette, slot);
  OV_D3D_DownloadTexture(slot, 0);  // -2: made when it is first selected
  // A fitted block was the drawing surface; nothing may draw into it once it is freed.
  if (jcursurface == fitted) jresetscreen();
  // AddTexture owns the block. It is freed here when it already fit; otherwise FitTextureBlock
  // freed it, and the fitted copy is freed here.
  jfreeblock(fitted);
  return slot;
}

void OV_D3D_AllocTextures(int32_t count) {
  // An existing table goes through the driver table's free first. With a count of zero or less, or
  // on allocation failure, both arrays stay null and OV_MaxTextures stays 0.
  if (OV_Textures) OVGFX_FreeTextures();
  OV_Textures = nullptr;
  OV_D3DTextureInterfaces = nullptr;
  OV_MaxTextures = 0;
  if (count <= 0) return;
  OV_Textures = static_cast<OV_Texture*>(std::calloc(static_cast<size_t>(count), sizeof(OV_Texture)));
  OV_D3DTextureInterfaces =
      static_cast<IDirect3DTexture**>(std::calloc(static_cast<size_t>(count), sizeof(IDirect3DTexture*)));
  if (!OV_Textures || !OV_D3DTextureInterfaces) {
    std::free(OV_Textures);
    std::free(OV_D3DTextureInterfaces);
    OV_Textures = nullptr;
    OV_D3DTextureInterfaces = nullptr;
    return;
  }
  OV_MaxTextures = count;
}

void OV_D3D_FreeTextures() {
  // Copies are released before the shared free, which frees the table this walk reads.
  OV_D3D_ReleaseAllTextures();
  OV_SoftFreeTextures();  // names, images and the table
  std::free(OV_D3DTextureInterfaces);
  OV_D3DTextureInterfaces = nullptr;
}

int32_t OV_D3D_LoadTexture(const char* name) { return OV_SoftLoadTexture(name); }

// Each resident texture goes through the driver table's release slot.
void OV_D3D_ReleaseAllTextures() {
  for (int32_t i = 0; i < OV_MaxTextures && OV_Textures; ++i)
    if (OV_Textures[i].resident) OVGFX_ReleaseTexture(i);
}

void OV_D3D_ReleaseTexture(int32_t texture) {
  if (!ValidTexture(texture)) return;
  // The system-memory image stays, so the texture can be downloaded again later.
  OV_Texture& t = OV_Textures[texture];
  t.resident = 0;
  t.lastUsed = 0;
  if (t.videoSurface) t.videoSurface->Release();
  t.videoSurface = nullptr;
  if (OV_D3DTextureInterfaces && OV_D3DTextureInterfaces[texture]) OV_D3DTextureInterfaces[texture]->Release();
  if (OV_D3DTextureInterfaces) OV_D3DTextureInterfaces[texture] = nullptr;
}

// Returns -1 for an invalid slot or no image, -2 when the video copy cannot be made, and 0 once
// resident.
int32_t OV_D3D_DownloadTexture(int32_t texture, int32_t mayEvict) {
  if (!ValidTexture(texture) || !OV_Textures[texture].image) return -1;
  OV_Texture& t = OV_Textures[texture];
  void* q = nullptr;
  OV_TX_CHECK(t.image->QueryInterface(IID_IDirect3DTexture, &q),
              "Failed to obtain D3D texture interface for a source texture.", "");
  IDirect3DTexture* source = static_cast<IDirect3DTexture*>(q);
  DDSURFACEDESC desc;
  OV_TX_CHECK(OV_GetSurfaceDesc(&desc, t.image), "Could not get the surface description of the source texture.", "");
  // The source's description is reused with video-memory caps allocated on Load, so the copy keeps
  // its size and pixel format.
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY | DDSCAPS_ALLOCONLOAD;
  IDirectDrawSurface* first = nullptr;
  HRESULT r = OV_DirectDraw2->CreateSurface(&desc, &first, nullptr);
  if (FAILED(r)) {
    TraceFailure(__LINE__, r);
    source->Release();
    return -2;
  }
  q = nullptr;
  OV_TX_CHECK(first->QueryInterface(IID_IDirectDrawSurface2, &q), "Could not query interface in download texture.",
              "");
  IDirectDrawSurface2* video = static_cast<IDirectDrawSurface2*>(q);
  ReleaseFirst(first, "Could not release interface in download texture.");

  // Colour 0 of a palettised texture, black of a 16-bit one: the key of the colour-keyed
  // render methods.
  DDCOLORKEY key{0, 0};
  video->SetColorKey(DDCKEY_SRCBLT, &key);
  if (desc.ddpfPixelFormat.dwFlags & DDPF_PALETTEINDEXED8) {
    // A palettised copy gets an all-zero palette of its own.
    PALETTEENTRY zero[256] = {};
    IDirectDrawPalette* pal = nullptr;
    OV_TX_CHECK(OV_DirectDraw2->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, zero, &pal, nullptr),
                "Failed to create a palette for the destination texture.", "");
    OV_TX_CHECK(video->SetPalette(pal), "Failed to set the destination texture's palette.", "");
    pal->Release();  // the surface keeps it
  }
  q = nullptr;
  OV_TX_CHECK(video->QueryInterface(IID_IDirect3DTexture, &q),
              "Failed to obtain D3D texture interface for a destination texture.", "");
  IDirect3DTexture* destination = static_cast<IDirect3DTexture*>(q);

  r = destination->Load(source);
  // With mayEvict set, each failed Load releases the texture OV_OldestTexture returns and retries,
  // until Load succeeds or OV_OldestTexture returns a negative index.
  while (FAILED(r) && mayEvict) {
    const int32_t oldest = OV_OldestTexture();
    if (oldest < 0) break;
    OVGFX_ReleaseTexture(oldest);
    r = destination->Load(source);
  }
  source->Release();
  if (FAILED(r)) {
    // Nothing left to release: the copy stays unmade, and the texture not resident.
    TraceFailure(__LINE__, r);
    destination->Release();
    video->Release();
    return -2;
  }
  // Both the interface and the video surface are kept; ReleaseTexture releases both.
  if (OV_D3DTextureInterfaces) OV_D3DTextureInterfaces[texture] = destination;
  t.videoSurface = video;
  t.resident = 1;
  return 0;
}

void OV_D3D_SelectTexture(int32_t texture) {
  IDirect3DTexture* copy = nullptr;
  if (ValidTexture(texture) && OV_Textures[texture].image) {
    // A non-resident texture is downloaded with eviction allowed. If that still fails, handle 0 is
    // sent and the face draws untextured.
    if (!OV_Textures[texture].resident) OVGFX_DownloadTexture(texture, 1);
    if (OV_Textures[texture].resident && OV_D3DTextureInterfaces) copy = OV_D3DTextureInterfaces[texture];
  }
  D3DTEXTUREHANDLE handle = 0;  // no image or no copy: drawn untextured
  if (copy) {
    const HRESULT r = copy->GetHandle(OV_D3DDevice1Interface, &handle);
    // A failed handle is fatal, unlike a failed download.
    if (FAILED(r)) {
      TraceFailure(__LINE__, r);
      OV_FatalError("Can't get texture handle", "OVGFX_SelectTexture");
    }
  }
  OV_D3DDeviceInterface->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, handle);
  // Any valid index is stamped with OV_FrameStamp, even one drawn untextured.
  if (ValidTexture(texture)) OV_Textures[texture].lastUsed = OV_FrameStamp;
}
