/*
 * Runs pieces of script code against a main script, with variables that outlast each call.
 * Scripter holds the main script; ScratchScripter is given that script again with the statements
 * of one Execute behind it. Both are hooked to the same variable lists and error handler, so a
 * value set through one is seen through the other. Execute and Evaluate first note the context,
 * code and line offset of the call, because HandleScriptError, called back by the engine, works
 * out its report from them. Once LoadCache has run, calls that give a cached name run that
 * compiled function instead.
 */
#include "toolchain/delphi_scriptor.h"

#include "classlib/exception.h"
#include "classlib/sysutils.h"
#include "rtl/message_dialogs.h"
#include "script/registry.h"
#include "toolchain/script_cache.h"

namespace toolchain {

QL_DEFINE_CLASS(TDelphiScriptor, classlib::TObject)

namespace {
const char* const kLanguage = "DelphiScript";
const char* const kCrLf = "\r\n";
}  // namespace

// Without an owner the two scripters are freed with this object; with one they belong to it and
// can live on, which is why the destructor then takes its hooks off.
TDelphiScriptor::TDelphiScriptor(classlib::TComponent* owner) : OwnsScripters(owner == nullptr) {
  if (OwnsScripters) {
    FOwnedScripter = std::make_unique<script::TDCScripter>(nullptr);
    FOwnedScratch = std::make_unique<script::TDCScripter>(nullptr);
    Scripter = FOwnedScripter.get();
    ScratchScripter = FOwnedScratch.get();
  } else {
    // The owner frees both: the scratch scripter belongs to whoever owns the main one.
    Scripter = new script::TDCScripter(owner);
    ScratchScripter = new script::TDCScripter(Scripter->Owner());
  }
  Scripter->SetLanguage(kLanguage);
  ScratchScripter->SetLanguage(kLanguage);
  Hook(*Scripter);
  Hook(*ScratchScripter);
}

TDelphiScriptor::~TDelphiScriptor() {
  if (!OwnsScripters) {
    // The scripters outlive this object; they must not call back into it.
    for (script::TDCScripter* s : {Scripter, ScratchScripter}) {
      s->OnGetUserVarID = nullptr;
      s->OnGetUserVar = nullptr;
      s->OnSetUserVar = nullptr;
      s->OnError = nullptr;
    }
  }
  UserVarValues.clear();
}

void TDelphiScriptor::Hook(script::TDCScripter& s) {
  s.OnGetUserVarID = [this](const std::string& name, int32_t& id) { GetUserVarId(name, id); };
  s.OnGetUserVar = [this](const std::string& name, int32_t id, script::Variant& value) { GetUserVar(name, id, value); };
  s.OnSetUserVar = [this](const std::string& name, int32_t id, const script::Variant& value) {
    SetUserVar(name, id, value);
  };
  // HandleScriptError takes the same values in another order. charNo and lineNo share a type, so
  // the compiler would not notice them swapped.
  s.OnError = [this](script::TDCScripter* sender, const script::TExcepInfo& info, int32_t charNo, int32_t lineNo,
                     bool& handled) { HandleScriptError(sender, info, handled, charNo, lineNo); };
}

void TDelphiScriptor::SetScript(const classlib::TStrings& lines) { Scripter->SetScript(lines); }

int TDelphiScriptor::AddUserVar(const std::string& name) {
  int id = UserVarNames.IndexOf(name);
  if (id >= 0) return id;
  id = UserVarNames.Add(name);
  // An id is an index into both UserVarNames and UserVarValues, so the two must stay equally long.
  UserVarValues.resize(static_cast<size_t>(UserVarNames.Count()));
  UserVarValues[static_cast<size_t>(id)].Clear();
  return id;
}

// For a name the engine has registered the id stays -1 and nothing is set.
void TDelphiScriptor::SetVariable(const std::string& name, const script::Variant& value) {
  int32_t id = -1;
  GetUserVarId(name, id);
  if (id >= 0) SetUserVar(name, id, value);
}

// ScriptErrors and FirstScriptError are left alone: they add up over calls.
void TDelphiScriptor::ClearErrorInfo() {
  LastError.CharNo = -1;
  LastError.LineNo = -1;
  LastError.ExcepInfo.Source.clear();
  LastError.ExcepInfo.Description.clear();
  LastError.ExcepInfo.HelpFile.clear();
}

void TDelphiScriptor::GetUserVar(const std::string&, int32_t id, script::Variant& value) {
  if (id >= 0 && static_cast<size_t>(id) < UserVarValues.size()) value = UserVarValues[static_cast<size_t>(id)];
}

// Asking for an unknown name creates it, so a misspelt variable is no error by itself; it is
// merely empty, which ReasonOf later makes use of.
void TDelphiScriptor::GetUserVarId(const std::string& name, int32_t& id) {
  // A name the engine knows stays the engine's.
  if (script::IsRegisteredScriptName(name)) return;
  id = AddUserVar(name);
}

void TDelphiScriptor::SetUserVar(const std::string&, int32_t id, const script::Variant& value) {
  if (id >= 0 && static_cast<size_t>(id) < UserVarValues.size()) UserVarValues[static_cast<size_t>(id)] = value;
}

void TDelphiScriptor::NoteScriptError(const std::string& reasonAndPlace) {
  if (ScriptErrors++ == 0) FirstScriptError = reasonAndPlace;
}

void TDelphiScriptor::HandleScriptError(script::TDCScripter*, const script::TExcepInfo& info, bool& handled,
                                        int32_t charNo, int32_t lineNo) {
  LastError.ExcepInfo = info;
  LastError.CharNo = charNo;
  LastError.LineNo = lineNo;
  handled = true;
  NoteScriptError(ReasonOf(info.Description) + (Context.empty() ? std::string() : "\r\n" + Context));

  int mainLines = Scripter->Script().Count();
  int line = lineNo;
  bool show = true;
  std::string text = std::string("Script error") + kCrLf;
  if (RunningCached) {
    text += std::string(kCrLf) + "Line/Char refers to Debug File:" + DebugFile;
  } else if (lineNo > mainLines) {
    // The statements of the call follow the main script in the scratch text: count from their first line.
    text += std::string(kCrLf) + "Line/Char refers to inside of a scripting section in a tag within TCC.";
    line = lineNo - mainLines - ExtraLineOffset;
  } else {
    text += std::string(kCrLf) + "Line/Char refers to inside of global scripting section in TCC.";
    // Execute hands over the main script again on each uncached call, so one error in it could
    // bring up the same warning each time. It is shown once, though NoteScriptError above has
    // counted each one.
    show = !GlobalErrorShown;
    GlobalErrorShown = true;
  }
  text += std::string(kCrLf) + "Reason:" + ReasonOf(info.Description);
  text += std::string(kCrLf) + "Line:" + classlib::IntToStr(line);
  text += std::string(kCrLf) + "Char:" + classlib::IntToStr(charNo);
  if (!Context.empty()) text += kCrLf + Context;
  if (show) rtl::ShowWarning(text);
}

bool TDelphiScriptor::IsUnassignedUserVar(const std::string& name) const {
  int id = UserVarNames.IndexOf(name);
  return id >= 0 && static_cast<size_t>(id) < UserVarValues.size() && UserVarValues[static_cast<size_t>(id)].IsEmpty();
}

std::string TDelphiScriptor::ReasonOf(const std::string& description) const {
  static const std::string kUndeclared = "Undeclared identifier: ";
  std::string member;  // empty: any member
  if (description.rfind(kUndeclared, 0) == 0)
    member = description.substr(kUndeclared.size());
  else if (description != "Object type required")
    return description;
  auto isWordChar = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  };
  const std::string& t = FCallText;
  for (size_t dot = t.find('.'); dot != std::string::npos; dot = t.find('.', dot + 1)) {
    size_t end = dot + 1 + member.size();
    // The member must match as a whole word, in any letter case: Bar fits Foo.bar but not
    // Foo.Bars.
    if (!member.empty() && (!classlib::SameText(t.substr(dot + 1, member.size()), member) ||
                            (end < t.size() && isWordChar(t[end]))))
      continue;
    size_t start = dot;
    while (start > 0 && isWordChar(t[start - 1])) --start;
    // A member of a member is no name of the scripts.
    if (start == dot || (start > 0 && t[start - 1] == '.') || (t[start] >= '0' && t[start] <= '9')) continue;
    const std::string name = t.substr(start, dot - start);
    if (IsUnassignedUserVar(name)) return kUndeclared + name;
  }
  return description;
}

