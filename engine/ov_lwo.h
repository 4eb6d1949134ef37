// The LightWave object reader: an LWOB file (big-endian IFF "FORM" of type "LWOB") becomes
// a one-segment model. Points become vertices times a scale factor, polygons become
// triangle faces, and each surface becomes a material of the engine's table, found or
// added under an identifier made from the surface name.
#pragma once

#include <cstdint>

#include "engine/ov_records.h"

// Options of OV_LoadLWO.
enum : int32_t {
  OV_LWO_NO_IMAGES = 4,  // surface images are not loaded (texture 0)
};

// Reads the object; null when it cannot be read, with the reason in LLWO_Error. Damaged
// polygons are skipped and counted in LLWO_WarningCount (the first reason in LLWO_Warning).
OV_Model* OV_LoadLWO(const char* name, float scale, int32_t options);

// Why the last OV_LoadLWO returned null; empty after a successful load.
extern char LLWO_Error[160];
// The reason given for a file that is a LightWave object of the later format.
extern const char LLWO_Lwo2Reason[];
// Polygons skipped (or triangulated the cheap way) by the last load, and the first reason.
extern int32_t LLWO_WarningCount;
extern char LLWO_Warning[160];

// Rewrites a surface name in place into an identifier: leading blanks and double quotes
// dropped, trailing non-printable characters, white space and double quotes dropped, "N"
// put before a leading digit, every other character than a letter or digit made "_".
// The buffer needs room for one more character than the name holds.
void LLWO_MakeIdentifier(char* name);

uint16_t LLWO_Swap16(uint16_t value);
uint32_t LLWO_Swap32(uint32_t value);
float LLWO_SwapFloat(float value);
