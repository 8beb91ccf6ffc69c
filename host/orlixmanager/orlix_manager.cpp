// OrlixManager.so: the stand-in device manager. The devices of the chain and their drivers come from a
// JTAG chain file (host/chain/chain_file.h): $QUILLMARK_JTAG_CHAIN, else "jtag.chain" in the
// installation's System folder; without either the chain is empty. Every device reaches the one simulated
// chain through the same channel. The device catalogue (groups per category, device texts, processor
// toolchains) is OrlixDevices.ini beside the library, when it is there; a device the chain does not name
// is looked up in it. A chain file or catalogue that does not read is reported on stderr with its file and
// line, and GetDeviceManager fails.

#include <dlfcn.h>

#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "classlib/file_sysutils.h"
#include "classlib/interfaces.h"
#include "classlib/sysutils.h"
#include "host/chain/chain_file.h"
#include "host/chain/sim_chain.h"
#include "host/orlix/orlix_manager.h"
#include "rtl/device_routines.h"
#include "rtl/folders.h"
#include "rtl/host_modules.h"

#define ORLIX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using classlib::E_INVALIDARG;
using classlib::E_NOTIMPL;
using classlib::HRESULT;
using classlib::IPtr;
using classlib::S_OK;
using namespace rtl;

class TChainManager;

// What a device and its driver both tell about the device.
#define ORLIX_INFO_METHODS                                                                    \
  HRESULT GetDeviceIdCode(std::string& Result) override { return Text(IdCodeText(), Result); } \
  HRESULT GetDeviceName(std::string& Result) override { return Text(Spec().Name, Result); }    \
  HRESULT GetDeviceDescription(std::string& Result) override { return Text({}, Result); }      \
  HRESULT GetFamilyName(std::string& Result) override { return Text({}, Result); }             \
  HRESULT GetBaseName(std::string& Result) override { return Text(Spec().Name, Result); }      \
  HRESULT GetPackageId(std::string& Result) override { return Text({}, Result); }              \
  HRESULT GetPackageName(std::string& Result) override { return Text({}, Result); }            \
  HRESULT GetSpeedGradeId(std::string& Result) override { return Text({}, Result); }           \
  HRESULT GetSpeedGradeName(std::string& Result) override { return Text({}, Result); }         \
  HRESULT GetVendorName(std::string& Result) override { return Text({}, Result); }             \
  HRESULT GetDeviceDisplayName(std::string& Result) override { return Text(Spec().Name, Result); } \
  HRESULT GetDownloadFileExtensions(std::string& Result) override { return Text("svf", Result); }

HRESULT Text(const std::string& Value, std::string& Result) {
  Result = Value;
  return S_OK;
}

// Common base of TDevice and TDriver: an index into the manager's list instead of a copy of the
// device's data. The manager is held by plain reference, because a counted pointer in a device
// would form a cycle with FDevices. A device or driver therefore must not be used once the manager
// is gone.
class TDevicePart {
 public:
  TDevicePart(TChainManager& Manager, int32_t Index) : FManager(Manager), FIndex(Index) {}
  const host::TChainDeviceSpec& Spec() const;
  std::string IdCodeText() const {
    // Room for eight hex digits and the closing null: IdCode 0x1234 gives "00001234".
    char text[9];
    std::snprintf(text, sizeof text, "%08X", Spec().IdCode);
    return text;
  }

 protected:
  TChainManager& FManager;
  int32_t FIndex;
};

class TDriver;

// The manager makes one of these for each chain entry and keeps it, so FState lasts between calls.
class TDevice final : public classlib::TInterfacedObject, public IOrlixDevice, public TDevicePart {
  QL_IMPLEMENT_IINTERFACE(TInterfacedObject, IOrlixDevice, IDeviceInformation)
 public:
  using TDevicePart::TDevicePart;
  ORLIX_INFO_METHODS
  HRESULT GetIdCode(uint32_t& Result) override { return Result = Spec().IdCode, S_OK; }
  HRESULT ResetDevice(bool& Result) override {
    FState = eDeviceState_Reset;
    return Result = true, S_OK;
  }
  HRESULT GetDeviceState(int32_t& Result) override { return Result = FState, S_OK; }
  // The result is set to 0 even though the call fails, so the caller's variable holds a defined
  // value.
  HRESULT ProgramDevice(const std::string&, int32_t& Result) override { return Result = 0, E_NOTIMPL; }
  HRESULT JTagIndex(int32_t& Result) override { return Result = FIndex, S_OK; }
  HRESULT OrlixDriver(IPtr<IOrlixDriver>& Result) override;
  HRESULT JTagChannel(IPtr<IJTagChannel>& Result) override;
  int32_t State() const { return FState; }

 private:
  // Stays eDeviceState_Unknown until ResetDevice is called; nothing else writes it.
  int32_t FState = eDeviceState_Unknown;
};

