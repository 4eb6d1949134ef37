#include "engine/ov_sort.h"

#include <cstring>

#include "engine/ov_model.h"
#include "engine/ov_state.h"

namespace {

// One counter table per key byte; cleared at the start of every sort.
int32_t counters[4][256];

// Counts must stay within the arrays OV_Init allocated.
int32_t ClampCount(int32_t count) {
  if (!OV_SortKeys || !OV_SortOrder || !OV_SortTempA || !OV_SortTempB) return 0;
  return count > OV_MaxPolygons ? OV_MaxPolygons : count;
}

template <int bytes>
void Sort(int32_t count) {
  count = ClampCount(count);
  if (count <= 0) return;
  std::memset(counters, 0, sizeof counters);
  const uint32_t* keys = reinterpret_cast<const uint32_t*>(OV_SortKeys);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t k = keys[i];
    for (int b = 0; b < bytes; ++b) ++counters[b][(k >> (8 * b)) & 0xFF];
  }
  // A byte that every key shares leaves the order as it is: its pass is skipped.
  int passes[4];
  int n = 0;
  for (int b = 0; b < bytes; ++b) {
    if (counters[b][(keys[0] >> (8 * b)) & 0xFF] == count) continue;
    passes[n++] = b;
    // Start positions for a descending order: value 255 first, value 0 last.
    int32_t total = count;
    for (int value = 0; value < 256; ++value) {
      total -= counters[b][value];
      counters[b][value] = total;
    }
  }
  if (n == 0) {
    for (int32_t i = 0; i < count; ++i) OV_SortOrder[i] = i;
    return;
  }
  // The first pass from queue order; then alternate, the last pass landing in OV_SortOrder.
  const int32_t* from = nullptr;
  for (int p = 0; p < n; ++p) {
    int32_t* to = (p == n - 1) ? OV_SortOrder : (p % 2 == 0 ? OV_SortTempA : OV_SortTempB);
    const int shift = 8 * passes[p];
    int32_t* start = counters[passes[p]];
    if (!from) {
      for (int32_t i = 0; i < count; ++i) to[start[(keys[i] >> shift) & 0xFF]++] = i;
    } else {
      for (int32_t i = 0; i < count; ++i) {
        const int32_t index = from[i];
        to[start[(keys[index] >> shift) & 0xFF]++] = index;
      }
    }
    from = to;
  }
}

}  // namespace

void OV_DepthSort16(int32_t count) { Sort<2>(count); }
void OV_DepthSort32(int32_t count) { Sort<4>(count); }

void OV_DepthSort(int32_t count) {
  // Without a camera the default far distance (65535) applies: the 16-bit sort.
  if (!OV_CurrentCamera || static_cast<double>(OV_CurrentCamera->farClip) < 65536.0)
    OV_DepthSort16(count);
  else
    OV_DepthSort32(count);
}
