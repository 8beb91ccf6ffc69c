#include "toolchain/emb_options_scriptor.h"

#include "classlib/exception.h"
#include "classlib/sysutils.h"
#include "script/comp_wrapper.h"
#include "script/dispatch.h"
#include "toolchain/project.h"
#include "toolchain/script_cache.h"
#include "toolchain/script_global_variable.h"
#include "toolchain/tool_chain.h"
#include "toolchain/toolchain_routines.h"

namespace toolchain {

QL_DEFINE_CLASS(TEmbOptionsScriptor, TDelphiScriptor)

namespace {

// The option ids as names of the scripts, asked before the engine's built-ins and registered names: a
// named object that every runner of the context's scripters walks first. Each id is the option's user
// variable, so reads and writes take the same way as every other user variable.
class TOptionScope : public classlib::TInterfacedObject, public script::IDispatch {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, script::IDispatch)
 public:
  explicit TOptionScope(TEmbOptionsScriptor* scriptor) : FScriptor(scriptor) {}
  // The scripters may outlive the context when an owner component holds them.
  void Detach() { FScriptor = nullptr; }

  classlib::HRESULT GetTypeInfoCount(int32_t* count) override {
    if (count) *count = 0;
    return classlib::S_OK;
  }
  classlib::HRESULT GetTypeInfo(int32_t, IInterface** info) override {
    if (info) *info = nullptr;
    return classlib::E_NOTIMPL;
  }
  classlib::HRESULT GetIDsOfNames(const std::string* names, int32_t count, script::TDispID* ids) override {
    if (count <= 0 || !names || !ids) return classlib::E_INVALIDARG;
    for (int32_t i = 0; i < count; ++i) ids[i] = script::DISPID_UNKNOWN;
    if (!FScriptor || !FScriptor->FindOption(names[0])) return classlib::DISP_E_UNKNOWNNAME;
    int32_t id = -1;
    FScriptor->GetUserVarId(names[0], id);
    if (id < 0) return classlib::DISP_E_UNKNOWNNAME;
    ids[0] = id + 1;
    return classlib::S_OK;
  }
  classlib::HRESULT Invoke(script::TDispID id, uint16_t flags, script::TDispParams& params, script::Variant* result,
                           script::TExcepInfo*) override {
    if (!FScriptor || id < 1 || id > FScriptor->UserVarNames.Count()) return classlib::DISP_E_MEMBERNOTFOUND;
    const std::string name = FScriptor->UserVarNames[id - 1];
    if (flags & (script::DISPATCH_PROPERTYPUT | script::DISPATCH_PROPERTYPUTREF)) {
      if (params.ArgCount > 0) FScriptor->SetUserVar(name, id - 1, params.Args[0]);
      return classlib::S_OK;
    }
    if (params.ArgCount > 0) return classlib::DISP_E_BADPARAMCOUNT;
    script::Variant value;
    FScriptor->GetUserVar(name, id - 1, value);
    if (result) *result = std::move(value);
    return classlib::S_OK;
  }

 private:
  TEmbOptionsScriptor* FScriptor;
};

// The scope's name: never a script identifier.
const char* const kOptionScopeName = "@options";

}  // namespace

TEmbOptionsScriptor::TEmbOptionsScriptor(classlib::TComponent* owner, TToolChain* toolchain, TProject* project,
                                         bool isGlobal, const std::string& documentName)
    : TDelphiScriptor(owner),
      Toolchain(toolchain),
      Project(project),
      IsGlobal(isGlobal),
      DocumentName(documentName),
      FOwner(owner) {
  auto scope = classlib::MakeInterfaced<TOptionScope>(this);
  FScope = classlib::IPtr<script::IDispatch>(scope.Get());
  Scripter->AddNamedDispatch(kOptionScopeName, scope.Get(), true);
  ScratchScripter->AddNamedDispatch(kOptionScopeName, scope.Get(), true);
  GlobalVar = std::make_unique<TScriptGlobalVariable>(this);
  // The caches are brought up to date as the context is made; its program is read at its first script.
  FProgramPending = Toolchain != nullptr;
  InitGlobals();
  if (Toolchain) UpdateCachesByStamps(owner, Toolchain, Project);
}

