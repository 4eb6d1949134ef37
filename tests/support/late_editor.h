// The editors built with their timer held up (support/late_timer.h) or kept by the script's
// steps (support/stepped_timer.h), each set up in a folder of its own under the editor's own
// name, beside the GUI archive it reads from its folder.
#pragma once

#include <string>

#include "support/test_util.h"

namespace latetimer {

// The folder in `dir` that holds the `kind` ("late", "stepped") build of `editor` ("mapface",
// "tintbox").
std::string EditorFolder(const testutil::TempDir& dir, const char* editor, const char* kind = "late");

}  // namespace latetimer
