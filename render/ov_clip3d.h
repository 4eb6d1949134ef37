// The software driver's 3D clipper and projection: outcodes in camera space, recursive
// clipping against the six planes of the view volume, projection of the new vertices.
#pragma once

#include <cstdint>

#include "engine/ov_outcode.h"
#include "engine/ov_records.h"
#include "render/ov_facepipe.h"

// Clips a, b, c against the plane of bit mask and every plane of a lower bit, handing
// each visible piece to OV_EmitTriangle. The inputs are not changed.
void OV_SoftClipTriangle(const OV_ScreenVertex* a, const OV_ScreenVertex* b, const OV_ScreenVertex* c, int32_t mask);
// The point where the edge from the inside vertex in to the outside vertex out crosses
// the plane of mask.
void OV_SoftClipEdge(int32_t mask, const OV_ScreenVertex* in, const OV_ScreenVertex* out, OV_ScreenVertex* result);
// A projected copy of src, clamped to the current viewport's rectangle widened by one
// pixel to the right and below.
void OV_SoftProjectVertex(OV_ScreenVertex* dst, const OV_ScreenVertex* src);
