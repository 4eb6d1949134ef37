// Linked into an editor built for the tests: its timer is held up from the start, as on a
// busy machine, before the entry point runs.
#include "support/late_timer.h"

namespace {
[[maybe_unused]] const bool g_late = (latetimer::Install(), true);
}  // namespace
