// Serial PROMs through the Xilinx serial-vector stages and the fake impact: the vectors are played on the
// simulated chain's PROM (a TAP answering its IDCODE).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "classlib/file_sysutils.h"
#include "fpga/serial_vector_processor.h"
#include "fpga/xilinx_jtag.h"
#include "host/chain/chain_file.h"
#include "host/chain/device_models.h"
#include "vendor_test_support.h"

namespace {

using classlib::IPtr;
using namespace fpga;
using fpgatest::DataPath;
using fpgatest::WriteText;
namespace fs = std::filesystem;

// Each test gets a one-device simulated chain and an installation that XILINX points at, so a call
// on Prom runs the impact stage and plays its vectors without hardware. Script or OwnImpact
// decides what impact does, and the tests read the outcome from return values, Boxes and the
// device's updates.
class SerialProm : public fpgatest::VendorFlowTest {
 protected:
  void SetUp() override {
    VendorFlowTest::SetUp();
    setenv("XILINX", DataPath("fpga/xilinx").c_str(), 1);
    setenv("TMPDIR", Dir.c_str(), 1);
    // An empty hook takes the waits the vectors ask for, so playing them costs the test no time.
    SetJTagWaitHook([](uint32_t) {});
    Chain = std::make_unique<host::TModelChain>(host::ParseChainFile(
        "[Device]\nName=XCF02S\nIdCode=05045093\nIRLength=8\nIdCodeInstruction=FE\nBaseName=xcf02s\n", "p.chain"));
    Prom = Chain->Driver(0);
  }
  void TearDown() override {
    // The hook and TMPDIR outlive the fixture object, so both are put back here for the tests that
    // follow. Prom is let go while Chain, which made the driver, still exists.
    SetJTagWaitHook(nullptr);
    unsetenv("TMPDIR");
    Prom = nullptr;
    VendorFlowTest::TearDown();
  }
  // An installation whose impact runs a shell script of the test.
  void OwnImpact(const std::string& Body) {
    fs::path root = Dir / "ise";
    fs::create_directories(root / "bin/nt64");
    // Overwriting is allowed because one test calls this several times in the same Dir, each time
    // with another script body.
    fs::copy_file(DataPath("fpga/xilinx/fileset.txt"), root / "fileset.txt", fs::copy_options::overwrite_existing);
    WriteText(root / "bin/nt64/impact", "#!/bin/sh\n" + Body);
    // The written script needs its execute bit before it can be started as a program.
    fs::permissions(root / "bin/nt64/impact", fs::perms::owner_all);
    setenv("XILINX", root.c_str(), 1);
  }
  // Declared before Prom so that it is destroyed after it.
  std::unique_ptr<host::TModelChain> Chain;
  IPtr<rtl::IOrlixDriver> Prom;
};

TEST_F(SerialProm, AnMcsFileBecomesVectorsThatArePlayed) {
  WriteText(Work / "top.mcs", ":00000001FF\n");
  Script("impact", "copy " + DataPath("jtag/prom.svf") + " top.svf\n");
  // A successful call returns the size of the played vector file in bytes, not a count of bits or
  // records.
  EXPECT_EQ(XilinxSerialPROM_ProgramDevice(Prom.Get(), (Work / "top.mcs").string()),
            static_cast<int32_t>(fs::file_size(DataPath("jtag/prom.svf"))));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"impact -batch top_mcs2svf.cmd @W"}));
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  // The PROM saw the data after its IDCODE check: A5 into its one-bit register leaves the last bit, 1.
  EXPECT_EQ(Chain->Chain().Device(0).Updates().back(), "DR EB 1");
  // The conversion returns the name with its extension in capitals, although the script copied to
  // top.svf.
  EXPECT_EQ(ConvertMcsToSVF(Prom.Get(), (Work / "top.mcs").string()), (Work / "top.SVF").string());
}

