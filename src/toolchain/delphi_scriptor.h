#pragma once
// The toolchain core's handle on the script engine: a main scripter holding the toolchain's global script
// (or its compiled cache) and a scratch scripter on which statements run inside a generated procedure, so
// that they can call every routine of the main script. Identifiers that a script uses without declaring
// them become user variables kept here; script errors become a warning that says where the error lies.

#include <memory>
#include <string>
#include <vector>

#include "classlib/component.h"
#include "classlib/string_list.h"
#include "script/scripter.h"
#include "script/variant.h"
#include "toolchain/generation_record.h"

namespace toolchain {

struct TScriptorErrorInfo {
  script::TExcepInfo ExcepInfo;
  int32_t CharNo = -1;  // 1-based as the engine reports them
  int32_t LineNo = -1;
};

class TDelphiScriptor : public classlib::TObject {
  QL_DECLARE_CLASS(TDelphiScriptor)
 public:
  // Without an owner the scriptor frees its scripters itself; otherwise the owner does.
  explicit TDelphiScriptor(classlib::TComponent* owner = nullptr);
  ~TDelphiScriptor() override;

  script::TDCScripter* Scripter = nullptr;
  script::TDCScripter* ScratchScripter = nullptr;
  classlib::TStringList UserVarNames;  // the index of a name is its variable id
  std::vector<script::Variant> UserVarValues;
  TScriptorErrorInfo LastError;
  std::string Context;  // the error location of the call in progress
  std::string CacheFile, DebugFile;
  TFileStamp CacheStamp;  // of the cache file loaded, taken before it was read
  bool CacheLoaded = false;
  bool OwnsScripters = false;
  bool RunningCached = false;
  bool GlobalErrorShown = false;
  int ExtraLineOffset = 0;  // the lines the scratch text puts between the main script and the statements
  // The script errors reported in this context, and the first one's reason and location: a caller whose
  // work depends on the scripts may not take a failed pass for a whole one.
  int ScriptErrors = 0;
  std::string FirstScriptError;
  void NoteScriptError(const std::string& reasonAndPlace);

  // The handlers of the scripters' events.
  virtual void GetUserVar(const std::string& name, int32_t id, script::Variant& value);
  virtual void GetUserVarId(const std::string& name, int32_t& id);
  virtual void SetUserVar(const std::string& name, int32_t id, const script::Variant& value);
  virtual void HandleScriptError(script::TDCScripter* sender, const script::TExcepInfo& info, bool& handled,
                                 int32_t charNo, int32_t lineNo);
  // Forgets every user variable; the compiled program and the cache stay.
  virtual void Reset();
  // Runs statements: the cached routine of that name when a cache is loaded, else the statements themselves.
  virtual void Execute(const std::string& code, const std::string& errorContext, const std::string& cachedName);
  virtual void Evaluate(const std::string& expression, const std::string& errorContext, script::Variant& result,
                        const std::string& cachedName);
  virtual void LoadCache(const std::string& cacheFile, const std::string& debugFile);
  // Never raises: a failure is shown as "Unable to save cache files", and SaveFailure says what failed.
  virtual void SaveCache(const std::string& cacheFile, const std::string& debugFile);
  std::string SaveFailure;  // empty after a save that worked

  void SetScript(const classlib::TStrings& lines);
  int AddUserVar(const std::string& name);
  void SetVariable(const std::string& name, const script::Variant& value);
  void ClearErrorInfo();
  // A user variable that nothing has given a value: a name the scripts use without anything declaring it.
  virtual bool IsUnassignedUserVar(const std::string& name) const;
  // The engine names the member when the object before it holds nothing ("X.State" gives "Undeclared
  // identifier: State", or "Object type required" from an expression); when X in the call's text is a name
  // that nothing gave a value, the reason names X, the word that is wrong. Other reasons stay as they are.
  std::string ReasonOf(const std::string& description) const;

 private:
  void Hook(script::TDCScripter& scripter);
  std::unique_ptr<script::TDCScripter> FOwnedScripter, FOwnedScratch;
  std::string FCallText;  // the statements or expression of the call in progress
};

}  // namespace toolchain
