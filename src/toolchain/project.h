#pragma once
// The toolchain core's view of one embedded project of the host: the toolchain definitions of the product
// (shared through a process-wide cache), the current toolchain and device, the build settings and folder
// lists with their storage, the names of the project's files, the make macros, and the build listeners.

#include <memory>
#include <string>
#include <vector>

#include "classlib/interfaces.h"
#include "classlib/string_list.h"
#include "rtl/device_interfaces.h"
#include "rtl/workspace_interfaces.h"
#include "toolchain/load_save_options.h"
#include "toolchain/tool_chain.h"
#include "toolchain/toolchain_notification.h"

namespace zvt {
class TKnownStamps;
}

namespace toolchain {

class TEmbOptionsScriptor;

// The parsed definitions of the module: one entry per definition file path, its object the toolchain (owned
// by the list). Projects only refer to them. Created by Initialize, emptied by Finalize.
classlib::TStringList& ToolchainCache();
void FreeToolchainCache();

class TProject : public classlib::TObject {
  QL_DECLARE_CLASS(TProject)
 public:
  // A project over the host's project (nil: none), loading the definitions of the product folder and the
  // stored settings. `extraFiles`: files besides the host project's documents, separated by ';'.
  static std::unique_ptr<TProject> Create(rtl::IProject* hostProject, const std::string& productDir,
                                          const std::string& extraFiles);
  ~TProject() override;

  bool DryRun = false;                       // set by the manager's dry run, never cleared
  TEmbOptionsScriptor* ScriptContext = nullptr;  // owned; made by EnsureScriptContext
  rtl::IProject* HostProject = nullptr;      // not counted; nil for a stand-alone project
  TToolChain* CurrentToolchain = nullptr;
  classlib::TStringList LoadedToolchains;    // name -> toolchain, sorted, case ignored, first of a name kept
  classlib::IPtr<rtl::IOptionsStorage> StorageOverride;
  std::unique_ptr<TLoadSaveOptions> OptionStore;
  std::string DeviceName;
  bool MakeToolDialog = false;               // the make tool's own dialog is wanted
  TBuildSettings Settings;
  std::string OutputSubfolder;
  classlib::TStringList TargetExtensions;    // each beginning with "."
  classlib::TStringList SourceFiles;         // as GetSourceFiles last built it
  classlib::TStringList ExtraFiles;          // delimiter ';'
  classlib::TStringList MissingDocuments;    // documents with rules that are not there, as the makefile found
  // The stamps (as the make tool takes them) of the files the check of the makefile's generation scanned,
  // by whole name, when that check found the makefile standing; the executor's next run takes them, once,
  // so that the make tool's note need not stat them again. Nil otherwise.
  std::unique_ptr<zvt::TKnownStamps> ScannedFileStamps;
  // That check found a file it scans changed since the build before (its includes the same): that build's
  // targets are out of date, so the make tool's note cannot hold, and the executor's next run does not ask
  // it. Taken with the stamps.
  bool ScannedFilesChanged = false;
  void ForgetScannedFileStamps();
  bool MakefileDirty = false;
  bool FullRebuild = false;
  classlib::IPtr<ILSProject> Adapter;
  int LineWidth = 70;
  std::string ProductDir;
  classlib::IPtr<IStageCreatedListener> StageListener;
  std::vector<classlib::IPtr<classlib::IInterface>> BuildListeners;
  classlib::IPtr<rtl::IProcessFlowRunner> Session;  // the host's run of the current build command
  classlib::TStringList DisabledTargetExtensions;
  classlib::TStringList ScriptVariables;     // name=value lines
  classlib::TStringList EffBinDirs, EffIncDirs, EffLibDirs, EffSwPlatformDirs;  // delimiter ';'
  std::string ProjectNameOverride, OutputNameOverride;
  bool IncludeProjectDocuments = true;

  // ---- names and folders ----
  virtual std::string GetProjectFileName();
  virtual classlib::TStringList& GetSourceFiles();
  virtual std::string GetProjectDir();
  virtual std::string GetProjectName();
  virtual std::string GetMakefileName();
  virtual std::string GetMakefilePath();
  virtual std::string GetOutputName();
  std::string GetOutputDir();
  // The name (without folder and extension) that a source's outputs carry in the output folder: the source's
  // own, unless another source of the project gives the same one; then it is made unique (see the source).
  std::string GetOutputStem(const std::string& sourceFile);
  // Whether a tool of the current toolchain takes the file (its name ends in a tool's source suffix) or the
  // link does (the object suffix): only such a file writes outputs whose names may meet another's. True
  // without a current toolchain.
  bool MakesOutputs(const std::string& sourceFile) const;
  std::string GetObjectFileName(const std::string& sourceFile);
  std::string GetToolTargetFileName(const std::string& sourceFile, const std::string& toolId);
  std::string OutDirRelative(const std::string& fileName);
  // The same with the output folder given, for a caller that asks for many names at once.
  static std::string OutDirRelative(const std::string& fileName, const std::string& outputDir);
  std::string ProjRelative(const std::string& text);
  std::string FindInBinDirs(const std::string& fileName);
  std::string ExpandMacros(const std::string& text);

