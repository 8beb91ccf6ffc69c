/*
 * Holds a workspace in memory and answers interface calls about it: projects with their documents
 * and options, a message list and lines of output. A project is built from a TProjectFile, changed
 * through its DM_ calls, and turned back into one by ToFile when Save or SaveChanges writes it.
 * Unsaved edits are tracked by two flags, one in the project and one in its option storage, and
 * both saves clear them together. The workspace lends its running count of output lines to the
 * messages manager, so that each message records how many lines came before it.
 */
#include "host/stub/workspace.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <unordered_set>

#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "rtl/parameter_list.h"

namespace host {

using classlib::E_INVALIDARG;
using classlib::S_OK;
using classlib::SafeCall;

namespace {

std::string FileNameOf(const std::string& Path) { return classlib::ExtractFileName(Path); }

// Shared index lookup for lists of interface pointers. Result is nulled before the range check, so
// a caller that ignores the error holds null and not an old object. With two items, indexes 0 and
// 1 succeed while -1 and 2 give E_INVALIDARG.
template <class T, class I>
HRESULT Item(const std::vector<IPtr<T>>& Items, int32_t Index, IPtr<I>& Result) {
  Result = nullptr;
  if (Index < 0 || Index >= static_cast<int32_t>(Items.size())) return E_INVALIDARG;
  Result = Items[static_cast<size_t>(Index)].Get();
  return S_OK;
}

}  // namespace

// ---- TOptionStorage ----

HRESULT TOptionStorage::AddExternalParameter(const std::string& ASection, const std::string& AName,
                                             const std::string& AValue) {
  // Marks the storage modified even when the value was already the same; ModifyExternalParameter
  // is the call that compares first.
  return SafeCall([&] {
    FSections.Set(ASection, AName, AValue);
    FModified = true;
  });
}

HRESULT TOptionStorage::ClearExternalParameters(const std::string& ASection) {
  return SafeCall([&] {
    // Only a section that was really erased counts as a change, so clearing an absent one does not
    // make the project look edited.
    if (FSections.Erase(ASection)) FModified = true;
  });
}

HRESULT TOptionStorage::GetExternalParameterValue(const std::string& ASection, const std::string& AName,
                                                  const std::string& DefaultValue, std::string& Result) {
  // A key that exists with an empty value yields that empty value; the default is used only when
  // Value returns null.
  const std::string* value = FSections.Value(ASection, AName);
  Result = value ? *value : DefaultValue;
  return S_OK;
}

HRESULT TOptionStorage::DeleteExternalParameter(const std::string& ASection, const std::string& AName) {
  if (FSections.Delete(ASection, AName)) FModified = true;
  return S_OK;
}

// Writes the section as one name=value line per key, in stored order, with both sides escaped. An
// absent section gives empty text and S_OK, the same as a section without keys; SectionExists
// tells the two apart.
HRESULT TOptionStorage::GetSectionText(const std::string& ASection, std::string& Result) {
  Result.clear();
  return SafeCall([&] {
    if (const TOptionSection* section = FSections.Find(ASection))
      for (const auto& key : section->Keys)
        Result += EscapeProjectText(key.Name) + "=" + EscapeProjectText(key.Value) + "\n";
  });
}

HRESULT TOptionStorage::SectionExists(const std::string& ASection, bool& Result) {
  Result = FSections.Find(ASection) != nullptr;
  return S_OK;
}

HRESULT TOptionStorage::GetFileName(std::string& Result) {
  Result = FFileName;
  return S_OK;
}

HRESULT TOptionStorage::BeginUpdate() {
  ++FUpdateCount;
  return S_OK;
}

HRESULT TOptionStorage::EndUpdate() {
  // An EndUpdate without its BeginUpdate is ignored, so the count never drops below zero and a
  // later pair still balances.
  if (FUpdateCount > 0) --FUpdateCount;
  return S_OK;
}

HRESULT TOptionStorage::ModifyExternalParameter(const std::string& ASection, const std::string& AName,
                                                const std::string& ANewValue) {
  return SafeCall([&] {
    const std::string* value = FSections.Value(ASection, AName);
    // Writing the value that is already there leaves the modified flag alone. A missing key has no
    // value to compare, so it falls through and is added, even when the new value is empty.
    if (value && *value == ANewValue) return;
    FSections.Set(ASection, AName, ANewValue);
    FModified = true;
  });
}

HRESULT TOptionStorage::GetParameterLine(const std::string& ASection, const std::string& AName, int32_t& Result) {
  // 0 is the answer when either the section or the key is absent; the call still succeeds.
  Result = 0;
  if (const TOptionSection* section = FSections.Find(ASection))
    if (const TOptionKey* key = section->Key(AName)) Result = key->Line;
  return S_OK;
}

// ---- TDocument ----

HRESULT TDocument::DM_FullPath(std::string& Result) {
  Result = FFullPath;
  return S_OK;
}
HRESULT TDocument::DM_FileName(std::string& Result) {
  Result = FileNameOf(FFullPath);
  return S_OK;
}
HRESULT TDocument::DM_DocumentIsLoaded(bool& Result) {
  Result = false;
  return S_OK;
}
// Tells only whether the file exists on disk. Nothing is read and no state changes, so
// DM_DocumentIsLoaded goes on answering false after a true result here.
HRESULT TDocument::DM_LoadDocument(bool& Result) {
  Result = classlib::FileExists(FFullPath);
  return S_OK;
}
HRESULT TDocument::DM_DocumentKind(std::string& Result) {
  Result = FKind;
  return S_OK;
}
HRESULT TDocument::DM_Project(IPtr<IProject>& Result) {
  Result = static_cast<IEmbeddedProject*>(FProject);
  return S_OK;
}
HRESULT TDocument::DM_IsPhysicalDocument(bool& Result) {
  Result = false;
  return S_OK;
}
HRESULT TDocument::DM_PhysicalInstancePath(std::string& Result) {
  Result.clear();
  return S_OK;
}
HRESULT TDocument::DM_ParameterCount(int32_t& Result) {
  Result = 0;
  return S_OK;
}

// ---- TProject ----

TProject::TProject(std::string FullPath, const TProjectFile& File)
    : TProject(FullPath, File, ResolveProjectPaths(FullPath, File.Documents)) {}

// Takes document paths that are already resolved, which lets Load pass on the ones it got from
// OpenProjectFile. The storage is built from FFullPath because the parameter has been moved from
// by then, so FFullPath has to stay declared ahead of FStorage in the class.
TProject::TProject(std::string FullPath, const TProjectFile& File, const std::vector<std::string>& DocumentPaths)
    : FFullPath(std::move(FullPath)),
      FProductDir(File.ProductDir),
      FVariables(File.Variables),
      FOutputPath(File.OutputPath),
      FFlow(File.Flow),
      FOpened(File),
      FHad(File.Had),
      FStorage(classlib::MakeInterfaced<TOptionStorage>(FFullPath, File.Options)) {
  const std::vector<std::string>& paths = DocumentPaths;
  // A document listed twice is one document (the file's reader warns of it): looked for in sorted order.
  std::vector<std::string_view> sorted(paths.begin(), paths.end());
  // Sorting brings equal paths side by side, so one pass over neighbours finds any repeat. The
  // views point into DocumentPaths, which outlives them, and the original order is left untouched
  // for the loop below.
  std::sort(sorted.begin(), sorted.end());
  const bool repeats = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
  std::unordered_set<std::string_view> listed;
  // Without repeats the set is never touched. With a, b, a the sorted views are a, a, b, so
  // repeats is true; the third insert then fails and the documents become a, b, in the order of
  // their first listing.
  for (const std::string& path : paths)
    if (!repeats || listed.insert(path).second) AddDocument(path);
  // AddDocument raised the flag for each document listed, yet a project just built from its file
  // has no edits.
  FModified = false;
}

// Documents are reference counted and may still be held elsewhere, while they were given this
// project as a plain pointer. Each is detached here so that it does not keep pointing at a
// destroyed project.
TProject::~TProject() {
  for (auto& document : FDocuments) document->DetachProject();
}

IPtr<TProject> TProject::Load(const std::string& FileName) {
  TOpenedProjectFile opened = OpenProjectFile(FileName);
  auto project = classlib::MakeInterfaced<TProject>(std::move(opened.FullPath), opened.File, opened.Documents);
  project->FWarnings = std::move(opened.Warnings);
  return project;
}

// Builds the file form from the current state; neither the disk nor the modified flags are
// touched. The toolchain and device names are not part of it.
TProjectFile TProject::ToFile() const {
  TProjectFile file;
  file.ProductDir = FProductDir;
  file.Variables = FVariables;
  file.OutputPath = FOutputPath;
  file.Flow = FFlow;
  file.Had = FHad;
  std::filesystem::path folder = std::filesystem::path(FFullPath).parent_path();
  // Documents are kept by full path but written relative to the project's folder. For a project
  // /w/p/a.qprj, the document /w/src/x.c is written as ../src/x.c. The step is purely textual, so
  // the files need not exist.
  for (const auto& document : FDocuments)
    file.Documents.push_back(std::filesystem::path(document->FullPath()).lexically_relative(folder).string());
  file.Options = FStorage->Sections();
  return file;
}

void TProject::Save() {
  TProjectFile file = ToFile();
  // Writing comes first: if it throws, FOpened and both modified flags keep their values and the
  // edits still count as unsaved.
  SaveProjectFile(file, FFullPath);
  FOpened = std::move(file);
  FStorage->SetModified(false);
  FModified = false;
}

// Passes Since, the current state and FOpened to SaveProjectChanges. When that returns false, the
// flags stay set and false is passed on to the caller.
bool TProject::SaveChanges(const TProjectFile& Since) {
  if (!SaveProjectChanges(Since, ToFile(), FOpened, FFullPath)) return false;
  // Read back from disk and not taken from ToFile, so that FOpened matches what the file now
  // holds.
  FOpened = LoadProjectFile(FFullPath);
  FStorage->SetModified(false);
  FModified = false;
  return true;
}

std::string TProject::Name() const { return std::filesystem::path(FFullPath).stem().string(); }

std::string TProject::ResolvedProductDir() const { return ResolveProjectPath(FFullPath, FProductDir); }

// Resolves the wanted path against the project file before comparing, so relative and full
// spellings can find the same document. The comparison itself is exact. Returns -1 when there is
// no match, which callers must test before indexing.
int TProject::FindDocument(const std::string& Path) const {
  std::string wanted = ResolveProjectPath(FFullPath, Path);
  for (size_t i = 0; i < FDocuments.size(); ++i)
    if (FDocuments[i]->FullPath() == wanted) return static_cast<int>(i);
  return -1;
}

// Expects a resolved full path and does not look for duplicates. A path stored unresolved might
// never equal what FindDocument searches for, and a second copy would stay hidden behind the
// first, so callers resolve and check beforehand.
IPtr<TDocument> TProject::AddDocument(const std::string& FullPath) {
  auto document = classlib::MakeInterfaced<TDocument>(FullPath, TWorkspace::DocumentKindOfPath(FullPath), this);
  FDocuments.push_back(document);
  FModified = true;
  return document;
}

HRESULT TProject::DM_ParameterCount(int32_t& Result) {
  Result = 0;
  return S_OK;
}
HRESULT TProject::DM_ProjectVariantCount(int32_t& Result) {
  Result = 0;
  return S_OK;
}
HRESULT TProject::DM_LogicalDocuments(int32_t Index, IPtr<IDocument>& Result) {
  return Item(FDocuments, Index, Result);
}
// The physical count is always 0, so every index is out of range; generated documents follow the
// same rule.
HRESULT TProject::DM_PhysicalDocuments(int32_t Index, IPtr<IDocument>& Result) {
  Result = nullptr;
  (void)Index;
  return E_INVALIDARG;
}
HRESULT TProject::DM_GeneratedDocuments(int32_t Index, IPtr<IDocument>& Result) {
  Result = nullptr;
  (void)Index;
  return E_INVALIDARG;
}
HRESULT TProject::DM_LogicalDocumentCount(int32_t& Result) {
  Result = static_cast<int32_t>(FDocuments.size());
  return S_OK;
}
HRESULT TProject::DM_PhysicalDocumentCount(int32_t& Result) {
  Result = 0;
  return S_OK;
}
HRESULT TProject::DM_GeneratedDocumentCount(int32_t& Result) {
  Result = 0;
  return S_OK;
}
HRESULT TProject::DM_IndexOfSourceDocument(const std::string& Filename, int32_t& Result) {
  Result = FindDocument(Filename);
  return S_OK;
}
HRESULT TProject::DM_AddSourceDocument(const std::string& Filename) {
  return SafeCall([&] {
    // Adding a document that is already listed succeeds without a change. The path is resolved
    // here as well, since FindDocument keeps its resolved form to itself.
    if (FindDocument(Filename) < 0) AddDocument(ResolveProjectPath(FFullPath, Filename));
  });
}
HRESULT TProject::DM_RemoveSourceDocument(const std::string& Filename) {
  return SafeCall([&] {
    int index = FindDocument(Filename);
    if (index < 0) return;
    // Detached while the list still holds it, because erasing may drop the last reference. Anyone
    // else holding the document keeps an object that is no longer tied to this project.
    FDocuments[static_cast<size_t>(index)]->DetachProject();
    FDocuments.erase(FDocuments.begin() + index);
    FModified = true;
  });
}
HRESULT TProject::DM_ProjectFullPath(std::string& Result) {
  Result = FFullPath;
  return S_OK;
}
HRESULT TProject::DM_ProjectFileName(std::string& Result) {
  Result = FileNameOf(FFullPath);
  return S_OK;
}
HRESULT TProject::DM_GetDocumentFromPath(const std::string& DocumentPath, IPtr<IDocument>& Result) {
  int index = FindDocument(DocumentPath);
  // An unknown path is not an error: the result is null with S_OK, and
  // TWorkspace::DM_GetDocumentFromPath relies on this to go on to the next project.
  Result = index < 0 ? nullptr : FDocuments[static_cast<size_t>(index)].Get();
  return S_OK;
}
HRESULT TProject::DM_UserID(std::string& Result) {
  Result = Name();
  return S_OK;
}
HRESULT TProject::DM_InitializeOutputPath(const std::string& /*AnOutputType*/, std::string& Result) {
  Result = FOutputPath;
  return S_OK;
}
HRESULT TProject::DM_SetOutputPath(const std::string& AnOutputPath) {
  // Compared before the assignment, as afterwards the two would always be equal. Setting the same
  // path again leaves the project unmodified.
  if (FOutputPath != AnOutputPath) FModified = true;
  FOutputPath = AnOutputPath;
  return S_OK;
}
HRESULT TProject::DM_GetOutputPath(std::string& Result) {
  Result = FOutputPath;
  return S_OK;
}
// Hands out the project's own storage, not a copy, so edits made through it reach the next ToFile.
// They raise the storage's modified flag and not FModified.
HRESULT TProject::DM_OptionsStorage(IPtr<IOptionsStorage>& Result) {
  Result = FStorage.Get();
  return S_OK;
}
// Kept in memory only. ToFile does not write it, so FModified is left alone; the device name works
// the same way.
HRESULT TProject::DM_SetToolchain(const std::string& AToolchainName) {
  FToolchain = AToolchainName;
  return S_OK;
}
HRESULT TProject::DM_GetToolchain(std::string& Result) {
  Result = FToolchain;
  return S_OK;
}
HRESULT TProject::DM_SetDeviceName(const std::string& ADeviceName) {
  FDevice = ADeviceName;
  return S_OK;
}
HRESULT TProject::DM_GetDeviceName(std::string& Result) {
  Result = FDevice;
  return S_OK;
}
HRESULT TProject::DM_GetEmbeddedStack(IPtr<IEmbeddedStack>& Result) {
  Result = nullptr;  // this host keeps no embedded stack
  return S_OK;
}

// ---- TMessagesManager ----

void TMessagesManager::Add(TMessageRow Row) {
  // Stamps the row with the number of output lines given so far, which places it among them. The
  // count is 0 when no workspace counter is attached.
  Row.OutputLinesBefore = FOutputLineCount ? *FOutputLineCount : 0;
  // FAdded receives a copy of each row, including those that later replace another, and the Clear
  // calls leave it alone. It has to be filled before Row is moved from below.
  FAdded.push_back(Row);
  // Only the very last row can be replaced. With classes A, B in the list, a replacing B takes the
  // place of the last row, while a replacing A is appended and gives A, B, A.
  if (Row.ReplaceLastMessageIfSameClass && !FRows.empty() && FRows.back().Class == Row.Class)
    FRows.back() = std::move(Row);
  else
    FRows.push_back(std::move(Row));
}

HRESULT TMessagesManager::AddMessage(const std::string& MessageClass, const std::string& MessageText,
                                     const std::string& MessageSource, const std::string& MessageDocument,
                                     const std::string& MessageCallBackProcess,
                                     const std::string& MessageCallBackParameters, int32_t ImageIndex,
                                     bool ReplaceLastMessageIfSameClass, const std::string& MessageCallBackProcess2,
                                     const std::string& MessageCallBackParameters2) {
  return SafeCall([&] {
    // The row is filled by position, so this order must follow the fields of TMessageRow.
    // OutputLinesBefore is not given here, as Add sets it.
    Add({MessageClass, MessageText, MessageSource, MessageDocument, MessageCallBackProcess,
         MessageCallBackParameters, ImageIndex, ReplaceLastMessageIfSameClass, MessageCallBackProcess2,
         MessageCallBackParameters2});
  });
}

// Builds a row from a parameter string and passes it to Add, so stamping and replacing work as in
// AddMessage. The callback parameters come from their own argument and are stored as given,
// without decoding.
HRESULT TMessagesManager::AddMessageParametric(const std::string& MessageParams,
                                               const std::string& MessageCallBackParameters) {
  return SafeCall([&] {
    rtl::TParameterList params;
    params.SetState_FromString(MessageParams);
    TMessageRow row;
    // Senders encode their values, so that a "|" or "=" inside a text stays in it.
    auto text = [&](const char* name, std::string& value) {
      // Decoding must wait until the list has been split into names and values; done earlier, a
      // decoded separator would be taken for a real one.
      if (params.GetState_ParameterAsString(name, value)) value = rtl::DecodeParameterString(value);
    };
    text("Class", row.Class);
    text("Text", row.Text);
    text("Source", row.Source);
    text("Document", row.Document);
    text("CallBackProcess", row.CallBackProcess);
    params.GetState_ParameterAsInteger("ImageIndex", row.ImageIndex);
    bool replace = false;
    // Two spellings of the name are accepted, ...IfSameClass and ...OfSameClass, and either one
    // being true is enough. A false value in one does not cancel a true value in the other.
    if (params.GetState_ParameterAsBoolean("ReplaceLastMessageIfSameClass", replace) && replace)
      row.ReplaceLastMessageIfSameClass = true;
    if (params.GetState_ParameterAsBoolean("ReplaceLastMessageOfSameClass", replace) && replace)
      row.ReplaceLastMessageIfSameClass = true;
    row.CallBackParameters = MessageCallBackParameters;
    Add(std::move(row));
  });
}

HRESULT TMessagesManager::ClearMessages() {
  FRows.clear();
  return S_OK;
}

HRESULT TMessagesManager::ClearMessagesOfClass(const std::string& AMsgClass) {
  std::erase_if(FRows, [&](const TMessageRow& r) { return r.Class == AMsgClass; });
  return S_OK;
}

HRESULT TMessagesManager::ClearMessagesForDocument(const std::string& DocumentPath) {
  // Compares the path text exactly as the sender gave it, without resolving, so another spelling
  // of the same file does not match.
  std::erase_if(FRows, [&](const TMessageRow& r) { return r.Document == DocumentPath; });
  return S_OK;
}

HRESULT TMessagesManager::ClearMessageByIndex(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= static_cast<int32_t>(FRows.size())) return E_INVALIDARG;
  // Later rows move down by one. To remove rows 1 and 2, take 2 first; after removing 1, the old
  // row 2 would be found at index 1.
  FRows.erase(FRows.begin() + AIndex);
  return S_OK;
}

