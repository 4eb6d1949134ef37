/*
 * Each fault kind has one wording, with the detail put in where the kind takes one; Unopened and
 * Unreadable have words of their own for an empty detail.
 */
#include "platform/file_reasons.h"

std::string PL_FileReason(PL_FileFault fault, const std::string& detail) {
  switch (fault) {
    case PL_FileFault::Unopened:
      return detail.empty() ? "the file does not open" : detail;
    case PL_FileFault::Missing:
      return "missing";
    case PL_FileFault::Folder:
      return "a folder";
    case PL_FileFault::Unreachable:
      return "not reachable (" + detail + ")";
    case PL_FileFault::Unreadable:
      return detail.empty() ? "not readable" : "not readable (" + detail + ")";
    case PL_FileFault::Empty:
      return "empty";
    case PL_FileFault::Truncated:
      return "truncated at byte " + detail;
    case PL_FileFault::NotA:
      return "not " + detail;
    case PL_FileFault::Damaged:
      return "damaged: " + detail;
    case PL_FileFault::NoRoom:
      return "no room for " + detail;
  }
  // Reached only by a value outside the listed kinds, which a cast can make; the detail alone is
  // then the reason.
  return detail;
}

