#pragma once
// The product's preference locations (Security, Application, Updates), its registry base keys, the
// system's special folders and the folders of the installation.
//
// A location is a text beginning with "\" ("\QuorinTarv"), resolved once per process: the string value
// named after it in the sub-key "Preference Location" of HKEY_CURRENT_USER\Software\QuorinTarv when that
// key exists, else the key of that name in section "Preference Location" of the installation's
// "System/PrefFolder.ini", else "\QuorinTarv". Registry keys keep their backslashes; in folder paths they
// become "/".
//
// Folders: the installation folder is the host executable's folder. Installation folders end with "/";
// the system's special folders do not. The special folders come from the XDG folders:
//   26 ApplicationData        $XDG_CONFIG_HOME (~/.config)
//   28 LocalApplicationData   $XDG_DATA_HOME (~/.local/share)
//   35 AllUserApplicationData the first of $XDG_DATA_DIRS (/usr/local/share)
//   0, 16 Desktop             the user's desktop folder (user-dirs.dirs, else ~/Desktop); likewise
//   5 MyDocuments, 13 MyMusic, 39 MyPictures, 21 CommonDocumnetTemplates (the user's templates)
//   40 Profile ~; 20 Fonts $XDG_DATA_HOME/fonts; 2, 11 Programs and StartMenuItems $XDG_DATA_HOME/applications;
//   22, 23 the first of $XDG_DATA_DIRS + /applications; 7, 29, 30 $XDG_CONFIG_HOME/autostart;
//   24 the first of $XDG_CONFIG_DIRS (/etc/xdg) + /autostart; 32 InternetTemporaryFiles $XDG_CACHE_HOME;
//   38 ProgramFiles /opt. Every other folder identifier has no counterpart here: empty text.

#include <cstdint>
#include <string>

namespace rtl {

enum TPreferenceLocation { plSecurity, plApplication, plUpdates };
// The location's text with its leading backslash.
std::string PreferenceLocation(TPreferenceLocation Location);
// Forgets the resolved locations, the previous locations and the language mappings (start-up; tests).
void ResetPreferenceLocations();
// The installation folder ("" restores the executable's folder); for tests and hosts that keep their
// installation elsewhere.
void SetInstallationFolder(const std::string& Folder);

// ---- registry base keys ----
std::string SpecialKey_SoftwareQuorinApp();     // "Software" + the Application location
std::string SpecialKey_SoftwareQuorinAppQel();  // ... + "\Corvantis"
std::string GetInstalledUpdatesKey();

// ---- previous installations, from "Previous Locations" of PrefFolder.ini ----
struct TPrevSettings {
  std::string Name, Application, Security;  // the last two with a backslash in front
};
int GetPrevSettings_Count();
std::string GetPrevSettings_Name(int AIndex);
std::string GetPrevSettings_SpecialKey_SoftwareQuorinApp(int AIndex);
std::string GetPrevSettings_SpecialKey_SoftwareQuorinAppQel(int AIndex);
std::string GetPrevSettings_SpecialFolder_QuorinApplicationData(int AIndex);

// ---- language and help ----
std::string SpecialFolder_QuorinLocalResources();
std::string SpecialFolder_QuorinLocalHelp();
std::string GetHelpFileToUse(const std::string& HelpFileName);
bool IsFileInStandardTemplateFolder(const std::string& AFileName);
bool IsSystemConstraintFile(const std::string& AFileName);

// ---- the system's special folders ----
std::string SpecialFolder(int Csidl);
#define QL_SPECIAL_FOLDER(Name, Csidl) std::string SpecialFolder_##Name();
#define QL_INSTALL_FOLDER(Name, Base, Sub)
#include "rtl/folders.def"
std::string SpecialFolder_Temporary();       // $TMPDIR (else /tmp) with its trailing "/"
std::string SpecialFolder_TemporarySlash();  // the same in long form

// ---- the installation (each ends with "/") ----
#define QL_SPECIAL_FOLDER(Name, Csidl)
#define QL_INSTALL_FOLDER(Name, Base, Sub) std::string SpecialFolder_##Name();
#include "rtl/folders.def"
std::string SpecialFolder_MyDesigns();

// ---- the product's data folders (created when missing; a failure to create is ignored) ----
std::string SpecialFolder_QuorinApplicationData();
std::string SpecialFolder_QuorinLocalApplicationData();
std::string SpecialFolder_QuorinAllUserApplicationData();
std::string SpecialFolder_QuorinSecurityAllUserApplicationData();
std::string SpecialFolder_CommonApplicationData();  // every missing level created
std::string SpecialFolder_CommonLocalApplicationData();
std::string SpecialFolder_CommonAllUserApplicationData();
std::string SpecialFolder_WebUpdateDownloadLocation();
std::string SpecialFolder_QuorinMorvaneApplicationData();
std::string SpecialFolder_QuorinViewConfigurationsApplicationData();
std::string SpecialFolder_QuorinMeshAllUserApplicationData();
std::string SpecialFolder_Recovery();  // with a trailing "/", not created
std::string GetApplicationDataFolder();

}  // namespace rtl
