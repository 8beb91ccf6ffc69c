/*
 * Checks how devices from an ini catalogue are laid out as a tree, selected and refused, mostly by
 * turning results into lists of strings and comparing them whole. The catalogue is loaded into a
 * device manager, and both the tree and the fetched devices are read through that manager. The
 * selection test gives the selector callbacks that write to a log, so the order of the calls is
 * checked as well as their arguments. The refusal test parses short texts from memory. The last
 * test loads the built module and reaches its manager through the exported function.
 */
#include "manager/device_tree.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "host/orlix/orlix_manager.h"
#include "rtl/host_modules.h"

using namespace manager;

namespace {

// Each call reads the catalogue file again and makes a new manager, so the tests share no
// catalogue object.
rtl::IPtr<rtl::IDeviceManager> CatalogueManager() {
  auto catalogue = std::make_shared<host::TDeviceCatalogue>();
  catalogue->Load(QUILL_TEST_DATA "/devices/catalogue.ini");
  return host::MakeCatalogueDeviceManager(catalogue);
}

// Walks the tree parent first and gives one line per node, with one blank per level. A device node
// also shows its DeviceName: text Old One at depth 3 with the name OLD1 becomes "   Old One=OLD1".
// One comparison thus covers nesting, order and names.
std::vector<std::string> Dump(TDeviceTreeNode& root) {
  std::vector<std::string> lines;
  // The lambda calls itself, so it is held in a named std::function that it captures by reference.
  std::function<void(TDeviceTreeNode&, int)> walk = [&](TDeviceTreeNode& n, int depth) {
    lines.push_back(std::string(depth, ' ') + n.Text + (n.IsDevice() ? "=" + n.DeviceName : ""));
    for (auto& c : n.Children) walk(*c, depth + 1);
  };
  walk(root, 0);
  return lines;
}

TEST(DeviceTree, VendorsFamiliesAndDevices) {
  // The manager pointer is a temporary that goes at the end of this statement, so Dump reads the
  // tree after the test has let go of it.
  auto tree = BuildDeviceTree(CatalogueManager().Get());
  // MV2 is expected before MV10, which a plain character comparison would turn round.
  EXPECT_EQ(Dump(*tree), (std::vector<std::string>{
                             "Device Selection",
                             " Generic",  // the vendor Legacy, first
                             "  Old",
                             "   Old One=OLD1",
                             " Acme",
                             "  A1",
                             "   Acme One=ACME1",
                             " Morvane",  // MV2's vendor and family joined case-ignored
                             "  MV Series",
                             "   Morvane 3000=MV3000",  // MV3000B's display name came second
                             "   MV2=MV2",
                             "   MV10=MV10",
                         }));
  // Without a manager the result is still a tree, holding the root alone, so callers need no null
  // check.
  auto none = BuildDeviceTree(nullptr);
  EXPECT_EQ(Dump(*none), (std::vector<std::string>{"Device Selection"}));
}

// A selector whose callbacks each append one line to the log. The callbacks capture this, so an
// object of this type must stay where it was built: a copy's callbacks would write to the first
// one's log.
struct TSelection {
  TDeviceSelector s;
  std::vector<std::string> log;
  bool toolchainLoaded = true;
  TSelection() {
    s.SelectToolchain = [this](const std::string& t) {
      log.push_back("toolchain " + t);
      // Only this toolchain counts as loaded. For another name the false result makes the selector
      // skip the variable and the labels, as the ACME1 step expects.
      return t == "Morvane 3000";
    };
    s.SetVariable = [this](const std::string& n, const std::string& v) { log.push_back("var " + n + "=" + v); };
    s.ShowLabels = [this](const TDeviceFacts& f) {
      log.push_back("labels " + f.Toolchain + "/" + f.Vendor + "/" + f.Family);
    };
    s.ShowFocusedNodeText = [this] { log.push_back("node text"); };
    s.FocusDeviceNode = [this](const std::string& id) { log.push_back("focus " + id); };
    s.ShowDeviceText = [this](const std::string& t) { log.push_back("text " + t); };
    s.SetProjectDevice = [this](const std::string& id) { log.push_back("project " + id); };
    s.NotifyListeners = [this](const std::string& id) { log.push_back("DeviceChanged " + id); };
  }
};

TEST(DeviceTree, DeviceSelected) {
  auto manager = CatalogueManager();
  // One selector serves all the steps, so their order matters: the second step is a repeat only
  // because the first left MV3000 as the current device.
  TSelection sel;
  struct {
    const char* device;
    std::vector<std::string> log;
  } steps[] = {
      {"MV3000",
       {"toolchain Morvane 3000", "var Processor=Proc3000", "labels Morvane 3000/Morvane/MV Series", "node text",
        "focus MV3000", "text Morvane 3000", "project MV3000", "DeviceChanged MV3000"}},
      // The current device again: toolchain and labels again, nothing stored, nobody told.
      {"MV3000",
       {"toolchain Morvane 3000", "var Processor=Proc3000", "labels Morvane 3000/Morvane/MV Series", "node text"}},
      // A toolchain that is not loaded: no variable, no labels; still the project's device.
      {"ACME1",
       {"toolchain Unknown chain", "node text", "focus ACME1", "text Acme One", "project ACME1",
        "DeviceChanged ACME1"}},
      // No processor information: no toolchain at all.
      {"MV10", {"focus MV10", "text MV10", "project MV10", "DeviceChanged MV10"}},
  };
  for (const auto& step : steps) {
    sel.log.clear();
    auto device = FetchDevice(manager.Get(), step.device);
    ASSERT_TRUE(device) << step.device;
    sel.s.DeviceSelected(device.Get());
    EXPECT_EQ(sel.log, step.log) << step.device;
  }
  EXPECT_EQ(sel.s.CurrentDevice, "MV10");
  EXPECT_FALSE(FetchDevice(manager.Get(), "GHOST"));
  EXPECT_FALSE(FetchDevice(nullptr, "MV3000"));
}

TEST(DeviceCatalogue, RefusesWithFileAndLine) {
  struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"[Widget X]", "f.ini:1: unknown section [Widget X]"},
      {"[Device]", "f.ini:1: unknown section [Device]"},
      {"; comment\nVendor=x", "f.ini:2: key Vendor outside a section"},
      {"[Device A]\nColour=red", "f.ini:2: unknown key Colour"},
      {"[Group G]\nVendor=x", "f.ini:2: unknown key Vendor"},
      {"[Group G]\nDevices=a\n\n[Group G]", "f.ini:4: section [Group G] given twice"},
      {"[Device A]\nInformation=maybe", "f.ini:2: Information must be yes or no, not 'maybe'"},
      {"[Category PROC]\njunk", "f.ini:2: neither a section nor a key: junk"},
      {"[Family Cyclone]\nColour=red", "f.ini:2: unknown key Colour"},
      {"[Family Cyclone]\nND_ActiveDisengage=yes", "f.ini:2: ND_ActiveDisengage must be True or False, not 'yes'"},
      {"[Family Cyclone]\nND_ProgramBitsToIgnore=-1", "f.ini:2: ND_ProgramBitsToIgnore must be a count, not '-1'"},
      {"[Family Cyclone]\n[Family CYCLONE]", "f.ini:2: section [Family CYCLONE] given twice"},
  };
  for (const auto& c : cases) {
    // A new catalogue for each case: [Family Cyclone] stands in several texts and must not meet a
    // section left by an earlier one.
    host::TDeviceCatalogue catalogue;
    try {
      catalogue.Parse(c.text, "f.ini");
      // Reached only when Parse accepts the text; without it a missing refusal would pass
      // unnoticed.
      ADD_FAILURE() << c.text;
    } catch (const host::EDeviceCatalogueError& e) {
      EXPECT_EQ(e.Message(), c.error);
    }
  }
  host::TDeviceCatalogue catalogue;
  EXPECT_THROW(catalogue.Load(QUILL_TEST_DATA "/devices/missing.ini"), host::EDeviceCatalogueError);
}