void TEmbOptionsScriptor::EndPending() {
  if (!FProgramPending) return;
  FProgramPending = false;
  SetGlobalObject();
}

void TEmbOptionsScriptor::LoadProgram() {
  if (!FProgramPending) return;
  EndPending();
  FUsesCache = LoadCachedScripts(FOwner, Toolchain, this, Project);
  if (!FUsesCache) {
    classlib::TStringList lines;
    lines.SetText(Toolchain->GlobalScripts);
    SetScript(lines);
  }
}

bool TEmbOptionsScriptor::UsesCache() {
  LoadProgram();
  return FUsesCache;
}

TEmbOptionsScriptor::~TEmbOptionsScriptor() {
  static_cast<TOptionScope*>(FScope.Get())->Detach();
}

void TEmbOptionsScriptor::SetGlobalObject() {
  script::Variant global;
  script::VarFromObject(GlobalVar.get(), global);
  SetVariable("Gobal", global);
  SetVariable("Qel", global);
}

void TEmbOptionsScriptor::InitGlobals() {
  // The global object's script form asks the engine's registries: a context whose program is still to
  // come is given it with the program (no user variable is made before, so its ids stay the first).
  if (!FProgramPending) SetGlobalObject();
  if (!Project) return;
  for (int i = 0; i < Project->ScriptVariables.Count(); ++i) {
    std::string name, value;
    SplitNameValue(Project->ScriptVariables[i], name, value);
    SetVarState(name, value);
  }
}

bool TEmbOptionsScriptor::IsOptionId(const std::string& name) const { return FindOption(name) != nullptr; }

TOptionVariable* TEmbOptionsScriptor::FindVariable(const std::string& id) const {
  classlib::TObject* obj = nullptr;
  const_cast<rtl::THashStringList&>(FVariableIndex).Find(id, obj);
  return static_cast<TOptionVariable*>(obj);
}

TOption* TEmbOptionsScriptor::FindOption(const std::string& id) const {
  return Toolchain && !id.empty() ? Toolchain->FindOption(id) : nullptr;
}

TOptionVariable* TEmbOptionsScriptor::GetOrCreateVariable(const std::string& id) {
  if (TOptionVariable* v = FindVariable(id)) return v;
  if (!IsOptionId(id)) return nullptr;
  FVariables.push_back(std::make_unique<TOptionVariable>(id, this));
  TOptionVariable* v = FVariables.back().get();
  FVariableIndex.AddObject(id, v);
  return v;
}

void TEmbOptionsScriptor::SetVarState(const std::string& id, const std::string& text) {
  if (TOptionVariable* v = GetOrCreateVariable(id)) v->SetState(script::Variant(text));
}

void TEmbOptionsScriptor::ClearVarsFlag() {
  for (const auto& v : FVariables) v->ClearFlag();
}

void TEmbOptionsScriptor::Prepare() {
  ForwardVars.Clear();
  for (TOptionVariable* v : UpdatedVars.Items) v->InUpdated = false;
  UpdatedVars.Clear();
  for (TOptionVariable* v : ModifiedVars.Items) v->InModified = false;
  ModifiedVars.Clear();
  ForwardEval = false;
}

void TEmbOptionsScriptor::WriteFiles() { GlobalVar->WriteFiles(); }

void TEmbOptionsScriptor::AddForwardVar(const std::string& id) {
  TOptionVariable* v = GetOrCreateVariable(id);
  if (!v) return;
  UpdatedVars.Add(v);
  v->InUpdated = true;
  ForwardVars.Add(v);
}

void TEmbOptionsScriptor::MarkUpdated(TOptionVariable* variable) {
  if (!variable || variable->InUpdated) return;
  variable->InUpdated = true;
  UpdatedVars.Add(variable);
}

int32_t TEmbOptionsScriptor::AddUpdatedVar(TOptionVariable* variable) {
  if (!variable) return -1;
  if (variable->InUpdated) return UpdatedVars.IndexOf(variable);
  variable->InUpdated = true;
  return UpdatedVars.Add(variable);
}

