/*
 * Checks the routines that find vendor tools and their settings on disk, using fake installations
 * made for the test. A fixture points the environment, the registry store and the installation
 * folder at a folder of its own; the tests then create files or keys there, call a locator and
 * compare its answer, where an empty string means not found. Registry text has to be written
 * before the cache is cleared, and the cache cleared before the lookup. Some tests add better
 * candidates step by step, so the order of their lines is part of what they check.
 */
#include "rtl/tool_locators.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/child_run.h"
#include "platform/registry_store.h"
#include "rtl/folders.h"
#include "rtl/system_utils.h"

using namespace rtl;
namespace fs = std::filesystem;

namespace {

// Fake vendor installations under a temporary folder, with the registry store and the installation folder
// of the test's own.
class ToolLocators : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep runs that happen at the same time out of each
    // other's folders.
    FRoot = fs::temp_directory_path() / ("qm-tools-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(FRoot / "registry");
    fs::create_directories(FRoot / "inst" / "System");
    setenv("QUILLMARK_REGISTRY", (FRoot / "registry").c_str(), 1);
    // The store's place has just changed, so keys cached from an earlier place must not answer for
    // this test.
    platform::ClearRegistryCache();
    SetInstallationFolder((FRoot / "inst").string());
    // Values inherited from the machine's own environment would lead the locators to real
    // installations.
    for (const char* v : {"XILINX", "QUARTUS_ROOTDIR", "LSC_INI_PATH"}) unsetenv(v);
  }
  // Undoes the process-wide settings as well as the files, since later tests in the same process
  // share them. The folder goes last, once nothing points into it any more.
  void TearDown() override {
    SetUnder64bitOSQuery({});
    for (const char* v : {"XILINX", "QUARTUS_ROOTDIR", "LSC_INI_PATH"}) unsetenv(v);
    SetInstallationFolder("");
    unsetenv("QUILLMARK_REGISTRY");
    platform::ClearRegistryCache();
    fs::remove_all(FRoot);
  }
  // Creates the file (and its folders) below the root; answers its full path.
  std::string File(const std::string& relative, const std::string& content = "") {
    fs::path p = FRoot / relative;
    // An output stream does not create missing folders, so they have to be there before the file
    // is opened.
    fs::create_directories(p.parent_path());
    // The stream is a temporary: it is closed at the end of this statement, so the content is on
    // disk before the path is returned.
    std::ofstream(p) << content;
    return p.string();
  }
  std::string Path(const std::string& relative) const { return (FRoot / relative).string(); }
  // Replaces the whole machine store, since opening the file truncates it: a test has to pass all
  // the keys it needs in one call. Clearing the cache afterwards makes the next lookup read the
  // new text.
  void MachineKeys(const std::string& text) {
    std::ofstream(FRoot / "registry" / "HKEY_LOCAL_MACHINE.ini") << text;
    platform::ClearRegistryCache();
  }
  void Use64(bool on) {
    // The flag is captured by value because the query outlives this call.
    SetUnder64bitOSQuery([on] { return on; });
  }
  fs::path FRoot;
};

// The same place in Quartus's folder names.
std::string AlteraLayout(std::string path) {
  // The first element names its pair type, which the bare braces after it rely on. The closing
  // slash in each prefix keeps bin/nt/ from matching bin/nt64/. For example, bin/nt64/map.Exe
  // becomes bin64/map.Exe.
  for (auto [from, to] : {std::pair{"bin/nt64/", "bin64/"}, {"bin/nt/", "bin/"}, {"bin/lin64/", "linux64/"},
                          {"bin/lin/", "linux/"}})
    if (path.rfind(from, 0) == 0) return to + path.substr(std::string(from).size());
  // An empty path passes through unchanged, so "not found" stays "not found" for both vendors.
  return path;
}

}  // namespace

// The answer carries the spelling found on disk, not the one asked for: map.exe gives Map.EXE, and
// par.exe gives the plain file par.
TEST_F(ToolLocators, AFileIsMatchedWithCaseIgnoredAndWithoutExe) {
  File("t/Map.EXE");
  File("t/par");
  // A decoy: its name merely begins with the one searched for and must not be taken.
  File("t/PAR.exe.bak");
  fs::create_directories(FRoot / "t" / "ngdbuild.exe");  // a folder is no tool
  EXPECT_EQ(FindFileInFolder(Path("t"), "Map.EXE"), Path("t/Map.EXE"));
  // A separator at the end of the folder is not doubled in the answer.
  EXPECT_EQ(FindFileInFolder(Path("t/"), "map.exe"), Path("t/Map.EXE"));
  EXPECT_EQ(FindFileInFolder(Path("t"), "par.exe"), Path("t/par"));
  EXPECT_EQ(FindFileInFolder(Path("t"), "PAR.Exe"), Path("t/par"));
  EXPECT_EQ(FindFileInFolder(Path("t"), "ngdbuild.exe"), "");
  EXPECT_EQ(FindFileInFolder(Path("t"), "trce.exe"), "");
  EXPECT_EQ(FindFileInFolder(Path("none"), "map.exe"), "");
}

