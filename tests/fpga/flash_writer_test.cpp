// The flash-writer download and the data-chunk image. The processor model's flash must come out as
// srec_cat's binary of the same HEX file (tests/data/flash).

#include "fpga/flash_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/interfaces.h"
#include "device_fakes.h"
#include "fpga_test_support.h"
#include "host/chain/chain_file.h"
#include "host/chain/device_models.h"
#include "host/stub/workspace.h"

namespace {

using classlib::HRESULT;
using classlib::IPtr;
using classlib::S_OK;
using namespace fpga;
using Log = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;
using rtl::IDeviceLink;
using rtl::IJTagChannel;
using rtl::IOrlixDevice;
using rtl::IOrlixDriver;
using rtl::IProject;
using rtl::TFlashRegion;
using rtl::IDataChunkImage;

// Tests the data-chunk image by itself and then the download that sends a project's HEX file to a
// flash writer. The download starts at a device link, which leads to the device, its driver and
// the project. One test runs it against the modelled processor chain and compares the flash bytes;
// the others use small fakes that log their calls and can leave out a piece or fail. A missing
// piece gives false before the writer is opened, while a failing write raises an exception after
// the writer is closed.
TEST(DataChunkImage, Operations) {
  TDataChunkImage image{0x1000, {1, 2, 3}, 3};
  auto chunks = classlib::MakeInterfaced<TDataChunkImageInterface>(image);
  uint32_t v = 0;
  EXPECT_EQ(chunks->GetAddress(v), S_OK);
  EXPECT_EQ(v, 0x1000u);
  chunks->SetAddress(0x2000);
  chunks->GetAddress(v);
  EXPECT_EQ(v, 0x2000u);
  // Indexes 0 and 2 are the ends of the three values. Index 3 is just past them and 0xFFFFFFFF is
  // the largest index there is; both still succeed and read as 0.
  struct {
    uint32_t Index, Value;
  } values[] = {{0, 1}, {2, 3}, {3, 0}, {0xFFFFFFFF, 0}};
  for (const auto& c : values) {
    EXPECT_EQ(chunks->GetValue(c.Index, v), S_OK);
    EXPECT_EQ(v, c.Value) << c.Index;
  }
  chunks->EnsureSize(2, 0);  // more values than that: nothing changes
  chunks->GetSize(v);
  EXPECT_EQ(v, 3u);
  // Growing from 3 to 5 keeps 1, 2, 3 and adds two zeros at the end.
  chunks->EnsureSize(5, 0);
  chunks->GetSize(v);
  EXPECT_EQ(v, 5u);
  EXPECT_EQ(chunks->Image().Values, (std::vector<uint32_t>{1, 2, 3, 0, 0}));
  // Unlike EnsureSize, this also shrinks. Index 1 held 2 before; now it lies outside and reads as
  // 0.
  chunks->SetSize(1);
  chunks->GetSize(v);
  EXPECT_EQ(v, 1u);
  chunks->GetValue(1, v);
  EXPECT_EQ(v, 0u);
}

// A processor driver whose writer the test sets up.
class TWriterDriver : public classlib::TInterfacedObject,
                      public fpgatest::TNotImplementedDriverBase,
                      public rtl::IFlashWriter {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IOrlixDriver, rtl::IDeviceInformation, rtl::IFlashWriter,
                          rtl::IRemoteExecuteBaseDriver)
 public:
  // These operations and the numbered ones below answer E_NOTIMPL without logging, so Calls holds
  // nothing but Open, WriteImage and Close.
  QL_IRemoteExecuteBaseDriver_METHODS(QF_NOT_IMPLEMENTED_OP)
  QF_NOT_IMPLEMENTED_OP(FlashOperation4, ()) QF_NOT_IMPLEMENTED_OP(FlashOperation5, ())
  QF_NOT_IMPLEMENTED_OP(FlashOperation6, ()) QF_NOT_IMPLEMENTED_OP(FlashOperation7, ())
  QF_NOT_IMPLEMENTED_OP(FlashOperation8, ()) QF_NOT_IMPLEMENTED_OP(FlashOperation10, ())
  QF_NOT_IMPLEMENTED_OP(FlashOperation11, ()) QF_NOT_IMPLEMENTED_OP(FlashOperation12, ())
  QF_NOT_IMPLEMENTED_OP(FlashOperation14, ()) QF_NOT_IMPLEMENTED_OP(FlashOperation15, ())
  QF_NOT_IMPLEMENTED_OP(FlashOperation16, ())
  HRESULT Open(int32_t&) override { return Calls.push_back("Open"), S_OK; }
  HRESULT Close(int32_t&) override { return Calls.push_back("Close"), S_OK; }
  // Code is 0 even when the write fails, so the failure shows in the returned HRESULT alone.
  HRESULT WriteImage(int32_t, rtl::IDataChunkImage*, int32_t, int32_t, int32_t, int32_t, int32_t& Code) override {
    Calls.push_back("WriteImage");
    Code = 0;
    return WriteFails ? classlib::E_FAIL : S_OK;
  }
  // Succeeds with a count of 0 too, which is how a flash without regions is played.
  HRESULT GetRegionCount(int32_t& Count) override { return Count = Regions, S_OK; }
  HRESULT GetRegion(int32_t, rtl::TFlashRegion& Region) override { return Region.StartAddress = 0, S_OK; }

