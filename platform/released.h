// What becomes of an object of this layer that a program has released.
#pragma once

// Every object kind the layer hands out (DirectDraw objects and their surfaces, palettes,
// Direct3D objects, devices, viewports, materials and textures, DirectInput objects and their
// devices) is kept, dead, once the program has released it, so that a stale pointer to it fails
// safely (every call fails; a release answers 0) instead of touching freed memory. What a dead
// object held (pixels, input state, a device's batch) goes at once: only the object itself is
// kept, and only the 64 most recently released, so that a program that makes and frees objects
// all the time does not keep every one it ever made; an older one is freed only when nothing
// holds it any more (an interface still counted, an attachment). Burying an object twice keeps
// it once.
class PlReleased {
 public:
  virtual ~PlReleased() = default;
  // Whether something still reaches the dead object, so that freeing it would leave a pointer
  // behind.
  virtual bool StillHeld() const = 0;
};

void PL_Bury(PlReleased* object);