  // ---- toolchains ----
  virtual TToolChain* FindToolchain(const std::string& name);
  virtual TToolChain* FindToolchainByFile(TToolChain* including, const std::string& includeText);
  virtual bool AddToolchainFile(const std::string& path);
  virtual bool AddLoadedToolchain(const std::string& path);
  virtual bool LoadToolchainFile(const std::string& path);
  virtual void LoadToolchains();
  virtual void MergeIncludes();
  void SetProductDir(const std::string& dir);
  void SelectToolchain(const std::string& name);

  // ---- settings and storage ----
  virtual void Init();
  virtual void SetDefaults();
  virtual void LoadDefaultDirs();
  virtual void SaveOptions();
  virtual void LoadOptions();
  virtual classlib::IPtr<rtl::IOptionsStorage> GetOptionsStorage();
  virtual void SetOptionsStorage(rtl::IOptionsStorage* storage);
  void UpdateEffectiveDirs();
  // A toolchain's own folders (its folder list's text, relative to the product folder) after a list's, each
  // once.
  static void AddToolchainFolders(classlib::TStrings& list, const std::string& folders);
  // Any call marks the makefile for writing; only SetDefaults clears the mark.
  void MarkMakefileDirty(bool dirty);
  bool FileHasOptions(const std::string& fileName);
  std::string MakeRelativeToProject(const std::string& fileName);
  void CopyFileOptions(const std::string& sourceFile, const std::string& destFile);
  void DeleteFileOptions(const std::string& fileName);
  void RebaseFileOptions(const std::string& oldProjectPath, const std::string& newProjectPath);

  // ---- build settings from the option scripts (project_settings.cpp) ----
  // An option's default as text: its default script's value, or its default text. Unchanged without a
  // current toolchain, a context or such an option.
  void GetOptionDefault(const std::string& id, TEmbOptionsScriptor* context, std::string& text);
  // Whether the option's default selects it (a choice: whether its parent's default selects it). Unchanged
  // without such an option.
  void GetOptionDefaultBool(const std::string& id, TEmbOptionsScriptor* context, bool& value);
  // Whether a build setting's value stored among the project's option values is one that a build does not
  // use: the build reads its settings from their own sections. If so, `where` gets that section and the
  // setting's keys there, `used` the value the build uses.
  bool BuildSettingUnused(const std::string& id, const std::string& value, std::string& where, std::string& used) const;
  // The file's effective option values, with every build setting that differs from its default.
  void ReadFileOptions(const std::string& fileName, classlib::TStrings& ids, classlib::TStrings& values);
  // Stores the values; for the project file they also become the build settings. Marks the makefile and a
  // full rebuild, and tells the host that the options changed.
  void StoreFileOptions(const std::string& fileName, const classlib::TStrings& ids, const classlib::TStrings& values);
  void ApplyBuildOptions(const classlib::TStrings& ids, const classlib::TStrings& values);
  void EnsureScriptContext();
  void FreeScriptContext();
  // A tool's suffixes as the project's script context sees them (scripts may set their own).
  std::string ToolSuffixSrc(const TTool& tool) const;
  std::string ToolSuffixDest(const TTool& tool) const;

  // ---- what scripts and the makefile generator ask ----
  void EnableTargetExtension(const std::string& extension, bool enable);
  bool IsTargetExtensionEnabled(const std::string& extension) const;
  std::string GetScriptVariable(const std::string& name) const;
  rtl::IProject* GetHostProject() const { return HostProject; }

  // ---- build listeners ----
  virtual void AddListener(classlib::IInterface* listener);
  virtual void StageStarted(const std::string& stage, const std::string& file);
  virtual void StageEnded(const std::string& stage, const std::string& file);
  virtual void StageStatus(bool flag, const std::string& text1, const std::string& text2);
  virtual void StageProgress(bool flag, const std::string& text1, const std::string& text2);
  virtual void StageMessage(const std::string& kind, const std::string& text1, const std::string& text2);
  // Asks the listeners in order; True from the first that handles the request.
  virtual bool AskListeners(const std::string& request);

 protected:
  explicit TProject(rtl::IProject* hostProject);
  // The construction steps that may call virtual operations, run once the object is complete.
  void Open(const std::string& productDir, const std::string& extraFiles);

 private:
  template <class F>
  void ForEachListener(F&& call);
  void MergeIncludesOf(TToolChain& toolchain);
};

}  // namespace toolchain
