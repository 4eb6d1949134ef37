// The editors built with their timer held up (support/late_timer.h), each set up in a folder
// of its own under the editor's own name, beside the GUI archive it reads from its folder.
#pragma once

#include <string>

#include "support/test_util.h"

namespace latetimer {

// The folder in `dir` that holds the late build of `editor` ("mapface", "tintbox").
std::string EditorFolder(const testutil::TempDir& dir, const char* editor);

}  // namespace latetimer
