/*
 * Answers the device-manager interfaces out of a parsed catalogue. The manager looks up a device
 * or family by name and wraps the entry it finds in a counted object; a device and its driver
 * create each other on request. They share one read-only catalogue, and devices, drivers and
 * families keep a plain pointer to their entry, so two objects for one device are interchangeable.
 * A name that is not found is no error: the call returns S_OK with a null or empty result.
 */
#include "host/orlix/orlix_manager.h"

namespace host {

namespace {

using classlib::HRESULT;
using classlib::S_OK;
using rtl::IPtr;

using TCatalogue = std::shared_ptr<const TDeviceCatalogue>;

class TCatalogueDriver;

// The texts every device-information object answers from its catalogue entry.
#define QH_DEVICE_TEXTS                                                                            \
  HRESULT GetDeviceIdCode(std::string& R) override { return R.clear(), S_OK; }                     \
  HRESULT GetDeviceName(std::string& R) override { return R = FDevice->Name, S_OK; }               \
  HRESULT GetDeviceDescription(std::string& R) override { return R = FDevice->DisplayName, S_OK; } \
  HRESULT GetFamilyName(std::string& R) override { return R = FDevice->Family, S_OK; }             \
  HRESULT GetBaseName(std::string& R) override { return R = FDevice->Name, S_OK; }                 \
  HRESULT GetPackageId(std::string& R) override { return R = FDevice->Package, S_OK; }             \
  HRESULT GetPackageName(std::string& R) override { return R = FDevice->Package, S_OK; }           \
  HRESULT GetSpeedGradeId(std::string& R) override { return R = FDevice->SpeedGrade, S_OK; }       \
  HRESULT GetSpeedGradeName(std::string& R) override { return R = FDevice->SpeedGrade, S_OK; }     \
  HRESULT GetVendorName(std::string& R) override { return R = FDevice->Vendor, S_OK; }             \
  HRESULT GetDeviceDisplayName(std::string& R) override { return R = FDevice->DisplayName, S_OK; } \
  HRESULT GetDownloadFileExtensions(std::string& R) override { return R.clear(), S_OK; }

// Within this unnamed namespace the plain name means this class, so the catalogue's own struct has
// to be written host::TCatalogueDevice.
class TCatalogueDevice final : public classlib::TInterfacedObject, public rtl::IOrlixDevice {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IOrlixDevice, rtl::IDeviceInformation)
 public:
  TCatalogueDevice(TCatalogue catalogue, const host::TCatalogueDevice* device)
      : FCatalogue(std::move(catalogue)), FDevice(device) {}
  QH_DEVICE_TEXTS
  HRESULT GetIdCode(uint32_t& R) override { return R = 0, S_OK; }
  // No hardware stands behind a catalogue entry, so a reset reports false, and programming and the
  // index report -1, all with S_OK. A caller has to look at the value and not only at the HRESULT.
  HRESULT ResetDevice(bool& R) override { return R = false, S_OK; }
  HRESULT GetDeviceState(int32_t& R) override { return R = 0, S_OK; }
  HRESULT ProgramDevice(const std::string&, int32_t& R) override { return R = -1, S_OK; }
  HRESULT JTagIndex(int32_t& R) override { return R = -1, S_OK; }
  HRESULT OrlixDriver(IPtr<rtl::IOrlixDriver>& R) override;
  // A catalogue device sits on no chain.
  HRESULT JTagChannel(IPtr<rtl::IJTagChannel>& R) override { return R = nullptr, S_OK; }