TEST_F(ToolLocators, XilinxAndAlteraFolders) {
  // Files and Found are written in the Xilinx layout; the Altera expectations are derived from
  // them. The rows fix the search order: with 64-bit on, bin/nt/map.exe still wins over
  // bin/lin64/map.
  struct Case {
    const char* What;
    std::vector<std::string> Files;
    bool Is64;
    const char* Tool;
    const char* Found;  // below the root; empty: not found
  } cases[] = {
      {"64-bit folder first", {"bin/nt64/map.Exe", "bin/nt/map.Exe"}, true, "map.exe", "bin/nt64/map.Exe"},
      {"32-bit never tries nt64", {"bin/nt64/map.Exe", "bin/nt/map.Exe"}, false, "map.exe", "bin/nt/map.Exe"},
      {"32-bit, only nt64 there", {"bin/nt64/map.Exe"}, false, "map", ""},
      {"extension replaced", {"bin/nt/map.Exe"}, true, "map.com", "bin/nt/map.Exe"},
      {"case ignored", {"bin/nt/MAP.EXE"}, true, "map", "bin/nt/MAP.EXE"},
      {"Linux 64-bit", {"bin/lin64/map", "bin/lin/map"}, true, "map.exe", "bin/lin64/map"},
      {"Windows names before Linux ones", {"bin/lin64/map", "bin/nt/map.exe"}, true, "map", "bin/nt/map.exe"},
      {"Linux 32-bit", {"bin/lin64/map", "bin/lin/map"}, false, "map", "bin/lin/map"},
      {"missing", {"bin/nt/par.exe"}, true, "map", ""},
  };
  for (const auto& c : cases) {
    for (const char* vendor : {"xilinx", "altera"}) {
      // Files left by the previous row could otherwise be found in this one.
      fs::remove_all(FRoot / vendor);
      for (const auto& f : c.Files) File(std::string(vendor) + "/" + (vendor[0] == 'a' ? AlteraLayout(f) : f));
    }
    Use64(c.Is64);
    setenv("XILINX", (Path("xilinx") + "/").c_str(), 1);  // a trailing separator is dropped
    setenv("QUARTUS_ROOTDIR", Path("altera").c_str(), 1);
    std::string found = FindXilinxExecutable(c.Tool);
    // An empty Found must be compared with an empty string, because joining it to the vendor
    // folder would give that folder's path.
    EXPECT_EQ(found, *c.Found ? Path(std::string("xilinx/") + c.Found) : "") << c.What;
    found = FindAlteraExecutable(c.Tool);
    std::string altera = AlteraLayout(c.Found);
    EXPECT_EQ(found, altera.empty() ? "" : Path("altera/" + altera)) << c.What;
  }
  // Unset variables look below the root folder, where nothing of this kind is installed.
  unsetenv("XILINX");
  unsetenv("QUARTUS_ROOTDIR");
  EXPECT_EQ(FindXilinxExecutable("qm-no-such-tool"), "");
  EXPECT_EQ(FindAlteraExecutable("qm-no-such-tool"), "");
}

// A file that exists is found under the family's data folder. For a missing one the test expects
// exit code 1 and an error text, so that call runs in a child process, whose end does not take the
// test with it.
TEST_F(ToolLocators, XilinxSPICoreFiles) {
  setenv("XILINX", Path("xilinx").c_str(), 1);
  File("xilinx/spartan3e/data/spi_access.bit");
  EXPECT_EQ(FindXilinxSPICoreFile("spartan3e", "spi_access.bit"), Path("xilinx/spartan3e/data/spi_access.bit"));
  std::ofstream(FRoot / "registry" / "HKEY_LOCAL_MACHINE.ini") << "[Software\\Quorin\\TestMode]\n";
  // Cleared before the child starts, so that the child does not inherit cached keys from before
  // the TestMode key was written.
  platform::ClearRegistryCache();
  auto [output, code] = childrun::RunInChild([] { FindXilinxSPICoreFile("virtex4", "spi_access.bit"); });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(output, "ShowDialogWithCaption withError Failed To Find SPI Core File\r\r      spi_access.bit\n");
}

