#include "platform/released.h"

#include <algorithm>
#include <cstddef>
#include <deque>

namespace {

constexpr size_t kKeptReleased = 64;

}  // namespace

void PL_Bury(PlReleased* object) {
  static auto& dead = *new std::deque<PlReleased*>;  // outlives the exit list, as the objects do
  if (std::find(dead.begin(), dead.end(), object) != dead.end()) return;
  dead.push_back(object);
  // One that something still holds stays listed: dropped from the list it would be lost.
  while (dead.size() > kKeptReleased) {
    const auto free = std::find_if(dead.begin(), dead.end(), [](const PlReleased* d) { return !d->StillHeld(); });
    if (free == dead.end()) break;
    PlReleased* old = *free;
    dead.erase(free);
    delete old;
  }
}
