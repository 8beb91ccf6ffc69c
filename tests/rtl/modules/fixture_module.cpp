// A stand-in for the host's sibling modules, built once under each sibling's file name. It exports every
// sibling's functions over small fakes and keeps a log of the calls ("Name(argument);" each), which tests
// read through FixtureCallLog. FixtureFail makes one export (or fake method) fail. Built with
// QUILL_FIXTURE_EXPORTS_NOTHING it exports nothing at all.

#include <cstring>
#include <string>
#include <vector>

#include "rtl/host_modules.h"

// C linkage keeps the names unmangled, so a lookup by plain name such as "GetJTagPort" finds them;
// the visibility attribute exports them even where the build hides symbols by default.
#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef QUILL_FIXTURE_EXPORTS_NOTHING

using classlib::E_FAIL;
using classlib::E_NOINTERFACE;
using classlib::HRESULT;
using classlib::S_OK;
using classlib::TGUID;
using rtl::IPtr;

namespace {

// Grows with each logged call until FixtureReset empties it.
std::string gLog;
// Names put in by FixtureFail. They stay until FixtureReset, so a failure repeats on each call; a
// name entered twice makes no difference.
std::vector<std::string> gFailing;

// Callers write the arguments into the entry themselves: Log("GetDevice(BARE)") adds
// "GetDevice(BARE);".
void Log(const std::string& entry) { gLog += entry + ";"; }
// Compares whole names, case included, so a test must give the name exactly as the fake spells it.
bool Failing(const std::string& name) {
  for (const auto& f : gFailing)
    if (f == name) return true;
  return false;
}

// The counted IInterface part of a fake; the arguments answer its interfaces (each with its parents).
#define FAKE_IUNKNOWN(...)                                                        \
  int32_t FRefs = 0;                                                              \
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {                 \
    *obj = nullptr;                                                               \
    if (iid == classlib::IInterface::IID) *obj = static_cast<classlib::IInterface*>(static_cast<FirstIntf*>(this)); \
    __VA_ARGS__                                                                   \
    if (!*obj) return E_NOINTERFACE;                                              \
    AddRef();                                                                     \
    return S_OK;                                                                  \
  }                                                                               \
  int32_t AddRef() override { return ++FRefs; }                                   \
  int32_t Release() override {                                                    \
    int32_t r = --FRefs;                                                          \
    if (r == 0) delete this;                                                      \
    return r;                                                                     \
  }
// One test for use inside FAKE_IUNKNOWN. The cast makes the pointer that of the named base, which
// matters in classes with several bases. As it is a bare if, a condition written in front of it
// governs this one interface and not the ones after it.
#define ANSWERS(I) \
  if (iid == rtl::I::IID) *obj = static_cast<rtl::I*>(this);

// Passes an object out through a plain pointer with one reference for the caller. A new fake
// starts at count 0 and leaves here with 1.
template <class I>
HRESULT HandOut(I* object, I** result) {
  *result = object;
  // A null object is passed on as null, still with S_OK.
  if (object) object->AddRef();
  return S_OK;
}

// Information of a device as the fakes give it.
struct TDeviceData {
  // Both the key that Find looks up and the name the device reports.
  const char* Reference;
  const char* Vendor;
  const char* Package;
  const char* Kinds;  // what the driver supports, "" for a device without a driver
  bool Memory;        // the driver has memory information
};
// Devices and drivers keep pointers to these rows, so the table has to live as long as the module.
// Only the first row has memory information, and only BARE has no driver.
const TDeviceData kDevices[] = {
    {"XC3S400-4PQ208C", "Xilinx", "PQ208", "FPGA", true},
    {"EP2C35F672C6", "Altera", "F672", "FPGA", false},
    {"LCMXO640", "Lattice", "T100", "CPLD", false},
    {"A3P250", "Actel", "VQ100", "FPGA", false},
    {"QL8325", "Quicklogic", "PF144", "FPGA", false},
    {"LPC2138", "NXP", "LQFP64", "PROCESSOR", false},
    {"BARE", "None", "", "", false},
};

// The information getters shared by TDriver and TDevice; the class must have an FData member. Each
// assigns its result and then returns S_OK by the comma operator. What the table does not hold is
// cleared, so the caller's old text never survives a call.
#define INFO_METHODS                                                                                      \
  HRESULT GetDeviceIdCode(std::string& R) override { return R = "0", S_OK; }                              \
  HRESULT GetDeviceName(std::string& R) override { return R = FData->Reference, S_OK; }                   \
  HRESULT GetDeviceDescription(std::string& R) override { return R.clear(), S_OK; }                       \
  HRESULT GetFamilyName(std::string& R) override { return R.clear(), S_OK; }                              \
  HRESULT GetBaseName(std::string& R) override { return R.clear(), S_OK; }                                \
  HRESULT GetPackageId(std::string& R) override { return R.clear(), S_OK; }                               \
  HRESULT GetPackageName(std::string& R) override { return R = FData->Package, S_OK; }                    \
  HRESULT GetSpeedGradeId(std::string& R) override { return R.clear(), S_OK; }                            \
  HRESULT GetSpeedGradeName(std::string& R) override { return R.clear(), S_OK; }                          \
  HRESULT GetVendorName(std::string& R) override { return R = FData->Vendor, S_OK; }                      \
  HRESULT GetDeviceDisplayName(std::string& R) override { return R = FData->Reference, S_OK; }            \
  HRESULT GetDownloadFileExtensions(std::string& R) override { return R.clear(), S_OK; }

// The driver of one table row. FirstIntf names the base through which IInterface is answered: with
// two bases a direct cast would be ambiguous, and one fixed path gives the same pointer for each
// query. The memory interface is answered only where the row has Memory set.
class TDriver final : public rtl::IOrlixDriver, public rtl::IDeviceMemoryInformation {
  using FirstIntf = rtl::IOrlixDriver;