  Log Calls;
  int32_t Regions = 1;
  bool WriteFails = false;
};

// Hands out the driver it was given and reports success even when that is null, so a caller has to
// check the pointer as well as the code.
class TWriterDevice : public fpgatest::TNotImplementedDevice {
 public:
  explicit TWriterDevice(IPtr<rtl::IOrlixDriver> D) : Driver(std::move(D)) {}
  HRESULT OrlixDriver(IPtr<rtl::IOrlixDriver>& R) override { return R = Driver, S_OK; }
  IPtr<rtl::IOrlixDriver> Driver;
};

// Joins a device and a project for the download. Either may be null and the getters still answer
// S_OK, so the missing pieces reach the code under test as null pointers.
class TLink : public classlib::TInterfacedObject, public rtl::IDeviceLink {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IDeviceLink)
 public:
  TLink(IPtr<rtl::IOrlixDevice> D, IPtr<rtl::IProject> P) : Device(std::move(D)), Project(std::move(P)) {}
  HRESULT GetOrlixDevice(IPtr<rtl::IOrlixDevice>& R) override { return R = Device, S_OK; }
  HRESULT GetProject(IPtr<rtl::IProject>& R) override { return R = Project, S_OK; }
  HRESULT GetConfiguration(std::string& R) override { return R.clear(), S_OK; }
  HRESULT GetOrlixCore(IPtr<rtl::IOrlixCore>& R) override { return R = nullptr, S_OK; }
  IPtr<rtl::IOrlixDevice> Device;
  IPtr<rtl::IProject> Project;
};

// Sets up a project named demo in the test's own folder, with its output folder inside and the HEX
// file already there under a name that begins with the project's name.
class FlashWriterDownload : public fpgatest::BoxesTest {
 protected:
  void SetUp() override {
    BoxesTest::SetUp();
    fs::create_directories(Dir / "out");
    // The output path has to be in the file before the project is loaded from it in the next step.
    fpgatest::WriteText(Dir / "demo.qprj", "[Project]\nProductDir=.\nOutputPath=" + (Dir / "out").string() + "\n");
    Project = host::TProject::Load((Dir / "demo.qprj").string());
    fs::copy_file(fpgatest::DataPath("flash/irom.hex"), Dir / "out" / "demo_system_irom.hex");
  }
  IPtr<host::TProject> Project;
};

