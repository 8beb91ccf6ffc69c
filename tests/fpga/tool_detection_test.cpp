// Device families, version numbers, the vendors' version checks over fake installation trees, the user-code
// read and the download stages.

#include "fpga/tool_detection.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "fpga_test_support.h"
#include "rtl/folders.h"

namespace {

using namespace fpga;
using classlib::HRESULT;
using classlib::IPtr;
using classlib::MakeInterfaced;
using fpgatest::WriteText;
using rtl::IJTagChannel;
using rtl::IJTagDevice;
using rtl::IOrlixDevice;
using rtl::IOrlixDriver;
using rtl::TTapState;
namespace fs = std::filesystem;

// Names match with case ignored. A name that fits nothing, the empty one included, gives
// eDeviceFamily_ProAsicPlus, so the result alone cannot tell an unknown name from that family.
TEST(DeviceFamily, NamesAndVendors) {
  // Checked at compile time: a family added or removed stops the build here until the number is
  // brought into line.
  static_assert(cDeviceFamilyCount == 67);
  struct {
    const char* Name;
    TDeviceFamily Want;
  } cases[] = {
      {"spartan3", eDeviceFamily_Spartan3},   {"SPARTAN3E", eDeviceFamily_Spartan3E},
      {"BlueStreak", eDeviceFamily_BlueStreak}, {"ppc405", eDeviceFamily_AMCC_PPC405},
      {"Max7000AE", eDeviceFamily_Max7000AE}, {"XCF", eDeviceFamily_XCF},
      {"ProASIC3E", eDeviceFamily_ProAsic3E}, {"nonsense", eDeviceFamily_ProAsicPlus},
      {"", eDeviceFamily_ProAsicPlus},
  };
  for (const auto& c : cases) EXPECT_EQ(GetDeviceFamilyFromName(c.Name), c.Want) << c.Name;
  // The table is indexed by the enumeration value itself, so its rows must stand in the
  // enumeration's order; a row out of place can show up here as a wrong vendor.
  EXPECT_STREQ(cDeviceFamilies[eDeviceFamily_Fusion].Vendor, "Actel");
  EXPECT_STREQ(cDeviceFamilies[eDeviceFamily_ArriaGX].Vendor, "Altera");
  EXPECT_STREQ(cDeviceFamilies[eDeviceFamily_ispMACH4000Z].Vendor, "Lattice");
  EXPECT_STREQ(cDeviceFamilies[eDeviceFamily_XC9500].Vendor, "Xilinx");
  EXPECT_STREQ(cDeviceFamilies[eDeviceFamily_BlueStreak].Vendor, "Sharp");
}

// A trailing letter is dropped ("9.1i" gives 9.1), a missing whole part counts as zero (".5" gives
// 0.5), and an empty text gives 0 instead of an error.
TEST(ToolVersions, VersionTextToNumber) {
  struct {
    const char* Text;
    double Want;
  } cases[] = {
      {"10.1", 10.1}, {"7", 7}, {"9.1i", 9.1}, {".5", 0.5}, {"8.01", 8.01}, {"12", 12}, {"", 0},
  };
  for (const auto& c : cases) EXPECT_NEAR(VersionTextToNumber(c.Text), c.Want, 1e-12) << c.Text;
}

// Gives each test an installation folder of its own under Dir and an environment without the
// vendors' variables, so tools installed on the machine cannot change the results.
class ToolChecks : public fpgatest::BoxesTest {
 protected:
  void SetUp() override {
    BoxesTest::SetUp();
    for (const char* v : {"XILINX", "QUARTUS_ROOTDIR", "LSC_INI_PATH"}) unsetenv(v);
    rtl::SetInstallationFolder((Dir / "install").string());
    // Asked for after the installation folder is set, since the version checks must find their
    // lists in this fake installation.
    System = rtl::SpecialFolder_QuorinSystem();
    fs::create_directories(System);
  }
  void TearDown() override {
    // Environment and installation folder belong to the whole process and would otherwise reach
    // the next test. QUILLMARK_REGISTRY is set by the Actel test alone.
    for (const char* v : {"XILINX", "QUARTUS_ROOTDIR", "LSC_INI_PATH", "QUILLMARK_REGISTRY"}) unsetenv(v);
    rtl::SetInstallationFolder("");
    BoxesTest::TearDown();
  }
  fs::path System;
};

TEST_F(ToolChecks, Xilinx) {
  std::string version = "old";
  EXPECT_FALSE(XilinxToolsPresent());
  EXPECT_FALSE(XilinxToolsUpToDate(version));
  // The text starts as "old" to show that a failed check empties it.
  EXPECT_EQ(version, "");
  // The answer when no supported version is found is a huge number, not zero; code that compares
  // versions has to expect it.
  EXPECT_EQ(XilinxGetVersion(), 100000000.0);

  setenv("XILINX", fpgatest::DataPath("fpga/xilinx").c_str(), 1);
  EXPECT_TRUE(XilinxToolsPresent());
  // Missing tools give a plain false, but tools without a version list throw, so a caller has to
  // handle both.
  EXPECT_THROW(XilinxToolsUpToDate(version), classlib::Exception);  // no version list
  // "name=ise version=9.9" has a "=" before " version=": not a version line
  WriteText(System / "XilinxVersions.Txt", "9.9\n10.1i\n");
  EXPECT_TRUE(XilinxToolsUpToDate(version));
  EXPECT_EQ(version, "10.1i");
  EXPECT_NEAR(XilinxGetVersion(), 10.1, 1e-12);
  WriteText(System / "XilinxVersions.Txt", "9.9\n10.1\n");
  // The comparison is by text: the installed "10.1i" does not match the line "10.1", though both
  // give the number 10.1. XilinxGetVersion then falls back to the huge number as well.
  EXPECT_FALSE(XilinxToolsUpToDate(version));
  EXPECT_EQ(XilinxGetVersion(), 100000000.0);
  EXPECT_EQ(XilinxToolsDescriptor(), "Xilinx ISE");
}

TEST_F(ToolChecks, Altera) {
  std::string version;
  EXPECT_FALSE(AlteraToolsPresent());
  setenv("QUARTUS_ROOTDIR", fpgatest::DataPath("fpga/quartus").c_str(), 1);
  EXPECT_TRUE(AlteraToolsPresent());
  WriteText(System / "AlteraVersions.Txt", "7.1\n7.2\n");
  EXPECT_TRUE(AlteraToolsUpToDate(version));  // only the first line of readme.txt counts
  // The match is on the second line of the list, so the position in the list does not matter.
  EXPECT_EQ(version, "7.2");
  WriteText(System / "AlteraVersions.Txt", "9.9\n");
  EXPECT_FALSE(AlteraToolsUpToDate(version));
  EXPECT_EQ(version, "");
}

// The fake Libero installation is found through the registry store's Actel keys; the first line of the
// administration folder's verinfo is the version.
TEST_F(ToolChecks, Actel) {
  std::string version = "old";
  const fs::path registry = Dir / "registry";
  fs::create_directories(registry);
  setenv("QUILLMARK_REGISTRY", registry.c_str(), 1);
  EXPECT_FALSE(ACTELToolsPresent());
  EXPECT_FALSE(ACTELToolsUpToDate(version));
  EXPECT_EQ(version, "");
  // The file stands for one registry root: its sections are key paths, and the "Designer Path"
  // value leads to the fake installation.
  WriteText(registry / "HKEY_LOCAL_MACHINE.ini",
            "[Software\\Actel\\Libero]\n[Software\\Actel\\Libero\\v8.2]\nDesigner Path=" +
                fpgatest::DataPath("fpga/actel/Designer") + "\n");
  EXPECT_TRUE(ACTELToolsPresent());
  WriteText(System / "ACTELVersions.Txt", "8.1\n8.2\n");
  EXPECT_TRUE(ACTELToolsUpToDate(version));
  EXPECT_EQ(version, "8.2");
  WriteText(System / "ACTELVersions.Txt", "8.1\n8.2.0.3\n");  // whole lines only
  EXPECT_FALSE(ACTELToolsUpToDate(version));
  EXPECT_EQ(version, "");
  EXPECT_EQ(ACTELToolsDescriptor(), "ACTEL LiberoIDE");
}

TEST_F(ToolChecks, Lattice) {
  std::string version = "untouched";
  EXPECT_FALSE(LatticeToolsUpToDate(version));
  // Unlike the Xilinx and Actel checks, a failed Lattice check leaves the caller's text as it was.
  EXPECT_EQ(version, "untouched");
  EXPECT_EQ(LatticeGetVersion(), 100000000.0);
  fs::path ini = Dir / "ini";
  fs::create_directories(ini);
  // The version is read from the file name: lsc_7_0 is 7.0, and LSC_8_0_1 is 8.01, the digits
  // after the first number being joined behind the point. other_9.ini lacks the prefix and must
  // not count as version 9.
  WriteText(ini / "lsc_7_0.ini", "");
  WriteText(ini / "LSC_8_0_1.INI", "");  // names match with case ignored
  WriteText(ini / "other_9.ini", "");
  setenv("LSC_INI_PATH", ini.c_str(), 1);
  WriteText(System / "LatticeVersions.Txt", "7.0\n8.01\n");
  EXPECT_TRUE(LatticeToolsUpToDate(version));
  EXPECT_EQ(version, "8.01");
  EXPECT_NEAR(LatticeGetVersion(), 8.01, 1e-12);
  WriteText(System / "LatticeVersions.Txt", "7.0\n");
  // lsc_7_0.ini is still there and 7.0 is listed, yet the check fails, because the newest version
  // found is the one compared.
  EXPECT_FALSE(LatticeToolsUpToDate(version));
  EXPECT_EQ(version, "8.01");
}

// ---- the user-code read ----

#define QF_NOT_IMPLEMENTED(Name, Params) \
  HRESULT Name Params override { return classlib::E_NOTIMPL; }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
// The macros write an override returning E_NOTIMPL for each interface method, so a test class
// replaces just the methods it needs. The unused parameters are why the warning is switched off
// around these classes.
class TChannelBase : public IJTagChannel {
 public:
  QL_IDeviceChannel_METHODS(QF_NOT_IMPLEMENTED) QL_IJTagChannel_METHODS(QF_NOT_IMPLEMENTED)
};
class TDriverBase : public IOrlixDriver {
 public:
  QL_IDeviceInformation_METHODS(QF_NOT_IMPLEMENTED) QL_IOrlixDriver_METHODS(QF_NOT_IMPLEMENTED)
};
#pragma GCC diagnostic pop

// Records each call with its arguments in one string, so that a test can compare the whole
// sequence, order included.
class TTestChannel : public classlib::TInterfacedObject, public TChannelBase {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IJTagChannel)
 public:
  std::string Calls;
  bool FailIR = false;
  // The comma operator logs the call, sets the result and then yields S_OK, the last operand, as
  // the return value.
  HRESULT OpenChannel(bool& R) override { return Calls += "open;", R = true, classlib::S_OK; }
  HRESULT CloseChannel() override { return Calls += "close;", classlib::S_OK; }
  HRESULT ForceToState(TTapState S) override {
    return Calls += "force " + std::to_string(S) + ";", classlib::S_OK;
  }
  HRESULT LoadIR_In(uint32_t I, int32_t D) override {
    // Logged before the failure is returned, so a failed load still appears in the sequence.
    Calls += "ir " + std::to_string(I) + " @" + std::to_string(D) + ";";
    return FailIR ? classlib::E_FAIL : classlib::S_OK;
  }
  HRESULT LoadDR_InOut(uint32_t A, int32_t N, int32_t D, uint32_t& R) override {
    Calls += "dr " + std::to_string(A) + "/" + std::to_string(N) + " @" + std::to_string(D) + ";";
    R = 0x12345678;
    return classlib::S_OK;
  }
};