 public:
  explicit TDriver(const TDeviceData* data) : FData(data) {}
  FAKE_IUNKNOWN(ANSWERS(IOrlixDriver) ANSWERS(IDeviceInformation) if (FData->Memory) ANSWERS(IDeviceMemoryInformation))
  INFO_METHODS
  HRESULT Supports(const std::string& AKind, bool& Result) override {
    // Logged with the kind asked for, so a test can follow which kinds were tried and in which
    // order.
    Log(std::string("Supports(") + AKind + ")");
    // The whole text must match: a row with "FPGA" answers true to "FPGA" and false to "CPLD".
    Result = AKind == FData->Kinds;
    return S_OK;
  }
  // Success with a null interface, so a caller has to check the pointer as well as the result
  // code.
  HRESULT GetOrlixDevice(IPtr<rtl::IOrlixDevice>& Result) override { return Result = nullptr, S_OK; }
  HRESULT GetDriverDeviceState(int32_t& Result) override { return Result = 1, S_OK; }
  HRESULT GetDeviceParameter(const std::string&, std::string& Result) override { return Result.clear(), S_OK; }

 private:
  // Points into kDevices and is not owned.
  const TDeviceData* FData;
};

// A device of one table row. It holds nothing but the row, so two objects for the same row answer
// alike.
class TDevice final : public rtl::IOrlixDevice {
  using FirstIntf = rtl::IOrlixDevice;

 public:
  explicit TDevice(const TDeviceData* data) : FData(data) {}
  FAKE_IUNKNOWN(ANSWERS(IOrlixDevice) ANSWERS(IDeviceInformation))
  INFO_METHODS
  HRESULT GetIdCode(uint32_t& Result) override { return Result = 0, S_OK; }
  HRESULT ResetDevice(bool& Result) override { return Result = true, S_OK; }
  HRESULT GetDeviceState(int32_t& Result) override { return Result = 1, S_OK; }
  HRESULT ProgramDevice(const std::string&, int32_t& Result) override { return Result = 0, S_OK; }
  HRESULT JTagIndex(int32_t& Result) override { return Result = 0, S_OK; }
  HRESULT OrlixDriver(IPtr<rtl::IOrlixDriver>& Result) override {
    // An empty Kinds starts with the terminating zero, which makes the driver null: so it is for
    // BARE. For the other rows each call creates a new driver.
    Result = *FData->Kinds ? new TDriver(FData) : nullptr;
    return S_OK;
  }
  HRESULT JTagChannel(IPtr<rtl::IJTagChannel>& Result) override { return Result = nullptr, S_OK; }

 private:
  const TDeviceData* FData;
};

// Compares codes exactly (unlike the module's own masked comparison), so that a test sees whose answer
// counts.
class TDeviceManager final : public rtl::IDeviceManager, public rtl::IDriverManager {
  using FirstIntf = rtl::IDeviceManager;

