// The stand-in component-library module, Cobbleton.so: the library managers' entry points over a small
// fixed library of design items and device sheets.

#include <map>
#include <string>

#include "design/library_accessors.h"

namespace {

using classlib::HRESULT;
using classlib::IPtr;
using classlib::MakeInterfaced;
using classlib::S_OK;

// Device sheets by file name (case ignored), and the design items that use one.
const std::map<std::string, std::string>& DeviceSheets() {
  static const std::map<std::string, std::string> sheets = {
      {"power.qsch", "/lib/devicesheets/power.qsch"},
      {"usb.qsch", "/lib/devicesheets/interfaces/usb.qsch"},
  };
  return sheets;
}
const std::map<std::string, std::string>& DesignItems() {
  static const std::map<std::string, std::string> items = {{"PSU-5V", "power.qsch"}, {"RES-10K", ""}};
  return items;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

class TDeviceSheet : public classlib::TInterfacedObject, public design::IDeviceSheet {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, design::IDeviceSheet)
 public:
  explicit TDeviceSheet(std::string APath) : FPath(std::move(APath)) {}
  HRESULT Get_FilePath(std::string& Result) override {
    Result = FPath;
    return S_OK;
  }

 private:
  std::string FPath;
};

class TRevision : public classlib::TInterfacedObject, public design::IDItemRevision {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, design::IDItemRevision)
 public:
  explicit TRevision(std::string ASheet) : FSheet(std::move(ASheet)) {}
  HRESULT GetState_DeviceSheet(IPtr<design::IDeviceSheet>& Result) override {
    Result = nullptr;
    auto it = DeviceSheets().find(FSheet);
    if (it != DeviceSheets().end()) Result = MakeInterfaced<TDeviceSheet>(it->second);
    return S_OK;
  }

 private:
  std::string FSheet;
};

class TQuorinLibraryManager : public classlib::TInterfacedObject, public design::IQuorinLibraryManager {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, design::IQuorinLibraryManager)
 public:
  HRESULT GetDItemRevisionByDesignItemId(int32_t, const std::string&, const std::string& ADesignItemID,
                                         IPtr<design::IDItemRevision>& Result) override {
    Result = nullptr;
    auto it = DesignItems().find(ADesignItemID);
    if (it != DesignItems().end()) Result = MakeInterfaced<TRevision>(it->second);
    return S_OK;
  }
};

class TDeviceSheetManager : public classlib::TInterfacedObject, public design::IDeviceSheetManager {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, design::IDeviceSheetManager)
 public:
  HRESULT FindDeviceSheetPath(const std::string& ASheetFileName, std::string& Result) override {
    auto it = DeviceSheets().find(Lower(ASheetFileName));
    Result = it == DeviceSheets().end() ? "" : it->second;
    return S_OK;
  }
};

class TModelTypeManager : public classlib::TInterfacedObject, public design::IModelTypeManager {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, design::IModelTypeManager)
};

class TIntegratedLibraryManager : public classlib::TInterfacedObject, public design::IIntegratedLibraryManager {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, design::IIntegratedLibraryManager)
};

// One manager of each kind for the life of the module; the caller gets a reference of its own.
template <class T, class I>
HRESULT Give(classlib::IInterface** Result) {
  if (!Result) return classlib::E_POINTER;
  static IPtr<T> manager = MakeInterfaced<T>();
  IPtr<classlib::IInterface> given(static_cast<I*>(manager.Get()));
  *Result = given.Detach();
  return S_OK;
}

}  // namespace

extern "C" {
__attribute__((visibility("default"))) HRESULT LibApi_GetQuorinLibraryManager(classlib::IInterface** Result) {
  return Give<TQuorinLibraryManager, design::IQuorinLibraryManager>(Result);
}
__attribute__((visibility("default"))) HRESULT LibApi_GetModelTypeManager(classlib::IInterface** Result) {
  return Give<TModelTypeManager, design::IModelTypeManager>(Result);
}
__attribute__((visibility("default"))) HRESULT LibApi_GetLibraryManager(classlib::IInterface** Result) {
  return Give<TIntegratedLibraryManager, design::IIntegratedLibraryManager>(Result);
}
__attribute__((visibility("default"))) HRESULT LibApi_GetDeviceSheetManager(classlib::IInterface** Result) {
  return Give<TDeviceSheetManager, design::IDeviceSheetManager>(Result);
}
}
