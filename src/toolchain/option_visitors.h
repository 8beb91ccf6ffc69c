#pragma once
// The passes over a toolchain's options: default values, the generate and freeze conditions, and the full
// evaluation that runs each option's Selected or NotSelected script and so fills the script global object.
//
// A caller that needs the option values of a project or file resets a project-level context, walks the
// options with TLoadDefaultOptionsVisitor, applies the stored values with SetVarState and walks them with
// TScriptEvalVisitor; then it reads the global object (GetToolCmdOption, the makefile additions).
//
// Conditions are evaluated at most once per pass (table columns once per row). A condition that reads an
// option the pass has not reached yet has that option's conditions evaluated first and is then evaluated
// again.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/exception.h"
#include "toolchain/option.h"
#include "toolchain/visitable.h"

namespace toolchain {

class TEmbOptionsScriptor;
class TOptionVariable;
class TProject;
class TToolChain;

// The option's default-state script evaluated in the context (no error location, no cached routine). False
// when it gives nothing: a failure is reported and the pass goes on.
bool EvaluateDefaultStateScript(TEmbOptionsScriptor& scriptor, const TOption& option, script::Variant& result);
// Resets the context and gives every option its default, then the value stored for the file (or project).
// What of the file's own stored values is not used, or not as a person would think, is said once with its
// file, line and section; a file's value of an option that is the whole project's gives way to the project's.
void LoadOptionValues(TEmbOptionsScriptor& scriptor, TToolChain& toolchain, TProject& project,
                      const std::string& fileName);

// A value that would change what the makefile says beyond the value itself (a line, a rule or a command of its
// own): nothing is written and nothing built. The message names the value's file, line, section and key.
using classlib::Exception;
QL_EXCEPTION_CLASS(ERefusedValue, Exception)
// Whether the text holds a line break (LF or CR).
inline bool HasLineBreak(std::string_view text) {
  return text.find('\n') != std::string_view::npos || text.find('\r') != std::string_view::npos;
}
// Raises ERefusedValue for a stored value with a line break or a zero byte among those a makefile is written
// from: the file's own option values, and for the project file also the build settings and the folder lists.
// A text option of several lines may hold line breaks; its scripts take it apart.
void RefuseUnwritableValues(TToolChain& toolchain, TProject& project, const std::string& fileName);
// "FILE:LINE: [SECTION] KEY" of the first stored value of the file's own section (then the project's) that
// holds says yes to; empty when there is none.
std::string FirstStoredValuePlace(TProject& project, const std::string& fileName,
                                  const std::function<bool(const std::string&)>& holds);
// The place of the first stored value with a line break, as above.
std::string StoredLineBreakPlace(TProject& project, const std::string& fileName);

class TOptionVisitor : public TSimpleVisitor {
  QL_DECLARE_CLASS(TOptionVisitor)
 public:
  TOptionVisitor(TEmbOptionsScriptor* scriptor, TToolChain* toolchain);
  TEmbOptionsScriptor* Scriptor;
  TToolChain* Toolchain;
  // Options only; bit-field lists and their bit fields are never walked.
  bool CanVisit(TVisitable& node) override;
};

// Walks the options marked for the project (global pass) or for a file (local pass).
class TOptionLGVisitor : public TOptionVisitor {
  QL_DECLARE_CLASS(TOptionLGVisitor)
 public:
  TOptionLGVisitor(TEmbOptionsScriptor* scriptor, TToolChain* toolchain, bool isGlobalPass);
  bool IsGlobalPass;
  bool CanVisit(TVisitable& node) override;
};

// Every option with a value of its own takes its default, or its default script's value.
class TLoadDefaultOptionsVisitor : public TOptionVisitor {
  QL_DECLARE_CLASS(TLoadDefaultOptionsVisitor)
 public:
  using TOptionVisitor::TOptionVisitor;
  void Visit(TVisitable& node) override;
};

class TBasicGenerateNFreezeVisitor : public TOptionVisitor {
  QL_DECLARE_CLASS(TBasicGenerateNFreezeVisitor)
 public:
  // Starts a pass in the scriptor.
  TBasicGenerateNFreezeVisitor(TEmbOptionsScriptor* scriptor, TToolChain* toolchain);
  void Visit(TVisitable& node) override;

  // The option's conditions, unless the pass evaluated them already. Always True.
  virtual bool EvalScripts(TOption* option);
  virtual void EvalOne(TOption* option, TOptionVariable* variable);
  // Generate from the GenerateIf script; the answer is True without a script or when the value is no Boolean.
  virtual bool EvalGenerate(TOption* option, TOptionVariable* variable);
  // Every freeze condition in order; a true one forces its state, so the last true one wins.
  virtual bool EvalFreeze(TOption* option, TOptionVariable* variable);
  // The conditions of the variables read ahead of their turn, the last read first.
  virtual void EvalForwardVars();
  virtual TOption* GetOption(const std::string& id);

 protected:
  // The script's value; evaluated once more after the options it read ahead were evaluated.
  script::Variant EvalCondition(TOptionScript& script);
};

class TToolIdInfo : public classlib::TObject {
  QL_DECLARE_CLASS(TToolIdInfo)
 public:
  TToolIdInfo(const std::string& toolId, int32_t depth) : ToolId(toolId), Depth(depth) {}
  std::string ToolId;
  int32_t Depth;
};

class TScriptEvalVisitor : public TBasicGenerateNFreezeVisitor {
  QL_DECLARE_CLASS(TScriptEvalVisitor)
 public:
  TScriptEvalVisitor(TEmbOptionsScriptor* scriptor, TToolChain* toolchain);
  // Writes the files the scripts filled when CanWriteFiles is set.
  ~TScriptEvalVisitor() override;

  bool CanWriteFiles = true;
  std::vector<std::unique_ptr<TToolIdInfo>> ToolIdStack;

  bool CanVisit(TVisitable& node) override;
  void Visit(TVisitable& node) override;
  void LeaveChildren() override;

  virtual void VisitingOptionStd(TOption* option);
  virtual void VisitingOptionFileExists(TOptionFileExists* option);
  virtual void VisitingOptionFileSuffixInProject(TOptionFileSuffixInProject* option);
  // Walks the table's columns once per row with that row's values; always False.
  virtual bool CanVisitTable(TOptionTableEdit* option);
};

}  // namespace toolchain
