#pragma once
// Finding files: file masks, the folder walks, the search for a file in the usual places of the
// installation and the system, and file-name checks.

#include <functional>
#include <string>
#include <string_view>

#include "classlib/string_list.h"

namespace rtl {

// A file mask as the system's folder search reads it: "*" any run of characters, "?" one character, case
// ignored; a mask ending in ".*" also matches names without any extension ("*.*" matches everything).
bool MatchesFileMask(std::string_view mask, std::string_view name);

}  // namespace rtl
