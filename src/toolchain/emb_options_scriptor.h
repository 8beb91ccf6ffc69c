#pragma once
// The script context of one option page, project or file: the script context of the toolchain with one
// option variable per option id, so that scripts name options directly, the script global object "Gobal"
// (also "Qel") through which scripts collect command-line options and makefile additions, and the lists
// that track which variables a pass has evaluated.
//
// How a name in an option script is found, first match wins:
//   1. what the script text itself declares (its routines, variables and constants), registered
//      constants, True/False, and the arithmetic intrinsics called with "(";
//   2. an option id of the context's toolchain: the option's variable. An option id therefore wins over
//      an engine built-in, a registered routine, class or variable of the same name;
//   3. the engine's built-in routines;
//   4. user variables: "Gobal", "Qel" and every other undeclared name (unassigned until a script sets it);
//   5. registered routines, classes and variables.

#include <memory>
#include <string>
#include <unordered_map>

#include "classlib/component.h"
#include "classlib/string_list.h"
#include "rtl/hash_string_list.h"
#include "script/dispatch.h"
#include "toolchain/delphi_scriptor.h"
#include "toolchain/option_variable.h"

namespace toolchain {

class TOption;
class TProject;
class TScriptGlobalVariable;
class TToolChain;
class TCachedRoutines;

class TEmbOptionsScriptor : public TDelphiScriptor {
  QL_DECLARE_CLASS(TEmbOptionsScriptor)
 public:
  // Brings the toolchain's compiled-script caches up to date. The program (the cache when it can be
  // loaded, otherwise the global scripts as the main script) comes at the context's first script: a
  // context is made far more often (for the build settings' defaults) than it runs one. `documentName`:
  // the file of a file-level context (empty for the project).
  TEmbOptionsScriptor(classlib::TComponent* owner, TToolChain* toolchain, TProject* project, bool isGlobal,
                      const std::string& documentName);
  ~TEmbOptionsScriptor() override;

  TToolChain* Toolchain;
  std::unique_ptr<TScriptGlobalVariable> GlobalVar;
  TProject* Project;
  bool IsGlobal;
  std::string DocumentName;
  bool ForwardEval = false;
  TOptionVariableList ForwardVars, UpdatedVars, ModifiedVars;
  bool ShowWarnings = false;
  // The build settings' folder lists, as scripts ask for them (Gobal.IncDir, Gobal.LibDir), are those this
  // context's variables hold rather than the project's stored ones: an option page's values, shown before
  // they are stored.
  bool SettingsFromVariables = false;

  // Gives the context its program now, if it has none yet (a failed cache is dropped as at any load).
  void LoadProgram();
  // Whether the program is the compiled cache; the program is loaded first.
  bool UsesCache();

  // "Gobal" and "Qel" hold the global object (from the program's coming on); the host's script variables
  // preset options by id.
  void InitGlobals();
  TOptionVariable* FindVariable(const std::string& id) const;
  TOption* FindOption(const std::string& id) const;
  // The variable of an option id, made on first use; nil for a name that is no option id.
  TOptionVariable* GetOrCreateVariable(const std::string& id);
  // The option's State becomes the text; an id that names no option is ignored.
  void SetVarState(const std::string& id, const std::string& text);
  void ClearVarsFlag();
  // Starts a pass: the tracking lists emptied.
  void Prepare();
  // Writes the files that scripts filled.
  void WriteFiles();
  void AddForwardVar(const std::string& id);
  int32_t AddUpdatedVar(TOptionVariable* variable);
  // The same without asking for the index.
  void MarkUpdated(TOptionVariable* variable);
  void AddModifedVar(TOptionVariable* variable);
  void RemoveUpdatedVar(TOptionVariable* variable);
  bool IsUpdated(const TOptionVariable* variable) const;
  classlib::TStrings* GetAdditionalDependencyForTool(const std::string& toolId);
  TProject* GetProject() const { return Project; }

  void GetUserVar(const std::string& name, int32_t id, script::Variant& value) override;
  void GetUserVarId(const std::string& name, int32_t& id) override;
  void SetUserVar(const std::string& name, int32_t id, const script::Variant& value) override;
  // Also forgets what the global object collected and applies the host's script variables again.
  void Reset() override;
  void Execute(const std::string& code, const std::string& errorContext, const std::string& cachedName) override;
  void Evaluate(const std::string& expression, const std::string& errorContext, script::Variant& result,
                const std::string& cachedName) override;
  void LoadCache(const std::string& cacheFile, const std::string& debugFile) override;
  // Option ids are served as their variables, never as values of their own.
  bool IsUnassignedUserVar(const std::string& name) const override;

  // The variables made so far, in order of making.

 private:
  bool IsOptionId(const std::string& name) const;
  void SetGlobalObject();
  // The program comes now: the global object with it.
  void EndPending();
  std::string CachedRoutine(const std::string& cachedName, const std::string& text) const;

  classlib::TComponent* FOwner;  // of the scripters, and of what a cache build makes
  bool FProgramPending = false;
  bool FUsesCache = false;
  rtl::THashStringList FVariableIndex{false};  // option id (case ignored) to variable
  std::unordered_map<std::string, int32_t> FOptionVarIds;  // option id upper-cased to its user-variable id
  std::vector<std::unique_ptr<TOptionVariable>> FVariables;
  mutable const TCachedRoutines* FRoutines = nullptr;  // the loaded cache's routine names, once asked for
  classlib::IPtr<script::IDispatch> FScope;    // the option ids as names of the scripts
};

}  // namespace toolchain
