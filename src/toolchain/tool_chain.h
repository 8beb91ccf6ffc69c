#pragma once
// The in-memory form of one toolchain definition file: the toolchain with its tools, macros, actions, file
// filters, global tool tips, include list and option-id index.

#include <memory>
#include <string>
#include <vector>

#include "classlib/string_list.h"
#include "rtl/hash_string_list.h"
#include "toolchain/generation_record.h"
#include "toolchain/object_list.h"
#include "toolchain/option_script.h"
#include "toolchain/options_definition.h"
#include "toolchain/visitable.h"

namespace toolchain {

class TToolChain;

class TToolAction : public TVisitable {
  QL_DECLARE_CLASS(TToolAction)
 public:
  std::string ActionText;
  void Print(classlib::TStrings& lines) override;
};

class TMacroDef : public TVisitable {
  QL_DECLARE_CLASS(TMacroDef)
 public:
  TMacroDef(const std::string& name, std::unique_ptr<TOptionScript> value);
  std::string Name;
  std::unique_ptr<TOptionScript> Value;  // its result is the macro's value
  void Print(classlib::TStrings& lines) override;
};

// How a tool's sources are scanned for included files. dmGnuAsm: the GNU assembler's ".include" and
// ".incbin" (and a preprocessed source's "#include").
enum TDependMethod : uint8_t { dmNone = 0, dmC = 1, dmAsm1 = 2, dmAsm2 = 3, dmGnuAsm = 4 };

class TTool : public TVisitable {
  QL_DECLARE_CLASS(TTool)
 public:
  std::string Id, SuffixSrc, SuffixDest;
  std::unique_ptr<TOptionScript> EnableScript;  // nil when the tool is always enabled
  uint8_t DependMethod = dmNone;
  TObjectList<TToolAction> Actions;
  TObjectList<TMacroDef> Macros;
  TToolChain* Toolchain = nullptr;
  std::string StageName, SuffixReports, SubToolchain;

  void Accept(TSimpleVisitor& visitor) override;
  void Print(classlib::TStrings& lines) override;

  TToolAction* AddAction();
  // 1 to 4 are kept; anything else means no scanning.
  void SetDependMethod(int n);
  // The file name without the tool's source suffix; the name must end with it and be longer.
  std::string StripSourceSuffix(const std::string& fileName) const;
};

class TTools : public TVisitable {
  QL_DECLARE_CLASS(TTools)
 public:
  explicit TTools(TToolChain* toolchain) : Toolchain(toolchain) {}

  TObjectList<TTool> AllTools{false};       // own tools, then merged ones
  TObjectList<TMacroDef> AllMacros{false};  // own shared macros, then merged ones
  TObjectList<TTool> OwnTools;
  TObjectList<TMacroDef> OwnMacros;
  TToolChain* Toolchain;

  void Accept(TSimpleVisitor& visitor) override;
  TTool* AddTool();
  // Exact id match; nil for an empty id.
  TTool* FindTool(const std::string& id) const;
};

class TFileFilter : public classlib::TObject {
  QL_DECLARE_CLASS(TFileFilter)
 public:
  std::string Filter;
  std::string Caption;
};

class TFileFilters : public classlib::TObject {
  QL_DECLARE_CLASS(TFileFilters)
 public:
  TObjectList<TFileFilter> Filters{false};  // own, then merged
  TObjectList<TFileFilter> OwnFilters;
};

class TGlobalTooltip : public classlib::TObject {
  QL_DECLARE_CLASS(TGlobalTooltip)
 public:
  std::string Text;
  std::string Id;
};

class TGlobalTooltips : public classlib::TObject {
  QL_DECLARE_CLASS(TGlobalTooltips)
 public:
  TObjectList<TGlobalTooltip> Items;
  mutable rtl::THashStringList Index{false};  // also indexes merged tool tips, without owning them

  void Add(const std::string& id, const std::string& text);
  TGlobalTooltip* Find(const std::string& id) const;
  void AddIndexFrom(const TGlobalTooltips& other);
};

// An option's tool id and where it stands ("file, line N").
struct TToolReference {
  std::string Id, Place;
};

// A part of a toolchain's global scripts: where its text stands and how many lines it has there.
struct TScriptSource {
  TScriptPlace Place;
  int Lines = 0;
};

class TToolChain : public TVisitable {
  QL_DECLARE_CLASS(TToolChain)
 public:
  TToolChain();
  ~TToolChain() override;

  std::string Name, Abbrev, DoilVersion, BinDir, IncDir, LibDir, ObjSuffix, GlobalScripts, Group, Caption;
  std::unique_ptr<TTools> Tools;
  std::unique_ptr<TOptionsDefinition> Options;
  std::unique_ptr<rtl::THashStringList> OptionIndex;  // option id (case ignored) to option
  std::unique_ptr<TGlobalTooltips> GlobalTooltips;
  std::unique_ptr<TFileFilters> FileFilters;
  std::string SourceFile;
  TFileStamp SourceStamp;  // the definition file's, taken before it was read
  classlib::TStringList Includes;
  bool IncludeOnly = false;
  bool HideDialog = false;
  bool Merged = false;
  // The options' references to tools, checked once the tools of the includes are known.
  std::vector<TToolReference> ToolReferences;
  // The parts of GlobalScripts in order: the file's own, with those of its includes before it once merged.
  std::vector<TScriptSource> GlobalScriptSources;
  // Why nothing may be built from this toolchain once its includes are merged (an include that did not
  // load, a reference to a tool that none of the files defines, a script that does not compile); empty
  // when it is whole.
  std::string Unusable;
  // Whether its scripts were compiled (by the script cache or on their own) since they were merged.
  bool ScriptsChecked = false;

  void Accept(TSimpleVisitor& visitor) override;
  void Print(classlib::TStrings& lines) override;

  TOption* FindOption(const std::string& id) const;
  // A global tool tip of that id, else the tool tip of the option of that id.
  std::string GetToolTip(const std::string& id) const;
  std::string GetDisplayName() const;
  // A relative include name taken in the folder of the definition file.
  std::string ResolveIncludePath(const std::string& name) const;
  // Indexes every option reachable from the visiting root; a second option with a known id is reported and
  // left out.
  void BuildOptionIndex();
};

class TLoadOptionIdsVisitor : public TSimpleVisitor {
  QL_DECLARE_CLASS(TLoadOptionIdsVisitor)
 public:
  explicit TLoadOptionIdsVisitor(TToolChain* toolchain) : Toolchain(toolchain) {}
  TToolChain* Toolchain;
  void Visit(TVisitable& node) override;
};

// True when a tool of the list has the tool's id.
bool ContainsToolId(const TTool& tool, const TObjectList<TTool>& list);

}  // namespace toolchain
