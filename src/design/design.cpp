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
  // The board editor's exports, when it is loaded already; otherwise the first proxy call looks again.
  BindPcbApi();
}

void Finalize() {
  CreateExpressionListsProc = nullptr;
  FreeExpressionListsProc = nullptr;
  FinalizeLayerSets();
  FinalizeLayerUtils();
}

}  // namespace design
