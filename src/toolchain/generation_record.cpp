#include "toolchain/generation_record.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "classlib/file_sysutils.h"
#include "classlib/message_box.h"
#include "classlib/sysutils.h"
#include "platform/atomic_file.h"
#include "rtl/workspace.h"
#include "script/comp_wrapper.h"
#include "toolchain/dependency_generator.h"
#include "toolchain/project.h"
#include "toolchain/script_cache.h"
#include "toolchain/tool_chain.h"
#include "toolchain/toolchain_routines.h"
#include "zvt/command_log.h"
#include "zvt/noop_record.h"

namespace toolchain {

namespace {

constexpr char kMagic[] = "Quillmark makefile inputs 1";
constexpr char kEnd[] = "END";

TGenerationInputs* gActive = nullptr;

// ---- a digest of texts: two 64-bit lanes over 8-byte words ----

class TDigest {
 public:
  void Add(std::string_view s) {
    Word(s.size());
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      Word(w);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, s.data() + i, s.size() - i);
    Word(tail);
  }
  void Add(bool b) { Word(b ? 1 : 2); }
  std::string Text() const {
    std::string text(32, '0');
    Hex(Final(FA), text.data());
    Hex(Final(FB), text.data() + 16);
    return text;
  }
  // Sixteen hex digits of v at `to`.
  static void Hex(uint64_t v, char* to) {
    for (int i = 15; i >= 0; --i, v >>= 4) to[i] = "0123456789abcdef"[v & 15];
  }

 private:
  static uint64_t Rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
  void Word(uint64_t w) {
    FA = Rotl(FA ^ (w * 0x9E3779B185EBCA87ull), 31) * 0xC2B2AE3D27D4EB4Full;
    FB = Rotl(FB ^ (w * 0xC2B2AE3D27D4EB4Full), 27) * 0x165667B19E3779F9ull + 0x27D4EB2F165667C5ull;
  }
  static uint64_t Final(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
  }
  uint64_t FA = 0x243F6A8885A308D3ull, FB = 0x13198A2E03707344ull;
};

std::string DigestOf(std::string_view s) {
  TDigest d;
  d.Add(s);
  return d.Text();
}

// ---- the record's lines: fields separated by tabs, each escaped so that it holds no tab or line break ----

std::string Escaped(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// The fields of one line, as views into it: at most kMostFields, the last taking the rest of the line.
constexpr size_t kMostFields = 6;
struct TFields {
  std::string_view Items[kMostFields];
  size_t Count = 0;
  std::string_view operator[](size_t i) const { return Items[i]; }
  size_t size() const { return Count; }
};

TFields Fields(std::string_view line) {
  TFields f;
  size_t from = 0;
  while (f.Count + 1 < kMostFields) {
    const size_t tab = line.find('\t', from);
    if (tab == std::string_view::npos) break;
    f.Items[f.Count++] = line.substr(from, tab - from);
    from = tab + 1;
  }
  f.Items[f.Count++] = line.substr(from);
  return f;
}

// ---- what is noted ----

struct TProbeEntry {
  char Test, Answer;
  std::string Path;
};

struct TScanEntry {
  std::string Path;
  int Method = 0;
  bool Readable = false;
  TFileStamp Stamp;
  std::vector<std::string> Names;
};

struct TStorageEntry {
  char Query;
  std::string Section, Key, Default, Answer;  // the answer's digest
};

struct TMessageEntry {
  bool Error;
  std::string Document, Text;
};

// The answer of a probe, as the check asks it again.
char Answer(char test, const std::string& path) {
  switch (test) {
    case 'e': {
      struct stat st {};
      return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) ? '1' : '0';
    }
    case 'f': return classlib::FileExists(path) ? '1' : '0';
    case 'k': {
      // A name the file system gave is taken as it stands (a folder may be named a\b); else a backslash is
      // a person's separator, as everywhere.
      struct stat st {};
      if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 'd' : 'f';
      if (classlib::DirectoryExists(path)) return 'd';
      return classlib::FileExists(path) ? 'f' : '-';
    }
    default: return '?';
  }
}

// A path step's answer as PathStep gives it, the link's target behind an 'l'.
std::string PathStepAnswer(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "-";
  if (S_ISDIR(st.st_mode)) return "d";
  if (!S_ISLNK(st.st_mode)) return "-";
  std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return "-";
    if (static_cast<size_t>(n) < target.size()) return "l" + target.substr(0, static_cast<size_t>(n));
    target.resize(target.size() * 2);  // the link changed since lstat
  }
}

std::string EnvironmentAnswer(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? "1" + std::string(value) : std::string("0");
}

