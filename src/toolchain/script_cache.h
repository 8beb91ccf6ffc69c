#pragma once
// The compiled-script cache: the scripts of each toolchain are compiled once into one program per toolchain
// and loaded from there into every script context, so that each script is a routine called by name.
//
// Files, in the per-user folder $XDG_CACHE_HOME/<application location>/Morvane/CompilerCache:
//   <abbrev>_<path mark>.tsc        a header line naming this engine's compiled-program format and the
//                                   CRC-32 of the program (eight hex digits), then the program
//   <abbrev>_<path mark>_Debug.txt  the script text that was compiled (cached errors refer to its lines)
// The path mark is made from the definition file's full path, so that two toolchains never share a file,
// whatever their abbreviations; characters of the abbreviation that have no place in a file name become '_'.
//
// Record, a registry-backed INI under the current user at <product key>\Corvantis\Embedded Compiler:
//   [General]               CacheBuiltVersion = the host's version when the caches were last built
//   [Output Time Stamps]    <definition path> = modification time of its .tsc when it was built
//   [Toolchain Time Stamps] <definition path> = modification time of the definition when its cache was
//                           built, and <definition path>><include path> = that of each file it includes
//   [Output Stamps]         <definition path> = the whole stamp of its .tsc (as the makefile's generation
//                           record stamps files: identity, size, times)
//   [Toolchain Stamps]      <definition path> and <definition path>><include path> = the whole stamps of
//                           the files as the toolchain's scripts were read from them
// Times are written as seconds and nanoseconds since the epoch ("1712345678.123456789").
//
// A cache is fresh when the host's version is the recorded one, its .tsc exists, carries this engine's
// format and a program that matches its checksum, and has the recorded time and stamp, and the definition
// and each include that exists have their recorded times and stamps: a definition put in place with its old
// time (another version of the product, behind a link switched to it) is never taken for the one the cache
// was built from. Any failure switches the cache off for the rest of the process; the scripts then compile
// in each context.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "classlib/component.h"
#include "classlib/string_list.h"
#include "script/scripter.h"
#include "toolchain/delphi_scriptor.h"
#include "toolchain/option_script.h"
#include "toolchain/visitable.h"

namespace toolchain {

class TDelphiScriptor;
class TOptionScript;
class TProject;
class TToolChain;

// The routine of the compiled program that holds a script. Scripts of two definition files may carry the
// same name; the later one is compiled under a name of its own, so the name and the text find it.
class TCachedRoutines {
 public:
  // The routine's name for a new script; empty when the same script (name and text) is there already.
  std::string Add(const std::string& name, const std::string& text);
  std::string Find(const std::string& name, const std::string& text) const;

 private:
  struct TEntry {
    std::string Text, Routine;
  };
  std::unordered_map<std::string, std::vector<TEntry>> FByName;  // name upper-cased
  std::unordered_set<std::string> FUsed;                          // routine names upper-cased
  std::unordered_set<std::string> FShared;                        // script names that more scripts carry
};

// Collects the script text of one toolchain: its global scripts, then one routine per script in the order
// of the walk (tool conditions, option events, generate and freeze conditions, macro values).
class TOptionsCacheVisitor : public TSimpleVisitor {
  QL_DECLARE_CLASS(TOptionsCacheVisitor)
 public:
  classlib::TStringList Lines;
  TCachedRoutines Routines;
  void Visit(TVisitable& node) override;
  // Where a line and column of Lines (1-based) stand in the definition files: "file, line N, column C"
  // (the column left out where it is not known), followed by the script's element path when the line is
  // an option's script; empty for a line that no definition file gave.
  std::string PlaceOfLine(int line, int column) const;

