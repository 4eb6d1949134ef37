/*
 * Writes the error log and the time-stamped trace log. Each line opens and closes its file, so
 * nothing stays buffered between writes.
 */
#include "platform/logs.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

const char* OV_ErrorLogName = nullptr;
uint8_t OV_ErrorFlags = 0;
uint8_t OV_DebugFlags = 0;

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

namespace {

__attribute__((format(printf, 1, 0))) void TraceLine(const char* format, va_list args) {
  FILE* f = std::fopen("jix95.log", "a");
  if (!f) return;
  // "HH:MM:SS " is nine characters, which with the terminator fits in 16.
  char stamp[16];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%H:%M:%S ", &local);
  std::fputs(stamp, f);
  std::vfprintf(f, format, args);
  std::fputc('\n', f);
  std::fclose(f);
}

}  // namespace

void OV_Trace(const char* format, ...) {
  // Each caller starts its own va_list, because TraceLine consumes the one it is given.
  if (!(OV_DebugFlags & 2)) return;
  va_list args;
  va_start(args, format);
  TraceLine(format, args);
  va_end(args);
}

void jlog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  TraceLine(format, args);
  va_end(args);
}