// What the option storage answers now.
std::string StorageAnswer(rtl::IOptionsStorage* storage, char query, const std::string& section, const std::string& key,
                          const std::string& def) {
  if (!storage) return "none";
  std::string answer;
  switch (query) {
    case 'v': classlib::OleCheck(storage->GetExternalParameterValue(section, key, def, answer)); break;
    case 's': {
      bool exists = false;
      classlib::OleCheck(storage->SectionExists(section, exists));
      answer = exists ? "1" : "0";
      break;
    }
    case 't': classlib::OleCheck(storage->GetSectionText(section, answer)); break;
    default: return "?";
  }
  return answer;
}

// ---- what the option scripts may reach ----

// The registered names whose answers come only from what the record covers: the project's state (in the
// digest), the option values (from the storage, noted), the environment (noted) and the scripts' own
// values. Every other registered name (files, folders, dialogs, the host's objects, the clock, random
// numbers, other programs) makes the generation unrecorded. By scope: "Runner" the engine's own routines,
// "" the global routines and classes, else the class whose member it is. Case ignored.
const std::unordered_set<std::string>& ScriptNamesFollowed() {
  static const std::unordered_set<std::string> names = [] {
    std::unordered_set<std::string> set;
    const char* const list[] = {
        // the engine's own routines that compute from their arguments alone
        "Runner.Abs", "Runner.Assigned", "Runner.Copy", "Runner.Delete", "Runner.Exclude", "Runner.Frac",
        "Runner.Include", "Runner.Insert", "Runner.Int", "Runner.Length", "Runner.Ord", "Runner.Pos",
        "Runner.Pred", "Runner.Round", "Runner.SetLength", "Runner.Succ", "Runner.Trunc",
        // text and number routines of the class library
        ".IntToStr", ".StrToInt", ".StrToIntDef", ".IntToHex", ".UpperCase", ".LowerCase", ".Trim",
        ".TrimLeft", ".TrimRight", ".CompareText", ".CompareStr", ".SameText", ".StringReplace", ".QuotedStr",
        ".Chr", ".AnsiUpperCase", ".AnsiLowerCase", ".AnsiPos", ".BoolToStr", ".StrToBool",
        // the environment: noted as it is read
        ".GetEnvironmentVariable",
        // string lists the scripts make
        ".TStringList", "TStringList.Create", "TStringList.Free", "TStringList.Add", "TStringList.Count",
        "TStringList.Strings", "TStringList.Text", "TStringList.CommaText", "TStringList.DelimitedText",
        "TStringList.Delimiter", "TStringList.IndexOf", "TStringList.Clear", "TStringList.Delete",
        "TStringList.Insert", "TStringList.Names", "TStringList.Values", "TStringList.Sorted",
        "TStringList.Duplicates",
        // the option variables
        "TOptionVariable.State", "TOptionVariable.Flag", "TOptionVariable.Selected", "TOptionVariable.Changed",
        "TOptionVariable.OldState", "TOptionVariable.Generate", "TOptionVariable.FreezeState",
        "TOptionVariable.VarName", "TOptionVariable.ClearFlag",
        // the script global object: what it reads is the project's state, what it writes goes into the makefile
        "TScriptGlobalVariable.AddFileToMake", "TScriptGlobalVariable.AddToMakeFile",
        "TScriptGlobalVariable.AddLineToMakeFile", "TScriptGlobalVariable.AddGeneratedFile",
        "TScriptGlobalVariable.AddBuildTarget", "TScriptGlobalVariable.GetExtOption",
        "TScriptGlobalVariable.ProjectName", "TScriptGlobalVariable.ProjectDir", "TScriptGlobalVariable.OutDir",
        "TScriptGlobalVariable.IncDir", "TScriptGlobalVariable.LibDir", "TScriptGlobalVariable.ProdDir",
        "TScriptGlobalVariable.ProjContainsSuffix", "TScriptGlobalVariable.ProjectFiles",
        "TScriptGlobalVariable.SplitJoin", "TScriptGlobalVariable.AddToolCmdOption",
        "TScriptGlobalVariable.AddToolDependency", "TScriptGlobalVariable.SetPrjTargetExt",
        "TScriptGlobalVariable.AddPrjTargetExt", "TScriptGlobalVariable.EnablePrjTargetExt",
        "TScriptGlobalVariable.GetToolCmdOption", "TScriptGlobalVariable.SetObjSuffix",
        "TScriptGlobalVariable.SetToolSuffixSrc", "TScriptGlobalVariable.SetToolSuffixDest",
        "TScriptGlobalVariable.CurrentToolId", "TScriptGlobalVariable.ObjSuffix",
    };
    for (const char* n : list) set.insert(classlib::UpperCase(n));
    return set;
  }();
  return names;
}

void ObserveScriptName(const std::string& scope, const std::string& name) {
  TGenerationInputs::NoteScriptName(scope, name);
}

// ---- the project as a generation starts from it ----

