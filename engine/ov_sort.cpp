#include "engine/ov_sort.h"

#include <cstring>

#include "ddraw/ovglobal.h"
#include "engine/ov_model.h"

namespace {

// One counter table per key byte; cleared at the start of every sort.
int32_t counters[4][256];

// Counts must stay within the arrays OV_Init allocated.
int32_t ClampCount(int32_t count) {
  if (!OV_SortKeys || !OV_SortOrder || !OV_SortTempA || !OV_SortTempB) return 0;
  return count > OV_MaxPolygons ? OV_MaxPolygons : count;
}

void Sort(int32_t count, int bytes) {
  count = ClampCount(count);
  if (count <= 0) return;
  std::memset(counters, 0, sizeof counters);
  const uint32_t* keys = reinterpret_cast<const uint32_t*>(OV_SortKeys);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t k = keys[i];
    for (int b = 0; b < bytes; ++b) ++counters[b][(k >> (8 * b)) & 0xFF];
  }
  // Start positions for a descending order: value 255 first, value 0 last.
  for (int b = 0; b < bytes; ++b) {
    int32_t total = count;
    for (int value = 0; value < 256; ++value) {
      total -= counters[b][value];
      counters[b][value] = total;
    }
  }
  // Byte 0 from queue order into A; then alternate, the last pass landing in OV_SortOrder.
  for (int32_t i = 0; i < count; ++i) OV_SortTempA[counters[0][keys[i] & 0xFF]++] = i;
  int32_t* from = OV_SortTempA;
  for (int b = 1; b < bytes; ++b) {
    int32_t* to = (b == bytes - 1) ? OV_SortOrder : (from == OV_SortTempA ? OV_SortTempB : OV_SortTempA);
    const int shift = 8 * b;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t index = from[i];
      to[counters[b][(keys[index] >> shift) & 0xFF]++] = index;
    }
    from = to;
  }
}

}  // namespace

void OV_DepthSort16(int32_t count) { Sort(count, 2); }
void OV_DepthSort32(int32_t count) { Sort(count, 4); }

void OV_DepthSort(int32_t count) {
  // Without a camera the default far distance (65535) applies: the 16-bit sort.
  if (!OV_CurrentCamera || static_cast<double>(OV_CurrentCamera->farClip) < 65536.0)
    OV_DepthSort16(count);
  else
    OV_DepthSort32(count);
}