HRESULT TMessagesManager::BeginUpdate() {
  ++FUpdateCount;
  return S_OK;
}

HRESULT TMessagesManager::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  return S_OK;
}

HRESULT TMessagesManager::MessagesCount(int32_t& Result) {
  Result = static_cast<int32_t>(FRows.size());
  return S_OK;
}

// ---- TReleaseManager ----

HRESULT TReleaseManager::IsReleaseRunning(bool& Result) {
  Result = false;
  return S_OK;
}
HRESULT TReleaseManager::Log_OutputerMessage(const std::string& AMessage) {
  return SafeCall([&] { FLog.push_back(AMessage); });
}
HRESULT TReleaseManager::GetAllReleasesBasePath(IProject* /*AProject*/, std::string& Result) {
  Result.clear();
  return S_OK;
}

// ---- TWorkspace ----

TWorkspace::TWorkspace()
    : FFreeDocuments(classlib::MakeInterfaced<TProject>("Free Documents", TProjectFile{})),
      FMessages(classlib::MakeInterfaced<TMessagesManager>()) {
  // The manager keeps the address of this counter and reads it on each Add, so the workspace must
  // stay where it is until its destructor takes the pointer back. The free documents project made
  // above is not in FProjects, so it is neither counted nor listed by index.
  FMessages->SetOutputLineCount(&FOutputLinesGiven);
}