// The generator's own code: another build of the module may write another makefile from the same inputs.
// Its build id where the linker gave it one, else the stamp of its file.
std::string ModuleStamp() {
  struct TFind {
    const void* Address;
    std::string Id;
  } find{reinterpret_cast<const void*>(&ModuleStamp), {}};
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) -> int {
        auto& f = *static_cast<TFind*>(data);
        const auto address = reinterpret_cast<uintptr_t>(f.Address);
        bool inside = false;
        for (int i = 0; i < info->dlpi_phnum && !inside; ++i) {
          const ElfW(Phdr)& p = info->dlpi_phdr[i];
          const uintptr_t start = info->dlpi_addr + p.p_vaddr;
          inside = p.p_type == PT_LOAD && address >= start && address < start + p.p_memsz;
        }
        if (!inside) return 0;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& p = info->dlpi_phdr[i];
          if (p.p_type != PT_NOTE) continue;
          const char* note = reinterpret_cast<const char*>(info->dlpi_addr + p.p_vaddr);
          const char* end = note + p.p_memsz;
          while (note + sizeof(ElfW(Nhdr)) <= end) {
            const auto* h = reinterpret_cast<const ElfW(Nhdr)*>(note);
            const char* name = note + sizeof(ElfW(Nhdr));
            const char* desc = name + ((h->n_namesz + 3) & ~3u);
            if (h->n_type == NT_GNU_BUILD_ID && h->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0 &&
                desc + h->n_descsz <= end) {
              static const char kHex[] = "0123456789abcdef";
              for (uint32_t k = 0; k < h->n_descsz; ++k)
                f.Id.append(1, kHex[static_cast<unsigned char>(desc[k]) >> 4]).append(1, kHex[desc[k] & 15]);
              return 1;
            }
            note = desc + ((h->n_descsz + 3) & ~3u);
          }
        }
        return 1;
      },
      &find);
  if (!find.Id.empty()) return "build " + find.Id;
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&ModuleStamp), &info) || !info.dli_fname) return "?";
  TFileStamp stamp = TFileStamp::OfPath(info.dli_fname);
  return stamp.Valid ? std::string(info.dli_fname) + " " + stamp.Text() : "?";
}

// The host's extra compiler and linker options, as the scripts' GetToolCmdOption reads them.
std::string HostToolOptions(TProject& project) {
  std::string text;
  try {
    auto embedded = classlib::Supports<rtl::IEmbeddedProject>(project.GetHostProject());
    if (!embedded) return "none";
    classlib::IPtr<rtl::IEmbeddedStack> stack;
    classlib::OleCheck(embedded->DM_GetEmbeddedStack(stack));
    if (!stack) return "no stack";
    std::string cc, lk;
    classlib::OleCheck(stack->GetExtraCompilerOptions(cc));
    classlib::OleCheck(stack->GetExtraLinkerOptions(lk));
    text = cc + '\n' + lk;
  } catch (...) {
    text = "failed: " + classlib::CurrentExceptionMessage();
  }
  return text;
}

std::string ContextDigest(TProject& project) {
  TDigest d;
  static const std::string module = ModuleStamp();
  d.Add(module);
  d.Add(classlib::GetCurrentDir());
  for (const std::string& s :
       {project.GetProjectFileName(), project.GetProjectDir(), project.GetProjectName(), project.GetOutputName(),
        project.GetOutputDir(), project.GetMakefilePath(), project.ProductDir, project.ExpandMacros("$(SWPLATFORM)"),
        project.OutputSubfolder, project.ProjectNameOverride, project.OutputNameOverride, project.DeviceName})
    d.Add(s);
  d.Add(project.IncludeProjectDocuments);
  d.Add(classlib::IntToStr(project.LineWidth));
  const TBuildSettings& s = project.Settings;
  for (bool b : {s.KeepTmpFiles, s.UseMakeOptions, s.StopAfterError, s.SilentMode, s.AbsolutePathNames,
                 s.UserMakefile, s.SwPlatformDefault})
    d.Add(b);
  for (const std::string& t : {s.MakeOptions, s.UserMakefileName, s.OutputDir}) d.Add(t);
  for (const classlib::TStringList* list : std::initializer_list<const classlib::TStringList*>{
           &s.BinDirs, &s.IncDirs, &s.LibDirs, &s.SwPlatformDirs, &project.EffBinDirs, &project.EffIncDirs,
        &project.EffLibDirs, &project.EffSwPlatformDirs, &project.ScriptVariables, &project.TargetExtensions,
        &project.DisabledTargetExtensions}) {
    d.Add(classlib::IntToStr(list->Count()));
    for (int i = 0; i < list->Count(); ++i) d.Add(list->GetRef(i));
  }
  d.Add(WritesStageLines(project));
  if (TToolChain* tc = project.CurrentToolchain) {
    d.Add(tc->SourceFile);
    d.Add(tc->Name);
    d.Add(tc->Group);
  }
  d.Add(IsScriptCacheEnabled());
  d.Add(HostToolOptions(project));
  const classlib::TStringList& sources = project.GetSourceFiles();
  d.Add(classlib::IntToStr(sources.Count()));
  for (int i = 0; i < sources.Count(); ++i) d.Add(sources.GetRef(i));
  return d.Text();
}

