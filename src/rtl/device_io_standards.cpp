/*
 * Translates an I/O standard value into its display or parameter name through one static table.
 * Both lookups share a single bounds check, so an integer cast to the enum from elsewhere cannot
 * index past the table.
 */
#include "rtl/device_io_standards.h"

#include <iterator>

namespace rtl {

namespace {

struct TIOStandardNames {
  const char* Display;
  const char* Param;
};

// in the order of TDeviceIOStandardType
constexpr TIOStandardNames kNames[] = {
    {"LVTTL", "LVTTL"},
    {"LVCMOS 3.3V", "LVCMOS33"},
    {"LVCMOS 2.5V", "LVCMOS25"},
    {"LVCMOS 1.8V", "LVCMOS18"},
    {"LVCMOS 1.5V", "LVCMOS15"},
    {"PCI 33MHz 3.3V", "PCI33_3"},
    {"GTL", "GTL"},
    {"HSTL Class I", "HSTL_I"},
    {"SSTL 2.5V Class I", "SSTL2_I"},
    {"SSTL 3.3V Class I", "SSTL3_I"},
    {"LVDS 2.5V", "LVDS_25"},
    {"LVPECL 2.5V", "LVPECL_25"},
};
// Ties the table to the last enumerator named here: values 0 to 11 need 12 rows. Only the length
// is checked, so the row order must be kept by hand.
static_assert(std::size(kNames) == eIOStandard_LVPECL_25 + 1);

const TIOStandardNames* Names(TDeviceIOStandardType Standard) {
  const auto index = static_cast<int32_t>(Standard);
  return index >= 0 && index < static_cast<int32_t>(std::size(kNames)) ? &kNames[index] : nullptr;
}

}  // namespace

std::string IOStandardDisplayName(TDeviceIOStandardType Standard) {
  const TIOStandardNames* names = Names(Standard);
  return names ? names->Display : "";
}

std::string IOStandardParamName(TDeviceIOStandardType Standard) {
  const TIOStandardNames* names = Names(Standard);
  return names ? names->Param : "";
}

}  // namespace rtl
