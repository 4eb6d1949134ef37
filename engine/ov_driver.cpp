/*
 * Builds the start-up contents of the driver table at compile time and reports what each slot
 * holds. Each slot below OVGFX_FIRST_EMPTY_SLOT gets a handler of its own function type that calls
 * OV_UnsetProcedure; later slots start null. OVGFX_ResetDriver copies that table back, and
 * OVGFX_GetSlotState compares a slot with its start value to tell empty, default and installed
 * apart.
 */
#include "engine/ov_driver.h"

#include <cstdio>
#include <cstdlib>

[[noreturn]] void OV_UnsetProcedure() {
  std::fputs("OV ERROR: You tried to call a virtual procedure that hasn't been            initialized.\n", stdout);
  std::fflush(stdout);
  std::exit(1);
}

namespace {
// One default per slot, typed like the slot, so no slot is ever called through a
// pointer of another function type.
template <typename Result, typename... Args>
[[noreturn]] Result UnsetSlot(Args...) {
  OV_UnsetProcedure();
}

template <typename Fn>
struct DefaultFor;
template <typename Result, typename... Args>
struct DefaultFor<Result (*)(Args...)> {
  // Slots with the same signature share one instantiation; BeginDraw and EndDraw both start at
  // UnsetSlot<void>.
  static constexpr Result (*value)(Args...) = &UnsetSlot<Result, Args...>;
};

#define OVGFX_DEFAULT(slot, name, result, params, args) \
  constexpr decltype(OVGFX_DriverTable::name) kDefault##name =      \
      (slot) < OVGFX_FIRST_EMPTY_SLOT ? DefaultFor<decltype(OVGFX_DriverTable::name)>::value : nullptr;
OVGFX_SLOTS(OVGFX_DEFAULT)
#undef OVGFX_DEFAULT

constexpr OVGFX_DriverTable kInitialTable = {
#define OVGFX_INITIAL(slot, name, result, params, args) kDefault##name,
    OVGFX_SLOTS(OVGFX_INITIAL)
#undef OVGFX_INITIAL
};
}  // namespace

OVGFX_DriverTable OVGFX_Driver = kInitialTable;

void OVGFX_ResetDriver() { OVGFX_Driver = kInitialTable; }

OVGFX_SlotState OVGFX_GetSlotState(int slot) {
  switch (slot) {
#define OVGFX_STATE(n, name, result, params, args) \
  case n:                                          \
    if (!OVGFX_Driver.name) return OVGFX_SLOT_EMPTY; \
    return OVGFX_Driver.name == kDefault##name ? OVGFX_SLOT_DEFAULT : OVGFX_SLOT_SET;
    OVGFX_SLOTS(OVGFX_STATE)
#undef OVGFX_STATE
    default:
      // Slot numbers outside 0..33 report empty.
      return OVGFX_SLOT_EMPTY;
  }
}