 private:
  // Holding the catalogue keeps FDevice valid even after the manager that made this object is
  // released.
  TCatalogue FCatalogue;
  const host::TCatalogueDevice* FDevice;
};

class TCatalogueDriver final : public classlib::TInterfacedObject,
                               public rtl::IOrlixDriver,
                               public rtl::IDeviceProcessorInformation {
 public:
  TCatalogueDriver(TCatalogue catalogue, const host::TCatalogueDevice* device)
      : FCatalogue(std::move(catalogue)), FDevice(device) {}
  // Processor information only for a device of a toolchain.
  HRESULT QueryInterface(const classlib::TGUID& iid, void** obj) override {
    // The class always derives from IDeviceProcessorInformation, so without this test every driver
    // would offer it. Toolchain cannot change behind the const catalogue, so an object gives the
    // same answer for its whole life, as COM requires. The other interfaces still go through
    // QueryList for a device without a toolchain.
    if (iid == rtl::IDeviceProcessorInformation::IID && FDevice->Toolchain.empty()) {
      if (obj) *obj = nullptr;
      return classlib::E_NOINTERFACE;
    }
    return classlib::detail::QueryList<rtl::IOrlixDriver, rtl::IDeviceInformation, rtl::IDeviceProcessorInformation>(
        this, iid, obj);
  }
  // Written out by hand, as is QueryInterface, because this class does not use the macro that
  // serves the others.
  int32_t AddRef() override { return DoAddRef(); }
  int32_t Release() override { return DoRelease(); }
  QH_DEVICE_TEXTS
  HRESULT Supports(const std::string& AKind, bool& R) override { return R = AKind == "PROC", S_OK; }
  // Makes a fresh device on each call. Neither object holds the other, so no reference cycle keeps
  // them alive, but pointers from two calls must not be compared to tell whether they mean the
  // same device.
  HRESULT GetOrlixDevice(IPtr<rtl::IOrlixDevice>& R) override {
    R = classlib::MakeInterfaced<TCatalogueDevice>(FCatalogue, FDevice);
    return S_OK;
  }
  HRESULT GetDriverDeviceState(int32_t& R) override { return R = 0, S_OK; }
  HRESULT GetDeviceParameter(const std::string&, std::string& R) override { return R.clear(), S_OK; }
  HRESULT GetDeviceProcessorToolChainTargetString(std::string& R) override { return R = FDevice->Target, S_OK; }
  HRESULT GetDeviceProcessorToolChainString(std::string& R) override { return R = FDevice->Toolchain, S_OK; }

 private:
  TCatalogue FCatalogue;
  const host::TCatalogueDevice* FDevice;
};

// Defined down here because MakeInterfaced needs the complete driver class, which in turn creates
// devices.
HRESULT TCatalogueDevice::OrlixDriver(IPtr<rtl::IOrlixDriver>& R) {
  R = classlib::MakeInterfaced<TCatalogueDriver>(FCatalogue, FDevice);
  return S_OK;
}

// A family's keys, as the catalogue gives them.
class TCatalogueFamilyKeys final : public classlib::TInterfacedObject, public rtl::IDeviceFamily {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IDeviceFamily)
 public:
  TCatalogueFamilyKeys(TCatalogue catalogue, const host::TCatalogueFamily* family)
      : FCatalogue(std::move(catalogue)), FFamily(family) {}
  // A missing key gives an empty text with S_OK, the same as a key stored with no text;
  // IsKeyValidForString tells the two apart. The comma makes S_OK the return value once R is
  // assigned.
  HRESULT GetStringValueByKey(const std::string& K, std::string& R) override {
    auto it = FFamily->Strings.find(K);
    return R = it == FFamily->Strings.end() ? std::string() : it->second, S_OK;
  }
  HRESULT GetBooleanValueByKey(const std::string& K, bool& R) override {
    auto it = FFamily->Booleans.find(K);
    return R = it != FFamily->Booleans.end() && it->second, S_OK;
  }
  // Zero stands for a missing key as well as for a stored 0; IsKeyValidForInteger tells which.
  HRESULT GetIntegerValueByKey(const std::string& K, int32_t& R) override {
    auto it = FFamily->Integers.find(K);
    return R = it == FFamily->Integers.end() ? 0 : it->second, S_OK;
  }
  HRESULT IsKeyValidForString(const std::string& K, bool& R) override { return R = FFamily->Strings.count(K) > 0, S_OK; }
  HRESULT IsKeyValidForInteger(const std::string& K, bool& R) override {
    return R = FFamily->Integers.count(K) > 0, S_OK;
  }

