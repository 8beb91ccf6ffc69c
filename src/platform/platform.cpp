#include "platform/platform.h"

#include "platform/registry_store.h"

namespace platform {

// The registry store is read on demand; there is nothing to prepare.
void Initialize() {}

void Finalize() { ClearRegistryCache(); }

}  // namespace platform