TEST_F(SerialProm, FailuresShowTheirBoxes) {
  WriteText(Work / "top.mcs", ":00000001FF\n");
  Script("impact", "exit 1\n");
  EXPECT_EQ(ConvertMcsToSVF(Prom.Get(), (Work / "top.mcs").string()), "");
  // The capital extension tells the two calls apart: the first box names top.MCS, so it comes from
  // this call and the direct conversion above showed none.
  EXPECT_EQ(XilinxSerialPROM_ProgramDevice(Prom.Get(), (Work / "top.MCS").string()), 0);
  fs::copy_file(DataPath("jtag/prom_wrong.svf"), Work / "wrong.svf");
  // A .svf file is played as it is: impact would still exit with 1 here, yet the second box
  // reports a programming error and not a failed generation.
  EXPECT_EQ(XilinxSerialPROM_ProgramDevice(Prom.Get(), (Work / "wrong.svf").string()), 0);
  EXPECT_EQ(XilinxSerialPROM_ProgramDevice(Prom.Get(), (Work / "missing.svf").string()), 0);
  EXPECT_EQ(XilinxSerialPROM_ProgramDevice(nullptr, (Work / "wrong.svf").string()), 0);
  // Stops the test before the two indexed reads below if fewer boxes came. Boxes of the later
  // calls are not pinned.
  ASSERT_GE(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0], "Failed To Generate Serial Vector File For\r\rtop.MCS");
  EXPECT_EQ(Boxes[1], "Device Programming Error\r\rProblem Detected While Programming\rDevice: XCF02S");
}

TEST_F(SerialProm, EraseVectorsComeAndGoInAPrivateFolder) {
  // The fake impact notes its folder and that folder's mode, then writes the vectors.
  std::string d = Dir.string();
  OwnImpact("pwd > '" + d + "/cwd.txt'\nstat -c %a . > '" + d + "/mode.txt'\nls > '" + d +
            "/files.txt'\ncp '" + DataPath("jtag/prom.svf") + "' eraseXilinxProm.svf\n");
  EXPECT_EQ(XilinxSerialPROM_EraseDevice(Prom.Get()), static_cast<int32_t>(fs::file_size(DataPath("jtag/prom.svf"))));
  EXPECT_TRUE(Boxes.empty());
  std::string folder = fpgatest::ReadText(Dir / "cwd.txt");
  // pwd ends its output with a line feed, which is no part of the folder's name.
  folder.pop_back();
  // The folder is made directly under Dir because SetUp pointed TMPDIR there.
  EXPECT_EQ(fs::path(folder).parent_path(), Dir);
  EXPECT_EQ(fpgatest::ReadText(Dir / "mode.txt"), "700\n");
  EXPECT_FALSE(fs::exists(folder));  // nothing left behind

  // A failing stage: the box, and again no folder left.
  OwnImpact("pwd > '" + d + "/cwd.txt'\nexit 1\n");
  EXPECT_EQ(XilinxSerialPROM_EraseDevice(Prom.Get()), 0);
  // Erasing has no source file, so nothing follows the two carriage returns where programming
  // shows a name.
  EXPECT_EQ(Boxes, (std::vector<std::string>{"Failed To Generate Serial Vector File For\r\r"}));
  folder = fpgatest::ReadText(Dir / "cwd.txt");
  folder.pop_back();
  EXPECT_FALSE(fs::exists(folder));

  // A failing play.
  Boxes.clear();
  // This script spells the file with a capital E and the first one with a small e. Both are found,
  // as the box below comes from the play and not from the generation.
  OwnImpact("cp '" + DataPath("jtag/prom_wrong.svf") + "' EraseXilinxProm.svf\n");
  EXPECT_EQ(XilinxSerialPROM_EraseDevice(Prom.Get()), 0);
  EXPECT_EQ(Boxes, (std::vector<std::string>{
                       "Error While Erasing Device \r\rProblem Detected While Erasing \rDevice: XCF02S"}));
}

}  // namespace
