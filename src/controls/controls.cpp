#include "controls/controls.h"

#include "controls/alpha_image.h"
#include "controls/look.h"
#include "controls/server_dialog.h"
#include "controls/smooth_text.h"

namespace controls {

void Initialize() {
  UpdateXPColors();
  RegisterPictureFormats();
  InitializeDialogBases();
}

void Finalize() {
  FinalizeDialogBases();
  UnregisterPictureFormats();
  SmoothSymbolCache().Clear();
}

}  // namespace controls
