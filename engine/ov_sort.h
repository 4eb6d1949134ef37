// Depth sorts of the frame's queued triangles: stable least-significant-byte radix sorts
// of OV_SortKeys into OV_SortOrder, farthest (largest unsigned key) first, equal keys in
// queue order.
#pragma once

#include <cstdint>

// Sorts entries 0..count-1 on the low 16 bits of their keys. count <= 0 leaves
// OV_SortOrder as it was; a count above OV_MaxPolygons is cut to it.
void OV_DepthSort16(int32_t count);
// The same on all 32 bits.
void OV_DepthSort32(int32_t count);
// The render lists' choice: the 16-bit sort when the current camera's far distance is
// below 65536 (also when there is no current camera), else the 32-bit one.
void OV_DepthSort(int32_t count);
