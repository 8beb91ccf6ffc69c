#include "bindings/bindings.h"

#include "bindings/classlib/classlib_bindings.h"
#include "bindings/design/design_bindings.h"
#include "bindings/fpga/fpga_bindings.h"
#include "bindings/rtl/rtl_bindings.h"
#include "bindings/table.h"
#include "script/registry.h"

namespace bindings {

const std::vector<std::string>& NamesRegisteredTwice() { return script::GlobalNamesRegisteredTwice(); }

namespace {
std::vector<TLeftOut>& LeftOut() {
  static std::vector<TLeftOut> names;
  return names;
}
}  // namespace

void NoteLeftOut(const char* Name, const char* Reason) { LeftOut().push_back({Name, Reason}); }

const std::vector<TLeftOut>& NamesLeftOut() { return LeftOut(); }

namespace {
// the last library, then the host's interfaces: the design library gives a few board-server methods a
// form of its own. Their thousand methods are registered when interfaces are first used (a script that
// meets no object starts without them); nothing registered or looked up after this line can tell the
// difference.
void RegisterFpgaAndInterfaces() {
  RegisterFpgaBindings();
  script::DeferInterfaceRegistrations(&RegisterHostInterfaces);
}
}  // namespace

// In dependency order: what a later library registers under a name taken keeps the first registration.
// Some 2,500 names, most of which a script never uses: each library registers when something first
// needs it (a script that calls the engine's own routines and the class library's starts without the
// rest), or when a later registration comes.
void Initialize() {
  script::DeferRegistrations({&RegisterSysUtilsBindings, &RegisterClassesBindings, &RegisterRtlBindings,
                              &RegisterDesignBindings, &RegisterFpgaAndInterfaces});
}

// Registrations stay until the engine's registries go; the left-out names go with this start (the next
// start's registrations note them again).
void Finalize() { std::vector<TLeftOut>().swap(LeftOut()); }

}  // namespace bindings
