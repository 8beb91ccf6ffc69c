#pragma once
// Every value the toolchain core keeps for an embedded project lives in the host project's option storage:
// the chosen toolchain and device, the build settings, the folder lists, the option values of the project
// and of each file that has options of its own, and the list of those files. TLoadSaveOptions is the one
// class that reads and writes those sections; it sees its project only through ILSProject.

#include <string>
#include <string_view>
#include <vector>

#include "classlib/interfaces.h"
#include "classlib/string_list.h"
#include "rtl/workspace_interfaces.h"

namespace toolchain {

class TToolChain;

// What the store needs of its project. Internal to the module: no status codes.
class ILSProject : public classlib::IInterface {
 public:
  QL_INTERFACE_ID("{D7435CE5-7C8D-4B46-9A5B-8F2265A1F692}")
  virtual classlib::IPtr<rtl::IOptionsStorage> GetOptionsStorage() = 0;  // may be nil
  virtual std::string GetProjectFileName() = 0;
  virtual TToolChain* GetToolchain() = 0;
  virtual classlib::TStringList* GetToolchains() = 0;
  virtual void SetToolchain(TToolChain* toolchain) = 0;
};

// The build settings of a project, with their defaults.
struct TBuildSettings {
  TBuildSettings();
  void SetDefaults();

  bool KeepTmpFiles = false;
  bool UseMakeOptions = false;
  std::string MakeOptions;
  bool StopAfterError = true;
  bool SilentMode = true;
  bool AbsolutePathNames = false;
  bool UserMakefile = false;
  std::string UserMakefileName;
  std::string OutputDir;
  // The folders as the user keeps them; delimiter ';'.
  classlib::TStringList BinDirs, IncDirs, LibDirs, SwPlatformDirs;
  bool SwPlatformDefault = true;
};

// A folder list's text and its folders, by the one rule that every reader and writer of such a list keeps
// (the windows, the build settings, the product's scripts): ";" separates folders; blanks around a folder are
// no part of it, blanks inside it are; a folder in double quotes loses them ("" inside stands for one double
// quote) and may hold a ";"; an empty item names no folder.
std::vector<std::string> FolderListItems(std::string_view text);
// Folders joined so that FolderListItems gives them back: ";" between them, in double quotes only those that
// hold a ";" or a double quote or begin or end with a blank.
std::string FolderListText(const std::vector<std::string>& folders);
// The same for a string list, whose items are the folders.
void SetFolderList(classlib::TStrings& list, std::string_view text);
std::vector<std::string> FolderListItems(const classlib::TStrings& list);
std::string FolderListText(const classlib::TStrings& list);

extern const char* const kTccVersion;  // "1.0"
// The sections of the build settings and of the folder lists, before the group suffix.
extern const char* const kSettingsSection;     // "KYV"
extern const char* const kDirectoriesSection;  // "Directories"

class TLoadSaveOptions : public classlib::TObject {
  QL_DECLARE_CLASS(TLoadSaveOptions)
 public:
  // Re-expresses the stored file list against the current project file, then checks the stored version.
  explicit TLoadSaveOptions(ILSProject* project);

  std::string SectionName(const std::string& name) const;
  std::string GetOptionSection(const std::string& fileName) const;
  bool IsProjectFile(const std::string& fileName) const;
  std::string RelativeName(const std::string& fileName, const std::string& baseFileName = {}) const;

  void ReadSection(const std::string& section, classlib::TStrings& ids, classlib::TStrings& values) const;
  // The file's effective values: the project's, with the file's own on top (file entries last).
  void ReadOptions(const std::string& fileName, classlib::TStrings& ids, classlib::TStrings& values) const;
  void WriteOptions(const std::string& fileName, const classlib::TStrings& ids, const classlib::TStrings& values);
  bool FileHasOptions(const std::string& fileName) const;

  void ReadBuildOptions(TBuildSettings& settings) const;
  void ReadDirectories(classlib::TStrings& binDirs, classlib::TStrings& incDirs, classlib::TStrings& libDirs) const;
  void ReadToolchainSelection(std::string& toolchainName, std::string& deviceName) const;
  // The toolchain name (and device) stored in the settings section of a toolchain group; false, and
  // nothing read, when it holds no toolchain name.
  bool ReadToolchainSelectionOfGroup(const std::string& group, std::string& toolchainName,
                                     std::string& deviceName) const;
  void WriteBuildOptions(const TBuildSettings& settings, const std::string& toolchainName,
                         const std::string& deviceName);

  void CopyFileOptions(const std::string& sourceFile, const std::string& destFile);
  void DeleteFileOptions(const std::string& fileName);
  void RebaseFileOptions(const std::string& oldProjectPath, const std::string& newProjectPath);
  void UpdateFileList(const std::string& fileName);

  // Single values of the "KYV" section, and of any section.
  std::string ReadString(const std::string& key, const std::string& def) const;
  void WriteString(const std::string& key, const std::string& value);
  bool ReadBool(const std::string& key, bool current) const;
  void WriteBool(const std::string& key, bool value);
  std::string ReadValue(const std::string& section, const std::string& key, const std::string& def) const;
  void WriteValue(const std::string& section, const std::string& key, const std::string& value);
  void CopySection(const std::string& sourceSection, const std::string& destSection);

 private:
  classlib::IPtr<rtl::IOptionsStorage> Storage() const;
  std::string FileSection(const std::string& relativeName) const;
  std::vector<std::string> ReadFileList() const;
  void WriteFileList(const std::vector<std::string>& items);
  void CheckVersion();

  classlib::IPtr<ILSProject> FProject;
};

}  // namespace toolchain
