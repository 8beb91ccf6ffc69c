#include "bindings/bindings.h"

#include "bindings/classlib/classlib_bindings.h"
#include "bindings/design/design_bindings.h"
#include "bindings/fpga/fpga_bindings.h"
#include "bindings/rtl/rtl_bindings.h"
#include "bindings/table.h"
#include "script/registry.h"

namespace bindings {

const std::vector<std::string>& NamesRegisteredTwice() { return script::GlobalNamesRegisteredTwice(); }

// In dependency order: what a later library registers under a name taken keeps the first registration.
void Initialize() {
  RegisterClasslibBindings();
  RegisterRtlBindings();
  RegisterDesignBindings();
  RegisterFpgaBindings();
  // the host's interfaces last: the design library gives a few board-server methods a form of its own.
  // Their thousand methods are registered when interfaces are first used (a script that meets no object
  // starts without them); nothing registered or looked up after this line can tell the difference.
  script::DeferInterfaceRegistrations(&RegisterHostInterfaces);
}

// Registrations stay until the engine's registries go.
void Finalize() {}

}  // namespace bindings