 private:
  TCatalogue FCatalogue;  // keeps the family alive
  const host::TCatalogueFamily* FFamily;
};

class TCatalogueDeviceManager final : public classlib::TInterfacedObject,
                                      public rtl::IDeviceManager,
                                      public rtl::IDriverManager,
                                      public rtl::IDeviceFamilyManager {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IDeviceManager, rtl::IDriverManager,
                          rtl::IDeviceFamilyManager)
 public:
  HRESULT GetFamily(const std::string& AFamilyName, IPtr<rtl::IDeviceFamily>& R) override {
    const host::TCatalogueFamily* f = FCatalogue->Family(AFamilyName);
    // The explicit IPtr gives both branches of the conditional one type.
    R = f ? IPtr<rtl::IDeviceFamily>(classlib::MakeInterfaced<TCatalogueFamilyKeys>(FCatalogue, f)) : nullptr;
    return S_OK;
  }
  explicit TCatalogueDeviceManager(TCatalogue catalogue) : FCatalogue(std::move(catalogue)) {}
  HRESULT GetDevice(const std::string& ALibraryReference, IPtr<rtl::IOrlixDevice>& R) override {
    return GetDeviceInterface(ALibraryReference, R);
  }
  // Nothing to undo: a device lives by its reference count, so the caller's own Release is what
  // frees it.
  HRESULT ReleaseDevice(rtl::IOrlixDevice*) override { return S_OK; }
  HRESULT CompareIdCodes(uint32_t A, uint32_t B, bool& R) override { return R = A == B, S_OK; }
  HRESULT GetCategoryGroupNames(const std::string& ACategory, std::string& R) override {
    return R = FCatalogue->CategoryGroups(ACategory), S_OK;
  }
  HRESULT GetGroupDeviceNames(const std::string& AGroup, std::string& R) override {
    return R = FCatalogue->GroupDevices(AGroup), S_OK;
  }
  HRESULT FindDeviceInformation(const std::string& ADeviceName, std::string& AText1, std::string& AVendor,
                                std::string& AFamily, std::string& ADisplayName, std::string& AText5, int32_t& AValue1,
                                int32_t& AValue2, bool& AFound) override {
    const host::TCatalogueDevice* d = FCatalogue->Device(ADeviceName);
    // AFound is settled first because the lines below rely on it: d is read only when AFound is
    // true, which implies that d is not null. A device with Information=no is treated like an
    // unknown name here, yet GetDeviceInterface still hands it out.
    AFound = d && d->Information;
    AText1 = AFound ? d->Name : "";
    AVendor = AFound ? d->Vendor : "";
    AFamily = AFound ? d->Family : "";
    ADisplayName = AFound ? d->DisplayName : "";
    AText5.clear();
    AValue1 = AValue2 = 0;
    return S_OK;
  }
  HRESULT GetDeviceInterface(const std::string& ADeviceName, IPtr<rtl::IOrlixDevice>& R) override {
    const host::TCatalogueDevice* d = FCatalogue->Device(ADeviceName);
    R = d ? IPtr<rtl::IOrlixDevice>(classlib::MakeInterfaced<TCatalogueDevice>(FCatalogue, d)) : nullptr;
    return S_OK;
  }

 private:
  TCatalogue FCatalogue;
};

}  // namespace

// The catalogue must not be null, as the manager's methods use it without a test.
IPtr<rtl::IDeviceManager> MakeCatalogueDeviceManager(std::shared_ptr<const TDeviceCatalogue> catalogue) {
  return classlib::MakeInterfaced<TCatalogueDeviceManager>(std::move(catalogue));
}

}  // namespace host
