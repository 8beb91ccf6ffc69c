#pragma once
// Registers with the script engine what scripts see of the libraries below the module that need no Qt
// (the class library, the host client layer, the design-data library, the FPGA library's debugger bases).
// Called after the libraries it binds have started; a name registered twice keeps its first registration.

#include <string>
#include <vector>

namespace bindings {

void Initialize();
void Finalize();

// The global names that were registered a second time and kept their first registration.
const std::vector<std::string>& NamesRegisteredTwice();

// The names that have no script form (Class.Member for a member), each with the reason, in registration
// order; complete once every registration ran.
struct TLeftOut {
  std::string Name, Reason;
};
const std::vector<TLeftOut>& NamesLeftOut();

}  // namespace bindings
