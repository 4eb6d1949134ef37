/*
 * Keeps the global shade-table list and loads tables from files, which may sit inside an archive.
 * The list is a fixed array of slots in which a null name marks a free slot, and OV_AllocTables
 * must size it before any add. A load upper-cases the name, refuses duplicates, and reads the
 * header and then the rows. On a failed read it still registers the name without rows and leaves
 * the reason in OV_LoadFault. Each slot owns its name and data until OV_FreeTables.
 */
#include "engine/ov_shade.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/ov_errorlog.h"
#include "engine/ov_fatal.h"
#include "engine/ov_material.h"
#include "engine/ov_results.h"
#include "platform/file_reasons.h"
#include "shell/ov_archive.h"
#include "shell/ov_names.h"

OV_ShadeTable* OV_ShadeTables = nullptr;
int32_t OV_MaxShadeTables = 0;

int32_t OV_NeutralShade(int32_t rows, const uint8_t* data) {
  if (!data) return OV_NO_NEUTRAL_SHADE;
  // Row numbers are taken from the integer part of a shade's low byte, so rows beyond 255
  // are never reached as plain rows.
  const int32_t reachable = rows < 256 ? rows : 256;
  for (int32_t k = 0; k < reachable; ++k) {
    const uint8_t* row = data + static_cast<size_t>(k) * 256;
    int i = 0;
    while (i < 256 && row[i] == i) ++i;
    // The row number goes into the integer part of a 16.16 shade; for example, row 3 gives 196608.
    if (i == 256) return k << 16;
  }
  return OV_NO_NEUTRAL_SHADE;
}

void OV_AllocTables(int32_t n) {
  // Freeing first means a second call releases every old table, not just the array.
  if (OV_ShadeTables) OV_FreeTables();
  if (n <= 0) return;
  OV_ShadeTables = static_cast<OV_ShadeTable*>(std::calloc(static_cast<size_t>(n), sizeof(OV_ShadeTable)));
  // If calloc fails, OV_MaxShadeTables stays 0, so every later add returns OV_TABLE_LIST_FULL.
  if (!OV_ShadeTables) return;
  OV_MaxShadeTables = n;
  // Zero would read as row 0, which is a neutral shade, so empty slots get the marker instead.
  for (int32_t i = 0; i < n; ++i) OV_ShadeTables[i].neutralShade = OV_NO_NEUTRAL_SHADE;
}

void OV_FreeTables() {
  for (int32_t i = 0; i < OV_MaxShadeTables; ++i) {
    OV_ShadeTable& t = OV_ShadeTables[i];
    if (!t.name) continue;
    std::free(t.name);
    std::free(t.data);
    t.name = nullptr;
    t.data = nullptr;
  }
  std::free(OV_ShadeTables);
  OV_ShadeTables = nullptr;
  OV_MaxShadeTables = 0;
}

int OV_AddTable(const char* name, int32_t value, int32_t rows, uint8_t* data) {
  // A null name would leave the slot looking free, so it is refused.
  if (!name) return OV_TABLE_LIST_FULL;
  for (int32_t i = 0; i < OV_MaxShadeTables; ++i) {
    OV_ShadeTable& t = OV_ShadeTables[i];
    if (t.name) continue;
    t.name = strdup(name);
    if (!t.name) return OV_OUT_OF_MEMORY;
    t.value = value;
    // Without data the row count is forced to 0, so no reader walks a missing array.
    t.rows = data ? rows : 0;
    t.data = data;
    t.neutralShade = OV_NeutralShade(t.rows, data);
    return i;
  }
  return OV_TABLE_LIST_FULL;
}

int OV_FindTable(const char* name) {
  if (!name) return OV_TABLE_NOT_FOUND;
  for (int32_t i = 0; i < OV_MaxShadeTables; ++i)
    if (OV_ShadeTables[i].name && OV_NamesEqual(name, OV_ShadeTables[i].name)) return i;
  return OV_TABLE_NOT_FOUND;
}

int OV_FindTable(char* name) {
  if (!name) return OV_TABLE_NOT_FOUND;
  // The caller's buffer stays upper-cased after the call.
  OV_UpperInPlace(name);
  return OV_FindTable(static_cast<const char*>(name));
}

