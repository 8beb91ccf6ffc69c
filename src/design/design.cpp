#include "design/design.h"

#include "design/board_units.h"
#include "design/layer_hash.h"
#include "design/layer_set.h"
#include "design/pcb_api.h"
#include "design/recent_expressions.h"

namespace design {

// The factory objects are made on first use; the unit digits are read now, and the host side gets the
// hooks that make and free the filter-expression lists.
void Initialize() {
  LoadFractionalDigits();
  CreateExpressionListsProc = CreateExpressionLists;
  FreeExpressionListsProc = FreeExpressionLists;
  // The board editor's exports are looked up by the first proxy call: most starts never call one, and
  // looking up every name costs more than the rest of this start together.
  ForgetPcbApi();
}

void Finalize() {
  CreateExpressionListsProc = nullptr;
  FreeExpressionListsProc = nullptr;
  FinalizeLayerSets();
  FinalizeLayerUtils();
}

}  // namespace design
