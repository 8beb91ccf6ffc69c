// The stand-in component-library module, Cobbleton.so: the library managers' entry points over a small
// fixed library of design items and device sheets, and the supplier manager with its import preferences
// and the supplier "Stub".

#include <map>
#include <string>
#include <vector>

#include "classlib/sysutils.h"
#include "classlib/thread.h"
#include "design/library_accessors.h"
#include "host/cobbleton/stub_supplier.h"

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

struct TPreference {
  const char* ParameterName;
  const char* ImportName;
  bool Visible, Exclude, Suffix;
};
// The import preferences a user of the host would have set: the link's own attributes carry the link's
// number, the description is shown, RoHS is not imported.
constexpr TPreference cPreferences[] = {
    {"Supplier", "Supplier", false, false, true},
    {"Supplier Part Number", "Supplier Part Number", false, false, true},
    {"Manufacturer", "Manufacturer", false, false, true},
    {"Manufacturer Part Number", "Manufacturer Part Number", false, false, true},
    {"Pricing", "Supplier Pricing", false, false, true},
    {"Stock", "Supplier Stock", false, false, true},
    {"Description", "Description", true, false, false},
    {"RoHS", "RoHS", false, true, false},
};

class TImportPreference : public classlib::TInterfacedObject, public design::ISupplierImportParameterPref {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, design::ISupplierImportParameterPref)
 public:
  explicit TImportPreference(const TPreference& P) : FP(P) {}
  HRESULT Get_ParameterName(std::string& Result) override { return Give(FP.ParameterName, Result); }
  HRESULT Get_ImportName(std::string& Result) override { return Give(FP.ImportName, Result); }
  HRESULT Get_Visible(bool& Result) override { return Flag(FP.Visible, Result); }
  HRESULT Get_Exclude(bool& Result) override { return Flag(FP.Exclude, Result); }
  HRESULT Get_Suffix(bool& Result) override { return Flag(FP.Suffix, Result); }

 private:
  static HRESULT Give(const char* V, std::string& Result) {
    Result = V;
    return S_OK;
  }
  static HRESULT Flag(bool V, bool& Result) {
    Result = V;
    return S_OK;
  }
  const TPreference& FP;
};

// The host's painter of a relationship in its lists; the stand-in has no list to paint into.
class TItemPainter : public classlib::TInterfacedObject, public design::ISupplierItemPainter {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, design::ISupplierItemPainter)
 public:
  HRESULT Clear() override { return S_OK; }
  HRESULT Paint(design::ISupplierSourceRelationship*) override { return S_OK; }
};

// The parameters whose values the stand-in suggests as search keywords, in order.
constexpr const char* cKeywordParameters[] = {"Comment", "Value", "Description"};

// The host's windows (the supplier search, the link editors) have no counterpart in the stand-in: they open
// nothing and change nothing, and the database editor gives the parameters back as they came.
class TSupplierManager : public classlib::TInterfacedObject, public design::ISupplierManager {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, design::ISupplierManager)
 public:
  HRESULT BrowseSupplierLinks(const std::string&) override { return S_OK; }
  HRESULT EditSupplierLinks(design::sch::ISch_Component*) override { return S_OK; }
  HRESULT EditSupplierLinksDB(const std::string& Parameters, std::string& OutParams) override {
    OutParams = Parameters;
    return S_OK;
  }
  HRESULT GetSuggestedKeywordParameter(int32_t Index, std::string& Result) override {
    Result.clear();
    if (Index < 0 || static_cast<size_t>(Index) >= std::size(cKeywordParameters)) return classlib::E_INVALIDARG;
    Result = cKeywordParameters[Index];
    return S_OK;
  }
  HRESULT CreateSupplierItemPainter(IPtr<design::ISupplierItemPainter>& Result) override {
    Result = MakeInterfaced<TItemPainter>();
    return S_OK;
  }
  HRESULT GetSupplierByName(const std::string& AName, IPtr<design::ISupplier>& Result) override {
    Result = nullptr;
    return classlib::SafeCall([&] {
      for (const auto& s : Suppliers()) {
        std::string name;
        s->SupplierName(name);
        if (classlib::SameText(name, AName)) {
          Result = s;
          return;
        }
      }
    });
  }
  HRESULT GetSupplierCount(int32_t& Result) override {
    Result = 0;
    return classlib::SafeCall([&] { Result = static_cast<int32_t>(Suppliers().size()); });
  }
  HRESULT GetSupplier(int32_t Index, IPtr<design::ISupplier>& Result) override {
    Result = nullptr;
    return classlib::SafeCall([&] {
      if (Index < 0 || static_cast<size_t>(Index) >= Suppliers().size())
        throw classlib::EListError("List index out of bounds (" + std::to_string(Index) + ")");
      Result = Suppliers()[static_cast<size_t>(Index)];
    });
  }
  HRESULT GetImportParameterPreferencesCount(int32_t& Result) override {
    Result = static_cast<int32_t>(std::size(cPreferences));
    return S_OK;
  }
  HRESULT GetImportParameterPreferences(int32_t Index, IPtr<design::ISupplierImportParameterPref>& Result) override {
    Result = nullptr;
    if (Index < 0 || static_cast<size_t>(Index) >= std::size(cPreferences)) return classlib::E_INVALIDARG;
    Result = MakeInterfaced<TImportPreference>(cPreferences[Index]);
    return S_OK;
  }
  HRESULT FindImportParameterPreferences(const std::string& ParameterName,
                                         IPtr<design::ISupplierImportParameterPref>& Result) override {
    Result = nullptr;
    for (const TPreference& p : cPreferences)
      if (classlib::SameText(p.ParameterName, ParameterName)) {
        Result = MakeInterfaced<TImportPreference>(p);
        break;
      }
    return S_OK;
  }

 private:
  // Made at the first question, so that loading the module starts no thread.
  const std::vector<IPtr<design::ISupplier>>& Suppliers() {
    if (FSuppliers.empty()) FSuppliers.push_back(cobbleton::MakeStubSupplier());
    return FSuppliers;
  }
  std::vector<IPtr<design::ISupplier>> FSuppliers;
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
__attribute__((visibility("default"))) HRESULT LibApi_GetSupplierManager(classlib::IInterface** Result) {
  return Give<TSupplierManager, design::ISupplierManager>(Result);
}
// The loader hands over its threads and windows before it asks anything, so that the suppliers' workers
// answer the loader's windows.
__attribute__((visibility("default"))) void QuillShareMessageHub(void* Hub) { classlib::ShareMessageHub(Hub); }
}
