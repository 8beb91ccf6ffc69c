#include "bindings/rtl/rtl_bindings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bindings/rtl/console_app_wrapper.h"
#include "bindings/table.h"
#include "classlib/file_sysutils.h"
#include "classlib/string_list.h"
#include "rtl/bus_string.h"
#include "rtl/client.h"
#include "rtl/colors.h"
#include "rtl/device_routines.h"
#include "rtl/fast_string_list.h"
#include "rtl/file_lock.h"
#include "rtl/file_search.h"
#include "rtl/advanced_interface_list.h"
#include "rtl/file_utils.h"
#include "rtl/folders.h"
#include "rtl/hash_string_list.h"
#include "rtl/host_api.h"
#include "rtl/host_modules.h"
#include "rtl/message_dialogs.h"
#include "rtl/navigation.h"
#include "rtl/notifications.h"
#include "rtl/number_format.h"
#include "rtl/parameter_list.h"
#include "rtl/pdf_documents.h"
#include "rtl/progress.h"
#include "rtl/stream_adapter.h"
#include "rtl/string_utils.h"
#include "rtl/system_utils.h"
#include "rtl/tool_locators.h"
#include "rtl/vfs_stream.h"
#include "rtl/web_addresses.h"
#include "rtl/wild_card.h"
#include "rtl/workspace.h"
#include "rtl/xceed_zip.h"
#include "script/comp_wrapper.h"
#include "script/handle_table.h"

// The archive wrapper's status goes to scripts as a record object.
template <>
struct script::bind::IsScriptRecord<rtl::TXceedStatus> : std::true_type {};
// Times and dates go to scripts as records too.
template <>
struct script::bind::IsScriptRecord<rtl::TTimeRecord> : std::true_type {};
template <>
struct script::bind::IsScriptRecord<rtl::TDateRecord> : std::true_type {};

