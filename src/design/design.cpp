#include "design/design.h"

#include "design/board_units.h"
#include "design/layer_hash.h"
#include "design/layer_set.h"

namespace design {

// The factory objects are made on first use; only the unit digits are read now.
void Initialize() { LoadFractionalDigits(); }

void Finalize() {
  FinalizeLayerSets();
  FinalizeLayerUtils();
}

}  // namespace design
