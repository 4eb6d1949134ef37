// The OVB archive: the directory read when the archive is selected, then every listed entry
// found again and read in place, and entries of the kinds the editors keep there (font,
// images, shade tables) loaded through their readers from inside the archive.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ov_driver.h"
#include "engine/ov_shade.h"
#include "engine/ov_texture.h"
#include "fuzz/fuzz_support.h"
#include "jix95/jix.h"
#include "shell/ov_archive.h"

namespace {
// Each entry reopens the archive: enough entries to reach every kind, few enough to stay fast.
constexpr size_t kMaxReads = 24;

bool EndsWith(const std::string& s, const char* tail) {
  const std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return fuzz::Initialize(argc, argv); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InFolder in;
  // Selecting an archive whose header is cut short ends the program: that is its answer.
  if (size < static_cast<size_t>(OV_ARCHIVE_HEADER_SIZE)) return 0;
  const char* path = fuzz::WriteInput("fuzz.ovb", data, size);
  OV_SetArchive(path);
  std::vector<std::string> names;
  for (const OV_ArchiveEntry* e = OV_ArchiveDirectory ? OV_ArchiveDirectory->next : nullptr; e; e = e->next) {
    // The directory lists nothing that is not wholly inside the file.
    if (e->offset < OV_ARCHIVE_HEADER_SIZE || e->size < 0 || e->offset + e->size > static_cast<int64_t>(size))
      std::abort();
    if (names.size() < kMaxReads) names.push_back(e->name);
  }
  // A failed password test refuses every entry, and ends the program in the loaders.
  const bool open = OV_CheckArchivePassword(OV_ArchivePassword) != 0;
  std::vector<uint8_t> buffer;
  for (const std::string& name : names) {
    int64_t length = -1;
    const OV_OpenStatus status = OV_OpenArchiveAware(name.c_str(), &length);
    if (status != OV_OPEN_OK) continue;
    buffer.resize(static_cast<size_t>(length));
    if (std::fread(buffer.data(), 1, buffer.size(), OV_ArchiveFile) != buffer.size()) std::abort();
    OV_CloseArchiveFile();
    if (!open) continue;
    if (EndsWith(name, ".JFN")) {
      std::free(jloadfont(name.c_str()));
    } else if (EndsWith(name, ".TAB")) {
      OV_LoadTable(name.c_str());
    } else if (OV_ImageType(name.c_str()) != OV_IMAGE_UNKNOWN) {
      OVGFX_LoadTexture(name.c_str());
    }
  }
  OV_SetArchive(nullptr);
  OV_AllocTables(32);
  OVGFX_AllocTextures(256);
  return 0;
}
