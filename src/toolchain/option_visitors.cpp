#include "toolchain/option_visitors.h"

#include <set>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "platform/stop_request.h"
#include "rtl/file_utils.h"
#include "rtl/message_dialogs.h"
#include "rtl/option_storage_lines.h"
#include "toolchain/emb_options_scriptor.h"
#include "toolchain/generation_record.h"
#include "toolchain/options_definition.h"
#include "toolchain/project.h"
#include "toolchain/script_global_variable.h"
#include "toolchain/tool_chain.h"

namespace toolchain {

QL_DEFINE_CLASS(TOptionVisitor, TSimpleVisitor)
QL_DEFINE_CLASS(TOptionLGVisitor, TOptionVisitor)
QL_DEFINE_CLASS(TLoadDefaultOptionsVisitor, TOptionVisitor)
QL_DEFINE_CLASS(TBasicGenerateNFreezeVisitor, TOptionVisitor)
QL_DEFINE_CLASS(TToolIdInfo, classlib::TObject)
QL_DEFINE_CLASS(TScriptEvalVisitor, TBasicGenerateNFreezeVisitor)

namespace {

const char* const kCrLf = "\r\n";

TOption* AsOption(TVisitable& node) { return dynamic_cast<TOption*>(&node); }

}  // namespace

// ---- the walks ----

TOptionVisitor::TOptionVisitor(TEmbOptionsScriptor* scriptor, TToolChain* toolchain)
    : Scriptor(scriptor), Toolchain(toolchain) {}

bool TOptionVisitor::CanVisit(TVisitable& node) {
  TOption* option = AsOption(node);
  return TSimpleVisitor::CanVisit(node) && option && option->Kind != okBitfieldList;
}

TOptionLGVisitor::TOptionLGVisitor(TEmbOptionsScriptor* scriptor, TToolChain* toolchain, bool isGlobalPass)
    : TOptionVisitor(scriptor, toolchain), IsGlobalPass(isGlobalPass) {}

bool TOptionLGVisitor::CanVisit(TVisitable& node) {
  if (!TOptionVisitor::CanVisit(node)) return false;
  TOption* option = AsOption(node);
  return IsGlobalPass ? option->Global : option->Local;
}

bool EvaluateDefaultStateScript(TEmbOptionsScriptor& scriptor, const TOption& option, script::Variant& result) {
  try {
    scriptor.Evaluate(option.DefaultStateScript, "", result, "");
    return true;
  } catch (const classlib::EAbort&) {
    return false;  // reported by the scriptor already
  } catch (...) {
    rtl::ShowError("Script Error:" + classlib::CurrentExceptionMessage() + kCrLf + "Source:" + option.DefaultStateScript);
    return false;
  }
}

void TLoadDefaultOptionsVisitor::Visit(TVisitable& node) {
  TOption* option = AsOption(node);
  if (!option || option->Id.empty() || option->ValueRole != vrOwn) return;
  TOptionVariable* v = Scriptor->GetOrCreateVariable(option->Id);
  if (!v) return;
  v->SetState(script::Variant(option->DefaultState));
  // A default that cannot be had keeps the option at its default text.
  script::Variant result;
  if (!option->DefaultStateScript.empty() && EvaluateDefaultStateScript(*Scriptor, *option, result)) v->SetState(result);
}

namespace {

// The build settings' ids, which ReadFileOptions adds to the stored values and no toolchain needs to have.
bool IsBuildSettingId(const std::string& id) {
  for (const char* setting : {"KeepTmpFiles", "UseMakeOptions", "MakeOptions", "StopAfterError", "SilentMode",
                              "AbsolutePathNames", "UserMakefile", "UserMakefileName", "OutputDir", "BinDir",
                              "IncDir", "LibDir", "SwPlatformDir", "SwPlatformDefault"})
    if (id == setting) return true;
  return false;
}

// Whether a stored value can stand for the option; else why not, for a warning. A choices option's value
// names its selected choices, each one of its own.
bool StoredValueFits(TToolChain& toolchain, const std::string& id, const std::string& value, std::string& why) {
  TOption* option = toolchain.FindOption(id);
  if (!option) {
    why = id + " is no option of the toolchain " + toolchain.Name + "; the value is ignored";
    return false;
  }
  if (option->Kind != okChoices || value.empty()) return true;
  std::string choices;
  for (int i = 0; i < option->Children.Count(); ++i) choices += (i ? ", " : "") + option->Children[i]->Id;
  classlib::TStringList items;
  items.SetCommaText(value);
  for (int i = 0; i < items.Count(); ++i) {
    bool known = false;
    for (int k = 0; k < option->Children.Count() && !known; ++k) known = option->Children[k]->Id == items[i];
    if (!known) {
      why = id + "=" + value + ": " + items[i] + " is no choice of " + id + " (its choices: " + choices +
            "); the default " + (option->DefaultState.empty() ? "(none)" : option->DefaultState) + " is used";
      return false;
    }
  }
  return true;
}

// Where a stored value stands, in front of a warning about it: the storage's file, the key's line there when
// the host tells it, and the section.
std::string StoredValuePlace(TProject& project, const std::string& section, const std::string& id) {
  std::string file = project.GetProjectFileName();
  int32_t line = 0;
  if (classlib::IPtr<rtl::IOptionsStorage> storage = project.GetOptionsStorage())
    if (auto lines = classlib::Supports<rtl::IOptionsStorageLines>(storage)) {
      std::string name;
      if (classlib::Succeeded(storage->GetFileName(name)) && !name.empty()) file = name;
      if (classlib::Failed(lines->GetParameterLine(section, id, line))) line = 0;
    }
  return file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": [" + section + "] ";
}

}  // namespace

void LoadOptionValues(TEmbOptionsScriptor& scriptor, TToolChain& toolchain, TProject& project,
                      const std::string& fileName) {
  scriptor.Reset();
  {
    TLoadDefaultOptionsVisitor defaults(&scriptor, &toolchain);
    toolchain.Options->VisitRoot->Accept(defaults);
  }
  // A value no option takes would pass silently (a misspelt choice gives no flag at all): it is said where
  // it stands, once however often the values are read, and the option keeps its default. A file's values
  // are the project's with its own on top: only its own section is the file's to answer for.
  static std::set<std::string> warned;
  if (project.OptionStore) {
    const std::string section = project.OptionStore->GetOptionSection(fileName);
    classlib::TStringList ownIds, ownValues;
    project.OptionStore->ReadSection(section, ownIds, ownValues);
    for (int i = 0; i < ownIds.Count() && i < ownValues.Count(); ++i) {
      std::string why;
      if (IsBuildSettingId(ownIds[i]) || StoredValueFits(toolchain, ownIds[i], ownValues[i], why)) continue;
      const std::string warning = StoredValuePlace(project, section, ownIds[i]) + why;
      if (warned.insert(warning).second) rtl::ShowWarning(warning);
    }
  }
  classlib::TStringList ids, values;
  project.ReadFileOptions(fileName, ids, values);
  for (int i = 0; i < ids.Count() && i < values.Count(); ++i) {
    std::string why;
    // said where it stands, above or when the project's own section was read
    if (IsBuildSettingId(ids[i]) || StoredValueFits(toolchain, ids[i], values[i], why))
      scriptor.SetVarState(ids[i], values[i]);
  }
}

// ---- conditions ----

TBasicGenerateNFreezeVisitor::TBasicGenerateNFreezeVisitor(TEmbOptionsScriptor* scriptor, TToolChain* toolchain)
    : TOptionVisitor(scriptor, toolchain) {
  Scriptor->Prepare();
}

void TBasicGenerateNFreezeVisitor::Visit(TVisitable& node) {
  // A stop ends the pass here; a script that runs on without end ends at its next loop or call.
  platform::CheckStopRequest();
  TOptionVisitor::Visit(node);
  if (TOption* option = AsOption(node)) EvalScripts(option);
}

bool TBasicGenerateNFreezeVisitor::EvalScripts(TOption* option) {
  if (!option->Id.empty()) {
    TOptionVariable* v = Scriptor->GetOrCreateVariable(option->Id);
    if (v && !Scriptor->IsUpdated(v)) {
      Scriptor->MarkUpdated(v);
      EvalOne(option, v);
    }
  } else if (Scriptor->ShowWarnings && option != Toolchain->Options->VisitRoot.get() && option->Kind != okColumn &&
             option->Kind != okSubGroup && option->Kind != okButton && option->Visible) {
    rtl::ShowWarning("No id for option [type:" + option->ClassName() + "] [caption:" + option->Caption + "]");
  }
  return true;
}

void TBasicGenerateNFreezeVisitor::EvalOne(TOption* option, TOptionVariable* variable) {
  Scriptor->ForwardEval = false;
  EvalGenerate(option, variable);
  EvalFreeze(option, variable);
}

script::Variant TBasicGenerateNFreezeVisitor::EvalCondition(TOptionScript& script) {
  script::Variant result;
  script.Evaluate(*Scriptor, result);
  if (Scriptor->ForwardEval) {
    EvalForwardVars();
    script.Evaluate(*Scriptor, result);
  }
  return result;
}

bool TBasicGenerateNFreezeVisitor::EvalGenerate(TOption* option, TOptionVariable* variable) {
  if (!option->GenerateIf) return true;
  try {
    bool generate = EvalCondition(*option->GenerateIf).AsBoolean();
    variable->Generate = generate;
    return generate;
  } catch (...) {
    rtl::ShowError("Exception happened:" + classlib::CurrentExceptionMessage() + kCrLf + "Source:" +
                   option->GenerateIf->Text + kCrLf + option->GenerateIf->Location);
    return true;
  }
}

bool TBasicGenerateNFreezeVisitor::EvalFreeze(TOption* option, TOptionVariable* variable) {
  bool last = false;
  for (TFreezeState* freeze : option->FreezeStates) {
    if (!freeze->Condition) continue;
    try {
      bool holds = EvalCondition(*freeze->Condition).AsBoolean();
      variable->FreezeState = script::Variant(holds);
      if (holds) variable->SetState(script::Variant(freeze->State));
      last = holds;
    } catch (...) {
      rtl::ShowError("Exception happened:" + classlib::CurrentExceptionMessage() + kCrLf + "Source:" +
                     freeze->Condition->Name + kCrLf + freeze->Condition->Location);
    }
  }
  return last;
}

void TBasicGenerateNFreezeVisitor::EvalForwardVars() {
  std::vector<TOptionVariable*> forward = Scriptor->ForwardVars.Items;
  Scriptor->ForwardVars.Clear();
  for (auto it = forward.rbegin(); it != forward.rend(); ++it)
    if (TOption* option = GetOption((*it)->VarName)) EvalOne(option, *it);
}

TOption* TBasicGenerateNFreezeVisitor::GetOption(const std::string& id) { return Scriptor->FindOption(id); }

// ---- the full evaluation ----

TScriptEvalVisitor::TScriptEvalVisitor(TEmbOptionsScriptor* scriptor, TToolChain* toolchain)
    : TBasicGenerateNFreezeVisitor(scriptor, toolchain) {}

TScriptEvalVisitor::~TScriptEvalVisitor() {
  if (CanWriteFiles) Scriptor->WriteFiles();
  ToolIdStack.clear();
}

bool TScriptEvalVisitor::CanVisit(TVisitable& node) {
  bool answer = TOptionVisitor::CanVisit(node);
  TOption* option = AsOption(node);
  if (!option) return answer;
  TBasicGenerateNFreezeVisitor::Visit(node);
  TOptionVariable* v = Scriptor->FindVariable(option->Id);
  if (v && !v->Generate) {
    Scriptor->MarkUpdated(v);
    return false;
  }
  if (answer && option->Kind == okTableEdit) return CanVisitTable(static_cast<TOptionTableEdit*>(option));
  return answer;
}

void TScriptEvalVisitor::Visit(TVisitable& node) {
  platform::CheckStopRequest();
  TOption* option = AsOption(node);
  if (!option) return;
  if (option->Kind == okFileExists)
    VisitingOptionFileExists(static_cast<TOptionFileExists*>(option));
  else if (option->Kind == okFileSuffixInProject)
    VisitingOptionFileSuffixInProject(static_cast<TOptionFileSuffixInProject*>(option));
  else
    VisitingOptionStd(option);
}

void TScriptEvalVisitor::VisitingOptionStd(TOption* option) {
  if (!option->ToolId.empty()) {
    ToolIdStack.push_back(std::make_unique<TToolIdInfo>(option->ToolId, Depth));
    Scriptor->GlobalVar->CurrentToolId = option->ToolId;
  }
  TOptionVariable* v = Scriptor->FindVariable(option->Id);
  if (!v) return;
  TOptionScript* script = v->Selected() ? option->Selected.get() : option->NotSelected.get();
  Scriptor->MarkUpdated(v);
  if (script) script->Execute(*Scriptor);
}

void TScriptEvalVisitor::VisitingOptionFileExists(TOptionFileExists* option) {
  TOptionVariable* v = Scriptor->FindVariable(option->Id);
  if (!v) return;
  std::string name = option->FileName;
  // A relative name means a file of the project, wherever the host process happens to run.
  if (!name.empty() && rtl::IsPathRelative(name) && Scriptor->Project) {
    std::string dir = Scriptor->Project->GetProjectDir();
    if (!dir.empty()) name = rtl::AddSlash(dir) + name;
  }
  if (name.empty() || TGenerationInputs::IsFile(name)) v->SetState(script::Variant("SELECTED"));
}

void TScriptEvalVisitor::VisitingOptionFileSuffixInProject(TOptionFileSuffixInProject* option) {
  TOptionVariable* v = Scriptor->FindVariable(option->Id);
  if (!v || !Scriptor->Project) return;
  // A copy: a script may ask the project for its files while this walks them.
  std::vector<std::string> files = Scriptor->Project->GetSourceFiles().ToVector();
  for (const std::string& file : files) {
    bool matches = false;
    for (int i = 0; i < option->Suffixes.Count() && !matches; ++i) {
      const std::string suffix = option->Suffixes[i];
      matches = suffix.size() < file.size() && classlib::EndsText(suffix, file);
    }
    if (matches) v->SetState(script::Variant(file));
    TOptionScript* script = matches ? option->Selected.get() : option->NotSelected.get();
    if (script) script->Execute(*Scriptor);
  }
}

void TScriptEvalVisitor::LeaveChildren() {
  TBasicGenerateNFreezeVisitor::LeaveChildren();
  if (ToolIdStack.empty() || Depth >= ToolIdStack.back()->Depth) return;
  ToolIdStack.pop_back();
  Scriptor->GlobalVar->CurrentToolId = ToolIdStack.empty() ? std::string() : ToolIdStack.back()->ToolId;
}

bool TScriptEvalVisitor::CanVisitTable(TOptionTableEdit* option) {
  TOptionVariable* table = Scriptor->FindVariable(option->Id);
  if (!table) return false;
  TTableArray rows = option->StateToRows(VarText(table->GetState()));
  const classlib::TStringList& columns = option->GetColumnIds();
  for (const auto& row : rows) {
    for (int k = 0; k < columns.Count(); ++k)
      if (TOptionVariable* column = Scriptor->GetOrCreateVariable(columns[k])) {
        Scriptor->RemoveUpdatedVar(column);
        column->SetState(script::Variant(static_cast<size_t>(k) < row.size() ? row[static_cast<size_t>(k)] : ""));
      }
    for (TOption* child : option->Children)
      if (!child->Id.empty()) Scriptor->RemoveUpdatedVar(Scriptor->GetOrCreateVariable(child->Id));
    for (TOption* child : option->Children) child->Accept(*this);
  }
  return false;
}

}  // namespace toolchain
