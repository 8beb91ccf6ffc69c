/*
 * Works out registry key names and folder paths from the location names, the XDG variables and the
 * installation folder. PreferenceLocation settles a location name, which is then appended both to
 * "Software" for a key and to a base folder for a path. Folder requests go through SpecialFolder
 * for user and shared folders or BaseFolder for the installation, many of them by functions
 * generated from folders.def. Locations, previous settings and language mappings are kept in
 * file-wide caches after the first read, so SetInstallationFolder belongs before the first lookup,
 * or needs ResetPreferenceLocations after it.
 */
#include "rtl/folders.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "platform/registry.h"
#include "platform/registry_ini_file.h"
#include "platform/registry_store.h"
#include "rtl/file_utils.h"
#include "rtl/host_api.h"
#include "rtl/system_utils.h"

namespace rtl {

namespace {

// The leading backslash is part of every location text: it joins the name to "Software" in a key
// and to the base folder in a path.
constexpr const char* cDefaultLocation = "\\QuorinTarv";
constexpr const char* cLocationKey = "Software\\QuorinTarv";
constexpr const char* cLocationSection = "Preference Location";

// First use is expected on the user-interface thread; the caches take no lock.
std::optional<std::string> gLocations[3];
// For this cache and the next, no value means not read yet, while an empty container means read
// and nothing found, so a missing file is not tried again until a reset.
std::optional<std::vector<TPrevSettings>> gPrevSettings;
std::optional<std::map<int32_t, int32_t>> gLanguageMappings;
// Empty means no folder was set, and the folder of the running program is used instead.
std::string gInstallationFolder;

const char* LocationName(TPreferenceLocation Location) {
  switch (Location) {
    case plSecurity: return "Security";
    case plApplication: return "Application";
    default: return "Updates";
  }
}

// "PrefFolder.ini" of the installation, read with the registry store's reader (the same INI form); a file
// that is missing or cannot be read counts as empty.
platform::TRegHive ReadPrefFolderIni() {
  std::string fileName = SpecialFolder_QuorinSystem() + "PrefFolder.ini";
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  try {
    return platform::ParseRegistryText(text.str(), fileName);
  } catch (const classlib::Exception&) {
    return {};
  }
}

// An integer value is turned back into text, so a name made of digits in the file still works as a
// location. No value means the section or the name is absent, which callers keep apart from a
// present but empty text.
std::optional<std::string> IniValue(const platform::TRegHive& ini, const std::string& Section,
                                    const std::string& Name) {
  const platform::TRegKey* key = ini.FindKey(Section);
  if (!key) return std::nullopt;
  const platform::TRegValue* value = key->FindValue(Name);
  if (!value) return std::nullopt;
  return value->DataType == platform::rdInteger ? classlib::IntToStr(value->Integer) : value->Text;
}

std::string Env(const char* Name) {
  const char* value = std::getenv(Name);
  return value ? value : "";
}

std::string Home() { return Env("HOME"); }

// An XDG base folder: the variable when it holds an absolute path, else the default below the home folder.
std::string XdgHome(const char* Variable, const char* Default) {
  std::string value = Env(Variable);
  if (!value.empty() && value[0] == '/') return classlib::ExcludeTrailingPathDelimiter(value);
  return Home() + Default;
}

// The first absolute entry of a ":"-separated XDG list, else the default.
std::string XdgFirst(const char* Variable, const char* Default) {
  std::string list = Env(Variable);
  size_t start = 0;
  // The <= lets an empty list run once and fall to the default. Empty and relative entries are
  // passed over: "share::/opt/share:/usr/share" gives "/opt/share".
  while (start <= list.size()) {
    size_t colon = list.find(':', start);
    std::string entry = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!entry.empty() && entry[0] == '/') return classlib::ExcludeTrailingPathDelimiter(entry);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return Default;
}

// A user folder as xdg-user-dirs records it (XDG_DESKTOP_DIR="$HOME/Desktop"), else ~/Fallback.
std::string UserDir(const std::string& Key, const char* Fallback) {
  std::ifstream in(XdgHome("XDG_CONFIG_HOME", "/.config") + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    std::string text = classlib::Trim(line);
    // The key must start the trimmed line and be followed directly by "=", so commented lines and
    // longer keys do not match. With HOME as /home/u, the value "$HOME/Desktop" becomes
    // /home/u/Desktop; a value that is still not absolute is skipped and the scan goes on.
    if (text.rfind(Key + "=", 0) != 0) continue;
    std::string value = text.substr(Key.size() + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = Home() + value.substr(5);
    if (!value.empty() && value[0] == '/') return classlib::ExcludeTrailingPathDelimiter(value);
  }
  return Home() + "/" + Fallback;
}

// A location ("\QuorinTarv") below a folder.
std::string FolderWithLocation(const std::string& Folder, const std::string& Location) {
  return classlib::NativePath(Folder + Location);
}

// Without AllLevels just the last folder is created, so its parent must exist already. The path is
// returned whether or not creation worked; a caller that needs the folder has to test for it.
std::string CreatedFolder(const std::string& Folder, bool AllLevels) {
  if (AllLevels)
    classlib::ForceDirectories(Folder);
  else if (!classlib::DirectoryExists(Folder))
    classlib::CreateDir(Folder);
  return Folder;
}

// A location's folder below a base folder, created when missing (a failure is ignored).
std::string ProductDataFolder(const std::string& Base, TPreferenceLocation Location, bool AllLevels) {
  return CreatedFolder(FolderWithLocation(Base, PreferenceLocation(Location)), AllLevels);
}

// Reads the numbered entries once and hands out the cached list itself. The reference, and
// pointers from PrevEntry, end with ResetPreferenceLocations.
const std::vector<TPrevSettings>& PrevSettings() {
  if (!gPrevSettings) {
    gPrevSettings.emplace();
    platform::TRegHive ini = ReadPrefFolderIni();
    for (int n = 1;; ++n) {
      std::string number = classlib::IntToStr(n);
      auto name = IniValue(ini, "Previous Locations", "Name" + number);
      auto application = IniValue(ini, "Previous Locations", "Application" + number);
      auto security = IniValue(ini, "Previous Locations", "Security" + number);
      // Numbering must run without gaps from 1 and each entry needs all three values: with entries
      // 1 and 3 complete but "Security2" absent, the list holds entry 1 alone.
      if (!name || !application || !security) break;
      gPrevSettings->push_back({*name, "\\" + *application, "\\" + *security});
    }
  }
  return *gPrevSettings;
}

// Maps an index from 0 to an entry, or null when out of range; the GetPrevSettings functions turn
// that null into empty text.
const TPrevSettings* PrevEntry(int AIndex) {
  const auto& list = PrevSettings();
  if (AIndex < 0 || AIndex >= static_cast<int>(list.size())) return nullptr;
  return &list[static_cast<size_t>(AIndex)];
}

// The language folder number of the system locale: its mapping in LanguageMappings.dat, else the locale.
int32_t LanguageFolderNumber() {
  if (!gLanguageMappings) {
    gLanguageMappings.emplace();
    std::ifstream in(SpecialFolder_QuorinSystemResources() + "LanguageMappings.dat");
    std::string line;
    while (in && std::getline(in, line)) {
      size_t eq = line.find('=');
      int32_t locale = 0, folder = 0;
      // Lines that are not "number=number" are skipped, blank ones included.
      if (eq == std::string::npos || !classlib::TryStrToInt(classlib::Trim(line.substr(0, eq)), locale) ||
          !classlib::TryStrToInt(classlib::Trim(line.substr(eq + 1)), folder))
        continue;
      // emplace leaves an existing entry alone, so the first line for a locale wins over later
      // duplicates.
      gLanguageMappings->emplace(locale, folder);
    }
    if (in.bad()) gLanguageMappings->clear();  // a failed read keeps nothing of it
  }
  int32_t lcid = GetSystemLocaleID();
  auto it = gLanguageMappings->find(lcid);
  return it == gLanguageMappings->end() ? lcid : it->second;
}

// The result ends with a separator in each case, since BaseFolder appends subfolders to it
// directly.
std::string InstallationFolder() {
  if (!gInstallationFolder.empty()) return classlib::IncludeTrailingPathDelimiter(gInstallationFolder);
  std::string self = ApplicationFileName();
  return self.empty() ? "/" : classlib::ExtractFilePath(self);
}

// Base is the table's word as text, and a word not listed here gives the installation folder
// itself.
std::string BaseFolder(const char* Base) {
  std::string inst = InstallationFolder();
  std::string base = Base;
  if (base == "Sys") return inst + "System/";
  if (base == "Lib") return inst + "Library/";
  if (base == "VHDL") return inst + "Library/VHDL/";
  return inst;
}

}  // namespace

// ---- locations ----

std::string PreferenceLocation(TPreferenceLocation Location) {
  // The enum value is the index into gLocations, so a new location needs a larger array as well as
  // a case in LocationName.
  std::optional<std::string>& cached = gLocations[Location];
  if (cached) return *cached;
  const char* name = LocationName(Location);
  platform::TRegistry registry(platform::HKEY_CURRENT_USER);
  // The settings reader is created only after this read-only open has shown that the key exists.
  if (registry.OpenKeyReadOnly(std::string("\\") + cLocationKey)) {
    registry.CloseKey();
    platform::TRegistryIniFile settings(cLocationKey, platform::HKEY_CURRENT_USER);
    if (settings.ValueExists(cLocationSection, name))
      cached = "\\" + settings.ReadString(cLocationSection, name, "");
  }
  // The fallback works for each name on its own: if the registry holds just "Application",
  // "Security" is still looked up in PrefFolder.ini and then takes the default.
  if (!cached) {
    if (auto value = IniValue(ReadPrefFolderIni(), cLocationSection, name)) cached = "\\" + *value;
  }
  if (!cached) cached = cDefaultLocation;
  return *cached;
}

// Drops what was read, so the next lookup goes back to the registry and the files. The folder
// given to SetInstallationFolder stays.
void ResetPreferenceLocations() {
  for (auto& location : gLocations) location.reset();
  gPrevSettings.reset();
  gLanguageMappings.reset();
}

// Leaves the caches as they are: values already read from the former folder remain in use until
// ResetPreferenceLocations.
void SetInstallationFolder(const std::string& Folder) { gInstallationFolder = Folder; }

// ---- registry keys ----

std::string SpecialKey_SoftwareQuorinApp() { return "Software" + PreferenceLocation(plApplication); }
std::string SpecialKey_SoftwareQuorinAppQel() { return SpecialKey_SoftwareQuorinApp() + "\\Corvantis"; }

// Reads PrefFolder.ini on each call, outside the caches. Unlike the SpecialKey functions, the key
// returned starts with a backslash.
std::string GetInstalledUpdatesKey() {
  if (auto value = IniValue(ReadPrefFolderIni(), cLocationSection, "InstalledUpdates"))
    return "\\Software\\" + *value;
  return "\\Software\\QuorinValdrenLarkfall";
}

int GetPrevSettings_Count() { return static_cast<int>(PrevSettings().size()); }

std::string GetPrevSettings_Name(int AIndex) {
  const TPrevSettings* entry = PrevEntry(AIndex);
  return entry ? entry->Name : "";
}

std::string GetPrevSettings_SpecialKey_SoftwareQuorinApp(int AIndex) {
  const TPrevSettings* entry = PrevEntry(AIndex);
  return entry ? "Software" + entry->Application : "";
}

// An empty key stays empty, so a bad index does not yield a bare "\Corvantis" that looks like a
// key.
std::string GetPrevSettings_SpecialKey_SoftwareQuorinAppQel(int AIndex) {
  std::string key = GetPrevSettings_SpecialKey_SoftwareQuorinApp(AIndex);
  return key.empty() ? key : key + "\\Corvantis";
}

// Gives the path alone and creates nothing, unlike the functions for the current data folders.
std::string GetPrevSettings_SpecialFolder_QuorinApplicationData(int AIndex) {
  const TPrevSettings* entry = PrevEntry(AIndex);
  return entry ? FolderWithLocation(SpecialFolder_ApplicationData(), entry->Application) : "";
}

// ---- language and help ----

std::string SpecialFolder_QuorinLocalResources() {
  std::string system = SpecialFolder_QuorinSystem();
  if (!ClientAPI_GetUseSystemLocaleLanguage()) return system;
  std::string folder = system + "Resources/" + classlib::IntToStr(LanguageFolderNumber()) + "/";
  if (classlib::DirectoryExists(folder)) return folder;
  return system + "Resources/" + classlib::IntToStr(GetLocaleID()) + "/";
}

std::string SpecialFolder_QuorinLocalHelp() { return SpecialFolder_QuorinLocalResources() + "Help/"; }

// A name with a folder part is returned untouched. A bare name is looked for in the localized help
// folder first; the general help path is the last resort and is not checked, so the result may
// name a file that does not exist.
std::string GetHelpFileToUse(const std::string& HelpFileName) {
  if (!classlib::ExtractFilePath(HelpFileName).empty()) return HelpFileName;
  std::string local = SpecialFolder_QuorinLocalHelp() + HelpFileName;
  if (classlib::FileExists(local)) return local;
  return SpecialFolder_QuorinHelp() + HelpFileName;
}

// Compares whole folders with case ignored, so a file in a subfolder of a template folder does not
// count. ExtractFilePath leaves the final separator on, which is why candidates that may lack one
// get it added.
bool IsFileInStandardTemplateFolder(const std::string& AFileName) {
  std::string folder = classlib::NativePath(classlib::ExtractFilePath(AFileName));
  for (const std::string& candidate :
       {SpecialFolder_DesignTemplates(), SpecialFolder_QuorinSystemTemplates(),
        classlib::IncludeTrailingPathDelimiter(SpecialFolder_TemplatesForAllUsers()),
        classlib::IncludeTrailingPathDelimiter(SpecialFolder_CommonDocumnetTemplates())})
    if (classlib::SameText(folder, candidate)) return true;
  return false;
}

// A prefix test with case ignored: files in subfolders count too, unlike in
// IsFileInStandardTemplateFolder.
bool IsSystemConstraintFile(const std::string& AFileName) {
  return classlib::StartsText(SpecialFolder_QuorinConstraintFiles(), classlib::NativePath(AFileName));
}

// ---- special folders ----

std::string SpecialFolder(int Csidl) {
  switch (Csidl) {
    case 0:
    case 16: return UserDir("XDG_DESKTOP_DIR", "Desktop");
    case 5: return UserDir("XDG_DOCUMENTS_DIR", "Documents");
    case 13: return UserDir("XDG_MUSIC_DIR", "Music");
    case 39: return UserDir("XDG_PICTURES_DIR", "Pictures");
    case 21: return UserDir("XDG_TEMPLATES_DIR", "Templates");
    case 26: return XdgHome("XDG_CONFIG_HOME", "/.config");
    case 28: return XdgHome("XDG_DATA_HOME", "/.local/share");
    case 35: return XdgFirst("XDG_DATA_DIRS", "/usr/local/share");
    case 40: return Home();
    case 20: return XdgHome("XDG_DATA_HOME", "/.local/share") + "/fonts";
    case 2:
    case 11: return XdgHome("XDG_DATA_HOME", "/.local/share") + "/applications";
    case 22:
    case 23: return XdgFirst("XDG_DATA_DIRS", "/usr/local/share") + "/applications";
    case 7:
    case 29:
    case 30: return XdgHome("XDG_CONFIG_HOME", "/.config") + "/autostart";
    case 24: return XdgFirst("XDG_CONFIG_DIRS", "/etc/xdg") + "/autostart";
    case 32: return XdgHome("XDG_CACHE_HOME", "/.cache");
    case 38: return "/opt";
    default: return "";
  }
}

// Each line of folders.def becomes one function through these two macros. #Base passes the word as
// text to BaseFolder, whose result already ends with "/", so Sub must not begin with one.
#define QL_SPECIAL_FOLDER(Name, Csidl) \
  std::string SpecialFolder_##Name() { return SpecialFolder(Csidl); }
#define QL_INSTALL_FOLDER(Name, Base, Sub) \
  std::string SpecialFolder_##Name() { return BaseFolder(#Base) + Sub; }
#include "rtl/folders.def"

// A relative TMPDIR is ignored. The cut to 255 characters comes after the separator is added, so a
// longer path can lose it; SpecialFolder_TemporarySlash puts it back.
std::string SpecialFolder_Temporary() {
  std::string folder = Env("TMPDIR");
  if (folder.empty() || folder[0] != '/') folder = "/tmp";
  return classlib::Copy(classlib::IncludeTrailingPathDelimiter(folder), 1, 255);
}

std::string SpecialFolder_TemporarySlash() {
  return classlib::IncludeTrailingPathDelimiter(ToLongPath(SpecialFolder_Temporary()));
}

std::string SpecialFolder_MyDesigns() { return SpecialFolder_MyDocuments() + "/My Designs"; }

// ---- the product's data folders ----

std::string SpecialFolder_QuorinApplicationData() {
  return ProductDataFolder(SpecialFolder_ApplicationData(), plApplication, false);
}
std::string SpecialFolder_QuorinLocalApplicationData() {
  return ProductDataFolder(SpecialFolder_LocalApplicationData(), plApplication, false);
}
std::string SpecialFolder_QuorinAllUserApplicationData() {
  return ProductDataFolder(SpecialFolder_AllUserApplicationData(), plApplication, false);
}
std::string SpecialFolder_QuorinSecurityAllUserApplicationData() {
  return ProductDataFolder(SpecialFolder_AllUserApplicationData(), plSecurity, false);
}
// The same path as SpecialFolder_QuorinApplicationData; the difference is that missing parent
// folders are created too. The next two functions pair with their Quorin counterparts in the same
// way.
std::string SpecialFolder_CommonApplicationData() {
  return ProductDataFolder(SpecialFolder_ApplicationData(), plApplication, true);
}
std::string SpecialFolder_CommonLocalApplicationData() {
  return ProductDataFolder(SpecialFolder_LocalApplicationData(), plApplication, true);
}
std::string SpecialFolder_CommonAllUserApplicationData() {
  return ProductDataFolder(SpecialFolder_AllUserApplicationData(), plApplication, true);
}
std::string SpecialFolder_WebUpdateDownloadLocation() {
  return ProductDataFolder(SpecialFolder_AllUserApplicationData(), plUpdates, true);
}
// The inner call creates the product folder first, so one more level is enough here.
std::string SpecialFolder_QuorinMorvaneApplicationData() {
  return CreatedFolder(SpecialFolder_QuorinApplicationData() + "/Morvane", false);
}
std::string SpecialFolder_QuorinViewConfigurationsApplicationData() {
  return CreatedFolder(SpecialFolder_QuorinApplicationData() + "/ViewConfigurations", false);
}
std::string SpecialFolder_QuorinMeshAllUserApplicationData() {
  return CreatedFolder(SpecialFolder_QuorinAllUserApplicationData() + "/Mesh", false);
}
// Ends with a separator, unlike the data folders above, and the Recovery folder itself is not
// created.
std::string SpecialFolder_Recovery() { return SpecialFolder_QuorinApplicationData() + "/Recovery/"; }
std::string GetApplicationDataFolder() { return SpecialFolder_QuorinApplicationData(); }

}  // namespace rtl
