// The graphics-driver table: 34 function slots through which the engine, the GUI and the
// programs reach every display operation. An installer fills it once; until then slots
// 0..26 report the missing procedure and end the program, and slots 27..33 are empty
// (calling one gives the same report rather than a jump through null).
#pragma once

#include <cstdint>

#include "engine/ov_records.h"

// X(slot, name, result, (parameters), (arguments))
#define OVGFX_SLOTS(X)                                                                                     \
  X(0, SetMode, int32_t, (int32_t width, int32_t height, int32_t refresh), (width, height, refresh))       \
  X(1, BeginDraw, void, (), ())                                                                            \
  X(2, EndDraw, void, (), ())                                                                              \
  X(3, RenderList, void, (), ())                                                                           \
  X(4, SetClip, void, (int32_t x1, int32_t y1, int32_t x2, int32_t y2), (x1, y1, x2, y2))                  \
  X(5, SetColor, void, (uint32_t colour), (colour))                                                        \
  X(6, Bar, void, (int32_t x1, int32_t y1, int32_t x2, int32_t y2), (x1, y1, x2, y2))                      \
  X(7, Rectangle, void, (int32_t x1, int32_t y1, int32_t x2, int32_t y2), (x1, y1, x2, y2))                \
  X(8, Line, void, (int32_t x1, int32_t y1, int32_t x2, int32_t y2), (x1, y1, x2, y2))                     \
  X(9, VLine, void, (int32_t x, int32_t y1, int32_t y2), (x, y1, y2))                                      \
  X(10, HLine, void, (int32_t x1, int32_t x2, int32_t y), (x1, x2, y))                                     \
  X(11, OutText, void, (int32_t x, int32_t y, const uint8_t* font, const char* text), (x, y, font, text))  \
  X(12, MakeColor, uint32_t, (int32_t r, int32_t g, int32_t b), (r, g, b))                                 \
  X(13, GetBlock, jblock, (int32_t x1, int32_t y1, int32_t x2, int32_t y2), (x1, y1, x2, y2))              \
  X(14, PutBlock, void, (int32_t x, int32_t y, int32_t width, int32_t height, jblock block),               \
    (x, y, width, height, block))                                                                          \
  X(15, PutBlockPalette, void, (int32_t x, int32_t y, jblock block, const uint8_t* palette, int32_t mode), \
    (x, y, block, palette, mode))                                                                          \
  X(16, ClearScreen, void, (), ())                                                                         \
  X(17, SetActivePage, void, (int32_t page), (page))                                                       \
  X(18, Flip, void, (int32_t wait), (wait))                                                                \
  X(19, AddTexture, int32_t, (const char* name, jblock image), (name, image))                              \
  X(20, AllocTextures, void, (int32_t count), (count))                                                     \
  X(21, FreeTextures, void, (), ())                                                                        \
  X(22, LoadTexture, int32_t, (const char* name), (name))                                                  \
  X(23, DrawTexture, void, (int32_t x, int32_t y, int32_t texture, int32_t mode), (x, y, texture, mode))   \
  X(24, DrawTextureRect, void,                                                                             \
    (int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t texture, int32_t mode),                       \
    (x1, y1, x2, y2, texture, mode))                                                                       \
  X(25, Spare, void, (), ())                                                                               \
  X(26, AddFaces, void,                                                                                    \
    (OV_Face * faces, OV_Vertex * vertices, OV_TransformedVertex * transformed, int32_t count),            \
    (faces, vertices, transformed, count))                                                                 \
  X(27, SetFogColor, void, (uint32_t colour), (colour))                                                    \
  X(28, SetFog, void, (uint8_t on), (on))                                                                  \
  X(29, SetFogRange, void, (float start, float end), (start, end))                                         \
  X(30, StubZero, int32_t, (), ())                                                                         \
  X(31, ReleaseTexture, void, (int32_t texture), (texture))                                                \
  X(32, DownloadTexture, int32_t, (int32_t texture, int32_t mayEvict), (texture, mayEvict))                \
  X(33, SelectTexture, void, (int32_t texture), (texture))

// Must equal the count of X entries in OVGFX_SLOTS, numbered 0 through 33.
constexpr int OVGFX_SLOT_COUNT = 34;
// Slots numbered below this start with the exiting default handler, the rest start null; the
// OVGFX_CALL wrappers send a null slot to OV_UnsetProcedure as well.
constexpr int OVGFX_FIRST_EMPTY_SLOT = 27;

// Fields follow the order of OVGFX_SLOTS, and kInitialTable is brace-initialised from the same
// list, so fields and start values move together when the list changes. Example: X(6, Bar, void,
// (int32_t x1, ...)) becomes void (*Bar)(int32_t x1, int32_t y1, int32_t x2, int32_t y2).
struct OVGFX_DriverTable {
// Only the result, name and parameter columns are used here; the slot number and argument list are
// ignored.
#define OVGFX_FIELD(slot, name, result, params, args) result(*name) params;
  OVGFX_SLOTS(OVGFX_FIELD)
#undef OVGFX_FIELD
};

// The one live table. An installer writes its fields directly, and OVGFX_ResetDriver copies the
// start values back over it.
extern OVGFX_DriverTable OVGFX_Driver;

// Prints the missing-procedure message on standard output and exits with code 1.
[[noreturn]] void OV_UnsetProcedure();

// Calls through the table: OVGFX_Bar(x1, y1, x2, y2) and so on.
#define OVGFX_CALL(slot, name, result, params, args) \
  inline result OVGFX_##name params {                \
    if (!OVGFX_Driver.name) OV_UnsetProcedure();     \
    return OVGFX_Driver.name args;                   \
  }
// Expands to 34 inline wrappers, OVGFX_SetMode through OVGFX_SelectTexture. Each tests its slot
// for null first, so an empty slot exits with the message instead of jumping through null.
// Example: OVGFX_HLine(x1, x2, y) calls OVGFX_Driver.HLine(x1, x2, y); a void slot returns its
// void call, which C++ allows.
OVGFX_SLOTS(OVGFX_CALL)
#undef OVGFX_CALL

// Puts every slot back to its start value (0..26 the default handler, 27..33 empty).
void OVGFX_ResetDriver();

// DEFAULT means the slot still holds the handler it started with; SET means anything else that is
// not null.
enum OVGFX_SlotState { OVGFX_SLOT_EMPTY = 0, OVGFX_SLOT_DEFAULT = 1, OVGFX_SLOT_SET = 2 };
// What a slot holds now; for tests and diagnostics.
OVGFX_SlotState OVGFX_GetSlotState(int slot);
