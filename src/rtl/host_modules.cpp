/*
 * Binds the exports of the host's sibling modules at run time and wraps them as typed calls. A
 * module slot keeps one dlopen handle; accessors fill it on first use, look up the export by name
 * and pass the result out. The workbench and the synthesizer/preferences pair are only picked up
 * once they are in the process, after asking the host to start their server, while the other
 * modules may also be loaded from the System folder. Cached function pointers point into the held
 * modules, so they have to be cleared together with the handles, as ResetHostModules does.
 */
#include "rtl/host_modules.h"

#include <dlfcn.h>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "rtl/client.h"
#include "rtl/folders.h"
#include "rtl/host_api.h"
#include "rtl/message_dialogs.h"
#include "rtl/progress.h"

namespace rtl {

QL_DEFINE_CLASS(TOrlixPortChainsData, classlib::TObject)
QL_DEFINE_CLASS(TOrlixNotificationWithInterface, TNotificationWithCode)
QL_DEFINE_CLASS(TOrlixNotificationWithObject, TNotificationWithCode)

const char* const cSynthesisExportNames[seSynthesisExportCount] = {
    "mmVHDLtoEDIF",
    "mmVHDLtoEDIF_SetCallback_ErrorMesssage",
    "mmVHDLtoEDIF_SetCallback_ProgressMeter",
    "mmVHDLSetCancelButtonCallBack",
    "mmVHDLSetUpdateStatusDialogCaptionCallBack",
    "mmVHDLGetVendorAndFamilyStrings",
    "mmVHDLtoEDIFGetDevlistIndex",
    "mmVHDLtoEDIFIsIOBuffersVisible",
    "mmVHDLtoEDIFGetVendorFromIndex",
    "mmVHDLtoEDIFGetFamilyFromIndex",
    "mmVHDLtoEDIFGetOutputFileNameDefaultExtension",
    "mmVHDLSetSelectToplevelCallback",
    "mmVHDLtoEDIF_SetCallback_RunConsoleApplication",
    "mmVHDLtoEDIF_PassAssoc3Callback",
    "mmVHDLtoEDIF_PassAssoc2Callback",
    "mmVhdltoEdif_PassingioaAttributesCallback",
    "mmVHDLtoEDIF_SetCallback_OutputPanel",
    "mmVHDLtoEDIF_AddDifferentialPort",
    "mmVHDLToEDIF_SetDifferentialPortCallback",
};

namespace {

// One sibling module: its handle (nil until found) and whether this side loaded it.
struct TModuleSlot {
  // The name as the host spells it; ModuleFileName turns it into the file name used on this
  // platform at each lookup.
  const char* FileName;
  // Holds one dlopen reference whichever way the module was found, because RTLD_NOLOAD also counts
  // one for a resident module. The single dlclose in Free therefore balances both cases.
  void* Handle = nullptr;

