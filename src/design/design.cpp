#include "design/design.h"

#include "design/layer_hash.h"
#include "design/layer_set.h"

namespace design {

// Nothing to bind yet: the factory objects are made on first use.
void Initialize() {}

void Finalize() {
  FinalizeLayerSets();
  FinalizeLayerUtils();
}

}  // namespace design
