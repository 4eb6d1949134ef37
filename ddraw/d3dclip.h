// The Direct3D driver's clipper: a face that crosses the view volume is cut against the six
// planes (Direct3D's own clipping is off), one plane per recursion level, its vertex values
// interpolated along the cut edges; each piece that survives is projected, given its own
// facing test and material, and drawn or queued.
#pragma once

#include <cstdint>

#include "engine/ov_records.h"

// Clips a, b, c (in this winding) against the plane of bit mask and every plane of a lower
// bit (near 0x20, x > z 0x10, x < -z 0x08, y > z 0x04, y < -z 0x02, far 0x01). The
// inputs are not changed; at most 64 pieces come out.
void OV_D3D_ClipTriangle(OV_TransformedVertex* a, OV_TransformedVertex* b, OV_TransformedVertex* c, int32_t mask);
// The point where the edge from inside to outside meets the plane of mask, with the
// outcodes of the planes still to come and 0x80 (not yet projected).
void OV_D3D_ClipEdge(int32_t mask, OV_TransformedVertex* inside, OV_TransformedVertex* outside,
                     OV_TransformedVertex* result);
// A copy of source projected through the current viewport (not clamped), clip flags 0.
void OV_D3D_ProjectVertex(OV_TransformedVertex* result, OV_TransformedVertex* source);
