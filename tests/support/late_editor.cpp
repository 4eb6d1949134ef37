/*
 * Copies the `kind` build of an editor under its plain name, together with the GUI archive, from
 * the build's bin folder into a folder of its own inside the test's temporary folder, and returns
 * that folder.
 */
#include "support/late_editor.h"

#include <filesystem>

namespace latetimer {

std::string EditorFolder(const testutil::TempDir& dir, const char* editor, const char* kind) {
  const std::string bin = dir.file(std::string(kind) + "-bin");
  std::filesystem::create_directories(bin);
  const std::string from = ORVANE_BIN_DIR;
  std::filesystem::copy_file(from + "/" + kind + "_" + editor, bin + "/" + editor,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(from + "/guidata.ovb", bin + "/guidata.ovb",
                             std::filesystem::copy_options::overwrite_existing);
  return bin;
}

}  // namespace latetimer
