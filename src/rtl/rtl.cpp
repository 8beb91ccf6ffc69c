#include "rtl/rtl.h"

#include "rtl/client.h"
#include "rtl/device_routines.h"
#include "rtl/host_api.h"
#include "rtl/message_dialogs.h"
#include "rtl/parameter_list.h"

namespace rtl {

void Initialize() {
  InitializeHostApi();    // the file-system and client exports of the host
  InitializeUtilities();  // the host's cursor exports
  InitializeClient();     // the host client
}

void Finalize() {
  FinalizeClient();
  FinalizeUtilities();
  FinalizeHostApi();
  ClearParameterCache();
  FreeProcessorCoreLists();
}

}  // namespace rtl
