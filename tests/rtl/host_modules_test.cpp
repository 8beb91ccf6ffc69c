/*
 * Checks how the accessors of rtl/host_modules.h find, hold, call and drop companion shared
 * modules, using fixture modules that log the calls they receive and can be told to fail. The
 * fixture class gives a test an empty installation folder; the test copies modules into its System
 * folder, calls the accessors, and then compares results with the log text read back through
 * dlsym. The held modules are process-wide state, so TearDown resets them before the folder is
 * deleted. Failure switches and logs can be reached just while a module is loaded, which is why
 * tests call an accessor first and arrange failures afterwards. Tests of server start-up also
 * create an in-process host and look at the requests its client recorded.
 */
#include "rtl/host_modules.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classlib/exception.h"
#include "tests/support/child_run.h"
#include "helper/host_in_process.h"
#include "platform/process.h"
#include "platform/registry_store.h"
#include "rtl/device_routines.h"
#include "rtl/folders.h"

using namespace rtl;
namespace fs = std::filesystem;

namespace {

// Folder of the built fixture modules, set by the build. Its contents reach a test by being
// copied, loaded by full path, or put on a child's library search path.
const std::string kModules = QUILL_SIBLING_MODULES;

// The module of that soname if the process has it; the reference taken is dropped at once.
bool Loaded(const std::string& soname) {
  // RTLD_NOLOAD makes dlopen report a module that is already mapped without loading it, so the
  // probe cannot cause what it checks for. A hit still adds a reference; left open, it would keep
  // the module mapped and the unloading tests would fail.
  void* h = dlopen(soname.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

// Looks up a symbol in a module that is already loaded. The reference is dropped before the
// return, so the pointer stays valid just as long as somebody else holds the module. Null means
// either that the module is not loaded or that it has no such symbol.
template <class F>
F* FixtureFunction(const std::string& soname, const char* name) {
  void* h = dlopen(soname.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!h) return nullptr;
  auto* f = reinterpret_cast<F*>(dlsym(h, name));
  dlclose(h);
  return f;
}

// The calls a loaded fixture module received.
std::string LogOf(const std::string& soname) {
  // The text is copied into a std::string, so a result already taken survives an unload or a reset
  // of the log. A loaded module without FixtureCallLog also yields "<not loaded>".
  auto* log = FixtureFunction<const char*()>(soname, "FixtureCallLog");
  return log ? log() : "<not loaded>";
}

// Tells a loaded fixture which of its calls is to fail from now on. The module must already be
// loaded; ASSERT_NE then leaves this helper alone, and the calling test carries on after the
// recorded failure.
void MakeFail(const std::string& soname, const char* what) {
  auto* fail = FixtureFunction<void(const char*)>(soname, "FixtureFail");
  ASSERT_NE(fail, nullptr) << soname;
  fail(what);
}

// A fresh installation whose System folder holds the fixture modules a test copies in; the registry store
// and the current folder are the test's own.
class SiblingModules : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep simultaneous runs, and the tests of one run, out of
    // each other's folders.
    FRoot = fs::temp_directory_path() /
            ("qm-siblings-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(FRoot / "System");
    fs::create_directories(FRoot / "registry");
    setenv("QUILLMARK_REGISTRY", (FRoot / "registry").c_str(), 1);
    // Cleared after the variable is set, so that values cached from an earlier registry folder are
    // not served to this test.
    platform::ClearRegistryCache();
    SetInstallationFolder(FRoot.string());
    FCwd = fs::current_path();
  }
  void TearDown() override {
    // The current folder goes back first because a test may have moved into FRoot, which is
    // removed at the end.
    fs::current_path(FCwd);
    // Lets go of modules the accessors still hold, so the next test starts with none. The test
    // body's local interface pointers are already destroyed by now; a test that resets inside its
    // body has to clear its own pointers first.
    ResetHostModules();
    SetInstallationFolder("");
    unsetenv("QUILLMARK_REGISTRY");
    platform::ClearRegistryCache();
    fs::remove_all(FRoot);
  }
  // Copies a fixture into the System folder, under another name if one is given: Install("Hollow",
  // "Oxbane") writes System/Oxbane.so with the contents of Hollow.so. An existing file is
  // replaced.
  void Install(const std::string& name, const std::string& as = {}) {
    fs::copy_file(kModules + "/" + name + ".so", FRoot / "System" / ((as.empty() ? name : as) + ".so"),
                  fs::copy_options::overwrite_existing);
  }
  // The three getters of the System folder's modules all succeed; each gives an interface or none.
  static void ExpectGetters(bool present) {
    IPtr<IConfiguratorManager> configurators;
    IPtr<IDeviceManager> devices;
    IPtr<ICoreGenerator> cores;
    EXPECT_EQ(GetConfiguratorManager(configurators), classlib::S_OK);
    EXPECT_EQ(GetDeviceManager(devices), classlib::S_OK);
    EXPECT_EQ(GetCoreGenerator(cores), classlib::S_OK);
    EXPECT_EQ(bool(configurators), present);
    EXPECT_EQ(bool(devices), present);
    EXPECT_EQ(bool(cores), present);
  }
  fs::path FRoot, FCwd;
};

// A port of nobody's chain.
class TStrayPort : public classlib::TInterfacedObject, public IJtagPort {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IJtagPort)
};

}  // namespace

