// Linked into an editor built for the tests: its timer keeps time by the input script's steps
// from the start, before the entry point runs.
#include "support/stepped_timer.h"

namespace {
[[maybe_unused]] const bool g_stepped = (steppedtimer::Install(), true);
}  // namespace
