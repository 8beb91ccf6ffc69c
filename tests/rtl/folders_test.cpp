/*
 * Checks how the rtl layer derives folder paths, registry key names and language, help, template
 * and constraint locations from the environment, the user registry and PrefFolder.ini. The fixture
 * points these inputs at a temporary tree, and the tests write small files into it and compare the
 * returned strings exactly. Resolved locations and registry contents are cached in the process, so
 * a test that changes its input files midway has to reset those caches before asking again.
 * Teardown puts the environment and the global hooks back for the next test.
 */
#include "rtl/folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/registry_store.h"
#include "rtl/host_api.h"

namespace fs = std::filesystem;
using namespace rtl;

namespace {

// A world of its own: registry store, XDG folders, home, locale and installation under a temporary folder.
class Folders : public ::testing::Test {
 protected:
  // The process id in the name keeps test processes running at the same time apart, and remove_all
  // clears what an earlier run left. Just registry and inst/System are created: config, data, home
  // and shared stay missing until a test makes them, which DataFoldersAreCreated relies on.
  void SetUp() override {
    Root = fs::temp_directory_path() / ("qm-folders-" + std::to_string(getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root / "registry");
    fs::create_directories(Root / "inst/System");
    Set("QUILLMARK_REGISTRY", Root / "registry");
    Set("HOME", Root / "home");
    Set("XDG_CONFIG_HOME", Root / "config");
    Set("XDG_DATA_HOME", Root / "data");
    Set("XDG_CACHE_HOME", Root / "cache");
    // The relative entry has to be skipped, so the first absolute one, shared, becomes the folder
    // for all users.
    Set("XDG_DATA_DIRS", "relative/ignored:" + (Root / "shared").string() + ":/usr/share");
    Set("XDG_CONFIG_DIRS", Root / "xdg");
    Set("TMPDIR", Root / "tmp");
    Set("LC_ALL", "de_CH.UTF-8");
    SetInstallationFolder((Root / "inst").string());
    // Comes last, so that the first lookup of the test reads the new environment and not values
    // cached by an earlier test.
    Reset();
  }
  void TearDown() override {
    // A variable that did not exist before is unset again; setting it to an empty string would
    // leave a different environment behind.
    for (const auto& [name, value] : Saved) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    SetInstallationFolder("");
    // LanguageResourceFolder installs a resolver. The binding made through it has to go as well,
    // or later tests would still reach UseSystemLocale.
    SetExportResolver(nullptr);
    ResetHostApiBinding();
    Reset();
    fs::remove_all(Root);
  }
  void Set(const std::string& name, const fs::path& value) {
    // Only the first call for a name saves the old value. A second Set of the same name would
    // otherwise record the test's own value as the one to restore.
    if (!Saved.count(name)) {
      const char* old = std::getenv(name.c_str());
      Saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv(name.c_str(), value.c_str(), 1);
  }
  // Two caches are involved: the resolved preference locations and the registry store's contents.
  // Clearing just one can leave an old answer in place.
  void Reset() {
    ResetPreferenceLocations();
    platform::ClearRegistryCache();
  }
  // Replaces the whole file, so sections from an earlier Write are gone. The temporary stream
  // closes at the end of its statement, so the text is on disk before the code under test reads
  // it.
  void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  void PrefFolderIni(const std::string& text) { Write(Root / "inst/System/PrefFolder.ini", text); }
  // The file stands for the root key, and its section names are key paths below that root.
  void UserRegistry(const std::string& text) { Write(Root / "registry/HKEY_CURRENT_USER.ini", text); }
  // A trailing slash in the argument is kept, so expectations also pin down whether a function
  // returns its folder with one.
  std::string P(const std::string& relative) { return (Root / relative).string(); }

  fs::path Root;
  // Values from before the first Set of each name; nullopt marks a variable that was not set.
  std::map<std::string, std::optional<std::string>> Saved;
};

bool UseSystemLocale() { return true; }

}  // namespace

TEST_F(Folders, DefaultsWithNeitherRegistryKeyNorPrefFolder) {
  EXPECT_EQ(SpecialKey_SoftwareQuorinApp(), "Software\\QuorinTarv");
  EXPECT_EQ(SpecialKey_SoftwareQuorinAppQel(), "Software\\QuorinTarv\\Corvantis");
  EXPECT_EQ(PreferenceLocation(plSecurity), "\\QuorinTarv");
  EXPECT_EQ(PreferenceLocation(plUpdates), "\\QuorinTarv");
  EXPECT_EQ(GetInstalledUpdatesKey(), "\\Software\\QuorinValdrenLarkfall");
  EXPECT_EQ(GetPrevSettings_Count(), 0);
  EXPECT_EQ(GetPrevSettings_Name(0), "");
  EXPECT_EQ(GetPrevSettings_SpecialKey_SoftwareQuorinAppQel(0), "");
  EXPECT_EQ(GetPrevSettings_SpecialFolder_QuorinApplicationData(0), "");
}

TEST_F(Folders, PrefFolderIniRedirectsTheApplicationData) {
  PrefFolderIni("[Preference Location]\nApplication=XYZ\nInstalledUpdates=Patches\n");
  // The application data call makes just the last level, XYZ, so its parent has to exist first.
  fs::create_directories(Root / "config");
  EXPECT_EQ(SpecialFolder_QuorinApplicationData(), P("config/XYZ"));
  EXPECT_TRUE(fs::is_directory(Root / "config/XYZ"));
  EXPECT_EQ(GetApplicationDataFolder(), P("config/XYZ"));
  EXPECT_EQ(SpecialKey_SoftwareQuorinApp(), "Software\\XYZ");
  // Security has no entry in the file and keeps the default: redirecting Application does not
  // carry over to other values.
  EXPECT_EQ(PreferenceLocation(plSecurity), "\\QuorinTarv");
  EXPECT_EQ(GetInstalledUpdatesKey(), "\\Software\\Patches");
}

// Each value is looked up by itself: registry, then PrefFolder.ini, then the default. Here
// Application is in both and gives FromRegistry, Security is only in the file and gives
// IniSecurity, and Updates is in neither and gives QuorinTarv.
TEST_F(Folders, TheRegistryComesFirstValueByValue) {
  PrefFolderIni("[Preference Location]\nApplication=FromIni\nSecurity=IniSecurity\n");
  UserRegistry("[Software\\QuorinTarv\\Preference Location]\nApplication=FromRegistry\n");
  EXPECT_EQ(PreferenceLocation(plApplication), "\\FromRegistry");
  EXPECT_EQ(PreferenceLocation(plSecurity), "\\IniSecurity");
  EXPECT_EQ(PreferenceLocation(plUpdates), "\\QuorinTarv");

  // A key elsewhere under the user's root does not count.
  Reset();
  UserRegistry("[Software\\Other\\Preference Location]\nApplication=Elsewhere\n");
  EXPECT_EQ(PreferenceLocation(plApplication), "\\FromIni");

  // The key without a "Preference Location" section falls through to the file.
  Reset();
  UserRegistry("[Software\\QuorinTarv]\nSomething=1\n");
  EXPECT_EQ(PreferenceLocation(plApplication), "\\FromIni");
}

TEST_F(Folders, ALocationIsResolvedOncePerProcess) {
  PrefFolderIni("[Preference Location]\nApplication=First\n");
  EXPECT_EQ(SpecialKey_SoftwareQuorinApp(), "Software\\First");
  PrefFolderIni("[Preference Location]\nApplication=Second\n");
  UserRegistry("[Software\\QuorinTarv\\Preference Location]\nApplication=Third\n");
  // With the registry cache emptied, the remembered location is all that can still produce First.
  platform::ClearRegistryCache();
  EXPECT_EQ(SpecialKey_SoftwareQuorinApp(), "Software\\First");
  ResetPreferenceLocations();
  // Both sources now hold a new value, and the registry's Third wins over the file's Second.
  EXPECT_EQ(SpecialKey_SoftwareQuorinApp(), "Software\\Third");
}

TEST_F(Folders, PreviousLocationsStopAtTheFirstGap) {
  PrefFolderIni(
      "[Previous Locations]\n"
      "Name1=Release 6\nApplication1=Old6\nSecurity1=Sec6\n"
      "Name3=Release 8\nApplication3=Old8\nSecurity3=Sec8\n");
  // Keys count from 1 and indexes from 0, so index 0 reads Name1, Application1 and Security1.
  // Number 2 is missing, which ends the list at one entry although number 3 is complete. Indexes
  // outside the list, -1 and 1, give an empty name.
  EXPECT_EQ(GetPrevSettings_Count(), 1);
  EXPECT_EQ(GetPrevSettings_Name(0), "Release 6");
  EXPECT_EQ(GetPrevSettings_Name(-1), "");
  EXPECT_EQ(GetPrevSettings_Name(1), "");
  EXPECT_EQ(GetPrevSettings_SpecialKey_SoftwareQuorinApp(0), "Software\\Old6");
  EXPECT_EQ(GetPrevSettings_SpecialKey_SoftwareQuorinAppQel(0), "Software\\Old6\\Corvantis");
  EXPECT_EQ(GetPrevSettings_SpecialFolder_QuorinApplicationData(0), P("config/Old6"));

  // A triple needs all three keys.
  Reset();
  PrefFolderIni("[Previous Locations]\nName1=R\nApplication1=A\n");
  EXPECT_EQ(GetPrevSettings_Count(), 0);
}

TEST_F(Folders, LanguageResourceFolder) {
  // Without a host that uses the system's language: the system folder itself.
  EXPECT_EQ(SpecialFolder_QuorinLocalResources(), P("inst/System/"));
  EXPECT_EQ(SpecialFolder_QuorinLocalHelp(), P("inst/System/Help/"));

  // Answers for a single export, asked for with an empty module name, and returns null for the
  // rest.
  SetExportResolver([](const std::string& module, const std::string& name) -> void* {
    return module.empty() && name == "ClientAPI_GetUseSystemLocaleLanguage" ? reinterpret_cast<void*>(&UseSystemLocale)
                                                                             : nullptr;
  });
  // The resolver is in place before the old binding is dropped and the procedures are bound again,
  // so the lookup goes through it.
  ResetHostApiBinding();
  SetAllClientApiProcedures();
  // de_CH is locale 2055; mapped to the folder 1031 when that folder exists.
  Write(Root / "inst/System/Resources/LanguageMappings.dat", "1031=1031\nbad line\n2055=x\n2055=1031\n");
  fs::create_directories(Root / "inst/System/Resources/1031");
  // The line without an equals sign and the one with x as its value are passed over, so the later
  // 2055=1031 decides.
  EXPECT_EQ(SpecialFolder_QuorinLocalResources(), P("inst/System/Resources/1031/"));
  // Without that folder: the primary language of the locale (7), whether or not it exists.
  fs::remove(Root / "inst/System/Resources/1031");
  // 2055 is 0x0807, and its low ten bits, the primary language, are 7. No reset precedes this
  // call, so the folder's existence has to be checked anew each time.
  EXPECT_EQ(SpecialFolder_QuorinLocalResources(), P("inst/System/Resources/7/"));
  // Without a mapping the locale itself names the folder.
  Reset();
  fs::remove(Root / "inst/System/Resources/LanguageMappings.dat");
  fs::create_directories(Root / "inst/System/Resources/2055");
  EXPECT_EQ(SpecialFolder_QuorinLocalResources(), P("inst/System/Resources/2055/"));
}

TEST_F(Folders, HelpFiles) {
  // Absolute paths come back unchanged, in the Unix form as well as with a drive letter.
  EXPECT_EQ(GetHelpFileToUse("/docs/a.chm"), "/docs/a.chm");
  EXPECT_EQ(GetHelpFileToUse("C:\\Docs\\a.chm"), "C:\\Docs\\a.chm");
  // The file is in neither help folder yet, so the answer is the path under inst/Help. Once it
  // exists in System/Help, that folder wins.
  EXPECT_EQ(GetHelpFileToUse("a.chm"), P("inst/Help/a.chm"));
  Write(Root / "inst/System/Help/a.chm", "");
  EXPECT_EQ(GetHelpFileToUse("a.chm"), P("inst/System/Help/a.chm"));
}

TEST_F(Folders, TemplateAndConstraintFiles) {
  Write(Root / "config/user-dirs.dirs", "# xdg\nXDG_TEMPLATES_DIR=\"$HOME/My Templates\"\n");
  // None of these template files is created: the answer depends on the path alone. The third
  // folder comes from user-dirs.dirs, with $HOME expanded to the test's home.
  EXPECT_TRUE(IsFileInStandardTemplateFolder(P("inst/Templates/a.SchDoc")));
  EXPECT_TRUE(IsFileInStandardTemplateFolder(P("inst/System/Templates/b.PcbDoc")));
  EXPECT_TRUE(IsFileInStandardTemplateFolder(P("home/My Templates/c.txt")));
  EXPECT_TRUE(IsFileInStandardTemplateFolder(P("inst/TEMPLATES/a.SchDoc")));  // case ignored
  // Only files directly in a template folder count, not those in a subfolder.
  EXPECT_FALSE(IsFileInStandardTemplateFolder(P("inst/Templates/sub/a.SchDoc")));
  EXPECT_FALSE(IsFileInStandardTemplateFolder("a.SchDoc"));
  EXPECT_TRUE(IsSystemConstraintFile(P("inst/Library/FPGA/board.Constraint")));
  EXPECT_TRUE(IsSystemConstraintFile(P("inst/Library/FPGA/Device Constraint Files/x.Constraint")));
  EXPECT_FALSE(IsSystemConstraintFile(P("inst/Library/x.Constraint")));
}

TEST_F(Folders, SpecialFolders) {
  Write(Root / "config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_MUSIC_DIR=\"/srv/music\"\n");
  // The calls run while the array is being built, so user-dirs.dirs has to be written before it.
  // Documents and Music come from that file; Desktop has no entry there and falls back to the
  // folder under home.
  struct Case {
    std::string Actual, Expect;
  } cases[] = {
      {SpecialFolder_ApplicationData(), P("config")},
      {SpecialFolder_LocalApplicationData(), P("data")},
      {SpecialFolder_AllUserApplicationData(), P("shared")},
      {SpecialFolder_MyDocuments(), P("home/Docs")},
      {SpecialFolder_MyMusic(), "/srv/music"},
      {SpecialFolder_Desktop(), P("home/Desktop")},
      {SpecialFolder_DesktopLocation(), P("home/Desktop")},
      {SpecialFolder_Profile(), P("home")},
      {SpecialFolder_Fonts(), P("data/fonts")},
      {SpecialFolder_UserStartMenuItems(), P("config/autostart")},
      {SpecialFolder_UserStartup(), P("xdg/autostart")},
      {SpecialFolder_CommonStartupPrograms(), P("shared/applications")},
      {SpecialFolder_InternetTemporaryFiles(), P("cache")},
      {SpecialFolder_RecycleBin(), ""},
      {SpecialFolder_WindowsFolder(), ""},
      {SpecialFolder(12), ""},
      {SpecialFolder_Temporary(), P("tmp/")},
      {SpecialFolder_MyDesigns(), P("home/Docs/My Designs")},
  };
  // The index is printed because a row has no name to tell which one failed.
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].Actual, cases[i].Expect) << i;
}

