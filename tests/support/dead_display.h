// An X display name that no server answers, as a DISPLAY left over from a remote session or a
// desktop that has gone.
#pragma once

#include <string>

namespace testutil {

// ":98", or the next number from there on which no X server listens (no lock file, nothing
// on its socket in the file system or the abstract namespace); empty when none is free.
std::string DeadXDisplay();

}  // namespace testutil
