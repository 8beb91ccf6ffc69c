#include "bindings/fpga/fpga_bindings.h"

#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "bindings/table.h"
#include "classlib/interfaces.h"
#include "classlib/string_list.h"
#include "fpga/actel_fpga.h"
#include "fpga/altera_fpga.h"
#include "fpga/debugger.h"
#include "fpga/device_pin.h"
#include "fpga/flash_writer.h"
#include "fpga/process_flow.h"
#include "fpga/fpga_options_model.h"
#include "fpga/serial_vector_processor.h"
#include "fpga/tap_state.h"
#include "fpga/tool_detection.h"
#include "fpga/vendor_process.h"
#include "fpga/xilinx_fpga.h"
#include "fpga/xilinx_jtag.h"
#include "script/registry.h"
#include "script/type_info.h"

namespace bindings {

namespace {

using classlib::IPtr;
using classlib::TStrings;
using fpga::TFPGAOptions;
using fpga::TFPGAOption_Abstract;
using fpga::TFPGAOption_AbstractNumber;
using classlib::MakeInterfaced;
using classlib::OleCheck;
using fpga::IBreakpoint;
using fpga::IBreakpointMonitor;
using fpga::IDebuggable;
using fpga::IDebugger;
using fpga::IDebugStatusMonitor;
using fpga::IEmbeddedDebugConsole;
using fpga::IEmbeddedDebugger;
using fpga::IEmbeddedParser;
using fpga::IWatch;
using fpga::IWatchMonitor;
using fpga::TAbstractDeviceIOStandard;
using fpga::TBreakpoint;
using fpga::TDebugger;
using fpga::TWatch;
using fpga::TFlowStage_Download;
using fpga::TFlowStage_DownloadCPLD;
using fpga::TFlowStage_DownloadFPGA;
using fpga::TFlowStage_VendorProcess;
using rtl::IJTagChannel;
using rtl::IOrlixDriver;
using rtl::IProcessFlow;

template <class... T>
struct LastOf {
  using Type = typename decltype((std::type_identity<T>{}, ...))::type;
};

// Calls a method that answers a status and its result last: a failing status becomes the script's error.
template <class I, class... P, class... A>
auto Answer(I* Obj, classlib::HRESULT (I::*Method)(P...), A&&... Args) {
  std::remove_cvref_t<typename LastOf<P...>::Type> result{};
  OleCheck((Obj->*Method)(std::forward<A>(Args)..., result));
  return result;
}

// A breakpoint or watch that a script makes for a debugger does not count its debugger, and the debugger
// does not know it: when the debugger goes first, the item stops reporting to it.
template <class T>
IPtr<T> FollowManager(IPtr<T> Item, IDebugger* Manager) {
  auto* owner = dynamic_cast<classlib::TObject*>(Manager);
  if (!owner) return Item;
  struct TLink {
    classlib::TObject* Owner;
    T* Item;
    int OwnerHook = 0, ItemHook = 0;
  };
  auto link = std::make_shared<TLink>(TLink{owner, Item.Get()});
  link->OwnerHook = owner->AddDestroyNotification([link](classlib::TObject*) {
    link->Item->DetachManager();
    link->Item->RemoveDestroyNotification(link->ItemHook);
  });
  link->ItemHook = Item->AddDestroyNotification(
      [link](classlib::TObject*) { link->Owner->RemoveDestroyNotification(link->OwnerHook); });
  return Item;
}

// An index into the Actel design-state table, or a script error naming the field.
uint8_t DesignStateIndex(int32_t V, const char* Name) {
  if (V < 0 || V >= int32_t(std::size(fpga::cActelDesignStates)))
    throw classlib::Exception(std::string(Name) + " must be a design state from 0 to 6");
  return uint8_t(V);
}

void RegisterTables() {
  {
    QB_UNIT(Rt_Debugger)
#include "bindings/fpga/rt_debugger.def"
  }
  {
    QB_UNIT(Rt_AbstractFPGA)
#include "bindings/fpga/rt_abstract_fpga.def"
#include "bindings/fpga/process_flow.def"
#include "bindings/fpga/jtag_and_options.def"
    // the option kinds, which scripts meet as the options of a set (ClassName tells them apart)
    script::bind::TClassBinding<fpga::TFPGAOption_String>();
    script::bind::TClassBinding<fpga::TFPGAOption_Integer>();
    script::bind::TClassBinding<fpga::TFPGAOption_Real>();
    script::bind::TClassBinding<fpga::TFPGAOption_Boolean>();
    script::bind::TClassBinding<fpga::TFPGAOption_Enum>();
  }
  {
    QB_UNIT(Rt_XilinxFPGA)
#include "bindings/fpga/rt_xilinx_jtag.def"
  }
  {
    QB_UNIT(Rt_VendorFlows)
#include "bindings/fpga/rt_vendor_flows.def"
  }
}

// An interface that extends another: its entry names the parent, so that an object implementing only the
// extension still answers the parent's methods.
template <class Child, class Parent>
void RegisterExtension(const char* ChildName, const char* ParentName) {
  static script::TTypeInfo type = [&] {
    script::TTypeInfo t = *script::bind::InterfaceTypeInfo(Child::IID, ChildName);
    t.ParentInterface = script::bind::InterfaceTypeInfo(Parent::IID, ParentName);
    return t;
  }();
  script::RegisterScriptInterface(Child::IID, &type);
}

}  // namespace

void RegisterFpgaBindings() {
  RegisterTables();
  RegisterExtension<IEmbeddedDebugger, IDebugger>("IEmbeddedDebugger", "IDebugger");
  // declared for scripts; their operations belong to the module that implements them
  script::RegisterScriptInterface(fpga::ISymbolList::IID,
                                  script::bind::InterfaceTypeInfo(fpga::ISymbolList::IID, "ISymbolList"));
  RegisterExtension<fpga::IModuleInfo, fpga::ISymbolList>("IModuleInfo", "ISymbolList");
}

}  // namespace bindings
