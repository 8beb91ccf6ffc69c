#pragma once
// Finds the files that a source includes, directly and through the files it includes, with one of four
// recognisers chosen by the tool's depend method: C's #include, the assembler form "$include(name)", the
// assembler form "include 'name'" and the GNU assembler's ".include" and ".incbin". Each file is read once
// per generator; the generator lives for one makefile generation.
//
// C's recogniser takes what the compiler takes: a byte-order mark before the first line is no character,
// a comment stands for a blank where a directive may go on ("/* board */ #include"), "#include NAME" names
// the file of the macro the command line defines (a macro the sources define is for the compiler's own list
// of what it read to tell), and a name in angle brackets is a project's file when one of the command's -I or
// -isystem folders holds it (the system's own headers belong to the machine). A path goes back at ".." from
// where the system is, behind symbolic links (SystemPath).
//
// A name is looked for beside the file that includes it, then in the folders the compiler's command line
// gives it (-I and the like: however the user set them, an option, a file's own options, a build setting,
// the compiler searches them, so a change of a header there must remake the object), then in the build
// settings' include folders, the product's dsf folder and the project folder. A file the command line
// makes the compiler read before the source (-include, -imacros) is a dependency too, with what it
// includes. The GNU assembler looks for a name where it runs (the project folder), then in its -I folders,
// never beside the file that names it: so does the scan.
//
// One file reached by two names (a folder linked to itself, a link to a folder of the project) is one
// file: read once, named as it was first reached. Every scan is bounded: a name longer than a path can be
// names nothing, a name that holds a NUL is refused with its file and line (no file name can hold one), and
// a file too large, or more files than a project can have, stop the scan with an error naming them.
//
// It also finds the files a link reads besides its objects: the libraries of its -l options and its linker
// scripts, where the linker finds them.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "classlib/string_list.h"

namespace toolchain {

class TProject;
class TTool;

// What a compiler command line (as the make tool runs it: arguments split as it splits them) tells the
// compiler about its includes. Each name is glued to its option ("-Iinc", "--include=x.h") or the next
// argument.
struct TCompilerIncludes {
  // The folders, in the order the compiler searches them for a quoted name: "-iquote", then "-I" (and
  // "--include-directory"), "-isystem" and "-idirafter"; each once.
  std::vector<std::string> Folders;
  // Those it searches for a name in angle brackets before the system's own folders: "-I", then "-isystem";
  // each once.
  std::vector<std::string> BracketFolders;
  // The macros the command defines ("-D", "-U" undoing one), by name: what "#include NAME" may name.
  std::map<std::string, std::string> Defines;
  // The files it reads before the source, in its order: every "-imacros" file, then every "-include" file
  // (also "--imacros", "--include"); each once.
  std::vector<std::string> Forced;
  // The folders the assembler searches for ".include" and ".incbin" after the folder it runs in: gcc hands
  // it its -I folders (and "--include-directory"), then come the -I of "-Wa," and "-Xassembler"; an
  // assembler run by itself takes its -I in their order. Each once.
  std::vector<std::string> AssemblerFolders;
};
TCompilerIncludes CompilerIncludes(std::string_view commandLine);

// What a link command line (a compiler driver's as gcc takes it, or the linker's own) makes the linker read
// besides the files it names: the libraries of "-l" and the linker scripts of "-T". Options handed through
// "-Wl," and "-Xlinker" count as the linker's.
struct TLinkerInputs {
  // "-L" (also "--library-path"), in the order the linker searches them: gcc hands it its own before the
  // ones of "-Wl," and "-Xlinker". Each once.
  std::vector<std::string> Folders;
  struct TLibrary {
    std::string Name;  // as "-l" gives it: "m", or ":libm.a" for a file of that very name
    bool Static;       // only an archive will do: after "-Bstatic" (until "-Bdynamic"), or with gcc's "-static"
    bool operator==(const TLibrary&) const = default;
  };
  std::vector<TLibrary> Libraries;
  std::vector<std::string> Scripts;  // "-T", "--script"
};
TLinkerInputs LinkerInputs(std::string_view commandLine);

// A path as the system resolves it when it opens the file: "/" for "\\", no "." parts, and a ".." taken
// away with the folder before it. A ".." after a symbolic link leads to the parent of where the link leads
// (the link's target takes its place), and one after what is no folder stays, so that the system's answer
// for the whole path stands. Nothing else is resolved: a name without ".." stays as it is written.
std::string SystemPath(const std::string& path);

// One scanned file and the files it includes directly, each a resolved path.
class TCacheEntry : public classlib::TObject {
  QL_DECLARE_CLASS(TCacheEntry)
 public:
  explicit TCacheEntry(std::string fileName) : FileName(std::move(fileName)) {}
  std::string FileName;
  struct TIncluded {
    TCacheEntry* Entry;
    bool Data;  // only as data (".incbin"): what it holds names nothing
  };
  std::vector<TIncluded> IncludeEntries;  // the files it includes, for the closure walk
  uint32_t Number = 0;                    // its place in the cache
  bool Read = false;
};

class TDependencyGenerator : public classlib::TObject {
  QL_DECLARE_CLASS(TDependencyGenerator)
 public:
  // The bounds of one scan: the files it reads, the source among them (a test lowers it), and the size of
  // a file.
  static constexpr size_t cMostFiles = 100000;
  size_t MostFiles = cMostFiles;
  static constexpr int64_t cMostFileBytes = int64_t{1} << 30;

