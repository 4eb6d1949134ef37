// Jix, the engine's 2D toolkit: blocks (DirectDraw surfaces), the one drawing surface with its
// lock and inclusive clip window, palette, display mode, lines, bars, rectangles, scaled blits,
// bitmap-font text and the image-file readers. Everything draws 8-bit palette indices.
#pragma once

#include <cstdint>
#include <cstdio>

#include "jix95/jblock.h"
#include "jix95/jix95.h"  // jerrorname

struct IDirectDrawPalette;

// ---- Drawing surface (jscreen.cpp) ----
extern jblock jcursurface;        // the surface every drawing call draws on
extern uint8_t* jscreenptr;       // pixels of the last successful lock of the drawing surface
extern int16_t jscreenpitch;      // bytes per line of that lock (jsetmode stores the width here)
extern int16_t jmodeheight;       // height of the last successful jsetmode
extern int16_t jscreenwidth;      // size of the drawing surface
extern int16_t jscreenheight;
extern int16_t jclipx1, jclipy1;  // inclusive clip window, 0, 0, 319, 199 at start
extern int16_t jclipx2, jclipy2;
extern uint8_t jcurcolor;         // colour of bars, lines, rectangles and clears
extern IDirectDrawPalette* jddpalette;  // the primary surface's palette, or null

void jsetscreen(jblock block);  // null selects the primary surface
void jresetscreen();
uint8_t* jlockscreen();  // null on failure; jscreenptr/jscreenpitch then keep their values
void junlockscreen();
// Sets the clip window kept inside the drawing surface. Corners are not ordered: an inverted
// window draws nothing.
void jsetclip(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void jclearscreen(int32_t colour);  // fills jcursurface with jcurcolor
void jcopyrect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, jblock source, int32_t dx, int32_t dy,
               jblock destination);

// ---- Blocks (jnpblock.cpp, jmiscb.cpp) ----
jblock jnewblock(int32_t width, int32_t height);  // 8-bit, system memory; pixels not cleared
jblock jgetblock(int32_t x1, int32_t y1, int32_t x2, int32_t y2);  // copy of a jcursurface rectangle
void jfreeblock(jblock block);
int16_t jblockwidth(jblock block);
int16_t jblockheight(jblock block);
uint8_t* jlockblock(jblock block, int32_t* pitch);  // null on failure (pitch not written)
void junlockblock(jblock block);
// mode 0 opaque, 1 colour 0 transparent, other non-zero: the block's own source colour key.
void jputblock(int32_t x, int32_t y, jblock block, int32_t mode);

// ---- Colour, palette, mode (jsetcol.cpp, jsetmode.cpp) ----
// Palettes in memory: 768 bytes, red, green, blue per entry, each 0..63.
void jsetcolor(uint32_t colour);
void jsetrgb(uint8_t index, uint8_t r, uint8_t g, uint8_t b, uint8_t* palette);
void jsetpalette(int32_t first, int32_t last, const uint8_t* palette);  // refuses ranges outside 0..255
void jgetpalette(uint8_t first, uint8_t last, uint8_t* palette);
void jcreatepalette();
int32_t jsetmode(int32_t width, int32_t height, int32_t bits, int32_t refresh, int32_t flags);

// ---- Lines, bars, rectangles, scaled blits (jdraw.cpp) ----
// All of them write into the locked drawing surface (jscreenptr, jscreenpitch), in jcurcolor,
// inside the clip window.
void jline(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void jfline(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void jhline(int32_t x1, int32_t x2, int32_t y);
void jvline(int32_t x, int32_t y1, int32_t y2);
void jrectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void jbar(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Draws the whole block scaled to x1..x2 by y1..y2; transparent != 0 skips colour 0.
void jresize(int32_t x1, int32_t y1, int32_t x2, int32_t y2, jblock block, int32_t transparent);
void jresizerow(const uint8_t* source, uint8_t* destination, int32_t wholeStep, uint16_t startFraction,
                uint16_t fractionStep, int32_t count);
void jresizerowtransparent(const uint8_t* source, uint8_t* destination, int32_t wholeStep,
                           uint16_t startFraction, uint16_t fractionStep, int32_t count);

// ---- Bitmap-font text (jtext.cpp) ----
// A font is a whole ".jfn" file in memory; null selects the built-in 8x8 font.
extern int16_t jpenx;
extern int16_t jtextfore;  // colour of set pixels
extern int16_t jtextback;  // colour of clear pixels
extern int16_t jtextmodeflag;  // 0 set pixels only, 1 clear pixels only, else both
extern const uint8_t* const jbuiltinfont;  // 128 cells of 8 rows, one byte per row

// Loads a font through the archive-aware open; null when it cannot be opened or is malformed.
uint8_t* jloadfont(const char* name);
// True when every glyph of the font lies inside its size bytes with a width of 1..72.
bool jvalidfont(const uint8_t* font, int64_t size);
void jouttextxy(int32_t x, int32_t y, const uint8_t* font, const char* text);
int16_t jputchar(int32_t code, int32_t x, int32_t y, const uint8_t* font);
void jtextcolor(int32_t c);
void jtextbackground(int32_t c);
void jtextmode(int32_t m);
int16_t jtextwidth(const char* text, const uint8_t* font);
int16_t jtextheight(const char* text, const uint8_t* font);
// True when the character's glyph sets at least one pixel: a font's blank glyphs (the space,
// and the blanks it keeps for codes it has no letter for) and codes without a glyph do not.
bool jglyphinked(int32_t code, const uint8_t* font);

// ---- Image readers (jimage*.cpp) ----
// Each opens through the archive-aware open and returns a new 8-bit block, or null. PCX, BMP
// and IFF fill the 768-byte palette.
jblock jloadpcx(const char* name, uint8_t* palette);
jblock jloadbmp(const char* name, uint8_t* palette);
jblock jloadlbm(const char* name, uint8_t* palette);
jblock jloadpak(const char* name);
jblock jloadblk(const char* name);
// What kept the last of these readers from reading its file whole: "missing", "a folder",
// "empty", "truncated at byte N" (the file ends at byte N), "not a PCX image", ...; "" when
// it was read whole. A truncated PCX or PAK still gives the block it filled.
const char* jloadfault();
// Remaps the block's pixels (block may be null) from srcPalette to the nearest dstPalette colour.
void jremapblock(const uint8_t* srcPalette, jblock block, const uint8_t* dstPalette);

struct jiffinfo {
  int32_t width, height;
  int32_t planes;
  int32_t compression;
  int32_t rowSize;  // bytes of one BODY row
  char type[5];     // "ILBM", "PBM " or whatever the group named
  bool haveHeader;  // a BMHD was read
  uint32_t viewModes;   // the CAMG chunk's Amiga display modes (0 without one)
  const char* refused;  // why a picture of a readable form is not read (HAM), else null
};
jblock jreadiff(FILE* stream, jiffinfo* info, uint8_t* palette);