TEST_F(FlashWriterDownload, TheFlashHoldsSrecCatsBinary) {
  // The region starts at 0x1000 and is 0x100 bytes long, so the modelled flash has 256 bytes for
  // an image of 36.
  host::TModelChain chain(host::ParseChainFile(
      "[Device]\nName=MB32\nIdCode=0A001093\nIRLength=4\nFlashRegion=00001000 100\n", "cpu.chain"));
  EXPECT_TRUE(GetOrlixDriverFlashWriter(chain.Driver(0).Get()));
  IPtr<rtl::IDeviceLink> link = chain.DeviceLink(0, Project.Get());
  EXPECT_TRUE(DownloadProjectToFlash(link.Get()));
  // The write has to lie between Open and Close, start at the region's address and carry all 36
  // bytes.
  EXPECT_EQ(chain.Log(), Log({"MB32: Open", "MB32: WriteImage 0 00001000 36 1 0 1 0", "MB32: Close"}));
  std::string bin = fpgatest::ReadText(fpgatest::DataPath("flash/irom.bin"));
  // The bytes of the first region, counted from the region's start: index 0 is address 0x1000.
  const Bytes& flash = (*chain.ParallelFlash(0))[0];
  ASSERT_EQ(bin.size(), 36u);
  EXPECT_EQ(Bytes(flash.begin(), flash.begin() + 36), Bytes(bin.begin(), bin.end()));
  // The download must not touch what follows the image: the other 256 - 36 = 220 bytes still read
  // 0xFF.
  EXPECT_EQ(Bytes(flash.begin() + 36, flash.end()), Bytes(0x100 - 36, 0xFF));
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(FlashWriterDownload, EveryMissingPieceGivesFalseSilently) {
  auto writer = classlib::MakeInterfaced<TWriterDriver>();
  auto device = classlib::MakeInterfaced<TWriterDevice>(IPtr<rtl::IOrlixDriver>(writer.Get()));
  // This device answers the driver question with success and a null driver.
  auto noWriter = classlib::MakeInterfaced<TWriterDevice>(nullptr);
  // A project with another name and no settings, for which no HEX file was put in place.
  auto other = classlib::MakeInterfaced<host::TProject>((Dir / "other.qprj").string(), host::TProjectFile{});
  EXPECT_FALSE(DownloadProjectToFlash(nullptr));
  struct {
    const char* Name;
    IPtr<rtl::IOrlixDevice> Device;
    IPtr<rtl::IProject> Project;
    int32_t Regions;
  } cases[] = {
      {"device", nullptr, Project.Get(), 1},
      {"writer", noWriter.Get(), Project.Get(), 1},
      {"region", device.Get(), Project.Get(), 0},
      {"project", device.Get(), nullptr, 1},
      {"file", device.Get(), other.Get(), 1},
  };
  // The rows share one writer, so its region count and its log are set anew for each. Every row
  // lacks one piece and has the others, so the result can be put down to that piece.
  for (const auto& c : cases) {
    writer->Regions = c.Regions;
    writer->Calls.clear();
    auto link = classlib::MakeInterfaced<TLink>(c.Device, c.Project);
    EXPECT_FALSE(DownloadProjectToFlash(link.Get())) << c.Name;
    // An empty log means that not even Open was called.
    EXPECT_EQ(writer->Calls, Log{}) << c.Name;
  }
  EXPECT_TRUE(Boxes.empty());
  // A HEX file that does not load.
  fpgatest::WriteText(Dir / "out" / "demo_system_irom.hex", ":0400000001020304F5\n:bad\n");
  // Device, writer, region and project are all present here, so the unreadable HEX file is what
  // stops the download.
  writer->Regions = 1;
  auto link = classlib::MakeInterfaced<TLink>(IPtr<rtl::IOrlixDevice>(device.Get()), IPtr<rtl::IProject>(Project.Get()));
  EXPECT_FALSE(DownloadProjectToFlash(link.Get()));
  EXPECT_EQ(writer->Calls, Log{});
}

TEST_F(FlashWriterDownload, CloseFollowsAFailingWrite) {
  auto writer = classlib::MakeInterfaced<TWriterDriver>();
  writer->WriteFails = true;
  auto device = classlib::MakeInterfaced<TWriterDevice>(IPtr<rtl::IOrlixDriver>(writer.Get()));
  auto link = classlib::MakeInterfaced<TLink>(IPtr<rtl::IOrlixDevice>(device.Get()), IPtr<rtl::IProject>(Project.Get()));
  // A failing write is not reported as false like a missing piece; it comes out as an exception.
  EXPECT_THROW(DownloadProjectToFlash(link.Get()), classlib::Exception);
  // Close stands after the failed write, so the writer is not left open when the exception leaves
  // the download.
  EXPECT_EQ(writer->Calls, Log({"Open", "WriteImage", "Close"}));
}

}  // namespace