 public:
  // The failure is looked up on each query, so a test can take IDriverManager away even from a
  // manager it already holds; the query then ends in E_NOINTERFACE.
  FAKE_IUNKNOWN(ANSWERS(IDeviceManager) if (!Failing("IDriverManager")) ANSWERS(IDriverManager))
  HRESULT GetDevice(const std::string& ALibraryReference, IPtr<rtl::IOrlixDevice>& Result) override {
    Log("GetDevice(" + ALibraryReference + ")");
    // An unknown reference gives null with S_OK, not an error code.
    return Result = Find(ALibraryReference), S_OK;
  }
  // Only notes the call and leaves the device's reference count alone. The name is asked of the
  // device itself; a null device is logged as "ReleaseDevice()".
  HRESULT ReleaseDevice(rtl::IOrlixDevice* ADevice) override {
    std::string name;
    if (ADevice) ADevice->GetDeviceName(name);
    Log("ReleaseDevice(" + name + ")");
    return S_OK;
  }
  HRESULT CompareIdCodes(uint32_t A, uint32_t B, bool& Result) override {
    // The two codes are not part of the entry.
    Log("CompareIdCodes");
    return Result = A == B, S_OK;
  }
  // Looks in the same table as GetDevice; the log entry is what tells the two apart.
  HRESULT GetDeviceInterface(const std::string& ADeviceName, IPtr<rtl::IOrlixDevice>& Result) override {
    Log("GetDeviceInterface(" + ADeviceName + ")");
    return Result = Find(ADeviceName), S_OK;
  }
  // The catalogue part is not this fixture's: no groups, no devices, no information.
  HRESULT GetCategoryGroupNames(const std::string&, std::string& Result) override { return Result.clear(), S_OK; }
  HRESULT GetGroupDeviceNames(const std::string&, std::string& Result) override { return Result.clear(), S_OK; }
  // Only AFound is set. The strings and numbers keep whatever the caller had in them.
  HRESULT FindDeviceInformation(const std::string&, std::string&, std::string&, std::string&, std::string&,
                                std::string&, int32_t&, int32_t&, bool& AFound) override {
    return AFound = false, S_OK;
  }

 private:
  // Matches the reference exactly and creates a new device on each hit, so two lookups of one name
  // give two different objects.
  static rtl::IOrlixDevice* Find(const std::string& name) {
    for (const auto& d : kDevices)
      if (name == d.Reference) return new TDevice(&d);
    return nullptr;
  }
};

class TDeviceConfigurator final : public rtl::IOrlixDeviceConfigurator {
  using FirstIntf = rtl::IOrlixDeviceConfigurator;

 public:
  FAKE_IUNKNOWN(ANSWERS(IOrlixDeviceConfigurator))
  // The device named by the component's DEVICE parameter.
  HRESULT GetDeviceName(const std::string& AParameters, std::string& Result) override {
    Log("GetDeviceName(" + AParameters + ")");
    size_t at = AParameters.find("DEVICE=");
    // "DEVICE=" is 7 characters long. For "DEVICE=XC3S|A=1" at is 0 and the bar is at 11, so 11 -
    // 0 - 7 = 4 characters are taken: "XC3S". Without a bar, find gives npos; the length is then
    // still huge and substr stops at the end of the text. Without "DEVICE=" the name is empty.
    Result = at == std::string::npos ? "" : AParameters.substr(at + 7, AParameters.find('|', at) - at - 7);
    return S_OK;
  }
};

// Any interface that is no device configurator.
class TPlain final : public rtl::ICoreGenerator {
  using FirstIntf = rtl::ICoreGenerator;

 public:
  // A query for IOrlixDeviceConfigurator ends in E_NOINTERFACE here, which is what the "PLAIN"
  // configurator is for. GetCoreGenerator hands out the same class.
  FAKE_IUNKNOWN(ANSWERS(ICoreGenerator))
};

// Gives a caller three outcomes to deal with: a device configurator for "PROCESSOR", an object of
// another kind for "PLAIN", and null for any other name. All three come with S_OK.
class TConfiguratorManager final : public rtl::IConfiguratorManager {
  using FirstIntf = rtl::IConfiguratorManager;

 public:
  FAKE_IUNKNOWN(ANSWERS(IConfiguratorManager))
  HRESULT GetConfigurator(const std::string& AName, IPtr<classlib::IInterface>& Result) override {
    Log("GetConfigurator(" + AName + ")");
    if (AName == "PROCESSOR")
      Result = static_cast<rtl::IOrlixDeviceConfigurator*>(new TDeviceConfigurator);
    else if (AName == "PLAIN")
      Result = static_cast<rtl::ICoreGenerator*>(new TPlain);
    else
      Result = nullptr;
    return S_OK;
  }
};

// Has nothing to do but be counted and compared: tests can only tell one port from another by its
// pointer.
class TJtagPort final : public rtl::IJtagPort {
  using FirstIntf = rtl::IJtagPort;

