#pragma once
// The client side of the host's sibling modules: for each, find the module in the process (or load it from
// the installation's System folder, or ask the host to start it), bind its export and hand on what it gives.
// A module that cannot be found or loaded gives nil, 0 or False and nothing is reported. Modules are never
// loaded by plain name: only an absolute path into the System folder is ever loaded. A ".DLL" name is
// looked up as ".so".
//
// Status routines catch everything: S_OK, or E_UNEXPECTED when anything raised inside (also when an export
// whose status is checked fails); their result stays nil or 0 unless the sibling module gave one.

#include <cstdint>
#include <string>

#include "classlib/interfaces.h"
#include "classlib/object.h"
#include "rtl/device_interfaces.h"
#include "rtl/notifications.h"

namespace rtl {

// ---- the C types of the sibling modules' exports ----
using TGetConfiguratorManagerExport = HRESULT(IConfiguratorManager** Result);
using TGetDeviceManagerExport = HRESULT(IDeviceManager** Result);
using TGetJTagPortCountExport = int32_t();
using TJTagActionExport = HRESULT();  // ScanJTagPorts, ReleaseJTagPorts, BeginDebugTrace, EndDebugTrace
using TGetJTagPortExport = HRESULT(int32_t AIndex, IJtagPort** Result);
using TSetJTagTicksExport = HRESULT(int32_t ATicks);
using TAddDebugTraceMessageExport = void(const char* S);
// The USB JTAG driver installer calls back at its start and end and with each message for the user.
using TUSBDriverCallback = void();
using TUSBDriverMessageCallback = void(const char* Text);
using TUSBDriverActionExport = bool(TUSBDriverCallback* OnStart, TUSBDriverCallback* OnEnd,
                                    TUSBDriverMessageCallback* OnMessage);
using TIsLatestUSBDriverInstalledExport = bool();
using TGetCoreGeneratorExport = HRESULT(ICoreGenerator** Result);
using TGetOrlixWorkspaceExport = HRESULT(IOrlixWorkbench** Result);
using TGetWisterbySynthesizerExport = HRESULT(IVHDLSynthesizer** Result);
using TGetWisterbyPreferencesExport = HRESULT(IVHDLPreferences** Result);
using TGetAnalyzerExport = HRESULT(IAnalyzer** Result);
using TGetElaboratorExport = HRESULT(IElaborator** Result);
using TGetGeneratorExport = HRESULT(IGenerator** Result);
using TGetSimulatorExport = HRESULT(ISimulator** Result);

// The module files, as the host names them.
inline constexpr const char* cConfiguratorModuleName = "Thimbledon.DLL";
inline constexpr const char* cDeviceManagerModuleName = "OrlixManager.dll";
inline constexpr const char* cUSBDriverModuleName = "Bramwick.dll";
inline constexpr const char* cCoreGeneratorModuleName = "Ashcombe.DLL";
inline constexpr const char* cWorkbenchModuleName = "Rookwain.DLL";
inline constexpr const char* cWorkbenchServerName = "Rookwain";
inline constexpr const char* cVHDLSynthesizerModuleName = "Wisterby.DLL";
inline constexpr const char* cVHDLSynthesizerServerName = "WISTERBY";
inline constexpr const char* cVHDLSynthesisModuleName = "Stavemoor.dll";
inline constexpr const char* cHDLSynthesisModuleName = "Gellmarsh.dll";
inline constexpr const char* cVHDLAnalyzerModuleName = "Oxbane.dll";
inline constexpr const char* cVHDLElaboratorModuleName = "Pilcrest.dll";
inline constexpr const char* cVHDLGeneratorModuleName = "Dunmere.dll";
inline constexpr const char* cVHDLSimulatorModuleName = "Harrowick.dll";

// ---- module accessors ----
HRESULT GetConfiguratorManager(IPtr<IConfiguratorManager>& Result);
HRESULT GetDeviceManager(IPtr<IDeviceManager>& Result);
HRESULT GetCoreGenerator(IPtr<ICoreGenerator>& Result);
// Asks the host to start the workbench server once, until the export is bound.
HRESULT GetOrlixWorkbench(IPtr<IOrlixWorkbench>& Result);
// Errors pass to the caller: a failing export raises.
IPtr<IVHDLSynthesizer> GetVHDLSynthesizer();
IPtr<IVHDLPreferences> GetVHDLPreferences();
IPtr<IAnalyzer> VHDLAnalyzer();
IPtr<IElaborator> VHDLElaborator();
IPtr<IGenerator> VHDLGenerator();
IPtr<ISimulator> VHDLSimulator();
void UnloadVHDLAnalyzer();
void UnloadVHDLElaborator();
void UnloadVHDLGenerator();
void UnloadVHDLSimulator();
// The host client's current view when it is a devices view; nil without a client.
IPtr<IOrlixDevicesView> GetCurrentDevicesView();

// ---- the two VHDL-to-EDIF synthesizers ----
// Their exports, in the order the synthesizer modules name them.
enum TSynthesisExport : int32_t {
  seVHDLtoEDIF, seSetCallback_ErrorMesssage, seSetCallback_ProgressMeter, seSetCancelButtonCallBack,
  seSetUpdateStatusDialogCaptionCallBack, seGetVendorAndFamilyStrings, seGetDevlistIndex, seIsIOBuffersVisible,
  seGetVendorFromIndex, seGetFamilyFromIndex, seGetOutputFileNameDefaultExtension, seSetSelectToplevelCallback,
  seSetCallback_RunConsoleApplication, sePassAssoc3Callback, sePassAssoc2Callback,
  sePassingioaAttributesCallback, seSetCallback_OutputPanel, seAddDifferentialPort,
  seSetDifferentialPortCallback, seSynthesisExportCount
};
extern const char* const cSynthesisExportNames[seSynthesisExportCount];

// True when the module is held afterwards; its exports are bound then (a missing one stays nil).
bool LoadVHDLSynthesis();
bool LoadHDLSynthesis();
void UnLoadVHDLSynthesis();
void UnLoadHDLSynthesis();
// A bound export of the held module; nil while the module is not held or lacks it.
void* VHDLSynthesisExport(TSynthesisExport Index);
void* HDLSynthesisExport(TSynthesisExport Index);

// ---- JTAG ports of the device manager (each call binds its export again) ----
HRESULT GetJTagPortCount(int32_t& Result);
HRESULT ScanJTagPorts();
HRESULT ReleaseJtagPorts();
HRESULT GetJTagPort(int32_t AIndex, IPtr<IJtagPort>& Result);
// The first index whose port is AJTagPort; -1 when none or AJTagPort is nil.
HRESULT GetJTagPortIndex(IJtagPort* AJTagPort, int32_t& Result);
HRESULT SetJTagTicks(int32_t ATicks);

// ---- debug trace (errors pass to the caller) ----
void BeginDebugTrace();
void EndDebugTrace();
void AddDebugTraceMessage(const std::string& S);

// ---- the USB JTAG driver installer ----
bool UninstallOldQuorinUSBJTAGDrivers();
bool IsLatestQuorinUSBJTAGDriverInstalled();
bool InstallLatestQuorinUSBJTAGDriver();

// ---- notifications of the device chain ----
class TOrlixNotificationWithInterface : public TNotificationWithCode {
  QL_DECLARE_CLASS(TOrlixNotificationWithInterface)
 public:
  TOrlixNotificationWithInterface(int32_t ACode, IInterface* AData) : TNotificationWithCode(ACode), FData(AData) {}
  HRESULT GetData(IPtr<IInterface>& Result);

 private:
  IPtr<IInterface> FData;
};

// The object is not owned.
class TOrlixNotificationWithObject : public TNotificationWithCode {
  QL_DECLARE_CLASS(TOrlixNotificationWithObject)
 public:
  TOrlixNotificationWithObject(int32_t ACode, classlib::TObject* AData) : TNotificationWithCode(ACode), FData(AData) {}
  HRESULT GetData(classlib::TObject*& Result);

 private:
  classlib::TObject* FData;
};

enum TChannel : int32_t { eChannel_Board, eChannel_Hard, eChannel_Soft };
using TChannelSet = uint8_t;  // bit (1 << TChannel)

class TOrlixPortChainsData : public classlib::TObject {
  QL_DECLARE_CLASS(TOrlixPortChainsData)
 public:
  TOrlixPortChainsData(IOrlixPort* AOrlixPort, TChannelSet AChannels) : OrlixPort(AOrlixPort), Channels(AChannels) {}
  IPtr<IOrlixPort> OrlixPort;
  TChannelSet Channels;
};

// Forgets every slot, freeing the modules this side loaded (tests; a host that replaces its System folder).
void ResetHostModules();

}  // namespace rtl
