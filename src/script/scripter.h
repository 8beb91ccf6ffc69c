#pragma once
// TDCScripter: the object through which the rest of the system uses the script engine. It holds a script
// and its language, finds the runner registered for the language, prepares the program (compiling the text
// or loading a saved program), calls routines by name, serves user variables, reports errors, and saves
// and loads compiled programs in the container "DOzi3.11".

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/component.h"
#include "classlib/form_reader.h"
#include "classlib/stream.h"
#include "classlib/string_list.h"
#include "script/dispatch.h"
#include "script/registry.h"
#include "script/script_runner.h"

namespace script {

// The run information: the runner and what belongs to the run.
struct TRunInfo {
  TScriptRunner* Runner = nullptr;
  std::vector<std::unique_ptr<classlib::TObject>> OwnedObjects;
  classlib::TComponent* Module = nullptr;
  bool Flag = false;
};

// An event item: a link from a component's event to a routine of the scripter's program.
struct TEventItem {
  classlib::TObject* Component = nullptr;
  std::string Event;
  std::string ScriptMethod;
  bool CallExisting = true;
  bool Linked = false;
  int DestroyHook = 0;
};

// The container's magic.
extern const char kCompiledMagic[9];  // "DOzi3.11"

using TScriptErrorHandler =
    std::function<void(TDCScripter* sender, const TExcepInfo& info, int32_t charNo, int32_t lineNo, bool& handled)>;
using TGetUserVarIDProc = std::function<void(const std::string& name, int32_t& id)>;
using TGetUserVarProc = std::function<void(const std::string& name, int32_t id, Variant& value)>;
using TSetUserVarProc = std::function<void(const std::string& name, int32_t id, const Variant& value)>;
using TGetUnitFileNameProc = std::function<void(TDCScripter* sender, const std::string& unitName, int32_t& filerId,
                                                std::string& fileName, bool& processed)>;
using TGetUnitScripterProc =
    std::function<void(TDCScripter* sender, const std::string& unitName, TDCScripter*& scripter)>;
using TModuleLoadedProc =
    std::function<void(TDCScripter* sender, classlib::TComponent* module, const std::string& origClassName)>;
using TAutoCreateFormHandler = std::function<void(TDCScripter* sender, const std::string& fileName,
                                                  const std::string& formClassName, bool& autoCreate)>;
class TScriptUnitClass;
using TCheckConstSuffixEvent =
    std::function<void(TDCScripter* sender, const std::string& suffix, long double& value, bool& found)>;

class TDCScripter : public classlib::TComponent {
  QL_DECLARE_CLASS(TDCScripter)
 public:
  explicit TDCScripter(classlib::TComponent* owner = nullptr);
  ~TDCScripter() override;

  // ---- published properties ----
  bool SilentRun = false;
  bool UseExceptions = false;
  bool LinkEvents = true;
  bool ModalRun = false;
  bool UseModule = true;
  const std::string& Language() const { return FLanguage; }
  void SetLanguage(const std::string& language) { FLanguage = language; }
  const classlib::TStringList& Script() const { return FScript; }
  void SetScript(const classlib::TStrings& lines);
  void SetScriptText(const std::string& text);
  const std::string& ScriptFile() const { return FScriptFile; }
  void SetScriptFile(const std::string& file);
  const std::string& ScriptName() const { return FScriptName; }
  void SetScriptName(const std::string& name) { FScriptName = name; }
  classlib::TComponent* Module() const { return FModule; }
  void SetModule(classlib::TComponent* module);

  // ---- events ----
  TScriptErrorHandler OnError;
  TGetUserVarIDProc OnGetUserVarID;
  TGetUserVarProc OnGetUserVar;
  TSetUserVarProc OnSetUserVar;
  TGetUnitFileNameProc OnGetUnitFileName;
  TGetUnitScripterProc OnGetUnitScripter;
  TCheckConstSuffixEvent OnCheckConstantSuffix;
  TModuleLoadedProc OnModuleLoaded;
  TAutoCreateFormHandler OnAutoCreateForm;

