#pragma once
// The component-library module's managers, found in the library module ("Cobbleton.dll", here
// Cobbleton.so) among the modules already loaded, at every call; nil while it is not loaded or lacks the
// entry point. And the small model objects that scripts hand to the library interfaces.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <vector>

#include "classlib/interfaces.h"
#include "rtl/host_interfaces.h"

namespace design {

using classlib::HRESULT;
using classlib::IInterface;
using classlib::IPtr;

inline constexpr const char* cLibraryModuleName = "Cobbleton.dll";

enum TLibraryType : int32_t {
  eLibIntegrated, eLibSource, eLibDatafile, eLibDatabase, eLibNone, eLibQuery, eLibQuorin, eLibDesignItems
};
enum TModelEditContext : int32_t {
  eModelEditContext_Schematic, eModelEditContext_Library, eModelEditContext_QuorinLibrary
};
enum TLibIdentifierKind : int32_t { eLibIdentifierKind_Any, eLibIdentifierKind_NameWithType,
                                    eLibIdentifierKind_FullPath };

class IDeviceSheet : public IInterface {
 public:
  QL_INTERFACE_ID("{F1C3A5E7-2B4D-4F60-8A19-3C5E7092B4D6}")
  virtual HRESULT Get_FilePath(std::string& Result) = 0;
};

class IDItemRevision : public IInterface {
 public:
  QL_INTERFACE_ID("{0A2C4E68-9B1D-43F5-A7C9-E1B3D5F70829}")
  virtual HRESULT GetState_DeviceSheet(IPtr<IDeviceSheet>& Result) = 0;
};

class IQuorinLibrary : public IInterface {
 public:
  QL_INTERFACE_ID("{5B7D9F13-C2E4-4A86-B0D2-F4A6C8E0B1A3}")
};

class IItemParameter : public IInterface {
 public:
  QL_INTERFACE_ID("{8E0A2C46-D5F7-4B19-93B5-A7C9E1F3D5B7}")
  virtual HRESULT GetState_Name(std::string& Result) = 0;
  virtual HRESULT GetState_Value(std::string& Result) = 0;
};

class ISourceRelationship : public IInterface {
 public:
  QL_INTERFACE_ID("{2F4B6D8A-E0C2-4E53-B7D9-C1E3A5F7092B}")
  virtual HRESULT GetState_SupplierName(std::string& Result) = 0;
  virtual HRESULT GetState_SupplierPartNumber(std::string& Result) = 0;
  virtual HRESULT GetState_ManufacturerName(std::string& Result) = 0;
  virtual HRESULT GetState_ManufacturerPartNumber(std::string& Result) = 0;
  virtual HRESULT GetState_RoHS(std::string& Result) = 0;
  virtual HRESULT GetState_SupportingDocumentCount(int32_t& Result) = 0;
  virtual HRESULT GetState_SupportingDocumentId(int32_t I, std::string& Result) = 0;
};

class IQuorinLibraryManager : public IInterface {
 public:
  QL_INTERFACE_ID("{A6C8E0F2-4B6D-4F17-8B3D-5E7A9C1E3F5B}")
  // Nil when no revision has that design item.
  virtual HRESULT GetDItemRevisionByDesignItemId(int32_t AKind, const std::string& ALibraryIdentifier,
                                                 const std::string& ADesignItemID,
                                                 IPtr<IDItemRevision>& Result) = 0;
};

class IModelTypeManager : public IInterface {
 public:
  QL_INTERFACE_ID("{C3E5A7B9-1D3F-4B25-96D8-0A2C4E6F8B1D}")
};

class IIntegratedLibraryManager : public IInterface {
 public:
  QL_INTERFACE_ID("{7D9F1B3D-5F71-4C93-A5E7-9B1D3F5A7C9E}")
};

class IDeviceSheetManager : public IInterface {
 public:
  QL_INTERFACE_ID("{E4A6C8EA-0C2E-4D40-B6F8-2A4C6E8A0C2E}")
  // The full path of a device sheet by its file name; empty when none has it.
  virtual HRESULT FindDeviceSheetPath(const std::string& ASheetFileName, std::string& Result) = 0;
};

// The entry points' C form: the module fills in the interface whose address it is given.
using TLibApiGetter = HRESULT(IInterface** Result);

// What the library module's entry point of that name gives; nil without the module or the entry point.
IPtr<IInterface> LibraryModuleEntry(const char* EntryPoint);

IPtr<IQuorinLibraryManager> QuorinLibraryManager();
IPtr<IModelTypeManager> ModelTypeManager();
IPtr<IIntegratedLibraryManager> IntegratedLibraryManager();
IPtr<IDeviceSheetManager> DeviceSheetManager();

class IModelDatafile : public IInterface {
 public:
  QL_INTERFACE_ID("{3B5D7F91-A3C5-4E67-8D9F-B1D3F5A7C9E1}")
  virtual HRESULT FullPath(std::string& Path) = 0;
  virtual HRESULT EntityCount(int32_t& Count) = 0;
  virtual HRESULT EntityName(int32_t Index, std::string& Name) = 0;
  virtual HRESULT AddEntity(const std::string& Name) = 0;
};

class IServerModel : public IInterface {
 public:
  QL_INTERFACE_ID("{9F1B3D5F-7193-4B5D-A7F9-1B3D5F7193B5}")
  virtual HRESULT GetName(const char*& Name) = 0;
  virtual HRESULT PortCount(int32_t& Count) = 0;
  virtual HRESULT PortName(int32_t Index, const char*& Name) = 0;
  virtual HRESULT AddPort(const char* Name) = 0;
  virtual HRESULT CheckSchPins(bool& B) = 0;
  virtual HRESULT CheckModelPins(bool& B) = 0;
};

// Each method answers 0, or 0x8000FFFF when anything raised (the out-parameter then stays empty).
class TModelDatafile : public classlib::TInterfacedObject, public IModelDatafile {
  QL_DECLARE_CLASS(TModelDatafile)
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IModelDatafile)
 public:
  explicit TModelDatafile(std::string AFullPath) : FFullPath(std::move(AFullPath)) {}
  HRESULT FullPath(std::string& Path) override;
  HRESULT EntityCount(int32_t& Count) override;
  HRESULT EntityName(int32_t Index, std::string& Name) override;
  HRESULT AddEntity(const std::string& Name) override;
  const std::vector<std::string>& Entities() const { return FEntities; }

