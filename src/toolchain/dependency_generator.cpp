#include "toolchain/dependency_generator.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "platform/process.h"
#include "platform/stop_request.h"
#include "rtl/file_utils.h"
#include "rtl/string_utils.h"
#include "toolchain/generation_record.h"
#include "toolchain/project.h"
#include "toolchain/tool_chain.h"
#include "toolchain/toolchain_routines.h"

namespace toolchain {

QL_DEFINE_CLASS(TCacheEntry, classlib::TObject)
QL_DEFINE_CLASS(TDependencyGenerator, classlib::TObject)

namespace {

// Recogniser states; each recogniser uses the ones its dialect needs.
enum : int {
  sLineStart,
  sAfterLead,  // after "#" (C) or "$" (first assembler form)
  sMatch,      // inside the word "include"
  sAfterKeyword,
  sBeforeName,
  sInName,
  sAfterName,
  sDirective,        // inside an assembler directive after "."
  sAfterDirective,   // after ".include" or ".incbin"
  sInAngleName,      // C's <name>
  sInMacroName,      // C's #include NAME
  sSlash,            // a "/" where a directive may go on: a comment?
  sSkipLine,
  // Inside a comment "/* */", which line breaks do not end; then back where it began.
  sComment,
  sCommentStar,
};

inline bool IsIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

constexpr char kKeyword[] = "include";
constexpr int kKeywordLength = 7;
constexpr size_t kChunk = 16384;

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
inline bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }
inline char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The rest of a line is of no interest: straight to its end (a CR alone ends a line too).
inline const char* SkipToLineBreak(const char* p, const char* end) {
  const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
  if (!lf) lf = end;
  const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(lf - p)));
  return cr ? cr : lf;
}

// Joins path parts, a rooted path with its "/" first.
std::string JoinedParts(bool rooted, const std::vector<std::string>& parts, size_t from, size_t to) {
  std::string out = rooted ? "/" : "";
  for (size_t i = from; i < to; ++i) out.append(i > from ? "/" : "").append(parts[i]);
  return out;
}

}  // namespace

std::string SystemPath(const std::string& path) {
  // Most names need nothing: no "\\", no "." or ".." part, no doubled separator, no surrounding blank.
  bool plain = !path.empty() && path.find('\\') == std::string::npos &&
               path.find("//") == std::string::npos && static_cast<unsigned char>(path.front()) > ' ' &&
               static_cast<unsigned char>(path.back()) > ' ';
  for (size_t p = 0; plain && (p = path.find('.', p)) != std::string::npos; ++p) {
    size_t end = p;
    while (end < path.size() && path[end] == '.') ++end;
    bool alone = (p == 0 || path[p - 1] == '/') && (end == path.size() || path[end] == '/');
    plain = !(alone && end - p <= 2);
    p = end;
  }
  if (plain) return path;
  std::string slashed = classlib::Trim(classlib::NativePath(path));
  // A link whose target names links again: as many as the system follows before it gives up.
  constexpr int kMostLinks = 40;
  for (int links = 0;; ++links) {
    const bool rooted = !slashed.empty() && slashed[0] == '/';
    std::vector<std::string> parts;
    for (std::string& part : SplitPathComponents(slashed))
      if (!part.empty() && part != ".") parts.push_back(std::move(part));
    std::vector<std::string> kept;
    bool again = false;
    for (size_t i = 0; i < parts.size() && !again; ++i) {
      if (parts[i] != "..") {
        kept.push_back(std::move(parts[i]));
        continue;
      }
      if (kept.empty() || kept.back() == "..") {
        // Above the root there is nothing to go back to; a relative path keeps the reference.
        if (!rooted) kept.push_back("..");
        continue;
      }
      std::string target;
      switch (TGenerationInputs::PathStep(JoinedParts(rooted, kept, 0, kept.size()), target)) {
        case 'd':
          kept.pop_back();
          break;
        case 'l':
          if (links < kMostLinks && !target.empty()) {
            // The link's target in its place, a relative one from the link's folder; the ".." and the rest
            // follow it.
            kept.pop_back();
            if (target[0] == '/') {
              slashed = target;
            } else {
              slashed = JoinedParts(rooted, kept, 0, kept.size());
              if (!slashed.empty() && slashed.back() != '/') slashed += '/';
              slashed += target;
            }
            slashed.append("/").append(JoinedParts(false, parts, i, parts.size()));
            again = true;
            break;
          }
          [[fallthrough]];
        default:
          // Nothing there, or no folder: the system finds nothing behind it either.
          kept.push_back("..");
      }
    }
    if (!again) return JoinedParts(rooted, kept, 0, kept.size());
  }
}

namespace {

// The items of what a compiler driver hands a tool as one argument ("-Wa,-I,inc" less its "-Wa,").
std::vector<std::string> CommaItems(std::string_view text) {
  std::vector<std::string> items;
  for (size_t from = 0, comma; from <= text.size(); from = comma + 1) {
    comma = std::min(text.find(',', from), text.size());
    items.emplace_back(text.substr(from, comma - from));
  }
  return items;
}

void AddOnce(std::vector<std::string>& into, const std::string& name) {
  if (!name.empty() && std::find(into.begin(), into.end(), name) == into.end()) into.push_back(name);
}

bool IsAbsoluteName(const std::string& name) {
  return (!name.empty() && (name[0] == '/' || name[0] == '\\')) || (name.size() > 1 && name[1] == ':');
}

}  // namespace

