// Rookwain.so: the stand-in device-chain workbench. It has no ports of its own; what it hands out is the
// runner of the host's programmable-logic flows, which the host that loaded it sets (nil: no runner), so
// that a module can ask whether a flow is running.

#include "rtl/device_interfaces.h"
#include "rtl/host_modules.h"

#define ROOKWAIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using classlib::HRESULT;
using classlib::IPtr;
using classlib::S_OK;

IPtr<rtl::IProcessFlowRunner>& Runner() {
  static IPtr<rtl::IProcessFlowRunner> runner;
  return runner;
}

class TWorkbench final : public classlib::TInterfacedObject, public rtl::IOrlixWorkbench {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IOrlixWorkbench)
 public:
  HRESULT GetOrlixPortCount(int32_t& Result) override { return Result = 0, S_OK; }
  HRESULT GetOrlixPort(int32_t, IPtr<rtl::IOrlixPort>& Result) override {
    Result = nullptr;
    return classlib::E_INVALIDARG;
  }
  HRESULT ProcessFlowRunner(IPtr<rtl::IProcessFlowRunner>& Result) override {
    Result = Runner();
    return S_OK;
  }
};

}  // namespace

// The host's runner, held until it is replaced; the host clears it before the runner goes.
ROOKWAIN_EXPORT void RookwainSetProcessFlowRunner(rtl::IProcessFlowRunner* Runner) {
  ::Runner() = IPtr<rtl::IProcessFlowRunner>(Runner);
}

ROOKWAIN_EXPORT HRESULT GetOrlixWorkspace(rtl::IOrlixWorkbench** Result) {
  static_assert(std::is_same_v<decltype(GetOrlixWorkspace), rtl::TGetOrlixWorkspaceExport>);
  if (!Result) return classlib::E_POINTER;
  *Result = classlib::MakeInterfaced<TWorkbench>().Detach();
  return S_OK;
}
