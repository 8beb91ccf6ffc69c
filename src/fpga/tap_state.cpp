/*
 * Models the JTAG TAP controller with two tables indexed by TTapState value: one gives each
 * state's name, the other its successor for either TMS level. Both depend on the enum's order, so
 * a reordered state must move in each.
 */
#include "fpga/tap_state.h"

#include "classlib/sysutils.h"

namespace fpga {

using namespace rtl;

const char* const cTapStateNames[cTapStateCount] = {
    "UNDEFINED", "RESET",    "IDLE",     "DRSELECT", "DRCAPTURE", "DRSHIFT", "DREXIT1", "DRPAUSE", "DREXIT2",
    "DRUPDATE",  "IRSELECT", "IRCAPTURE", "IRSHIFT", "IREXIT1",   "IRPAUSE", "IREXIT2", "IRUPDATE"};

// Holding TMS high leads from any defined state to RESET within five clocks, as from SHIFT_DR
// through EXIT1_DR, UPDATE_DR, SELECT_DR and SELECT_IR.
TTapState NextTapState(int32_t State, bool TMS) {
  // {TMS low, TMS high} for each state, per the IEEE 1149.1 diagram.
  static constexpr TTapState next[cTapStateCount][2] = {
      {TapState_Undefined, TapState_Undefined},
      {RUN_TEST_IDLE, TEST_LOGIC_RESET},
      {RUN_TEST_IDLE, SELECT_DR},
      {CAPTURE_DR, SELECT_IR},
      {SHIFT_DR, EXIT1_DR},
      {SHIFT_DR, EXIT1_DR},
      {PAUSE_DR, UPDATE_DR},
      {PAUSE_DR, EXIT2_DR},
      {SHIFT_DR, UPDATE_DR},
      {RUN_TEST_IDLE, SELECT_DR},
      {CAPTURE_IR, TEST_LOGIC_RESET},
      {SHIFT_IR, EXIT1_IR},
      {SHIFT_IR, EXIT1_IR},
      {PAUSE_IR, UPDATE_IR},
      {PAUSE_IR, EXIT2_IR},
      {SHIFT_IR, UPDATE_IR},
      {RUN_TEST_IDLE, SELECT_DR},
  };
  // State arrives as a plain integer, so the range is checked before it indexes the table.
  if (State < 0 || State >= cTapStateCount) return TapState_Undefined;
  return next[State][TMS ? 1 : 0];
}

TTapState TapStateFromName(std::string_view Name) {
  for (int i = 0; i < cTapStateCount; ++i)
    if (classlib::SameText(Name, cTapStateNames[i])) return static_cast<TTapState>(i);
  return TapState_Undefined;
}

bool IsStableTapState(int32_t State) {
  return State == TEST_LOGIC_RESET || State == RUN_TEST_IDLE || State == PAUSE_DR || State == PAUSE_IR;
}

}  // namespace fpga
