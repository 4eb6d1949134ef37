#include "engine/ov_whole_names.h"

#include <cstring>
#include <unordered_set>

const char* OV_InternWholeName(const std::string& whole) {
  // A set's elements never move, and none is ever removed.
  static std::unordered_set<std::string> pool;
  return pool.insert(whole).first->c_str();
}

const char* OV_SavedName(const char* held, const char* wholeName, size_t max) {
  if (!held || !wholeName) return held;
  // The reader cut the whole name to exactly max characters.
  const bool asRead = strnlen(held, max + 1) == max && std::strncmp(held, wholeName, max) == 0;
  return asRead ? wholeName : held;
}
