/*
 * Reaches the component-library module's managers through its exported entry points, and
 * implements the small model and report objects handed to library interfaces. Each manager getter
 * passes its entry point name through Manager to LibraryModuleEntry, which calls the export and
 * yields nil on failure. Object methods that can raise run inside SafeCall, so callers see a
 * result code instead of an exception. A library report looks for its document in the host on
 * construction, and its destructor closes it only if the report opened it.
 */
#include "design/library_accessors.h"

#include "classlib/exception.h"
#include "rtl/client.h"
#include "rtl/host_api.h"

namespace design {

using classlib::S_OK;

namespace {

// Looked up afresh at every call: the library module may be loaded or unloaded between two calls.
template <class I>
IPtr<I> Manager(const char* EntryPoint) {
  // The entry point hands out a plain IInterface, so the specific manager interface has to be
  // queried from it.
  return classlib::Supports<I>(LibraryModuleEntry(EntryPoint));
}

const std::string& At(const std::vector<std::string>& List, int32_t Index) {
  // Valid indexes run from 0 to size - 1: with two entries, -1 and 2 both raise, and an empty list
  // rejects every index.
  if (Index < 0 || static_cast<size_t>(Index) >= List.size())
    throw classlib::EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return List[static_cast<size_t>(Index)];
}

}  // namespace

IPtr<IInterface> LibraryModuleEntry(const char* EntryPoint) {
  auto* fn = reinterpret_cast<TLibApiGetter*>(rtl::ResolveExport(cLibraryModuleName, EntryPoint));
  if (!fn) return {};
  IInterface* result = nullptr;
  HRESULT hr = fn(&result);
  // Ownership is taken before hr is tested, so an interface filled in by a call that then reports
  // failure is still released.
  IPtr<IInterface> taken = IPtr<IInterface>::Attach(result);
  if (classlib::Failed(hr)) return {};
  return taken;
}

IPtr<IQuorinLibraryManager> QuorinLibraryManager() {
  return Manager<IQuorinLibraryManager>("LibApi_GetQuorinLibraryManager");
}
IPtr<IModelTypeManager> ModelTypeManager() { return Manager<IModelTypeManager>("LibApi_GetModelTypeManager"); }
IPtr<IIntegratedLibraryManager> IntegratedLibraryManager() {
  return Manager<IIntegratedLibraryManager>("LibApi_GetLibraryManager");
}
IPtr<IDeviceSheetManager> DeviceSheetManager() {
  return Manager<IDeviceSheetManager>("LibApi_GetDeviceSheetManager");
}

HRESULT TModelDatafile::FullPath(std::string& Path) {
  Path = FFullPath;
  return S_OK;
}

HRESULT TModelDatafile::EntityCount(int32_t& Count) {
  Count = static_cast<int32_t>(FEntities.size());
  return S_OK;
}

HRESULT TModelDatafile::EntityName(int32_t Index, std::string& Name) {
  Name.clear();
  return classlib::SafeCall([&] { Name = At(FEntities, Index); });
}

HRESULT TModelDatafile::AddEntity(const std::string& Name) {
  return classlib::SafeCall([&] { FEntities.push_back(Name); });
}

HRESULT TServerModel::GetName(const char*& Name) {
  Name = FName.c_str();
  return S_OK;
}

HRESULT TServerModel::PortCount(int32_t& Count) {
  Count = static_cast<int32_t>(FPorts.size());
  return S_OK;
}

// Name points into the string stored in FPorts. A later AddPort may reallocate the vector, so
// callers should copy the text before adding ports.
HRESULT TServerModel::PortName(int32_t Index, const char*& Name) {
  Name = nullptr;
  return classlib::SafeCall([&] { Name = At(FPorts, Index).c_str(); });
}

HRESULT TServerModel::AddPort(const char* Name) {
  // A null name is stored as an empty port name, since building a std::string from a null pointer
  // is undefined.
  return classlib::SafeCall([&] { FPorts.push_back(Name ? Name : ""); });
}

HRESULT TServerModel::CheckSchPins(bool& B) {
  B = FCheckSchPins;
  return S_OK;
}

HRESULT TServerModel::CheckModelPins(bool& B) {
  B = FCheckModelPins;
  return S_OK;
}

QL_DEFINE_CLASS(TLibraryReportInfo, classlib::TInterfacedObject)
QL_DEFINE_CLASS(TModelDatafile, classlib::TInterfacedObject)
QL_DEFINE_CLASS(TServerModel, classlib::TInterfacedObject)

namespace {
// The operation's answer, or EAbstractError when nobody supplied it.
template <class R, class... A>
HRESULT Supplied(const std::function<R(A...)>& Operation, R& Result, A... Args) {
  // Cleared before the call, so a missing or raising operation leaves zero, an empty string or nil
  // rather than the caller's old value.
  Result = R{};
  return classlib::SafeCall([&] {
    if (!Operation) throw classlib::EAbstractError("Abstract Error");
    Result = Operation(Args...);
  });
}
}  // namespace

HRESULT TLibraryReportInfo::GetParameterCount(int32_t& Result) { return Supplied(OnGetParameterCount, Result); }
HRESULT TLibraryReportInfo::GetParameterName(int32_t Index, std::string& Result) {
  return Supplied(OnGetParameterName, Result, Index);
}
HRESULT TLibraryReportInfo::GetParameterValue(int32_t Index, std::string& Result) {
  return Supplied(OnGetParameterValue, Result, Index);
}
HRESULT TLibraryReportInfo::GetTitle(std::string& Result) { return Supplied(OnGetTitle, Result); }
HRESULT TLibraryReportInfo::GetLibraryIterator(IPtr<IInterface>& Result) {
  return Supplied(OnGetLibraryIterator, Result);
}
HRESULT TLibraryReportInfo::GetDocumentKind(std::string& Result) { return Supplied(OnGetDocumentKind, Result); }
HRESULT TLibraryReportInfo::GetComponentList(IPtr<IInterface>& Result) { return Supplied(OnGetComponentList, Result); }

TLibraryReportInfo::TLibraryReportInfo(std::string ALibraryPath) : FLibraryPath(std::move(ALibraryPath)) {
  IPtr<rtl::IClient> client = rtl::Client();
  if (!client) throw classlib::Exception("No host client for the library report of " + FLibraryPath);
  classlib::OleCheck(client->GetDocumentByPath(FLibraryPath, FDocument));
  // Must be recorded before OpenDocument fills FDocument; afterwards a document the host already
  // had could not be told from one opened here.
  FDocumentWasOpen = FDocument != nullptr;
  if (FDocumentWasOpen) return;
  std::string kind;
  classlib::OleCheck(client->GetDocumentKindFromDocumentPath(FLibraryPath, kind));
  classlib::OleCheck(client->OpenDocument(kind, FLibraryPath, FDocument));
}

TLibraryReportInfo::~TLibraryReportInfo() {
  if (FDocumentWasOpen || !FDocument) return;
  // A destructor raises nothing: a host that cannot close the document keeps it.
  if (IPtr<rtl::IClient> client = rtl::Client()) client->CloseDocument(FDocument.Get());
}

}  // namespace design
