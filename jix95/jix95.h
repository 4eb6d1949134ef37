// The trace log and the names of DirectDraw results.
#pragma once

#include <cstdint>

// Appends one line to "jix95.log": the local time as "%H:%M:%S ", the formatted text and a
// line feed. The file is opened and closed per line; a file that cannot be opened drops it.
// Outside text must travel as an argument of "%s", never as the format.
void jlog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The identifier of a DirectDraw result code, or "Unknown Error Code".
const char* jerrorname(int32_t code);
