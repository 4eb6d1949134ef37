// The words for a file that cannot be read, spelled once for every reader of every layer: the
// open, the image and shade-table readers and the two model readers give their reasons
// through PL_FileReason, so that one fault reads alike wherever it is met.
#pragma once

#include <cstdint>
#include <string>

// A kind of reason, and what it needs said (its detail).
enum class PL_FileFault : uint8_t {
  Unopened,     // detail: why the open failed ("missing", ...); without one "the file does not open"
  Missing,      // "missing"
  Folder,       // "a folder"
  Unreachable,  // detail: the system's reason: "not reachable (Input/output error)"
  Unreadable,   // detail: the system's reason, or none: "not readable (Permission denied)", "not readable"
  Empty,        // "empty"
  Truncated,    // detail: the byte the file ends at: "truncated at byte 300"
  NotA,         // detail: what the file is not: "not a model file", "not a PCX image"
  Damaged,      // detail: what in it cannot be read: "damaged: chunk 0x1000 at byte 14 ..."
  NoRoom,       // detail: what memory could not be had for: "no room for the image"
};

std::string PL_FileReason(PL_FileFault fault, const std::string& detail = "");