TEST(UserCode, ReadsTheRegisterAndAlwaysCloses) {
  // Without a channel the answer is all ones and no exception is thrown.
  EXPECT_EQ(ReadUserCodeGeneric(nullptr, 0, 8), 0xFFFFFFFFu);
  auto channel = MakeInterfaced<TTestChannel>();
  EXPECT_EQ(ReadUserCodeGeneric(channel.Get(), 1, 8), 0x12345678u);
  // The arguments 1 and 8 come back as device "@1" and instruction "ir 8"; then 32 bits of data
  // are read.
  EXPECT_EQ(channel->Calls, "open;force 2;ir 8 @1;dr 0/32 @1;close;");  // 2: Run-Test/Idle
  channel->Calls.clear();
  channel->FailIR = true;
  EXPECT_THROW(ReadUserCodeGeneric(channel.Get(), 1, 8), classlib::Exception);
  // After the failed instruction load no data is read, but the channel is still closed before the
  // exception reaches the caller.
  EXPECT_EQ(channel->Calls, "open;force 2;ir 8 @1;close;");
}

// ---- download stages ----

class TTestDriver : public classlib::TInterfacedObject, public TDriverBase {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IOrlixDriver)
 public:
  int32_t State = rtl::eDeviceState_Unknown;
  HRESULT GetDriverDeviceState(int32_t& R) override { return R = State, classlib::S_OK; }
  // Success with a null device: the driver answers, but there is nothing to download to, which is
  // what makes the run below fail.
  HRESULT GetOrlixDevice(IPtr<IOrlixDevice>& R) override { return R = nullptr, classlib::S_OK; }
};

