#pragma once
// The TAP controller's states as serial-vector files name them, and its next-state function.

#include <cstdint>
#include <string_view>

#include "rtl/device_interfaces.h"

namespace fpga {

using rtl::TTapState;

inline constexpr int cTapStateCount = 17;
// "UNDEFINED", "RESET", "IDLE", "DRSELECT", ... in the order of TTapState.
extern const char* const cTapStateNames[cTapStateCount];

// The state one TCK with the TMS level leads to; TapState_Undefined for an undefined or unknown state.
TTapState NextTapState(int32_t State, bool TMS);
// The first state whose name equals Name, case ignored; TapState_Undefined when none does.
TTapState TapStateFromName(std::string_view Name);
// RESET, IDLE, DRPAUSE and IRPAUSE.
bool IsStableTapState(int32_t State);

}  // namespace fpga
