#include "bindings/bindings.h"

#include "bindings/design/design_bindings.h"

namespace bindings {

void Initialize() { RegisterDesignBindings(); }

// Registrations stay until the engine's registries go.
void Finalize() {}

}  // namespace bindings
