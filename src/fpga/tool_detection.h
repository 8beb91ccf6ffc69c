#pragma once
// What the vendor flows share besides their stages: the device families, the download stages, finding the
// installed vendor tools and checking their versions against the lists in the installation's System
// folder, and reading a device's user code over JTAG.

#include <cstdint>
#include <string>

#include "fpga/process_flow.h"

namespace fpga {

// clang-format off
#define QL_DEVICE_FAMILIES(F) \
  F(ProAsicPlus, "ProASICPlus", "Actel") F(ProAsic3, "ProASIC3", "Actel") F(ProAsic3E, "ProASIC3E", "Actel") \
  F(IGLOO, "IGLOO", "Actel") F(IGLOOE, "IGLOOE", "Actel") F(IGLOOnano, "IGLOOnano", "Actel") \
  F(IGLOOPLUS, "IGLOOPLUS", "Actel") F(Fusion, "Fusion", "Actel") \
  F(Max3000A, "MAX3000A", "Altera") F(Max7000AE, "MAX7000AE", "Altera") F(Max7000B, "MAX7000B", "Altera") \
  F(Max7000S, "MAX7000S", "Altera") F(Max2, "MAX2", "Altera") F(Cyclone, "Cyclone", "Altera") \
  F(Cyclone2, "Cyclone2", "Altera") F(Cyclone3, "Cyclone3", "Altera") F(Stratix, "Stratix", "Altera") \
  F(StratixGX, "StratixGX", "Altera") F(Stratix2, "Stratix2", "Altera") F(Stratix2GX, "Stratix2GX", "Altera") \
  F(Stratix3, "Stratix3", "Altera") F(ArriaGX, "ArriaGX", "Altera") \
  F(EC, "EC", "Lattice") F(ECP, "ECP", "Lattice") F(ECP2, "ECP2", "Lattice") F(ECP2M, "ECP2M", "Lattice") \
  F(XP, "XP", "Lattice") F(XP2, "XP2", "Lattice") F(MachXO, "MachXO", "Lattice") F(SC, "SC", "Lattice") \
  F(SCM, "SCM", "Lattice") F(ispXPLD5000MX, "ispXPLD5000MX", "Lattice") \
  F(ispMACH4000B, "ispMACH4000B", "Lattice") F(ispMACH4000C, "ispMACH4000C", "Lattice") \
  F(ispMACH4000V, "ispMACH4000V", "Lattice") F(ispMACH4000Z, "ispMACH4000Z", "Lattice") \
  F(XC9500, "XC9500", "Xilinx") F(XC9500XL, "XC9500XL", "Xilinx") F(XA9500XL, "XA9500XL", "Xilinx") \
  F(XC9500XV, "XC9500XV", "Xilinx") F(CoolRunner2, "CoolRunner2", "Xilinx") \
  F(XACoolRunner2, "XACoolRunner2", "Xilinx") F(CoolRunnerXPLA3, "CoolRunnerXPLA3", "Xilinx") \
  F(Spartan2, "Spartan2", "Xilinx") F(Spartan2E, "Spartan2E", "Xilinx") F(Spartan3, "Spartan3", "Xilinx") \
  F(Spartan3E, "Spartan3E", "Xilinx") F(XASpartan3E, "XASpartan3E", "Xilinx") F(Spartan3L, "Spartan3L", "Xilinx") \
  F(Spartan3A, "Spartan3A", "Xilinx") F(XASpartan3A, "XASpartan3A", "Xilinx") \
  F(Spartan3ADSP, "Spartan3ADSP", "Xilinx") F(XASpartan3ADSP, "XASpartan3ADSP", "Xilinx") \
  F(Spartan3AN, "Spartan3AN", "Xilinx") F(Spartan6, "Spartan6", "Xilinx") F(Virtex, "Virtex", "Xilinx") \
  F(VirtexE, "VirtexE", "Xilinx") F(Virtex2, "Virtex2", "Xilinx") F(Virtex2P, "Virtex2P", "Xilinx") \
  F(Virtex4, "Virtex4", "Xilinx") F(Virtex5, "Virtex5", "Xilinx") F(Virtex6, "Virtex6", "Xilinx") \
  F(XC17V00, "XC17V00", "Xilinx") F(XC18V00, "XC18V00", "Xilinx") F(XCF, "XCF", "Xilinx") \
  F(BlueStreak, "BLUESTREAK", "Sharp") F(AMCC_PPC405, "PPC405", "AMCC")
// clang-format on

enum TDeviceFamily : int32_t {
#define QL_FAMILY_ENUM(Id, Name, Vendor) eDeviceFamily_##Id,
  QL_DEVICE_FAMILIES(QL_FAMILY_ENUM)
#undef QL_FAMILY_ENUM
};
constexpr int cDeviceFamilyCount = eDeviceFamily_AMCC_PPC405 + 1;

struct TDeviceFamilyInfo {
  const char* Name;
  const char* Vendor;
};
extern const TDeviceFamilyInfo cDeviceFamilies[cDeviceFamilyCount];

// The first family named so, case ignored; an unknown name gives the first family.
TDeviceFamily GetDeviceFamilyFromName(const std::string& FamilyName);

// ---- the vendors' tools ----

bool XilinxToolsPresent();
bool AlteraToolsPresent();
bool ACTELToolsPresent();
bool LatticeToolsPresent();
std::string XilinxToolsDescriptor();
std::string AlteraToolsDescriptor();
std::string ACTELToolsDescriptor();
std::string LatticeToolsDescriptor();
// True when the installed version is one of the vendor's list in the System folder; a missing list raises.
bool XilinxToolsUpToDate(std::string& CurrentVersion);
bool AlteraToolsUpToDate(std::string& CurrentVersion);
bool ACTELToolsUpToDate(std::string& CurrentVersion);
bool LatticeToolsUpToDate(std::string& CurrentVersion);
// The installed version as a number; 1e8 when the check fails.
double XilinxGetVersion();
double LatticeGetVersion();
// The digits of a version text as a number: "10.1" gives 10.1, "7" gives 7, other characters are skipped.
double VersionTextToNumber(const std::string& Text);

// The 32 bits of the device's user-code register; 0xFFFFFFFF without a channel.
uint32_t ReadUserCodeGeneric(rtl::IJTagChannel* JtagChannel, int32_t JTagIndex, uint32_t UserCodeInstruction);

// ---- download stages ----

class TFlowStage_Download : public TProcessFlowStage {
  QL_DECLARE_CLASS(TFlowStage_Download)
 public:
  TFlowStage_Download(std::string AFileExt, std::string ACaption, std::string ADescription,
                      bool AResetBeforeDownload, rtl::IOrlixDriver* ADriver);
  // BasePath with the stage's extension (the file on disk when its name differs only in case).
  std::string DownloadFile();
  const std::string& LastDownloadedFile() const { return FLastDownloadedFile; }
  bool ResetBeforeDownload() const { return FResetBeforeDownload; }
  const std::string& FileExt() const { return FFileExt; }
  rtl::IOrlixDriver* Driver() const { return FDriver.Get(); }

 protected:
  TFlowRunResult ExecuteStage(IProcessFlowRunner* Runner) override;
  std::string DoInputDescription() override;
  std::string DoOutputDescription() override { return {}; }
  bool DoOutputExists() override;
  TDateTime DoOutputTime() override;

 private:
  std::string FFileExt;
  classlib::IPtr<rtl::IOrlixDriver> FDriver;
  bool FResetBeforeDownload;
  std::string FLastDownloadedFile;
};

class TFlowStage_DownloadCPLD : public TFlowStage_Download {
  QL_DECLARE_CLASS(TFlowStage_DownloadCPLD)
 public:
  TFlowStage_DownloadCPLD(bool AResetBeforeDownload, rtl::IOrlixDriver* ADriver);
};

class TFlowStage_DownloadFPGA : public TFlowStage_Download {
  QL_DECLARE_CLASS(TFlowStage_DownloadFPGA)
 public:
  TFlowStage_DownloadFPGA(std::string AFileExt, rtl::IOrlixDriver* ADriver);
};

}  // namespace fpga
