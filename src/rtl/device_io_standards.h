#pragma once
// The device library's two tables of I/O standards, indexed by TDeviceIOStandardType: the name a person
// reads and the name constraint files and tool options use.

#include <string>

#include "rtl/device_interfaces.h"

namespace rtl {

// Empty for a value outside the table.
std::string IOStandardDisplayName(TDeviceIOStandardType Standard);
std::string IOStandardParamName(TDeviceIOStandardType Standard);

}  // namespace rtl
