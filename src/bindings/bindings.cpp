#include "bindings/bindings.h"

#include "bindings/design/design_bindings.h"
#include "bindings/fpga/fpga_bindings.h"
#include "bindings/table.h"

namespace bindings {

namespace {
std::vector<std::string>& Twice() {
  static std::vector<std::string> names;
  return names;
}
}  // namespace

void NoteTwice(const std::string& Name, const void* Registered) {
  if (!Registered) Twice().push_back(Name);
}

const std::vector<std::string>& NamesRegisteredTwice() { return Twice(); }

void Initialize() {
  RegisterDesignBindings();
  RegisterFpgaBindings();
}

// Registrations stay until the engine's registries go.
void Finalize() { Twice().clear(); }

}  // namespace bindings
