#include "toolchain/option_visitors.h"

#include <functional>
#include <set>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "platform/stop_request.h"
#include "rtl/file_utils.h"
#include "rtl/line_text.h"
#include "rtl/message_dialogs.h"
#include "rtl/option_storage_lines.h"
#include "toolchain/emb_options_scriptor.h"
#include "toolchain/generation_record.h"
#include "toolchain/load_save_options.h"
#include "toolchain/opm_generator.h"
#include "toolchain/options_definition.h"
#include "toolchain/project.h"
#include "toolchain/script_global_variable.h"
#include "toolchain/tool_chain.h"
#include "zvt/options.h"

namespace toolchain {

QL_DEFINE_CLASS(TOptionVisitor, TSimpleVisitor)
QL_DEFINE_CLASS(TOptionLGVisitor, TOptionVisitor)
QL_DEFINE_CLASS(TLoadDefaultOptionsVisitor, TOptionVisitor)
QL_DEFINE_CLASS(TBasicGenerateNFreezeVisitor, TOptionVisitor)
QL_DEFINE_CLASS(TToolIdInfo, classlib::TObject)
QL_DEFINE_CLASS(TScriptEvalVisitor, TBasicGenerateNFreezeVisitor)
QL_DEFINE_CLASS(ERefusedValue, classlib::Exception)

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

// A stored key as a message names it: in double quotes where a blank (or nothing at all) would not show.
std::string KeyText(const std::string& id) {
  const bool plain = !id.empty() && static_cast<unsigned char>(id.front()) > ' ' &&
                     static_cast<unsigned char>(id.back()) > ' ';
  return plain ? id : "\"" + id + "\"";
}

// Whether a stored value can stand for the option; else why not, for a warning. A choices option's value
// names its selected choices, each one of its own.
bool StoredValueFits(TToolChain& toolchain, const std::string& id, const std::string& value, std::string& why) {
  TOption* option = toolchain.FindOption(id);
  if (!option) {
    why = KeyText(id) + " is no option of the toolchain " + toolchain.Name;
    // "CC_Optimize = CC_O0": the blanks around "=" belong to the key and the value.
    const std::string trimmed = classlib::Trim(id);
    if (trimmed != id && toolchain.FindOption(trimmed))
      why += " (a blank is part of the key: write " + trimmed + "=" + classlib::Trim(value) +
             ", without blanks around \"=\")";
    why += "; the value is ignored";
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

// Whether a file may have a value of its own for the option: neither it nor a group above it is marked for
// the whole project alone, as the option page of a file shows it.
bool IsFileOption(const TOption& option) {
  for (const TOption* o = &option; o; o = o->Parent)
    if (!o->Local) return false;
  return true;
}

// What more a person should know of a stored value that is used: each text a warning.
std::vector<std::string> StoredValueNotes(TToolChain& toolchain, TProject& project, bool projectSection,
                                          const std::string& id, const std::string& value) {
  std::vector<std::string> notes;
  TOption* option = toolchain.FindOption(id);
  if (!projectSection && option && !IsFileOption(*option)) {
    notes.push_back(id + " is an option of the whole project, which a file cannot have a value of its own for; "
                    "the value is ignored: set it in [" + project.OptionStore->GetOptionSection(project.GetProjectFileName()) + "]");
    return notes;
  }
  // By kind: a cast that fails looks through every class name of the hierarchy, and most options are no table.
  if (option && option->Kind == okTableEdit)
    for (const std::string& problem : static_cast<const TOptionTableEdit*>(option)->MacroRowProblems(value))
      notes.push_back(id + ": " + problem + "; a define is NAME or NAME=VALUE, a VALUE with a blank, a comma or a "
                      "double quote in double quotes, its own double quotes doubled");
  return notes;
}

// Where a stored value stands, in front of a message about it: the storage's file, the key's line there when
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
  auto warn = [&](const std::string& warning) {
    if (warned.insert(warning).second) rtl::ShowWarning(warning);
  };
  // A file's values of options (and build settings) that are the whole project's are not its own: the
  // project's stand.
  std::set<std::string> notTheFiles;
  if (project.OptionStore) {
    const std::string section = project.OptionStore->GetOptionSection(fileName);
    const bool projectSection = project.OptionStore->IsProjectFile(fileName);
    classlib::TStringList ownIds, ownValues;
    project.OptionStore->ReadSection(section, ownIds, ownValues);
    for (int i = 0; i < ownIds.Count() && i < ownValues.Count(); ++i) {
      const std::string& id = ownIds[i];
      std::string why, where, used;
      if (IsBuildSettingId(id)) {
        // Read from their own sections: a value here is the build's only when it is the same there.
        if (!projectSection) {
          why = id + " is a build setting of the whole project, which a file cannot have a value of its own for; the "
                     "value is ignored";
          notTheFiles.insert(id);
        } else if (project.BuildSettingUnused(id, ownValues[i], where, used))
          why = id + ": a build reads this setting from " + where + ", where it is \"" + used +
                "\"; the value here is not used: write it there too";
        if (!why.empty()) warn(StoredValuePlace(project, section, id) + why);
        continue;
      }
      if (!StoredValueFits(toolchain, id, ownValues[i], why)) {
        warn(StoredValuePlace(project, section, id) + why);
        continue;
      }
      for (const std::string& note : StoredValueNotes(toolchain, project, projectSection, id, ownValues[i]))
        warn(StoredValuePlace(project, section, id) + note);
      if (!projectSection && !IsFileOption(*toolchain.FindOption(id))) notTheFiles.insert(id);
    }
  }
  classlib::TStringList ids, values;
  project.ReadFileOptions(fileName, ids, values);
  if (!notTheFiles.empty()) {
    classlib::TStringList projectIds, projectValues;
    project.OptionStore->ReadSection(project.OptionStore->GetOptionSection(project.GetProjectFileName()), projectIds,
                                     projectValues);
    for (int i = 0; i < ids.Count() && i < values.Count(); ++i)
      if (notTheFiles.count(ids[i])) {
        const int at = projectIds.IndexOf(ids[i]);
        values.Put(i, at >= 0 ? projectValues[at] : std::string());
        if (at < 0) ids.Put(i, std::string());  // no value of the project's: the default stands
      }
  }
  for (int i = 0; i < ids.Count() && i < values.Count(); ++i) {
    std::string why;
    // said where it stands, above or when the project's own section was read
    if (!ids[i].empty() && (IsBuildSettingId(ids[i]) || StoredValueFits(toolchain, ids[i], values[i], why)))
      scriptor.SetVarState(ids[i], values[i]);
  }
}

namespace {

// Whether a text holds what no stored value may: a line break, or a zero byte, at which a value would end
// unseen where it is taken as a zero-ended text (its defines after it gone without a word).
bool Unwritable(std::string_view text) { return HasLineBreak(text) || text.find('\0') != std::string_view::npos; }

// Whether a build setting that reaches the makefile or the make tool's options holds such a character.
bool SettingsHoldUnwritable(const TBuildSettings& settings) {
  for (const std::string* text : {&settings.MakeOptions, &settings.UserMakefileName, &settings.OutputDir})
    if (Unwritable(*text)) return true;
  for (const classlib::TStringList* list : {&settings.BinDirs, &settings.IncDirs, &settings.LibDirs})
    for (int i = 0; i < list->Count(); ++i)
      if (Unwritable(list->GetRef(i))) return true;
  return false;
}

// The make tool reads its option file whole, up to a limit: make options (or a makefile name) that take it
// past the limit would end the build in the tool, naming no setting. The longer of the two in use is named.
void RefuseOversizedOptionFile(TProject& project, TLoadSaveOptions& store) {
  classlib::TStringList lines;
  TOpmGenerator(&project).GetLines(lines);
  const int64_t size = TOpmGenerator::FileSize(lines);
  if (size <= zvt::kMaxOptionFileSize) return;
  const TBuildSettings& s = project.Settings;
  const size_t options = s.UseMakeOptions ? s.MakeOptions.size() : 0;
  const size_t makefile = s.UserMakefile ? s.UserMakefileName.size() : 0;
  const char* key = options >= makefile ? "MakeOptions" : "UserMakefileName";
  throw ERefusedValue(StoredValuePlace(project, store.SectionName(kSettingsSection), key) + key +
                      ": the value makes the make tool's option file " + std::to_string(size) +
                      " bytes; the make tool reads one of at most " + std::to_string(zvt::kMaxOptionFileSize) +
                      " bytes, so nothing is built");
}

}  // namespace

void RefuseUnwritableValues(TToolChain& toolchain, TProject& project, const std::string& fileName) {
  if (!project.OptionStore) return;
  TLoadSaveOptions& store = *project.OptionStore;
  std::vector<std::string> sections = {store.GetOptionSection(fileName)};
  // The build settings' own sections are read for the place only when what was read of them holds one.
  if (store.IsProjectFile(fileName) && SettingsHoldUnwritable(project.Settings)) {
    sections.push_back(store.SectionName(kSettingsSection));
    sections.push_back(store.SectionName(kDirectoriesSection));
  }
  for (size_t s = 0; s < sections.size(); ++s) {
    classlib::TStringList ids, values;
    store.ReadSection(sections[s], ids, values);
    for (int i = 0; i < ids.Count() && i < values.Count(); ++i) {
      const std::string& value = values[i];
      if (const size_t zero = value.find('\0'); zero != std::string::npos) {
        // Shown by the text before it, which is what an editor shows of the value.
        const size_t from = zero > 40 ? zero - 40 : 0;
        throw ERefusedValue(StoredValuePlace(project, sections[s], ids[i]) + KeyText(ids[i]) +
                            ": the value holds a zero byte (NUL) after \"" + (from > 0 ? "..." : "") +
                            rtl::EscapeLineText(std::string_view(value).substr(from, zero - from)) +
                            "\", at which it would end unseen, so nothing is built: remove it");
      }
      if (!HasLineBreak(value)) continue;
      // A text of several lines is its option's to take apart; what of it reaches the makefile is checked
      // there.
      const TOption* option = s == 0 ? toolchain.FindOption(ids[i]) : nullptr;
      if (option && option->Kind == okText && static_cast<const TOptionText*>(option)->Multi) continue;
      throw ERefusedValue(StoredValuePlace(project, sections[s], ids[i]) + KeyText(ids[i]) +
                          ": the value holds a line break, which no line of the makefile can carry, so nothing is "
                          "built: write the value on one line (in the project file a line break is written \\n, "
                          "a backslash \\\\)");
    }
  }
  if (store.IsProjectFile(fileName)) RefuseOversizedOptionFile(project, store);
}

std::string FirstStoredValuePlace(TProject& project, const std::string& fileName,
                                  const std::function<bool(const std::string&)>& holds) {
  if (!project.OptionStore) return {};
  TLoadSaveOptions& store = *project.OptionStore;
  // The file's own values first: the project's were looked at before the file's were added.
  std::vector<std::string> sections = {store.GetOptionSection(fileName)};
  if (!store.IsProjectFile(fileName)) sections.push_back(store.GetOptionSection(project.GetProjectFileName()));
  // The build settings last: the folder lists and the make tool's text are the whole project's.
  sections.push_back(store.SectionName(kDirectoriesSection));
  sections.push_back(store.SectionName(kSettingsSection));
  for (const std::string& section : sections) {
    classlib::TStringList ids, values;
    store.ReadSection(section, ids, values);
    for (int i = 0; i < ids.Count() && i < values.Count(); ++i)
      if (holds(values[i])) return StoredValuePlace(project, section, ids[i]) + KeyText(ids[i]);
  }
  return {};
}

std::string StoredLineBreakPlace(TProject& project, const std::string& fileName) {
  return FirstStoredValuePlace(project, fileName, [](const std::string& value) { return HasLineBreak(value); });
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
