/*
 * Each finder builds a list of candidate folders and returns the first path that FindFileInFolder
 * confirms; an empty string means "not here" at every level, so the callers simply go on to the
 * next candidate. Xilinx and Altera start from an environment variable, Actel from registry keys
 * and an installation file, Lattice from the newest ini file in a folder. The registry helpers
 * read whichever key is open at that moment, so a key has to be opened before ReadText or
 * LastSubKey is called.
 */
#include "rtl/tool_locators.h"

#include <algorithm>
#include <vector>

#include "classlib/file_sysutils.h"
#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "platform/registry.h"
#include "rtl/folders.h"
#include "rtl/message_dialogs.h"
#include "rtl/string_utils.h"
#include "rtl/system_utils.h"
#include "rtl/wild_card.h"

namespace rtl {

namespace {

// The vendors' Windows folders and where their Linux installations keep the same tools.
struct TFolderCounterpart {
  const char* Windows;
  const char* Linux;
};
constexpr TFolderCounterpart kLinuxFolders[] = {
    {"bin/nt64", "bin/lin64"},
    {"bin/nt", "bin/lin"},
    {"bin64", "linux64"},
    {"bin", "linux"},
};

// Folders are compared as whole names, so "bin" does not match "bin/nt" and the order of the table
// has no effect. A folder without a counterpart gives null, which FindInToolFolders skips.
const char* LinuxCounterpart(const std::string& folder) {
  for (const auto& f : kLinuxFolders)
    if (folder == f.Windows) return f.Linux;
  return nullptr;
}

std::string Slashed(const std::string& path) { return classlib::IncludeTrailingPathDelimiter(path); }

// The folders below root as given, then their Linux counterparts.
std::string FindInToolFolders(const std::string& root, const std::vector<std::string>& folders,
                              const std::string& name) {
  // All the given names come before any counterpart: for bin/nt64 and bin/nt the order is
  // bin/nt64, bin/nt, bin/lin64, bin/lin.
  for (const auto& folder : folders) {
    std::string found = FindFileInFolder(root + "/" + folder + "/", name);
    if (!found.empty()) return found;
  }
  for (const auto& folder : folders)
    if (const char* linux = LinuxCounterpart(folder)) {
      std::string found = FindFileInFolder(root + "/" + linux + "/", name);
      if (!found.empty()) return found;
    }
  return {};
}

// Splits a complete path so that its file name gets the matching of FindFileInFolder; the folder
// part has to be spelled exactly.
std::string FindPath(const std::string& path) {
  return FindFileInFolder(classlib::ExtractFilePath(path), classlib::ExtractFileName(path));
}

std::string FindExact(const std::string& folder, const std::string& name) {
  // Without a name the path to test would be the folder itself.
  if (name.empty()) return {};
  std::string path = Slashed(folder) + name;
  if (classlib::FileExists(path)) return path;
  // The folder is listed only when the exact name is missing. If several files differ only in
  // case, the first one listed is taken.
  for (const auto& entry : classlib::ListFolder(folder))
    if (!(entry.Attr & classlib::faDirectory) && classlib::SameText(entry.Name, name)) return Slashed(folder) + entry.Name;
  return {};
}

// A string value of the open key; empty when missing or not a text.
std::string ReadText(const platform::TRegistry& reg, const std::string& name) {
  return reg.GetDataType(name) == platform::rdString ? reg.ReadString(name) : std::string();
}

// Natural order puts v10 after v9, where plain text order would put it before. The first name is
// taken without comparing, so the result is empty only when the key has no sub-keys or an empty
// name.
std::string LastSubKey(const platform::TRegistry& reg) {
  classlib::TStringList names;
  reg.GetKeyNames(names);
  std::string last;
  for (int i = 0; i < names.Count(); ++i)
    if (i == 0 || NaturalCompare(names[i], last, false) > 0) last = names[i];
  return last;
}

// The digit runs of a name, for comparing versions group by group as integers.
std::vector<std::string> DigitGroups(const std::string& name) {
  std::vector<std::string> groups;
  for (size_t i = 0; i < name.size();) {
    if (name[i] < '0' || name[i] > '9') {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
    std::string group = name.substr(start, i - start);
    // Drops leading zeros but keeps at least one digit: "007" becomes "7" and "000" becomes "0".
    // VersionAbove depends on this when it compares lengths.
    group.erase(0, std::min(group.find_first_not_of('0'), group.size() - 1));
    groups.push_back(group);
  }
  return groups;
}

// Groups stay text, so long digit runs cannot overflow. With no leading zeros a longer group is
// the larger number ("10" above "8"), and groups of equal length order as text just as they do as
// numbers. When all shared groups are equal, the name with more groups is higher: 8_0_1 is above
// 8_0.
bool VersionAbove(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i].size() != b[i].size()) return a[i].size() > b[i].size();
    if (a[i] != b[i]) return a[i] > b[i];
  }
  return a.size() > b.size();
}