 public:
  FAKE_IUNKNOWN(ANSWERS(IJtagPort))
};

class TWorkbench final : public rtl::IOrlixWorkbench {
  using FirstIntf = rtl::IOrlixWorkbench;

 public:
  FAKE_IUNKNOWN(ANSWERS(IOrlixWorkbench))
  HRESULT GetOrlixPortCount(int32_t& Result) override { return Result = 2, S_OK; }
  // The index is not looked at, and null comes back with S_OK, although the count above is 2.
  HRESULT GetOrlixPort(int32_t, IPtr<rtl::IOrlixPort>& Result) override { return Result = nullptr, S_OK; }
  HRESULT ProcessFlowRunner(IPtr<rtl::IProcessFlowRunner>& Result) override { return Result = nullptr, S_OK; }
};

// Does not touch the project it is given, and answers both questions with an empty string.
class TSynthesizer final : public rtl::IVHDLSynthesizer {
  using FirstIntf = rtl::IVHDLSynthesizer;

 public:
  FAKE_IUNKNOWN(ANSWERS(IVHDLSynthesizer))
  HRESULT VHDL_GetCurrentSynthesizer(rtl::IProject*, std::string& Result) override { return Result.clear(), S_OK; }
  HRESULT VHDL_GetOutputFileExtension(rtl::IProject*, const std::string&, std::string& Result) override {
    return Result.clear(), S_OK;
  }
};

// A fake for interfaces that add no methods of their own; with one left pure, new TEmpty<I> would
// not compile. It spells out its query because ANSWERS puts rtl:: before its argument and so
// cannot take the template parameter.
template <class I>
class TEmpty final : public I {
  using FirstIntf = I;

 public:
  int32_t FRefs = 0;
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    *obj = nullptr;
    // Both ids get the same pointer; for any other the result stays null, as set above.
    if (iid != I::IID && iid != classlib::IInterface::IID) return E_NOINTERFACE;
    *obj = static_cast<I*>(this);
    AddRef();
    return S_OK;
  }
  int32_t AddRef() override { return ++FRefs; }
  int32_t Release() override {
    int32_t r = --FRefs;
    // The count is kept in r because FRefs is gone once the object has deleted itself.
    if (r == 0) delete this;
    return r;
  }
};

// Kept for the module's life, so that a port found twice is the same interface.
TJtagPort* Port(int index) {
  // One slot for each port index. There is no bounds check here: the index must be 0 to 2, which
  // GetJTagPort makes sure of.
  static TJtagPort* ports[3] = {};
  if (!ports[index]) {
    ports[index] = new TJtagPort;
    // This is the array's own reference. A port handed out has count 2, and the caller's release
    // takes it back to 1, so it is not deleted.
    ports[index]->AddRef();
  }
  return ports[index];
}

// A getter that logs its name and fails when asked to.
template <class I, class Make>
HRESULT Getter(const char* name, I** result, Make make) {
  // Logged before the failure check, so that a failed attempt shows in the log too.
  Log(name);
  *result = nullptr;
  // The object is made only after this point, so a failing getter creates nothing and leaves the
  // null set above.
  if (Failing(name)) return E_FAIL;
  return HandOut<I>(make(), result);
}

}  // namespace

// The pointer leads into gLog itself and holds only until the next logged call or reset; a test
// that needs the text longer must copy it.
FIXTURE_EXPORT const char* FixtureCallLog() { return gLog.c_str(); }
FIXTURE_EXPORT void FixtureFail(const char* name) { gFailing.push_back(name); }
// The ports made so far are kept, so a port is the same interface before and after a reset.
FIXTURE_EXPORT void FixtureReset() {
  gLog.clear();
  gFailing.clear();
}

// ---- the configurator manager, the core generator ----
FIXTURE_EXPORT HRESULT GetConfiguratorManager(rtl::IConfiguratorManager** Result) {
  // Compares the export's type with the one declared in host_modules.h, so that a signature that
  // drifts apart stops the build instead of breaking a call made through a looked-up pointer. The
  // other exports that have such a line use it the same way.
  static_assert(std::is_same_v<decltype(GetConfiguratorManager), rtl::TGetConfiguratorManagerExport>);
  return Getter<rtl::IConfiguratorManager>("GetConfiguratorManager", Result, [] { return new TConfiguratorManager; });
}
FIXTURE_EXPORT HRESULT GetCoreGenerator(rtl::ICoreGenerator** Result) {
  static_assert(std::is_same_v<decltype(GetCoreGenerator), rtl::TGetCoreGeneratorExport>);
  return Getter<rtl::ICoreGenerator>("GetCoreGenerator", Result, [] { return new TPlain; });
}

