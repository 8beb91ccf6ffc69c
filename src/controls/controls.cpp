/*
 * Brings up the library's shared parts and takes them down in reverse order; the symbol cache is
 * emptied last, and the colours have no undo step.
 */
#include "controls/controls.h"

#include "controls/alpha_image.h"
#include "controls/look.h"
#include "controls/server_dialog.h"
#include "controls/smooth_text.h"
#include "controls/sys_color_listener.h"

namespace controls {

void Initialize() {
  UpdateXPColors();
  RegisterPictureFormats();
  InitializeDialogBases();
  InstallSysColorListener();
}

void Finalize() {
  RemoveSysColorListener();
  FinalizeDialogBases();
  UnregisterPictureFormats();
  SmoothSymbolCache().Clear();
}

}  // namespace controls