void TEmbOptionsScriptor::AddModifedVar(TOptionVariable* variable) {
  if (!variable || variable->InModified) return;
  variable->InModified = true;
  ModifiedVars.Add(variable);
}

void TEmbOptionsScriptor::RemoveUpdatedVar(TOptionVariable* variable) {
  if (!variable || !variable->InUpdated) return;
  UpdatedVars.Remove(variable);
  variable->InUpdated = UpdatedVars.IndexOf(variable) >= 0;  // listed twice by AddForwardVar
}

bool TEmbOptionsScriptor::IsUpdated(const TOptionVariable* variable) const { return variable && variable->InUpdated; }

classlib::TStrings* TEmbOptionsScriptor::GetAdditionalDependencyForTool(const std::string& toolId) {
  return &GlobalVar->GetToolOption(toolId)->ExtraDep;
}

void TEmbOptionsScriptor::GetUserVar(const std::string& name, int32_t id, script::Variant& value) {
  if (!IsOptionId(name)) {
    TDelphiScriptor::GetUserVar(name, id, value);
    return;
  }
  TOptionVariable* v = GetOrCreateVariable(name);
  script::VarFromObject(v, value);
  if (!v->InUpdated) {
    // Read ahead of its turn: the pass evaluates its conditions, then the reading script again.
    MarkUpdated(v);
    ForwardVars.Add(v);
    ForwardEval = true;
  }
}

void TEmbOptionsScriptor::GetUserVarId(const std::string& name, int32_t& id) {
  if (!IsOptionId(name)) {
    TDelphiScriptor::GetUserVarId(name, id);
    return;
  }
  // Every option id is asked for at each place that names it: found by hash, not along the list.
  auto [it, added] = FOptionVarIds.try_emplace(classlib::UpperCase(name), -1);
  if (added) {
    // Option ids reach the user variables only here: a new one is not listed yet.
    it->second = UserVarNames.Add(name);
    UserVarValues.resize(static_cast<size_t>(UserVarNames.Count()));
  }
  id = it->second;
}

void TEmbOptionsScriptor::SetUserVar(const std::string& name, int32_t id, const script::Variant& value) {
  // Scripts change an option through its variable's properties, never by assigning to its id.
  if (!IsOptionId(name)) TDelphiScriptor::SetUserVar(name, id, value);
}

void TEmbOptionsScriptor::Reset() {
  TDelphiScriptor::Reset();
  FOptionVarIds.clear();
  GlobalVar->Reset();
  InitGlobals();
}

void TEmbOptionsScriptor::Execute(const std::string& code, const std::string& errorContext,
                                  const std::string& cachedName) {
  LoadProgram();
  ForwardEval = false;
  ForwardVars.Clear();
  TDelphiScriptor::Execute(code, errorContext, CachedRoutine(cachedName, code));
}

void TEmbOptionsScriptor::Evaluate(const std::string& expression, const std::string& errorContext,
                                   script::Variant& result, const std::string& cachedName) {
  LoadProgram();
  ForwardEval = false;
  ForwardVars.Clear();
  TDelphiScriptor::Evaluate(expression, errorContext, result, CachedRoutine(cachedName, expression));
}

void TEmbOptionsScriptor::LoadCache(const std::string& cacheFile, const std::string& debugFile) {
  EndPending();  // this is the program
  TDelphiScriptor::LoadCache(cacheFile, debugFile);
  // Its routine names are worked out when a script is first called by one: a context is made far more often
  // (for the build settings' defaults) than it runs a script.
  FRoutines = nullptr;
}

bool TEmbOptionsScriptor::IsUnassignedUserVar(const std::string& name) const {
  return !IsOptionId(name) && TDelphiScriptor::IsUnassignedUserVar(name);
}

std::string TEmbOptionsScriptor::CachedRoutine(const std::string& cachedName, const std::string& text) const {
  if (!CacheLoaded || !Toolchain || cachedName.empty()) return cachedName;
  if (!FRoutines) FRoutines = &CachedRoutinesOf(*Toolchain);
  return FRoutines->Find(cachedName, text);
}

}  // namespace toolchain