// The files whose whole text made the toolchain: its definition and those it includes, with their stamps
// from before they were read.
void NoteToolchainFiles(TProject& project, TGenerationInputs& inputs) {
  TToolChain* tc = project.CurrentToolchain;
  if (!tc) return;
  inputs.NoteFile(tc->SourceFile, tc->SourceStamp);
  for (int i = 0; i < tc->Includes.Count(); ++i) {
    if (TToolChain* inc = project.FindToolchainByFile(tc, tc->Includes[i]))
      inputs.NoteFile(inc->SourceFile, inc->SourceStamp);
    else
      inputs.Unrecordable("the include " + tc->Includes[i] + " is not loaded");
  }
}

void PostMessage(const TMessageEntry& m) {
  classlib::IPtr<rtl::IWorkspace> workspace = rtl::GetWorkspace();
  if (!workspace) return;
  classlib::IPtr<rtl::IMessagesManager> messages;
  classlib::OleCheck(workspace->DM_MessagesManager(messages));
  if (!messages) return;
  classlib::OleCheck(messages->AddMessage(m.Error ? "[Error]" : "[Warning]", m.Text, "", m.Document, "", "",
                                          m.Error ? 73 : 72, false, "", ""));
}

// Stats many files of few folders: each name is looked up from its folder, opened once.
class TStatter {
 public:
  TStatter() = default;
  TStatter(const TStatter&) = delete;
  TStatter& operator=(const TStatter&) = delete;
  ~TStatter() {
    for (const auto& [folder, fd] : FFolders)
      if (fd >= 0) ::close(fd);
  }
  // stat's answer for the path (links followed).
  bool Stat(const std::string& path, struct stat& st) {
    const size_t slash = path.rfind('/');
    if (path.empty() || path[0] != '/' || slash == 0 || slash + 1 == path.size() || FFolders.size() > 256)
      return ::stat(path.c_str(), &st) == 0;
    // Mostly the folder of the name before.
    if (FLast < 0 || FKey.size() != slash || path.compare(0, slash, FKey) != 0) {
      FKey.assign(path, 0, slash);
      auto it = FFolders.find(FKey);
      if (it == FFolders.end()) it = FFolders.emplace(FKey, ::open(FKey.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)).first;
      FLast = it->second;
      if (FLast < 0) {
        FKey.clear();
        return ::stat(path.c_str(), &st) == 0;
      }
    }
    return ::fstatat(FLast, path.c_str() + slash + 1, &st, 0) == 0;
  }
  // made, when given, takes the make tool's stamp of a file that is there.
  TFileStamp Of(const std::string& path, uint64_t* made = nullptr) {
    struct stat st {};
    if (!Stat(path, st)) return TFileStamp();
    if (made) *made = zvt::FileStamp(st);
    return TFileStamp::Of(st);
  }
  // A probe's answer as Answer gives it.
  char ProbeAnswer(char test, const std::string& path) {
    struct stat st {};
    if (test == 'e') return Stat(path, st) && !S_ISDIR(st.st_mode) ? '1' : '0';
    if (test == 'k' && Stat(path, st)) return S_ISDIR(st.st_mode) ? 'd' : 'f';
    return Answer(test, path);
  }

 private:
  std::unordered_map<std::string, int> FFolders;
  std::string FKey;  // the folder looked up last
  int FLast = -1;    // its descriptor
};

// The field's text without its escapes, in a room of the caller's that is used again.
const std::string& Unescaped(std::string_view s, std::string& room) {
  room.clear();
  if (s.find('\\') == std::string_view::npos) return room.assign(s);
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      room += s[i];
      continue;
    }
    char c = s[++i];
    room += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return room;
}

}  // namespace

// ---- stamps ----

TFileStamp TFileStamp::Of(const struct stat& st) {
  TFileStamp s;
  s.Valid = true;
  s.Device = st.st_dev;
  s.Inode = st.st_ino;
  s.Mode = st.st_mode;
  s.Size = st.st_size;
  s.ModifiedSeconds = st.st_mtim.tv_sec;
  s.ModifiedNanoseconds = st.st_mtim.tv_nsec;
  s.ChangedSeconds = st.st_ctim.tv_sec;
  s.ChangedNanoseconds = st.st_ctim.tv_nsec;
  return s;
}

TFileStamp TFileStamp::OfPath(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return TFileStamp();
  return Of(st);
}

std::string TFileStamp::Text() const {
  if (!Valid) return "-";
  std::string text(16, '0');
  TDigest::Hex(Key(), text.data());
  return text;
}

