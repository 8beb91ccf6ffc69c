/*
 * Keeps the state of one build project: the chosen toolchain, the settings and search folders in
 * force, the source list and the names of the files a build makes. Toolchain definitions belong to
 * a process-wide cache, and a project lists them by name through plain pointers. Opening a project
 * sets defaults, lists the definitions in the product folder, merges their includes, then reads
 * the stored choice and options, in that order. Folders may keep make macros in their text, which
 * are expanded when a real path is needed. Build stages are passed on to the registered listeners.
 */
#include "toolchain/project.h"

#include <algorithm>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "rtl/file_search.h"
#include "rtl/folders.h"
#include "rtl/file_utils.h"
#include "rtl/message_dialogs.h"
#include "rtl/string_utils.h"
#include "rtl/workspace.h"
#include "script/registry.h"
#include "toolchain/build_listener.h"
#include "toolchain/definition_cache.h"
#include "toolchain/generation_record.h"
#include "toolchain/script_cache.h"
#include "toolchain/script_interface.h"
#include "toolchain/toolchain.h"
#include "toolchain/toolchain_routines.h"
#include "toolchain/toolchain_xml_parser.h"
#include "zvt/noop_record.h"

namespace toolchain {

using classlib::IPtr;
using classlib::OleCheck;
using classlib::SameText;

QL_DEFINE_CLASS(TProject, classlib::TObject)

// ---- the process-wide cache ----

namespace {

// The holder is a function-local static, so it exists from the first call and starts out empty.
// Going through a pointer lets the cache be freed before the process ends.
std::unique_ptr<classlib::TStringList>& CacheHolder() {
  static std::unique_ptr<classlib::TStringList> cache;
  return cache;
}

}  // namespace

classlib::TStringList& ToolchainCache() {
  auto& holder = CacheHolder();
  // The list owns its objects: LoadToolchainFile releases each parsed definition into it. After a
  // free, the next call starts a new empty list.
  if (!holder) holder = std::make_unique<classlib::TStringList>(true);
  return *holder;
}

// Projects hold plain pointers into the cache, in LoadedToolchains and CurrentToolchain, so free
// it only when no project will use them again.
void FreeToolchainCache() { CacheHolder().reset(); }

void Initialize() {
  ToolchainCache();
  // with the engine's own routines, when its registries are first used
  script::RegisterAtMaking(&RegisterScriptInterface);
}

void Finalize() {
  // Cached routines are dropped first, while the definitions are still there.
  ForgetCachedRoutines();
  FreeToolchainCache();
}

// ---- the store's view of a project ----

namespace {

// Gives the option store access to a project without making it depend on the whole class. The
// pointer back is not owned, so the adapter must not be called once the project is gone. The
// toolchain list is handed out itself, not as a copy, and SetToolchain changes the selection
// without refreshing the effective folders.
class TLSProjectAdapter : public classlib::TInterfacedObject, public ILSProject {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, ILSProject)
 public:
  explicit TLSProjectAdapter(TProject* project) : FProject(project) {}
  IPtr<rtl::IOptionsStorage> GetOptionsStorage() override { return FProject->GetOptionsStorage(); }
  std::string GetProjectFileName() override { return FProject->GetProjectFileName(); }
  TToolChain* GetToolchain() override { return FProject->CurrentToolchain; }
  classlib::TStringList* GetToolchains() override { return &FProject->LoadedToolchains; }
  void SetToolchain(TToolChain* toolchain) override { FProject->CurrentToolchain = toolchain; }