TCompilerIncludes CompilerIncludes(std::string_view commandLine) {
  // gcc's options, the order it searches their folders for a quoted name, and the order it reads the files
  // it is made to read first (the other compilers of embedded toolchains take -I alike). A long option
  // takes its name after "=" or as the next argument, never glued.
  enum : int { kQuote, kBracket, kSystem, kAfter, kMacros, kInclude, kLists };
  static const struct {
    std::string_view Option;
    int List;
    bool Glued;
  } kOptions[] = {{"-iquote", kQuote, true},        {"-I", kBracket, true},
                  {"--include-directory=", kBracket, true}, {"--include-directory", kBracket, false},
                  {"-isystem", kSystem, true},      {"-idirafter", kAfter, true},
                  {"-imacros", kMacros, true},      {"--imacros=", kMacros, true},
                  {"--imacros", kMacros, false},    {"-include", kInclude, true},
                  {"--include=", kInclude, true},   {"--include", kInclude, false}};
  std::vector<std::string> lists[kLists];
  TCompilerIncludes result;
  std::vector<std::string> args = platform::SplitArguments(commandLine);
  std::vector<std::string> assembler;  // what the driver hands the assembler as it is
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.compare(0, 4, "-Wa,") == 0) {
      for (std::string& item : CommaItems(std::string_view(a).substr(4))) assembler.push_back(std::move(item));
      continue;
    }
    if (a == "-Xassembler") {
      if (i + 1 < args.size()) assembler.push_back(args[++i]);
      continue;
    }
    // The macros, in order: a later -D or -U of a name stands.
    if (a.compare(0, 2, "-D") == 0 || a.compare(0, 2, "-U") == 0) {
      std::string definition = a.size() > 2 ? a.substr(2) : i + 1 < args.size() ? args[++i] : std::string();
      const size_t equals = definition.find('=');
      const std::string name = definition.substr(0, equals);
      if (name.empty()) continue;
      if (a[1] == 'U')
        result.Defines.erase(name);
      else
        result.Defines[name] = equals == std::string::npos ? "1" : definition.substr(equals + 1);
      continue;
    }
    for (const auto& o : kOptions) {
      if (o.Glued ? a.compare(0, o.Option.size(), o.Option) != 0 : a != o.Option) continue;
      std::string name = a.substr(o.Option.size());
      if (name.empty()) {
        if (o.Option.back() == '=' || i + 1 >= args.size()) break;
        name = args[++i];
      }
      if (name != "-") lists[o.List].push_back(std::move(name));  // "-I-" names no folder
      break;
    }
  }
  // gcc hands the assembler its -I folders alone, before what "-Wa," and "-Xassembler" give it.
  for (const std::string& name : lists[kBracket]) AddOnce(result.AssemblerFolders, name);
  for (size_t i = 0; i < assembler.size(); ++i) {
    if (assembler[i].compare(0, 2, "-I") != 0) continue;
    std::string name = assembler[i].substr(2);
    if (name.empty() && i + 1 < assembler.size()) name = assembler[++i];
    AddOnce(result.AssemblerFolders, name);
  }
  for (int l = kQuote; l <= kAfter; ++l)
    for (const std::string& name : lists[l]) AddOnce(result.Folders, name);
  for (int l = kBracket; l <= kSystem; ++l)
    for (const std::string& name : lists[l]) AddOnce(result.BracketFolders, name);
  for (int l = kMacros; l <= kInclude; ++l)
    for (const std::string& name : lists[l]) AddOnce(result.Forced, name);
  return result;
}

