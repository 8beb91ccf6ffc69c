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
// Times are written as seconds and nanoseconds since the epoch ("1712345678.123456789").
//
// A cache is fresh when the host's version is the recorded one, its .tsc exists, carries this engine's
// format and a program that matches its checksum, and has the recorded time, and the definition and each
// include that exists have their recorded times. Any failure switches the cache off for the rest of the process; the scripts then
// compile in each context.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "classlib/component.h"
#include "classlib/string_list.h"
#include "script/scripter.h"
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

 private:
  void AddFunction(const TOptionScript* script);
  void AddProcedure(const TOptionScript* script);
  void AddText(const std::string& text);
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

// Checks and rebuilds the caches of a project's toolchains (or of one toolchain without a project).
class TQKScriptCacheBuilder : public classlib::TObject {
  QL_DECLARE_CLASS(TQKScriptCacheBuilder)
 public:
  TQKScriptCacheBuilder(classlib::TComponent* owner, TProject* project, TToolChain* toolchain = nullptr);
  ~TQKScriptCacheBuilder() override;

  // Rebuilds the stale caches, or every cache when forced or when the host's version changed.
  void CheckAndBuild(bool force);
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
// Brings the toolchain's cache up to date and loads it into the context: True when the context runs from
// the cache. A failing load is retried once after rebuilding every cache; a second failure warns and
// switches the cache off. On False the context's script text is empty.
bool LoadCachedScripts(classlib::TComponent* owner, TToolChain* toolchain, TDelphiScriptor* context,
                       TProject* project);

// ---- files and record ----
std::string ScriptCacheFolder();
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
// and for one whose program does not match its checksum.
void ReadCompiledCacheFile(script::TDCScripter& scripter, const std::string& fileName);
// The file carries our header and a program that matches its checksum.
bool IsIntactCacheFile(const std::string& fileName);

}  // namespace toolchain