 private:
  TProject* FProject;
};

// The 32-bit FNV-1a hash, with multiplication wrapping modulo 2^32. The result becomes part of
// output file names, so it must stay the same between runs and machines; "a" gives e40c292c.
uint32_t Fnv1a(const std::string& s) {
  uint32_t h = 2166136261u;
  // Bytes are taken as unsigned, since a negative char would be sign-extended and change the hash.
  for (unsigned char c : s) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// Cuts a single separator at most: "out/" becomes "out", "out//" becomes "out/", and an empty text
// stays empty.
std::string WithoutTrailingSeparator(const std::string& s) {
  return !s.empty() && (s.back() == '/' || s.back() == '\\') ? s.substr(0, s.size() - 1) : s;
}

}  // namespace

// ---- creation ----

TProject::TProject(rtl::IProject* hostProject) : HostProject(hostProject) {
  // Duplicates are ignored only in a sorted list. Together the two settings mean that the first
  // definition to take a name keeps it.
  LoadedToolchains.SetSorted(true);
  LoadedToolchains.SetDuplicates(classlib::dupIgnore);
}

TProject::~TProject() { FreeScriptContext(); }

void TProject::ForgetScannedFileStamps() {
  ScannedFileStamps.reset();
  ScannedFilesChanged = false;
}

// Opening can throw; the project is already held by the unique_ptr then, and is destroyed on the
// way out.
std::unique_ptr<TProject> TProject::Create(rtl::IProject* hostProject, const std::string& productDir,
                                           const std::string& extraFiles) {
  std::unique_ptr<TProject> project(new TProject(hostProject));
  project->Open(productDir, extraFiles);
  return project;
}

void TProject::Open(const std::string& productDir, const std::string& extraFiles) {
  Settings.SwPlatformDefault = true;
  StorageOverride = nullptr;
  // The adapter comes before the store, which is built on a pointer to it.
  Adapter = classlib::MakeInterfaced<TLSProjectAdapter>(this);
  OptionStore = std::make_unique<TLoadSaveOptions>(Adapter.Get());
  // Must be cleared before Init, which reaches UpdateEffectiveDirs through SetDefaults; with no
  // toolchain that call returns at once.
  CurrentToolchain = nullptr;
  StageListener = nullptr;
  Session = nullptr;
  Init();
  // Init has just set the default product folder, so the caller's folder replaces it here, before
  // LoadToolchains looks into it.
  if (!productDir.empty()) ProductDir = productDir;
  // Init has set the delimiter to a semicolon, so "a.c;b.c" becomes two entries.
  if (!extraFiles.empty()) ExtraFiles.SetDelimitedText(extraFiles);
  LoadToolchains();
  ProjectNameOverride.clear();
  OutputNameOverride.clear();
  IncludeProjectDocuments = true;
}

void TProject::Init() {
  for (auto* list : {&Settings.BinDirs, &Settings.IncDirs, &Settings.LibDirs, &Settings.SwPlatformDirs, &EffBinDirs,
                     &EffIncDirs, &EffLibDirs, &EffSwPlatformDirs})
    list->SetDelimiter(';');
  ExtraFiles.SetDelimiter(';');
  LineWidth = 70;
  ProductDir = rtl::SpecialFolder_QuorinSystem() + "Morvane";
  SetDefaults();
}

void TProject::SetDefaults() {
  Settings.SetDefaults();
  MakeToolDialog = false;
  OutputSubfolder.clear();
  MakefileDirty = false;
  FullRebuild = false;
  // Does nothing until a toolchain is chosen; LoadOptions calls it again after that.
  UpdateEffectiveDirs();
}

// ---- names and folders ----

std::string TProject::GetProjectFileName() {
  // Without a host project the name is empty, and the folder and project name derived from it are
  // empty too.
  if (!HostProject) return {};
  std::string path;
  OleCheck(HostProject->DM_ProjectFullPath(path));
  return path;
}

std::string TProject::GetProjectDir() { return classlib::ExtractFileDir(GetProjectFileName()); }

// An override is returned as it stands; otherwise folder and extension are cut, so "/w/app.prj"
// gives "app".
std::string TProject::GetProjectName() {
  if (!ProjectNameOverride.empty()) return ProjectNameOverride;
  return classlib::ChangeFileExt(classlib::ExtractFileName(GetProjectFileName()), "");
}

std::string TProject::GetOutputName() {
  if (!OutputNameOverride.empty()) return OutputNameOverride;
  if (!HostProject) return classlib::ExtractFileName(GetProjectFileName());
  std::string name;
  OleCheck(HostProject->DM_ProjectFileName(name));
  return name;
}

// Returns the folder without a trailing separator, relative to the project unless
// AbsolutePathNames is set. Without a host project, for a project in /w, the setting "out\sub" and
// the subfolder "debug" give "out/sub/debug", or "/w/out/sub/debug" when absolute names are
// wanted. An empty result stands for the project folder itself, and callers then leave out the
// prefix.
std::string TProject::GetOutputDir() {
  std::string path = Settings.OutputDir;
  // The host gets the path already filled with the setting and may replace it.
  if (HostProject) OleCheck(HostProject->DM_GetOutputPath(path));
  // The setting is the user's text, where "\" separates folders (out\sub is out/sub); the project's own
  // folder is the file system's name and is taken as it stands.
  std::replace(path.begin(), path.end(), '\\', '/');
  std::string dir = GetProjectDir();
  if (Settings.AbsolutePathNames) {
    if (rtl::IsPathRelative(path)) path = rtl::AddSlash(dir) + path;
  } else if (!rtl::IsPathRelative(path)) {
    // An absolute folder that is the project folder becomes empty rather than a relative path to
    // itself.
    path = NormalizePath(path) == NormalizePath(dir) ? std::string() : ExtractRelativePath(rtl::AddSlash(dir), path);
  }
  if (!path.empty()) path = rtl::AddSlash(path);
  path += OutputSubfolder;
  return WithoutTrailingSeparator(path);
}

// The group is part of the name, so toolchains of different groups do not write over each other's
// makefile: project "app" with group "X" gives "appX.mak".
std::string TProject::GetMakefileName() {
  return GetProjectName() + (CurrentToolchain ? CurrentToolchain->Group : std::string()) + ".mak";
}

std::string TProject::GetMakefilePath() {
  // The output folder may name a make macro; the file itself needs the path it stands for.
  std::string out = ExpandMacros(GetOutputDir());
  // A folder that is still relative after expansion is taken from the project folder, not from the
  // current directory.
  std::string folder = rtl::IsPathRelative(out) ? rtl::AddSlash(GetProjectDir()) + out : out;
  return rtl::AddSlash(WithoutTrailingSeparator(folder)) + GetMakefileName();
}

// Gives the output name without folder or suffix. It is the plain source name while no other
// source competes for it, so a lone src/main.c gives "main". GetObjectFileName and
// GetToolTargetFileName both build on it, which keeps their names in step.
std::string TProject::GetOutputStem(const std::string& sourceFile) {
  std::string path = NormalizePath(rtl::UnQuote(sourceFile));
  std::string stem = classlib::ChangeFileExt(classlib::ExtractFileName(path), "");
  // A list that is already filled is used as it stands; call GetSourceFiles first when the
  // documents have changed.
  if (SourceFiles.Count() == 0) GetSourceFiles();
  bool shared = false;
  for (int i = 0; i < SourceFiles.Count() && !shared; ++i) {
    std::string other = NormalizePath(rtl::UnQuote(SourceFiles[i]));
    // The same path listed twice is no clash. Stems are compared without regard to case, so X.c
    // and x.c do clash, as their outputs would on a file system that ignores case.
    shared = other != path && SameText(classlib::ChangeFileExt(classlib::ExtractFileName(other), ""), stem) &&
             MakesOutputs(other);
  }
  if (!shared) return stem;
  // Sources of one name (x.c beside x.s, or a/x.c and b/x.c) would write the same output file: each gets a
  // mark of its own path, which does not change when other files come and go.
  return stem + "_" + classlib::LowerCase(classlib::IntToHex(Fnv1a(MakeRelativeToProject(path)), 8));
}

// Tells whether a source can lead to an output file, so that a readme.txt beside readme.c does not
// force a marked name unless a tool takes .txt. With no toolchain to ask, each file counts as one
// that can.
bool TProject::MakesOutputs(const std::string& sourceFile) const {
  if (!CurrentToolchain) return true;
  const std::string name = rtl::UnQuote(sourceFile);
  const auto endsWith = [&](const std::string& suffix) {
    // An empty suffix must be refused, as it would match the end of every name.
    return !suffix.empty() && name.size() >= suffix.size() &&
           SameText(std::string_view(name).substr(name.size() - suffix.size()), suffix);
  };
  // An object file listed among the sources counts too: with the suffix ".o", x.c beside x.o gets
  // a marked stem and so does not overwrite it.
  if (endsWith(CurrentToolchain->ObjSuffix)) return true;
  for (TTool* tool : CurrentToolchain->Tools->AllTools)
    if (endsWith(ToolSuffixSrc(*tool))) return true;
  return false;
}

std::string TProject::GetObjectFileName(const std::string& sourceFile) {
  std::string dir = GetOutputDir();
  std::string suffix = CurrentToolchain ? CurrentToolchain->ObjSuffix : std::string();
  return (dir.empty() ? std::string() : rtl::AddSlash(dir)) + GetOutputStem(sourceFile) + suffix;
}

// Throws when the tool is unknown and also when no toolchain is selected, because no target suffix
// can be derived then.
std::string TProject::GetToolTargetFileName(const std::string& sourceFile, const std::string& toolId) {
  TTool* tool = CurrentToolchain ? CurrentToolchain->Tools->FindTool(toolId) : nullptr;
  if (!tool) throw classlib::Exception("Unable to find [Tool:" + toolId + "] to compile source");
  std::string dir = GetOutputDir();
  std::string prefix = dir.empty() ? std::string() : rtl::AddSlash(dir);
  std::string name = classlib::ExtractFileName(rtl::UnQuote(sourceFile));
  const std::string dest = ToolSuffixDest(*tool);
  // A file that already has the target suffix keeps its full name and gets no mark. The comparison
  // respects case, and an empty target suffix matches every name.
  if (name.size() >= dest.size() && name.compare(name.size() - dest.size(), dest.size(), dest) == 0)
    return prefix + name;
  return prefix + GetOutputStem(sourceFile) + dest;
}

std::string TProject::OutDirRelative(const std::string& fileName) { return OutDirRelative(fileName, GetOutputDir()); }

// Keeps only the file name and puts the output folder macro before it. Callers with many names can
// work out the folder once and pass it in.
std::string TProject::OutDirRelative(const std::string& fileName, const std::string& outputDir) {
  // Every target of a makefile passes here: the name is cut out as a view.
  bool quoted = !fileName.empty() && fileName.front() == '"';
  std::string_view name = fileName;
  if (quoted) name.remove_prefix(1);
  // A closing quote is cut even without an opening one, but quotes are put back only when the name
  // began with one.
  if (!name.empty() && name.back() == '"') name.remove_suffix(1);
  name = FileNameView(name);
  if (quoted) return PrefixWithMacro("$(OUTDIR)", outputDir, "/", '"' + std::string(name) + '"');
  return PrefixWithMacro("$(OUTDIR)", outputDir, "/", name);
}

std::string TProject::ProjRelative(const std::string& text) {
  return PrefixWithMacro("$(PROJ)", GetProjectName(), "", text);
}

// Replaces the macros that the build folders and names use by their present values. For project
// "app" with output folder "$(PROJ)/out", "$(OUTDIR)/x.o" first becomes "$(PROJ)/out/x.o" and then
// "app/out/x.o".
std::string TProject::ExpandMacros(const std::string& text) {
  // In this order: a macro that an earlier value brings in is replaced by a later step.
  std::string s = classlib::StringReplace(text, "$(OUTDIR)", GetOutputDir(), classlib::rfReplaceAll);
  s = classlib::StringReplace(s, "$(PROJDIR)", GetProjectDir(), classlib::rfReplaceAll);
  s = classlib::StringReplace(s, "$(PRODDIR)", ProductDir, classlib::rfReplaceAll);
  s = classlib::StringReplace(s, "$(PROJ)", GetProjectName(), classlib::rfReplaceAll);
  return classlib::StringReplace(s, "$(SWPLATFORM)",
                                 WithoutTrailingSeparator(rtl::SpecialFolder_QuorinLibrarySoftwarePlatform()),
                                 classlib::rfReplaceAll);
}

// Folder order counts before name order: for "cc.exe" both "cc.exe" and "cc" are tried in the
// first folder before the second is looked at. An empty result means that nothing was found.
std::string TProject::FindInBinDirs(const std::string& fileName) {
  // Programs carry no ".exe" here: such a name is also looked for without it.
  std::vector<std::string> names = {fileName};
  if (classlib::EndsText(".exe", fileName)) names.push_back(fileName.substr(0, fileName.size() - 4));
  for (int i = 0; i < EffBinDirs.Count(); ++i)
    for (const std::string& name : names) {
      std::string candidate = rtl::AddSlash(EffBinDirs[i]) + name;
      std::string expanded = ExpandMacros(candidate);
      if (!TGenerationInputs::IsFile(expanded)) continue;
      // A path written with macros is returned with them, so it still follows the product folder
      // when that moves; only the test for the file uses the expanded form.
      if (expanded != candidate) return candidate;
      std::string normal = NormalizePath(expanded);
      // The normalized path is preferred, but only if it still names a file.
      return TGenerationInputs::IsFile(normal) ? normal : expanded;
    }
  return {};
}

// Refills the member list on each call and returns a reference to it, so a later call changes what
// an earlier caller holds.
classlib::TStringList& TProject::GetSourceFiles() {
  SourceFiles.Clear();
  if (IncludeProjectDocuments && HostProject) {
    int32_t count = 0;
    OleCheck(HostProject->DM_LogicalDocumentCount(count));
    SourceFiles.SetCapacity(count + ExtraFiles.Count());
    for (int32_t i = 0; i < count; ++i) {
      IPtr<rtl::IDocument> doc;
      OleCheck(HostProject->DM_LogicalDocuments(i, doc));
      std::string path;
      // A missing document still adds an entry, with an empty path.
      if (doc) OleCheck(doc->DM_FullPath(path));
      SourceFiles.Add(path);
    }
  }
  // Extra files come last and are added even when the project's documents are left out.
  SourceFiles.AddStrings(ExtraFiles);
  return SourceFiles;
}

// ---- toolchains ----

TToolChain* TProject::FindToolchain(const std::string& name) {
  for (int i = 0; i < LoadedToolchains.Count(); ++i)
    if (LoadedToolchains[i] == name) return static_cast<TToolChain*>(LoadedToolchains.Objects(i));
  return nullptr;
}

// An unknown name leaves the selection alone. LoadToolchains relies on this: when the stored
// toolchain no longer exists, the first usable one stays chosen.
void TProject::SelectToolchain(const std::string& name) {
  if (TToolChain* tc = FindToolchain(name)) CurrentToolchain = tc;
}

TToolChain* TProject::FindToolchainByFile(TToolChain* including, const std::string& includeText) {
  // A relative name is taken in the including file's folder; both sides are compared as full paths, so that
  // "./x.tcc" and "x.tcc" name the same file.
  std::string wanted = rtl::IsPathRelative(includeText) ? including->ResolveIncludePath(NormalizePath(includeText))
                                                        : classlib::ExpandFileName(includeText);
  // The including definition is skipped, so a file that includes itself finds no match here and
  // MergeIncludesOf marks it unusable.
  auto matches = [&](TToolChain* tc) { return tc != including && SameText(classlib::ExpandFileName(tc->SourceFile), wanted); };
  for (int i = 0; i < LoadedToolchains.Count(); ++i) {
    auto* tc = static_cast<TToolChain*>(LoadedToolchains.Objects(i));
    if (matches(tc)) return tc;
  }
  // A definition that is not listed under its name (another file took the name first) is still the one
  // the include names: it is in the cache under its path.
  classlib::TStringList& cache = ToolchainCache();
  for (int i = 0; i < cache.Count(); ++i) {
    auto* tc = static_cast<TToolChain*>(cache.Objects(i));
    if (matches(tc)) return tc;
  }
  return nullptr;
}

// The result is true even if loading failed, so a caller that needs the definition has to look it
// up afterwards, as MergeIncludesOf does.
bool TProject::AddToolchainFile(const std::string& path) {
  if (!AddLoadedToolchain(path)) LoadToolchainFile(path);
  return true;
}

// Reuses a definition that was already parsed, possibly for another project. The path alone
// decides, and true is returned even if the name was taken and the list ignored the entry.
bool TProject::AddLoadedToolchain(const std::string& path) {
  classlib::TStringList& cache = ToolchainCache();
  for (int i = 0; i < cache.Count(); ++i) {
    auto* tc = static_cast<TToolChain*>(cache.Objects(i));
    if (SameText(tc->SourceFile, path)) {
      LoadedToolchains.AddObject(tc->Name, tc);
      return true;
    }
  }
  return false;
}

bool TProject::LoadToolchainFile(const std::string& path) {
  try {
    // Taken first: a file that changes while it is read has a newer stamp than the one kept.
    const TFileStamp stamp = TFileStamp::OfPath(path);
    // A stored copy that fits the path and stamp saves parsing the XML; otherwise the file is
    // parsed and the copy written for next time.
    std::unique_ptr<TToolChain> tc = ReadCachedDefinition(path, stamp);
    if (!tc) {
      auto doc = LoadXmlDocument(path);
      TToolchainXmlParser parser;
      tc = parser.ReadToolchain(*doc);
      WriteCachedDefinition(*tc, path, stamp);
    }
    tc->SourceFile = path;
    tc->SourceStamp = stamp;
    TToolChain* raw = tc.get();
    // Ownership passes to the cache here, which is why the plain pointer was taken before; the
    // project's list only borrows it.
    ToolchainCache().AddObject(path, tc.release());
    LoadedToolchains.AddObject(raw->Name, raw);
  } catch (...) {
    // One bad file is reported and left out, and the remaining definitions still load.
    rtl::ShowWarning(path + ": \n" + classlib::CurrentExceptionMessage());
    if (IPtr<rtl::IWorkspace> ws = rtl::GetWorkspace())
      OleCheck(ws->DM_AddOutputLine("Unable to process ToolChain File [" + path + "]", false));
  }
  return true;
}

// Starts the project's list afresh but leaves the cache alone, so definitions read before are
// listed again without parsing.
void TProject::LoadToolchains() {
  LoadedToolchains.Clear();
  CurrentToolchain = nullptr;
  std::string etc = rtl::AddSlash(ProductDir) + "etc";
  for (const classlib::TSearchRec& entry : classlib::ListFolder(etc))
    if (!(entry.Attr & classlib::faDirectory) && rtl::MatchesFileMask("*.tcc", entry.Name))
      AddToolchainFile(etc + "/" + entry.Name);
  // The list is sorted, so the default is the first definition by name, not by folder order, that
  // is not a mere include.
  for (int i = 0; i < LoadedToolchains.Count() && !CurrentToolchain; ++i) {
    auto* tc = static_cast<TToolChain*>(LoadedToolchains.Objects(i));
    if (!tc->IncludeOnly) CurrentToolchain = tc;
  }
  // Options are read only after merging, which completes the option tree and its index.
  MergeIncludes();
  // Without storage the default toolchain stays selected and LoadOptions is not reached.
  if (CurrentToolchain && GetOptionsStorage()) {
    std::string name = CurrentToolchain->Name;
    std::string device = DeviceName;
    OptionStore->ReadToolchainSelection(name, device);
    // The choice is saved in the section of the chosen toolchain's group. When the first toolchain's section
    // holds none, it is read back from the section of another group whose stored name is of that group.
    std::string storedName, storedDevice = device;
    if (!OptionStore->ReadToolchainSelectionOfGroup(CurrentToolchain->Group, storedName, storedDevice)) {
      for (int i = 0; i < LoadedToolchains.Count(); ++i) {
        auto* tc = static_cast<TToolChain*>(LoadedToolchains.Objects(i));
        if (tc->IncludeOnly || tc->Group == CurrentToolchain->Group) continue;
        // Set again for each group, so that a value left by a rejected group cannot carry over.
        storedDevice = device;
        if (!OptionStore->ReadToolchainSelectionOfGroup(tc->Group, storedName, storedDevice)) continue;
        TToolChain* named = FindToolchain(storedName);
        // A stored name counts only if it is listed and belongs to the group whose section held
        // it. If group A has no choice and B's section names a toolchain of A, B is passed over
        // and the search goes on.
        if (named && named->Group == tc->Group) {
          name = storedName;
          device = storedDevice;
          break;
        }
      }
    }
    DeviceName = device;
    SelectToolchain(name);
    // Comes after the selection, since the effective folders are built from the chosen toolchain's
    // own.
    LoadOptions();
  }
}

void TProject::SetProductDir(const std::string& dir) {
  ProductDir = dir;
  LoadToolchains();
}

void TProject::MergeIncludes() {
  // Loading an include can list further definitions; go round until every listed one has had its turn.
  for (bool again = true; again;) {
    again = false;
    // Works on a copy, because merging can insert into the sorted list and shift the positions.
    std::vector<TToolChain*> listed;
    for (int i = 0; i < LoadedToolchains.Count(); ++i)
      listed.push_back(static_cast<TToolChain*>(LoadedToolchains.Objects(i)));
    for (TToolChain* tc : listed)
      if (!tc->Merged && !tc->IncludeOnly && tc->Includes.Count() > 0) {
        // Sets Merged even when an include fails, so each definition is merged once and the loop
        // ends.
        MergeIncludesOf(*tc);
        again = true;
      }
  }
}

// Fills the combined lists of one definition from its includes. Options, tools, macros and filters
// are shared by pointer, so included definitions must live as long as this one; the cache sees to
// that. Only an include's own items are taken, not those it got from its includes.
void TProject::MergeIncludesOf(TToolChain& tc) {
  TOptionGroup& root = *tc.Options->VisitRoot;
  root.Children.Clear();
  tc.Unusable.clear();
  // A copy, so that references gathered from includes are checked here but do not become part of
  // this definition's own.
  std::vector<TToolReference> references = tc.ToolReferences;
  for (int i = 0; i < tc.Includes.Count(); ++i) {
    const std::string text = tc.Includes[i];
    TToolChain* inc = FindToolchainByFile(&tc, text);
    if (!inc) {
      AddToolchainFile(tc.ResolveIncludePath(NormalizePath(text)));
      inc = FindToolchainByFile(&tc, text);
    }
    if (!inc) {
      // Already reported as it failed to load; what depends on it must not build as if it were whole.
      if (tc.Unusable.empty())
        tc.Unusable = "The toolchain definition \"" + text + "\" included by " + tc.SourceFile + " could not be loaded";
      continue;
    }
    // A mere include names the tools of the files that include it. A whole toolchain was checked on its own,
    // but with the tools of its own includes, which do not come along: then it is checked again here.
    if (inc->IncludeOnly || inc->Includes.Count() > 0)
      references.insert(references.end(), inc->ToolReferences.begin(), inc->ToolReferences.end());
    for (TOption* o : inc->Options->OwnRoot->Children) root.Children.Add(o);
    for (TTool* t : inc->Tools->OwnTools) tc.Tools->AllTools.Add(t);
    for (TMacroDef* m : inc->Tools->OwnMacros) tc.Tools->AllMacros.Add(m);
    if (!inc->GlobalScripts.empty()) {
      // A line break between the two keeps a comment at the end of one from swallowing the other.
      bool broken = inc->GlobalScripts.back() == '\n';
      // Each include goes in front of what is there: own text O with includes B, then C, ends as
      // C, B, O. The source list below is extended at the front in the same way to stay in step
      // with the text.
      tc.GlobalScripts = inc->GlobalScripts + (broken ? "" : "\n") + tc.GlobalScripts;
      tc.GlobalScriptSources.insert(tc.GlobalScriptSources.begin(), inc->GlobalScriptSources.begin(),
                                    inc->GlobalScriptSources.end());
    }
    for (TFileFilter* f : inc->FileFilters->OwnFilters) tc.FileFilters->Filters.Add(f);
    tc.GlobalTooltips->AddIndexFrom(*inc->GlobalTooltips);
  }
  for (TOption* o : tc.Options->OwnRoot->Children) root.Children.Add(o);
  // Checked after all includes are in, since a tool may come from a later one. Only the first
  // problem is kept, and a failed include takes precedence.
  for (const TToolReference& r : references)
    if (tc.Unusable.empty() && !tc.Tools->FindTool(r.Id)) tc.Unusable = "No tool has the id \"" + r.Id + "\" (" + r.Place + ")";
  tc.BuildOptionIndex();
  tc.Merged = true;
  // The script text may have grown, so an earlier check no longer covers it.
  tc.ScriptsChecked = false;
}

// ---- settings and storage ----

void TProject::UpdateEffectiveDirs() {
  if (!CurrentToolchain) return;
  // Each list is rebuilt from the settings, so repeated calls do not pile up entries, and the
  // user's folders stay ahead of the toolchain's.
  EffBinDirs.Assign(Settings.BinDirs);
  EffIncDirs.Assign(Settings.IncDirs);
  EffLibDirs.Assign(Settings.LibDirs);
  EffSwPlatformDirs.Assign(Settings.SwPlatformDirs);
  if (Settings.SwPlatformDefault && EffSwPlatformDirs.IndexOf("$(SWPLATFORM)") < 0) EffSwPlatformDirs.Add("$(SWPLATFORM)");
  AddToolchainFolders(EffLibDirs, CurrentToolchain->LibDir);
  AddToolchainFolders(EffIncDirs, CurrentToolchain->IncDir);
  AddToolchainFolders(EffBinDirs, CurrentToolchain->BinDir);
}

// Adds each folder once, still in macro form: "bin" becomes "$(PRODDIR)/bin", which ExpandMacros
// resolves later.
void TProject::AddToolchainFolders(classlib::TStrings& list, const std::string& folders) {
  for (const std::string& item : FolderListItems(folders)) {
    const std::string folder = "$(PRODDIR)/" + item;
    if (list.IndexOf(folder) < 0) list.Add(folder);
  }
}

void TProject::LoadOptions() {
  // Defaults go in first, so that stored options are read on top of them.
  LoadDefaultDirs();
  OptionStore->ReadBuildOptions(Settings);
  UpdateEffectiveDirs();
}

void TProject::SaveOptions() {
  OptionStore->WriteBuildOptions(Settings, CurrentToolchain ? CurrentToolchain->Name : std::string(), DeviceName);
}

// An override goes before the host's storage. The result can be null, so test it as LoadToolchains
// does.
IPtr<rtl::IOptionsStorage> TProject::GetOptionsStorage() {
  if (StorageOverride) return StorageOverride;
  IPtr<rtl::IOptionsStorage> storage;
  if (HostProject) OleCheck(HostProject->DM_OptionsStorage(storage));
  return storage;
}

// Passing null returns to the host project's storage.
void TProject::SetOptionsStorage(rtl::IOptionsStorage* storage) { StorageOverride = storage; }

void TProject::MarkMakefileDirty(bool) { MakefileDirty = true; }

bool TProject::FileHasOptions(const std::string& fileName) { return OptionStore->FileHasOptions(fileName); }

std::string TProject::MakeRelativeToProject(const std::string& fileName) { return OptionStore->RelativeName(fileName); }

void TProject::CopyFileOptions(const std::string& sourceFile, const std::string& destFile) {
  OptionStore->CopyFileOptions(sourceFile, destFile);
}

void TProject::DeleteFileOptions(const std::string& fileName) { OptionStore->DeleteFileOptions(fileName); }

void TProject::RebaseFileOptions(const std::string& oldProjectPath, const std::string& newProjectPath) {
  OptionStore->RebaseFileOptions(oldProjectPath, newProjectPath);
}

// ---- scripts ----

void TProject::EnableTargetExtension(const std::string& extension, bool enable) {
  // The position test lets repeated calls with the same value change nothing.
  int at = DisabledTargetExtensions.IndexOf(extension);
  if (enable && at >= 0) DisabledTargetExtensions.Delete(at);
  if (!enable && at < 0) DisabledTargetExtensions.Add(extension);
}

bool TProject::IsTargetExtensionEnabled(const std::string& extension) const {
  return DisabledTargetExtensions.IndexOf(extension) < 0;
}

std::string TProject::GetScriptVariable(const std::string& name) const {
  for (int i = 0; i < ScriptVariables.Count(); ++i) {
    std::string line = ScriptVariables[i];
    // The "=" must come right after the name, so "CF" does not match "CFLAGS=-O2", while "cflags"
    // does and gives "-O2". The first match wins, and a missing variable looks the same as an
    // empty one.
    if (line.size() > name.size() && line[name.size()] == '=' && SameText(line.substr(0, name.size()), name))
      return line.substr(name.size() + 1);
  }
  return {};
}

// ---- build listeners ----

void TProject::AddListener(classlib::IInterface* listener) { BuildListeners.emplace_back(listener); }

// Calls the listeners in the order they were added until one call returns true. An object without
// the listener interface raises an error here, not when it is added, and the listeners after it
// are not called.
template <class F>
void TProject::ForEachListener(F&& call) {
  for (const auto& item : BuildListeners) {
    IPtr<IBuildListener> listener = classlib::Supports<IBuildListener>(item);
    if (!listener) classlib::OleCheck(classlib::E_NOINTERFACE);
    if (call(*listener)) return;
  }
}

void TProject::StageStarted(const std::string& stage, const std::string& file) {
  // The comma runs the error check first and then yields false, so the round goes on to the next
  // listener.
  ForEachListener([&](IBuildListener& l) { return OleCheck(l.StageStarted(stage, file, Session.Get())), false; });
}

void TProject::StageEnded(const std::string& stage, const std::string& file) {
  ForEachListener([&](IBuildListener& l) { return OleCheck(l.StageEnded(stage, file, Session.Get())), false; });
}

void TProject::StageStatus(bool flag, const std::string& text1, const std::string& text2) {
  ForEachListener([&](IBuildListener& l) { return OleCheck(l.StageStatus(flag, text1, text2, Session.Get())), false; });
}

void TProject::StageProgress(bool flag, const std::string& text1, const std::string& text2) {
  ForEachListener(
      [&](IBuildListener& l) { return OleCheck(l.StageProgress(flag, text1, text2, Session.Get())), false; });
}

void TProject::StageMessage(const std::string& kind, const std::string& text1, const std::string& text2) {
  ForEachListener(
      [&](IBuildListener& l) { return OleCheck(l.StageMessage(kind, text1, text2, Session.Get())), false; });
}

// The first listener that handles the request ends the round. With no listeners the answer is
// false.
bool TProject::AskListeners(const std::string& request) {
  bool handled = false;
  ForEachListener([&](IBuildListener& l) {
    OleCheck(l.HandleRequest(request, handled));
    return handled;
  });
  return handled;
}

}  // namespace toolchain