// ---- the device manager ----
FIXTURE_EXPORT HRESULT GetDeviceManager(rtl::IDeviceManager** Result) {
  static_assert(std::is_same_v<decltype(GetDeviceManager), rtl::TGetDeviceManagerExport>);
  // Each call makes a new manager. The managers share the log and the failure list, so it does not
  // matter to a test which of them was called.
  return Getter<rtl::IDeviceManager>("GetDeviceManager", Result, [] { return new TDeviceManager; });
}
FIXTURE_EXPORT int32_t GetJTagPortCount() {
  static_assert(std::is_same_v<decltype(GetJTagPortCount), rtl::TGetJTagPortCountExport>);
  Log("GetJTagPortCount");
  // Must agree with the size of the array in Port and with the bound in GetJTagPort.
  return 3;
}
FIXTURE_EXPORT HRESULT ScanJTagPorts() {
  static_assert(std::is_same_v<decltype(ScanJTagPorts), rtl::TJTagActionExport>);
  Log("ScanJTagPorts");
  return Failing("ScanJTagPorts") ? E_FAIL : S_OK;
}
// Only logs; the interfaces kept by Port remain usable afterwards.
FIXTURE_EXPORT HRESULT ReleaseJTagPorts() {
  Log("ReleaseJTagPorts");
  return Failing("ReleaseJTagPorts") ? E_FAIL : S_OK;
}
FIXTURE_EXPORT HRESULT GetJTagPort(int32_t AIndex, rtl::IJtagPort** Result) {
  static_assert(std::is_same_v<decltype(GetJTagPort), rtl::TGetJTagPortExport>);
  Log("GetJTagPort(" + std::to_string(AIndex) + ")");
  *Result = nullptr;
  // The range is checked before Port indexes its array. An index of -1 or 3 gives E_FAIL and a
  // null result, and the call is in the log either way.
  return AIndex >= 0 && AIndex < 3 ? HandOut<rtl::IJtagPort>(Port(AIndex), Result) : E_FAIL;
}
FIXTURE_EXPORT HRESULT SetJTagTicks(int32_t ATicks) {
  static_assert(std::is_same_v<decltype(SetJTagTicks), rtl::TSetJTagTicksExport>);
  Log("SetJTagTicks(" + std::to_string(ATicks) + ")");
  return Failing("SetJTagTicks") ? E_FAIL : S_OK;
}
FIXTURE_EXPORT HRESULT BeginDebugTrace() {
  Log("BeginDebugTrace");
  return Failing("BeginDebugTrace") ? E_FAIL : S_OK;
}
// Unlike BeginDebugTrace this cannot be made to fail.
FIXTURE_EXPORT HRESULT EndDebugTrace() {
  Log("EndDebugTrace");
  return S_OK;
}
FIXTURE_EXPORT void AddDebugTraceMessage(const char* S) {
  static_assert(std::is_same_v<decltype(AddDebugTraceMessage), rtl::TAddDebugTraceMessageExport>);
  // The text is copied into the log, so S need only live for the call; it must not be null.
  Log(std::string("AddDebugTraceMessage(") + S + ")");
}

