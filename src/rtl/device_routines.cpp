/*
 * Answers questions about devices, pins, signal names, VHDL libraries and processor cores through
 * free functions. Device questions go to the host's device manager first, and each routine has its
 * own answer for when there is none. Parameter texts become numeric kinds by their position in the
 * name tables, so the order of those tables is part of the contract. The state kept between calls
 * is the set of core name lists, which are built on first use and live until
 * FreeProcessorCoreLists.
 */
#include "rtl/device_routines.h"

#include <algorithm>
#include <cstring>

#include "classlib/exception.h"
#include "classlib/stream.h"
#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "rtl/host_modules.h"
#include "rtl/parameter_list.h"

namespace rtl {

QL_DEFINE_CLASS(TVHDLLibraryUnit, classlib::TObject)

// Our development boards report these codes: manufacturer 0x0A5, part 0x4B00 + the board kind, version 0.
const uint32_t cVelmorantIdCodes[cVelmorantKindCount] = {
    0x04B0014B, 0x04B0114B, 0x04B0214B, 0x04B0314B, 0x04B0414B, 0x04B0514B, 0x04B0614B,
    0x04B0714B, 0x04B0814B, 0x04B0914B, 0x04B0A14B, 0x04B0B14B, 0x04B0C14B,
};

// An entry's position is its TOrlixAction value, so entries cannot be reordered freely. "None" has
// to stay first, because IndexOfName returns 0 for a text it does not find.
const char* const cOrlixActionNames[30] = {
    "None", "PauseProcessor", "ContinueProcessor", "ResetProcessor", "SingleStepProcessor", "CompileProgram",
    "DownloadProgram", "StartDebug", "EndDebug", "ShowAboutDialog", "ResetDevice", "DownloadToDevice",
    "ShowViewer", "ChooseAndDownload", "ProcessorMenu", "ConfigureJTAGIdMapping", "Flash_ResetDevice",
    "Flash_ConfigureDevice", "Flash_DownloadDevice", "Flash_ChooseAndDownload", "WriteToFlash",
    "ConfigureFpgaProject", "ShowConfiguration", "ShowCurrentSense", "ShowBoardRegistration", "CustomAction",
    "OnDblClick", "HideViewer", "UpdateFirmware", "ToggleFirmwareAutoUpdate",
};

const char* const cOrlixActionTargetNames[7] = {
    "None", "SoftDevice", "HardDevice", "SoftChain", "HardChain", "BoardDevice", "BoardChain",
};

const char* const cOrlixCoreKindNames[8] = {
    "None", "Processor_OCDS", "Processor_Normal", "Processor_Hard", "Memory_Program", "Memory_Data", "Instrument",
    "ClockManager",
};

// Upper case is required here: IsGridPackage converts the package name to upper case and then
// searches it case-sensitively.
const char* const cGridPackageMarkers[10] = {"BF", "BG", "CP", "CS", "FF", "FG", "FS", "FT", "SF", "UC"};

// The rows are generated from io_standards.def, where each QL_IO_STANDARD entry expands to one
// initializer.
const TIOStandard cIOStandards[cIOStandardCount] = {
#define QL_IO_STANDARD(Short, Long, Differential) {Short, Long, Differential},
#include "rtl/io_standards.def"
};

// ---------------------------------------------------------------- identification codes

uint32_t GetMaskedIdCode(uint32_t IdCode) {
  // Bits 1 to 11 of a JTAG code are the manufacturer. Codes with 0x6E there are compared whole;
  // others lose their top four bits, the version, so 0x34B0014B becomes 0x04B0014B and two
  // revisions of a part count as equal.
  if (((IdCode >> 1) & 0x7FF) == 0x6E) return IdCode;
  return IdCode & 0x0FFFFFFF;
}

bool CompareIdCodes(uint32_t IdCodeA, uint32_t IdCodeB) {
  IPtr<IDeviceManager> manager;
  GetDeviceManager(manager);
  // The manager's verdict is final when there is one; the masked comparison below is only the
  // fallback without it.
  if (manager) {
    bool same = false;
    classlib::OleCheck(manager->CompareIdCodes(IdCodeA, IdCodeB, same));
    return same;
  }
  return GetMaskedIdCode(IdCodeA) == GetMaskedIdCode(IdCodeB);
}

// The result is the index of the first matching code: 0x04B0314B gives 3. A code that matches none
// gives 2, the same answer as a real kind 2, so ask IdCodeIsVelmorantController first where the
// difference matters.
TVelmorantKind GetVelmorantKindFromIdCode(uint32_t IdCode) {
  for (int i = 0; i < cVelmorantKindCount; ++i)
    if (CompareIdCodes(IdCode, cVelmorantIdCodes[i])) return i;
  return 2;
}

bool IdCodeIsVelmorantController(uint32_t IdCode) {
  for (uint32_t code : cVelmorantIdCodes)
    if (CompareIdCodes(IdCode, code)) return true;
  return false;
}

// A null device counts as no controller, while a failing GetIdCode raises through OleCheck instead
// of returning false.
bool DeviceIsVelmorantController(IOrlixDevice* OrlixDevice) {
  if (!OrlixDevice) return false;
  uint32_t code = 0;
  classlib::OleCheck(OrlixDevice->GetIdCode(code));
  return IdCodeIsVelmorantController(code);
}

// ---------------------------------------------------------------- parameters

namespace {

// The array size is deduced, so a table can grow without a change here. Case is ignored, and an
// unknown text gives 0, which is the "None" entry of the tables passed in.
template <size_t N>
int32_t IndexOfName(const char* const (&names)[N], const std::string& text) {
  for (size_t i = 0; i < N; ++i)
    if (classlib::SameText(names[i], text)) return static_cast<int32_t>(i);
  return 0;
}

// Lets callers pass either a parameter string or just the bare value: when the named parameter is
// not found, the whole text is taken as the name. A plain "ResetDevice" thus still resolves to
// action 10.
std::string ParameterOrWhole(const std::string& parameters, const char* name) {
  std::string value;
  return GetState_Parameter(parameters, name, value) ? value : parameters;
}

std::string ParameterOrEmpty(const std::string& parameters, const char* name) {
  std::string value;
  return GetState_Parameter(parameters, name, value) ? value : std::string();
}

}  // namespace

TOrlixAction GetOrlixActionFromParameters(const std::string& Parameters) {
  return IndexOfName(cOrlixActionNames, ParameterOrWhole(Parameters, "Action"));
}

TOrlixActionTarget GetOrlixActionTargetFromParameters(const std::string& Parameters) {
  return IndexOfName(cOrlixActionTargetNames, ParameterOrWhole(Parameters, "Target"));
}

std::string GetOrlixActionParameterFromParameters(const std::string& Parameters) {
  return ParameterOrEmpty(Parameters, "ActionParameter");
}

std::string GetToolchainNameFromParameters(const std::string& Parameters) {
  return ParameterOrEmpty(Parameters, "ToolchainName");
}

// Unlike the action and target lookups, this does not try the whole text as a name: without an
// ORLIX_CORE parameter the kind is 0.
TOrlixCoreKind GetOrlixCoreKindFromParameters(const std::string& Parameters) {
  std::string value;
  if (!GetState_Parameter(Parameters, "ORLIX_CORE", value)) return 0;
  return GetOrlixCoreKindFromString(value);
}

TOrlixCoreKind GetOrlixCoreKindFromString(const std::string& S) {
  // "Processor_Standard" is an accepted alias that the table lacks; 2 is the index of
  // "Processor_Normal" and must follow it if the table changes.
  if (classlib::SameText(S, "Processor_Standard")) return 2;
  return IndexOfName(cOrlixCoreKindNames, S);
}

// ---------------------------------------------------------------- devices and pins

namespace {

// The device's driver when the device manager knows the device and the driver handles FPGAs or CPLDs; the
// device is handed back before this returns.
IPtr<IOrlixDriver> FPGADriverOf(const std::string& libraryReference) {
  IPtr<IDeviceManager> manager;
  GetDeviceManager(manager);
  if (!manager) return {};
  IPtr<IOrlixDevice> device;
  classlib::OleCheck(manager->GetDevice(libraryReference, device));
  if (!device) return {};
  IPtr<IOrlixDriver> driver;
  // The result is kept rather than checked at once, so that a failing call still reaches
  // ReleaseDevice below; OleCheck raises the error after the device has been handed back.
  HRESULT hr = device->OrlixDriver(driver);
  bool fpga = false, cpld = false;
  if (classlib::Succeeded(hr) && driver) {
    classlib::OleCheck(driver->Supports("FPGA", fpga));
    // CPLD support is asked for only when the driver has denied FPGA; either one is enough for the
    // driver to be returned.
    if (!fpga) classlib::OleCheck(driver->Supports("CPLD", cpld));
  }
  manager->ReleaseDevice(device.Get());
  classlib::OleCheck(hr);
  return fpga || cpld ? driver : IPtr<IOrlixDriver>();
}

std::string VendorOf(IDeviceInformation* info) {
  std::string vendor;
  classlib::OleCheck(info->GetVendorName(vendor));
  return vendor;
}

// A marker may stand anywhere in the name: "FBGA256" matches through "BG", while "PQ208" contains
// none of them.
bool IsGridPackage(IDeviceInformation* info) {
  std::string package;
  classlib::OleCheck(info->GetPackageName(package));
  package = classlib::UpperCase(package);
  for (const char* marker : cGridPackageMarkers)
    if (package.find(marker) != std::string::npos) return true;
  return false;
}

// Whether the vendor is one of the names given and the package is no grid array.
bool PinsAreNumbered(IDeviceInformation* info, std::initializer_list<const char*> vendors) {
  std::string vendor = VendorOf(info);
  bool known = false;
  for (const char* v : vendors) known = known || classlib::SameText(vendor, v);
  // The package name is requested only for a matching vendor, so other vendors' devices never pay
  // for or fail on that call.
  return known && !IsGridPackage(info);
}

// Removes the leading "P" that GetFPGAPinNumber adds. On a grid array the "P" belongs to the pin's
// own name, so "P12" stays whole there and becomes "12" only on a numbered package. A lower-case
// "p" is left alone, as is any pin when no device information is given.
std::string WithoutPinPrefix(const std::string& pin, IDeviceInformation* info,
                             std::initializer_list<const char*> vendors) {
  if (!info || pin.empty() || pin[0] != 'P') return pin;
  return PinsAreNumbered(info, vendors) ? pin.substr(1) : pin;
}

}  // namespace

// CPLDs count too, since FPGADriverOf accepts either kind. Without a device manager the answer is
// false.
bool IsFPGADevice(const std::string& LibraryReference) { return FPGADriverOf(LibraryReference) != nullptr; }

bool GetFPGAVendorKindFromLibRef(const std::string& LibraryReference, TFPGAVendorKind& AVendorKind) {
  IPtr<IOrlixDriver> driver = FPGADriverOf(LibraryReference);
  if (!driver) return true;
  std::string vendor = VendorOf(driver.Get());
  // The index is cast straight to TFPGAVendorKind, so this order has to match that enum.
  static const char* const kVendors[] = {"Altera", "Xilinx", "Actel", "Lattice"};
  for (int i = 0; i < 4; ++i)
    if (classlib::SameText(vendor, kVendors[i])) {
      AVendorKind = static_cast<TFPGAVendorKind>(i);
      return true;
    }
  return false;
}

std::string GetFPGAPinNumber(const std::string& APinNumber, IDeviceInformation* DeviceInfo) {
  // An empty pin has no number to prefix: it stays empty.
  if (!DeviceInfo || APinNumber.empty() || !(APinNumber[0] >= '0' && APinNumber[0] <= '9')) return APinNumber;
  // For these vendors' numbered packages "12" becomes "P12"; a pin that already starts with a
  // letter has been returned unchanged above.
  if (!PinsAreNumbered(DeviceInfo, {"ACTEL", "XILINX"})) return APinNumber;
  classlib::StrToInt(APinNumber);  // a pin of such a package must be a number
  return "P" + APinNumber;
}

std::string GetFPGASchPinNumber(const std::string& APortPinNumber, IDeviceInformation* DeviceInfo) {
  return WithoutPinPrefix(APortPinNumber, DeviceInfo, {"ACTEL", "XILINX"});
}

// Differs from GetFPGASchPinNumber only in the vendor list: a Xilinx "P12" becomes "12" for the
// schematic but remains "P12" here.
std::string GetFPGAVendorPinNumber(const std::string& APortPinNumber, IDeviceInformation* DeviceInfo) {
  return WithoutPinPrefix(APortPinNumber, DeviceInfo, {"ACTEL"});
}

// Either the short or the long name matches, in any case. A name missing from the table is
// reported as not differential.
bool IsDifferentialIOStandard(const std::string& AStandardName) {
  for (const TIOStandard& s : cIOStandards)
    if (s.Differential && (classlib::SameText(AStandardName, s.ShortName) || classlib::SameText(AStandardName, s.LongName)))
      return true;
  return false;
}

// The component's configurator is asked first, as it can derive the device from the parameters.
// The design item id fills in whenever that yields no name: no manager, no suitable configurator,
// or an empty answer.
std::string GetDeviceNameForProcessor(ISch_Component* AProcessor) {
  if (!AProcessor) return {};
  std::string name;
  IPtr<IConfiguratorManager> manager;
  GetConfiguratorManager(manager);
  if (manager) {
    std::string configuratorName;
    classlib::OleCheck(AProcessor->GetState_ConfiguratorName(configuratorName));
    IPtr<IInterface> configurator;
    classlib::OleCheck(manager->GetConfigurator(configuratorName, configurator));
    if (auto device = classlib::Supports<IOrlixDeviceConfigurator>(configurator)) {
      std::string parameters;
      classlib::OleCheck(AProcessor->GetParameters(parameters));
      classlib::OleCheck(device->GetDeviceName(parameters, name));
    }
  }
  if (name.empty()) classlib::OleCheck(AProcessor->GetState_DesignItemId(name));
  return name;
}

// A missing name or device manager gives an empty result. Once a manager exists, an interface
// lacking further along the chain from manager to device to driver raises EInvalidCast instead, so
// callers must expect both outcomes.
IPtr<IDeviceMemoryInformation> GetDeviceMemoryInfoForProcessor(ISch_Component* AProcessor) {
  std::string deviceName = GetDeviceNameForProcessor(AProcessor);
  if (deviceName.empty()) return {};
  IPtr<IDeviceManager> manager;
  GetDeviceManager(manager);
  if (!manager) return {};
  auto drivers = classlib::Supports<IDriverManager>(manager);
  if (!drivers) throw classlib::EInvalidCast("Interface not supported");
  IPtr<IOrlixDevice> device;
  classlib::OleCheck(drivers->GetDeviceInterface(deviceName, device));
  if (!device) throw classlib::EInvalidCast("Interface not supported");
  IPtr<IOrlixDriver> driver;
  classlib::OleCheck(device->OrlixDriver(driver));
  auto memory = classlib::Supports<IDeviceMemoryInformation>(driver);
  if (!memory) throw classlib::EInvalidCast("Interface not supported");
  return memory;
}

bool IsControlledInstrumentConfigurator(const std::string& AConfiguratorName) {
  return classlib::SameText(AConfiguratorName, "DIGITAL_IO") || classlib::SameText(AConfiguratorName, "MEMORY_INSTRUMENT");
}

// ---------------------------------------------------------------- elements

bool ElementsEqual(uint32_t Element1, uint32_t Element2) { return Element1 == Element2; }

uint8_t GetByteFromElement(int32_t Index, uint32_t AElement) {
  // Index 0 reads the lowest byte: from 0x11223344 it gives 0x44. The shift is taken modulo 32, so
  // index 4 wraps round to 0 and no shift reaches the width of the type.
  return static_cast<uint8_t>(AElement >> ((8u * static_cast<uint32_t>(Index)) % 32u));
}

void SetByteOnElement(int32_t Index, uint32_t& AElement, uint8_t AByte) {
  if (Index < 0 || Index > 3) return;
  // Index 0 writes the highest byte: putting 0xAA into 0x11223344 gives 0xAA223344. The old byte
  // is masked out before the new one is merged in.
  unsigned shift = 8u * static_cast<unsigned>(3 - Index);
  AElement = (AElement & ~(0xFFu << shift)) | (static_cast<uint32_t>(AByte) << shift);
}

// ---------------------------------------------------------------- signal names

bool SplitSignalNameIntoParts(const std::string& AName, std::string& Prefix, std::string& Suffix) {
  // Splits at the first slash: "a/b/c" gives "a" and "b/c". The group and local functions below
  // split at the last one.
  size_t slash = AName.find('/');
  if (slash == std::string::npos) {
    Prefix = AName;
    Suffix.clear();
    return false;
  }
  Prefix = AName.substr(0, slash);
  Suffix = AName.substr(slash + 1);
  return true;
}

void GetGroupAndLocalSignalNameFromSignalName(const std::string& AName, std::string& AGroupName,
                                              std::string& ALocalName) {
  // Splits at the last slash, so "a/b/c" gives group "a/b" and local name "c". A name without a
  // slash is all local, with an empty group.
  size_t slash = AName.rfind('/');
  if (slash == std::string::npos) {
    AGroupName.clear();
    ALocalName = AName;
    return;
  }
  AGroupName = AName.substr(0, slash);
  ALocalName = AName.substr(slash + 1);
}

std::string GetLocalSignalNameFromSignalName(const std::string& AName) {
  size_t slash = AName.rfind('/');
  return slash == std::string::npos ? AName : AName.substr(slash + 1);
}

std::string GetGroupSignalNameFromSignalName(const std::string& AName) {
  size_t slash = AName.rfind('/');
  // A name without a slash comes back whole, whereas the two-result function above reports an
  // empty group for it.
  return slash == std::string::npos ? AName : AName.substr(0, slash);
}

// ---------------------------------------------------------------- VHDL

std::string FixVHDLIdentifier(const std::string& S) {
  if (S.empty()) return "UNDEFINED";
  auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  std::string result;
  // A VHDL identifier must begin with a letter. A leading "+" or "-" needs no prefix because it
  // turns into a word below.
  if (!isLetter(S[0]) && S[0] != '+' && S[0] != '-') result = "X_";
  // Other characters become an underscore, and a run of them only one, since VHDL forbids doubled
  // underscores. "D[0]" ends as "D_0" once the trailing one is dropped, and "3V3-A" as
  // "X_3V3MINUSA".
  for (char c : S) {
    if (isLetter(c) || (c >= '0' && c <= '9'))
      result += c;
    else if (c == '+')
      result += "PLUS";
    else if (c == '-')
      result += "MINUS";
    else if (result.empty() || result.back() != '_')
      result += '_';
  }
  if (!result.empty() && result.back() == '_') result.pop_back();
  return result.empty() ? "UNDEFINED" : result;
}

std::vector<std::unique_ptr<TVHDLLibraryUnit>> VHDLLibrary_GetActiveUnits(const std::string& ALibraryFileName) {
  // The file is opened without denying others access, so a library that another program holds open
  // for writing can still be read if that program allows it.
  classlib::TFileStream file(ALibraryFileName, classlib::fmOpenRead | classlib::fmShareDenyNone);
  std::string data = file.ReadString(file.Size());
  std::vector<std::unique_ptr<TVHDLLibraryUnit>> units;
  if (data.size() < 4) return units;
  // The count is stored low byte first. Each char goes through uint8_t so that values above 0x7F
  // are not sign-extended into the higher bytes.
  uint32_t count = static_cast<uint8_t>(data[0]) | static_cast<uint8_t>(data[1]) << 8 |
                   static_cast<uint8_t>(data[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(data[3])) << 24;
  // The count comes from the file: the entries end where the file does, whatever it claims.
  size_t pos = 6;
  // Every line read yields one unit, including an empty line, whose unit keeps its initial fields.
  for (uint32_t i = 0; i < count && pos < data.size(); ++i) {
    size_t end = data.find('\n', pos);
    std::string line = data.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? data.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto unit = std::make_unique<TVHDLLibraryUnit>();
    std::string* fields[] = {&unit->FileName, &unit->Kind, &unit->Name};
    size_t start = 0;
    // The first three bars separate file name, kind and name; all that follows is the owner,
    // further bars included. "a.vhd|entity|top|x|y" gives the owner "x|y". A line with fewer bars
    // leaves the remaining fields as they were constructed.
    for (std::string* field : fields) {
      size_t bar = line.find('|', start);
      *field = line.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
      start = bar == std::string::npos ? line.size() : bar + 1;
      if (bar == std::string::npos) break;
    }
    if (start < line.size()) unit->OwnerEntity = line.substr(start);
    units.push_back(std::move(unit));
  }
  return units;
}

// The buffer carries no length, so the caller must supply at least cMemoryImageSize writable
// bytes.
void ClearMemoryImage(void* Buffer) { std::memset(Buffer, 0, cMemoryImageSize); }

void ClearProgramImage(TDynamicLongWordArray& Image) {
  // Zeroes at most the first cProgramImageClearCount elements and keeps the array's size. The
  // minimum protects shorter arrays; elements beyond the count keep their values.
  std::fill_n(Image.begin(), std::min(Image.size(), cProgramImageClearCount), 0u);
}

// ---------------------------------------------------------------- processor cores

namespace {

enum TCoreList { clQ8, clQ16, clQ32, clQ51, clQ80, clPPC405, clMicroblaze, clARM, clNios, clCoreMP7, clWishbone32,
                 // Sizes the array of lists, so it must stay last when a list is added.
                 clCount };
std::unique_ptr<classlib::TStringList> gCoreLists[clCount];

// Names are used only on the first call for a list; later calls return the stored one. The array
// keeps ownership, so callers must not delete the result.
classlib::TStringList* CoreList(TCoreList which, std::initializer_list<const char*> names) {
  auto& list = gCoreLists[which];
  if (!list) {
    list = std::make_unique<classlib::TStringList>();
    for (const char* n : names) list->Add(n);
  }
  return list.get();
}

}  // namespace

classlib::TStringList* ProcessorCores_Q8() { return CoreList(clQ8, {"Q8A", "Q8A_D"}); }
classlib::TStringList* ProcessorCores_Q16() { return CoreList(clQ16, {"Q16"}); }
classlib::TStringList* ProcessorCores_Q32() {
  return CoreList(clQ32, {"Q32A", "Q32A_D", "Q32B", "Q32B_D", "Q32C", "Q32C_D"});
}
classlib::TStringList* ProcessorCores_Q51() { return CoreList(clQ51, {"Q51", "Q51_D", "Q52", "Q52_D"}); }
classlib::TStringList* ProcessorCores_Q80() { return CoreList(clQ80, {"Q80", "Q80_D"}); }
classlib::TStringList* ProcessorCores_PPC405() { return CoreList(clPPC405, {"PPC405A", "PPC405CR"}); }
classlib::TStringList* ProcessorCores_Microblaze() { return CoreList(clMicroblaze, {"MICROBLAZE"}); }
classlib::TStringList* ProcessorCores_ARM() {
  return CoreList(clARM, {"GenericARM7Device", "GenericARM920TDevice", "ARM720T_LH79520", "LH75400N0M100C0",
                          "LH75401N0M100C0", "LH75401N0Q100C0", "LH75410N0M100C0", "LH75411N0M100C0",
                          "LH75411N0Q100C0", "LH79520N0M000B1", "LH79520N0Q000B1", "LH79525N0M100A0",
                          "LH79525N0Q100A0", "LH79525N0Q100A1", "LH7A404N0E000B0A", "LH7A404N0E000B1A",
                          "LH7A404N0E000B2", "LH7A404N0E000B3", "LH7A404N0F000B1A", "LH7A404N0F000B2",
                          "LH7A404N0F000B3", "LH7A404N0F092B3", "LPC2000", "LPC2100", "LPC2200", "LPC2300",
                          "LPC2400", "LPC2800"});
}
classlib::TStringList* ProcessorCores_Nios() { return CoreList(clNios, {"NIOS2"}); }
classlib::TStringList* ProcessorCores_CoreMP7() { return CoreList(clCoreMP7, {"COREMP7"}); }

classlib::TStringList* ProcessorCores_Wishbone32() {
  auto& list = gCoreLists[clWishbone32];
  if (!list) {
    list = std::make_unique<classlib::TStringList>();
    // Calling the getters builds any part list not yet made. They fill other slots of a fixed
    // array, so the reference to this slot stays valid meanwhile. The parts are appended in the
    // order given here.
    for (classlib::TStringList* part : {ProcessorCores_Q32(), ProcessorCores_PPC405(), ProcessorCores_Microblaze(),
                                        ProcessorCores_Nios(), ProcessorCores_CoreMP7(), ProcessorCores_ARM()})
      list->AddStrings(*part);
  }
  return list.get();
}

// Pointers handed out earlier dangle after this. The next getter call finds an empty slot and
// builds its list anew.
void FreeProcessorCoreLists() {
  for (auto& list : gCoreLists) list.reset();
}

}  // namespace rtl
