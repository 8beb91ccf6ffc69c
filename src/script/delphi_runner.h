#pragma once
// TDelphiRunner: the runner of the language "DelphiScript". It owns the compiler's symbol tables and the
// binary program, compiles, saves and loads programs, presents the program as a dispatch interface, answers
// the names the compiler left to run time, and evaluates expression texts against the running program.

#include <memory>
#include <string>
#include <vector>

#include "script/bin_prog.h"
#include "script/hal_compiler.h"
#include "script/script_runner.h"

namespace script {

class TDelphiRunner : public TScriptRunner {
  QL_DECLARE_CLASS(TDelphiRunner)
 public:
  TDelphiRunner(TDCScripter* scripter, const std::string& unitName);
  ~TDelphiRunner() override;

  IDispatch* ProgramDispatch() override;
  void Stop() override;
  std::string ModuleObjectName() const override { return "self"; }
  void Release() override;
  void Terminate() override;
  bool Compile(const classlib::TStrings& source, const std::string& fileName) override;
  void GetVariableNames(classlib::TStrings& names) override;
  void SaveToStream(classlib::TStream& stream) override;
  void LoadFromStream(classlib::TStream& stream) override;
  void Evaluate(const std::string& expression, Variant& result) override;
  int32_t CurrentLine() override;
  void RunMainBlock() override;
  std::string ModuleClassName() const override;

  bool SyntaxCheck = false;
  // The errors the last syntax check found; a check with any of them raised from Compile.
  const std::vector<TScriptError>& SyntaxErrors() const { return FSyntaxErrors; }

  // ---- the dispatch interface of the program ----
  HRESULT GetIDsOfNames(const std::string* names, int32_t count, TDispID* ids);
  HRESULT Invoke(TDispID id, uint16_t flags, TDispParams& params, Variant* result, TExcepInfo* excepInfo);

  // ---- what the interpreter asks ----
  void ReportDispatchError(const std::string& name, HRESULT code, TExcepInfo& info);
  // The place (0-based) of the record where the program failed, or where it is; False without a program.
  // File: the include file the record was compiled from, empty for the script's own text.
  bool ErrorPlace(int32_t& Line, int32_t& Char, std::string* File = nullptr) const;
  // Tries the name on the with objects (innermost first) and the global named objects (last added first).
  void CallLateBound(const std::string& name, Variant* args, int32_t count, uint16_t flags, Variant& result,
                     bool& found, HRESULT& code, TExcepInfo& info, TLateBoundCache* cache);
  int32_t ParamCount(int32_t identIndex) const;
  THalCompiler* Compiler() const { return FCompiler.get(); }
  TBinProg* Program() const { return FProgram.get(); }
  bool UseExceptions() const;
  uint64_t LookupGeneration() const;

 private:
  // A call of Invoke that raised e: reported as a dispatch error of source, and told to the caller.
  HRESULT CallFailed(const std::string& source, const classlib::Exception& e, TExcepInfo* excepInfo);
  class TDispatchFace;
  void CheckProgram() const;
  TDispatchFace* FFace;
  TLoadedProgram FLoaded;  // a loaded program as read (empty for a compiled one)
  std::unique_ptr<THalCompiler> FCompiler;
  std::unique_ptr<TBinProg> FProgram;
  std::string FSource;
  std::vector<TScriptError> FSyntaxErrors;
  std::string FLastName;
  TDispID FLastId = DISPID_UNKNOWN;
  bool FReleased = false;
};

// Registers TDelphiRunner for "pas" and "scrpas" under the language "DelphiScript".
void RegisterDelphiScriptRunner();

// Evaluates expression texts against a runner's program.
class EExpressionParser : public classlib::Exception {
 public:
  using classlib::Exception::Exception;
};

}  // namespace script
