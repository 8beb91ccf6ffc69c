#pragma once
// The script global object of a script context ("Gobal" and "Qel" in scripts): option scripts collect each
// tool's command-line options and extra dependencies here, add files, lines, definitions and targets to the
// makefile, write small files, ask about the project and open the dialogs that fill an option.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classlib/interfaces.h"
#include "classlib/string_list.h"
#include "rtl/hash_string_list.h"
#include "rtl/workspace_interfaces.h"
#include "script/variant.h"

namespace toolchain {

class TEmbOptionsScriptor;
class TOptionVariable;
class TProject;
class TTool;
class TToolChain;

class TToolOption : public classlib::TObject {
  QL_DECLARE_CLASS(TToolOption)
 public:
  std::string CmdOption;
  std::string Exe;
  classlib::TStringList ExtraDep;

  // Appends the text, one blank before it when there is text already.
  void AddCmdOption(const std::string& value);
  // Appends the name unless it is listed already (case ignored).
  void AddDep(const std::string& value);
};

class TScriptGlobalVariable : public classlib::TObject {
  QL_DECLARE_CLASS(TScriptGlobalVariable)
 public:
  explicit TScriptGlobalVariable(TEmbOptionsScriptor* scriptor);
  ~TScriptGlobalVariable() override;

  TEmbOptionsScriptor* Scriptor;
  std::string CurrentToolId;  // the tool whose options the full evaluation is visiting
  classlib::TStringList AdditionalFilesForMake;
  classlib::TStringList AdditionalGeneratedFiles;
  classlib::TStringList ExtraDefs;
  classlib::TStringList ExtraLines;
  classlib::TStringList ExtraBuildTargets;
  std::string ObjSuffix;  // the toolchain's, unless a script set another

  // Forgets what a pass collected; the build targets, the object suffix and the tool suffixes stay.
  void Reset();

  // ---- the tool options ----
  // The tool's entry, made on first use.
  TToolOption* GetToolOption(const std::string& toolId);
  // The entry when there is one; nil otherwise.
  TToolOption* FindToolOption(const std::string& toolId) const;
  // Tool ids in the order their entries were made.
  void AddToolCmdOption(const std::string& value);
  void AddToolDependency(const std::string& value, const std::string& toolId);
  // The tool's collected options; for "CC" and "LK" the host's extra compiler or linker options go first.
  std::string GetToolCmdOption(const std::string& toolId);

  // ---- makefile additions ----
  // Appends the file unless it is a source file of the project or listed already (case ignored).
  void AddFileToMake(const std::string& value);
  void AddToMakeFile(const std::string& value);
  void AddLineToMakeFile(const std::string& value);
  // A relative name is taken in the project folder; the line is appended to that file's lines.
  void WriteToFile(const std::string& fileName, const std::string& content);
  void AddGeneratedFile(const std::string& fileName);
  void AddBuildTarget(const std::string& fileName);
  // The files named by WriteToFile, in order of first use, with their lines.
  std::vector<std::pair<std::string, const classlib::TStringList*>> FilesToWrite() const;
  // Saves every file of WriteToFile unless it holds that text already.
  void WriteFiles();

  // ---- the project ----
  std::string GetExtOption(const std::string& name) const;
  std::string ProjectName() const;
  std::string ProjectDir() const;
  std::string OutDir() const;
  // The build's include and library folders: the project's, or in a context that shows values not yet
  // stored, those its variables hold (both with the toolchain's own folders after them).
  std::string IncDir() const;
  std::string LibDir() const;
  std::string ProdDir() const;
  bool ProjContainsSuffix(const std::string& suffix) const;
  classlib::IPtr<rtl::IProject> Project() const;
  classlib::TStrings* ProjectFiles() const;
  void SetPrjTargetExt(const std::string& value);
  void AddPrjTargetExt(const std::string& value);
  void EnablePrjTargetExt(const std::string& value, bool enabled);
  // Relative names are taken in the project folder.
  void CreateNewDir(const std::string& dir);
  void CreateNewFile(const std::string& file);

  // ---- suffixes ----
  void SetObjSuffix(const std::string& value) { ObjSuffix = value; }
  // A tool's suffixes as this context sees them: the toolchain's, unless a script of this context set
  // others. The toolchain itself is shared by every project and is never changed.
  void SetToolSuffixSrc(const std::string& value, const std::string& toolId);
  void SetToolSuffixDest(const std::string& value, const std::string& toolId);
  std::string ToolSuffixSrc(const TTool& tool) const;
  std::string ToolSuffixDest(const TTool& tool) const;

  // ---- texts ----
  // The source split at the split character (delimited-text rules), each item as prefix + item + postfix,
  // joined by the join character (nothing between them when it is #0).
  static std::string SplitJoin(const std::string& source, char splitChar, char joinChar, const std::string& prefix,
                               const std::string& postfix);

  // ---- dialogs: each changes the variable only when the user accepts ----
  void FileOpenDialog(TOptionVariable* resultField);
  void FileListDialog(TOptionVariable* resultField);
  void PathListDialog(TOptionVariable* resultField);
  void DirectoryDialog(TOptionVariable* resultField);
  // The toolchain's file filters as caption "|" filter pairs joined by "|".
  std::string FileFilterText() const;

 private:
  std::string Folders(const char* id, classlib::TStringList TProject::*used, std::string TToolChain::*own) const;
  std::string InProjectFolder(const std::string& name) const;
  TTool* FindTool(const std::string& toolId) const;

  rtl::THashStringList FToolIndex{false};
  std::vector<std::pair<std::string, std::unique_ptr<TToolOption>>> FToolOptions;
  std::vector<std::pair<std::string, std::unique_ptr<classlib::TStringList>>> FFiles;
  std::map<const TTool*, std::string> FSuffixSrc, FSuffixDest;
};

}  // namespace toolchain