  // compilerFolders: the folders the compiler is given (TCompilerIncludes::Folders), assemblerFolders those
  // the assembler is (TCompilerIncludes::AssemblerFolders); a relative one is taken from the project folder,
  // where the make tool runs the tools.
  explicit TDependencyGenerator(TProject* project, std::vector<std::string> compilerFolders = {},
                                std::vector<std::string> assemblerFolders = {});
  // All that the command tells: its folders, those for names in angle brackets, the assembler's, its macros.
  TDependencyGenerator(TProject* project, const TCompilerIncludes& includes);
  ~TDependencyGenerator() override;

  // The files that `fileName` includes, directly or not, in depth-first order, each once, quoted when it
  // holds a blank. Empty without a tool or when the tool scans nothing. `forced`: the files the compiler
  // reads before the source (TCompilerIncludes::Forced), looked for first in the folder the compiler runs in
  // (the project folder), then in the compiler's folders; they and what they include come first.
  std::unique_ptr<classlib::TStringList> GetDependencies(const std::string& fileName, const TTool* tool,
                                                         const std::vector<std::string>& forced = {});
  // The same files as the scan cache keeps them; valid until the next request.
  const std::vector<const TCacheEntry*>& Closure(const std::string& fileName, const TTool* tool,
                                                 const std::vector<std::string>& forced = {});

  // The include names a file gives with a depend method, in the order it gives them, none resolved; false
  // when it cannot be opened. Raises as the scan does for what is no regular file.
  static bool IncludeNames(const std::string& fileName, int dependMethod, std::vector<std::string>& names);

  // The files of a link's libraries and scripts as the linker finds them, in the order the command names
  // them, each once. Only what a "-L" folder (or, for a script, the project folder) holds: a library of the
  // system's own folders belongs to the machine, not to the project. A library is looked for folder by
  // folder, "lib" + name + ".so" before ".a" in each (only ".a" when static); a script first in the project
  // folder, then in the "-L" folders. What is found nowhere names nothing.
  std::vector<std::string> LinkerFiles(const TLinkerInputs& inputs);

 private:
  using TRecogniser = void (TDependencyGenerator::*)(const char* p, const char* end);

  // The entry of a file, made at its first name; a name of a file that has one already is that entry.
  TCacheEntry* Entry(const std::string& path);
  // Reads the file and every file it reaches that has not been read yet.
  void ReadReachable(TCacheEntry* root);
  // False when the file cannot be opened.
  bool ScanFile(TCacheEntry& entry);
  // Opens a file to read it; unreadable: -1.
  int OpenToScan(const std::string& path);
  template <class Step>
  void Run(const char* p, const char* end, bool anyCase, Step step);
  void StartKeyword(bool matches);
  // A character of the name being read; a name longer than any path is not kept whole.
  void AppendToName(char c) {
    if (FName.size() <= cMostNameBytes) FName += c;
  }
  // A name no file can have: an error naming the file being read and the line.
  [[noreturn]] void RefuseName(const std::string& name);
  void OpenName(bool opens);
  // A "/" where a directive may go on: a comment there is a blank.
  void StartComment();
  // A character of a quoted name: the closing quote names the file, anything else belongs to the name.
  void InQuotedName(char c, bool closes);
  // The end of the name of "#include NAME".
  void EndMacroName();
  // A character as C's recogniser takes it.
  void StepC(char c);
  void RecogniseC(const char* p, const char* end);
  void RecogniseAsm1(const char* p, const char* end);
  void RecogniseAsm2(const char* p, const char* end);
  void RecogniseGnuAsm(const char* p, const char* end);
  void SelectRecogniser(int dependMethod);
  void KnowFolders();
  // A folder (which may name make macros) and a name in it, expanded and normalised.
  std::string InFolder(const std::string& folder, const std::string& name);
  // How a name was given, which says where the file is looked for.
  enum TNameKind : uint8_t {
    nkQuoted,     // C's "name": beside the including file first
    nkAngle,      // C's <name>: the compiler's -I and -isystem folders alone
    nkMacro,      // C's NAME: the name the command's macro gives
    nkAssembler,  // ".include": where the assembler looks
    nkData,       // ".incbin": there too, and read as data
  };
  // Adds the file a name stands for to the including file's entry. `note`: the name goes into the record
  // (a macro's value does not: its name did).
  void Resolve(const std::string& name, TNameKind kind, bool note = true);
  // The entry of a file the compiler reads before the source; nil when there is none.
  TCacheEntry* ForcedEntry(const std::string& name);
  // Adds the entry and, depth first, what it reaches to the closure, each file once per request.
  void Walk(const TCacheEntry* start, uint32_t request);
  // The file a name stands for, seen from the file being read; nil when there is none.
  TCacheEntry* Find(const std::string& name);
  // The file a name in angle brackets stands for: in the compiler's folders for it, else none of the project's.
  TCacheEntry* FindInBrackets(const std::string& name);
  // The file the assembler reads for a name: in the folder it runs in, then in its folders.
  TCacheEntry* FindForAssembler(const std::string& name);
  // A folder of a command line, a relative one taken from the project folder.
  std::string FromProjectFolder(const std::string& folder) const;
  bool Exists(const std::string& path);

