// What every fuzz target shares: the engine started as the programs start it, a private
// folder in which each input becomes a file, and the resets that keep memory flat from one
// input to the next.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Headless back end, main window, OV_Init, the software driver and its texture slots, the
// material table (512), the shade-table list (32) and the texture table (256), and a fresh
// folder for the inputs ($ORVANE_FUZZ_TMP, else /dev/shm, else the temporary folder), removed
// when the process ends. Takes LLVMFuzzerInitialize's arguments: crash files are written to
// the folder the run started in unless the command line names another place.
// With namedFiles, the folder also gets small valid files that models and objects may name:
// "WOOD.PCX" (8 x 4), "TILE.BLK" (4 x 4), "SHADE.TAB" (2 rows); texture sizes change how
// face coordinates are converted. Returns 0, as LLVMFuzzerInitialize does.
int Initialize(int* argc, char*** argv, bool namedFiles = false);

// The inputs' folder is the working folder while one of these lives, so that the names a
// file holds (textures, tables, objects) are looked up beside it, as the programs look them
// up in the user's folder.
class InFolder {
 public:
  InFolder();
  ~InFolder();
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  char back_[4096];
};

// Writes the input into the inputs' folder (the working folder) as `name`, replacing what was
// there, and returns name.
const char* WriteInput(const char* name, const uint8_t* data, size_t size);

// Empties the material, texture and shade-table tables and the camera list, freeing what the
// readers put there.
void ResetTables();

}  // namespace fuzz