// The leading backslash makes the path start at the root key whatever key is open, so one
// TRegistry can open these keys one after another. A bare name, as in FindACTELAdminPath, is
// relative to the open key.
const char* const kLiberoKey = "\\Software\\Actel\\Libero";
const char* const kDesignerKey = "\\Software\\Actel\\Designer";

}  // namespace

std::string FindFileInFolder(const std::string& Folder, const std::string& Name) {
  std::string found = FindExact(Folder, Name);
  // The length test keeps a bare ".exe" from being retried as an empty name.
  if (found.empty() && Name.size() > 4 && classlib::EndsText(".exe", Name))
    found = FindExact(Folder, Name.substr(0, Name.size() - 4));
  return found;
}

// ---------------------------------------------------------------- Xilinx and Altera

namespace {
// Below the folder named by the variable: the 64-bit folder first where the system runs 64-bit programs.
std::string FindVendorExecutable(const char* variable, const char* folder64, const char* folder,
                                 const std::string& toolName) {
  std::string root = classlib::ExcludeTrailingPathDelimiter(GetEnvVar(variable));
  // Any extension is replaced, so "par" and "par.exe" are both searched as "par.Exe"; the case
  // does not matter, and FindFileInFolder also tries plain "par".
  std::string name = classlib::ChangeFileExt(toolName, ".Exe");
  if (Under64bitOS()) return FindInToolFolders(root, {folder64, folder}, name);
  return FindInToolFolders(root, {folder}, name);
}
}  // namespace

namespace {
// Builds the text for a "not found" message, ending for example in "(XILINX=/opt/x)" or "(XILINX
// is not set)". A variable that is set but empty reads as not set.
std::string VariablePlace(const char* variable, const char* folders) {
  const std::string value = GetEnvVar(variable);
  return std::string("in $") + variable + "/" + folders + " (" + variable +
         (value.empty() ? std::string(" is not set") : "=" + value) + ")";
}
}  // namespace

// These lists are written by hand and repeat the folders passed to FindVendorExecutable plus their
// kLinuxFolders counterparts; a change there has to be made here too.
std::string XilinxToolsPlace() { return VariablePlace("XILINX", "bin/nt64, bin/nt, bin/lin64 or bin/lin"); }
std::string AlteraToolsPlace() { return VariablePlace("QUARTUS_ROOTDIR", "bin64, bin, linux64 or linux"); }
std::string ACTELToolsPlace() {
  return std::string("in the folders named by the registry keys HKEY_LOCAL_MACHINE") + kLiberoKey +
         " and HKEY_LOCAL_MACHINE" + kDesignerKey + " (\"Designer Path\", \"Path\"), or in qhost's System folder";
}

std::string FindXilinxExecutable(const std::string& ToolName) {
  return FindVendorExecutable("XILINX", "bin/nt64", "bin/nt", ToolName);
}

std::string FindXilinxSPICoreFile(const std::string& TargetFamilyName, const std::string& TargetFileName) {
  std::string root = classlib::ExcludeTrailingPathDelimiter(GetEnvVar("XILINX"));
  // The data folder is tried only as named; Linux counterparts apply to the tool folders alone.
  std::string found = FindFileInFolder(root + "/" + TargetFamilyName + "/data/", TargetFileName);
  if (found.empty()) ShowError("Failed To Find SPI Core File\r\r      " + TargetFileName);
  return found;
}

std::string FindAlteraExecutable(const std::string& ToolName) {
  return FindVendorExecutable("QUARTUS_ROOTDIR", "bin64", "bin", ToolName);
}

// ---------------------------------------------------------------- Actel

