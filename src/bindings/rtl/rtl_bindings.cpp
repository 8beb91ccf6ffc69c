#include "bindings/rtl/rtl_bindings.h"

#include <cmath>

#include "bindings/table.h"
#include "classlib/file_sysutils.h"
#include "classlib/string_list.h"
#include "rtl/bus_string.h"
#include "rtl/colors.h"
#include "rtl/device_routines.h"
#include "rtl/fast_string_list.h"
#include "rtl/file_lock.h"
#include "rtl/file_utils.h"
#include "rtl/folders.h"
#include "rtl/hash_string_list.h"
#include "rtl/host_modules.h"
#include "rtl/message_dialogs.h"
#include "rtl/navigation.h"
#include "rtl/notifications.h"
#include "rtl/number_format.h"
#include "rtl/parameter_list.h"
#include "rtl/pdf_documents.h"
#include "rtl/progress.h"
#include "rtl/string_utils.h"
#include "rtl/system_utils.h"
#include "rtl/tool_locators.h"
#include "rtl/vfs_stream.h"
#include "rtl/web_addresses.h"
#include "rtl/wild_card.h"
#include "rtl/xceed_zip.h"

namespace bindings {

namespace {

// A new counted object as the script holds it: through the interface it answers.
template <class I, class T>
classlib::IPtr<I> Counted(const classlib::IPtr<T>& object) {
  return classlib::IPtr<I>(static_cast<I*>(object.Get()));
}

}  // namespace

void RegisterRtlBindings() {
  using classlib::TStringList;
  using classlib::TStrings;
  using rtl::TFastStringList;
  using rtl::THashStringList;
  using rtl::TParameter;
  using rtl::TParameterList;
  using rtl::TVFS_Stream;
  using rtl::TXCeedZip;
  using namespace rtl;  // the notification classes and their interfaces
  using classlib::IInterface;
  using classlib::MakeInterfaced;
#include "bindings/rtl/number_format.def"
#include "bindings/rtl/string_utils.def"
#include "bindings/rtl/host_modules.def"
#include "bindings/rtl/host_services.def"
#include "bindings/rtl/files_and_system.def"
#include "bindings/rtl/string_lists.def"
#include "bindings/rtl/folders.def"
#include "bindings/rtl/navigation.def"
#include "bindings/rtl/archives.def"
#include "bindings/rtl/vfs_stream.def"
#include "bindings/rtl/notifications.def"
}

}  // namespace bindings