class TDriver final : public classlib::TInterfacedObject, public IOrlixDriver, public TDevicePart {
  QL_IMPLEMENT_IINTERFACE(TInterfacedObject, IOrlixDriver, IDeviceInformation)
 public:
  using TDevicePart::TDevicePart;
  ORLIX_INFO_METHODS
  HRESULT Supports(const std::string& AKind, bool& Result) override {
    // Case is ignored, so "jtag" gives true, while "PROC" gives false; drivers that come from the
    // catalogue answer the other way round.
    return Result = classlib::SameText(AKind, "JTAG"), S_OK;
  }
  HRESULT GetOrlixDevice(IPtr<IOrlixDevice>& Result) override;
  HRESULT GetDriverDeviceState(int32_t& Result) override;
  HRESULT GetDeviceParameter(const std::string& AName, std::string& Result) override {
    return host::DeviceParameter(Spec(), AName, Result);
  }
};

class TChainManager final : public classlib::TInterfacedObject,
                            public IDeviceManager,
                            public IDriverManager,
                            public rtl::IDeviceFamilyManager {
  QL_IMPLEMENT_IINTERFACE(TInterfacedObject, IDeviceManager, IDriverManager, rtl::IDeviceFamilyManager)
 public:
  // The families are the catalogue's.
  HRESULT GetFamily(const std::string& AFamilyName, IPtr<rtl::IDeviceFamily>& Result) override {
    // Cleared first so that the result is null, with S_OK, when the catalogue offers no family
    // manager.
    Result = nullptr;
    IPtr<rtl::IDeviceFamilyManager> families = classlib::Supports<rtl::IDeviceFamilyManager>(FCatalogue);
    return families ? families->GetFamily(AFamilyName, Result) : S_OK;
  }
  TChainManager(std::vector<host::TChainDeviceSpec> Specs, IPtr<IDeviceManager> Catalogue)
      : FSpecs(std::move(Specs)), FChain(FSpecs), FPins(host::MakeBitLevelChannel(FChain)),
        FChannel(host::MakeJTagChannel(FPins.Get(), FSpecs)), FCatalogue(std::move(Catalogue)) {
    // FDevices[i] belongs to FSpecs[i]. Neither list changes afterwards, which is what lets an
    // index stand for a device everywhere else.
    for (size_t i = 0; i < FSpecs.size(); ++i)
      FDevices.push_back(classlib::MakeInterfaced<TDevice>(*this, static_cast<int32_t>(i)));
  }

  // A device by its name, case ignored (the library reference names the device too).
  HRESULT GetDevice(const std::string& ALibraryReference, IPtr<IOrlixDevice>& Result) override {
    return GetDeviceInterface(ALibraryReference, Result);
  }
  HRESULT ReleaseDevice(IOrlixDevice*) override { return S_OK; }
  HRESULT CompareIdCodes(uint32_t AIdCodeA, uint32_t AIdCodeB, bool& Result) override {
    // Both codes are masked before the comparison, so bits that GetMaskedIdCode drops make no
    // difference; the catalogue's own manager compares all 32 bits.
    return Result = GetMaskedIdCode(AIdCodeA) == GetMaskedIdCode(AIdCodeB), S_OK;
  }
  HRESULT GetDeviceInterface(const std::string& ADeviceName, IPtr<IOrlixDevice>& Result) override {
    Result = nullptr;
    // The chain comes first, so a device named in both is the chain's, with its channel and state.
    // If two chain entries share a name, the lower index wins and the other cannot be reached by
    // name.
    for (size_t i = 0; i < FSpecs.size(); ++i)
      if (classlib::SameText(FSpecs[i].Name, ADeviceName)) return Result = FDevices[i].Get(), S_OK;
    IPtr<IDriverManager> drivers = classlib::Supports<IDriverManager>(FCatalogue);
    // The catalogue compares names exactly, so case matters in this second lookup. A name unknown
    // to both leaves Result null with S_OK.
    return drivers ? drivers->GetDeviceInterface(ADeviceName, Result) : S_OK;
  }
  // The catalogue answers what the chain does not know: groups, device lists and device texts.
  HRESULT GetCategoryGroupNames(const std::string& ACategory, std::string& Result) override {
    Result.clear();
    return FCatalogue ? FCatalogue->GetCategoryGroupNames(ACategory, Result) : S_OK;
  }
  HRESULT GetGroupDeviceNames(const std::string& AGroup, std::string& Result) override {
    Result.clear();
    return FCatalogue ? FCatalogue->GetGroupDeviceNames(AGroup, Result) : S_OK;
  }
  HRESULT FindDeviceInformation(const std::string& ADeviceName, std::string& AText1, std::string& AVendor,
                                std::string& AFamily, std::string& ADisplayName, std::string& AText5, int32_t& AValue1,
                                int32_t& AValue2, bool& AFound) override {
    // Set up front so that the outputs hold defined values when there is no catalogue. The chain
    // is not searched, so a device that only the chain names is reported as not found.
    AText1.clear(), AVendor.clear(), AFamily.clear(), ADisplayName.clear(), AText5.clear();
    AValue1 = AValue2 = 0;
    AFound = false;
    return FCatalogue ? FCatalogue->FindDeviceInformation(ADeviceName, AText1, AVendor, AFamily, ADisplayName, AText5,
                                                          AValue1, AValue2, AFound)
                      : S_OK;
  }

  // Index must lie in 0 to FSpecs.size() - 1, as the constructor hands it out; it is not checked
  // here.
  const host::TChainDeviceSpec& Spec(int32_t Index) const { return FSpecs[static_cast<size_t>(Index)]; }
  TDevice* Device(int32_t Index) const { return FDevices[static_cast<size_t>(Index)].Get(); }
  IJTagChannel* Channel() const { return FChannel.Get(); }

 private:
  // The order of these declarations matters, because members are initialised in it: the chain is
  // built from FSpecs, the pins from the chain, and the channel from the pins and FSpecs.
  // Destruction runs backwards, so the channel goes before the pins and the chain it was built on.
  std::vector<host::TChainDeviceSpec> FSpecs;
  host::TSimChain FChain;
  IPtr<IBitLevelJTagChannel> FPins;
  IPtr<IJTagChannel> FChannel;
  std::vector<IPtr<TDevice>> FDevices;
  IPtr<IDeviceManager> FCatalogue;  // nil: no catalogue beside the library
};

