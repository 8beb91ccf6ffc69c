#pragma once
// TScriptRunner: the base of language runners. A runner holds one prepared program for a scripter, the
// named objects the program sees (each held by one reference), its global-scope wrapper, and reports
// errors to the scripter's error handler.

#include <functional>
#include <string>
#include <vector>

#include "classlib/component.h"
#include "classlib/stream.h"
#include "classlib/string_list.h"
#include "script/dispatch.h"

namespace script {

class TDCScripter;
class TScriptRunner;

using TRunnerErrorHandler =
    std::function<void(TScriptRunner* runner, const TExcepInfo& info, int32_t ch, int32_t line, bool& handled)>;

class TScriptRunner : public classlib::TObject {
  QL_DECLARE_CLASS(TScriptRunner)
 public:
  TScriptRunner(TDCScripter* scripter, const std::string& unitName);
  ~TScriptRunner() override;

  virtual void DebugNotifyA() {}
  virtual void DebugNotifyB() {}
  // The program as a dispatch interface; none in the base.
  virtual IDispatch* ProgramDispatch() { return nullptr; }
  // Stores the position and description, then calls the error handler.
  virtual void ReportError(const TExcepInfo& info, int32_t ch, int32_t line, bool& handled);
  // ReportError for a place in an include file of the script (file: its name; empty for the script's own text).
  void ReportErrorIn(const std::string& file, const TExcepInfo& info, int32_t ch, int32_t line, bool& handled);
  virtual void Stop() {}
  virtual std::string ModuleObjectName() const { return {}; }
  virtual void ReleaseNamedObject(const std::string& name);
  // Frees the runner (a runner whose dispatch interface is still held may wait for its last release).
  virtual void Release() { delete this; }
  virtual void Terminate() {}
  // Calls a routine of the program by name; nothing when the program does not define it.
  virtual void CallByName(const std::string& name, int32_t count, Variant& result, Variant* args);
  virtual bool Compile(const classlib::TStrings& source, const std::string& fileName) = 0;
  virtual void AddNamedObject(const std::string& name, bool global, IDispatch* d);
  virtual void GetVariableNames(classlib::TStrings& names) = 0;
  virtual void SaveToStream(classlib::TStream& stream);
  virtual void LoadFromStream(classlib::TStream& stream);
  virtual void Evaluate(const std::string& expression, Variant& result) {
    (void)expression;
    result = Variant(1);
  }
  virtual void StepInto() {}
  virtual void StepOver() {}
  virtual int32_t CurrentLine() { return -1; }
  virtual void RunMainBlock() {}
  // The name of the script's own form or data-module class; empty without one.
  virtual std::string ModuleClassName() const { return {}; }
  // True when the runner reports nothing itself (the compiler then ends an error with a silent abort).
  virtual bool Quiet() const { return false; }

  TDCScripter* Scripter() const { return FScripter; }
  void ForgetScripter() { FScripter = nullptr; }
  const std::string& UnitName() const { return FUnitName; }
  IDispatch* GlobalScopeWrapper() const { return FScopeWrapper.Get(); }
  void SetErrorHandler(TRunnerErrorHandler h) { FErrorHandler = std::move(h); }
  classlib::TComponent* Module() const { return FModule; }
  void SetModule(classlib::TComponent* m) { FModule = m; }
  int32_t CallDepth() const { return FCallDepth; }
  int32_t LastErrorLine() const { return FLastErrorLine; }
  int32_t LastErrorChar() const { return FLastErrorChar; }
  const std::string& LastErrorText() const { return FLastErrorText; }
  // The include file the last error's line lies in; empty when it is the script's own text.
  const std::string& LastErrorFile() const { return FLastErrorFile; }

  // Named objects: sorted by name (case ignored); the names added as global, in the order they came.
  int32_t NamedObjectCount() const { return static_cast<int32_t>(FNamed.size()); }
  const std::string& NamedObjectName(int32_t i) const { return FNamed[static_cast<size_t>(i)].first; }
  IDispatch* NamedObject(int32_t i) const { return FNamed[static_cast<size_t>(i)].second.Get(); }
  int32_t IndexOfNamedObject(const std::string& name) const;
  const std::vector<std::string>& GlobalNames() const { return FGlobalNames; }
  IDispatch* FindNamedObject(const std::string& name) const;
  void ReleaseNamedObjects();
  // Bumped whenever the named objects change (callers cache lookups against it).
  uint64_t NamedObjectGeneration() const { return FNamedGeneration; }

  // Makes the global-scope wrapper (done by the run information when it creates the runner).
  void CreateScopeWrapper();
  void DropScopeWrapper();

 protected:
  int32_t FCallDepth = 0;
  // An error raised past the report (the tokenizer's own) still tells its include file.
  void SetLastErrorFile(std::string file) { FLastErrorFile = std::move(file); }

 private:
  TDCScripter* FScripter;
  std::string FUnitName;
  std::vector<std::pair<std::string, IPtr<IDispatch>>> FNamed;
  std::vector<std::string> FGlobalNames;
  IPtr<IDispatch> FScopeWrapper;
  TRunnerErrorHandler FErrorHandler;
  classlib::TComponent* FModule = nullptr;
  int32_t FLastErrorLine = -1;
  int32_t FLastErrorChar = -1;
  std::string FLastErrorText;
  std::string FLastErrorFile;
  std::string FReportedFile;  // what ReportErrorIn hands to ReportError
  uint64_t FNamedGeneration = 1;
};

}  // namespace script
