// The project's build settings and folder lists from the option scripts of its current toolchain, and the
// reading and storing of option values with the settings applied.
#include <memory>
#include <vector>

#include "classlib/exception.h"
#include "classlib/sysutils.h"
#include "rtl/client.h"
#include "toolchain/emb_options_scriptor.h"
#include "toolchain/option_visitors.h"
#include "toolchain/option_variable.h"
#include "toolchain/project.h"
#include "toolchain/script_global_variable.h"
#include "toolchain/toolchain_routines.h"

namespace toolchain {

namespace {

enum class TSettingKind { Bool, Text, List };

// Ties a setting's id to its field in TBuildSettings. Kind tells which of the three member
// pointers is set; the switches below use that one without a null check, so a new row must keep
// the two in step.
struct TSetting {
  const char* Id;
  TSettingKind Kind;
  bool TBuildSettings::*Flag;
  std::string TBuildSettings::*Text;
  classlib::TStringList TBuildSettings::*List;
};

// The build settings in the order their ids are listed.
const TSetting kSettings[] = {
    {"KeepTmpFiles", TSettingKind::Bool, &TBuildSettings::KeepTmpFiles, nullptr, nullptr},
    {"UseMakeOptions", TSettingKind::Bool, &TBuildSettings::UseMakeOptions, nullptr, nullptr},
    {"MakeOptions", TSettingKind::Text, nullptr, &TBuildSettings::MakeOptions, nullptr},
    {"StopAfterError", TSettingKind::Bool, &TBuildSettings::StopAfterError, nullptr, nullptr},
    {"SilentMode", TSettingKind::Bool, &TBuildSettings::SilentMode, nullptr, nullptr},
    {"AbsolutePathNames", TSettingKind::Bool, &TBuildSettings::AbsolutePathNames, nullptr, nullptr},
    {"UserMakefile", TSettingKind::Bool, &TBuildSettings::UserMakefile, nullptr, nullptr},
    {"UserMakefileName", TSettingKind::Text, nullptr, &TBuildSettings::UserMakefileName, nullptr},
    {"OutputDir", TSettingKind::Text, nullptr, &TBuildSettings::OutputDir, nullptr},
    {"BinDir", TSettingKind::List, nullptr, nullptr, &TBuildSettings::BinDirs},
    {"IncDir", TSettingKind::List, nullptr, nullptr, &TBuildSettings::IncDirs},
    {"LibDir", TSettingKind::List, nullptr, nullptr, &TBuildSettings::LibDirs},
    {"SwPlatformDir", TSettingKind::List, nullptr, nullptr, &TBuildSettings::SwPlatformDirs},
    {"SwPlatformDefault", TSettingKind::Bool, &TBuildSettings::SwPlatformDefault, nullptr, nullptr},
};

// Replaces any entry of the id by one at the end.
void PutValue(classlib::TStrings& ids, classlib::TStrings& values, const std::string& id, const std::string& value) {
  // Backwards, so that deleting entry i does not move the entries still to be looked at; ids and
  // values lose the same index and stay paired.
  for (int i = ids.Count() - 1; i >= 0; --i)
    if (classlib::SameText(ids[i], id)) {
      ids.Delete(i);
      values.Delete(i);
    }
  ids.Add(id);
  values.Add(value);
}

}  // namespace

void TProject::GetOptionDefault(const std::string& id, TEmbOptionsScriptor* context, std::string& text) {
  if (!CurrentToolchain || !context) return;
  TOption* option = CurrentToolchain->FindOption(id);
  if (!option) return;
  if (option->DefaultStateScript.empty()) {
    text = option->DefaultState;
    return;
  }
  script::Variant result;
  // When the evaluation reports failure the caller's text stays as it was, so callers put their
  // fallback in first.
  if (EvaluateDefaultStateScript(*context, *option, result)) text = VarText(result);
}

void TProject::GetOptionDefaultBool(const std::string& id, TEmbOptionsScriptor* context, bool& value) {
  if (!CurrentToolchain) return;
  TOption* option = CurrentToolchain->FindOption(id);
  if (!option) return;
  // The incoming value is the fallback: for an option that is no choice, its digit survives a
  // lookup that finds no default and is turned back into the same flag at the end.
  std::string text = BoolToDigit(value);
  if (option->Kind == okChoice) {
    // The parent's default text is fetched, and IsSelectedBy tells whether it picks this choice;
    // without a parent the text is still the digit of the incoming value.
    if (option->Parent) GetOptionDefault(option->Parent->Id, context, text);
    value = option->IsSelectedBy(text);
    return;
  }
  GetOptionDefault(id, context, text);
  value = DigitToBool(text);
}

void TProject::LoadDefaultDirs() {
  if (!CurrentToolchain) return;
  auto context = std::make_unique<TEmbOptionsScriptor>(nullptr, CurrentToolchain, this, true, "");
  for (const TSetting& s : kSettings) {
    switch (s.Kind) {
      case TSettingKind::List: {
        classlib::TStringList& list = Settings.*s.List;
        // Emptied before the option is looked for, so a list without an option in this toolchain
        // ends up empty, while a text or flag without one keeps its current value.
        list.Clear();
        if (!CurrentToolchain->FindOption(s.Id)) break;
        std::string text;
        GetOptionDefault(s.Id, context.get(), text);
        SetFolderList(list, text);
        break;
      }
      case TSettingKind::Text: GetOptionDefault(s.Id, context.get(), Settings.*s.Text); break;
      case TSettingKind::Bool: GetOptionDefaultBool(s.Id, context.get(), Settings.*s.Flag); break;
    }
  }
  UpdateEffectiveDirs();
}

bool TProject::BuildSettingUnused(const std::string& id, const std::string& value, std::string& where,
                                  std::string& used) const {
  for (const TSetting& s : kSettings) {
    // The software-platform settings are read from among the option values themselves.
    if (id != s.Id || id.rfind("SwPlatform", 0) == 0) continue;
    const std::string settings = OptionStore->SectionName(kSettingsSection);
    switch (s.Kind) {
      case TSettingKind::Bool:
        if (DigitToBool(value) == Settings.*s.Flag) return false;
        where = "[" + settings + "] (" + id + "=True or False)";
        used = Settings.*s.Flag ? "True" : "False";
        return true;
      case TSettingKind::Text:
        if (value == Settings.*s.Text) return false;
        where = "[" + settings + "] (" + id + "=...)";
        used = Settings.*s.Text;
        return true;
      case TSettingKind::List: {
        // Compared folder by folder, not as text. For the id IncDir a difference is reported with
        // the keys IncDir1=, IncDir2= and so on, in the directories section instead of the
        // settings one.
        const std::vector<std::string> folders = FolderListItems(Settings.*s.List);
        if (FolderListItems(value) == folders) return false;
        used = FolderListText(folders);
        where = "[" + OptionStore->SectionName(kDirectoriesSection) + "] (" + id + "1=, " + id + "2=, ...)";
        return true;
      }
    }
  }
  return false;
}

void TProject::ReadFileOptions(const std::string& fileName, classlib::TStrings& ids, classlib::TStrings& values) {
  // The stored values come first and the build settings are laid over them: where a setting
  // differs from its default, PutValue replaces a stored entry of the same id.
  OptionStore->ReadOptions(fileName, ids, values);
  if (!CurrentToolchain) return;
  for (const TSetting& s : kSettings) {
    switch (s.Kind) {
      case TSettingKind::Bool: {
        // Starts as false, so a flag whose option this toolchain lacks is listed only when it is
        // true.
        bool def = false;
        GetOptionDefaultBool(s.Id, ScriptContext, def);
        if (def != Settings.*s.Flag) PutValue(ids, values, s.Id, BoolToDigit(Settings.*s.Flag));
        break;
      }
      case TSettingKind::Text: {
        std::string def;
        GetOptionDefault(s.Id, ScriptContext, def);
        if (def != Settings.*s.Text) PutValue(ids, values, s.Id, Settings.*s.Text);
        break;
      }
      case TSettingKind::List: {
        std::string def;
        GetOptionDefault(s.Id, ScriptContext, def);
        const std::vector<std::string> current = FolderListItems(Settings.*s.List);
        if (FolderListItems(def) != current) PutValue(ids, values, s.Id, FolderListText(current));
        break;
      }
    }
  }
}

void TProject::StoreFileOptions(const std::string& fileName, const classlib::TStrings& ids,
                                const classlib::TStrings& values) {
  classlib::IPtr<rtl::IOptionsStorage> storage = GetOptionsStorage();
  if (storage) classlib::OleCheck(storage->BeginUpdate());
  try {
    OptionStore->WriteOptions(fileName, ids, values);
    if (classlib::SameText(fileName, GetProjectFileName())) {
      // Settings must take the new values before SaveOptions runs. For a file other than the
      // project file they stay as they are.
      ApplyBuildOptions(ids, values);
      SaveOptions();
    }
    MarkMakefileDirty(true);
    FullRebuild = true;
  } catch (...) {
    // The result is not checked here, so that a failing EndUpdate does not replace the exception
    // being passed on.
    if (storage) storage->EndUpdate();
    throw;
  }
  if (storage) classlib::OleCheck(storage->EndUpdate());
  // Reached only after the update has closed without error, so a failed store is not announced.
  // Without a host project the path is sent empty.
  if (classlib::IPtr<rtl::IClient> client = rtl::Client()) {
    std::string path;
    if (HostProject) classlib::OleCheck(HostProject->DM_ProjectFullPath(path));
    auto notification = classlib::MakeInterfaced<TToolchainNotification>(cToolchainNotificationCode, path);
    classlib::OleCheck(client->BroadcastNotification(static_cast<rtl::IViewNotification*>(notification.Get())));
  }
}

void TProject::ApplyBuildOptions(const classlib::TStrings& ids, const classlib::TStrings& values) {
  // Defaults first, so that a setting missing from ids does not keep its previous value: if
  // StopAfterError was true, its option's default is false and ids lacks it, it ends as false.
  // Without a current toolchain nothing is reset, and the values go over the settings as they
  // stand.
  LoadDefaultDirs();
  // Stops at the end of the shorter list, so an id without a value is ignored; of two entries with
  // the same id the later one wins.
  for (int i = 0; i < ids.Count() && i < values.Count(); ++i)
    for (const TSetting& s : kSettings) {
      if (!classlib::SameText(ids[i], s.Id)) continue;
      switch (s.Kind) {
        case TSettingKind::Bool: Settings.*s.Flag = DigitToBool(values[i]); break;
        case TSettingKind::Text: Settings.*s.Text = values[i]; break;
        case TSettingKind::List: SetFolderList(Settings.*s.List, values[i]); break;
      }
    }
  UpdateEffectiveDirs();
}

void TProject::EnsureScriptContext() {
  // Made with the toolchain current at the first call and then kept; after a change of toolchain,
  // FreeScriptContext must run before this makes another.
  if (!ScriptContext) ScriptContext = new TEmbOptionsScriptor(nullptr, CurrentToolchain, this, true, "");
}

void TProject::FreeScriptContext() {
  delete ScriptContext;
  ScriptContext = nullptr;
}

std::string TProject::ToolSuffixSrc(const TTool& tool) const {
  // Without a script context the suffix from the tool's definition serves, so the answer for the
  // same tool can change once EnsureScriptContext has run.
  return ScriptContext ? ScriptContext->GlobalVar->ToolSuffixSrc(tool) : tool.SuffixSrc;
}

std::string TProject::ToolSuffixDest(const TTool& tool) const {
  return ScriptContext ? ScriptContext->GlobalVar->ToolSuffixDest(tool) : tool.SuffixDest;
}

}  // namespace toolchain