TEST(DownloadStages, TextsAndOutputState) {
  auto driver = MakeInterfaced<TTestDriver>();
  auto cpld = MakeInterfaced<TFlowStage_DownloadCPLD>(false, driver.Get());
  auto fpga = MakeInterfaced<TFlowStage_DownloadFPGA>(".bit", driver.Get());
  std::string text;
  cpld->StageName(text);
  EXPECT_EQ(text, "Download");
  cpld->StageCaption(text);
  EXPECT_EQ(text, "Program &CPLD");
  cpld->StageDescription(text);
  EXPECT_EQ(text, "Download SVF File to CPLD");
  fpga->StageCaption(text);
  EXPECT_EQ(text, "Program &FPGA");
  fpga->StageDescription(text);
  EXPECT_EQ(text, "Download Bit File to FPGA");
  EXPECT_FALSE(cpld->ResetBeforeDownload());
  EXPECT_TRUE(fpga->ResetBeforeDownload());

  fpga->SetBasePath("/nowhere/top");
  // The text is the last part of the base path plus the extension given to the constructor:
  // "/nowhere/top" and ".bit" give "top.bit". The folder need not exist.
  fpga->InputDescription(text);
  EXPECT_EQ(text, "top.bit");
  // Starts as true so that the false below must come from the call.
  bool exists = true;
  fpga->OutputExists(exists);
  EXPECT_FALSE(exists);
  driver->State = rtl::eDeviceState_Programmed;
  fpga->OutputExists(exists);
  EXPECT_TRUE(exists);  // nothing downloaded by the stage yet: the device's state decides

  // Without a device the download fails, and the last file stays unset.
  TFlowRunResult result;
  // The call itself succeeds although the download fails; the outcome is in result, so a caller
  // has to look at both.
  ASSERT_EQ(fpga->Run(nullptr, result), classlib::S_OK);
  EXPECT_EQ(result, rtl::eFlowRun_Failure);
  EXPECT_EQ(fpga->LastDownloadedFile(), "");
}

}  // namespace