TEST_F(Folders, InstallationFolders) {
  struct Case {
    std::string Actual;
    const char* Expect;
  } cases[] = {
      {SpecialFolder_QuorinCorvantis(), "inst/"},
      {SpecialFolder_QuorinSystem(), "inst/System/"},
      {SpecialFolder_QuorinSystemTasksPages(), "inst/System/NavPages/Tasks/"},
      {SpecialFolder_DesignExamples(), "inst/Examples/"},
      {SpecialFolder_QuorinLibraryIntegrated(), "inst/Library/"},
      {SpecialFolder_QuorinLibraryVHDL87(), "inst/Library/VHDL/IEEE87/"},
      {SpecialFolder_QuorinLibraryVerificVHDL93(), "inst/Library/VHDL/VHDL93/"},
      {SpecialFolder_QuorinLibraryLMF(), "inst/Library/EDIF/"},
      {SpecialFolder_QuorinLibrarySoftwarePlatform(), "inst/Library/Software Platform/"},
      {SpecialFolder_QuorinDeviceConstraintFiles(), "inst/Library/FPGA/Device Constraint Files/"},
  };
  // Expectations are relative to the temporary root and end in a slash, which is part of each
  // returned path.
  for (const auto& c : cases) EXPECT_EQ(c.Actual, P(c.Expect));
}

