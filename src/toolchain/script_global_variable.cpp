/*
 * Backs the object through which option scripts act on a build. Scripts add command-line options,
 * dependencies, extra makefile lines and file contents; these gather in memory until the caller
 * reads them or calls WriteFiles. Questions about folders, names and source files are answered
 * from the scriptor's project and toolchain, either of which may be absent, and the answer is then
 * empty or null or the request is ignored. Changes to target extensions go straight to the
 * project, while dialog results go into the option variable that asked. Reset empties the gathered
 * options and files, so results must be read before it.
 */
#include "toolchain/script_global_variable.h"

#include "classlib/file_sysutils.h"
#include "classlib/stream.h"
#include "classlib/sysutils.h"
#include "rtl/file_utils.h"
#include "toolchain/emb_options_scriptor.h"
#include "toolchain/project.h"
#include "toolchain/script_dialogs.h"
#include "toolchain/tool_chain.h"
#include "toolchain/toolchain_routines.h"

namespace toolchain {

using classlib::SameText;

QL_DEFINE_CLASS(TToolOption, classlib::TObject)
QL_DEFINE_CLASS(TScriptGlobalVariable, classlib::TObject)

void TToolOption::AddCmdOption(const std::string& value) {
  // The separator goes in only between values, so adding "-a" and then "-b" gives "-a -b" with no
  // leading blank.
  if (!CmdOption.empty()) CmdOption += ' ';
  CmdOption += value;
}

void TToolOption::AddDep(const std::string& value) {
  // Dependencies are compared without regard to case and the first spelling stays: after "Lib.a",
  // adding "lib.a" changes nothing.
  for (int i = 0; i < ExtraDep.Count(); ++i)
    if (SameText(ExtraDep[i], value)) return;
  ExtraDep.Add(value);
}

TScriptGlobalVariable::TScriptGlobalVariable(TEmbOptionsScriptor* scriptor) : Scriptor(scriptor) {
  // The object suffix is copied once from the toolchain; Reset does not restore it, so a value set
  // later outlasts a reset.
  if (Scriptor && Scriptor->Toolchain) ObjSuffix = Scriptor->Toolchain->ObjSuffix;
  Reset();
}

TScriptGlobalVariable::~TScriptGlobalVariable() = default;

void TScriptGlobalVariable::Reset() {
  CurrentToolId.clear();
  // The index holds plain pointers into FToolOptions, so both must be emptied together; an index
  // left filled would hand out freed objects. Pointers obtained from GetToolOption end here too.
  FToolIndex.Clear();
  FToolOptions.clear();
  FFiles.clear();
  AdditionalFilesForMake.Clear();
  AdditionalGeneratedFiles.Clear();
  ExtraDefs.Clear();
  ExtraLines.Clear();
}

// ---- the tool options ----

TToolOption* TScriptGlobalVariable::FindToolOption(const std::string& toolId) const {
  // Stays null when the id is not indexed. The downcast below holds because GetToolOption puts
  // nothing but TToolOption objects into the index.
  classlib::TObject* obj = nullptr;
  const_cast<rtl::THashStringList&>(FToolIndex).Find(toolId, obj);
  return static_cast<TToolOption*>(obj);
}

// Gives the tool's record, creating an empty one on first use, so callers need no null check.
// FToolOptions owns the records in order of creation and FToolIndex finds them by id.
TToolOption* TScriptGlobalVariable::GetToolOption(const std::string& toolId) {
  if (TToolOption* t = FindToolOption(toolId)) return t;
  // Each record is allocated on its own, so its address stays the same when the vector grows; the
  // pointers in the index rely on that.
  FToolOptions.emplace_back(toolId, std::make_unique<TToolOption>());
  TToolOption* t = FToolOptions.back().second.get();
  FToolIndex.AddObject(toolId, t);
  return t;
}

void TScriptGlobalVariable::AddToolCmdOption(const std::string& value) {
  // The option goes to whichever tool CurrentToolId names at this moment, so the id must be set
  // before the script runs. After Reset it is the empty id.
  GetToolOption(CurrentToolId)->AddCmdOption(value);
}

void TScriptGlobalVariable::AddToolDependency(const std::string& value, const std::string& toolId) {
  GetToolOption(toolId)->AddDep(value);
}

// Returns the options gathered for the tool; for "CC" and "LK" those of the host project's
// embedded stack are put in front. With "-x" from the stack and "-a -b" gathered, the result is
// "-x -a -b". The stored CmdOption is not changed, so repeated calls do not pile up the extra
// part. Asking for an unknown tool creates its empty record.
std::string TScriptGlobalVariable::GetToolCmdOption(const std::string& toolId) {
  std::string result = GetToolOption(toolId)->CmdOption;
  if (toolId != "CC" && toolId != "LK") return result;
  rtl::IProject* host = Scriptor && Scriptor->Project ? Scriptor->Project->GetHostProject() : nullptr;
  auto embedded = classlib::Supports<rtl::IEmbeddedProject>(host);
  if (!embedded) return result;
  classlib::IPtr<rtl::IEmbeddedStack> stack;
  classlib::OleCheck(embedded->DM_GetEmbeddedStack(stack));
  if (!stack) return result;
  std::string extra;
  classlib::OleCheck(toolId == "CC" ? stack->GetExtraCompilerOptions(extra) : stack->GetExtraLinkerOptions(extra));
  return extra.empty() ? result : extra + " " + result;
}

// ---- makefile additions ----

void TScriptGlobalVariable::AddFileToMake(const std::string& value) {
  for (int i = 0; i < AdditionalFilesForMake.Count(); ++i)
    if (SameText(AdditionalFilesForMake[i], value)) return;
  if (TProject* project = Scriptor ? Scriptor->Project : nullptr) {
    classlib::TStringList& sources = project->GetSourceFiles();
    for (int i = 0; i < sources.Count(); ++i)
      if (SameText(sources[i], value)) return;
  }
  AdditionalFilesForMake.Add(value);
}

void TScriptGlobalVariable::AddToMakeFile(const std::string& value) { ExtraDefs.Add(value); }

void TScriptGlobalVariable::AddLineToMakeFile(const std::string& value) { ExtraLines.Add(value); }

std::string TScriptGlobalVariable::InProjectFolder(const std::string& name) const {
  if (!rtl::IsPathRelative(name)) return name;
  std::string dir = ProjectDir();
  // ProjectDir already ends in a path separator, so plain joining is enough. Without a project
  // folder the name stays relative.
  return dir.empty() ? name : dir + name;
}

// Gathers content per file rather than writing at once. The name is resolved first, so a relative
// name and its full path inside the project folder reach the same entry; later calls append to it
// in call order.
void TScriptGlobalVariable::WriteToFile(const std::string& fileName, const std::string& content) {
  std::string name = InProjectFolder(fileName);
  for (auto& entry : FFiles)
    if (SameText(entry.first, name)) {
      entry.second->Add(content);
      return;
    }
  FFiles.emplace_back(name, std::make_unique<classlib::TStringList>());
  FFiles.back().second->Add(content);
}

void TScriptGlobalVariable::AddGeneratedFile(const std::string& fileName) {
  AdditionalGeneratedFiles.Add(classlib::Trim(fileName));
}

void TScriptGlobalVariable::AddBuildTarget(const std::string& fileName) { ExtraBuildTargets.Add(fileName); }

// The list pointers still belong to this object and are valid only until Reset or its destruction.
std::vector<std::pair<std::string, const classlib::TStringList*>> TScriptGlobalVariable::FilesToWrite() const {
  std::vector<std::pair<std::string, const classlib::TStringList*>> files;
  for (const auto& entry : FFiles) files.emplace_back(entry.first, entry.second.get());
  return files;
}

void TScriptGlobalVariable::WriteFiles() {
  for (const auto& entry : FFiles) SaveLinesIfChanged(*entry.second, entry.first);
}

// ---- the project ----

namespace {

// The text must be strictly longer than the suffix: "main.c" matches ".c", but a file named just
// ".c" does not.
bool EndsWithLonger(const std::string& text, const std::string& suffix) {
  return text.size() > suffix.size() && classlib::EndsText(suffix, text);
}

}  // namespace

std::string TScriptGlobalVariable::GetExtOption(const std::string& name) const {
  return Scriptor && Scriptor->Project ? Scriptor->Project->GetScriptVariable(name) : std::string();
}

std::string TScriptGlobalVariable::ProjectName() const {
  return Scriptor && Scriptor->Project ? Scriptor->Project->GetProjectName() : std::string();
}

std::string TScriptGlobalVariable::ProjectDir() const {
  return Scriptor && Scriptor->Project ? rtl::AddPathSeparator(Scriptor->Project->GetProjectDir()) : std::string();
}

std::string TScriptGlobalVariable::OutDir() const {
  return Scriptor && Scriptor->Project ? rtl::AddPathSeparator(Scriptor->Project->GetOutputDir()) : std::string();
}

std::string TScriptGlobalVariable::IncDir() const {
  // The project folder comes first, ahead of the listed folders, as a makefile macro and not as an
  // expanded path.
  return "$(PROJDIR);" + Folders("IncDir", &TProject::EffIncDirs, &TToolChain::IncDir);
}

std::string TScriptGlobalVariable::LibDir() const { return Folders("LibDir", &TProject::EffLibDirs, &TToolChain::LibDir); }

// Shared by IncDir and LibDir, which pass the project's list and the toolchain's own folders as
// member pointers. Normally the project's effective list is returned. When settings are to come
// from the variables and one named id exists, the list is built from that variable's current value
// instead, so a script sees an edit that is not yet stored.
std::string TScriptGlobalVariable::Folders(const char* id, classlib::TStringList TProject::*used,
                                           std::string TToolChain::*own) const {
  if (!Scriptor || !Scriptor->Project) return {};
  TOptionVariable* listed = Scriptor->SettingsFromVariables ? Scriptor->FindVariable(id) : nullptr;
  if (!listed || !Scriptor->Toolchain) return (Scriptor->Project->*used).DelimitedText();
  // The folders as the build will take them once the values are stored.
  classlib::TStringList folders;
  folders.SetDelimiter(';');
  SetFolderList(folders, VarText(listed->GetState()));
  // The toolchain's own folders are added after the user's list has been set.
  TProject::AddToolchainFolders(folders, Scriptor->Toolchain->*own);
  return folders.DelimitedText();
}

std::string TScriptGlobalVariable::ProdDir() const {
  return Scriptor && Scriptor->Project ? rtl::AddPathSeparator(Scriptor->Project->ProductDir) : std::string();
}

// For a document's options only that document's name counts; for global options one matching
// source file of the project is enough.
bool TScriptGlobalVariable::ProjContainsSuffix(const std::string& suffix) const {
  if (!Scriptor) return false;
  if (!Scriptor->IsGlobal) return EndsWithLonger(Scriptor->DocumentName, suffix);
  if (!Scriptor->Project) return false;
  classlib::TStringList& sources = Scriptor->Project->GetSourceFiles();
  for (int i = 0; i < sources.Count(); ++i)
    if (EndsWithLonger(sources[i], suffix)) return true;
  return false;
}

classlib::IPtr<rtl::IProject> TScriptGlobalVariable::Project() const {
  return classlib::IPtr<rtl::IProject>(Scriptor && Scriptor->Project ? Scriptor->Project->GetHostProject() : nullptr);
}

classlib::TStrings* TScriptGlobalVariable::ProjectFiles() const {
  // Hands out the project's own list, not a copy, so changes made through it reach the project.
  return Scriptor && Scriptor->Project ? &Scriptor->Project->GetSourceFiles() : nullptr;
}

namespace {

// Lets scripts give an extension with or without its dot: "hex" and ".hex" both become ".hex".
std::string Dotted(const std::string& ext) { return !ext.empty() && ext[0] == '.' ? ext : "." + ext; }

}  // namespace

void TScriptGlobalVariable::SetPrjTargetExt(const std::string& value) {
  if (!Scriptor || !Scriptor->Project) return;
  // Replaces whatever extensions were there, where AddPrjTargetExt extends the list.
  Scriptor->Project->TargetExtensions.Clear();
  Scriptor->Project->TargetExtensions.Add(Dotted(value));
}

void TScriptGlobalVariable::AddPrjTargetExt(const std::string& value) {
  if (Scriptor && Scriptor->Project) Scriptor->Project->TargetExtensions.Add(Dotted(value));
}

void TScriptGlobalVariable::EnablePrjTargetExt(const std::string& value, bool enabled) {
  if (Scriptor && Scriptor->Project) Scriptor->Project->EnableTargetExtension(value, enabled);
}

void TScriptGlobalVariable::CreateNewDir(const std::string& dir) {
  std::string path = InProjectFolder(dir);
  if (!classlib::DirectoryExists(path)) classlib::CreateDir(path);
}

void TScriptGlobalVariable::CreateNewFile(const std::string& file) {
  std::string path = InProjectFolder(file);
  // The existence check matters because fmCreate would empty an existing file. The temporary
  // stream closes at the end of the statement and leaves an empty file behind.
  if (!classlib::FileExists(path)) classlib::TFileStream(path, classlib::fmCreate);
}

// ---- suffixes ----

TTool* TScriptGlobalVariable::FindTool(const std::string& toolId) const {
  return Scriptor && Scriptor->Toolchain ? Scriptor->Toolchain->Tools->FindTool(toolId) : nullptr;
}

void TScriptGlobalVariable::SetToolSuffixSrc(const std::string& value, const std::string& toolId) {
  // The override is kept here under the tool's address and the tool itself stays unchanged;
  // ToolSuffixSrc prefers it over the tool's own suffix. An id the toolchain does not know is
  // ignored.
  if (TTool* tool = FindTool(toolId)) FSuffixSrc[tool] = value;
}

void TScriptGlobalVariable::SetToolSuffixDest(const std::string& value, const std::string& toolId) {
  if (TTool* tool = FindTool(toolId)) FSuffixDest[tool] = value;
}

std::string TScriptGlobalVariable::ToolSuffixSrc(const TTool& tool) const {
  auto it = FSuffixSrc.find(&tool);
  return it == FSuffixSrc.end() ? tool.SuffixSrc : it->second;
}

std::string TScriptGlobalVariable::ToolSuffixDest(const TTool& tool) const {
  auto it = FSuffixDest.find(&tool);
  return it == FSuffixDest.end() ? tool.SuffixDest : it->second;
}

// ---- texts ----

std::string TScriptGlobalVariable::SplitJoin(const std::string& source, char splitChar, char joinChar,
                                             const std::string& prefix, const std::string& postfix) {
  std::string result;
  std::vector<std::string> items = classlib::SplitDelimited(source, splitChar);
  for (size_t i = 0; i < items.size(); ++i) {
    // A zero joinChar means no separator at all. For example, "a;b" split at ';', joined with a
    // blank and prefixed with "-I" gives "-Ia -Ib".
    if (i > 0 && joinChar != '\0') result += joinChar;
    result += prefix + items[i] + postfix;
  }
  return result;
}

// ---- dialogs ----

std::string TScriptGlobalVariable::FileFilterText() const {
  // Builds caption and pattern pairs in the form OpenFile expects, such as "C
  // files|*.c|Headers|*.h".
  std::string text;
  if (!Scriptor || !Scriptor->Toolchain) return text;
  for (TFileFilter* f : Scriptor->Toolchain->FileFilters->Filters) {
    if (!text.empty()) text += '|';
    text += f->Caption + "|" + f->Filter;
  }
  return text;
}

void TScriptGlobalVariable::FileOpenDialog(TOptionVariable* resultField) {
  if (!resultField) return;
  std::string fileName;
  if (ScriptDialogs().OpenFile(ProjectDir(), FileFilterText(), fileName)) resultField->SetState(script::Variant(fileName));
}

void TScriptGlobalVariable::FileListDialog(TOptionVariable* resultField) {
  if (!resultField) return;
  // The list goes in with the option's current value and comes back edited; the option is set only
  // when the editor reports acceptance.
  std::string list = VarText(resultField->GetState());
  if (ScriptDialogs().EditFileList(FileFilterText(), Scriptor ? Scriptor->Project : nullptr, ProjectDir(), list))
    resultField->SetState(script::Variant(list));
}

void TScriptGlobalVariable::PathListDialog(TOptionVariable* resultField) {
  if (!resultField) return;
  std::string list = VarText(resultField->GetState());
  if (ScriptDialogs().EditPathList(Scriptor ? Scriptor->Project : nullptr, ProjectDir(), list))
    resultField->SetState(script::Variant(list));
}

void TScriptGlobalVariable::DirectoryDialog(TOptionVariable* resultField) {
  if (!resultField) return;
  std::string root = ProjectDir();
  std::string folder = VarText(resultField->GetState());
  if (!ScriptDialogs().SelectDirectory("Select Directory", root, folder)) return;
  // The separator is added before comparing because root carries one too; otherwise "/p" would not
  // equal "/p/".
  std::string chosen = rtl::AddPathSeparator(folder);
  if (SameText(chosen, root))
    resultField->SetState(script::Variant(""));
  else
    resultField->SetState(script::Variant(root.empty() ? chosen : rtl::AddPathSeparator(ExtractRelativePath(root, chosen))));
}

}  // namespace toolchain