// ---- the USB JTAG driver installer: start, a message when failing, end ----
namespace {
// Runs the three callbacks in a fixed order and logs a marker after each has returned. For a name
// N the log gains "N;started;messaged;ended;". None of the pointers is checked, so all three must
// be given.
bool DriverAction(const char* name, rtl::TUSBDriverCallback* onStart, rtl::TUSBDriverCallback* onEnd,
                  rtl::TUSBDriverMessageCallback* onMessage) {
  Log(name);
  onStart();
  Log("started");
  bool fail = Failing(name);
  // Called on success too, then with an empty text, so a caller cannot take the call alone as a
  // sign of failure.
  onMessage(fail ? "The driver could not be installed" : "");
  Log("messaged");
  // Runs after a failure as well, so whatever the caller began in onStart can be closed here.
  onEnd();
  Log("ended");
  return !fail;
}
}  // namespace
FIXTURE_EXPORT bool UninstallOldQuorinUSBJTAGDrivers(rtl::TUSBDriverCallback* onStart, rtl::TUSBDriverCallback* onEnd,
                                                     rtl::TUSBDriverMessageCallback* onMessage) {
  static_assert(std::is_same_v<decltype(UninstallOldQuorinUSBJTAGDrivers), rtl::TUSBDriverActionExport>);
  // The name serves as the log entry and as the key for FixtureFail, so the two driver actions can
  // fail independently.
  return DriverAction("UninstallOldQuorinUSBJTAGDrivers", onStart, onEnd, onMessage);
}
FIXTURE_EXPORT bool InstallLatestQuorinUSBJTAGDriver(rtl::TUSBDriverCallback* onStart, rtl::TUSBDriverCallback* onEnd,
                                                     rtl::TUSBDriverMessageCallback* onMessage) {
  return DriverAction("InstallLatestQuorinUSBJTAGDriver", onStart, onEnd, onMessage);
}
FIXTURE_EXPORT bool IsLatestQuorinUSBJTAGDriverInstalled() {
  static_assert(std::is_same_v<decltype(IsLatestQuorinUSBJTAGDriverInstalled), rtl::TIsLatestUSBDriverInstalledExport>);
  Log("IsLatestQuorinUSBJTAGDriverInstalled");
  // Fixed: neither a failure entry nor an earlier uninstall changes this answer.
  return true;
}

// ---- the workbench and the VHDL synthesizer, started by the host ----
FIXTURE_EXPORT HRESULT GetOrlixWorkspace(rtl::IOrlixWorkbench** Result) {
  static_assert(std::is_same_v<decltype(GetOrlixWorkspace), rtl::TGetOrlixWorkspaceExport>);
  return Getter<rtl::IOrlixWorkbench>("GetOrlixWorkspace", Result, [] { return new TWorkbench; });
}
FIXTURE_EXPORT HRESULT GetWisterbySynthesizer(rtl::IVHDLSynthesizer** Result) {
  static_assert(std::is_same_v<decltype(GetWisterbySynthesizer), rtl::TGetWisterbySynthesizerExport>);
  return Getter<rtl::IVHDLSynthesizer>("GetWisterbySynthesizer", Result, [] { return new TSynthesizer; });
}
FIXTURE_EXPORT HRESULT GetWisterbyPreferences(rtl::IVHDLPreferences** Result) {
  static_assert(std::is_same_v<decltype(GetWisterbyPreferences), rtl::TGetWisterbyPreferencesExport>);
  return Getter<rtl::IVHDLPreferences>("GetWisterbyPreferences", Result, [] { return new TEmpty<rtl::IVHDLPreferences>; });
}

// ---- the VHDL tools ----
FIXTURE_EXPORT HRESULT AnaApi_GetAnalyzerInterface(rtl::IAnalyzer** Result) {
  static_assert(std::is_same_v<decltype(AnaApi_GetAnalyzerInterface), rtl::TGetAnalyzerExport>);
  return Getter<rtl::IAnalyzer>("AnaApi_GetAnalyzerInterface", Result, [] { return new TEmpty<rtl::IAnalyzer>; });
}
FIXTURE_EXPORT HRESULT ElaApi_GetElaboratorInterface(rtl::IElaborator** Result) {
  return Getter<rtl::IElaborator>("ElaApi_GetElaboratorInterface", Result, [] { return new TEmpty<rtl::IElaborator>; });
}
FIXTURE_EXPORT HRESULT GenApi_GetGeneratorInterface(rtl::IGenerator** Result) {
  return Getter<rtl::IGenerator>("GenApi_GetGeneratorInterface", Result, [] { return new TEmpty<rtl::IGenerator>; });
}
FIXTURE_EXPORT HRESULT SimApi_GetSimulatorInterface(rtl::ISimulator** Result) {
  return Getter<rtl::ISimulator>("SimApi_GetSimulatorInterface", Result, [] { return new TEmpty<rtl::ISimulator>; });
}

// ---- two of the synthesizers' nineteen exports; the rest are missing ----
FIXTURE_EXPORT void mmVHDLtoEDIF() { Log("mmVHDLtoEDIF"); }
// Takes no arguments and only leaves its name in the log, which is enough to see that the lookup
// bound to the right export.
FIXTURE_EXPORT void mmVHDLtoEDIF_AddDifferentialPort() { Log("mmVHDLtoEDIF_AddDifferentialPort"); }

#endif
