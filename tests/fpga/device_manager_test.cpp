// The stand-in device manager (OrlixManager.so) over a chain file, loaded as the module loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fpga_test_support.h"
#include "rtl/host_modules.h"

using namespace rtl;
using fpgatest::DataPath;

namespace {

class DeviceManager : public ::testing::Test {
 protected:
  void Load(const std::string& chain) {
    setenv("QUILLMARK_JTAG_CHAIN", chain.c_str(), 1);
    FHandle = dlopen(QUILL_BUILD_DIR "/host/System/OrlixManager.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(FHandle, nullptr) << dlerror();
    Export = reinterpret_cast<TGetDeviceManagerExport*>(dlsym(FHandle, "GetDeviceManager"));
    ASSERT_NE(Export, nullptr);
  }
  void TearDown() override {
    unsetenv("QUILLMARK_JTAG_CHAIN");
    if (FHandle) dlclose(FHandle);
  }
  TGetDeviceManagerExport* Export = nullptr;

 private:
  void* FHandle = nullptr;
};

// One test: the module keeps its manager (and stays loaded) for the life of the process.
TEST_F(DeviceManager, GivesTheDevicesDriversAndChannelOfTheChainFile) {
  // A chain file that does not read: no manager, and the next call tries again.
  Load(DataPath("jtag/program.svf"));
  IDeviceManager* raw = nullptr;
  EXPECT_LT(Export(&raw), 0);
  EXPECT_EQ(raw, nullptr);

  setenv("QUILLMARK_JTAG_CHAIN", DataPath("jtag/three.chain").c_str(), 1);
  ASSERT_EQ(Export(&raw), 0);
  IPtr<IDeviceManager> manager = IPtr<IDeviceManager>::Attach(raw);
  auto drivers = classlib::Supports<IDriverManager>(manager);
  ASSERT_TRUE(drivers);
  IPtr<IOrlixDevice> device, none;
  ASSERT_EQ(drivers->GetDeviceInterface("xc3s200", device), 0);
  ASSERT_TRUE(device);
  drivers->GetDeviceInterface("XC9572", none);
  EXPECT_FALSE(none);
  int32_t index = -1;
  device->JTagIndex(index);
  EXPECT_EQ(index, 1);
  std::string idCode;
  device->GetDeviceIdCode(idCode);
  EXPECT_EQ(idCode, "01414093");

  IPtr<IOrlixDriver> driver;
  ASSERT_EQ(device->OrlixDriver(driver), 0);
  std::string value;
  EXPECT_EQ(driver->GetDeviceParameter("ISF_BasePageAddr", value), 0);
  EXPECT_EQ(value, "0");
  EXPECT_LT(driver->GetDeviceParameter("ISF_Size", value), 0);
  int32_t state = -1;
  driver->GetDriverDeviceState(state);
  EXPECT_EQ(state, eDeviceState_Unknown);
  bool reset = false;
  device->ResetDevice(reset);
  driver->GetDriverDeviceState(state);
  EXPECT_EQ(state, eDeviceState_Reset);

  // Every device reaches the one chain.
  IPtr<IJTagChannel> channel;
  ASSERT_EQ(device->JTagChannel(channel), 0);
  bool opened = false;
  channel->OpenChannel(opened);
  std::string codes;
  ASSERT_EQ(channel->GetStringForDevicesOnChain(codes), 0);
  EXPECT_EQ(codes, "06E5809301414093" "05045093");
  channel->CloseChannel();

  // The device families' keys of the catalogue beside the module, names with case ignored.
  auto families = classlib::Supports<IDeviceFamilyManager>(manager);
  ASSERT_TRUE(families);
  IPtr<IDeviceFamily> family;
  ASSERT_EQ(families->GetFamily("cyclone2", family), 0);
  ASSERT_TRUE(family);
  value.clear();
  family->GetStringValueByKey("NameUsedByVendor", value);
  EXPECT_EQ(value, "Cyclone II");
  bool valid = true;
  family->IsKeyValidForString("SVFSpeed", valid);
  EXPECT_FALSE(valid);
  ASSERT_EQ(families->GetFamily("Virtex9", family), 0);
  EXPECT_FALSE(family);
}

}  // namespace
