// The in-system flash controller over the simulated SPI access core and its DataFlash. The expected flash
// commands and contents are worked out by hand; the models come from the same description, so a pass shows
// that the controller and the models agree. Small geometry: 16 pages of 8 bytes, 4 pages a block, 2
// sectors of 8 pages; an address is the page times 16 plus the byte.

#include "fpga/in_system_flash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/interfaces.h"
#include "fpga/process_flow.h"
#include "fpga/serial_vector_processor.h"
#include "fpga/xilinx_jtag.h"
#include "fpga_test_support.h"
#include "host/chain/chain_file.h"
#include "host/chain/device_models.h"
#include "host/stub/workspace.h"
#include "rtl/folders.h"

namespace {

using classlib::IPtr;
using namespace fpga;
using Log = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

std::string IsfChain(const std::string& SpiFlash, const std::string& PageSize = "8",
                     const std::string& Extra = "") {
  return "[Device]\nName=XC3S700AN\nIdCode=02628093\nIRLength=6\nIdCodeInstruction=09\nFamily=Spartan3AN\n"
         "BaseName=xc3s700an\nConfig=05 04 0C 0B 08\nSpiFlash=" +
         SpiFlash +
         "\nParameter.ISF_Sectors=2\nParameter.ISF_Blocks=4\nParameter.ISF_SectorsPerBitstream=1\n"
         "Parameter.ISF_PagesPerSectors=8\nParameter.ISF_PagesPerBlocks=4\nParameter.ISF_BaseBlockAddr=64\n"
         "Parameter.ISF_BasePageAddr=16\nParameter.ISF_PageSize=" +
         PageSize + "\nParameter.ISF_PageSizeP2Mode=4\n" + Extra;
}
const std::string cFlash = "16 8 4 4 4 44 0";

class InSystemFlash : public fpgatest::BoxesTest {
 protected:
  void SetUp() override {
    BoxesTest::SetUp();
    rtl::SetInstallationFolder((Dir / "install").string());
    fs::create_directories(Dir / "install" / "System");
    fpgatest::WriteText(Dir / "install" / "System" / "xc3s700an_spi.cor", "core");
    SetJTagWaitHook([this](uint32_t Microseconds) { Waited += Microseconds; });
    SetFlowWorkspace(Workspace.Get());
    SetFlowTickSource([] { return int64_t(5000); });  // no time passes
    Use(IsfChain(cFlash, "8", "Parameter.ISF_MaskMemSize=44\n"));
  }
  void TearDown() override {
    SetFlowTickSource(nullptr);
    SetFlowWorkspace(nullptr);
    SetJTagWaitHook(nullptr);
    rtl::SetInstallationFolder("");
    BoxesTest::TearDown();
  }
  void Use(const std::string& Text) {
    Driver = nullptr;
    Chain = std::make_unique<host::TModelChain>(host::ParseChainFile(Text, "isf.chain"));
    Driver = Chain->Driver(0);
  }
  Log TakeLog() {
    Log log = Chain->Log();
    Chain->Log().clear();
    return log;
  }
  std::string File(const std::string& Name, const Bytes& Content) {
    std::string path = (Dir / Name).string();
    fpgatest::WriteText(path, std::string(Content.begin(), Content.end()));
    return path;
  }
  Bytes Page(int Index) {
    auto& m = Chain->SpiFlash(0)->Memory();
    return Bytes(m.begin() + Index * 8, m.begin() + Index * 8 + 8);
  }
  void SetPage(int Index, const Bytes& Content) {
    std::copy(Content.begin(), Content.end(), Chain->SpiFlash(0)->Memory().begin() + Index * 8);
  }

