#pragma once
// The small routines of the device-chain vocabulary: JTAG identification codes and board controllers,
// device actions and targets, core kinds, FPGA pins, I/O standards, 32-bit elements, signal names, VHDL
// identifiers and library index files, and the processor-core lists.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/object.h"
#include "rtl/device_interfaces.h"

namespace classlib {
class TStringList;
}

namespace rtl {

// ---- identification codes and boards ----
inline constexpr int cVelmorantKindCount = 13;
using TVelmorantKind = int32_t;  // 0 to 12
extern const uint32_t cVelmorantIdCodes[cVelmorantKindCount];

// All 32 bits when the manufacturer field (bits 1 to 11) is 0x6E; else bits 28 to 31 cleared.
uint32_t GetMaskedIdCode(uint32_t IdCode);
// The device manager's answer when there is one; else whether the masked codes are equal.
bool CompareIdCodes(uint32_t IdCodeA, uint32_t IdCodeB);
bool IdCodeIsVelmorantController(uint32_t IdCode);
bool DeviceIsVelmorantController(IOrlixDevice* OrlixDevice);
// The first board whose code matches; 2 when none does.
TVelmorantKind GetVelmorantKindFromIdCode(uint32_t IdCode);

// ---- device actions, targets and core kinds ----
using TOrlixAction = int32_t;        // 0 to 29
using TOrlixActionTarget = int32_t;  // 0 to 6
using TOrlixCoreKind = int32_t;      // 0 to 7
extern const char* const cOrlixActionNames[30];
extern const char* const cOrlixActionTargetNames[7];
extern const char* const cOrlixCoreKindNames[8];

// "Action" of the parameter string (the whole text when it has none) among the action names, case ignored;
// 0 when none matches. Likewise "Target" over the target names.
TOrlixAction GetOrlixActionFromParameters(const std::string& Parameters);
TOrlixActionTarget GetOrlixActionTargetFromParameters(const std::string& Parameters);
std::string GetOrlixActionParameterFromParameters(const std::string& Parameters);
std::string GetToolchainNameFromParameters(const std::string& Parameters);
TOrlixCoreKind GetOrlixCoreKindFromParameters(const std::string& Parameters);
// "Processor_Standard" counts as "Processor_Normal".
TOrlixCoreKind GetOrlixCoreKindFromString(const std::string& S);

// ---- devices and pins ----
enum TFPGAVendorKind : int32_t { eFPGAVendor_Altera, eFPGAVendor_Xilinx, eFPGAVendor_Actel, eFPGAVendor_Lattice };
extern const char* const cGridPackageMarkers[10];

bool IsFPGADevice(const std::string& LibraryReference);
bool GetFPGAVendorKindFromLibRef(const std::string& LibraryReference, TFPGAVendorKind& AVendorKind);
// "P" + the pin for an ACTEL or XILINX device outside grid-array packages; a pin that is not empty there
// must be an integer (else EConvertError). An empty pin stays empty.
std::string GetFPGAPinNumber(const std::string& APinNumber, IDeviceInformation* DeviceInfo);
std::string GetFPGASchPinNumber(const std::string& APortPinNumber, IDeviceInformation* DeviceInfo);
std::string GetFPGAVendorPinNumber(const std::string& APortPinNumber, IDeviceInformation* DeviceInfo);

struct TIOStandard {
  const char* ShortName;
  const char* LongName;
  bool Differential;
};
inline constexpr int cIOStandardCount = 161;
extern const TIOStandard cIOStandards[cIOStandardCount];
bool IsDifferentialIOStandard(const std::string& AStandardName);

std::string GetDeviceNameForProcessor(ISch_Component* AProcessor);
// Raises when the device manager has no driver manager or the driver gives no memory information.
IPtr<IDeviceMemoryInformation> GetDeviceMemoryInfoForProcessor(ISch_Component* AProcessor);
bool IsControlledInstrumentConfigurator(const std::string& AConfiguratorName);

// ---- elements: 32-bit words seen as four bytes ----
bool ElementsEqual(uint32_t Element1, uint32_t Element2);
// Index 0 is the least significant byte; the shift is taken modulo 32.
uint8_t GetByteFromElement(int32_t Index, uint32_t AElement);
// Index 0 is the most significant byte; an Index outside 0 to 3 names no byte and changes nothing.
void SetByteOnElement(int32_t Index, uint32_t& AElement, uint8_t AByte);

// ---- signal names: group "/" local ----
bool SplitSignalNameIntoParts(const std::string& AName, std::string& Prefix, std::string& Suffix);
void GetGroupAndLocalSignalNameFromSignalName(const std::string& AName, std::string& AGroupName,
                                              std::string& ALocalName);
std::string GetLocalSignalNameFromSignalName(const std::string& AName);
std::string GetGroupSignalNameFromSignalName(const std::string& AName);

// ---- VHDL ----
std::string FixVHDLIdentifier(const std::string& S);

class TVHDLLibraryUnit : public classlib::TObject {
  QL_DECLARE_CLASS(TVHDLLibraryUnit)
 public:
  std::string FileName, Kind, Name, OwnerEntity;
};
// Reads a library index file: a 32-bit little-endian entry count, a line end, then lines of
// FileName|Kind|Name|OwnerEntity. Reading stops at the end of the file whatever the count says. A file
// that cannot be opened raises EFOpenError.
std::vector<std::unique_ptr<TVHDLLibraryUnit>> VHDLLibrary_GetActiveUnits(const std::string& ALibraryFileName);

// Zeroes a program-file loader's memory image of 262144 bytes.
inline constexpr size_t cMemoryImageSize = 262144;
void ClearMemoryImage(void* Buffer);

// A program image: one byte value per element, indexed by byte address.
using TDynamicLongWordArray = std::vector<uint32_t>;
// Zeroes the first 65536 entries of a program image (fewer when the image is smaller).
inline constexpr size_t cProgramImageClearCount = 65536;
void ClearProgramImage(TDynamicLongWordArray& Image);

// ---- processor cores (each list made on first use and kept until shut-down; not the caller's) ----
classlib::TStringList* ProcessorCores_Q8();
classlib::TStringList* ProcessorCores_Q16();
classlib::TStringList* ProcessorCores_Q32();
classlib::TStringList* ProcessorCores_Q51();
classlib::TStringList* ProcessorCores_Q80();
classlib::TStringList* ProcessorCores_PPC405();
classlib::TStringList* ProcessorCores_Microblaze();
classlib::TStringList* ProcessorCores_ARM();
classlib::TStringList* ProcessorCores_Nios();
classlib::TStringList* ProcessorCores_CoreMP7();
// The Q32 list, then PPC405, Microblaze, Nios, CoreMP7 and ARM.
classlib::TStringList* ProcessorCores_Wishbone32();
void FreeProcessorCoreLists();

}  // namespace rtl