  // ---- operations ----
  TScriptRunner* GetRunner() const { return FRunInfo ? FRunInfo->Runner : nullptr; }
  void Compile();
  bool Prepare();
  void CallFunctionEx(const std::string& name, int32_t count, Variant& result, Variant* args);
  void CallFunction(const std::string& name, Variant& result) { CallFunctionEx(name, 0, result, nullptr); }
  int32_t GetUserVarID(const std::string& name);
  void GetUserVar(int32_t position, Variant& value);
  HRESULT SetUserVar(int32_t position, const Variant& value);
  void ClearUserVarCache();
  void Reset();
  void SaveCompiledToStream(classlib::TStream& stream);
  void SaveCompiledToFile(const std::string& fileName);
  void LoadCompiledFromStream(classlib::TStream& stream);
  void LoadCompiledFromFile(const std::string& fileName);
  void LoadUnit(const std::string& unitName);
  void UnloadUnit(const std::string& unitName);
  bool CheckConstantSuffix(const std::string& suffix, long double& value);
  // Error handling for the runner (positions 0-based).
  virtual void HandleError(TScriptRunner* runner, const TExcepInfo& info, int32_t ch, int32_t line, bool& handled);
  const TRunnerEntry* GetRunnerClass() const;
  std::string FindUnitFile(const std::string& unitName, int32_t& filerId);
  // ---- modules (a script's form or data module read from its module file) ----
  // LoadModule takes the script file's name; the module file is beside it with the extension "dfm".
  virtual void LoadModule(int32_t filerId, const std::string& scriptFile);
  // Reads the module file (nothing when it does not exist), derives the script unit class and, unless
  // OnAutoCreateForm refuses, creates the module, which the scripter then owns. A file that does not read
  // leaves the class registry and the scripter as they were.
  virtual void LoadModuleEx(int32_t filerId, const std::string& moduleFile);
  // Fills an instance of the scripter's script unit class from the module file and ties it to the run.
  void FillModule(classlib::TComponent* instance);
  // Lets go of a module: its event links into the runner are undone, it leaves the module list and its
  // class forgets the scripter.
  void ReleaseModule(classlib::TComponent* module);
  // Called by an instance of the scripter's class before it goes.
  void ModuleDestroying(classlib::TComponent* module);
  const std::vector<classlib::TComponent*>& Modules() const { return FModules; }
  bool OwnsModule() const { return FOwnsModule; }
  bool ModuleLoaded() const { return FModuleLoaded; }
  const std::string& ModuleFile() const { return FModuleFile; }
  TScriptUnitClass* UnitClass() const { return FUnitClass; }
  // ---- event items ----
  // Adds a link unless one with the same component, event and routine exists (names without case).
  TEventItem* AddEventLink(classlib::TObject* component, const std::string& event, bool callExisting,
                           const std::string& scriptMethod);
  void RenameEventHandler(const std::string& oldName, const std::string& newName);  // empty new name: delete
  void PurgeEventLinks();  // deletes links whose event property is no longer assigned
  void DisableEventLinks();
  void EnableEventLinks();
  void SetLinkEvents(bool value);
  const std::vector<std::unique_ptr<TEventItem>>& Events() const { return FEvents; }

  // Named objects the scripter enters into every new runner.
  void AddNamedObject(const std::string& name, classlib::TObject* obj, bool global);
  void AddNamedDispatch(const std::string& name, IDispatch* d, bool global);

  bool Stopped() const { return FStopped; }
  void SetStopped(bool s) { FStopped = s; }
  // The include file the place of the last error lies in (a compile error, the tokenizer's own, or a run-time
  // error that went to the error report); empty when it is the script's own text.
  const std::string& ErrorFile() const { return FErrorFile; }
  bool Modified() const { return FModified; }
  int32_t RefCount() const { return FRefCount; }
  void AddRef() { ++FRefCount; }
  void ReleaseRef();
  const classlib::TStringList& UsedUnits() const { return FUsedUnits; }
  TDCScripter* MainScripter() const { return FMainScripter; }
  int32_t FilerId() const { return FFilerId; }
  // The module published to scripts (Module or the scripter itself, when UseModule).
  classlib::TComponent* GetModule();
  const std::string& ModuleClassName() const { return FModuleClassName; }
  // The user-variable cache (names with the owner's ids attached); the position is the engine's id.
  const std::vector<std::pair<std::string, int32_t>>& UserVarCache() const { return FUserVars; }
  // Bumped whenever the user-variable cache is emptied (callers cache name lookups against it).
  uint64_t UserVarGeneration() const { return FUserVarGeneration; }