TActelInstallManager::TActelInstallManager(const std::string& AToolName)
    : FToolName(AToolName), FRegistry(std::make_unique<platform::TRegistry>(platform::HKEY_LOCAL_MACHINE)) {
  // The version is read once here and used by both later searches; it stays empty when the Libero
  // key is missing or has no sub-keys.
  if (FRegistry->OpenKeyReadOnly(kLiberoKey)) FLiberoVersion = LastSubKey(*FRegistry);
  FRegistry->CloseKey();
}

// Defined here because the header only forward-declares TRegistry, and unique_ptr needs the
// complete type to delete it.
TActelInstallManager::~TActelInstallManager() = default;

// Each source is asked only while nothing has been found, so the order sets the priority: the
// System folder, the Libero key, the Designer key, then install.def.
std::string TActelInstallManager::FindFullPath() {
  std::string exe = FToolName + ".exe";
  std::string found = FindFileInFolder(SpecialFolder_QuorinSystem(), exe);  // a copy there wins
  if (found.empty()) found = SearchRegistry(kLiberoKey);
  if (found.empty()) found = SearchRegistry(kDesignerKey);
  if (found.empty()) found = SearchInstallDef();
  return found;
}

std::string TActelInstallManager::SearchRegistry(const std::string& RootKey) {
  platform::TRegistry& reg = *FRegistry;
  if (!reg.OpenKeyReadOnly(RootKey)) return {};
  std::string exe = FToolName + ".exe";
  // The Libero version also selects the sub-key below the Designer root. Without a version the
  // values are read from the root key itself.
  std::string versionKey = FLiberoVersion.empty() ? RootKey : RootKey + "\\" + FLiberoVersion;
  if (!FLiberoVersion.empty() && reg.OpenKeyReadOnly(versionKey)) {
    classlib::TStringList names;
    reg.GetKeyNames(names);
    std::string sub;
    // A sub-key named after the tool is preferred to the general "Designer" one. Its Path is taken
    // as the folder holding the program, so no "bin/" is added here.
    if (names.IndexOf(FToolName) >= 0)
      sub = FToolName;
    else if (names.IndexOf("Designer") >= 0)
      sub = "Designer";
    if (!sub.empty() && reg.OpenKeyReadOnly(versionKey + "\\" + sub)) {
      std::string found = FindFileInFolder(Slashed(ReadText(reg, "Path")), exe);
      if (!found.empty()) return found;
    }
  }
  // The sub-key may be the open one by now, so the version key is opened again before its values
  // are read. These name an installation folder, with the program in "bin/" below it.
  if (!reg.OpenKeyReadOnly(versionKey)) return {};
  for (const char* value : {"Designer Path", "Path"}) {
    std::string found = FindFileInFolder(Slashed(ReadText(reg, value)) + "bin/", exe);
    if (!found.empty()) return found;
  }
  return {};
}

std::string TActelInstallManager::SearchInstallDef() {
  platform::TRegistry& reg = *FRegistry;
  if (!reg.OpenKeyReadOnly(kLiberoKey)) return {};
  if (!reg.OpenKeyReadOnly(std::string(kLiberoKey) + "\\" + FLiberoVersion + "\\Designer")) return {};
  // The file lies in a data folder beside the Designer folder: a Path of /opt/actel/designer gives
  // /opt/actel/designer/../data/install.def.
  std::string installDef = Slashed(ReadText(reg, "Path")) + "../data/install.def";
  if (!classlib::FileExists(installDef)) return {};
  classlib::TStringList lines;
  lines.LoadFromFile(installDef);
  for (int i = 0; i < lines.Count(); ++i) {
    // The upper-case copy serves only to recognise the line; the folder is cut from the original,
    // because case matters in Linux paths.
    std::string upper = classlib::UpperCase(lines[i]);
    if (upper.find("IDE_SITE_DESIGNER_LOC") == std::string::npos &&
        upper.find("IDE_SITE_SYNPLIFY_LOC") == std::string::npos)
      continue;
    const std::string& line = lines[i];
    size_t open = line.find('\'');
    if (open == std::string::npos) continue;
    size_t close = line.find('\'', open + 1);
    if (close == std::string::npos) continue;
    // The folder is the text between the first two single quotes, where backslashes are written
    // doubled: C:\\Actel becomes C:\Actel.
    std::string folder = classlib::StringReplace(line.substr(open + 1, close - open - 1), "\\\\", "\\",
                                                 classlib::rfReplaceAll);
    std::string found = FindFileInFolder(Slashed(folder), FToolName + ".exe");
    if (!found.empty()) return found;
  }
  return {};
}