bool TFileStamp::IsText(std::string_view text) const {
  if (!Valid) return text == "-";
  char key[16];
  TDigest::Hex(Key(), key);
  return text == std::string_view(key, 16);
}

uint64_t TFileStamp::Key() const {
  // The fields mixed into 64 bits: a record notes thousands of stamps, and only ever compares them.
  uint64_t h = 0x243F6A8885A308D3ull;
  for (uint64_t v : {Device, Inode, static_cast<uint64_t>(Mode), static_cast<uint64_t>(Size),
                     static_cast<uint64_t>(ModifiedSeconds), static_cast<uint64_t>(ModifiedNanoseconds),
                     static_cast<uint64_t>(ChangedSeconds), static_cast<uint64_t>(ChangedNanoseconds)}) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  return h;
}

// ---- the inputs ----

struct TGenerationInputs::TData {
  std::vector<TProbeEntry> Probes;
  std::unordered_set<std::string> ProbeKeys;
  std::vector<TScanEntry> Scans;
  std::unordered_set<std::string> ScanKeys;
  std::vector<std::pair<std::string, TFileStamp>> Files;
  std::vector<std::pair<std::string, std::string>> PathSteps;  // path, answer
  std::vector<std::pair<std::string, std::string>> SameFiles;  // the name first reached, the other name
  std::unordered_set<std::string> SameFileKeys;
  std::unordered_set<std::string> PathStepKeys;
  std::vector<std::pair<std::string, std::string>> Environment;  // name, answer
  std::unordered_set<std::string> EnvironmentNames;
  std::vector<TStorageEntry> Storage;
  std::unordered_set<std::string> StorageKeys;
  std::vector<TMessageEntry> Messages;
  std::string Unrecordable;  // the first reason; empty while everything was noted
  std::string Context;
};

TGenerationInputs::TGenerationInputs() : FData(std::make_unique<TData>()) {}

TGenerationInputs::~TGenerationInputs() = default;

TGenerationInputs* TGenerationInputs::Active() { return gActive; }

namespace {

// Notes a probe's answer while a generation is recorded: each test of a path once.
void NoteAnswer(TGenerationInputs::TData* d, char test, const std::string& path, char answer) {
  if (d && d->ProbeKeys.insert(std::string(1, test) + path).second) d->Probes.push_back({test, answer, path});
}

// Asks a probe and notes its answer.
char NoteProbe(TGenerationInputs::TData* d, char test, const std::string& path) {
  const char answer = Answer(test, path);
  NoteAnswer(d, test, path, answer);
  return answer;
}

}  // namespace

TGenerationInputs::TData* TGenerationInputs::ActiveData() { return gActive ? gActive->FData.get() : nullptr; }

bool TGenerationInputs::IsNonFolder(const std::string& path, struct stat* st) {
  if (!st) return NoteProbe(ActiveData(), 'e', path) == '1';
  const bool there = ::stat(path.c_str(), st) == 0 && !S_ISDIR(st->st_mode);
  NoteAnswer(ActiveData(), 'e', path, there ? '1' : '0');
  return there;
}

bool TGenerationInputs::IsFile(const std::string& path) { return NoteProbe(ActiveData(), 'f', path) == '1'; }

char TGenerationInputs::KindOf(const std::string& path) { return NoteProbe(ActiveData(), 'k', path); }

char TGenerationInputs::PathStep(const std::string& path, std::string& target) {
  const std::string answer = PathStepAnswer(path);
  if (TData* d = ActiveData(); d && d->PathStepKeys.insert(path).second) d->PathSteps.emplace_back(path, answer);
  target = answer.substr(1);
  return answer[0];
}

std::string TGenerationInputs::Environment(const std::string& name) {
  const std::string answer = EnvironmentAnswer(name);
  if (TData* d = ActiveData(); d && d->EnvironmentNames.insert(name).second) d->Environment.emplace_back(name, answer);
  return answer.substr(1);
}

void TGenerationInputs::NoteStorage(char query, const std::string& section, const std::string& key,
                                    const std::string& def, const std::string& answer) {
  TData* d = ActiveData();
  if (!d) return;
  std::string entryKey;
  entryKey.append(1, query).append(section).append(1, '\n').append(key).append(1, '\n').append(def);
  if (d->StorageKeys.insert(std::move(entryKey)).second)
    d->Storage.push_back({query, section, key, def, query == 's' ? answer : DigestOf(answer)});
}

void TGenerationInputs::NoteScriptName(const std::string& scope, const std::string& name) {
  if (!gActive || ScriptNamesFollowed().count(classlib::UpperCase(scope + "." + name))) return;
  gActive->Unrecordable("the option scripts call " + (scope.empty() ? name : scope + "." + name));
}

