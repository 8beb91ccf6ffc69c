#pragma once
// TEMPORARY: the host layer's installation folders are not there yet (preference locations). Removed when
// they land; nothing here is meant to stay.

#include <string>

namespace rtl {

// The installation's system folder, with a trailing separator.
inline std::string SpecialFolder_QuorinSystem() { return {}; }
// The installation's software-platform library folder, with a trailing separator.
inline std::string SpecialFolder_QuorinLibrarySoftwarePlatform() { return {}; }

}  // namespace rtl