const host::TChainDeviceSpec& TDevicePart::Spec() const { return FManager.Spec(FIndex); }

HRESULT TDevice::OrlixDriver(IPtr<IOrlixDriver>& Result) {
  // Each call makes a new driver. Drivers keep no state of their own and read it from the
  // manager's device, so several drivers of one device agree, and a reset shows in all of them.
  Result = classlib::MakeInterfaced<TDriver>(FManager, FIndex).Get();
  return S_OK;
}
HRESULT TDevice::JTagChannel(IPtr<IJTagChannel>& Result) { return Result = FManager.Channel(), S_OK; }
HRESULT TDriver::GetOrlixDevice(IPtr<IOrlixDevice>& Result) { return Result = FManager.Device(FIndex), S_OK; }
HRESULT TDriver::GetDriverDeviceState(int32_t& Result) { return Result = FManager.Device(FIndex)->State(), S_OK; }

// The one manager of this library, made by the first successful GetDeviceManager call and not
// replaced after that.
IPtr<TChainManager> gManager;

// OrlixDevices.ini beside this library, when it is there.
IPtr<IDeviceManager> LoadCatalogue() {
  Dl_info info{};
  // dladdr turns the address of a function in this library into the path the library was loaded
  // from, so the catalogue is found whatever the current directory is.
  if (!dladdr(reinterpret_cast<void*>(&LoadCatalogue), &info) || !info.dli_fname) return nullptr;
  std::string file = classlib::ExtractFilePath(info.dli_fname) + "OrlixDevices.ini";
  // A missing file just means no catalogue, while a file that exists but does not parse makes Load
  // throw.
  if (!classlib::FileExists(file)) return nullptr;
  auto catalogue = std::make_shared<host::TDeviceCatalogue>();
  catalogue->Load(file);
  return host::MakeCatalogueDeviceManager(catalogue);
}

std::string ChainFileName() {
  // A variable that is set but empty counts as unset.
  if (const char* named = std::getenv("QUILLMARK_JTAG_CHAIN"); named && *named) return named;
  return SpecialFolder_QuorinSystem() + "jtag.chain";
}

}  // namespace

ORLIX_EXPORT HRESULT GetDeviceManager(IDeviceManager** Result) {
  // Stops the build if the signature drifts from the declared export type, which a lookup by name
  // at run time would not notice.
  static_assert(std::is_same_v<decltype(::GetDeviceManager), rtl::TGetDeviceManagerExport>);
  *Result = nullptr;
  return classlib::SafeCall([&] {
    // gManager is assigned only after both files are read and the manager is built, so after a
    // failure it is still null and the next call reads the files again. After a success, later
    // edits to the files are not seen.
    if (!gManager) {
      try {
        std::string file = ChainFileName();
        gManager = classlib::MakeInterfaced<TChainManager>(
            classlib::FileExists(file) ? host::LoadChainFile(file) : std::vector<host::TChainDeviceSpec>{},
            LoadCatalogue());
      } catch (const classlib::Exception& e) {
        // each module carries its own class library, so the message would not reach the caller
        std::fprintf(stderr, "OrlixManager: %s\n", e.Message().c_str());
        // Rethrown so that the failure reaches SafeCall and *Result stays null.
        throw;
      }
    }
    *Result = static_cast<IDeviceManager*>(gManager.Get());
    // The caller gets a reference of its own and has to release it; gManager keeps the first one.
    gManager->AddRef();
  });
}
