// The names of DirectDraw results, for the trace lines of failed DirectDraw calls.
#pragma once

#include <cstdint>

// The identifier of a DirectDraw result code, or "Unknown Error Code".
const char* jerrorname(int32_t code);