// The messages panel may outlive the workspace in the hands of whoever took it.
TWorkspace::~TWorkspace() { FMessages->SetOutputLineCount(nullptr); }

// Order matters: the first project added is the one DM_FocusedProject reports, and document
// lookups search in this order.
void TWorkspace::AddProject(const IPtr<TProject>& Project) { FProjects.push_back(Project); }

std::string TWorkspace::DocumentKindOfPath(const std::string& Path) {
  static const struct {
    const char* Extension;
    const char* Kind;
  } kinds[] = {{".c", "C"},          {".h", "H"},           {".cpp", "CPP"},  {".s", "ASM"},
               {".asm", "ASM"},      {".txt", "TEXT"},      {".qprj", "EMBEDDEDPROJECT"},
               {".IntLib", "INTLIBRARY"}, {".DbLib", "DATABASELIB"}, {".SVNDbLib", "SVNDATABASELIB"},
               {".qbd", "PCB"},
               {".qsch", "SCH"}};
  // The extension as a path's own: from the file name's last dot, none for "." and "..", none for a name
  // that only begins with its dot. Every document of a project passes here.
  size_t slash = Path.rfind('/');
  // Folders are cut off first so that a dot in one is not mistaken for an extension.
  // /w/v1.2/main.c gives main.c and kind C, while /w/v1.2/readme has no dot left in its name and
  // gives UNKNOWN.
  std::string_view name = std::string_view(Path).substr(slash == std::string::npos ? 0 : slash + 1);
  size_t dot = name == "." || name == ".." ? std::string_view::npos : name.rfind('.');
  std::string extension(dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot));
  for (const auto& k : kinds)
    if (classlib::SameText(extension, k.Extension)) return k.Kind;
  return "UNKNOWN";
}