// Goes from the weakest source to the strongest: install.def, the Designer key, the newest
// version's Designer sub-key, the tool's own sub-key, the System folder. Earlier files stay in
// place, so each new answer shows one source winning over those below it.
TEST_F(ToolLocators, ActelToolsFromTheSystemFolderTheRegistryAndInstallDef) {
  const std::string root = FRoot.string();
  // v10.1 comes after v9.0 in natural order, though not by bytes.
  fs::create_directories(FRoot / "Designer");
  MachineKeys("[Software\\Actel\\Libero]\n[Software\\Actel\\Designer]\n[Software\\Actel\\Libero\\v9.0]\n[Software\\Actel\\Libero\\v10.1]\n"
              "[Software\\Actel\\Libero\\v10.1\\Designer]\nPath=" + root + "/Designer\n"
              "[Software\\Actel\\Libero\\v10.1\\datgen]\nPath=" + root + "/datgen\n"
              "[Software\\Actel\\Libero\\v9.0\\Designer]\nPath=" + root + "/Old\n"
              "[Software\\Actel\\Designer\\v10.1]\nDesigner Path=" + root + "/D2\n");
  EXPECT_EQ(TActelInstallManager("designer").LiberoVersion(), "v10.1");
  // The keys name folders, but none holds the tool yet; a key alone is not an answer.
  EXPECT_EQ(FindACTELExecutable("designer"), "");

  File("Old/designer.exe");  // the older version's folder is not asked
  EXPECT_EQ(FindACTELExecutable("designer"), "");

  // install.def beside the Designer folder: the first marked line whose folder has the tool.
  File("data/install.def", "set IDE_SITE_OTHER_LOC 'x'\nset ide_site_designer_loc '" + root +
                               "\\\\nothing'\nset IDE_SITE_SYNPLIFY_LOC '" + root + "\\\\syn\\\\bin' # end\n");
  // The line with OTHER_LOC is not a marked one, and the marked designer line names a folder that
  // does not exist, so the search goes on to the Synplify line.
  File("syn/bin/designer.exe");
  // Doubled backslashes in install.def become single ones and stay in the answer, although the
  // file was found through the folders syn/bin. The text after the closing quote is ignored.
  EXPECT_EQ(FindACTELExecutable("designer"), root + "\\syn\\bin/designer.exe");

  File("D2/bin/designer");  // the Designer key's "Designer Path" comes before install.def
  EXPECT_EQ(FindACTELExecutable("designer"), Path("D2/bin/designer"));

  File("Designer/designer.exe");  // the version's Designer sub-key before the Designer key
  EXPECT_EQ(FindACTELExecutable("designer"), Path("Designer/designer.exe"));

  File("datgen/datgen.exe");  // a tool's own sub-key wins over Designer
  File("Designer/datgen.exe");
  EXPECT_EQ(FindACTELExecutable("datgen"), Path("datgen/datgen.exe"));

  File("inst/System/DESIGNER.EXE");  // a copy in the System folder wins
  EXPECT_EQ(FindACTELExecutable("designer"), Path("inst/System/DESIGNER.EXE"));
}

TEST_F(ToolLocators, ActelAdministrationFolder) {
  const std::string root = FRoot.string();
  EXPECT_EQ(FindACTELAdminPath(), "");
  // In the first row v10.0 has to be chosen over v8.1, which would come later by bytes. In the
  // second both adm folders exist, and the one directly below Path wins.
  struct Case {
    const char* What;
    std::string Keys;
    std::vector<std::string> Folders;
    std::string Found;
  } cases[] = {
      {"Designer Path", "[Software\\Actel\\Libero\\v8.1]\n[Software\\Actel\\Libero\\v10.0]\nDesigner Path=" + root + "/L\n",
       {"L/adm"}, root + "/L/adm/"},
      {"Path itself", "[Software\\Actel\\Libero\\v10.0]\nPath=" + root + "/P/\n", {"P/adm", "P/Designer/adm"},
       root + "/P/adm/"},
      {"Path's Designer", "[Software\\Actel\\Libero\\v10.0]\nPath=" + root + "/P\n", {"P/Designer/adm"},
       root + "/P/Designer/adm/"},
      {"missing folder", "[Software\\Actel\\Libero\\v10.0]\nDesigner Path=" + root + "/L\n", {}, ""},
      {"the Designer key", "[Software\\Actel\\Designer\\v7]\nDesigner Path=" + root + "/D\n", {"D/adm"},
       root + "/D/adm/"},
      {"no sub-keys", "[Software\\Actel\\Libero]\nPath=" + root + "/P\n", {"P/adm"}, ""},
  };
  for (const auto& c : cases) {
    for (const char* top : {"L", "P", "D"}) fs::remove_all(FRoot / top);
    for (const auto& f : c.Folders) fs::create_directories(FRoot / f);
    // Adds the parent key, chosen by a prefix test. The "no sub-keys" row has no backslash after
    // Libero, so it gets the Designer key, and its Path on the Libero key itself is not used.
    MachineKeys(c.Keys + (c.Keys.rfind("[Software\\Actel\\Libero\\", 0) == 0 ? "[Software\\Actel\\Libero]\n"
                                                                        : "[Software\\Actel\\Designer]\n"));
    EXPECT_EQ(FindACTELAdminPath(), c.Found) << c.What;
  }
}