void TDelphiScriptor::Reset() {
  // The scripters' variable caches go together with the lists: an id kept from before would later
  // stand for whichever variable next gets that index.
  Scripter->ClearUserVarCache();
  ScratchScripter->ClearUserVarCache();
  UserVarNames.Clear();
  UserVarValues.clear();
}

void TDelphiScriptor::Execute(const std::string& code, const std::string& errorContext,
                              const std::string& cachedName) {
  ClearErrorInfo();
  Context = errorContext;
  RunningCached = CacheLoaded && !cachedName.empty();
  ExtraLineOffset = 3;
  FCallText = code;
  script::Variant result;
  if (RunningCached) {
    Scripter->CallFunction(cachedName, result);
    return;
  }
  std::string text;
  const classlib::TStringList& main = Scripter->Script();
  for (int i = 0; i < main.Count(); ++i) text += main[i] + kCrLf;
  text += std::string(kCrLf) + "Procedure TempExec;" + kCrLf + "Begin" + kCrLf + code + kCrLf + "End;";
  ScratchScripter->SetScriptText(text);
  ScratchScripter->CallFunction("TempExec", result);
}

void TDelphiScriptor::Evaluate(const std::string& expression, const std::string& errorContext,
                               script::Variant& result, const std::string& cachedName) {
  ClearErrorInfo();
  Context = errorContext;
  RunningCached = CacheLoaded && !cachedName.empty();
  ExtraLineOffset = 0;
  FCallText = expression;
  if (RunningCached) {
    Scripter->CallFunction(cachedName, result);
    return;
  }
  if (!Scripter->GetRunner() || Scripter->Modified()) Scripter->Compile();
  result.Clear();
  // The runner can still be missing after Compile; the result then stays empty.
  if (script::TScriptRunner* runner = Scripter->GetRunner()) runner->Evaluate(expression, result);
}

void TDelphiScriptor::LoadCache(const std::string& cacheFile, const std::string& debugFile) {
  CacheFile = cacheFile;
  DebugFile = debugFile;
  // CacheLoaded is set only after this returns, so a first load that throws leaves the cached
  // names unused.
  CacheStamp = ReadCompiledCacheFile(*Scripter, cacheFile);
  CacheLoaded = true;
}

void TDelphiScriptor::SaveCache(const std::string& cacheFile, const std::string& debugFile) {
  SaveFailure.clear();
  try {
    // An error reported while saving then refers to the debug file, not to the main script's
    // lines. The flag stays set until the next Execute or Evaluate.
    RunningCached = true;
    CacheFile = cacheFile;
    DebugFile = debugFile;
    Scripter->Script().SaveToFile(debugFile);
    WriteCompiledCacheFile(*Scripter, cacheFile);
  } catch (...) {
    SaveFailure = classlib::CurrentExceptionMessage();
    // An empty SaveFailure stands for success, so a failure without a message needs a text.
    if (SaveFailure.empty()) SaveFailure = "unknown error";
    rtl::ShowError("Unable to save cache files");
  }
}

}  // namespace toolchain
