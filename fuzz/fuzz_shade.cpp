// The shade-table file, loaded as the model reader loads the tables a model names.
#include <cstdint>
#include <cstdlib>

#include "engine/ov_shade.h"
#include "fuzz/fuzz_support.h"

namespace {
// Keeps the reads from being optimised away.
volatile uint32_t g_sink;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return fuzz::Initialize(argc, argv); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InFolder in;
  const char* path = fuzz::WriteInput("fuzz.tab", data, size);
  // The list is empty: whatever the bytes, the name is registered in slot 0.
  if (OV_LoadTable(path) != 0) std::abort();
  const OV_ShadeTable& t = OV_ShadeTables[0];
  if (t.rows < 0 || (t.rows > 0) != (t.data != nullptr)) std::abort();
  // Every row the table claims is there to be read.
  uint32_t sum = 0;
  for (int64_t i = 0; i < static_cast<int64_t>(t.rows) * 256; i += 97) sum += t.data[i];
  if (t.rows > 0) sum += t.data[static_cast<int64_t>(t.rows) * 256 - 1];
  g_sink = sum;
  OV_AllocTables(32);
  return 0;
}