namespace bindings {

namespace {

// A new counted object as the script holds it: through the interface it answers.
template <class I, class T>
classlib::IPtr<I> Counted(const classlib::IPtr<T>& object) {
  return classlib::IPtr<I>(static_cast<I*>(object.Get()));
}

// A dialog kind as scripts pass it (mtWarning ... mtCustom); anything else is the custom kind.
classlib::TMsgDlgType DialogType(int32_t T) {
  return T >= classlib::mtWarning && T <= classlib::mtCustom ? static_cast<classlib::TMsgDlgType>(T) : classlib::mtCustom;
}

// nil as a script passes it: nothing, or an object or number that holds none.
bool IsNil(const script::Variant& V) {
  return V.IsEmpty() || V.IsNull() || ((V.IsInterface() || V.IsNumeric()) && !script::VarAssigned(V));
}

// A board unit as scripts pass it (cUnitMil ... cUnitM).
rtl::TMeasureUnit MeasureUnit(int32_t U) {
  if (U < rtl::cUnitMil || U > rtl::cUnitM) throw classlib::Exception("Unknown measure unit " + std::to_string(U));
  return static_cast<rtl::TMeasureUnit>(U);
}

// A library-identifier kind as scripts pass it (eLibIdentifierKind_Any ... _FullPath); anything else is Any.
rtl::TLibIdentifierKind LibIdentifierKind(int32_t K) {
  return K >= rtl::eLibIdentifierKind_Any && K <= rtl::eLibIdentifierKind_FullPath ? static_cast<rtl::TLibIdentifierKind>(K)
                                                                                 : rtl::eLibIdentifierKind_Any;
}

// A host record that a wrapper of the host's exports fills or reads: scripts do not hold one.
template <class T>
constexpr bool IsHostRecord = std::is_same_v<T, rtl::TVFSFileRec> || std::is_same_v<T, rtl::TVFSSearchRec> ||
                              std::is_same_v<T, rtl::TVFSFileAttributes> || std::is_same_v<T, rtl::TThumbnailSize> ||
                              std::is_same_v<T, rtl::TLogFont>;

template <class F>
struct THostWrapper;
template <class C, class R, class... A>
struct THostWrapper<R (C::*)(A...) const> {
  static constexpr bool Bindable =
      (script::bind::Bindable<A> && ...) && (std::is_void_v<R> || script::bind::Bindable<R>);
  static constexpr const char* Reason() {
    if ((IsHostRecord<std::remove_cvref_t<std::remove_pointer_t<std::decay_t<A>>>> || ...))
      return "works on a host record (file, search, file attributes, size or font)";
    if ((std::is_pointer_v<std::decay_t<A>> || ...)) return "reads or writes raw memory";
    return "takes a host stream handle or a code address (TVFS_Stream is the script's host stream)";
  }
};

// A wrapper of a host export under its own name, or its left-out line when a script cannot hand over its
// parameters.
template <class F>
void HostWrapper(const char* Name, F Wrapper) {
  // written by hand (host_calls.def): a script's work object need not support IThreadSynchronize
  for (std::string_view byHand : {"ClientAPI_CheckSynchronize", "ClientAPI_RemoveSynchronize"})
    if (byHand == Name) return;
  using TSignature = THostWrapper<decltype(&F::operator())>;
  if constexpr (TSignature::Bindable)
    script::bind::RoutineLine(Name, Wrapper);
  else
    NoteLeftOut(Name, TSignature::Reason());
}

// Every wrapper of the export list but those written by hand (host_calls.def), which come first.
void RegisterHostWrappers() {
  using namespace rtl;  // the list's types
#define QH_VALUE(Fam, Export, Wrapper, Ret, Neutral, Params, Args) HostWrapper(#Wrapper, [] Params { return rtl::Wrapper Args; });
#define QH_PROC(Fam, Export, Wrapper, Params, Args) HostWrapper(#Wrapper, [] Params { rtl::Wrapper Args; });
#define QH_TEXT(Fam, Export, Wrapper, Capacity, Params, Args) HostWrapper(#Wrapper, [] Params { return rtl::Wrapper Args; });
#define QH_INTF(Fam, Export, Wrapper, Intf) HostWrapper(#Wrapper, [] { return rtl::Wrapper(); });
#define QH_SPECIAL(Fam, Export, CType)
#include "rtl/host_api.def"
}

}  // namespace

void RegisterRtlBindings() {
  using classlib::TStringList;
  using classlib::TStrings;
  using rtl::TAdvancedInterfaceList;
  using rtl::TFastStringList;
  using rtl::THashStringList;
  using rtl::TParameter;
  using rtl::TParameterList;
  using rtl::TVFS_Stream;
  using rtl::TXCeedZip;
  using namespace rtl;  // the notification classes and their interfaces
  using classlib::IInterface;
  using classlib::MakeInterfaced;
  using script::Variant;
  // the host client layer's tables are one unit
  QB_UNIT(Rt_Util)
#include "bindings/rtl/number_format.def"
#include "bindings/rtl/string_utils.def"
#include "bindings/rtl/host_modules.def"
#include "bindings/rtl/host_services.def"
#include "bindings/rtl/host_calls.def"
  RegisterHostWrappers();
#include "bindings/rtl/file_search.def"
#include "bindings/rtl/files_and_time.def"
#include "bindings/rtl/workspace.def"
#include "bindings/rtl/design_data.def"
#include "bindings/rtl/bitmaps.def"
#include "bindings/rtl/files_and_system.def"
#include "bindings/rtl/string_lists.def"
#include "bindings/rtl/folders.def"
#include "bindings/rtl/navigation.def"
#include "bindings/rtl/archives.def"
#include "bindings/rtl/vfs_stream.def"
#include "bindings/rtl/notifications.def"
  // The archive wrapper's reports: a script routine (Sender, Status) linked as an event receives the
  // status as a record of its own.
  script::bind::TRecordBinding<rtl::TXceedStatus>("TXceedStatus")
      .Field("ReportType", &rtl::TXceedStatus::ReportType)
      .Field("ZipFileName", &rtl::TXceedStatus::ZipFileName)
      .Field("CurrentFile", &rtl::TXceedStatus::CurrentFile)
      .Field("Percent", &rtl::TXceedStatus::Percent)
      .Field("FilesProcessed", &rtl::TXceedStatus::FilesProcessed)
      .Field("Result", &rtl::TXceedStatus::Result);
  script::bind::TRecordBinding<TTimeRecord>("TTimeRecord")
      .Field("Hour", &TTimeRecord::Hour)
      .Field("Minute", &TTimeRecord::Minute)
      .Field("Second", &TTimeRecord::Second)
      .Field("MSec", &TTimeRecord::MSec);
  script::bind::TRecordBinding<TDateRecord>("TDateRecord")
      .Field("Year", &TDateRecord::Year)
      .Field("Month", &TDateRecord::Month)
      .Field("Day", &TDateRecord::Day);
  script::bind::RegisterEvent<TXCeedZip>("OnGlobalStatus", &TXCeedZip::OnGlobalStatus);
  script::bind::RegisterEvent<TXCeedZip>("OnProcessCompleted", &TXCeedZip::OnProcessCompleted);
}

}  // namespace bindings