TLinkerInputs LinkerInputs(std::string_view commandLine) {
  // The linker's own options stand on the driver's line too (an ld run by itself); what "-Wl," and
  // "-Xlinker" hand it keeps its place among them.
  struct TArgument {
    std::string Text;
    bool Handed;  // through "-Wl," or "-Xlinker"
  };
  std::vector<TArgument> line;
  std::vector<std::string> args = platform::SplitArguments(commandLine);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.compare(0, 4, "-Wl,") == 0) {
      for (std::string& item : CommaItems(std::string_view(a).substr(4))) line.push_back({std::move(item), true});
    } else if (a == "-Xlinker") {
      if (i + 1 < args.size()) line.push_back({args[++i], true});
    } else {
      line.push_back({a, false});
    }
  }
  // "-T" glued to these sets an address, not a script.
  static const std::string_view kAddresses[] = {"bss=", "data=", "text=", "text-segment=", "rodata-segment=",
                                                "ldata-segment="};
  std::vector<std::string> driverFolders, linkerFolders;
  bool allStatic = false;  // gcc's -static: every library, wherever it stands
  bool staticNow = false;  // the linker's -Bstatic, up to its -Bdynamic
  TLinkerInputs result;
  for (size_t i = 0; i < line.size(); ++i) {
    const std::string& a = line[i].Text;
    // The name an option takes: glued to a short one, after "=" of a long one, or the next argument.
    auto value = [&](std::string_view option) -> std::string {
      if (a.size() > option.size()) return a.substr(option.size() + (option.size() > 2 ? 1 : 0));
      return i + 1 < line.size() ? line[++i].Text : std::string();
    };
    auto is = [&](std::string_view option, bool glued) {
      return glued ? a.compare(0, option.size(), option) == 0
                   : a == option || (a.size() > option.size() && a.compare(0, option.size(), option) == 0 &&
                                     a[option.size()] == '=');
    };
    if ((a == "-static" || a == "-static-pie") && !line[i].Handed) {
      allStatic = true;
    } else if (a == "-Bstatic" || a == "-dn" || a == "-non_shared" || a == "-static") {
      staticNow = true;
    } else if (a == "-Bdynamic" || a == "-dy" || a == "-call_shared") {
      staticNow = false;
    } else if (is("--library-path", false)) {
      linkerFolders.push_back(value("--library-path"));
    } else if (is("-L", true)) {
      (line[i].Handed ? linkerFolders : driverFolders).push_back(value("-L"));
    } else if (is("--library", false)) {
      result.Libraries.push_back({value("--library"), staticNow});
    } else if (is("-l", true)) {
      result.Libraries.push_back({value("-l"), staticNow});
    } else if (is("--script", false)) {
      result.Scripts.push_back(value("--script"));
    } else if (is("-T", true)) {
      const std::string_view glued = std::string_view(a).substr(2);
      bool address = false;
      for (std::string_view prefix : kAddresses) address = address || glued.substr(0, prefix.size()) == prefix;
      if (!address) result.Scripts.push_back(value("-T"));
    }
  }
  for (const std::string& folder : driverFolders) AddOnce(result.Folders, folder);
  for (const std::string& folder : linkerFolders) AddOnce(result.Folders, folder);
  std::erase_if(result.Libraries, [](const TLinkerInputs::TLibrary& l) { return l.Name.empty() || l.Name == ":"; });
  for (TLinkerInputs::TLibrary& library : result.Libraries) library.Static = library.Static || allStatic;
  std::erase_if(result.Scripts, [](const std::string& s) { return s.empty(); });
  return result;
}

TDependencyGenerator::TDependencyGenerator(TProject* project, std::vector<std::string> compilerFolders,
                                           std::vector<std::string> assemblerFolders)
    : FProject(project),
      FCompilerFolders(std::move(compilerFolders)),
      FGivenAssemblerFolders(std::move(assemblerFolders)) {}

TDependencyGenerator::TDependencyGenerator(TProject* project, const TCompilerIncludes& includes)
    : TDependencyGenerator(project, includes.Folders, includes.AssemblerFolders) {
  FGivenBracketFolders = includes.BracketFolders;
  FDefines = includes.Defines;
}

TDependencyGenerator::~TDependencyGenerator() {
  for (const auto& [folder, handle] : FFolderHandles)
    if (handle >= 0) ::close(handle);
}

void TDependencyGenerator::SelectRecogniser(int dependMethod) {
  FMethod = dependMethod;
  switch (dependMethod) {
    case dmC:
      FRecogniser = &TDependencyGenerator::RecogniseC;
      break;
    case dmAsm1:
      FRecogniser = &TDependencyGenerator::RecogniseAsm1;
      break;
    case dmAsm2:
      FRecogniser = &TDependencyGenerator::RecogniseAsm2;
      break;
    case dmGnuAsm:
      FRecogniser = &TDependencyGenerator::RecogniseGnuAsm;
      break;
    default:
      QL_ASSERT(false, "Internal error: illegal dependmethod value");
  }
}

std::unique_ptr<classlib::TStringList> TDependencyGenerator::GetDependencies(const std::string& fileName,
                                                                             const TTool* tool,
                                                                             const std::vector<std::string>& forced) {
  auto result = std::make_unique<classlib::TStringList>();
  for (const TCacheEntry* e : Closure(fileName, tool, forced)) result->Add(QuoteIfBlank(e->FileName));
  return result;
}

const std::vector<const TCacheEntry*>& TDependencyGenerator::Closure(const std::string& fileName, const TTool* tool,
                                                                     const std::vector<std::string>& forced) {
  FClosure.clear();
  if (!tool || tool->DependMethod == dmNone) return FClosure;
  SelectRecogniser(tool->DependMethod);
  FRoot = SystemPath(rtl::UnQuote(fileName));
  TCacheEntry* root = Entry(FRoot);
  ReadReachable(root);
  // Read before the source, as the compiler reads them.
  std::vector<TCacheEntry*> first;
  for (const std::string& name : forced)
    if (TCacheEntry* e = ForcedEntry(name)) {
      ReadReachable(e);
      first.push_back(e);
    }

  // Depth first, each file once; the source is not a dependency of its own.
  FSeen.resize(FCache.size(), 0);
  FExpanded.resize(FCache.size(), 0);
  const uint32_t request = ++FRequest;
  FSeen[root->Number] = request;
  for (TCacheEntry* e : first) Walk(e, request);
  Walk(root, request);
  return FClosure;
}

