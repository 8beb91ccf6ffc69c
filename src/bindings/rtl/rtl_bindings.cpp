#include "bindings/rtl/rtl_bindings.h"

#include <cmath>

#include "bindings/table.h"
#include "classlib/string_list.h"
#include "rtl/bus_string.h"
#include "rtl/colors.h"
#include "rtl/device_routines.h"
#include "rtl/file_utils.h"
#include "rtl/host_modules.h"
#include "rtl/message_dialogs.h"
#include "rtl/number_format.h"
#include "rtl/parameter_list.h"
#include "rtl/pdf_documents.h"
#include "rtl/progress.h"
#include "rtl/string_utils.h"
#include "rtl/system_utils.h"
#include "rtl/tool_locators.h"
#include "rtl/web_addresses.h"
#include "rtl/wild_card.h"

namespace bindings {

void RegisterRtlBindings() {
  using classlib::TStringList;
  using classlib::TStrings;
#include "bindings/rtl/number_format.def"
#include "bindings/rtl/string_utils.def"
#include "bindings/rtl/host_modules.def"
#include "bindings/rtl/host_services.def"
#include "bindings/rtl/files_and_system.def"
}

}  // namespace bindings
