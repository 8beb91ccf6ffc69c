#include "toolchain/script_cache.h"

#include <sys/stat.h>

#include <algorithm>

#include <cstdio>
#include <string_view>

#include <zlib.h>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "classlib/stream.h"
#include "classlib/sysutils.h"
#include "platform/atomic_file.h"
#include "platform/registry_ini_file.h"
#include "platform/registry_store.h"
#include "rtl/client.h"
#include "rtl/file_utils.h"
#include "rtl/folders.h"
#include "rtl/message_dialogs.h"
#include "rtl/progress.h"
#include "script/instructions.h"
#include "toolchain/delphi_scriptor.h"
#include "toolchain/option.h"
#include "toolchain/project.h"
#include "toolchain/tool_chain.h"
#include "toolchain/toolchain_routines.h"

namespace toolchain {

QL_DEFINE_CLASS(TOptionsCacheVisitor, TSimpleVisitor)
QL_DEFINE_CLASS(TQKScriptCacheBuilder, classlib::TObject)

namespace {

const char* const kGeneral = "General";
const char* const kBuiltVersion = "CacheBuiltVersion";
const char* const kOutputStamps = "Output Time Stamps";
const char* const kToolchainStamps = "Toolchain Time Stamps";
// The files' whole stamps besides their times (identity, size, times of change): a file put in place with
// its old time kept (another version of the product, a folder behind a switched link) is another file.
const char* const kOutputFileStamps = "Output Stamps";
const char* const kToolchainFileStamps = "Toolchain Stamps";
const char* const kHeaderMagic = "Quillmark compiled scripts ";

uint64_t Fnv1a64(const std::string& s, uint64_t h = 14695981039346656037ull) {
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string Hex(uint64_t v, int digits) {
  std::string s(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = "0123456789abcdef"[v & 15];
  return s;
}

// The file's modification time as its record keeps it; false when the file cannot be reached.
bool FileStamp(const std::string& fileName, std::string& stamp) {
  struct stat st {};
  if (fileName.empty() || ::stat(classlib::NativePath(fileName).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  char text[48];
  std::snprintf(text, sizeof text, "%lld.%09ld", static_cast<long long>(st.st_mtim.tv_sec),
                static_cast<long>(st.st_mtim.tv_nsec));
  stamp = text;
  return true;
}

std::string RequiredStamp(const std::string& fileName) {
  std::string stamp;
  if (!FileStamp(fileName, stamp)) throw classlib::Exception("Unable to read the time of " + fileName);
  return stamp;
}

// An abbreviation comes from a definition file: only what a file name can safely hold is kept.
std::string FileNamePart(const std::string& abbrev) {
  std::string s = abbrev;
  for (char& c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) c = '_';
  return s;
}

std::string CacheBaseName(const TToolChain& toolchain) {
  return rtl::AddSlash(ScriptCacheFolder()) + FileNamePart(toolchain.Abbrev) + "_" + CachePathMark(toolchain.SourceFile);
}

std::string IncludeKey(const TToolChain& toolchain, const std::string& includePath) {
  return toolchain.SourceFile + ">" + includePath;
}

// The includes of a toolchain as files: relative names in the definition's folder.
std::vector<std::string> IncludePaths(const TToolChain& toolchain) {
  std::vector<std::string> paths;
  for (int i = 0; i < toolchain.Includes.Count(); ++i)
    paths.push_back(toolchain.ResolveIncludePath(NormalizePath(toolchain.Includes[i])));
  return paths;
}

// The whole stamps of the files a toolchain's scripts came from, by their record keys: the definition's
// and each include's as the toolchain read them where that is known (the scripts are those of the file as
// it was then), else as they stand. A file that is not there has none.
std::vector<std::pair<std::string, std::string>> SourceStamps(TToolChain& toolchain, TProject* project) {
  std::vector<std::pair<std::string, std::string>> stamps;
  const TFileStamp definition = toolchain.SourceStamp.Valid ? toolchain.SourceStamp
                                                            : TFileStamp::OfPath(classlib::NativePath(toolchain.SourceFile));
  if (definition.Valid) stamps.emplace_back(toolchain.SourceFile, definition.Text());
  for (int i = 0; i < toolchain.Includes.Count(); ++i) {
    const std::string path = toolchain.ResolveIncludePath(NormalizePath(toolchain.Includes[i]));
    const TToolChain* read = project ? project->FindToolchainByFile(&toolchain, toolchain.Includes[i]) : nullptr;
    const TFileStamp stamp = read && read->SourceStamp.Valid ? read->SourceStamp
                                                             : TFileStamp::OfPath(classlib::NativePath(path));
    if (stamp.Valid) stamps.emplace_back(IncludeKey(toolchain, path), stamp.Text());
  }
  return stamps;
}

// The cache's record as it stands in the registry store, read once for a whole check.
class TCacheRecord {
 public:
  TCacheRecord() : FHive(platform::LoadRegistryHive(platform::HKEY_CURRENT_USER)) {}
  // The text entry; empty when it is missing or no text.
  std::string Read(const std::string& section, const std::string& entry) const {
    const platform::TRegKey* key = FHive.FindKey(platform::NormalizeKeyPath(ScriptCacheIniName() + "\\" + section));
    const platform::TRegValue* value = key ? key->FindValue(entry) : nullptr;
    return value && value->DataType == platform::rdString ? value->Text : std::string();
  }

 private:
  platform::TRegHive FHive;
};

void DisableCache(const std::string& message) {
  SetScriptCacheEnabled(false);
  rtl::ShowWarning("Embedded compiler optimization is disabled due to error: " + message);
}

// ---- progress through the host's progress display ----

class THostCacheProgress : public TScriptCacheProgress {
 public:
  void Show() override {
    rtl::BeginProgress("Building Embedded Compiler Cache", 100);
    FPosition = 0;
  }
  void SetCaching(const std::string& caption) override { rtl::SetHostStatusBarState(1, "Caching " + caption); }
  void SetPosition(int32_t percent) override {
    if (percent > FPosition) rtl::StepProgressBy(percent - FPosition);
    FPosition = std::max(FPosition, percent);
  }
  void Hide() override { rtl::EndProgress(); }

 private:
  int32_t FPosition = 0;
};

TScriptCacheProgressFactory& ProgressFactory() {
  static TScriptCacheProgressFactory factory;
  return factory;
}

std::unordered_map<const TToolChain*, std::unique_ptr<TCachedRoutines>>& RoutineTables() {
  static std::unordered_map<const TToolChain*, std::unique_ptr<TCachedRoutines>> tables;
  return tables;
}

}  // namespace

// ---- routine names ----

std::string TCachedRoutines::Add(const std::string& name, const std::string& text) {
  std::vector<TEntry>& entries = FByName[classlib::UpperCase(name)];
  for (const TEntry& e : entries)
    if (e.Text == text) return {};
  std::string routine = name;
  for (int n = 1; FUsed.count(classlib::UpperCase(routine)); ++n) routine = name + "_" + classlib::IntToStr(n);
  FUsed.insert(classlib::UpperCase(routine));
  entries.push_back({text, routine});
  if (routine != name || entries.size() > 1) FShared.insert(name);
  return routine;
}

std::string TCachedRoutines::Find(const std::string& name, const std::string& text) const {
  // Most names are carried by one script only.
  if (FShared.empty() || !FShared.count(name)) return name;
  auto it = FByName.find(classlib::UpperCase(name));
  if (it == FByName.end()) return name;
  for (const TEntry& e : it->second)
    if (e.Text == text) return e.Routine;
  return name;
}

// ---- the script text ----

void TOptionsCacheVisitor::AddText(const std::string& text) {
  classlib::TStringList lines;
  lines.SetText(text);
  Lines.AddStrings(lines);
}

void TOptionsCacheVisitor::AddPiece(int firstLine, const std::string& text, int shift, const TOptionScript* script) {
  if (script->Place.File.empty()) return;
  TPiece piece{firstLine, std::max(1, TextLineCount(text)), shift, script->Place, {}};
  size_t path = script->Location.find("XPath:");
  if (path != std::string::npos) piece.Location = script->Location.substr(path);
  FPieces.push_back(std::move(piece));
}

void TOptionsCacheVisitor::AddFunction(const TOptionScript* script) {
  if (!script) return;
  std::string routine = Routines.Add(script->Name, script->Text);
  if (routine.empty()) return;
  static const std::string kResult = "    Result := ";
  AddPiece(Lines.Count() + 3, script->Text, static_cast<int>(kResult.size()), script);
  AddText("Function " + routine + " : Variant;\nBegin\n" + kResult + script->Text + ";\nEnd;");
  Lines.Add("");
}

void TOptionsCacheVisitor::AddProcedure(const TOptionScript* script) {
  if (!script) return;
  std::string routine = Routines.Add(script->Name, script->Text);
  if (routine.empty()) return;
  AddPiece(Lines.Count() + 3, script->Text, 0, script);
  AddText("Procedure " + routine + ";\nBegin\n" + script->Text + "\nEnd;");
  Lines.Add("");
}

std::string TOptionsCacheVisitor::PlaceOfLine(int line, int column) const {
  // A script's own lines, or the lines its routine wraps around it (the error of an unfinished script is
  // found at its routine's end): the nearest line of the script.
  const TPiece* found = nullptr;
  for (const TPiece& p : FPieces) {
    if (line >= p.FirstLine && line < p.FirstLine + p.Count) {
      found = &p;
      break;
    }
    if (line >= p.FirstLine - 2 && line <= p.FirstLine + p.Count + 1 && !p.Location.empty()) found = &p;
  }
  if (!found) return {};
  const int inScript = std::clamp(line - found->FirstLine, 0, found->Count - 1);
  std::string text = found->Place.File + ", line " + classlib::IntToStr(found->Place.Line + inScript);
  if (line == found->FirstLine + inScript) {
    int at = inScript == 0 ? (found->Place.Column > 0 ? found->Place.Column + std::max(0, column - 1 - found->Shift) : 0)
                           : column;
    if (at > 0) text += ", column " + classlib::IntToStr(at);
  }
  if (!found->Location.empty()) text += "\r\n" + found->Location;
  return text;
}

void TOptionsCacheVisitor::Visit(TVisitable& node) {
  if (auto* tc = dynamic_cast<TToolChain*>(&node)) {
    // Each file's global scripts stand one after the other, as the merge put them together.
    int first = Lines.Count() + 1, lines = 0;
    for (const TScriptSource& s : tc->GlobalScriptSources) lines += s.Lines;
    if (lines == TextLineCount(tc->GlobalScripts))
      for (const TScriptSource& s : tc->GlobalScriptSources) {
        if (s.Lines > 0 && !s.Place.File.empty()) FPieces.push_back({first, s.Lines, 0, s.Place, {}});
        first += s.Lines;
      }
    AddText(tc->GlobalScripts);
  } else if (auto* tool = dynamic_cast<TTool*>(&node)) {
    AddFunction(tool->EnableScript.get());
  } else if (auto* option = dynamic_cast<TOption*>(&node)) {
    for (const TOptionScript* s : {option->Selected.get(), option->NotSelected.get(), option->OnClick.get(),
                                   option->OnChange.get(), option->OnClose.get()})
      AddProcedure(s);
    AddFunction(option->GenerateIf.get());
    for (const TFreezeState* f : option->FreezeStates) AddFunction(f->Condition.get());
  } else if (auto* macro = dynamic_cast<TMacroDef*>(&node)) {
    AddFunction(macro->Value.get());
  }
}

const TCachedRoutines& CachedRoutinesOf(const TToolChain& toolchain) {
  auto& table = RoutineTables()[&toolchain];
  if (!table) {
    TOptionsCacheVisitor visitor;
    const_cast<TToolChain&>(toolchain).Accept(visitor);
    table = std::make_unique<TCachedRoutines>(std::move(visitor.Routines));
  }
  return *table;
}

void ForgetCachedRoutines() { RoutineTables().clear(); }

// ---- files and record ----

std::string ScriptCacheFolder() {
  // The programs can always be made again from the definitions: they belong with the user's disposable
  // files ($XDG_CACHE_HOME), under the product's application location.
  return classlib::NativePath(rtl::SpecialFolder_InternetTemporaryFiles() + rtl::PreferenceLocation(rtl::plApplication)) +
         "/Morvane/CompilerCache";
}

std::string CacheFileName(const TToolChain& toolchain) { return CacheBaseName(toolchain) + ".tsc"; }

std::string CacheDebugFileName(const TToolChain& toolchain) { return CacheBaseName(toolchain) + "_Debug.txt"; }

std::string ScriptCacheIniName() { return rtl::SpecialKey_SoftwareQuorinAppQel() + "\\Embedded Compiler"; }

std::string ScriptCacheRecordValue(const std::string& section, const std::string& entry) {
  return TCacheRecord().Read(section, entry);
}

std::string HostVersion() {
  classlib::IPtr<rtl::IClient> client = rtl::Client();
  if (!client) return {};
  classlib::IPtr<rtl::IServerRecord> record;
  classlib::OleCheck(client->GetServerRecordByName("Client", record));
  if (!record) return {};
  std::string version;
  classlib::OleCheck(record->GetVersion(version));
  return version;
}

std::string CompiledFormatVersion() {
  // The container and symbol-table versions, what the constants mean (nil the integer 0, which `and` and `or`
  // short-cut) and a mark of the instruction set: a program compiled by an engine with other instructions or
  // constants is never run.
  static const std::string version = [] {
    uint64_t h = Fnv1a64("DOzi3.11/3 nil=int32");
    for (int32_t op = 0; op < 4096; ++op)
      if (const script::TOpcodeInfo* info = script::OpcodeInfo(op)) {
        h = Fnv1a64(classlib::IntToStr(op) + info->Name, h);
        h = Fnv1a64(std::string{static_cast<char>('A' + static_cast<int>(info->A)), static_cast<char>('A' + static_cast<int>(info->B)),
                                static_cast<char>('A' + static_cast<int>(info->Records))},
                    h);
      }
    return "DOzi3.11-" + Hex(h, 16);
  }();
  return version;
}

namespace {

// The header line: our mark, the engine's format and the CRC-32 of the program behind it, so that a
// program damaged on disk is never run.
std::string CacheHeaderStart() { return kHeaderMagic + CompiledFormatVersion() + " "; }

uint32_t Crc32(std::string_view data) {
  return static_cast<uint32_t>(::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()),
                                       static_cast<uInt>(data.size())));
}

// The last cache file read and found intact, with its stamp from before the reading: a build checks its
// cache and loads it into each script context, and reads it once.
struct TReadCache {
  std::string FileName;
  TFileStamp Stamp;
  std::string Body;
};

TReadCache& LastRead() {
  static TReadCache last;
  return last;
}

int gCacheReads = 0;

// The program of an intact cache file (into body, when given); false for a file that cannot be read,
// another format or a body that does not match its checksum.
bool ReadCacheBody(const std::string& fileName, std::string* body, TFileStamp* read = nullptr) {
  const TFileStamp stamp = TFileStamp::OfPath(classlib::NativePath(fileName));
  if (read) *read = stamp;
  TReadCache& last = LastRead();
  if (stamp.Valid && last.Stamp == stamp && last.FileName == fileName) {
    if (body) *body = last.Body;
    return true;
  }
  std::string data;
  ++gCacheReads;
  try {
    // A FIFO in its place is no cache (and must not keep the build waiting).
    if (!classlib::ReadFileIfRegular(fileName, data)) return false;
  } catch (const classlib::Exception&) {
    return false;
  }
  const std::string start = CacheHeaderStart();
  const size_t bodyStart = start.size() + 9;  // eight hex digits and the line feed
  if (data.size() < bodyStart || data.compare(0, start.size(), start) != 0 || data[bodyStart - 1] != '\n')
    return false;
  if (data.compare(start.size(), 8, Hex(Crc32(std::string_view(data).substr(bodyStart)), 8)) != 0) return false;
  data.erase(0, bodyStart);
  if (body) *body = data;
  // Kept only with a stamp that tells a later change (a file that changed while it was read is read again).
  if (stamp.Valid && stamp.Mode && S_ISREG(stamp.Mode)) last = TReadCache{fileName, stamp, std::move(data)};
  return true;
}

}  // namespace

void WriteCompiledCacheFile(script::TDCScripter& scripter, const std::string& fileName) {
  classlib::TMemoryStream program;
  scripter.SaveCompiledToStream(program);
  if (program.Size() == 0) throw classlib::Exception("The scripts did not compile");
  std::string body(reinterpret_cast<const char*>(program.Memory()), static_cast<size_t>(program.Size()));
  platform::WriteFileAtomically(classlib::NativePath(fileName), CacheHeaderStart() + Hex(Crc32(body), 8) + "\n" + body);
}

TFileStamp ReadCompiledCacheFile(script::TDCScripter& scripter, const std::string& fileName) {
  std::string body;
  TFileStamp stamp;
  if (!ReadCacheBody(fileName, &body, &stamp)) throw classlib::EReadError("Invalid stream format");
  classlib::TMemoryStream program;
  program.Write(body.data(), static_cast<int64_t>(body.size()));
  program.Seek(0, classlib::soBeginning);
  ++gCacheReads;
  scripter.LoadCompiledFromStream(program);
  return stamp;
}

int CompiledCacheReads() { return gCacheReads; }

bool IsIntactCacheFile(const std::string& fileName) { return ReadCacheBody(fileName, nullptr); }

void SetScriptCacheProgressFactory(TScriptCacheProgressFactory factory) { ProgressFactory() = std::move(factory); }

// ---- the builder ----

TQKScriptCacheBuilder::TQKScriptCacheBuilder(classlib::TComponent* owner, TProject* project, TToolChain* toolchain)
    : FOwner(owner), FProject(project), FToolchain(toolchain) {
  if (ProgressFactory()) FProgress = ProgressFactory()();
  if (!FProgress) FProgress = std::make_unique<THostCacheProgress>();
}

TQKScriptCacheBuilder::~TQKScriptCacheBuilder() = default;

std::vector<TToolChain*> TQKScriptCacheBuilder::Toolchains() const {
  std::vector<TToolChain*> list;
  if (FProject)
    for (int i = 0; i < FProject->LoadedToolchains.Count(); ++i) {
      auto* tc = static_cast<TToolChain*>(FProject->LoadedToolchains.Objects(i));
      // A definition that is only ever included has no context of its own: its scripts are compiled with
      // each toolchain that includes it.
      if (!tc->IncludeOnly) list.push_back(tc);
    }
  if (FToolchain && std::find(list.begin(), list.end(), FToolchain) == list.end()) list.push_back(FToolchain);
  return list;
}

namespace {

// Whether the toolchain's cache may be loaded as it is: the file carries our header and a body that matches
// its checksum (so it is not empty; looked at only when `readCache`), and its stamps and those of the
// definition and its includes are the recorded ones.
bool IsFresh(TToolChain& toolchain, TProject* project, const TCacheRecord& record, bool readCache) {
  std::string cacheFile = CacheFileName(toolchain), stamp;
  if (!FileStamp(cacheFile, stamp) || (readCache && !IsIntactCacheFile(cacheFile)) ||
      record.Read(kOutputStamps, toolchain.SourceFile) != stamp ||
      record.Read(kOutputFileStamps, toolchain.SourceFile) != TFileStamp::OfPath(classlib::NativePath(cacheFile)).Text())
    return false;
  if (FileStamp(toolchain.SourceFile, stamp) && record.Read(kToolchainStamps, toolchain.SourceFile) != stamp)
    return false;
  for (const std::string& include : IncludePaths(toolchain))
    if (FileStamp(include, stamp) && record.Read(kToolchainStamps, IncludeKey(toolchain, include)) != stamp)
      return false;
  for (const auto& [key, fileStamp] : SourceStamps(toolchain, project))
    if (record.Read(kToolchainFileStamps, key) != fileStamp) return false;
  return true;
}

}  // namespace

void TQKScriptCacheBuilder::CheckAndBuild(bool force, bool readCaches) {
  platform::TRegistryIniFile ini(ScriptCacheIniName());
  const std::string version = HostVersion();
  std::vector<TToolChain*> list;
  if (!force) {
    const TCacheRecord record;  // read once for the whole check
    if (record.Read(kGeneral, kBuiltVersion) == version) {
      for (TToolChain* tc : Toolchains())
        if (!IsFresh(*tc, FProject, record, readCaches)) list.push_back(tc);
      if (list.empty()) return;
    }
  }
  ini.WriteString(kGeneral, kBuiltVersion, version);
  FProgress->Show();
  struct THide {
    TScriptCacheProgress& P;
    ~THide() { P.Hide(); }
  } hide{*FProgress};
  if (list.empty()) list = Toolchains();
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    FProgress->SetCaching(list[i]->GetDisplayName());
    FProgress->SetPosition(static_cast<int32_t>(classlib::Round(static_cast<double>(i) * 100.0 / static_cast<double>(n))));
    BuildCache(*list[i]);
  }
  FProgress->SetPosition(100);
}

void TQKScriptCacheBuilder::BuildCache(TToolChain& toolchain) {
  const std::string folder = ScriptCacheFolder();
  if (!classlib::ForceDirectories(folder)) throw classlib::Exception("Unable to create the folder " + folder);
  const std::string cacheFile = CacheFileName(toolchain), debugFile = CacheDebugFileName(toolchain);
  // A cache that fails to build must not leave the old program to be taken for the new one.
  classlib::DeleteFile(cacheFile);
  classlib::DeleteFile(debugFile);
  TCompilingScriptor context(FOwner);
  TOptionsCacheVisitor visitor;
  toolchain.Accept(visitor);
  context.SetScript(visitor.Lines);
  // Compiled here first, so that a script that does not compile is named with its place in its file.
  if (!CompileScripts(toolchain, context, visitor)) throw classlib::Exception(toolchain.Unusable);
  context.SaveCache(cacheFile, debugFile);
  if (!context.SaveFailure.empty())
    throw classlib::Exception("Unable to save the script cache " + cacheFile + ": " + context.SaveFailure);
  platform::TRegistryIniFile ini(ScriptCacheIniName());
  ini.WriteString(kToolchainStamps, toolchain.SourceFile, RequiredStamp(toolchain.SourceFile));
  std::string stamp;
  for (const std::string& include : IncludePaths(toolchain))
    if (FileStamp(include, stamp)) ini.WriteString(kToolchainStamps, IncludeKey(toolchain, include), stamp);
  ini.WriteString(kOutputStamps, toolchain.SourceFile, RequiredStamp(cacheFile));
  for (const auto& [key, fileStamp] : SourceStamps(toolchain, FProject)) ini.WriteString(kToolchainFileStamps, key, fileStamp);
  ini.WriteString(kOutputFileStamps, toolchain.SourceFile, TFileStamp::OfPath(classlib::NativePath(cacheFile)).Text());
}

// ---- compiling a toolchain's scripts ----

void TCompilingScriptor::HandleScriptError(script::TDCScripter*, const script::TExcepInfo& info, bool& handled,
                                           int32_t charNo, int32_t lineNo) {
  // The first error, where the engine saw it; no box.
  handled = true;
  if (!CompileFailure.empty()) return;
  CompileFailure = info.Description.empty() ? std::string("The script does not compile") : info.Description;
  FailureLine = lineNo;
  FailureChar = charNo;
}

bool CompileScripts(TToolChain& toolchain, TCompilingScriptor& context, const TOptionsCacheVisitor& visitor) {
  toolchain.ScriptsChecked = true;
  try {
    context.Scripter->Compile();
  } catch (const classlib::EAbort&) {
    // the error was recorded as it was raised
  } catch (...) {
    if (context.CompileFailure.empty()) context.CompileFailure = classlib::CurrentExceptionMessage();
  }
  if (context.CompileFailure.empty() && context.Scripter->GetRunner()) return true;
  if (context.CompileFailure.empty()) context.CompileFailure = "The scripts do not compile";
  std::string place = context.FailureLine > 0 ? visitor.PlaceOfLine(context.FailureLine, context.FailureChar) : "";
  std::string where = place.empty() ? toolchain.SourceFile : place;
  // Only the file and place go in brackets; the element path follows on a line of its own.
  size_t path = where.find("\r\n");
  std::string text = "A script of the toolchain does not compile: " + context.CompileFailure + " (" +
                     where.substr(0, path) + ")";
  if (path != std::string::npos) text += where.substr(path);
  if (toolchain.Unusable.empty()) toolchain.Unusable = text;
  return false;
}

void CheckScriptsCompile(TToolChain& toolchain) {
  if (toolchain.ScriptsChecked) return;
  // A fresh cache is the program these scripts compiled to, and a stale one is built again, which compiles
  // them: known without loading the program, as a context would load it.
  if (IsScriptCacheEnabled()) {
    try {
      TQKScriptCacheBuilder(nullptr, nullptr, &toolchain).CheckAndBuild(false);
      toolchain.ScriptsChecked = true;
      return;
    } catch (...) {
      DisableCache(classlib::CurrentExceptionMessage());
      if (toolchain.ScriptsChecked) return;  // the build compiled them and found the failure
    }
  }
  TCompilingScriptor context(nullptr);
  TOptionsCacheVisitor visitor;
  toolchain.Accept(visitor);
  context.SetScript(visitor.Lines);
  CompileScripts(toolchain, context, visitor);
}

// ---- what the contexts and the manager call ----

void UpdateCaches(TProject* project) {
  if (!IsScriptCacheEnabled()) return;
  try {
    TQKScriptCacheBuilder builder(nullptr, project);
    // By the stamps: a build whose makefile stands runs no script and need not read the programs; one that
    // does finds a foreign or damaged program when it loads it, and rebuilds it then.
    builder.CheckAndBuild(false, false);
  } catch (...) {
    DisableCache(classlib::CurrentExceptionMessage());
  }
}

void UpdateCachesByStamps(classlib::TComponent* owner, TToolChain* toolchain, TProject* project) {
  if (!IsScriptCacheEnabled()) return;
  try {
    TQKScriptCacheBuilder(owner, project, toolchain).CheckAndBuild(false, false);
  } catch (...) {
    DisableCache(classlib::CurrentExceptionMessage());
  }
}

namespace {

void LoadOne(TToolChain& toolchain, TDelphiScriptor& context) {
  if (!IsScriptCacheEnabled()) return;
  context.LoadCache(CacheFileName(toolchain), CacheDebugFileName(toolchain));
  // A fresh cache is the program these scripts compiled to.
  toolchain.ScriptsChecked = true;
}

void ClearScript(TDelphiScriptor& context) {
  classlib::TStringList none;
  context.SetScript(none);
}

}  // namespace

bool LoadCachedScripts(classlib::TComponent* owner, TToolChain* toolchain, TDelphiScriptor* context, TProject* project) {
  if (!toolchain || !context) return false;
  if (!IsScriptCacheEnabled()) {
    ClearScript(*context);
    return false;
  }
  try {
    TQKScriptCacheBuilder builder(owner, project, toolchain);
    builder.CheckAndBuild(false);
    try {
      LoadOne(*toolchain, *context);
    } catch (...) {
      builder.CheckAndBuild(true);
      LoadOne(*toolchain, *context);
    }
    return context->CacheLoaded;
  } catch (...) {
    DisableCache(classlib::CurrentExceptionMessage());
    ClearScript(*context);
    return false;
  }
}

std::string CachePathMark(const std::string& definitionPath) { return Hex(Fnv1a64(definitionPath), 16); }
std::string CacheHex(uint64_t value, int digits) { return Hex(value, digits); }
uint32_t CacheCrc32(std::string_view data) { return Crc32(data); }

}  // namespace toolchain