void TDependencyGenerator::Walk(const TCacheEntry* start, uint32_t request) {
  if (FSeen[start->Number] != request) {
    FSeen[start->Number] = request;
    FClosure.push_back(start);
  }
  if (FExpanded[start->Number] == request) return;
  FExpanded[start->Number] = request;
  std::vector<TFrame>& stack = FStack;
  stack.assign(1, TFrame{start, 0});
  while (!stack.empty()) {
    TFrame& top = stack.back();
    if (top.Next >= top.Entry->IncludeEntries.size()) {
      stack.pop_back();
      continue;
    }
    const TCacheEntry::TIncluded& next = top.Entry->IncludeEntries[top.Next++];
    const uint32_t number = next.Entry->Number;
    QL_ASSERT(number < FSeen.size() && &FCache[number] == next.Entry, "internal error: inconstitent data struct");
    if (FSeen[number] != request) {
      FSeen[number] = request;
      FClosure.push_back(next.Entry);
    }
    // A file taken as data is a prerequisite, and what it seems to include is not; a source that includes
    // it as text (another, or this one too) reaches what it includes.
    if (next.Data || FExpanded[number] == request) continue;
    FExpanded[number] = request;
    stack.push_back({next.Entry, 0});
  }
}

TCacheEntry* TDependencyGenerator::Entry(const std::string& path) {
  auto it = FIndex.find(path);
  if (it != FIndex.end()) return it->second;
  TIdentity id{};
  const bool known = IdentityOf(path, id);
  if (known) {
    if (auto same = FByIdentity.find(id); same != FByIdentity.end()) {
      TCacheEntry* first = same->second;
      FIndex.emplace(FOtherNames.emplace_back(path), first);
      if (TGenerationInputs* inputs = TGenerationInputs::Active()) inputs->NoteSameFile(first->FileName, path);
      return first;
    }
  }
  if (FCache.size() >= MostFiles)
    throw classlib::Exception("The include scan of " + FRoot + " reaches more than " + std::to_string(MostFiles) +
                              " files, the last " + path + ": no project has that many");
  TCacheEntry& entry = FCache.emplace_back(path);
  entry.Number = static_cast<uint32_t>(FCache.size() - 1);
  FIndex.emplace(entry.FileName, &entry);
  if (known) FByIdentity.emplace(id, &entry);
  return &entry;
}

bool TDependencyGenerator::IdentityOf(const std::string& path, TIdentity& id) {
  // The file as the scan found it there: most names were looked for before they became entries (a source
  // and a file read before it were not).
  TPlace file{false, 0, 0};
  if (auto place = FExists.find(path); place != FExists.end()) {
    file = place->second;
  } else if (struct stat st {}; path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0) {
    file = {!S_ISDIR(st.st_mode), st.st_dev, st.st_ino};
  }
  if (!file.Exists) return false;
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  auto ids = FFolderIds.find(folder);
  if (ids == FFolderIds.end()) {
    struct stat st {};
    std::pair<uint64_t, uint64_t> id(0, 0);
    if (::stat(folder.c_str(), &st) == 0) id = {st.st_dev, st.st_ino};
    ids = FFolderIds.emplace(folder, id).first;
  }
  if (ids->second == std::pair<uint64_t, uint64_t>(0, 0)) return false;
  id = {file.Device, file.Inode, ids->second.first, ids->second.second};
  return true;
}

void TDependencyGenerator::ReadReachable(TCacheEntry* root) {
  std::vector<TCacheEntry*> toRead{root};
  while (!toRead.empty()) {
    TCacheEntry* e = toRead.back();
    toRead.pop_back();
    if (e->Read) continue;
    ScanFile(*e);
    for (auto it = e->IncludeEntries.rbegin(); it != e->IncludeEntries.rend(); ++it)
      if (!it->Data && !it->Entry->Read) toRead.push_back(it->Entry);
  }
}

bool TDependencyGenerator::IncludeNames(const std::string& fileName, int dependMethod,
                                        std::vector<std::string>& names) {
  names.clear();
  if (dependMethod < dmC || dependMethod > dmGnuAsm) return false;
  TDependencyGenerator scanner(nullptr);
  scanner.FNamesOnly = true;
  scanner.SelectRecogniser(dependMethod);
  TCacheEntry entry(fileName);
  const bool opened = scanner.ScanFile(entry);
  names = std::move(scanner.FNames);
  return opened;
}