 protected:
  void Notification(classlib::TComponent* component, classlib::TOperation operation) override;
  virtual bool CreateRunner();
  [[noreturn]] void RaiseError(const std::string& message);

 private:
  void LoadUsedUnits();
  void ReadScriptFile();
  std::unique_ptr<TRunInfo> CreateRunInfo(const TRunnerEntry* entry);
  void FreeRunInfo();
  // file: the include file the place lies in, empty for the script's own
  std::string ErrorText(const TExcepInfo& info, int32_t ch, int32_t line, const std::string& file) const;
  void LinkItem(TEventItem& item);
  void UnlinkItem(TEventItem& item);
  std::vector<std::unique_ptr<TEventItem>> FEvents;
  int FLinkSuspend = 0;

  std::string FLanguage;
  classlib::TStringList FScript;
  std::string FScriptFile;
  std::string FScriptName;
  std::string FErrorFile;
  classlib::TComponent* FModule = nullptr;
  bool FModified = false;
  std::unique_ptr<TRunInfo> FRunInfo;
  classlib::TStringList FUsedUnits;
  std::vector<TDCScripter*> FUnitScripters;
  TDCScripter* FMainScripter = nullptr;
  int32_t FFilerId = 0;
  std::vector<std::pair<std::string, int32_t>> FUserVars;
  struct TOwnNamed {
    std::string Name;
    IPtr<IDispatch> Dispatch;
    bool Global;
  };
  std::vector<TOwnNamed> FOwnNamed;
  std::string FModuleClassName;
  std::vector<classlib::TComponent*> FModules;
  struct TModuleEvents {
    classlib::TComponent* Module;
    std::vector<classlib::TFormEventName> Events;
  };
  std::vector<TModuleEvents> FModuleEvents;
  bool FOwnsModule = false;
  bool FModuleLoaded = false;
  std::string FModuleFile;
  int32_t FModuleFiler = 0;
  TScriptUnitClass* FUnitClass = nullptr;
  void LinkModule(classlib::TComponent* module);
  void UnlinkModule(classlib::TComponent* module);
  void FireCreate(classlib::TComponent* module);
  bool FStopped = false;
  bool FUnitsLoaded = false;
  bool FInErrorBox = false;
  bool FDestroying = false;
  classlib::TStream* FLoadingStream = nullptr;
  int32_t FRefCount = 1;
  uint64_t FUserVarGeneration = 1;
};

// True when the runner's own quiet flag is set or its scripter has SilentRun.
bool IsRunnerSilent(TScriptRunner* runner);
// The value of a registered constant; Empty when there is none.
void FindRegisteredConstant(const std::string& name, Variant& value);
// True when a runner is registered for the file's extension.
bool IsScriptFile(int32_t filerId, const std::string& fileName);
// Finds a live scripter of that script file (case ignored), filer id and main scripter.
TDCScripter* FindScripter(int32_t filerId, const std::string& scriptFile, TDCScripter* mainScripter);

// Raised (and caught by the engine's callers) when an error was handled and the operation ends silently.
class EScriptAbort : public classlib::EAbort {
 public:
  using classlib::EAbort::EAbort;
};

// An error as one line for a terminal, "FILE:LINE:CHAR: message" (Line and Char 1-based; a place that the
// text holds, as the tokenizer's " at Line:L, Char:C. " and the error box's "File : F" line, replaces them and
// leaves the text). Line breaks become blanks. Without a place (Line 0): "FILE: message", the file named once.
std::string ErrorLine(const std::string& File, int32_t Line, int32_t Char, std::string Text);

}  // namespace script
