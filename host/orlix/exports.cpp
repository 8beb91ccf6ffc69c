// OrlixManager.so: the stand-in device manager as the module finds it in the System folder. Its catalogue
// is OrlixDevices.ini beside the library; a catalogue that cannot be read is reported on stderr with its
// file and line, and the export then fails.

#include <dlfcn.h>

#include <cstdio>
#include <memory>

#include "classlib/file_sysutils.h"
#include "host/orlix/orlix_manager.h"
#include "rtl/host_modules.h"

extern "C" __attribute__((visibility("default"))) classlib::HRESULT GetDeviceManager(rtl::IDeviceManager** Result) {
  static_assert(std::is_same_v<decltype(GetDeviceManager), rtl::TGetDeviceManagerExport>);
  if (!Result) return classlib::E_POINTER;
  *Result = nullptr;
  static rtl::IPtr<rtl::IDeviceManager> manager;
  if (!manager) {
    try {
      Dl_info info{};
      if (!dladdr(reinterpret_cast<void*>(&GetDeviceManager), &info) || !info.dli_fname) return classlib::E_FAIL;
      auto catalogue = std::make_shared<host::TDeviceCatalogue>();
      catalogue->Load(classlib::ExtractFilePath(info.dli_fname) + "OrlixDevices.ini");
      manager = host::MakeCatalogueDeviceManager(catalogue);
    } catch (const classlib::Exception& e) {
      std::fprintf(stderr, "OrlixManager: %s\n", e.Message().c_str());
      return classlib::E_FAIL;
    }
  }
  *Result = manager.Get();
  manager->AddRef();
  return classlib::S_OK;
}