bool TDependencyGenerator::ScanFile(TCacheEntry& entry) {
  platform::CheckStopRequest();
  entry.Read = true;
  TGenerationInputs* inputs = TGenerationInputs::Active();
  FNames.clear();
  // Unreadable files are passed over without a word: they simply include nothing.
  const int fd = OpenToScan(entry.FileName);
  if (fd < 0) {
    if (inputs) inputs->NoteScan(entry.FileName, FMethod, nullptr, FNames);
    return false;
  }
  // Closed however the reading ends (a stop, a refused name).
  struct TReading {
    TDependencyGenerator& Scan;
    int Fd;
    ~TReading() {
      ::close(Fd);
      Scan.FFile = -1;
      Scan.FCurrent = nullptr;
    }
  } reading{*this, fd};
  // Only a regular file has an end: a FIFO, a device (a link to /dev/zero) or a folder in its place is
  // the user's mistake, which would otherwise hang or silently include nothing.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    throw classlib::EFOpenError(classlib::NotRegularFileText(entry.FileName, " for its includes"));
  // No source is that large; reading a huge file (or one that grows as it is read) would hold up the build.
  const auto tooLarge = [&] {
    return classlib::EFOpenError("Cannot read \"" + entry.FileName + "\" for its includes: larger than " +
                                 std::to_string(cMostFileBytes >> 20) + " MiB");
  };
  if (st.st_size > cMostFileBytes) throw tooLarge();
  FCurrent = &entry;
  FFile = fd;
  // As ExtractDirPart gives it, into the room the last folder left: every file read sets it.
  const std::string& name = entry.FileName;
  FCurrentDir.assign(name, 0, name.size() - FileNameView(name).size());
  std::replace(FCurrentDir.begin(), FCurrentDir.end(), '\\', '/');
  // Each file starts at the start of a line, whatever the previous one ended with.
  FState = sLineStart;
  FLetter = 0;
  FName.clear();
  char buffer[kChunk];
  FPiece = FAt = buffer;
  off_t got = 0;
  while (true) {
    if (platform::StopRequested()) platform::CheckStopRequest();
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (got + n > cMostFileBytes) throw tooLarge();
    // A byte-order mark that an editor saved before the first line is no character of it.
    const size_t skip = got == 0 && n >= 3 && std::memcmp(buffer, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    FPieceOffset = got;
    (this->*FRecogniser)(buffer + skip, buffer + n);
    got += n;
    // A short read that reached the size is the end: no read more just to be told so (a build reads
    // every source).
    if (static_cast<size_t>(n) < sizeof buffer && got >= st.st_size) break;
  }
  if (FState == sInMacroName) EndMacroName();  // the file's last line, without its line break
  // The stamp from before the reading: a file written meanwhile is read again by the next check.
  if (inputs) inputs->NoteScan(entry.FileName, FMethod, &st, FNames);
  return true;
}

namespace {

// The line of a file that holds the byte at an offset: one more than the line breaks before it (CR LF, LF
// and a CR alone each end a line). 0 when the file cannot be read so far.
int64_t LineAt(int fd, int64_t offset) {
  char buffer[kChunk];
  int64_t lines = 1, at = 0;
  bool afterCR = false;
  while (at < offset) {
    const ssize_t n = ::pread(fd, buffer, static_cast<size_t>(std::min<int64_t>(offset - at, kChunk)), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buffer[i];
      if (c == '\n' || afterCR) ++lines;
      afterCR = c == '\r';
    }
    at += n;
  }
  return lines + (afterCR ? 1 : 0);
}

// A name as a message shows it: each control character as \xNN.
std::string ShownName(const std::string& name) {
  std::string shown;
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      char code[5];
      std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned char>(c));
      shown += code;
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace

void TDependencyGenerator::RefuseName(const std::string& name) {
  const int64_t line = FFile >= 0 ? LineAt(FFile, FPieceOffset + (FAt - FPiece)) : 0;
  throw classlib::Exception((FCurrent ? FCurrent->FileName : std::string()) + ":" + std::to_string(line) +
                            ": the include name \"" + ShownName(name) +
                            "\" holds a NUL byte, which no file name can hold");
}

int TDependencyGenerator::OpenToScan(const std::string& path) {
  // Opened without waiting, as a FIFO would have the open wait for a writer.
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  // A build reads every source and header: opened through its folder, opened once, the system walks only
  // the last part of each name instead of the whole path. The first folders met are kept (a project's
  // own), so that a project of many folders does not use up the process's descriptors.
  constexpr size_t kMaxFolderHandles = 64;
  if (path.find('\0') != std::string::npos) return -1;  // no path: the system would open less of it
  const size_t slash = path.rfind('/');
  if (path.empty() || path[0] != '/' || slash == 0 || slash + 1 == path.size() ||
      path.find('\\') != std::string::npos)
    return ::open(path.c_str(), kFlags);
  FFolderKey.assign(path, 0, slash);
  auto it = FFolderHandles.find(FFolderKey);
  if (it == FFolderHandles.end()) {
    if (FFolderHandles.size() >= kMaxFolderHandles) return ::open(path.c_str(), kFlags);
    it = FFolderHandles.emplace(FFolderKey, -1).first;
    it->second = ::open(it->first.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  if (it->second < 0) return ::open(path.c_str(), kFlags);
  return ::openat(it->second, path.c_str() + slash + 1, kFlags);
}

template <class Step>
void TDependencyGenerator::Run(const char* p, const char* end, bool anyCase, Step step) {
  // What every dialect shares: a line break starts a line, the rest of a skipped line is passed over, and
  // the word "include" is matched letter by letter; a comment goes on over line breaks to its end.
  while (p < end) {
    char c = *p++;
    if (FState >= sComment) {
      if (FState == sCommentStar && c == '/') {
        FState = FAfterComment;
      } else if (c == '*') {
        FState = sCommentStar;
      } else {
        FState = sComment;
        const char* star = static_cast<const char*>(std::memchr(p, '*', static_cast<size_t>(end - p)));
        p = star ? star : end;
      }
    } else if (IsLineBreak(c)) {
      if (FState == sInMacroName) {
        FAt = p - 1;
        EndMacroName();
      }
      FState = sLineStart;
    } else if (FState == sSkipLine) {
      p = SkipToLineBreak(p, end);
    } else if (FState == sMatch) {
      if ((anyCase ? Lower(c) : c) != kKeyword[FLetter])
        FState = sSkipLine;
      else if (++FLetter == kKeywordLength)
        FState = sAfterKeyword;
    } else {
      FAt = p - 1;
      step(c);
    }
  }
}

void TDependencyGenerator::StartKeyword(bool matches) {
  FState = matches ? sMatch : sSkipLine;
  FLetter = 1;
  FBlankAfterKeyword = false;
}

void TDependencyGenerator::OpenName(bool opens) {
  FState = opens ? sInName : sSkipLine;
  FName.clear();
  FNameKind = nkQuoted;
}

void TDependencyGenerator::StartComment() {
  FAfterComment = FState;
  FState = sSlash;
}

void TDependencyGenerator::InQuotedName(char c, bool closes) {
  if (!closes) {
    AppendToName(c);
    return;
  }
  Resolve(FName, FNameKind);
  FState = sSkipLine;
}

void TDependencyGenerator::EndMacroName() {
  Resolve(FName, nkMacro);
  FState = sSkipLine;
}

void TDependencyGenerator::StepC(char c) {
  switch (FState) {
    case sLineStart:
    case sAfterLead:
    case sAfterKeyword:
      if (IsBlank(c)) {
        FBlankAfterKeyword = FBlankAfterKeyword || FState == sAfterKeyword;
      } else if (c == '/') {
        StartComment();
      } else if (FState == sLineStart) {
        FState = c == '#' ? sAfterLead : sSkipLine;
      } else if (FState == sAfterLead) {
        StartKeyword(c == 'i');
      } else if (c == '<') {
        FName.clear();
        FState = sInAngleName;
      } else if (IsIdentifierChar(c) && !(c >= '0' && c <= '9') && FBlankAfterKeyword) {
        // "#include NAME": the file its macro names
        FName.assign(1, c);
        FState = sInMacroName;
      } else {
        OpenName(c == '"');
      }
      break;
    case sSlash:
      // A comment stands for a blank; "//" ends the line, anything else is no directive.
      if (c == '*') {
        FBlankAfterKeyword = FBlankAfterKeyword || FAfterComment == sAfterKeyword;
        FState = sComment;
      } else {
        FState = sSkipLine;
      }
      break;
    case sInName:
      InQuotedName(c, c == '"');
      break;
    case sInAngleName:
      if (c == '>') {
        Resolve(FName, nkAngle);
        FState = sSkipLine;
      } else {
        AppendToName(c);
      }
      break;
    case sInMacroName:
      if (IsIdentifierChar(c)) {
        AppendToName(c);
      } else if (IsBlank(c) || c == '/') {
        EndMacroName();
      } else {
        FState = sSkipLine;  // a macro with arguments, or no name at all: what the compiler reads tells
      }
      break;
    default:
      QL_ASSERT(false, "Assertion failure");
  }
}

void TDependencyGenerator::RecogniseC(const char* p, const char* end) {
  Run(p, end, false, [this](char c) { StepC(c); });
}

void TDependencyGenerator::RecogniseAsm1(const char* p, const char* end) {
  static const std::string kNoFile = "_SFR_INC_";  // a placeholder of the device headers, no file
  Run(p, end, true, [this](char c) {
    switch (FState) {
      case sLineStart:
        FState = c == '$' ? sAfterLead : sSkipLine;
        break;
      case sAfterLead:
        if (!IsBlank(c)) StartKeyword(Lower(c) == 'i');
        break;
      case sAfterKeyword:
        if (!IsBlank(c)) FState = c == '(' ? sBeforeName : sSkipLine;
        break;
      case sBeforeName:
        if (!IsBlank(c)) {
          FName.assign(1, c);
          FState = sInName;
        }
        break;
      case sInName:
      case sAfterName:
        if (IsBlank(c)) {
          FState = sAfterName;
        } else if (c == ')') {
          if (FName != kNoFile) Resolve(FName, nkQuoted);
          FState = sSkipLine;
        } else if (FState == sInName) {
          AppendToName(c);
        } else {
          FState = sSkipLine;
        }
        break;
      default:
        QL_ASSERT(false, "Assertion failure");
    }
  });
}

void TDependencyGenerator::RecogniseAsm2(const char* p, const char* end) {
  Run(p, end, true, [this](char c) {
    switch (FState) {
      case sLineStart:
        if (!IsBlank(c)) StartKeyword(Lower(c) == 'i');
        break;
      case sAfterKeyword:
        if (!IsBlank(c)) OpenName(c == '"' || c == '\'');
        break;
      case sInName:
        InQuotedName(c, c == '"' || c == '\'');
        break;
      default:
        QL_ASSERT(false, "Assertion failure");
    }
  });
}

void TDependencyGenerator::RecogniseGnuAsm(const char* p, const char* end) {
  // ".include" and ".incbin" in any letter case, the name in double quotes; "#include" as C has it, for a
  // source that the preprocessor reads first (in one it does not, that line is a comment, and the file it
  // names at most one prerequisite more).
  static constexpr char kInclude[] = "include", kIncbin[] = "incbin";
  Run(p, end, false, [this](char c) {
    switch (FState) {
      case sLineStart:
        if (c != '.') return StepC(c);
        FState = sDirective;
        FDirective = kInclude;
        FLetter = 0;
        break;
      case sDirective:
        // The two share "inc"; a "b" then leads to the other.
        if (FLetter == 3 && FDirective == kInclude && Lower(c) == 'b') FDirective = kIncbin;
        if (Lower(c) != FDirective[FLetter])
          FState = sSkipLine;
        else if (FDirective[++FLetter] == '\0')
          FState = sAfterDirective;
        break;
      case sAfterDirective:
        if (IsBlank(c)) break;
        if (c == '/') return StartComment();
        OpenName(c == '"');
        FNameKind = FDirective == kIncbin ? nkData : nkAssembler;
        break;
      default:
        StepC(c);
    }
  });
}

void TDependencyGenerator::KnowFolders() {
  if (FFoldersKnown) return;
  FFoldersKnown = true;
  if (FProject) FProjectDir = FProject->GetProjectDir();
  for (const std::string& folder : FGivenAssemblerFolders) FAssemblerFolders.push_back(FromProjectFolder(folder));
  for (const std::string& folder : FGivenBracketFolders) FBracketFolders.push_back(FromProjectFolder(folder));
  if (!FProject) return;
  for (const std::string& folder : FCompilerFolders) FIncludeFolders.push_back(FromProjectFolder(folder));
  for (int i = 0; i < FProject->EffIncDirs.Count(); ++i) FIncludeFolders.push_back(FProject->EffIncDirs[i]);
  FDsfFolder = "$(PRODDIR)/dsf/";
}

std::string TDependencyGenerator::FromProjectFolder(const std::string& folder) const {
  return IsAbsoluteName(folder) || FProjectDir.empty() ? folder : rtl::AddSlash(FProjectDir) + folder;
}

std::string TDependencyGenerator::InFolder(const std::string& folder, const std::string& name) {
  // The folders' macros are expanded once; a name that carries a macro of its own is expanded with them.
  std::string joined = rtl::AddSlash(folder) + name;
  if (!FProject) return SystemPath(joined);
  if (name.find("$(") != std::string::npos) return SystemPath(FProject->ExpandMacros(joined));
  auto it = FExpandedFolders.find(folder);
  if (it == FExpandedFolders.end()) it = FExpandedFolders.emplace(folder, rtl::AddSlash(FProject->ExpandMacros(folder))).first;
  return SystemPath(it->second + name);
}

void TDependencyGenerator::Resolve(const std::string& name, TNameKind kind, bool note) {
  if (note && (FNamesOnly || TGenerationInputs::Active())) {
    // A quote ends every quoted name, and no name holds a line break: the other kinds are marked by what
    // no quoted name starts with, as they are looked for elsewhere.
    static const char* const kMarks[] = {"", "\n<", "\n=", "\"", "\"\""};
    FNames.push_back(kMarks[kind] + name);
    if (FNamesOnly) return;
  }
  if (name.empty()) return;  // names nothing
  // A NUL would cut the name short where the system looks for it, and the scan would take that file under
  // the whole name, again and again.
  if (name.find('\0') != std::string::npos) RefuseName(name);
  if (name.size() > cMostNameBytes) return;  // longer than any path: names nothing
  if (kind == nkMacro) {
    // What the command line defines the name as, through names defined as other names; a macro defined
    // in the sources is for the compiler's own list to tell.
    std::string value = name;
    for (int depth = 0; depth < 32; ++depth) {
      auto it = FDefines.find(value);
      if (it == FDefines.end()) return;
      value = classlib::Trim(it->second);
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"' && value.find('"', 1) == value.size() - 1)
        return Resolve(value.substr(1, value.size() - 2), nkQuoted, false);
      if (value.size() >= 2 && value.front() == '<' && value.back() == '>')
        return Resolve(value.substr(1, value.size() - 2), nkAngle, false);
      if (value.empty() || !std::all_of(value.begin(), value.end(), IsIdentifierChar)) return;
    }
    return;
  }
  // Files of one folder often name the same file: the answer depends on the folder and the name alone, and
  // for the assembler and names in angle brackets on the name alone.
  const bool assembler = kind == nkAssembler || kind == nkData;
  if (assembler)
    FResolveKey.assign("\1\n").append(name);
  else if (kind == nkAngle)
    FResolveKey.assign("\2\n").append(name);
  else
    FResolveKey.assign(FCurrentDir).append(1, '\n').append(name);
  auto known = FResolved.find(FResolveKey);
  TCacheEntry* found = known != FResolved.end() ? known->second
                       : FResolved[FResolveKey] = assembler ? FindForAssembler(name)
                                                  : kind == nkAngle ? FindInBrackets(name)
                                                                    : Find(name);
  if (!found) return;
  // Data, not text: nothing in it names a file; that other sources include it as text is their own.
  const bool data = kind == nkData;
  for (TCacheEntry::TIncluded& e : FCurrent->IncludeEntries)
    if (e.Entry == found) {
      e.Data = e.Data && data;
      return;
    }
  FCurrent->IncludeEntries.push_back({found, data});
}

TCacheEntry* TDependencyGenerator::ForcedEntry(const std::string& name) {
  if (name.empty()) return nullptr;
  KnowFolders();
  // The compiler looks for it in the folder it runs in before its folders, not beside the source.
  FCurrentDir = FProjectDir.empty() ? std::string() : rtl::AddSlash(FProjectDir);
  std::replace(FCurrentDir.begin(), FCurrentDir.end(), '\\', '/');
  FResolveKey.assign(FCurrentDir).append(1, '\n').append(name);
  auto known = FResolved.find(FResolveKey);
  return known != FResolved.end() ? known->second : FResolved[FResolveKey] = Find(name);
}

TCacheEntry* TDependencyGenerator::Find(const std::string& name) {
  KnowFolders();
  std::string path;
  if (IsAbsoluteName(name)) {
    path = SystemPath(name);
  } else {
    path = SystemPath(FCurrentDir + name);
    if (!Exists(path)) {
      bool found = false;
      for (const std::string& folder : FIncludeFolders) {
        path = InFolder(folder, name);
        if ((found = Exists(path))) break;
      }
      if (!found) path = InFolder(FDsfFolder, name);
    }
  }
  if (!Exists(path)) {
    if (FProjectDir.empty()) return nullptr;
    path = SystemPath(rtl::AddSlash(FProjectDir) + name);
    if (!Exists(path)) return nullptr;
  }
  return Entry(path);
}

TCacheEntry* TDependencyGenerator::FindInBrackets(const std::string& name) {
  KnowFolders();
  if (IsAbsoluteName(name)) return Exists(SystemPath(name)) ? Entry(SystemPath(name)) : nullptr;
  // Not found there, it is one of the system's headers, which belong to the machine.
  for (const std::string& folder : FBracketFolders)
    if (std::string path = InFolder(folder, name); Exists(path)) return Entry(path);
  return nullptr;
}

TCacheEntry* TDependencyGenerator::FindForAssembler(const std::string& name) {
  KnowFolders();
  if (IsAbsoluteName(name)) return Exists(SystemPath(name)) ? Entry(SystemPath(name)) : nullptr;
  std::string path = SystemPath(FromProjectFolder(name));
  for (size_t i = 0; !Exists(path); ++i) {
    if (i == FAssemblerFolders.size()) return nullptr;
    path = InFolder(FAssemblerFolders[i], name);
  }
  return Entry(path);
}

std::vector<std::string> TDependencyGenerator::LinkerFiles(const TLinkerInputs& inputs) {
  KnowFolders();
  std::vector<std::string> folders;
  for (const std::string& folder : inputs.Folders) folders.push_back(FromProjectFolder(folder));
  std::vector<std::string> found;
  // The first of the names in the first folder that holds one.
  auto search = [&](const std::vector<std::string>& names) {
    for (const std::string& folder : folders)
      for (const std::string& name : names)
        if (std::string path = InFolder(folder, name); Exists(path)) return AddOnce(found, path);
  };
  for (const TLinkerInputs::TLibrary& library : inputs.Libraries) {
    if (library.Name[0] == ':')
      search({library.Name.substr(1)});
    else if (library.Static)
      search({"lib" + library.Name + ".a"});
    else
      search({"lib" + library.Name + ".so", "lib" + library.Name + ".a"});
  }
  for (const std::string& script : inputs.Scripts) {
    std::string path = SystemPath(FromProjectFolder(script));
    if (Exists(path))
      AddOnce(found, path);
    else if (!IsAbsoluteName(script))
      search({script});
  }
  return found;
}

bool TDependencyGenerator::Exists(const std::string& path) {
  auto it = FExists.find(path);
  if (it != FExists.end()) return it->second.Exists;
  // A name with a NUL is no path (the system would look for less of it).
  if (path.find('\0') != std::string::npos) return false;
  struct stat st {};
  const bool exists = TGenerationInputs::IsNonFolder(path, &st);
  FExists.emplace(path, TPlace{exists, st.st_dev, st.st_ino});
  return exists;
}

}  // namespace toolchain
