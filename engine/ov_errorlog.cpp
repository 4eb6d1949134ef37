/*
 * Turns engine result codes 0 down to -13 into fixed message texts and hands them, with an item
 * name, to the platform error log; it also defines the shared load-fault text.
 */
#include "engine/ov_errorlog.h"

#include "engine/ov_results.h"

std::string OV_LoadFault;

const char* OV_ResultMessage(int code) {
  static const char* const messages[] = {
      "Generic Success message",        "Generic out of memory message",  "Generic read error message",
      "Generic write error message",    "Texture map not found in array", "Texture array is full",
      "Texture deleted successfully",   "Error loading the texture",      "Texture is already loaded",
      "Shadetable not found in array",  "Shadetable array is full",       "Shadetable deleted successfully",
      "Error loading the shadetable",   "Shadetable is already loaded",
  };
  // Codes outside 0..-13 have no text; -code indexes the table, so -7 gives "Error loading the
  // texture".
  if (code > 0 || code < -13) return nullptr;
  return messages[-code];
}

void OV_LogResult(int code, const char* name) {
  const char* message = OV_ResultMessage(code);
  // Codes without a text log nothing.
  if (message) OV_LogError(message, name);
}
