// The shade-table list: tables of palette indices that the 8-bit software driver uses for
// shading, translucency and light maps, loaded from shade-table files.
//
// Shade-table file (little-endian): i32 value, i32 row count R, then R rows of 256 bytes.
#pragma once

#include <cstdint>

#include "engine/ov_records.h"

extern OV_ShadeTable* OV_ShadeTables;
extern int32_t OV_MaxShadeTables;

// `OV_ShadeTable.neutralShade` of a table that has no row mapping every index to itself.
// The model reader gives no face this shade (its conversion stops at -INT32_MAX), so the render
// list's neutral test never matches it: a face is drawn unshaded only when the table really
// leaves its texels unchanged.
constexpr int32_t OV_NO_NEUTRAL_SHADE = INT32_MIN;

// The neutral shade of rows x 256 bytes of table data: (k << 16) for the lowest row k that
// maps every palette index to itself, else OV_NO_NEUTRAL_SHADE. Drawing a face whose
// three shades equal it without a table therefore gives exactly the shaded result.
int32_t OV_NeutralShade(int32_t rows, const uint8_t* data);

// Allocates n empty slots, freeing an existing list first.
void OV_AllocTables(int32_t n);
// Frees every table's name and data and the list itself.
void OV_FreeTables();
// Registers a table in the first free slot and takes ownership of data (rows x 256 bytes).
// Returns the slot, or -10 when the list is full (data is then the caller's).
int OV_AddTable(const char* name, int32_t value, int32_t rows, uint8_t* data);
// Index of the table of that name ignoring case, or -9. A writable name is upper-cased in
// place; a const one is only read.
int OV_FindTable(const char* name);
int OV_FindTable(char* name);
// Loads a shade-table file and registers it under its upper-cased name. -13 when the name is
// already registered; -10 when the list is full. A file that is missing, or whose row count
// does not fit its size, registers the name without rows.
int OV_LoadTable(const char* name);
int OV_LoadTable(char* name);
// OV_LoadTable; a name already registered gives its index. The name is only read.
int OV_LoadOrFindTable(const char* name);
// The index of the palette entry (256 x red, green, blue) nearest to the colour.
uint8_t OV_ClosestColor(int32_t r, int32_t g, int32_t b, const uint8_t* palette);
