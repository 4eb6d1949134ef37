// Names as the engine's tables and the archive compare them: ASCII letters without regard to
// case, whatever the locale.
#pragma once

#include <cstddef>

// Upper-cases ASCII a-z only; other bytes stay.
inline char OV_UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
// Compares two names ignoring the case of ASCII letters; `limit` bounds the second name,
// which may be a fixed-size field without a terminator.
bool OV_NamesEqual(const char* a, const char* b, size_t limit = static_cast<size_t>(-1));
// Upper-cases a string in place (ASCII a-z only).
void OV_UpperInPlace(char* s);