 private:
  std::string FFullPath;
  std::vector<std::string> FEntities;
};

class TServerModel : public classlib::TInterfacedObject, public IServerModel {
  QL_DECLARE_CLASS(TServerModel)
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IServerModel)
 public:
  TServerModel(std::string AName, bool ACheckSchPins, bool ACheckModelPins)
      : FName(std::move(AName)), FCheckSchPins(ACheckSchPins), FCheckModelPins(ACheckModelPins) {}
  HRESULT GetName(const char*& Name) override;
  HRESULT PortCount(int32_t& Count) override;
  HRESULT PortName(int32_t Index, const char*& Name) override;
  HRESULT AddPort(const char* Name) override;
  HRESULT CheckSchPins(bool& B) override;
  HRESULT CheckModelPins(bool& B) override;
  const std::vector<std::string>& Ports() const { return FPorts; }

 private:
  std::string FName;
  bool FCheckSchPins, FCheckModelPins;
  std::vector<std::string> FPorts;
};

// The host's report parameters, as a library report answers them.
class IReportParameters : public IInterface {
 public:
  QL_INTERFACE_ID("{4D8F2A61-0B7C-4E39-9A15-C3E6F0824B7D}")
  virtual HRESULT GetParameterCount(int32_t& Result) = 0;
  virtual HRESULT GetParameterName(int32_t Index, std::string& Result) = 0;
  virtual HRESULT GetParameterValue(int32_t Index, std::string& Result) = 0;
};

class ILibraryReportInfo : public IReportParameters {
 public:
  QL_INTERFACE_ID("{B93E5C07-6A2D-4F81-8E4B-1D7A0C9F3E52}")
  virtual HRESULT GetTitle(std::string& Result) = 0;
  virtual HRESULT GetLibraryIterator(IPtr<IInterface>& Result) = 0;
  virtual HRESULT GetDocumentKind(std::string& Result) = 0;
  virtual HRESULT GetComponentList(IPtr<IInterface>& Result) = 0;
};

// The base of a library report: the library document it reports on, opened through the host when the host
// does not have it open yet, and closed again with the report in that case. The report's seven operations
// are supplied by a script (event links, or assigned in C++); one that nobody supplied fails with
// EAbstractError "Abstract Error", which the interface method answers as a failure.
class TLibraryReportInfo : public classlib::TInterfacedObject, public ILibraryReportInfo {
  QL_DECLARE_CLASS(TLibraryReportInfo)
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, ILibraryReportInfo, IReportParameters)
 public:
  // Host calls that fail raise.
  explicit TLibraryReportInfo(std::string ALibraryPath);
  ~TLibraryReportInfo() override;

  const std::string& LibraryPath() const { return FLibraryPath; }
  bool DocumentWasOpen() const { return FDocumentWasOpen; }
  rtl::IServerDocument* Document() const { return FDocument.Get(); }

  HRESULT GetParameterCount(int32_t& Result) override;
  HRESULT GetParameterName(int32_t Index, std::string& Result) override;
  HRESULT GetParameterValue(int32_t Index, std::string& Result) override;
  HRESULT GetTitle(std::string& Result) override;
  HRESULT GetLibraryIterator(IPtr<IInterface>& Result) override;
  HRESULT GetDocumentKind(std::string& Result) override;
  HRESULT GetComponentList(IPtr<IInterface>& Result) override;

  std::function<int32_t()> OnGetParameterCount;
  std::function<std::string(int32_t)> OnGetParameterName;
  std::function<std::string(int32_t)> OnGetParameterValue;
  std::function<std::string()> OnGetTitle;
  std::function<IPtr<IInterface>()> OnGetLibraryIterator;
  std::function<std::string()> OnGetDocumentKind;
  std::function<IPtr<IInterface>()> OnGetComponentList;

 private:
  std::string FLibraryPath;
  bool FDocumentWasOpen = false;
  IPtr<rtl::IServerDocument> FDocument;
};

}  // namespace design