// The module as the installation has it: its catalogue beside it.
TEST(DeviceCatalogue, OrlixManagerModule) {
  // RTLD_NOW resolves the module's functions at once, so a missing symbol fails here with
  // dlerror's text and not in some later call.
  void* module = dlopen(QUILL_ORLIX_MANAGER, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto* getter = reinterpret_cast<rtl::TGetDeviceManagerExport*>(dlsym(module, "GetDeviceManager"));
  ASSERT_NE(getter, nullptr);
  rtl::IDeviceManager* raw = nullptr;
  ASSERT_EQ(getter(&raw), classlib::S_OK);
  rtl::IPtr<rtl::IDeviceManager> manager(raw);
  // The getter hands over a reference of its own and the smart pointer has taken another, so the
  // first is given back here. Releasing before the smart pointer exists could destroy the manager.
  raw->Release();
  std::string groups;
  EXPECT_EQ(manager->GetCategoryGroupNames("PROC", groups), classlib::S_OK);
  EXPECT_EQ(groups, "Host,Generic");
  auto facts = ReadDeviceFacts(FetchDevice(manager.Get(), "HOST-X86-64").Get());
  EXPECT_EQ(facts.Toolchain, "GNU C for the host");
  EXPECT_EQ(facts.Target, "X86_64");
  // a programmable-logic device's package and speed grade, from its device and from its driver
  rtl::IPtr<rtl::IOrlixDevice> fpga = FetchDevice(manager.Get(), "A3P250");
  ASSERT_TRUE(fpga);
  rtl::IPtr<rtl::IOrlixDriver> driver;
  ASSERT_EQ(fpga->OrlixDriver(driver), classlib::S_OK);
  // Device and driver are cast to the interface they share so that one loop can ask both the same
  // four questions.
  for (rtl::IDeviceInformation* info :
       {static_cast<rtl::IDeviceInformation*>(fpga.Get()), static_cast<rtl::IDeviceInformation*>(driver.Get())}) {
    std::string packageId, packageName, speedId, speedName;
    info->GetPackageId(packageId), info->GetPackageName(packageName);
    info->GetSpeedGradeId(speedId), info->GetSpeedGradeName(speedName);
    EXPECT_EQ(packageId + "|" + packageName + "|" + speedId + "|" + speedName, "FBGA256|FBGA256|-2|-2");
  }
  std::string package;
  auto host = FetchDevice(manager.Get(), "HOST-X86-64");
  host->GetPackageName(package);
  EXPECT_EQ(package, "");
  // The module is never unloaded here, so the device and driver pointers still held can be
  // released at the end of the test.
  manager = nullptr;
}

}  // namespace