void TGenerationInputs::NoteScan(const std::string& path, int method, const struct stat* st,
                                 const std::vector<std::string>& names) {
  if (!FData->ScanKeys.insert(classlib::IntToStr(method) + path).second) return;
  TScanEntry e;
  e.Path = path;
  e.Method = method;
  e.Readable = st != nullptr;
  // A file that could not be opened is looked at again when anything about it changes.
  e.Stamp = st ? TFileStamp::Of(*st) : TFileStamp::OfPath(path);
  e.Names = names;
  FData->Scans.push_back(std::move(e));
}

void TGenerationInputs::NoteSameFile(const std::string& first, const std::string& other) {
  if (FData->SameFileKeys.insert(first + '\n' + other).second) FData->SameFiles.emplace_back(first, other);
}

void TGenerationInputs::NoteFile(const std::string& path, const TFileStamp& stamp) {
  if (!stamp.Valid) {
    Unrecordable("no stamp of " + path);
    return;
  }
  FData->Files.emplace_back(path, stamp);
}

void TGenerationInputs::NoteMessage(bool error, const std::string& document, const std::string& text) {
  FData->Messages.push_back({error, document, text});
}

void TGenerationInputs::Unrecordable(const std::string& what) {
  if (FData->Unrecordable.empty()) FData->Unrecordable = what.empty() ? "?" : what;
}

// ---- recording ----

std::string GenerationRecordPath(const std::string& makefilePath) { return classlib::ChangeFileExt(makefilePath, ".mki"); }

bool WritesStageLines(const TProject& project) { return project.Session || project.DryRun; }

TGenerationRecording::TGenerationRecording(TProject& project, const std::string& makefilePath)
    : FProject(project), FMakefile(makefilePath), FOuter(gActive), FBoxesBefore(classlib::MessageBoxesShown()) {
  // Whatever comes of this generation, the old record no longer tells of the makefile.
  ::unlink(GenerationRecordPath(FMakefile).c_str());
  FInputs.FData->Context = ContextDigest(project);
  NoteToolchainFiles(project, FInputs);
  gActive = &FInputs;
  FOuterObserver = script::SetNameObserver(&ObserveScriptName);
}

TGenerationRecording::~TGenerationRecording() {
  script::SetNameObserver(FOuterObserver);
  gActive = FOuter;
}

void TGenerationRecording::Save() {
  script::SetNameObserver(FOuterObserver);
  gActive = FOuter;
  TGenerationInputs::TData& d = *FInputs.FData;
  if (!d.Unrecordable.empty() || classlib::MessageBoxesShown() != FBoxesBefore || FProject.StageListener) return;
  const TFileStamp makefile = TFileStamp::OfPath(FMakefile);
  if (!makefile.Valid) return;
  std::string text;
  text.reserve(64 * (d.Scans.size() + d.Probes.size()) + 1024);
  auto line = [&](std::initializer_list<std::string_view> fields) {
    bool first = true;
    for (std::string_view f : fields) {
      if (!first) text += '\t';
      text += Escaped(f);
      first = false;
    }
    text += '\n';
  };
  text.append(kMagic).append(1, '\n');
  line({"C", d.Context});
  line({"M", makefile.Text(), FMakefile});
  for (const auto& [path, stamp] : d.Files) line({"F", stamp.Text(), path});
  for (const auto& [name, answer] : d.Environment) line({"E", name, answer});
  for (const auto& [path, answer] : d.PathSteps) line({"L", answer, path});
  for (const auto& [first, other] : d.SameFiles) line({"I", first, other});
  for (const TStorageEntry& e : d.Storage) line({"O", std::string(1, e.Query), e.Section, e.Key, e.Default, e.Answer});
  // A file read for its includes is there and no folder as long as its stamp holds, and a check reads it
  // again when its stamp changed: its own probes say nothing more.
  std::unordered_set<std::string_view> scanned;
  for (const TScanEntry& s : d.Scans)
    if (s.Readable) scanned.insert(s.Path);
  for (const TProbeEntry& p : d.Probes)
    if (!((p.Test == 'k' && p.Answer == 'f') || (p.Test == 'e' && p.Answer == '1')) || !scanned.count(p.Path))
      line({"P", std::string(1, p.Test), std::string(1, p.Answer), p.Path});
  for (const TScanEntry& s : d.Scans) {
    line({"S", classlib::IntToStr(s.Method), s.Readable ? "1" : "0", s.Stamp.Text(), s.Path});
    for (const std::string& n : s.Names) line({"N", n});
  }
  for (int i = 0; i < FProject.TargetExtensions.Count(); ++i) line({"T", FProject.TargetExtensions[i]});
  for (int i = 0; i < FProject.DisabledTargetExtensions.Count(); ++i) line({"D", FProject.DisabledTargetExtensions[i]});
  for (int i = 0; i < FProject.MissingDocuments.Count(); ++i) line({"U", FProject.MissingDocuments[i]});
  for (const TMessageEntry& m : d.Messages) line({"W", m.Error ? "1" : "0", m.Document, m.Text});
  text.append(kEnd).append(1, '\n');
  try {
    // Disposable: a record lost in a crash only makes the next build generate again.
    platform::WriteFileAtomically(GenerationRecordPath(FMakefile), text, platform::TDurability::Volatile, false);
  } catch (...) {
    // No record: the next build generates again.
  }
}