  // The module when the process already has it; never loads.
  void* InProcess() const {
    // With RTLD_NOLOAD a module that is not resident gives nil instead of being loaded.
    return ::dlopen(ModuleFileName(FileName).c_str(), RTLD_LAZY | RTLD_NOLOAD);
  }
  // In the process, else loaded from the System folder by its absolute path; a failure leaves the slot
  // empty so that the next call tries again.
  bool FindOrLoad() {
    if (Handle) return true;
    // The resident copy comes first, so a module the host already runs is shared and the file in
    // the System folder is not consulted.
    Handle = InProcess();
    if (!Handle) {
      std::string path = SpecialFolder_QuorinSystem() + ModuleFileName(FileName);
      // RTLD_NOW makes an unresolved symbol fail here, where it leaves the slot empty, and not at
      // some later call. RTLD_LOCAL keeps the module's symbols from satisfying lookups of objects
      // loaded afterwards.
      if (classlib::IsAbsolutePath(path) && classlib::FileExists(path))
        Handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    return Handle != nullptr;
  }
  // An empty slot and a missing export both give nil, so callers need a single test.
  void* Export(const char* Name) const { return Handle ? ::dlsym(Handle, Name) : nullptr; }
  void Free() {
    if (Handle) ::dlclose(Handle);
    Handle = nullptr;
  }
};

// One slot per module for the whole process. A filled slot stays filled until its unload routine
// or ResetHostModules frees it.
TModuleSlot gConfigurator{cConfiguratorModuleName};
TModuleSlot gDeviceManager{cDeviceManagerModuleName};
TModuleSlot gUSBDriver{cUSBDriverModuleName};
TModuleSlot gCoreGenerator{cCoreGeneratorModuleName};
TModuleSlot gWorkbench{cWorkbenchModuleName};
TModuleSlot gVHDLSynthesizer{cVHDLSynthesizerModuleName};
TModuleSlot gAnalyzer{cVHDLAnalyzerModuleName};
TModuleSlot gElaborator{cVHDLElaboratorModuleName};
TModuleSlot gGenerator{cVHDLGeneratorModuleName};
TModuleSlot gSimulator{cVHDLSimulatorModuleName};

// A module together with its export table, indexed by TSynthesisExport. The table is meaningful
// only while Module.Handle is set.
struct TSynthesisSlot {
  TModuleSlot Module;
  void* Exports[seSynthesisExportCount] = {};
};
TSynthesisSlot gVHDLSynthesis{{cVHDLSynthesisModuleName}};
TSynthesisSlot gHDLSynthesis{{cHDLSynthesisModuleName}};

// Bound once and kept.
TGetOrlixWorkspaceExport* gGetOrlixWorkspace = nullptr;
// These point into gUSBDriver's module. That slot is freed only by ResetHostModules, which clears
// these pointers as well.
TUSBDriverActionExport* gUninstallUSBDrivers = nullptr;
TUSBDriverActionExport* gInstallUSBDriver = nullptr;
TIsLatestUSBDriverInstalledExport* gIsLatestUSBDriverInstalled = nullptr;

template <class F>
F* ExportOf(TModuleSlot& slot, const char* name) {
  // The cast is unchecked: F has to match the export's real signature, since dlsym returns only an
  // address.
  return reinterpret_cast<F*>(slot.Export(name));
}

// Runs a status routine's body: whatever it raises becomes E_UNEXPECTED.
template <class Body>
HRESULT StatusCall(Body body) {
  try {
    body();
    // Also reached when the body returns early for want of a module or an export. S_OK alone does
    // not promise a result, so callers must look at the result too.
    return classlib::S_OK;
  } catch (...) {
    return classlib::E_UNEXPECTED;
  }
}

// Calls a getter of the form HRESULT(I** Result); a failing status raises when checked.
template <class I>
IPtr<I> CallGetter(HRESULT (*getter)(I**), bool checkStatus) {
  I* out = nullptr;
  HRESULT hr = getter(&out);
  // The pointer is taken over before the status is checked, so that a raise below still releases
  // whatever the getter stored.
  IPtr<I> result = IPtr<I>::Attach(out);
  if (checkStatus) classlib::OleCheck(hr);
  return result;
}

// Gives the host's own answer, or false without a client; a failing status raises.
bool StartServer(const char* name) {
  IPtr<IClient> client = Client();
  if (!client) return false;
  bool started = false;
  classlib::OleCheck(client->StartServer(name, started));
  return started;
}

// A module that the host starts: in the process, else after asking the host to start its server.
template <class I>
IPtr<I> HostStartedGetter(const char* exportName) {
  if (!gVHDLSynthesizer.Handle) {
    gVHDLSynthesizer.Handle = gVHDLSynthesizer.InProcess();
    if (!gVHDLSynthesizer.Handle && Client()) {
      // The answer is not used: the second in-process lookup decides whether the server's module
      // is there. If it is not, the handle stays nil and the next call asks the host again.
      StartServer(cVHDLSynthesizerServerName);
      gVHDLSynthesizer.Handle = gVHDLSynthesizer.InProcess();
    }
  }
  auto* getter = ExportOf<HRESULT(I**)>(gVHDLSynthesizer, exportName);
  if (!getter) return {};
  return CallGetter(getter, true);
}

// For the four VHDL tools. A missing module or export gives an empty pointer, while a getter that
// reports failure raises in the caller, as no StatusCall surrounds it.
template <class I>
IPtr<I> ToolGetter(TModuleSlot& slot, const char* exportName) {
  if (!slot.FindOrLoad()) return {};
  auto* getter = ExportOf<HRESULT(I**)>(slot, exportName);
  if (!getter) return {};
  return CallGetter(getter, true);
}

// Binds the table only when the slot goes from empty to held. Names and enum share one order:
// index 0, seVHDLtoEDIF, takes "mmVHDLtoEDIF", and index 18 takes the last name. A new export must
// be added at the same place in both.
bool LoadSynthesis(TSynthesisSlot& slot) {
  if (!slot.Module.Handle) {
    if (!slot.Module.FindOrLoad()) return false;
    for (int i = 0; i < seSynthesisExportCount; ++i) slot.Exports[i] = slot.Module.Export(cSynthesisExportNames[i]);
  }
  return true;
}

// Clears the table along with the handle, because its addresses may be unmapped after dlclose.
// Pointers that callers got from the table earlier must not be used after this either.
void UnloadSynthesis(TSynthesisSlot& slot) {
  slot.Module.Free();
  for (void*& e : slot.Exports) e = nullptr;
}

// The enum has a fixed int32_t base and can carry values outside its names, hence the range check.
// The valid range is 0 to 18; seSynthesisExportCount, 19, gives nil.
void* SynthesisExport(const TSynthesisSlot& slot, TSynthesisExport index) {
  if (index < 0 || index >= seSynthesisExportCount) return nullptr;
  return slot.Exports[index];
}

// The device manager's exports are bound again on every call.
template <class F>
F* DeviceManagerExport(const char* name) {
  // Only the handle is kept between calls. A lookup by name each time leaves no function pointer
  // that could outlive the module.
  if (!gDeviceManager.FindOrLoad()) return nullptr;
  return ExportOf<F>(gDeviceManager, name);
}

// The installer's callbacks come from another module: nothing may leave them.
void StartStatus(const char* text) {
  try {
    BeginHourGlass(-11);
    BeginHostStatus();
    SetHostStatusBarState(1, text);
  } catch (...) {
  }
}
void OnUninstallStart() { StartStatus("Uninstalling USB driver..."); }
void OnInstallStart() { StartStatus("Installing USB driver..."); }
void OnInstallEnd() {
  try {
    // Undoes StartStatus in reverse: the status display ends before the cursor is given back.
    EndHostStatus();
    EndHourGlass();
  } catch (...) {
  }
}
void OnInstallMessage(const char* text) {
  try {
    // A nil or empty text shows no box. In test mode ShowError ends the process, so this callback
    // then does not return to the installer.
    if (text && *text) ShowError(text);
  } catch (...) {
  }
}

// Binds the export on first use into the caller's pointer, which is passed by reference so that it
// stays bound. A missing module or export gives false and leaves the pointer nil for another try;
// otherwise the installer's own answer is returned.
bool RunUSBDriverAction(TUSBDriverActionExport*& bound, const char* name, TUSBDriverCallback* onStart) {
  if (!bound) {
    if (!gUSBDriver.FindOrLoad()) return false;
    bound = ExportOf<TUSBDriverActionExport>(gUSBDriver, name);
    if (!bound) return false;
  }
  return bound(onStart, &OnInstallEnd, &OnInstallMessage);
}

}  // namespace

// ---------------------------------------------------------------- accessors

namespace {
// A module found in the process or loaded from the System folder, and its getter export.
template <class I>
HRESULT SystemFolderGetter(TModuleSlot& slot, const char* exportName, bool checkStatus, IPtr<I>& Result) {
  Result = nullptr;
  return StatusCall([&] {
    // Returns from the body only: the routine then reports S_OK with a nil Result.
    if (!slot.FindOrLoad()) return;
    if (auto* getter = ExportOf<HRESULT(I**)>(slot, exportName)) Result = CallGetter(getter, checkStatus);
  });
}
}  // namespace

HRESULT GetConfiguratorManager(IPtr<IConfiguratorManager>& Result) {
  // The status is checked here, so a failing getter ends as E_UNEXPECTED.
  return SystemFolderGetter(gConfigurator, "GetConfiguratorManager", true, Result);
}

HRESULT GetDeviceManager(IPtr<IDeviceManager>& Result) {
  // The status is not checked: a getter that fails still yields S_OK, with Result holding whatever
  // pointer it stored, or nil.
  return SystemFolderGetter(gDeviceManager, "GetDeviceManager", false, Result);
}

HRESULT GetCoreGenerator(IPtr<ICoreGenerator>& Result) {
  return SystemFolderGetter(gCoreGenerator, "GetCoreGenerator", false, Result);
}

HRESULT GetOrlixWorkbench(IPtr<IOrlixWorkbench>& Result) {
  Result = nullptr;
  return StatusCall([&] {
    if (!gGetOrlixWorkspace) {
      // Unlike HostStartedGetter, this asks the host before looking in the process. The request
      // repeats on each call until the export is bound; after that the cached pointer skips the
      // whole block.
      if (Client()) StartServer(cWorkbenchServerName);
      if (!gWorkbench.Handle) gWorkbench.Handle = gWorkbench.InProcess();
      gGetOrlixWorkspace = ExportOf<TGetOrlixWorkspaceExport>(gWorkbench, "GetOrlixWorkspace");
    }
    if (gGetOrlixWorkspace) Result = CallGetter(gGetOrlixWorkspace, false);
  });
}

IPtr<IVHDLSynthesizer> GetVHDLSynthesizer() {
  return HostStartedGetter<IVHDLSynthesizer>("GetWisterbySynthesizer");
}
IPtr<IVHDLPreferences> GetVHDLPreferences() {
  return HostStartedGetter<IVHDLPreferences>("GetWisterbyPreferences");
}

IPtr<IAnalyzer> VHDLAnalyzer() { return ToolGetter<IAnalyzer>(gAnalyzer, "AnaApi_GetAnalyzerInterface"); }
IPtr<IElaborator> VHDLElaborator() { return ToolGetter<IElaborator>(gElaborator, "ElaApi_GetElaboratorInterface"); }
IPtr<IGenerator> VHDLGenerator() { return ToolGetter<IGenerator>(gGenerator, "GenApi_GetGeneratorInterface"); }
IPtr<ISimulator> VHDLSimulator() { return ToolGetter<ISimulator>(gSimulator, "SimApi_GetSimulatorInterface"); }
// Drops this side's reference; the next VHDLAnalyzer call finds or loads the module again.
// Interfaces obtained from it should be released first, since their code may be unmapped. The same
// holds for the three unload routines below.
void UnloadVHDLAnalyzer() { gAnalyzer.Free(); }
void UnloadVHDLElaborator() { gElaborator.Free(); }
void UnloadVHDLGenerator() { gGenerator.Free(); }
void UnloadVHDLSimulator() { gSimulator.Free(); }

IPtr<IOrlixDevicesView> GetCurrentDevicesView() {
  IPtr<IClient> client = Client();
  if (!client) return {};
  IPtr<IServerDocumentView> view;
  classlib::OleCheck(client->GetCurrentView(view));
  // A current view of another kind gives nil, while a failing GetCurrentView has already raised.
  return classlib::Supports<IOrlixDevicesView>(view);
}

bool LoadVHDLSynthesis() { return LoadSynthesis(gVHDLSynthesis); }
bool LoadHDLSynthesis() { return LoadSynthesis(gHDLSynthesis); }
void UnLoadVHDLSynthesis() { UnloadSynthesis(gVHDLSynthesis); }
void UnLoadHDLSynthesis() { UnloadSynthesis(gHDLSynthesis); }
void* VHDLSynthesisExport(TSynthesisExport Index) { return SynthesisExport(gVHDLSynthesis, Index); }
void* HDLSynthesisExport(TSynthesisExport Index) { return SynthesisExport(gHDLSynthesis, Index); }

// ---------------------------------------------------------------- JTAG ports

HRESULT GetJTagPortCount(int32_t& Result) {
  Result = 0;
  return StatusCall([&] {
    // Without the module or its export the count stays 0 and the status is S_OK.
    if (auto* count = DeviceManagerExport<TGetJTagPortCountExport>("GetJTagPortCount")) Result = count();
  });
}

HRESULT ScanJTagPorts() {
  return StatusCall([] {
    if (auto* scan = DeviceManagerExport<TJTagActionExport>("ScanJTagPorts")) classlib::OleCheck(scan());
  });
}

HRESULT ReleaseJtagPorts() {
  return StatusCall([] {
    if (auto* release = DeviceManagerExport<TJTagActionExport>("ReleaseJTagPorts")) classlib::OleCheck(release());
  });
}

HRESULT GetJTagPort(int32_t AIndex, IPtr<IJtagPort>& Result) {
  Result = nullptr;
  return StatusCall([&] {
    auto* get = DeviceManagerExport<TGetJTagPortExport>("GetJTagPort");
    if (!get) return;
    IJtagPort* out = nullptr;
    get(AIndex, &out);
    // The export's status is ignored; what counts is the pointer it stored. An index it does not
    // accept gives nil if it leaves out untouched.
    Result = IPtr<IJtagPort>::Attach(out);
  });
}

HRESULT GetJTagPortIndex(IJtagPort* AJTagPort, int32_t& Result) {
  Result = -1;
  return StatusCall([&] {
    if (!AJTagPort) return;
    int32_t count = 0;
    // The nested routines turn exceptions into statuses. OleCheck turns a failure back into a
    // raise, which the outer StatusCall reports as E_UNEXPECTED with Result still -1.
    classlib::OleCheck(GetJTagPortCount(count));
    for (int32_t i = 0; i < count; ++i) {
      IPtr<IJtagPort> port;
      classlib::OleCheck(GetJTagPort(i, port));
      // Compares identity of the interface pointers. With three ports and the match at the second,
      // Result becomes 1 and the third is not fetched.
      if (port.Get() == AJTagPort) {
        Result = i;
        return;
      }
    }
  });
}

HRESULT SetJTagTicks(int32_t ATicks) {
  return StatusCall([&] {
    if (auto* set = DeviceManagerExport<TSetJTagTicksExport>("SetJTagTicks")) classlib::OleCheck(set(ATicks));
  });
}

// ---------------------------------------------------------------- debug trace

void BeginDebugTrace() {
  // No StatusCall here: a failing export raises in the caller, but a missing one is passed over
  // silently.
  if (auto* begin = DeviceManagerExport<TJTagActionExport>("BeginDebugTrace")) classlib::OleCheck(begin());
}

void EndDebugTrace() {
  if (auto* end = DeviceManagerExport<TJTagActionExport>("EndDebugTrace")) classlib::OleCheck(end());
}

void AddDebugTraceMessage(const std::string& S) {
  // The text pointer belongs to S and holds for the duration of this call only.
  if (auto* add = DeviceManagerExport<TAddDebugTraceMessageExport>("AddDebugTraceMessage")) add(S.c_str());
}

// ---------------------------------------------------------------- USB JTAG driver

bool UninstallOldQuorinUSBJTAGDrivers() {
  return RunUSBDriverAction(gUninstallUSBDrivers, "UninstallOldQuorinUSBJTAGDrivers", &OnUninstallStart);
}

bool InstallLatestQuorinUSBJTAGDriver() {
  return RunUSBDriverAction(gInstallUSBDriver, "InstallLatestQuorinUSBJTAGDriver", &OnInstallStart);
}

bool IsLatestQuorinUSBJTAGDriverInstalled() {
  if (!gIsLatestUSBDriverInstalled) {
    // False also comes back when the installer module or its export cannot be found, not only when
    // the driver is out of date.
    if (!gUSBDriver.FindOrLoad()) return false;
    gIsLatestUSBDriverInstalled =
        ExportOf<TIsLatestUSBDriverInstalledExport>(gUSBDriver, "IsLatestQuorinUSBJTAGDriverInstalled");
    if (!gIsLatestUSBDriverInstalled) return false;
  }
  return gIsLatestUSBDriverInstalled();
}

// ---------------------------------------------------------------- notifications

HRESULT TOrlixNotificationWithInterface::GetData(IPtr<IInterface>& Result) {
  Result = FData;
  return classlib::S_OK;
}

HRESULT TOrlixNotificationWithObject::GetData(classlib::TObject*& Result) {
  // Hands on the same plain pointer the constructor received; it is good only while the object's
  // owner keeps it alive.
  Result = FData;
  return classlib::S_OK;
}

void ResetHostModules() {
  // The cached pointers have to go with the handles: a later call tests them first and would
  // otherwise jump into a module that may be unmapped.
  gGetOrlixWorkspace = nullptr;
  gUninstallUSBDrivers = gInstallUSBDriver = nullptr;
  gIsLatestUSBDriverInstalled = nullptr;
  for (TModuleSlot* slot : {&gConfigurator, &gDeviceManager, &gUSBDriver, &gCoreGenerator, &gWorkbench,
                            &gVHDLSynthesizer, &gAnalyzer, &gElaborator, &gGenerator, &gSimulator})
    slot->Free();
  UnloadSynthesis(gVHDLSynthesis);
  UnloadSynthesis(gHDLSynthesis);
}

}  // namespace rtl
