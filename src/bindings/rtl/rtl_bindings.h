#pragma once
// What scripts see of the host client layer: the host's interfaces with their methods, and the layer's
// routines.

#include <string>
#include <vector>

namespace bindings {

void RegisterRtlBindings();
// After the libraries that give some host methods a form of their own.
void RegisterHostInterfaces();

// "Interface.Method" of the host interface methods that have no script form (a window handle, raw memory
// or a callback among their parameters).
const std::vector<std::string>& HostMethodsLeftOut();

}  // namespace bindings