// ---- the check ----

namespace {

// A scanned file's stamp as the make tool takes it, by its name in the record's text (or in the check's own
// room when the record escapes it).
struct TScannedStamp {
  std::string_view Name;
  uint64_t Stamp;
};

struct TRecordCheck {
  TProject& Project;
  const std::string& Makefile;
  classlib::IPtr<rtl::IOptionsStorage> Storage;  // the project's, asked for once
  TStatter Statter;
  std::vector<std::string_view> Lines;  // of the record, without their line breaks
  std::vector<std::string> Changed;     // lines put anew, by number; empty: as they were
  // The scanned files' stamps while none of them changed: the make tool's note is asked only then, and
  // takes them. Dropped at the first change.
  std::vector<TScannedStamp> Scanned;
  bool Refreshed = false;               // a file's stamp changed, not its include names
  // The lines every record has, each once: the project's digest, the makefile, the toolchain's definition.
  bool HasContext = false, HasMakefile = false, HasToolchain = false;
  std::deque<std::string> EscapedNames;  // the names of Scanned that the record escapes
};

// Whether two names are still of one file in one folder, as the dependency scan took them.
bool SameFileNow(const std::string& first, const std::string& other) {
  const auto folderOf = [](const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
  };
  struct stat a {}, b {}, folderA {}, folderB {};
  return ::stat(first.c_str(), &a) == 0 && ::stat(other.c_str(), &b) == 0 && !S_ISDIR(a.st_mode) &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino && ::stat(folderOf(first).c_str(), &folderA) == 0 &&
         ::stat(folderOf(other).c_str(), &folderB) == 0 && folderA.st_dev == folderB.st_dev &&
         folderA.st_ino == folderB.st_ino;
}

// Whether every input noted holds. A file whose stamp changed but whose include names did not gets its line
// anew.
bool CheckRecord(TRecordCheck& c, std::string_view text) {
  for (size_t from = 0; from < text.size();) {
    const size_t lf = text.find('\n', from);
    if (lf == std::string_view::npos) return false;  // cut short
    c.Lines.push_back(text.substr(from, lf - from));
    from = lf + 1;
  }
  const std::vector<std::string_view>& lines = c.Lines;
  if (lines.size() < 3 || lines.front() != kMagic || lines.back() != kEnd) return false;
  c.Scanned.reserve(lines.size() / 2);  // a scanned file's line is followed by one of its include names, mostly
  std::string a, b, k, room;
  std::vector<std::string> names;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    const TFields f = Fields(lines[i]);
    const std::string_view tag = f[0];
    if (tag.size() != 1) return false;
    switch (tag[0]) {
      case 'C':
        if (c.HasContext || f.size() != 2 || f[1] != ContextDigest(c.Project)) return false;
        c.HasContext = true;
        break;
      case 'M':
      case 'F': {
        if (f.size() != 3 || f[1] == "-" || !c.Statter.Of(Unescaped(f[2], a)).IsText(f[1])) return false;
        if (tag[0] == 'M') {
          if (c.HasMakefile || a != c.Makefile) return false;
          c.HasMakefile = true;
        } else if (a == c.Project.CurrentToolchain->SourceFile) {
          c.HasToolchain = true;
        }
        break;
      }
      case 'I':
        if (f.size() != 3 || !SameFileNow(Unescaped(f[1], a), Unescaped(f[2], b))) return false;
        break;
      case 'E':
        if (f.size() != 3 || EnvironmentAnswer(Unescaped(f[1], a)) != Unescaped(f[2], b)) return false;
        break;
      case 'O': {
        if (f.size() != 6 || f[1].size() != 1) return false;
        std::string answer;
        try {
          answer = StorageAnswer(c.Storage.Get(), f[1][0], Unescaped(f[2], a), Unescaped(f[3], b), Unescaped(f[4], k));
        } catch (...) {
          return false;
        }
        if ((f[1][0] == 's' ? answer : DigestOf(answer)) != f[5]) return false;
        break;
      }
      case 'L':
        if (f.size() != 3 || PathStepAnswer(Unescaped(f[2], a)) != Unescaped(f[1], b)) return false;
        break;
      case 'P':
        if (f.size() != 4 || f[1].size() != 1 || f[2].size() != 1) return false;
        if (c.Statter.ProbeAnswer(f[1][0], Unescaped(f[3], a)) != f[2][0]) return false;
        break;
      case 'S': {
        if (f.size() != 5) return false;
        const std::string& path = Unescaped(f[4], a);
        size_t end = i + 1;
        while (end + 1 < lines.size() && lines[end].size() >= 2 && lines[end][0] == 'N' && lines[end][1] == '\t') ++end;
        uint64_t made = zvt::kNoStamp;
        const TFileStamp stamp = c.Statter.Of(path, c.Refreshed ? nullptr : &made);
        if (stamp.IsText(f[3])) {
          // Unescaping only takes characters away: a name as long as its field is the field.
          if (made != zvt::kNoStamp)
            c.Scanned.push_back({path.size() == f[4].size() ? f[4] : c.EscapedNames.emplace_back(path), made});
          i = end - 1;
          break;
        }
        const std::string now = stamp.Text();
        // Changed: read again, and only other include names make a new generation.
        const int method = f[1].size() == 1 ? f[1][0] - '0' : -1;
        bool readable = false;
        try {
          readable = TDependencyGenerator::IncludeNames(path, method, names);
        } catch (...) {
          return false;
        }
        if (readable != (f[2] == "1") || names.size() != end - i - 1) return false;
        for (size_t n = 0; n < names.size(); ++n)
          if (Unescaped(lines[i + 1 + n].substr(2), room) != names[n]) return false;
        if (c.Changed.size() < lines.size()) c.Changed.resize(lines.size());
        c.Changed[i].assign("S\t").append(f[1]).append("\t").append(f[2]).append("\t").append(now).append(
            "\t").append(f[4]);
        c.Refreshed = true;
        c.Scanned = {};
        c.EscapedNames.clear();
        i = end - 1;
        break;
      }
      case 'N':
      case 'T':
      case 'D':
      case 'U':
      case 'W':
        break;  // read below, once everything holds
      default:
        return false;
    }
  }
  return c.HasContext && c.HasMakefile && c.HasToolchain;
}

}  // namespace