namespace {

int32_t ReadI32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Registers a name whose rows could not be read, and why: the entry exists, without rows or
// data.
int AddNameOnly(const char* name, bool damaged, const std::string& fault) {
  // The fault is recorded in every case. It is logged only for a damaged file, and only when bit 0
  // of OV_ErrorFlags is set.
  OV_LoadFault = fault;
  if (damaged && (OV_ErrorFlags & 1)) OV_LogResult(OV_TABLE_LOAD_ERROR, name);
  // The entry takes a slot, so a later load of the same name returns OV_TABLE_ALREADY_LOADED.
  return OV_AddTable(name, 0, 0, nullptr);
}

}  // namespace

int OV_LoadTable(const char* name) {
  // Clearing here means a successful load leaves no fault from an earlier one.
  OV_LoadFault.clear();
  if (!name) return OV_TABLE_NOT_FOUND;
  std::string upper(name);
  OV_UpperInPlace(upper.data());
  if (OV_FindTable(upper.c_str()) >= 0) return OV_TABLE_ALREADY_LOADED;

  int64_t size = 0;
  const OV_OpenStatus status = OV_OpenArchiveAware(upper.c_str(), &size);
  if (status == OV_OPEN_BAD_PASSWORD) OV_FatalError("Incorrect password", "OV_LoadTable");
  // A file that cannot be opened is not counted as damaged, so nothing is logged for it.
  if (status != OV_OPEN_OK) return AddNameOnly(upper.c_str(), false, OV_OpenFailure(upper.c_str()));

  const std::string truncated =
      size == 0 ? PL_FileReason(PL_FileFault::Empty) : PL_FileReason(PL_FileFault::Truncated, std::to_string(size));
  uint8_t header[8];
  if (size < 8 || std::fread(header, 1, 8, OV_ArchiveFile) != 8) {
    OV_CloseArchiveFile();
    return AddNameOnly(upper.c_str(), true, truncated);
  }
  const int32_t value = ReadI32(header);
  const int32_t rows = ReadI32(header + 4);
  // The rows must all be in the file: a negative count, or one past the end, is refused
  // before anything is allocated, so no row is left undefined.
  if (rows < 0 || static_cast<int64_t>(rows) * 256 > size - 8) {
    OV_CloseArchiveFile();
    return AddNameOnly(upper.c_str(), true, rows < 0 ? PL_FileReason(PL_FileFault::NotA, "a shade table (a negative row count)") : truncated);
  }
  const size_t bytes = static_cast<size_t>(rows) * 256;
  uint8_t* data = nullptr;
  // With zero rows nothing is allocated, and the table is registered with null data.
  if (bytes > 0) {
    data = static_cast<uint8_t*>(std::malloc(bytes));
    if (!data || std::fread(data, 1, bytes, OV_ArchiveFile) != bytes) {
      // This is noted before the free so that the reason can tell an allocation failure from a
      // short read.
      const bool room = data != nullptr;
      std::free(data);
      OV_CloseArchiveFile();
      return AddNameOnly(upper.c_str(), true, room ? truncated : PL_FileReason(PL_FileFault::NoRoom, "its rows"));
    }
  }
  OV_CloseArchiveFile();
  const int r = OV_AddTable(upper.c_str(), value, rows, data);
  // A failed OV_AddTable leaves the data with the caller, so it is freed here.
  if (r < 0) std::free(data);
  return r;
}

int OV_LoadTable(char* name) {
  if (!name) return OV_TABLE_NOT_FOUND;
  OV_UpperInPlace(name);
  return OV_LoadTable(static_cast<const char*>(name));
}

int OV_LoadOrFindTable(const char* name) {
  const int r = OV_LoadTable(name);
  // Only OV_TABLE_ALREADY_LOADED is turned into an index; every other result, errors included,
  // passes through.
  return r == OV_TABLE_ALREADY_LOADED ? OV_FindTable(name) : r;
}

uint8_t OV_ClosestColor(int32_t r, int32_t g, int32_t b, const uint8_t* palette) {
  // Each channel is cut to its low byte first, so 256 counts as 0.
  const int rr = static_cast<uint8_t>(r), gg = static_cast<uint8_t>(g), bb = static_cast<uint8_t>(b);
  // This starts above any possible distance (at most about 441.7), so entry 0 always becomes the
  // first best.
  float best = 33333.0f;
  int bestIndex = 0;
  for (int i = 0; i < 256; ++i) {
    const int dr = rr - palette[i * 3], dg = gg - palette[i * 3 + 1], db = bb - palette[i * 3 + 2];
    const float d = std::sqrt(static_cast<float>(dr * dr + dg * dg + db * db));
    // The strict comparison keeps the lowest index among entries that are equally near.
    if (d < best) {
      best = d;
      bestIndex = i;
    }
  }
  return static_cast<uint8_t>(bestIndex);
}