  std::unique_ptr<host::TModelChain> Chain;
  IPtr<rtl::IOrlixDriver> Driver;
  IPtr<host::TWorkspace> Workspace = classlib::MakeInterfaced<host::TWorkspace>();
  uint64_t Waited = 0;
};

TEST_F(InSystemFlash, CreatingLoadsTheCoreAndReadsTheGeometry) {
  TInSystemFlashController c(Driver.Get());
  EXPECT_EQ(TakeLog(), Log({"XC3S700AN: reset", "XC3S700AN: program xc3s700an_spi.cor", "XC3S700AN: flash D7",
                            "XC3S700AN: flash D7"}));
  ASSERT_FALSE(Workspace->OutputLines().empty());
  EXPECT_EQ(Workspace->OutputLines()[0], "Downloading SPI Access Core...");
  EXPECT_EQ(c.PageSize(), 8);
  EXPECT_EQ(c.BlockSize(), 32);
  EXPECT_EQ(c.BlocksPerSector(), 2);
  ASSERT_TRUE(c.OpenFlashChannel());
  // Ready (bit 7), density 1011 in bits 5-2, page-size mode bit 0 clear.
  EXPECT_EQ(c.ReadFlashStatus(), 0xAC);
  c.CloseFlashChannel();
  EXPECT_TRUE(c.DefaultPageMode());
  EXPECT_TRUE(Boxes.empty());

  // In power-of-two mode the other page size holds.
  Use(IsfChain("16 8 4 4 4 44 1", "8", "Parameter.ISF_MaskMemSize=44\n"));
  TInSystemFlashController p(Driver.Get());
  EXPECT_FALSE(p.DefaultPageMode());
  EXPECT_EQ(p.PageSize(), 4);
  ASSERT_TRUE(p.OpenFlashChannel());
  EXPECT_EQ(p.ReadFlashStatus(), 0xAD);
  p.CloseFlashChannel();
}

TEST_F(InSystemFlash, AnotherDensityIsNotReady) {
  // Bit 7 set but density 1100: the loaded core is downloaded again, and the flash stays unready.
  Use(IsfChain("16 8 4 4 4 48 0", "8", "Parameter.ISF_MaskMemSize=44\n"));
  Chain->Bridge(0)->Load();
  TInSystemFlashController c(Driver.Get());
  EXPECT_EQ(TakeLog(), Log({"XC3S700AN: flash D7", "XC3S700AN: reset", "XC3S700AN: program xc3s700an_spi.cor",
                            "XC3S700AN: flash D7"}));
  EXPECT_FALSE(c.EraseAll());
  EXPECT_FALSE(c.ProgramFile(File("a.bin", {1, 2}), 0));
  EXPECT_EQ(TakeLog(), Log{});  // nothing erased or written
  EXPECT_EQ(Boxes, Log({"Unsupported Device"}));
}

TEST_F(InSystemFlash, GeometryFailures) {
  struct {
    const char* Name;
    std::string Chain;
    bool CoreFile;
  } cases[] = {
      {"missing parameter", IsfChain(cFlash), true},
      {"not a byte", IsfChain(cFlash, "8", "Parameter.ISF_MaskMemSize=300\n"), true},
      {"page size 0", IsfChain(cFlash, "0", "Parameter.ISF_MaskMemSize=44\n"), true},
      {"no core", IsfChain(cFlash, "8", "Parameter.ISF_MaskMemSize=44\n"), false},
  };
  for (const auto& c : cases) {
    Boxes.clear();
    if (!c.CoreFile) fs::remove(Dir / "install" / "System" / "xc3s700an_spi.cor");
    Use(c.Chain);
    TInSystemFlashController controller(Driver.Get());
    TakeLog();
    EXPECT_FALSE(controller.EraseBlocks(0, 1)) << c.Name;
    EXPECT_FALSE(controller.ProgramFile(File("a.bin", {1, 2}), 0)) << c.Name;
    EXPECT_EQ(TakeLog(), Log{}) << c.Name;
    EXPECT_EQ(Boxes, Log({"Unsupported Device"})) << c.Name;
  }
  EXPECT_FALSE(XilinxFPGA_ResetFlash(Driver.Get()));
}

TEST_F(InSystemFlash, ErasesBlocksAStepApart) {
  TInSystemFlashController c(Driver.Get());
  TakeLog();
  Waited = 0;
  std::fill(Chain->SpiFlash(0)->Memory().begin(), Chain->SpiFlash(0)->Memory().end(), 0);
  ASSERT_TRUE(c.EraseBlocks(64, 3));
  // The core is checked twice (ready? still ready?) before the erase.
  EXPECT_EQ(TakeLog(), Log({"XC3S700AN: flash D7", "XC3S700AN: flash D7", "XC3S700AN: flash 3D2A7FCF", "XC3S700AN: flash 3D2A7FFC",
                            "XC3S700AN: flash 50 000040", "XC3S700AN: flash 50 000080",
                            "XC3S700AN: flash 50 0000C0"}));
  const auto& m = Chain->SpiFlash(0)->Memory();
  EXPECT_EQ(Bytes(m.begin(), m.begin() + 32), Bytes(32, 0));
  EXPECT_EQ(Bytes(m.begin() + 32, m.end()), Bytes(96, 0xFF));
  // Three connections of 40 ms, two protection commands and three blocks of 100 ms each.
  EXPECT_EQ(Waited, 620000u);
  // No time passed: the rate is 0.
  EXPECT_EQ(Workspace->OutputLines().back(), "Erase Completed in 0.00 Seconds at 0.00 K Bits/Sec");
  EXPECT_EQ(Workspace->Messages().Rows().back().Class, "ProcessFlowInfo");
  EXPECT_EQ(Workspace->Messages().Rows().back().ImageIndex, 71);

  ASSERT_TRUE(c.EraseAll());
  Log all = TakeLog();
  EXPECT_EQ(Log(all.end() - 4, all.end()), Log({"XC3S700AN: flash 50 000000", "XC3S700AN: flash 50 000040",
                                                "XC3S700AN: flash 50 000080", "XC3S700AN: flash 50 0000C0"}));
  EXPECT_TRUE(XilinxFPGA_ResetFlash(Driver.Get()));
  EXPECT_TRUE(Boxes.empty());
  TakeLog();

  // A second passes between the start and the end: 3 blocks of 32 bytes, 768 bits in 1 s.
  int64_t now = 0;
  SetFlowTickSource([&now] { return now += 1000; });
  ASSERT_TRUE(c.EraseBlocks(0, 3));
  EXPECT_EQ(Workspace->OutputLines().back(), "Erase Completed in 1.00 Seconds at 0.77 K Bits/Sec");
  TakeLog();

  // Blocks 1 to 4 of four: refused before anything is sent.
  EXPECT_FALSE(c.EraseBlocks(64, 4));
  EXPECT_EQ(TakeLog(), Log{});
  EXPECT_EQ(Boxes, Log({"Blocks 1 to 4 lie beyond the In System Flash"}));
}

TEST_F(InSystemFlash, ProgramsOneAndAHalfPages) {
  TInSystemFlashController c(Driver.Get());
  SetPage(1, {0xFF, 0xFF, 0xFF, 0xFF, 0x5A, 0x3C, 0x96, 0x80});
  TakeLog();
  size_t lines = Workspace->OutputLines().size();
  ASSERT_TRUE(c.ProgramFile(File("image.bin", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), 0));
  EXPECT_EQ(Page(0), Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
  // The second page's tail comes from its old content. Its last bit reads back as 1 (see the model's
  // header), which a program without erase leaves at 0.
  EXPECT_EQ(Page(1), Bytes({9, 10, 11, 12, 0x5A, 0x3C, 0x96, 0x80}));
  EXPECT_EQ(TakeLog(), Log({"XC3S700AN: flash D7", "XC3S700AN: flash D7", "XC3S700AN: flash 84 000000 8 bytes", "XC3S700AN: flash 88 000000",
                            "XC3S700AN: flash 03 000010", "XC3S700AN: flash 84 000000 8 bytes",
                            "XC3S700AN: flash 88 000010"}));
  EXPECT_EQ(Log(Workspace->OutputLines().begin() + static_cast<long>(lines), Workspace->OutputLines().end()),
            Log({"Programing In System Flash via JTAG",
                 "Programing In System Flash via JTAG completed in 0.00 Seconds at 0.00 K Bits/Sec"}));
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(InSystemFlash, AStartInsideAPageKeepsItsEarlierBytes) {
  TInSystemFlashController c(Driver.Get());
  SetPage(0, {0x11, 0x22, 0x33, 0xFF, 0xFF, 0x44, 0x55, 0x67});
  TakeLog();
  ASSERT_TRUE(c.ProgramFile(File("two.bin", {0xEE, 0xDD}), 3));
  EXPECT_EQ(Page(0), Bytes({0x11, 0x22, 0x33, 0xEE, 0xDD, 0x44, 0x55, 0x67}));
  EXPECT_EQ(TakeLog(), Log({"XC3S700AN: flash D7", "XC3S700AN: flash D7", "XC3S700AN: flash 03 000000", "XC3S700AN: flash 03 000000",
                            "XC3S700AN: flash 84 000000 8 bytes", "XC3S700AN: flash 88 000000"}));
}

TEST_F(InSystemFlash, Images) {
  TInSystemFlashController c(Driver.Get());
  TakeLog();
  // A ".bit" file is programmed from its first four 0xFF bytes on.
  ASSERT_TRUE(c.LoadFlashImage(File("top.BIT", {0, 9, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA})));
  EXPECT_EQ(c.Image(), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xAA}));
  EXPECT_FALSE(c.LoadFlashImage(File("none.bit", {0, 0xFF, 0xFF, 0xFF, 0, 0xFF})));
  // A HEX file gives the bytes up to its highest address, gaps 0: srec_cat's binary of it.
  ASSERT_TRUE(c.LoadFlashImage(fpgatest::DataPath("flash/irom.hex")));
  std::string bin = fpgatest::ReadText(fpgatest::DataPath("flash/irom.bin"));
  EXPECT_EQ(c.Image(), Bytes(bin.begin(), bin.end()));
  EXPECT_FALSE(c.LoadFlashImage(File("empty.bin", {})));
  EXPECT_FALSE(c.ProgramFile((Dir / "none.bit").string(), 0));
  EXPECT_EQ(TakeLog(), Log({"XC3S700AN: flash D7", "XC3S700AN: flash D7"}));  // the status, no write
  EXPECT_TRUE(Boxes.empty());

  // Past the flash's 128 bytes the addresses would wrap onto its start: refused before anything is sent.
  for (auto [size, start] : {std::pair<size_t, int>{129, 0}, {120, 10}}) {
    Boxes.clear();
    std::string file = File("big.bin", Bytes(size, 0x42));
    EXPECT_FALSE(c.ProgramFile(file, start));
    EXPECT_EQ(TakeLog(), Log({"XC3S700AN: flash D7", "XC3S700AN: flash D7"}));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], file + ": " + std::to_string(size) + " bytes from address " + std::to_string(start) +
                            " do not fit the In System Flash of 128 bytes");
  }
  // The routine answers 0 and programs from address 0.
  EXPECT_EQ(XilinxFPGA_ProgramFlash(Driver.Get(), File("one.bin", {0x10})), 0);
  EXPECT_EQ(Page(0)[0], 0x10);
}

}  // namespace
