#include "engine/ov_errorlog.h"

#include <cstdio>

#include "engine/ov_results.h"

const char* OV_ErrorLogName = nullptr;
uint8_t OV_ErrorFlags = 0;
uint8_t OV_DebugFlags = 0;
std::string OV_LoadFault;

const char* OV_ResultMessage(int code) {
  static const char* const messages[] = {
      "Generic Success message",        "Generic out of memory message",  "Generic read error message",
      "Generic write error message",    "Texture map not found in array", "Texture array is full",
      "Texture deleted successfully",   "Error loading the texture",      "Texture is already loaded",
      "Shadetable not found in array",  "Shadetable array is full",       "Shadetable deleted successfully",
      "Error loading the shadetable",   "Shadetable is already loaded",
  };
  if (code > 0 || code < -13) return nullptr;
  return messages[-code];
}

void OV_LogError(const char* message, const char* detail) {
  if (!OV_ErrorLogName) return;
  FILE* f = std::fopen(OV_ErrorLogName, "a");
  if (!f) return;
  if (detail)
    std::fprintf(f, "%s (%s)\n", message, detail);
  else
    std::fprintf(f, "%s\n", message);
  std::fclose(f);
}

void OV_LogResult(int code, const char* name) {
  const char* message = OV_ResultMessage(code);
  if (message) OV_LogError(message, name);
}