HRESULT TWorkspace::DM_ParameterCount(int32_t& Result) {
  Result = 0;
  return S_OK;
}
HRESULT TWorkspace::DM_WorkspaceFullPath(std::string& Result) {
  Result.clear();
  return S_OK;
}
// Repeats the range check of Item because the pointer has to pass through IEmbeddedProject on its
// way to IProject, which Item does not do.
HRESULT TWorkspace::DM_Projects(int32_t Index, IPtr<IProject>& Result) {
  Result = nullptr;
  if (Index < 0 || Index >= static_cast<int32_t>(FProjects.size())) return E_INVALIDARG;
  Result = static_cast<IEmbeddedProject*>(FProjects[static_cast<size_t>(Index)].Get());
  return S_OK;
}
HRESULT TWorkspace::DM_ProjectCount(int32_t& Result) {
  Result = static_cast<int32_t>(FProjects.size());
  return S_OK;
}
HRESULT TWorkspace::DM_FocusedProject(IPtr<IProject>& Result) {
  Result = FProjects.empty() ? nullptr : static_cast<IEmbeddedProject*>(FProjects.front().Get());
  return S_OK;
}
HRESULT TWorkspace::DM_FocusedDocument(IPtr<IDocument>& Result) {
  Result = nullptr;
  return S_OK;
}
HRESULT TWorkspace::DM_ShowMessageView() {
  ++FMessageViewShown;
  return S_OK;
}
HRESULT TWorkspace::DM_GetDocumentFromPath(const std::string& DocumentPath, IPtr<IDocument>& Result) {
  Result = nullptr;
  // The first project that knows the path wins, and the free documents are asked last. Each
  // project resolves a relative path against its own file, so the same text can mean different
  // files in different projects.
  for (const auto& project : FProjects) {
    classlib::OleCheck(project->DM_GetDocumentFromPath(DocumentPath, Result));
    if (Result) return S_OK;
  }
  return FFreeDocuments->DM_GetDocumentFromPath(DocumentPath, Result);
}
HRESULT TWorkspace::DM_GetProjectFromPath(const std::string& ProjectPath, IPtr<IProject>& Result) {
  Result = nullptr;
  // Exact match on the full path, with no resolving. The loop runs to the end, so of two projects
  // with the same path the one added later is returned.
  for (const auto& project : FProjects)
    if (project->FullPath() == ProjectPath) Result = static_cast<IEmbeddedProject*>(project.Get());
  return S_OK;
}
HRESULT TWorkspace::DM_FreeDocumentsProject(IPtr<IProject>& Result) {
  Result = static_cast<IEmbeddedProject*>(FFreeDocuments.Get());
  return S_OK;
}
HRESULT TWorkspace::DM_CreateNewDocument(const std::string& /*ADocKind*/, std::string& Result) {
  Result.clear();  // new documents are made through their server modules here
  return S_OK;
}
HRESULT TWorkspace::DM_AddOutputLine(const std::string& Line, bool /*Flag*/) {
  return SafeCall([&] {
    // FOutputLines is what callers read and can clear; FOutputLog and the running total keep
    // growing through a clear.
    FOutputLines.push_back(Line);
    FOutputLog.push_back(Line);
    ++FOutputLinesGiven;
  });
}
HRESULT TWorkspace::DM_GetOutputLine(int32_t Index, std::string& Result) {
  Result.clear();
  if (Index < 0 || Index >= static_cast<int32_t>(FOutputLines.size())) return E_INVALIDARG;
  Result = FOutputLines[static_cast<size_t>(Index)];
  return S_OK;
}
HRESULT TWorkspace::DM_GetOutputLineCount(int32_t& Result) {
  Result = static_cast<int32_t>(FOutputLines.size());
  return S_OK;
}
HRESULT TWorkspace::DM_ClearOutputLines() {
  FOutputLines.clear();
  // Remembers the total at the moment of clearing instead of resetting it, so line counts stamped
  // on earlier messages stay comparable. After 5 lines, a clear and 2 more, the total is 7, this
  // mark is 5 and 2 lines are left.
  FOutputLinesCleared = FOutputLinesGiven;
  return S_OK;
}
HRESULT TWorkspace::DM_MessagesManager(IPtr<IMessagesManager>& Result) {
  Result = FMessages.Get();
  return S_OK;
}
HRESULT TWorkspace::DM_NavigationZoomPrecision(int32_t& Result) {
  Result = NavigationZoomPrecision;
  return S_OK;
}
HRESULT TWorkspace::DM_GetOutputCharCount(int32_t& Result) {
  // Each line with its line break.
  int64_t count = 0;
  // An empty line still counts 1 for its break: the lines "ab" and "" make 3 + 1 = 4.
  for (const auto& line : FOutputLines) count += static_cast<int64_t>(line.size()) + 1;
  Result = static_cast<int32_t>(count);
  return S_OK;
}

}  // namespace host