bool GenerationRecordHolds(TProject& project, const std::string& makefilePath) {
  project.ForgetScannedFileStamps();
  // A stage listener is told of every rule as it is written: only a generation tells it.
  if (project.StageListener || !project.CurrentToolchain) return false;
  const std::string recordPath = GenerationRecordPath(makefilePath);
  std::string text;
  try {
    // Ours, and small; a FIFO or anything else in its place is no record.
    if (!classlib::ReadFileIfRegular(recordPath, text)) return false;
  } catch (...) {
    return false;
  }
  TRecordCheck check{project, makefilePath, project.GetOptionsStorage(), {}, {}, {}, {}, false, false, false, false, {}};
  if (!CheckRecord(check, text)) return false;

  // The generation's results, as it left them.
  classlib::TStringList targets, disabled, missing;
  std::vector<TMessageEntry> messages;
  std::string a, b;
  for (std::string_view line : check.Lines) {
    if (line.size() < 2 || line[1] != '\t' || !std::strchr("TDUW", line[0])) continue;
    const TFields f = Fields(line);
    if (f[0] == "T" && f.size() == 2) targets.Add(Unescaped(f[1], a));
    else if (f[0] == "D" && f.size() == 2) disabled.Add(Unescaped(f[1], a));
    else if (f[0] == "U" && f.size() == 2) missing.Add(Unescaped(f[1], a));
    else if (f[0] == "W" && f.size() == 4) messages.push_back({f[1] == "1", Unescaped(f[2], a), Unescaped(f[3], b)});
  }
  project.TargetExtensions.Assign(targets);
  project.DisabledTargetExtensions.Assign(disabled);
  project.MissingDocuments.Assign(missing);
  for (const TMessageEntry& m : messages) PostMessage(m);

  if (check.Refreshed) {
    // The files' new stamps, so that the next build need not read them again.
    std::string updated;
    updated.reserve(text.size() + 64);
    for (size_t i = 0; i < check.Lines.size(); ++i)
      updated.append(i < check.Changed.size() && !check.Changed[i].empty() ? std::string_view(check.Changed[i])
                                                                          : check.Lines[i])
          .append(1, '\n');
    try {
      platform::WriteFileAtomically(recordPath, updated, platform::TDurability::Volatile, false);
    } catch (...) {
      // The old stamps only make the next build read those files again.
    }
  }
  if (check.Refreshed) {
    project.ScannedFilesChanged = true;
  } else {
    project.ScannedFileStamps = std::make_unique<zvt::TKnownStamps>();
    size_t bytes = 0;
    for (const TScannedStamp& s : check.Scanned) bytes += s.Name.size();
    project.ScannedFileStamps->Reserve(check.Scanned.size(), bytes);
    for (const TScannedStamp& s : check.Scanned) project.ScannedFileStamps->Set(s.Name, s.Stamp);
  }
  return true;
}

}  // namespace toolchain