TEST_F(SiblingModules, WithoutModulesEveryAccessorIsNeutral) {
  ExpectGetters(false);
  IPtr<IOrlixWorkbench> workbench;
  IPtr<IJtagPort> port;
  // The start value 7 is no possible answer here, so reading 0 later proves that the accessor
  // wrote the result. The index below starts at 5 for the same reason.
  int32_t count = 7;
  EXPECT_EQ(GetOrlixWorkbench(workbench), classlib::S_OK);
  EXPECT_FALSE(workbench);
  EXPECT_FALSE(GetVHDLSynthesizer() || GetVHDLPreferences());
  EXPECT_FALSE(VHDLAnalyzer() || VHDLElaborator() || VHDLGenerator() || VHDLSimulator());
  EXPECT_FALSE(LoadVHDLSynthesis());
  EXPECT_FALSE(LoadHDLSynthesis());
  EXPECT_EQ(VHDLSynthesisExport(seVHDLtoEDIF), nullptr);
  EXPECT_FALSE(GetCurrentDevicesView());

  EXPECT_EQ(GetJTagPortCount(count), classlib::S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(ScanJTagPorts(), classlib::S_OK);
  EXPECT_EQ(ReleaseJtagPorts(), classlib::S_OK);
  EXPECT_EQ(GetJTagPort(0, port), classlib::S_OK);
  EXPECT_FALSE(port);
  int32_t index = 5;
  // The port is a real object that belongs to no chain, so the -1 comes from the search and not
  // from a null argument. The temporary lives until the whole call has finished, which keeps the
  // raw pointer valid.
  EXPECT_EQ(GetJTagPortIndex(classlib::MakeInterfaced<TStrayPort>().Get(), index), classlib::S_OK);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(SetJTagTicks(10), classlib::S_OK);
  EXPECT_NO_THROW(BeginDebugTrace());
  EXPECT_NO_THROW(AddDebugTraceMessage("x"));
  EXPECT_NO_THROW(EndDebugTrace());

  EXPECT_FALSE(UninstallOldQuorinUSBJTAGDrivers());
  EXPECT_FALSE(IsLatestQuorinUSBJTAGDriverInstalled());
  EXPECT_FALSE(InstallLatestQuorinUSBJTAGDriver());

  // Without a device manager the codes compare masked.
  EXPECT_TRUE(CompareIdCodes(0x1000A0A5, 0x2000A0A5));
  // The same reference is reported as an FPGA once a device manager is installed; with nobody to
  // ask, the answer is false.
  EXPECT_FALSE(IsFPGADevice("XC3S400-4PQ208C"));
}

TEST_F(SiblingModules, ModulesInTheSystemFolderAreLoadedAndAsked) {
  for (const char* name : {"Thimbledon", "OrlixManager", "Ashcombe", "Oxbane", "Pilcrest", "Dunmere", "Harrowick"})
    Install(name);
  ExpectGetters(true);
  EXPECT_TRUE(VHDLAnalyzer() && VHDLElaborator() && VHDLGenerator() && VHDLSimulator());
  // A fixture appends one entry per call it receives, each closed by a semicolon, so comparing the
  // whole string checks number and order at once.
  EXPECT_EQ(LogOf("Thimbledon.so"), "GetConfiguratorManager;");
  EXPECT_EQ(LogOf("Ashcombe.so"), "GetCoreGenerator;");
  EXPECT_EQ(LogOf("Harrowick.so"), "SimApi_GetSimulatorInterface;");

  // A module that is held is not looked for again.
  fs::remove(FRoot / "System" / "OrlixManager.so");
  IPtr<IDeviceManager> devices;
  EXPECT_EQ(GetDeviceManager(devices), classlib::S_OK);
  EXPECT_TRUE(devices);
  // Two entries, one from ExpectGetters and one from the call above: the module is kept, but its
  // export is called again for each request. Deleting the file did not disturb the mapped module.
  EXPECT_EQ(LogOf("OrlixManager.so"), "GetDeviceManager;GetDeviceManager;");
}

TEST_F(SiblingModules, AModuleWithoutTheExportsGivesNothing) {
  // One module with none of the wanted exports is installed under six names, so the files are
  // found and the symbol lookup is what comes up empty.
  for (const char* name : {"Thimbledon", "OrlixManager", "Ashcombe", "Bramwick", "Oxbane", "Stavemoor"})
    Install("Hollow", name);
  ExpectGetters(false);
  int32_t count = 7;
  EXPECT_EQ(GetJTagPortCount(count), classlib::S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(InstallLatestQuorinUSBJTAGDriver());
  EXPECT_FALSE(IsLatestQuorinUSBJTAGDriverInstalled());
  EXPECT_FALSE(VHDLAnalyzer());
  // The synthesizer module is held even though it has none of its exports.
  EXPECT_TRUE(LoadVHDLSynthesis());
  for (int i = 0; i < seSynthesisExportCount; ++i)
    EXPECT_EQ(VHDLSynthesisExport(static_cast<TSynthesisExport>(i)), nullptr);
}

TEST_F(SiblingModules, AModuleAlreadyInTheProcessIsUsedWithoutLoading) {
  // Loaded by full path from outside the System folder, which stays empty. The accessor can
  // therefore succeed only by finding the module already in the process.
  void* preloaded = dlopen((kModules + "/OrlixManager.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(preloaded, nullptr);
  IPtr<IDeviceManager> devices;
  EXPECT_EQ(GetDeviceManager(devices), classlib::S_OK);
  EXPECT_TRUE(devices);
  EXPECT_TRUE(fs::is_empty(FRoot / "System"));
  EXPECT_EQ(LogOf("OrlixManager.so"), "GetDeviceManager;");
  // The order matters: first the interface, then the accessors' hold, then the test's own
  // reference. Releasing the interface after the module was unmapped would call code that is no
  // longer there.
  devices = nullptr;
  ResetHostModules();
  dlclose(preloaded);
}

TEST_F(SiblingModules, NothingIsLoadedFromTheCurrentFolder) {
  fs::create_directories(FRoot / "work");
  for (const char* name : {"OrlixManager", "Stavemoor", "Oxbane"})
    fs::copy_file(kModules + "/" + name + ".so", FRoot / "work" / (std::string(name) + ".so"));
  // From here a lookup by bare relative file name would succeed, while System is still empty.
  // TearDown restores the folder.
  fs::current_path(FRoot / "work");
  IPtr<IDeviceManager> devices;
  EXPECT_EQ(GetDeviceManager(devices), classlib::S_OK);
  EXPECT_FALSE(devices);
  EXPECT_FALSE(LoadVHDLSynthesis());
  EXPECT_FALSE(VHDLAnalyzer());
  // A null result alone could also come from a module that was loaded and then rejected; this
  // shows that it was never kept in the process.
  EXPECT_FALSE(Loaded("OrlixManager.so"));
}

// Run by the next test in a child whose library search path holds the fixture modules.
TEST_F(SiblingModules, ChildWithLibrarySearchPath) {
  // In an ordinary run the search path is not prepared and the checks would prove nothing, so the
  // test skips itself unless the parent has set the variable.
  if (!getenv("QUILL_SIBLING_CHILD")) GTEST_SKIP() << "runs as the child of NothingIsLoadedFromTheLibrarySearchPath";
  IPtr<IDeviceManager> devices;
  EXPECT_EQ(GetDeviceManager(devices), classlib::S_OK);
  EXPECT_FALSE(devices);
  EXPECT_FALSE(LoadHDLSynthesis());
  EXPECT_FALSE(VHDLSimulator());
  EXPECT_FALSE(Loaded("OrlixManager.so") || Loaded("Gellmarsh.so") || Loaded("Harrowick.so"));
}

TEST_F(SiblingModules, NothingIsLoadedFromTheLibrarySearchPath) {
  if (getenv("QUILL_SIBLING_CHILD")) GTEST_SKIP();
  platform::TSpawnOptions options;
  // The child is this same test program, found through the link Linux keeps for the running
  // executable.
  options.Program = fs::read_symlink("/proc/self/exe").string();
  options.Arguments = {"--gtest_filter=SiblingModules.ChildWithLibrarySearchPath"};
  // A new process is needed because the dynamic loader reads LD_LIBRARY_PATH at program start;
  // changing it here would not affect later dlopen calls. The environment is filled before the two
  // changes below, which dereference it.
  options.Environment = platform::CurrentEnvironment();
  platform::SetEnvironmentValue(*options.Environment, "LD_LIBRARY_PATH", kModules);
  platform::SetEnvironmentValue(*options.Environment, "QUILL_SIBLING_CHILD", "1");
  options.CaptureOutput = true;
  auto child = platform::TProcess::Spawn(options);
  std::string output;
  char buffer[4096];
  // Output is read while the child runs, so that it cannot block on a full pipe.
  while (!child->OutputEnded()) {
    size_t n = child->ReadOutput(buffer, sizeof buffer);
    output.append(buffer, n);
    // Nothing was read and the child has ended: what arrived between those two checks is still
    // collected, then the loop stops without waiting for the end of the stream.
    if (n == 0 && child->HasEnded()) {
      while ((n = child->ReadOutput(buffer, sizeof buffer)) > 0) output.append(buffer, n);
      break;
    }
    if (n == 0) usleep(10000);
  }
  child->Reap();
  EXPECT_EQ(child->ExitCode(), 0) << output;
  // Exit code 0 is not enough, since a skipped test or a filter that matches nothing also ends
  // with 0. The summary line shows that one test really ran and passed.
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

TEST_F(SiblingModules, FailingExportsEndAsUnexpected) {
  for (const char* name : {"Thimbledon", "OrlixManager", "Oxbane"}) Install(name);
  IPtr<IConfiguratorManager> configurators;
  ASSERT_EQ(GetConfiguratorManager(configurators), classlib::S_OK);
  IPtr<IDeviceManager> devices;
  ASSERT_EQ(GetDeviceManager(devices), classlib::S_OK);
  ASSERT_TRUE(VHDLAnalyzer());
  // The modules were loaded by the calls above, as MakeFail requires. The first name belongs to
  // Thimbledon and the other three to OrlixManager. The export is spelled ReleaseJTagPorts, while
  // the accessor below is ReleaseJtagPorts.
  for (const char* what : {"GetConfiguratorManager", "ScanJTagPorts", "ReleaseJTagPorts", "SetJTagTicks"})
    MakeFail(what == std::string("GetConfiguratorManager") ? "Thimbledon.so" : "OrlixManager.so", what);
  MakeFail("OrlixManager.so", "BeginDebugTrace");
  MakeFail("Oxbane.so", "AnaApi_GetAnalyzerInterface");

  configurators = nullptr;
  EXPECT_EQ(GetConfiguratorManager(configurators), classlib::E_UNEXPECTED);
  EXPECT_FALSE(configurators);
  // Accessors that return a result code turn the failure into E_UNEXPECTED; BeginDebugTrace and
  // VHDLAnalyzer have no such code and throw instead.
  EXPECT_EQ(ScanJTagPorts(), classlib::E_UNEXPECTED);
  EXPECT_EQ(ReleaseJtagPorts(), classlib::E_UNEXPECTED);
  EXPECT_EQ(SetJTagTicks(3), classlib::E_UNEXPECTED);
  EXPECT_THROW(BeginDebugTrace(), classlib::Exception);
  EXPECT_THROW(VHDLAnalyzer(), classlib::Exception);
}

TEST_F(SiblingModules, UnloadingFreesTheModuleAndForgetsIt) {
  Install("Oxbane");
  Install("Stavemoor");
  EXPECT_TRUE(VHDLAnalyzer());
  EXPECT_TRUE(Loaded("Oxbane.so"));
  UnloadVHDLAnalyzer();
  // This holds only if the accessor had the last reference, so neither the lookup nor the probe
  // above may leave one behind.
  EXPECT_FALSE(Loaded("Oxbane.so"));
  fs::remove(FRoot / "System" / "Oxbane.so");
  EXPECT_FALSE(VHDLAnalyzer());  // looked for again, and gone

  ASSERT_TRUE(LoadVHDLSynthesis());
  EXPECT_NE(VHDLSynthesisExport(seVHDLtoEDIF), nullptr);
  EXPECT_NE(VHDLSynthesisExport(seAddDifferentialPort), nullptr);
  EXPECT_EQ(VHDLSynthesisExport(seGetDevlistIndex), nullptr);  // missing: not bound
  EXPECT_EQ(HDLSynthesisExport(seVHDLtoEDIF), nullptr);        // the other synthesizer is not held
  UnLoadVHDLSynthesis();
  EXPECT_EQ(VHDLSynthesisExport(seVHDLtoEDIF), nullptr);
  EXPECT_FALSE(Loaded("Stavemoor.so"));
}

TEST_F(SiblingModules, TheWorkbenchServerIsStartedUntilTheExportIsBound) {
  hostinprocess::THostInProcess host;
  IPtr<IOrlixWorkbench> workbench;
  EXPECT_EQ(GetOrlixWorkbench(workbench), classlib::S_OK);
  EXPECT_FALSE(workbench);
  Install("Rookwain");
  EXPECT_EQ(GetOrlixWorkbench(workbench), classlib::S_OK);
  ASSERT_TRUE(workbench);
  EXPECT_EQ(GetOrlixWorkbench(workbench), classlib::S_OK);
  // Two requests for three calls: the first finds no module, the second starts the server and
  // binds the export, the third uses the bound export. The log below accordingly has two entries,
  // from the second and third calls.
  EXPECT_EQ(host.Host.Client().ServerRequests(), (std::vector<std::string>{"Rookwain", "Rookwain"}));
  EXPECT_EQ(LogOf("Rookwain.so"), "GetOrlixWorkspace;GetOrlixWorkspace;");
  // Done while the host is still alive; TearDown would run after the host, a local of this body,
  // has been destroyed.
  workbench = nullptr;
  ResetHostModules();
}

TEST_F(SiblingModules, TheSynthesizerIsStartedByTheHostOnce) {
  EXPECT_FALSE(GetVHDLSynthesizer());  // no client: nothing asks the host
  hostinprocess::THostInProcess host;
  Install("Wisterby");
  EXPECT_TRUE(GetVHDLSynthesizer());
  EXPECT_TRUE(GetVHDLPreferences());
  EXPECT_EQ(host.Host.Client().ServerRequests(), std::vector<std::string>{"WISTERBY"});
  EXPECT_EQ(LogOf("Wisterby.so"), "GetWisterbySynthesizer;GetWisterbyPreferences;");
  MakeFail("Wisterby.so", "GetWisterbyPreferences");
  EXPECT_THROW(GetVHDLPreferences(), classlib::Exception);
  ResetHostModules();
}

TEST_F(SiblingModules, JTagPortsAndTheirIndex) {
  Install("OrlixManager");
  int32_t count = 0;
  ASSERT_EQ(GetJTagPortCount(count), classlib::S_OK);
  EXPECT_EQ(count, 3);
  IPtr<IJtagPort> second, beyond;
  EXPECT_EQ(GetJTagPort(1, second), classlib::S_OK);
  ASSERT_TRUE(second);
  // An index past the three ports is no error: the code is S_OK and the pointer stays empty, so
  // callers must test the pointer.
  EXPECT_EQ(GetJTagPort(5, beyond), classlib::S_OK);
  EXPECT_FALSE(beyond);
  int32_t index = 9;
  EXPECT_EQ(GetJTagPortIndex(second.Get(), index), classlib::S_OK);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(GetJTagPortIndex(nullptr, index), classlib::S_OK);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(SetJTagTicks(25), classlib::S_OK);
  AddDebugTraceMessage("chain scanned");
  // The index search shows in the second half: it asks for the count, then for ports 0 and 1, and
  // stops at the match. The null port that followed left no entry, so it was answered without
  // asking the module.
  EXPECT_EQ(LogOf("OrlixManager.so"),
            "GetJTagPortCount;GetJTagPort(1);GetJTagPort(5);GetJTagPortCount;GetJTagPort(0);GetJTagPort(1);"
            "SetJTagTicks(25);AddDebugTraceMessage(chain scanned);");
  second = nullptr;
}

TEST_F(SiblingModules, TheDriverInstallerCallsBackInOrder) {
  hostinprocess::THostInProcess host;
  SetCursorApiProcedures();
  Install("Bramwick");
  EXPECT_TRUE(InstallLatestQuorinUSBJTAGDriver());
  EXPECT_TRUE(UninstallOldQuorinUSBJTAGDrivers());
  EXPECT_TRUE(IsLatestQuorinUSBJTAGDriverInstalled());
  // Each of the two driver actions runs through its three callbacks in order, while the installed
  // check makes none.
  EXPECT_EQ(LogOf("Bramwick.so"),
            "InstallLatestQuorinUSBJTAGDriver;started;messaged;ended;"
            "UninstallOldQuorinUSBJTAGDrivers;started;messaged;ended;IsLatestQuorinUSBJTAGDriverInstalled;");
  const auto& calls = host.Host.Client().GUIManager().Calls();
  std::vector<std::string> seen;
  for (const auto& c : calls) seen.push_back(std::to_string(c.Code) + ":" + c.Text);
  // Each action sends three calls to the GUI manager: code -3, code 1 with the text, code -4. The
  // third export adds nothing here.
  EXPECT_EQ(seen, (std::vector<std::string>{"-3:", "1:Installing USB driver...", "-4:", "-3:",
                                            "1:Uninstalling USB driver...", "-4:"}));
  // One cursor change per action, and a depth of 0 shows that each change was undone.
  EXPECT_EQ(host.Host.Cursors, (std::vector<int16_t>{-11, -11}));
  EXPECT_EQ(host.Host.CursorDepth, 0);
}

TEST_F(SiblingModules, AnInstallerMessageIsAnErrorBox) {
  Install("Bramwick");
  std::ofstream(FRoot / "registry" / "HKEY_LOCAL_MACHINE.ini") << "[Software\\Quorin\\TestMode]\n";
  platform::ClearRegistryCache();
  // Run in a child because the reported error is expected to end the process with code 1, which
  // would otherwise end the whole test run.
  auto [output, code] = childrun::RunInChild([] {
    IsLatestQuorinUSBJTAGDriverInstalled();  // loads the module
    auto* fail = FixtureFunction<void(const char*)>("Bramwick.so", "FixtureFail");
    fail("InstallLatestQuorinUSBJTAGDriver");
    InstallLatestQuorinUSBJTAGDriver();
  });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(output, "ShowDialogWithCaption withError The driver could not be installed\n");
}

TEST_F(SiblingModules, NotificationsCarryTheirData) {
  auto withInterface = classlib::MakeInterfaced<TOrlixNotificationWithInterface>(12, nullptr);
  int32_t code = 0;
  IPtr<IInterface> data;
  EXPECT_EQ(withInterface->GetCode(code), classlib::S_OK);
  EXPECT_EQ(code, 12);
  EXPECT_EQ(withInterface->GetData(data), classlib::S_OK);
  EXPECT_FALSE(data);
  // The channel is passed as a bit mask, with the enumerator as the bit number.
  TOrlixPortChainsData chains(nullptr, 1 << eChannel_Hard);
  auto withObject = classlib::MakeInterfaced<TOrlixNotificationWithObject>(7, &chains);
  classlib::TObject* object = nullptr;
  EXPECT_EQ(withObject->GetData(object), classlib::S_OK);
  // The same address comes back, so the notification refers to the caller's object and does not
  // copy it; here chains is declared first and so outlives the notification.
  EXPECT_EQ(object, &chains);
}

TEST_F(SiblingModules, DevicesAreAskedOfTheDeviceManager) {
  Install("OrlixManager");
  // The manager compares exactly where the module's own comparison would mask the version.
  EXPECT_FALSE(CompareIdCodes(0x1000A0A5, 0x2000A0A5));
  EXPECT_TRUE(CompareIdCodes(0x2000A0A5, 0x2000A0A5));

  // One library reference and what it should give. Log covers IsFPGADevice alone. KindResult is
  // false just for an FPGA of an unlisted vendor; for a part that is no FPGA the result is true
  // and the kind keeps its start value 9.
  struct Case {
    const char* Reference;
    bool IsFPGA;
    bool KindResult;
    int Kind;  // what the vendor kind becomes from 9
    const char* Log;
  } cases[] = {
      {"XC3S400-4PQ208C", true, true, eFPGAVendor_Xilinx,
       "GetDevice(XC3S400-4PQ208C);Supports(FPGA);ReleaseDevice(XC3S400-4PQ208C);"},
      {"EP2C35F672C6", true, true, eFPGAVendor_Altera,
       "GetDevice(EP2C35F672C6);Supports(FPGA);ReleaseDevice(EP2C35F672C6);"},
      {"A3P250", true, true, eFPGAVendor_Actel, "GetDevice(A3P250);Supports(FPGA);ReleaseDevice(A3P250);"},
      {"LCMXO640", true, true, eFPGAVendor_Lattice,
       "GetDevice(LCMXO640);Supports(FPGA);Supports(CPLD);ReleaseDevice(LCMXO640);"},
      // An FPGA of another vendor: the kind is unknown.
      {"QL8325", true, false, 9, "GetDevice(QL8325);Supports(FPGA);ReleaseDevice(QL8325);"},
      // No FPGA, no driver, no device: nothing to tell, the kind stays.
      {"LPC2138", false, true, 9, "GetDevice(LPC2138);Supports(FPGA);Supports(CPLD);ReleaseDevice(LPC2138);"},
      {"BARE", false, true, 9, "GetDevice(BARE);ReleaseDevice(BARE);"},
      {"NOSUCH", false, true, 9, "GetDevice(NOSUCH);"},
  };
  for (const auto& c : cases) {
    // Clears the log left by the previous case, so that each comparison starts from an empty one.
    auto* reset = FixtureFunction<void()>("OrlixManager.so", "FixtureReset");
    ASSERT_NE(reset, nullptr);
    reset();
    EXPECT_EQ(IsFPGADevice(c.Reference), c.IsFPGA) << c.Reference;
    // Taken before the vendor kind is asked for, so that calls made for that question are not
    // counted. The logs show the path: CPLD is asked about only after FPGA was denied, as for
    // LCMXO640; BARE is released without a question because it has no driver; NOSUCH gave no
    // device, so there is nothing to release.
    std::string log = LogOf("OrlixManager.so");
    EXPECT_EQ(log, "GetDeviceManager;" + std::string(c.Log)) << c.Reference;
    auto kind = static_cast<TFPGAVendorKind>(9);
    EXPECT_EQ(GetFPGAVendorKindFromLibRef(c.Reference, kind), c.KindResult) << c.Reference;
    EXPECT_EQ(kind, c.Kind) << c.Reference;
  }
}

namespace {

// A schematic component with a configurator name, a parameter string and a design item id.
class TComponent : public classlib::TInterfacedObject, public ISch_Component {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, ISch_Component)
 public:
  TComponent(std::string configurator, std::string parameters, std::string designItemId)
      : FConfigurator(std::move(configurator)), FParameters(std::move(parameters)), FId(std::move(designItemId)) {}
  // Assignment binds tighter than the comma, so the member is stored in Result first and S_OK is
  // what gets returned. The next two methods work the same way.
  HRESULT GetState_ConfiguratorName(std::string& Result) override { return Result = FConfigurator, classlib::S_OK; }
  HRESULT GetParameters(std::string& Result) override { return Result = FParameters, classlib::S_OK; }
  HRESULT GetState_DesignItemId(std::string& Result) override { return Result = FId, classlib::S_OK; }

 private:
  std::string FConfigurator, FParameters, FId;
};

}  // namespace

TEST_F(SiblingModules, ProcessorDevicesAndTheirMemory) {
  // DEVICE and the design item id differ on purpose, so the answer reveals its source: Q32A comes
  // from the id, XC3S400-4PQ208C from the parameter once Thimbledon is installed.
  auto configured = classlib::MakeInterfaced<TComponent>("PROCESSOR", "DEVICE=XC3S400-4PQ208C|CORE=Q32A", "Q32A");
  auto plain = classlib::MakeInterfaced<TComponent>("PLAIN", "DEVICE=EP2C35F672C6", "EP2C35F672C6");
  auto unnamed = classlib::MakeInterfaced<TComponent>("PROCESSOR", "CORE=Q8A", "");
  // Without the configurator manager the design item id names the device.
  EXPECT_EQ(GetDeviceNameForProcessor(nullptr), "");
  EXPECT_EQ(GetDeviceNameForProcessor(configured.Get()), "Q32A");
  Install("Thimbledon");
  EXPECT_EQ(GetDeviceNameForProcessor(configured.Get()), "XC3S400-4PQ208C");
  EXPECT_EQ(GetDeviceNameForProcessor(plain.Get()), "EP2C35F672C6");
  EXPECT_EQ(GetDeviceNameForProcessor(unnamed.Get()), "");

  EXPECT_FALSE(GetDeviceMemoryInfoForProcessor(configured.Get()));  // no device manager
  Install("OrlixManager");
  EXPECT_TRUE(GetDeviceMemoryInfoForProcessor(configured.Get()));
  // No device name can be found for this component, and that gives an empty result, unlike the two
  // error cases below.
  EXPECT_FALSE(GetDeviceMemoryInfoForProcessor(unnamed.Get()));
  // A driver without memory information, and a manager without drivers, are errors.
  EXPECT_THROW(GetDeviceMemoryInfoForProcessor(plain.Get()), classlib::EInvalidCast);
  // The name given here is an interface and not an export: the manager still loads but no longer
  // offers its drivers.
  MakeFail("OrlixManager.so", "IDriverManager");
  EXPECT_THROW(GetDeviceMemoryInfoForProcessor(configured.Get()), classlib::EInvalidCast);
}

TEST_F(SiblingModules, TheStandInHostStartsAndStopsSiblingServers) {
  hostinprocess::THostInProcess host;
  Install("Rookwain");
  bool started = false, stopped = false;
  EXPECT_EQ(host.Host.Client().StartServer("ROOKWAIN", started), classlib::S_OK);  // the name's case ignored
  EXPECT_TRUE(started);
  EXPECT_TRUE(Loaded("Rookwain.so"));
  // With false as the second argument the stop is reported as done but the module stays mapped;
  // with true, below, it is unloaded as well.
  EXPECT_EQ(host.Host.Client().StopServer("Rookwain", false, stopped), classlib::S_OK);
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(Loaded("Rookwain.so"));
  EXPECT_EQ(host.Host.Client().StopServer("rookwain", true, stopped), classlib::S_OK);
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(Loaded("Rookwain.so"));
  // No such module is installed. The call itself still returns S_OK, so the started flag is what
  // tells success from failure.
  EXPECT_EQ(host.Host.Client().StartServer("Pennick", started), classlib::S_OK);
  EXPECT_FALSE(started);
}
