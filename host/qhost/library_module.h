#pragma once
// The component-library module Cobbleton.so, loaded from the System folder as the host loads it, and joined
// to qhost's threads and windows so that its suppliers answer qhost's windows.

#include <memory>

#include "host/qhost/loaded_module.h"

namespace qhost {

// Raises classlib::Exception naming the file when it cannot be loaded.
std::unique_ptr<TLoadedModule> LoadLibraryModule();

}  // namespace qhost
