#include "engine/ov_whole_names.h"

#include <cstring>
#include <unordered_map>

namespace {

struct Kept {
  std::string held;   // the record's text when the note was made
  std::string whole;  // the name it stands for
};

// By the address of the record's text. The text is compared too: a record renamed in place,
// or storage freed and reused behind the engine's back, no longer holds what was noted.
std::unordered_map<const char*, Kept>& Notes() {
  static std::unordered_map<const char*, Kept> notes;
  return notes;
}

const Kept* Valid(const char* held) {
  auto& notes = Notes();
  if (!held || notes.empty()) return nullptr;
  const auto it = notes.find(held);
  return (it != notes.end() && it->second.held == held) ? &it->second : nullptr;
}

}  // namespace

void OV_KeepWholeName(const char* held, const std::string& whole) {
  if (!held || Valid(held)) return;
  Notes()[held] = Kept{held, whole};
}

const char* OV_WholeName(const char* held) {
  const Kept* k = Valid(held);
  return k ? k->whole.c_str() : held;
}

void OV_ForgetWholeName(const char* held) {
  if (held && !Notes().empty()) Notes().erase(held);
}