TEST_F(Folders, DataFoldersAreCreated) {
  // The last level only: without its parent the folder cannot be made, and the path comes back anyway.
  EXPECT_EQ(SpecialFolder_QuorinApplicationData(), P("config/QuorinTarv"));
  // This has to be checked before the next call, which creates config and QuorinTarv together.
  EXPECT_FALSE(fs::exists(Root / "config/QuorinTarv"));
  // Every missing level.
  EXPECT_EQ(SpecialFolder_CommonApplicationData(), P("config/QuorinTarv"));
  EXPECT_TRUE(fs::is_directory(Root / "config/QuorinTarv"));
  EXPECT_EQ(SpecialFolder_QuorinMorvaneApplicationData(), P("config/QuorinTarv/Morvane"));
  EXPECT_TRUE(fs::is_directory(Root / "config/QuorinTarv/Morvane"));
  EXPECT_EQ(SpecialFolder_Recovery(), P("config/QuorinTarv/Recovery/"));
  // The recovery path is only returned; unlike the Morvane folder above, it is not created.
  EXPECT_FALSE(fs::exists(Root / "config/QuorinTarv/Recovery"));
  EXPECT_EQ(SpecialFolder_WebUpdateDownloadLocation(), P("shared/QuorinTarv"));
  EXPECT_TRUE(fs::is_directory(Root / "shared/QuorinTarv"));
  EXPECT_EQ(SpecialFolder_QuorinMeshAllUserApplicationData(), P("shared/QuorinTarv/Mesh"));
}