TEST_F(ToolLocators, LatticeIniVersionsFromFileNames) {
  struct Case {
    const char* Name;
    double Version;
  } cases[] = {{"lsc_7_2.ini", 7.2}, {"lsc_8_0_1.ini", 8.01}, {"lsc.ini", 0}, {"lsc_10_0.ini", 1.0}};
  // Digits count as units, tenths and hundredths in turn: 8_0_1 gives 8 + 0/10 + 1/100 = 8.01,
  // while 10_0 gives 1 + 0/10 + 0/100 = 1.0. Choosing the newest file therefore cannot rest on
  // this number alone.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ExtractVersionFromLatticeIniFileName(c.Name), c.Version) << c.Name;
}

TEST_F(ToolLocators, LatticeSettingsComeFromTheNewestIniFile) {
  EXPECT_EQ(ReadLatticeIniValue("FPGABinPath"), "");  // no LSC_INI_PATH
  setenv("LSC_INI_PATH", Path("lsc").c_str(), 1);
  EXPECT_EQ(ReadLatticeIniValue("FPGABinPath"), "");  // no folder
  File("lsc/lsc_7_2.ini", "[Paths]\nFPGABinPath=/seven\n");
  File("lsc/lsc_8_0.ini", "[Paths]\nMyFPGABinPath=/mine\nfpgabinpath=/eight\nBin=/bin8\n");
  File("lsc/other.ini", "FPGABinPath=/other\n");
  // The key is found anywhere in a line, with case ignored.
  EXPECT_EQ(ReadLatticeIniValue("FPGABinPath"), "/mine");
  // "Bin" also occurs inside the FPGABinPath lines above it, but the answer comes from the line
  // where the equals sign follows directly.
  EXPECT_EQ(ReadLatticeIniValue("bin"), "/bin8");
  EXPECT_EQ(ReadLatticeIniValue("ispVM"), "");
  // Version 10 is newer than 8, whatever the digits' weights say.
  File("lsc/lsc_10_0.ini", "FPGABinPath=/ten\n");
  // The answer changes as soon as the new file is there, so an earlier result is not kept between
  // calls.
  EXPECT_EQ(ReadLatticeIniValue("FPGABinPath"), "/ten");
}

TEST_F(ToolLocators, LatticeToolsInTheirOrder) {
  const std::string root = FRoot.string();
  setenv("LSC_INI_PATH", Path("lsc").c_str(), 1);
  // SynplifyPath names the folder above bin, unlike FPGABinPath and Bin, which hold their tools
  // directly.
  File("lsc/lsc_8_0.ini", "FPGABinPath=" + root + "/fpga\nBin=" + root + "/bin\nispVM=" + root +
                              "/ispvm/\nSynplifyPath=" + root + "/syn\n");
  File("syn/bin/synpwrap.exe");
  // ddtcmd is placed in two folders to show that Bin is searched before ispVM.
  File("ispvm/ddtcmd.exe");
  File("bin/ddtcmd");
  File("fpga/edif2ngd.EXE");
  EXPECT_EQ(FindLatticeExecutable("synpwrap"), Path("syn/bin/synpwrap.exe"));
  EXPECT_EQ(FindLatticeExecutable("ddtcmd.exe"), Path("bin/ddtcmd"));
  EXPECT_EQ(FindLatticeExecutable("edif2ngd.bat"), Path("fpga/edif2ngd.EXE"));
  EXPECT_EQ(FindLatticeExecutable("missing"), "");
}