std::string FindACTELExecutable(const std::string& ToolName) { return TActelInstallManager(ToolName).FindFullPath(); }

std::string FindACTELAdminPath() {
  platform::TRegistry reg(platform::HKEY_LOCAL_MACHINE);
  // The Designer key is opened only when the Libero key cannot be, and whichever opened supplies
  // the last sub-key below.
  if (!reg.OpenKeyReadOnly(kLiberoKey) && !reg.OpenKeyReadOnly(kDesignerKey)) return {};
  std::string last = LastSubKey(reg);
  if (last.empty() || !reg.OpenKeyReadOnly(last)) return {};
  std::string result;
  std::string designerPath = ReadText(reg, "Designer Path");
  if (!designerPath.empty()) {
    result = Slashed(designerPath) + "adm/";
  } else {
    std::string path = ReadText(reg, "Path");
    result = Slashed(path) + "adm/";
    // "Designer Path" already points at the Designer folder, while "Path" may point one level
    // above it, hence the second try. The check at the end covers every branch.
    if (!classlib::DirectoryExists(result)) result = Slashed(path) + "Designer/adm/";
  }
  return classlib::DirectoryExists(result) ? result : std::string();
}

// ---------------------------------------------------------------- Lattice

double ExtractVersionFromLatticeIniFileName(const std::string& TargetFileName) {
  // For lsc_8_0_1.ini the sum is 8 + 0 * 0.1 + 1 * 0.01 = 8.01. Digits count singly, so
  // lsc_10_0.ini gives 1; ReadLatticeIniValue orders files by DigitGroups instead.
  double version = 0, scale = 1;
  for (char c : TargetFileName)
    if (c >= '0' && c <= '9') {
      version += (c - '0') * scale;
      scale /= 10;
    }
  return version;
}

std::string ReadLatticeIniValue(const std::string& Key) {
  std::string folder = GetEnvVar("LSC_INI_PATH");
  if (folder.empty()) return {};
  std::string best;
  std::vector<std::string> bestVersion;
  for (const auto& entry : classlib::ListFolder(folder)) {
    if ((entry.Attr & classlib::faDirectory) || !CheckAgainstWildCard("lsc_*.ini", entry.Name)) continue;
    std::vector<std::string> version = DigitGroups(entry.Name);
    // The first match is taken even when its name has no digits. Equal versions do not replace it,
    // so the one listed first stays.
    if (best.empty() || VersionAbove(version, bestVersion)) {
      best = entry.Name;
      bestVersion = version;
    }
  }
  if (best.empty()) return {};
  std::string file = Slashed(folder) + best;
  if (!classlib::FileExists(file)) return {};
  classlib::TStringList lines;
  lines.LoadFromFile(file);
  // The "=" keeps "Bin" from matching a line with "FPGABinPath=". The position found in the
  // upper-case copy is used on the original line, so the value keeps its case; it is returned
  // untrimmed.
  std::string wanted = classlib::UpperCase(Key + "=");
  for (int i = 0; i < lines.Count(); ++i) {
    size_t at = classlib::UpperCase(lines[i]).find(wanted);
    if (at != std::string::npos) return lines[i].substr(at + wanted.size());
  }
  return {};
}

std::string FindLatticeExecutable(const std::string& ToolName) {
  // All four values are read before the first test, and each read searches the ini folder again.
  // The order of the array is the order of preference.
  const std::string candidates[] = {
      Slashed(ReadLatticeIniValue("FPGABinPath")) + ToolName,
      Slashed(ReadLatticeIniValue("Bin")) + ToolName,
      Slashed(ReadLatticeIniValue("ispVM")) + ToolName,
      Slashed(ReadLatticeIniValue("SynplifyPath")) + "bin/" + ToolName,
  };
  for (const auto& candidate : candidates) {
    std::string found = FindPath(classlib::ChangeFileExt(candidate, ".exe"));
    if (!found.empty()) return found;
  }
  return {};
}

}  // namespace rtl
