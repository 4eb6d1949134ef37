// The setups as the render list calls them: with the texture as a Jix block, which is locked
// for the triangle (only when the triangle covers a row) and unlocked again.
#pragma once

#include <cstdint>

#include "engine/ov_records.h"
#include "render/ov_raster.h"

void OV_TriTextured(OV_Triangle* tri, jblock image);
void OV_TriPTextured(OV_Triangle* tri, jblock image);
void OV_TriLTextured(OV_Triangle* tri, jblock image);
void OV_TriFlatTextured(OV_Triangle* tri, jblock image, const uint8_t* shadeRow);
void OV_TriPFlatTextured(OV_Triangle* tri, jblock image, const uint8_t* shadeRow);
void OV_TriLFlatTextured(OV_Triangle* tri, jblock image, const uint8_t* shadeRow);
void OV_TriGouraudTextured(OV_Triangle* tri, jblock image, const uint8_t* shadeTable, int32_t rows);
void OV_TriPGouraudTextured(OV_Triangle* tri, jblock image, const uint8_t* shadeTable, int32_t rows);
void OV_TriLGouraudTextured(OV_Triangle* tri, jblock image, const uint8_t* shadeTable, int32_t rows);
void OV_TriTranslucent(OV_Triangle* tri, jblock image, const uint8_t* table);
void OV_TriPTranslucent(OV_Triangle* tri, jblock image, const uint8_t* table);
void OV_TriLTranslucent(OV_Triangle* tri, jblock image, const uint8_t* table);
