/*
 * Runs scripts: chooses a runner for the language, compiles the text, loads the form or data
 * module and the used units, links events and reports errors. CallFunctionEx is the usual way in;
 * it drops a run whose text has changed, prepares a new one and calls the routine by name. Prepare
 * nests, because a used unit is a scripter of its own, and the creation events of loaded modules
 * wait until the outermost call ends. FRunInfo holds the current run, FModified marks it as out of
 * date, and FStopped carries a halt from a unit to the script that uses it. Modules, events and
 * units keep bare pointers to one another, so much of the code exists to undo those ties in the
 * right order.
 */
#include "script/scripter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "classlib/classlib.h"
#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "platform/atomic_file.h"
#include "script/comp_wrapper.h"
#include "script/event_link.h"
#include "script/module_parser.h"
#include "script/program_stream.h"
#include "script/registry.h"
#include "script/script_unit.h"

namespace script {

QL_DEFINE_CLASS(TDCScripter, classlib::TComponent)

using classlib::ExtractFileExt;
using classlib::ExtractFileName;
using classlib::ExtractFilePath;
using classlib::FileExists;

// Eight characters are written and compared; the ninth place holds the terminating zero.
const char kCompiledMagic[9] = "DOzi3.11";

namespace {

// The unit names of the uses clauses of a DelphiScript text, in order, each once.
std::vector<std::string> UsedUnitNames(const classlib::TStrings& source) {
  // Scans the whole text, so several uses clauses are gathered into one list. For "uses A, B, a;"
  // the answer is A and B, since case is ignored. Names found before a scanning error are kept.
  std::vector<std::string> units;
  std::string text = source.Text();
  TModuleParser p;
  p.SetSource(text.c_str());
  try {
    for (;;) {
      int k = p.NextNonComment();
      if (k == ttEndOfText) break;
      if (!p.IsKeyword(kwUses)) continue;
      for (;;) {
        k = p.NextNonComment();
        if (k != ttIdentifier) break;
        std::string name = p.TokenText();
        if (std::none_of(units.begin(), units.end(), [&](const std::string& u) { return classlib::SameText(u, name); }))
          units.push_back(name);
        k = p.NextNonComment();
        if (!p.IsSymbol(',')) break;
      }
    }
  } catch (const classlib::Exception&) {
    // the compiler reports what is wrong with the text
  }
  return units;
}

// The number of Prepare calls under way; a script whose unit is being prepared stands at 2.
int GPrepareDepth = 0;
// The scripters prepared in this round whose modules see their creation event when the round ends.
std::vector<TDCScripter*> GPrepareRound;

// A form file holds a data module unless its root carries what only a form has or holds a control.
bool HoldsForm(const classlib::TFormObject& root) {
  for (const auto& p : root.Properties)
    for (const char* name : {"Caption", "ClientWidth", "ClientHeight", "PixelsPerInch", "BorderStyle"})
      if (classlib::SameText(p.Name, name)) return true;
  // a control needs a window to sit on: a data module holds components without windows only
  for (const auto& child : root.Children) {
    // A class name that is not registered decides nothing and is passed over. Direct children of
    // the root are looked at, not deeper ones.
    const classlib::TClass* cls = classlib::FindClass(child.ClassName);
    if (cls && cls->InheritsFrom(classlib::TControl::StaticClass())) return true;
  }
  return false;
}

std::string FileBytes(const std::string& fileName) { return classlib::ReadRegularFile(fileName); }

}  // namespace

TDCScripter::TDCScripter(classlib::TComponent* owner) : classlib::TComponent(owner) {
  // Also catches edits made straight to the lines, so the next call compiles again.
  FScript.OnChange = [this](classlib::TStringList*) { FModified = true; };
}

TDCScripter::~TDCScripter() {
  FDestroying = true;
  // The destroy hooks hold raw pointers to the items, which are freed with this scripter, so they
  // are taken off the components first.
  for (auto& item : FEvents) {
    UnlinkItem(*item);
    if (item->Component) item->Component->RemoveDestroyNotification(item->DestroyHook);
  }
  RemoveScripter(this);
  // The round holds bare pointers, so a scripter that goes before the round ends must leave it.
  GPrepareRound.erase(std::remove(GPrepareRound.begin(), GPrepareRound.end(), this), GPrepareRound.end());
  if (FOwnsModule && FModule) delete FModule;  // lets go of it on its way out
  if (TScriptRunner* r = GetRunner()) r->Stop();
  while (!FModules.empty()) ReleaseModule(FModules.back());
  // Instances that live on hold counts of their own and keep the class alive. It forgets the
  // scripter first, so that they answer null rather than a pointer to a freed object.
  if (FUnitClass) {
    FUnitClass->ClearScripter();
    FUnitClass->Release();
    FUnitClass = nullptr;
  }
  // Comes after the modules are released, because unlinking their events needs the runner that
  // this frees.
  Reset();
}

void TDCScripter::ReleaseRef() {
  // The object may be gone when this returns, so a caller must not use it afterwards.
  if (--FRefCount <= 0) delete this;
}

void TDCScripter::SetScript(const classlib::TStrings& lines) {
  FScript.Assign(lines);
  FModified = true;
}

void TDCScripter::SetScriptText(const std::string& text) {
  FScript.SetText(text);
  FModified = true;
}

void TDCScripter::SetScriptFile(const std::string& file) {
  // Setting the same name again leaves the compiled run in place, unlike setting the text, which
  // marks it as changed even when it is equal.
  if (file == FScriptFile) return;
  FScriptFile = file;
  FModified = true;
}

// Asks the module to announce its end, so that Notification can empty the pointer. Ownership is
// not decided here: LoadModuleEx sets FOwnsModule after this call.
void TDCScripter::SetModule(classlib::TComponent* module) {
  if (FModule == module) return;
  if (FModule) FModule->RemoveFreeNotification(this);
  FModule = module;
  if (FModule) FModule->FreeNotification(this);
}

void TDCScripter::Notification(classlib::TComponent* component, classlib::TOperation operation) {
  classlib::TComponent::Notification(component, operation);
  if (operation != classlib::opRemove) return;
  if (component == FModule) {
    // The module is already on its way out, so ownership is dropped as well; otherwise the
    // destructor would delete it a second time.
    FModule = nullptr;
    FOwnsModule = false;
    if (TScriptRunner* r = GetRunner()) r->SetModule(nullptr);
  }
  if (std::find(FModules.begin(), FModules.end(), component) != FModules.end()) ModuleDestroying(component);
  // The unit is being destroyed, so its entry just goes; giving a count back here would act on a
  // dying object.
  auto it = std::find(FUnitScripters.begin(), FUnitScripters.end(), component);
  if (it != FUnitScripters.end()) FUnitScripters.erase(it);
}

classlib::TComponent* TDCScripter::GetModule() {
  if (!UseModule) return nullptr;
  classlib::TComponent* c = FModule ? FModule : this;
  auto isModule = [](classlib::TComponent* x) {
    return x->InheritsFromName("TCustomForm") || x->InheritsFromName("TDataModule");
  };
  if (isModule(c)) return c;
  // A data module anywhere up the owner chain wins over a form, even a nearer one. For a scripter
  // owned by a form that a data module owns, the answer is the data module.
  for (classlib::TComponent* o = c->Owner(); o; o = o->Owner())
    if (o->InheritsFromName("TDataModule")) return o;
  for (classlib::TComponent* o = c->Owner(); o; o = o->Owner())
    if (o->InheritsFromName("TCustomForm")) return o;
  return nullptr;
}

// Ends in a throw on both paths, and GetRunnerClass relies on that where it has no value to
// return. An error the host has handled becomes a silent abort; the position -1, -1 says that it
// has no place in the text.
void TDCScripter::RaiseError(const std::string& message) {
  if (OnError) {
    TExcepInfo info;
    info.Description = message;
    bool handled = false;
    OnError(this, info, -1, -1, handled);
    if (handled) throw EScriptAbort("Operation aborted");
  }
  throw classlib::Exception(message);
}

const TRunnerEntry* TDCScripter::GetRunnerClass() const {
  auto* self = const_cast<TDCScripter*>(this);
  // A language that is set decides alone. Without one the file's extension does, compared without
  // its dot: ".pas" is looked up as "pas".
  if (FLanguage.empty()) {
    if (FScriptFile.empty()) self->RaiseError("Scripting Language is not specified");
    std::string ext = ExtractFileExt(FScriptFile);
    if (!ext.empty()) ext.erase(0, 1);
    for (TRunnerEntry* e : RunnerEntries())
      if (classlib::SameText(e->Values["ScriptRun.Extension"], ext)) return e;
    self->RaiseError(classlib::Format("No Script Runner registered for %s file type", {ext}));
  }
  for (TRunnerEntry* e : RunnerEntries())
    if (classlib::SameText(e->Values["ScriptRun.Description"], FLanguage)) return e;
  self->RaiseError(classlib::Format("No Script Runner registered for %s language", {FLanguage}));
}

// Runs each time a runner is created, so what is on disk replaces text set earlier.
void TDCScripter::ReadScriptFile() {
  if (FScriptFile.empty()) return;
  classlib::TStringList lines;
  lines.SetText(classlib::ReadRegularFile(FScriptFile));
  FScript.Assign(lines);
}

std::unique_ptr<TRunInfo> TDCScripter::CreateRunInfo(const TRunnerEntry* entry) {
  auto info = std::make_unique<TRunInfo>();
  classlib::TComponent* module = GetModule();
  info->Module = module;
  info->Flag = ModalRun;
  std::string unitName = FScriptName.empty() ? FScriptFile : FScriptName;
  TScriptRunner* runner = entry->Factory(this, unitName);
  info->Runner = runner;
  try {
    runner->SetModule(module);
    runner->SetErrorHandler([this](TScriptRunner* r, const TExcepInfo& e, int32_t ch, int32_t line, bool& handled) {
      HandleError(r, e, ch, line, handled);
    });
    // Order matters when names repeat: the base runner finds the later one first, so the host's
    // objects can cover the built-in ones and the module can cover both.
    runner->AddNamedObject("vcl", true, GlobalWrapper().Get());
    runner->CreateScopeWrapper();
    runner->AddNamedObject("@@@", true, runner->GlobalScopeWrapper());
    for (const auto& o : FOwnNamed) runner->AddNamedObject(o.Name, o.Global, o.Dispatch.Get());
    if (module) {
      // One interface serves two entries: the component's name, which is global, and the name the
      // runner uses for the module object, which is not.
      IPtr<IDispatch> d = ModuleObjectToDispatch(module);
      runner->AddNamedObject(module->Name(), true, d.Get());
      std::string self = runner->ModuleObjectName();
      if (!self.empty()) runner->AddNamedObject(self, false, d.Get());
    }
    FRunInfo = std::move(info);  // the runner may ask its scripter for the run while it compiles
    if (FLoadingStream) {
      runner->LoadFromStream(*FLoadingStream);
    } else if (!runner->Compile(FScript, FScriptFile.empty() ? FScriptName : FScriptFile)) {
      // Taking the information back empties FRunInfo, so the scripter no longer leads to the
      // runner while that is released. The caller gets null and decides what to do.
      info = std::move(FRunInfo);
      runner->Release();
      return nullptr;
    }
    return std::move(FRunInfo);
  } catch (...) {
    // Read before the release, because the runner's record of the include file goes with it.
    FErrorFile = runner->LastErrorFile();
    FRunInfo.reset();
    runner->Release();
    throw;
  }
}

void TDCScripter::FreeRunInfo() {
  if (!FRunInfo) return;
  // Moved out first, so that code reached during the release finds no current run.
  std::unique_ptr<TRunInfo> info = std::move(FRunInfo);
  if (TScriptRunner* r = info->Runner) {
    // Events go first, since their handlers call into this runner. It forgets the scripter before
    // its release because a runner whose interface is still held may live on after the scripter.
    UnlinkOwner(r);
    r->ReleaseNamedObjects();
    r->DropScopeWrapper();
    r->ForgetScripter();
    r->Release();
  }
}

bool TDCScripter::CreateRunner() {
  ReadScriptFile();
  const TRunnerEntry* entry = GetRunnerClass();
  // The module has to exist before the runner, since CreateRunInfo offers it to the program by
  // name. For main.pas this looks for main.dfm; a script without such a file simply has no module.
  if (!FModule && !FScriptFile.empty()) LoadModuleEx(FFilerId, classlib::ChangeFileExt(FScriptFile, ".dfm"));
  // Entered early, so that FindScripter can answer this scripter while its units load instead of a
  // second one being made for the same file. Both ways of failing take it out again.
  AddScripter(this);
  try {
    std::unique_ptr<TRunInfo> info = CreateRunInfo(entry);
    if (!info) {
      RemoveScripter(this);
      return false;
    }
    FRunInfo = std::move(info);
    // Cleared after the compile, because reading the script file can set it through the OnChange
    // handler.
    FModified = false;
    if (FModule) GPrepareRound.push_back(this);
    // Modules filled before there was a runner could not be linked then, so their events are
    // linked now.
    if (FModuleLoaded)
      for (classlib::TComponent* m : FModules) LinkModule(m);
    return true;
  } catch (...) {
    RemoveScripter(this);
    throw;
  }
}

bool TDCScripter::Prepare() {
  // An existing run is kept even when the text has changed; callers that want the new text call
  // Reset first.
  if (GetRunner()) return true;
  // The outermost call starts a new round. With a main script and a unit that both have modules,
  // the depth goes 1, 2, 1, 0, and at 0 the creation events fire in the order the scripts were
  // compiled, the main script first.
  if (++GPrepareDepth == 1) GPrepareRound.clear();
  struct Lower {
    ~Lower() {
      if (--GPrepareDepth != 0) return;
      // modules loaded by scripts see their creation event once every script of the round is compiled
      std::vector<TDCScripter*> round;
      // Taken out of the shared list first: a creation event may run a script whose own Prepare
      // clears that list.
      round.swap(GPrepareRound);
      for (TDCScripter* s : round) {
        // A module handed in by the host is not created by this engine, so its creation event is
        // not fired here.
        if (!s->FOwnsModule || !s->FModule) continue;
        // a failing creation event is reported and the next module follows; nothing escapes the round
        try {
          s->FireCreate(s->FModule);
        } catch (...) {
          std::fprintf(stderr, "%s\n", classlib::CurrentExceptionMessage().c_str());
        }
      }
    }
  } lower;
  // A new run has none of the unit names yet, so the units must be gone through again.
  FUnitsLoaded = false;
  if (!CreateRunner()) return false;
  LoadUsedUnits();
  return true;
}

void TDCScripter::Compile() {
  if (FModified) Reset();
  Prepare();
}

void TDCScripter::LoadUsedUnits() {
  if (FUnitsLoaded) return;
  // Set before the loop, so that a nested call does not start the same work again.
  FUnitsLoaded = true;
  // A compiled program brings its own list of unit names, filled by LoadCompiledFromStream, and
  // its source text is not consulted.
  if (!FLoadingStream) {
    FUsedUnits.Clear();
    for (const auto& u : UsedUnitNames(FScript)) FUsedUnits.Add(u);
  }
  // A unit that stops the script ends the loop, and the remaining units are not loaded.
  for (int i = 0; i < FUsedUnits.Count() && !FStopped; ++i) LoadUnit(FUsedUnits[i]);
}

// The host's answer is final once it says processed, even an empty name, which LoadUnit takes as
// no file. Otherwise the script's folder is searched: for dir/main.pas and unit Tools, first
// dir/Tools, then dir/Tools.pas. The filer id goes in and may come back changed.
std::string TDCScripter::FindUnitFile(const std::string& unitName, int32_t& filerId) {
  if (OnGetUnitFileName) {
    std::string file;
    bool processed = false;
    OnGetUnitFileName(this, unitName, filerId, file, processed);
    if (processed) return file;
  }
  if (FScriptFile.empty()) return {};
  std::string candidate = ExtractFilePath(FScriptFile) + unitName;
  if (FileExists(candidate)) return candidate;
  candidate += ExtractFileExt(FScriptFile);
  return FileExists(candidate) ? candidate : std::string();
}

void TDCScripter::LoadUnit(const std::string& unitName) {
  if (TNameObserver observer = NameObserver()) observer("Runner", "UseUnit");
  TScriptRunner* runner = GetRunner();
  TDCScripter* unit = nullptr;
  // True when this scripter holds a count on the unit, which Reset or UnloadUnit gives back. A
  // unit lent by OnGetUnitScripter stays the host's and is not listed.
  bool own = false;
  if (OnGetUnitScripter) OnGetUnitScripter(this, unitName, unit);
  if (!unit) {
    int32_t filer = FFilerId;
    std::string file = FindUnitFile(unitName, filer);
    if (file.empty()) {
      // A library's unit answers its names before the global scope; a unit of neither kind is passed over.
      if (const classlib::TClass* native = FindNativeUnit(unitName); native && runner)
        runner->AddNamedObject(unitName, true, ClassToDispatch(native).Get());
      return;
    }
    // The main scripter is part of the search, so scripts started separately do not share units.
    unit = FindScripter(filer, file, FMainScripter);
    if (unit) {
      unit->AddRef();
    } else {
      unit = new TDCScripter(nullptr);
      unit->FLanguage = FLanguage;
      unit->SetScriptFile(file);
      unit->FFilerId = filer;
      unit->FMainScripter = FMainScripter;
      unit->OnError = OnError;
      unit->UseExceptions = UseExceptions;
      unit->SilentRun = SilentRun;
      try {
        Variant r;
        // The empty name runs the unit's main block, so the unit is compiled and initialized
        // before its names reach this program.
        unit->CallFunction("", r);
      } catch (...) {
        // Deleted directly, as the unit is not yet in FUnitScripters and nothing else would free
        // it.
        delete unit;
        throw;
      }
    }
    own = true;
  }
  if (own) {
    // If the unit goes by another way, Notification then removes it from the list.
    unit->FreeNotification(this);
    FUnitScripters.push_back(unit);
  }
  // A halt in the unit halts the script that uses it, and its names are not added.
  if (unit->Stopped()) {
    FStopped = true;
    return;
  }
  if (!unit->GetRunner()) {
    Variant r;
    unit->CallFunction("", r);
  }
  TScriptRunner* ur = unit->GetRunner();
  if (!ur || !runner) return;
  // The name is cut at its first dot: "tools.v2.pas" becomes "tools". A unit without a file is
  // named by the low 31 bits of its address, written in decimal.
  std::string name = ExtractFileName(unit->ScriptFile());
  if (name.empty())
    name = classlib::IntToStr(static_cast<int64_t>(reinterpret_cast<uintptr_t>(unit) & 0x7FFFFFFF));
  else if (size_t dot = name.find('.'); dot != std::string::npos)
    name.resize(dot);
  if (classlib::TComponent* m = unit->GetModule()) runner->AddNamedObject(m->Name(), false, ModuleObjectToDispatch(m).Get());
  // UnloadUnit builds the same names to release them, so the two places must change together.
  if (IDispatch* pd = ur->ProgramDispatch()) runner->AddNamedObject(name, true, pd);
  if (IDispatch* sw = ur->GlobalScopeWrapper()) runner->AddNamedObject(name + "_____", true, sw);
}

void TDCScripter::UnloadUnit(const std::string& unitName) {
  int32_t filer = FFilerId;
  std::string file = FindUnitFile(unitName, filer);
  if (file.empty()) return;
  TDCScripter* unit = FindScripter(filer, file, FMainScripter);
  if (!unit) return;
  // The names go while the unit still lives, because they are derived from its file and its
  // module.
  if (TScriptRunner* r = GetRunner()) {
    std::string name = ExtractFileName(unit->ScriptFile());
    if (size_t dot = name.find('.'); dot != std::string::npos) name.resize(dot);
    if (classlib::TComponent* m = unit->GetModule()) r->ReleaseNamedObject(m->Name());
    r->ReleaseNamedObject(name);
    r->ReleaseNamedObject(name + "_____");
  }
  auto it = std::find(FUnitScripters.begin(), FUnitScripters.end(), unit);
  // A unit that is not in the list is not counted by this scripter, so no count is given back. The
  // notification goes first, or the unit's end would call back into this object.
  if (it != FUnitScripters.end()) {
    FUnitScripters.erase(it);
    unit->RemoveFreeNotification(this);
    unit->ReleaseRef();
  }
}

void TDCScripter::CallFunctionEx(const std::string& name, int32_t count, Variant& result, Variant* args) {
  if (FModified) Reset();
  // Cleared before preparing, since a failing compile or a stopped unit sets it again on the way.
  FStopped = false;
  bool ok = false;
  try {
    ok = Prepare();
  } catch (const EScriptAbort&) {
    ok = false;
  }
  if (!ok) {
    result.Clear();
    // A scripter that uses this one as a unit sees the flag in LoadUnit and stops as well.
    FStopped = true;
    return;
  }
  TScriptRunner* r = GetRunner();
  // Checked again because Prepare answers true even when a used unit has stopped the script.
  if (FStopped || !r) {
    result.Clear();
    return;
  }
  r->CallByName(name, count, result, args);
  // a unit's main block ends with its form shown modally when asked
  if (name.empty() && !FStopped && ModalRun)
    if (auto* form = dynamic_cast<TCustomForm*>(FModule)) {
      // The script may have shown the window already; it is hidden so that it can be shown again
      // modally.
      if (form->Window()) form->Window()->Hide();
      form->ShowModal();
    }
}

// Answers a position in the cache, not the host's own id: the first name found gets 0 even if the
// host calls it 40. A name the host does not know is not stored, so the host is asked again next
// time.
int32_t TDCScripter::GetUserVarID(const std::string& name) {
  for (size_t i = 0; i < FUserVars.size(); ++i)
    if (classlib::SameText(FUserVars[i].first, name)) return static_cast<int32_t>(i);
  if (!OnGetUserVarID) return -1;
  int32_t id = -1;
  OnGetUserVarID(name, id);
  if (id == -1) return -1;
  FUserVars.emplace_back(name, id);
  return static_cast<int32_t>(FUserVars.size()) - 1;
}

void TDCScripter::GetUserVar(int32_t position, Variant& value) {
  // A position out of range or a missing handler gives an empty value here, while SetUserVar
  // answers an error code for the same cases.
  if (position >= 0 && static_cast<size_t>(position) < FUserVars.size() && OnGetUserVar) {
    OnGetUserVar(FUserVars[static_cast<size_t>(position)].first, FUserVars[static_cast<size_t>(position)].second, value);
    return;
  }
  value.Clear();
}

HRESULT TDCScripter::SetUserVar(int32_t position, const Variant& value) {
  if (position < 0 || static_cast<size_t>(position) >= FUserVars.size() || !OnSetUserVar)
    return classlib::DISP_E_MEMBERNOTFOUND;
  OnSetUserVar(FUserVars[static_cast<size_t>(position)].first, FUserVars[static_cast<size_t>(position)].second, value);
  return classlib::S_OK;
}

void TDCScripter::ClearUserVarCache() {
  FUserVars.clear();
  // Positions start again at 0, so an old one could now mean another variable; the new number lets
  // a holder notice that.
  ++FUserVarGeneration;
}

void TDCScripter::Reset() {
  FLoadingStream = nullptr;
  ClearUserVarCache();
  if (!FRunInfo) return;
  for (TDCScripter* u : FUnitScripters) {
    // The notification goes first: a unit freed by ReleaseRef would otherwise reach Notification,
    // which erases from the list this loop is walking.
    u->RemoveFreeNotification(this);
    u->ReleaseRef();
  }
  FUnitScripters.clear();
  FreeRunInfo();
}

bool TDCScripter::CheckConstantSuffix(const std::string& suffix, long double& value) {
  bool found = false;
  if (OnCheckConstantSuffix) OnCheckConstantSuffix(this, suffix, value, found);
  return found;
}

void TDCScripter::AddNamedObject(const std::string& name, classlib::TObject* obj, bool global) {
  AddNamedDispatch(name, ObjectToDispatch(obj).Get(), global);
}

void TDCScripter::AddNamedDispatch(const std::string& name, IDispatch* d, bool global) {
  // Kept for later runs, which receive it in CreateRunInfo, and given to the current run at once
  // if there is one.
  FOwnNamed.push_back({name, IPtr<IDispatch>(d), global});
  if (TScriptRunner* r = GetRunner()) r->AddNamedObject(name, global, d);
}

// Folds an error into one line, and a place written in the text wins over the arguments. With File
// "a.pas", the text "Bad name\r\nFile : a.pas\r\n at Line:3, Char:5. " becomes "a.pas:3:5: Bad
// name".
std::string ErrorLine(const std::string& File, int32_t Line, int32_t Char, std::string Text) {
  const size_t at = Text.rfind(" at Line:");
  int placeLine = 0, placeChar = 0, length = 0;
  // The %n does not count in the result, so two values plus a length above 0 prove that the
  // closing dot matched too.
  if (at != std::string::npos &&
      std::sscanf(Text.c_str() + at, " at Line:%d, Char:%d.%n", &placeLine, &placeChar, &length) == 2 && length > 0) {
    Text.erase(at, static_cast<size_t>(length));
    // the error box's own line naming the script
    if (size_t file = Text.rfind("\r\nFile : "); file != std::string::npos) Text.erase(file);
    Text = classlib::TrimRight(Text);
    Line = placeLine;
    Char = placeChar;
  }
  std::replace_if(Text.begin(), Text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  if (Line > 0) return classlib::Format("%s:%d:%d: %s", {File, Line, Char, Text});
  // Without a line number the file name is put in front, unless the text already mentions it.
  return Text.find(File) == std::string::npos ? File + ": " + Text : Text;
}

std::string TDCScripter::ErrorText(const TExcepInfo& info, int32_t ch, int32_t line, const std::string& file) const {
  std::string t = info.Source;
  if (!t.empty()) t += "\r\n";
  t += info.Description;
  if (!file.empty() || !FScriptFile.empty()) t += "\r\nFile : " + (file.empty() ? FScriptFile : file);
  t += "\r\n" + classlib::Format(" at Line:%d, Char:%d. ", {line + 1, ch + 1});
  return t;
}

// The first matching case decides: the host's handler, an open error box, a halt already under
// way, exceptions, the box, silence. Whatever leaves handled false stops the script at the end.
void TDCScripter::HandleError(TScriptRunner* runner, const TExcepInfo& info, int32_t ch, int32_t line, bool& handled) {
  FErrorFile = runner ? runner->LastErrorFile() : std::string();
  const std::string file = FErrorFile;
  if (OnError) {
    OnError(this, info, ch + 1, line + 1, handled);
  } else if (FInErrorBox) {
    // An error raised while the box is open counts as handled, so that a second box does not
    // appear on top of it.
    handled = true;
  } else if (FStopped) {
    handled = false;
  } else if (UseExceptions) {
    // Leaves before the last line, so FStopped is not set here; the exception itself ends the run.
    throw classlib::Exception(ErrorText(info, ch, line, file));
  } else if (!SilentRun) {
    FInErrorBox = true;
    int answer = classlib::mrOk;
    try {
      answer = classlib::MessageBox("Quillmark", ErrorText(info, ch, line, file) + "\r\n\r\nContinue execution?",
                                    classlib::mtError, classlib::mbOK | classlib::mbCancel, classlib::mrOk);
    } catch (...) {
      // Were the flag left up, later errors would pass silently as handled.
      FInErrorBox = false;
      throw;
    }
    FInErrorBox = false;
    handled = answer == classlib::mrOk;
  } else {
    // A silent run goes on past the error; the runner still keeps the place and text.
    handled = true;
  }
  if (!handled) FStopped = true;
}

void TDCScripter::SaveCompiledToStream(classlib::TStream& stream) {
  if (FModified) Reset();
  if (!Prepare()) return;
  // The order is the mark, the unit names, then the runner's program, and LoadCompiledFromStream
  // reads it back in the same order.
  stream.WriteBuffer(kCompiledMagic, 8);
  {
    TValueWriter w(stream);
    w.WriteTextList(FUsedUnits.ToVector());
    // The runner writes straight to the stream, so what the writer still holds must be out before
    // that.
    w.Flush();
  }
  GetRunner()->SaveToStream(stream);
}

void TDCScripter::SaveCompiledToFile(const std::string& fileName) {
  classlib::TMemoryStream ms;
  SaveCompiledToStream(ms);
  // whole or not at all: a save that fails (a full disk, the file-size limit) keeps the program saved before
  platform::SaveNamedFile(fileName, std::string_view(reinterpret_cast<const char*>(ms.Memory()), ms.Bytes().size()));
}

void TDCScripter::LoadCompiledFromStream(classlib::TStream& stream) {
  char magic[8] = {};
  if (stream.Read(magic, 8) != 8 || std::memcmp(magic, kCompiledMagic, 8) != 0)
    throw classlib::EReadError("Invalid stream format");
  std::vector<std::string> units;
  try {
    TValueReader r(stream);
    units = r.ReadTextList();
    r.Finish();
  } catch (const classlib::EStreamError&) {
    throw classlib::EReadError("Invalid stream format");
  }
  // Comes after the header has been read in full, so a stream with a wrong header leaves the
  // current run untouched.
  Reset();
  FUsedUnits.Clear();
  for (const auto& u : units) FUsedUnits.Add(u);
  FModified = false;
  // Set after Reset, which clears it. While it is set, CreateRunInfo loads the program from it
  // instead of compiling the text.
  FLoadingStream = &stream;
  // The stream belongs to the caller, so the pointer must not outlast this call, even when
  // preparing throws.
  struct Forget {
    classlib::TStream*& S;
    ~Forget() { S = nullptr; }
  } forget{FLoadingStream};
  Prepare();
}

void TDCScripter::LoadCompiledFromFile(const std::string& fileName) {
  classlib::TFileStream f(fileName, classlib::fmOpenRead | classlib::fmShareDenyWrite);
  LoadCompiledFromStream(f);
}

// ---------------------------------------------------------------- event items

void TDCScripter::LinkItem(TEventItem& item) {
  // An item that cannot be linked now keeps its data; EnableEventLinks or SetLinkEvents tries
  // again.
  if (item.Linked || !item.Component || item.Event.empty() || item.ScriptMethod.empty() || !LinkEvents ||
      FLinkSuspend > 0)
    return;
  // Goes through CallFunctionEx, so an event fired after the text has changed compiles the script
  // again before the handler runs. Such a link therefore does not depend on one particular runner.
  TCallByName call = [this](const std::string& name, int32_t count, Variant& result, Variant* args) {
    CallFunctionEx(name, count, result, args);
  };
  item.Linked = LinkEvent(item.Component, item.Event, item.CallExisting, item.ScriptMethod, call, this, true) != nullptr;
}

void TDCScripter::UnlinkItem(TEventItem& item) {
  if (!item.Linked) return;
  if (item.Component) UnlinkEvent(item.Component, item.Event, this, true);
  item.Linked = false;
}

TEventItem* TDCScripter::AddEventLink(classlib::TObject* component, const std::string& event, bool callExisting,
                                      const std::string& scriptMethod) {
  // A link with the same component, event and method is answered as it stands; its CallExisting is
  // not updated.
  for (auto& i : FEvents)
    if (i->Component == component && classlib::SameText(i->Event, event) && classlib::SameText(i->ScriptMethod, scriptMethod))
      return i.get();
  auto item = std::make_unique<TEventItem>();
  item->Component = component;
  item->Event = event;
  item->ScriptMethod = scriptMethod;
  item->CallExisting = callExisting;
  TEventItem* raw = item.get();
  if (component)
    raw->DestroyHook = component->AddDestroyNotification([raw](classlib::TObject*) {
      raw->Component = nullptr;
      raw->Linked = false;
    });
  FEvents.push_back(std::move(item));
  LinkItem(*raw);
  return raw;
}

void TDCScripter::RenameEventHandler(const std::string& oldName, const std::string& newName) {
  for (size_t i = 0; i < FEvents.size();) {
    TEventItem& item = *FEvents[i];
    if (!classlib::SameText(item.ScriptMethod, oldName)) {
      ++i;
      continue;
    }
    // Unlinked under the old name and linked again under the new one, since the link carries the
    // method name it was made with.
    UnlinkItem(item);
    if (newName.empty()) {
      if (item.Component) item.Component->RemoveDestroyNotification(item.DestroyHook);
      // The next item moves into this place, so the index stays where it is.
      FEvents.erase(FEvents.begin() + static_cast<long>(i));
      continue;
    }
    item.ScriptMethod = newName;
    LinkItem(item);
    ++i;
  }
}

void TDCScripter::PurgeEventLinks() {
  for (size_t i = 0; i < FEvents.size();) {
    TEventItem& item = *FEvents[i];
    const TEventProperty* prop = item.Component ? FindEventProperty(item.Component->ClassType(), item.Event) : nullptr;
    // An item stays when its event still has a handler. It goes when its component has gone, when
    // the class has no such event or when the event has been emptied.
    if (prop && prop->Assigned(prop->Get(item.Component))) {
      ++i;
      continue;
    }
    UnlinkItem(item);
    if (item.Component) item.Component->RemoveDestroyNotification(item.DestroyHook);
    FEvents.erase(FEvents.begin() + static_cast<long>(i));
  }
}

void TDCScripter::DisableEventLinks() {
  // The calls are counted: after two of them, the links come back at the second EnableEventLinks.
  if (FLinkSuspend++ == 0)
    for (auto& i : FEvents) UnlinkItem(*i);
}

void TDCScripter::EnableEventLinks() {
  // A surplus call does nothing, since the count does not go below 0.
  if (FLinkSuspend > 0 && --FLinkSuspend == 0)
    for (auto& i : FEvents) LinkItem(*i);
}

void TDCScripter::SetLinkEvents(bool value) {
  // Set before the loop, because LinkItem refuses to link while it is false.
  LinkEvents = value;
  for (auto& i : FEvents) {
    if (value)
      LinkItem(*i);
    else
      UnlinkItem(*i);
  }
}

// A null runner is not silent. A runner that has forgotten its scripter is silent when it is quiet
// by itself.
bool IsRunnerSilent(TScriptRunner* runner) {
  if (!runner) return false;
  if (runner->Quiet()) return true;
  return runner->Scripter() && runner->Scripter()->SilentRun;
}

void FindRegisteredConstant(const std::string& name, Variant& value) {
  if (TRegisteredConstInfo* c = FindScriptConstant(name))
    value = c->Value;
  else
    value.Clear();
}

TDCScripter* FindScripter(int32_t filerId, const std::string& scriptFile, TDCScripter* mainScripter) {
  for (TDCScripter* s : Scripters())
    if (classlib::SameText(s->ScriptFile(), scriptFile) && s->FilerId() == filerId && s->MainScripter() == mainScripter)
      return s;
  return nullptr;
}

}  // namespace script

namespace script {

bool IsScriptFile(int32_t, const std::string& fileName) {
  std::string ext = ExtractFileExt(fileName);
  if (ext.empty()) return false;
  // The runner is looked up without the dot, so "main.pas" asks for "pas".
  return FindScriptRunner(ext.substr(1)) != nullptr;
}

void TDCScripter::LoadModule(int32_t filerId, const std::string& scriptFile) {
  LoadModuleEx(filerId, classlib::ChangeFileExt(scriptFile, ".dfm"));
}

void TDCScripter::LoadModuleEx(int32_t filerId, const std::string& moduleFile) {
  if (moduleFile.empty() || !FileExists(moduleFile)) return;
  classlib::TFormObject tree = classlib::ParseForm(FileBytes(moduleFile), moduleFile);
  // the new class replaces the last one only once the module is made
  TScriptUnitClass* cls = TScriptUnitClass::Create(tree.ClassName, !HoldsForm(tree), this);
  TScriptUnitClass* previous = FUnitClass;
  std::string previousFile = FModuleFile;
  std::string previousClassName = FModuleClassName;
  int32_t previousFiler = FModuleFiler;
  // These fields are set before the instance is made because FillModule reads the module file
  // through them; the old values are kept to be put back if that fails.
  FUnitClass = cls;
  FModuleFile = moduleFile;
  FModuleFiler = filerId;
  FModuleClassName = tree.ClassName;
  try {
    bool autoCreate = true;
    // The host may refuse the instance. The class stays registered even so, and a script can
    // create instances of it.
    if (OnAutoCreateForm) OnAutoCreateForm(this, moduleFile, tree.ClassName, autoCreate);
    if (autoCreate) {
      classlib::TComponent* module = cls->CreateInstance(nullptr);
      SetModule(module);
      // This marks the module as the scripter's own, so the destructor deletes it and Prepare
      // fires its creation event.
      FOwnsModule = true;
      FModuleLoaded = true;
      if (auto* form = dynamic_cast<TCustomForm*>(module)) form->FreeOnClose = true;
    }
  } catch (...) {
    FUnitClass = previous;
    FModuleFile = previousFile;
    FModuleFiler = previousFiler;
    FModuleClassName = previousClassName;
    // The class forgets this scripter before its count goes back, in case something else still
    // holds it.
    cls->ClearScripter();
    cls->Release();
    throw;
  }
  // Gives back just the scripter's count; instances of the previous class keep it alive until they
  // go.
  if (previous) previous->Release();
}

void TDCScripter::FillModule(classlib::TComponent* instance) {
  std::vector<classlib::TFormEventName> events;
  std::string className;
  if (!FModuleFile.empty() && FileExists(FModuleFile)) {
    std::string bytes = FileBytes(FModuleFile);
    classlib::TFormObject tree = classlib::ParseForm(bytes, FModuleFile);
    classlib::ReadComponentTree(tree, instance, FModuleFile, classlib::IsBinaryForm(bytes), &events);
    className = tree.ClassName;
  }
  // Recorded before the steps below that can throw, so that the destructor run by CreateInstance
  // finds the module here and undoes its ties.
  FModules.push_back(instance);
  FModuleEvents.push_back({instance, std::move(events)});
  instance->FreeNotification(this);
  // With a run in place the instance comes from a running script, so it is named, linked and told
  // of its creation at once. Without one, CreateRunner links it later and the end of the round
  // fires the event.
  if (TScriptRunner* r = GetRunner()) {
    r->AddNamedObject(instance->Name(), true, ModuleObjectToDispatch(instance).Get());
    if (FModuleLoaded) LinkModule(instance);
    FireCreate(instance);
  }
  if (OnModuleLoaded) OnModuleLoaded(this, instance, className);
}

void TDCScripter::LinkModule(classlib::TComponent* module) {
  TScriptRunner* r = GetRunner();
  if (!r || !LinkEvents) return;
  for (const TModuleEvents& me : FModuleEvents) {
    if (me.Module != module) continue;
    for (const classlib::TFormEventName& e : me.Events) {
      // a component the script freed since is no longer in the tree
      bool alive = e.Component == module;
      for (int i = 0; !alive && i < module->ComponentCount(); ++i) alive = module->Components(i) == e.Component;
      if (!alive) continue;
      // Calls the runner directly, unlike LinkItem. The runner is also the link's owner, so
      // UnlinkOwner in FreeRunInfo removes these links with the run.
      LinkEvent(e.Component, e.Event, true, e.Handler,
                [r](const std::string& n, int32_t c, Variant& res, Variant* a) { r->CallByName(n, c, res, a); }, r);
    }
  }
}

void TDCScripter::UnlinkModule(classlib::TComponent* module) {
  TScriptRunner* r = GetRunner();
  if (!r) return;
  UnlinkComponent(module, r, false);
  for (int i = 0; i < module->ComponentCount(); ++i) UnlinkComponent(module->Components(i), r, false);
}

// An abort ends here, while other exceptions go on: at the end of a round Prepare prints them, and
// from FillModule they make CreateInstance delete the instance.
void TDCScripter::FireCreate(classlib::TComponent* module) {
  try {
    if (auto* f = dynamic_cast<TCustomForm*>(module)) {
      if (f->OnCreate) f->OnCreate(f);
    } else if (auto* d = dynamic_cast<TDataModule*>(module)) {
      if (d->OnCreate) d->OnCreate(d);
    }
  } catch (const EScriptAbort&) {
    // already reported through the error handler
  }
}

void TDCScripter::ModuleDestroying(classlib::TComponent* module) {
  // This is reached from the instance's destructor, from Notification and from ReleaseModule; the
  // first call removes the entry and later ones do nothing.
  auto it = std::find(FModules.begin(), FModules.end(), module);
  if (it == FModules.end()) return;
  // The events are unlinked while the runner that owns them can still be found.
  UnlinkModule(module);
  FModules.erase(it);
  FModuleEvents.erase(std::remove_if(FModuleEvents.begin(), FModuleEvents.end(),
                                     [&](const TModuleEvents& e) { return e.Module == module; }),
                      FModuleEvents.end());
  module->RemoveFreeNotification(this);
  if (module == FModule) {
    FModule->RemoveFreeNotification(this);
    FModule = nullptr;
    // Without this the scripter's destructor would delete a module that is already going.
    FOwnsModule = false;
    if (TScriptRunner* r = GetRunner()) r->SetModule(nullptr);
  }
}

void TDCScripter::ReleaseModule(classlib::TComponent* module) {
  if (std::find(FModules.begin(), FModules.end(), module) == FModules.end()) return;
  // Removes the entry from FModules, on which the loop in the scripter's destructor relies to end.
  // The module itself is not deleted and lives on without a scripter.
  ModuleDestroying(module);
  if (TScriptUnitClass* c = UnitClassOf(module)) c->ClearScripter();
}

}  // namespace script
