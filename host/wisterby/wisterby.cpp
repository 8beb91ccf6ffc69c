// Wisterby.so: the stand-in VHDL synthesizer. It synthesizes nothing; it answers the project's current
// synthesizer and the extension of its output as the host that loaded it set them (from a project's
// [Flow] Synthesizer= and Extension=; nothing set: no synthesizer named and "edf").

#include <string>

#include "rtl/device_interfaces.h"
#include "rtl/host_modules.h"

#define WISTERBY_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using classlib::HRESULT;
using classlib::S_OK;

std::string gName, gExtension = "edf";

class TSynthesizer final : public classlib::TInterfacedObject, public rtl::IVHDLSynthesizer {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IVHDLSynthesizer)
 public:
  HRESULT VHDL_GetCurrentSynthesizer(rtl::IProject*, std::string& Result) override { return Result = gName, S_OK; }
  HRESULT VHDL_GetOutputFileExtension(rtl::IProject*, const std::string&, std::string& Result) override {
    return Result = gExtension, S_OK;
  }
};

}  // namespace

// What the synthesizer answers from now on; an empty extension is "edf".
WISTERBY_EXPORT void WisterbySetSynthesizer(const char* Name, const char* Extension) {
  gName = Name ? Name : "";
  gExtension = Extension && *Extension ? Extension : "edf";
}

WISTERBY_EXPORT HRESULT GetWisterbySynthesizer(rtl::IVHDLSynthesizer** Result) {
  static_assert(std::is_same_v<decltype(GetWisterbySynthesizer), rtl::TGetWisterbySynthesizerExport>);
  if (!Result) return classlib::E_POINTER;
  *Result = classlib::MakeInterfaced<TSynthesizer>().Detach();
  return S_OK;
}
