// Rookwain.so: the stand-in device-chain workbench. It hands out the runner of the host's
// programmable-logic flows, which the host that loaded it sets (nil: no runner), so that a module can ask
// whether a flow is running, and the cores the host sets (a project's [Flow] Cores=): one port whose soft
// devices each hold one core and nothing else. No cores: no port.

#include <string>
#include <vector>

#include "rtl/device_interfaces.h"
#include "rtl/host_modules.h"
#include "rtl/workspace_interfaces.h"

#define ROOKWAIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using classlib::HRESULT;
using classlib::IPtr;
using classlib::S_OK;

IPtr<rtl::IProcessFlowRunner>& Runner() {
  static IPtr<rtl::IProcessFlowRunner> runner;
  return runner;
}

class TCore final : public classlib::TInterfacedObject, public rtl::IOrlixCore {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IOrlixCore)
 public:
  TCore(std::string Designator, std::string Reference)
      : FDesignator(std::move(Designator)), FReference(std::move(Reference)) {}
  HRESULT GetComponentDesignator(std::string& Result) override { return Result = FDesignator, S_OK; }
  HRESULT GetLibraryReference(std::string& Result) override { return Result = FReference, S_OK; }

 private:
  std::string FDesignator, FReference;
};

class TSoftDevice final : public classlib::TInterfacedObject, public rtl::IDeviceLink {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IDeviceLink)
 public:
  explicit TSoftDevice(IPtr<rtl::IOrlixCore> Core) : FCore(std::move(Core)) {}
  HRESULT GetOrlixDevice(IPtr<rtl::IOrlixDevice>& Result) override { return Result = nullptr, S_OK; }
  HRESULT GetProject(IPtr<rtl::IProject>& Result) override { return Result = nullptr, S_OK; }
  HRESULT GetConfiguration(std::string& Result) override { return Result.clear(), S_OK; }
  HRESULT GetOrlixCore(IPtr<rtl::IOrlixCore>& Result) override { return Result = FCore, S_OK; }

 private:
  IPtr<rtl::IOrlixCore> FCore;
};

std::vector<IPtr<rtl::IDeviceLink>>& SoftDevices() {
  static std::vector<IPtr<rtl::IDeviceLink>> devices;
  return devices;
}

class TPort final : public classlib::TInterfacedObject, public rtl::IOrlixPort {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IOrlixPort)
 public:
  HRESULT GetSoftDeviceCount(int32_t& Result) override {
    return Result = static_cast<int32_t>(SoftDevices().size()), S_OK;
  }
  HRESULT GetSoftDevice(int32_t Index, IPtr<rtl::IDeviceLink>& Result) override {
    Result = nullptr;
    if (Index < 0 || static_cast<size_t>(Index) >= SoftDevices().size()) return classlib::E_INVALIDARG;
    Result = SoftDevices()[static_cast<size_t>(Index)];
    return S_OK;
  }
};

class TWorkbench final : public classlib::TInterfacedObject, public rtl::IOrlixWorkbench {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IOrlixWorkbench)
 public:
  HRESULT GetOrlixPortCount(int32_t& Result) override { return Result = SoftDevices().empty() ? 0 : 1, S_OK; }
  HRESULT GetOrlixPort(int32_t Index, IPtr<rtl::IOrlixPort>& Result) override {
    Result = nullptr;
    if (Index != 0 || SoftDevices().empty()) return classlib::E_INVALIDARG;
    Result = classlib::MakeInterfaced<TPort>();
    return S_OK;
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

// The cores from now on, Count designators and library references (0: none, as after loading).
ROOKWAIN_EXPORT void RookwainSetCores(int Count, const char* const* Designators, const char* const* References) {
  SoftDevices().clear();
  for (int i = 0; i < Count; ++i)
    SoftDevices().push_back(
        classlib::MakeInterfaced<TSoftDevice>(classlib::MakeInterfaced<TCore>(Designators[i], References[i])));
}

ROOKWAIN_EXPORT HRESULT GetOrlixWorkspace(rtl::IOrlixWorkbench** Result) {
  static_assert(std::is_same_v<decltype(GetOrlixWorkspace), rtl::TGetOrlixWorkspaceExport>);
  if (!Result) return classlib::E_POINTER;
  *Result = classlib::MakeInterfaced<TWorkbench>().Detach();
  return S_OK;
}
