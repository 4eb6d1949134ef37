// Texture images for the setups: a texture is a Jix block, locked while the rasterizers read
// its pixels. A triangle drawn alone locks its texture for itself; the render list keeps each
// texture it draws locked until the list ends, so that a frame locks a texture once however
// many of its triangles use it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ov_records.h"
#include "render/ov_raster.h"

// Whether the triangle covers a row: one that does not draws nothing and needs no texture.
bool OV_CoversARow(const OV_Triangle* tri);

// The blocks a render list has locked.
class OV_TextureLocks {
 public:
  // The image of texture `number`, whose block is `block`, locked at its first call in this
  // list (a texture's block cannot change while a list is drawn). Null when the lock fails:
  // that triangle draws nothing, the next one tries again.
  const OV_TexImage* Get(int32_t number, jblock block) {
    // Inline for the texture already locked in this list, as nearly every triangle's is.
    if (block && number >= 0 && static_cast<size_t>(number) < slots_.size()) {
      const Slot& s = slots_[static_cast<size_t>(number)];
      if (s.list == list_) return &s.image;
    }
    return GetFirst(number, block);
  }
  // Unlocks every block locked since the last call.
  void UnlockAll();

 private:
  const OV_TexImage* GetFirst(int32_t number, jblock block);
  struct Locked {
    jblock block;
    OV_TexImage image;
  };
  struct Slot {
    uint32_t list = 0;  // the list the slot was filled in
    OV_TexImage image{};
  };
  std::vector<Slot> slots_;  // by texture number: the fast way to a locked image
  std::vector<Locked> locked_;
  uint32_t list_ = 1;
};
