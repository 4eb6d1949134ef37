/*
 * Locks Jix texture blocks for a render list: GetFirst locks each block at most once, reusing a
 * lock taken under another number, and stamps the number's slot with the list for Get's inline
 * path; UnlockAll releases every lock and advances the stamp, so all slots go stale at once.
 */
#include "render/ov_rasterblock.h"

#include <algorithm>

#include "jix95/jix.h"
#include "render/ov_renderlist.h"

bool OV_CoversARow(const OV_Triangle* tri) {
  // Shifting each 16.16 y gives its row; ys 0x38000 and 0x3C000 both give row 3, so no row is
  // covered.
  const int32_t r0 = tri->v[0].y >> 16, r1 = tri->v[1].y >> 16, r2 = tri->v[2].y >> 16;
  return std::min({r0, r1, r2}) != std::max({r0, r1, r2});
}

const OV_TexImage* OV_TextureLocks::GetFirst(int32_t number, jblock block) {
  if (!block) return nullptr;
  const bool numbered = number >= 0;
  if (numbered && static_cast<size_t>(number) >= slots_.size()) slots_.resize(static_cast<size_t>(number) + 1);
  // Another texture number may share the block: a second lock of it would fail.
  auto it = std::find_if(locked_.begin(), locked_.end(), [&](const Locked& l) { return l.block == block; });
  if (it == locked_.end()) {
    int32_t pitch = 0;
    uint8_t* pixels = jlockblock(block, &pitch);
    if (!pixels) return nullptr;
    locked_.push_back({block, {pixels, pitch, jblockwidth(block), jblockheight(block)}});
    it = locked_.end() - 1;
  }
  if (!numbered) return &it->image;
  Slot& s = slots_[static_cast<size_t>(number)];
  s = {list_, it->image};
  return &s.image;
}

void OV_TextureLocks::UnlockAll() {
  for (const Locked& l : locked_) junlockblock(l.block);
  locked_.clear();
  if (++list_ == 0) {  // a stamp comes round again: no slot may look filled
    slots_.clear();
    list_ = 1;
  }
}