  // What tells two names of one file apart from names of two files: the file, and the folder its name is
  // in (a name in the file is looked for there).
  struct TIdentity {
    uint64_t Device, Inode, FolderDevice, FolderInode;
    bool operator==(const TIdentity&) const = default;
  };
  struct TIdentityHash {
    size_t operator()(const TIdentity& id) const {
      return std::hash<uint64_t>()(id.Inode * 0x9E3779B97F4A7C15ull ^ id.FolderInode ^ (id.Device << 32) ^
                                   id.FolderDevice);
    }
  };
  bool IdentityOf(const std::string& path, TIdentity& id);
  static constexpr size_t cMostNameBytes = 4096;  // PATH_MAX: what is longer opens nothing

  // Recogniser state.
  int FMethod = 0;
  int FState = 0;
  int FLetter = 0;  // letters of "include" matched so far
  const char* FDirective = nullptr;  // the assembler's directive being matched
  TNameKind FNameKind = nkQuoted;     // of the name being read
  int FAfterComment = 0;              // the state a comment returns to
  bool FBlankAfterKeyword = false;    // a macro's name must stand apart from "include"
  std::string FName;
  TRecogniser FRecogniser = nullptr;

  TProject* FProject;
  // Entries never move once made: the index keys are their names.
  std::deque<TCacheEntry> FCache;
  std::unordered_map<std::string_view, TCacheEntry*> FIndex;
  // What is at a name: nothing (or a folder), or a file with its device and inode.
  struct TPlace {
    bool Exists;
    uint64_t Device, Inode;
  };
  std::unordered_map<std::string, TPlace> FExists;
  std::unordered_map<TIdentity, TCacheEntry*, TIdentityHash> FByIdentity;
  std::unordered_map<std::string, std::pair<uint64_t, uint64_t>> FFolderIds;  // device and inode; 0, 0: none
  std::deque<std::string> FOtherNames;  // names of files first reached by another, keys of FIndex
  std::string FRoot;                    // the source of the request, for what the scan tells of it
  // Where the recogniser is: the character it took last, in the piece read last, which starts at this
  // offset of the file.
  const char* FAt = nullptr;
  const char* FPiece = nullptr;
  int64_t FPieceOffset = 0;
  int FFile = -1;  // the file being read
  TCacheEntry* FCurrent = nullptr;  // the file being read
  std::string FCurrentDir;          // its folder
  std::unordered_map<std::string, TCacheEntry*> FResolved;  // folder and name to file, or nil
  std::string FResolveKey;
  std::vector<const TCacheEntry*> FClosure;
  struct TFrame {
    const TCacheEntry* Entry;
    size_t Next;
  };
  std::vector<TFrame> FStack;  // the closure walk's, kept for the next request
  // Folders that do not change during one generation, expanded once.
  bool FFoldersKnown = false;
  std::vector<std::string> FCompilerFolders;  // the compiler's, then the build settings'
  std::vector<std::string> FIncludeFolders;
  std::vector<std::string> FGivenAssemblerFolders, FAssemblerFolders;  // as given; taken from the project folder
  std::vector<std::string> FGivenBracketFolders, FBracketFolders;
  std::map<std::string, std::string> FDefines;
  std::string FDsfFolder, FProjectDir;
  std::unordered_map<std::string, std::string> FExpandedFolders;
  std::vector<uint32_t> FSeen;      // closure marks, by entry number
  std::vector<uint32_t> FExpanded;  // ... of the files whose includes the closure took in
  std::unordered_map<std::string, int> FFolderHandles;  // folders of the files read; -1: not opened
  std::string FFolderKey;  // the folder looked up last, kept to look the next one up without a copy
  uint32_t FRequest = 0;
  // The names the file being read gives, kept while a generation is recorded (or for IncludeNames alone).
  bool FNamesOnly = false;
  std::vector<std::string> FNames;
};

}  // namespace toolchain