 private:
  // A run of Lines that one script (or one file's global scripts) gave.
  struct TPiece {
    int FirstLine = 0;  // of Lines, 1-based: the script's first line
    int Count = 0;      // its lines
    int Shift = 0;      // what stands before its text on its first line
    TScriptPlace Place;
    std::string Location;  // of an option's script: its element path
  };
  void AddFunction(const TOptionScript* script);
  void AddProcedure(const TOptionScript* script);
  void AddText(const std::string& text);
  void AddPiece(int firstLine, const std::string& text, int shift, const TOptionScript* script);
  std::vector<TPiece> FPieces;
};

// The routine names of a toolchain's compiled program, worked out once per process.
const TCachedRoutines& CachedRoutinesOf(const TToolChain& toolchain);
// Forgets them (the toolchains are freed).
void ForgetCachedRoutines();

// Where a rebuild shows its progress. Without a window the host's progress display does.
class TScriptCacheProgress {
 public:
  virtual ~TScriptCacheProgress() = default;
  virtual void Show() = 0;
  // The toolchain being cached.
  virtual void SetCaching(const std::string& caption) = 0;
  virtual void SetPosition(int32_t percent) = 0;
  virtual void Hide() = 0;
};
using TScriptCacheProgressFactory = std::function<std::unique_ptr<TScriptCacheProgress>()>;
// Installs the progress form's maker; an empty one restores the host's progress display, and so does a
// maker that gives nothing (no window can be shown).
void SetScriptCacheProgressFactory(TScriptCacheProgressFactory factory);

// A script context that compiles a toolchain's scripts: it keeps the first error instead of showing it.
class TCompilingScriptor : public TDelphiScriptor {
 public:
  using TDelphiScriptor::TDelphiScriptor;
  void HandleScriptError(script::TDCScripter* sender, const script::TExcepInfo& info, bool& handled, int32_t charNo,
                         int32_t lineNo) override;
  std::string CompileFailure;  // the engine's reason; empty while nothing failed
  int32_t FailureLine = 0, FailureChar = 0;  // 1-based, in the visitor's lines
};

// Compiles the text that the visitor collected of the toolchain into the context's scripter; false when
// it does not compile, the reason and its place then in the toolchain's Unusable.
bool CompileScripts(TToolChain& toolchain, TCompilingScriptor& context, const TOptionsCacheVisitor& visitor);

// Compiles the toolchain's scripts as its cache holds them (global scripts and every script of its files)
// unless that was done since they were merged: a script that does not compile makes the toolchain unusable
// (Unusable names the reason and the place in the definition file). With the cache on, its check (and
// build) stands for the compile, as at a context's first script; no box is shown but the cache's own
// warning when it cannot be had.
void CheckScriptsCompile(TToolChain& toolchain);

// Checks and rebuilds the caches of a project's toolchains (or of one toolchain without a project).
class TQKScriptCacheBuilder : public classlib::TObject {
  QL_DECLARE_CLASS(TQKScriptCacheBuilder)
 public:
  TQKScriptCacheBuilder(classlib::TComponent* owner, TProject* project, TToolChain* toolchain = nullptr);
  ~TQKScriptCacheBuilder() override;

  // Rebuilds the stale caches, or every cache when forced or when the host's version changed. Stale by
  // their stamps alone when `readCaches` is false: a cache whose program is damaged is then found when
  // it is loaded.
  void CheckAndBuild(bool force, bool readCaches = true);
  // The toolchains whose caches are kept: those of the project that are no mere includes.
  std::vector<TToolChain*> Toolchains() const;
  void BuildCache(TToolChain& toolchain);

 private:
  classlib::TComponent* FOwner;
  TProject* FProject;
  TToolChain* FToolchain;
  std::unique_ptr<TScriptCacheProgress> FProgress;
};

// Checks or rebuilds every cache of the project once; a failure warns and switches the cache off.
void UpdateCaches(TProject* project);
// Brings the caches of the project's toolchains and this one up to date by their stamps, as a script
// context does when it is made (its program is read at its first script); a failure warns and switches
// the cache off.
void UpdateCachesByStamps(classlib::TComponent* owner, TToolChain* toolchain, TProject* project);
// Brings the toolchain's cache up to date and loads it into the context: True when the context runs from
// the cache. A failing load is retried once after rebuilding every cache; a second failure warns and
// switches the cache off. On False the context's script text is empty.
bool LoadCachedScripts(classlib::TComponent* owner, TToolChain* toolchain, TDelphiScriptor* context,
                       TProject* project);

// ---- files and record ----
std::string ScriptCacheFolder();
// What names and heads the cache's files, shared with the kept definitions (definition_cache.h): the mark
// made from a definition's full path (16 hex digits), hex digits, the checksum of a file's body.
std::string CachePathMark(const std::string& definitionPath);
std::string CacheHex(uint64_t value, int digits);
uint32_t CacheCrc32(std::string_view data);
std::string CacheFileName(const TToolChain& toolchain);
std::string CacheDebugFileName(const TToolChain& toolchain);
std::string ScriptCacheIniName();
// A text entry of the record; empty when there is none.
std::string ScriptCacheRecordValue(const std::string& section, const std::string& entry);
// The version of the host's "Client" server record; empty without a host.
std::string HostVersion();
// This engine's compiled-program format, as the cache files carry it.
std::string CompiledFormatVersion();
// Writes the scripter's program (compiling it when needed) behind the header; raises when it does not
// compile or cannot be written.
void WriteCompiledCacheFile(script::TDCScripter& scripter, const std::string& fileName);
// Loads a program written by WriteCompiledCacheFile; EReadError "Invalid stream format" for any other file
// and for one whose program does not match its checksum. The file's stamp from before it was read.
TFileStamp ReadCompiledCacheFile(script::TDCScripter& scripter, const std::string& fileName);
// The file carries our header and a program that matches its checksum.
bool IsIntactCacheFile(const std::string& fileName);
// How many times this process read a cache file or loaded its program into a scripter: what tells that a
// build whose makefile stands did without the compiled scripts.
int CompiledCacheReads();

}  // namespace toolchain
