/*
 * Keeps the state that language runners share: the objects a program can name, the last error and
 * the global-scope wrapper. Named objects lie in a vector sorted without regard to case, and a
 * change to them raises a generation number. An error is stored in the runner first and then
 * passed to the installed handler. Calls by name go through the dispatch interface that a derived
 * runner supplies.
 */
#include "script/script_runner.h"

#include <algorithm>

#include "classlib/sysutils.h"
#include "script/comp_wrapper.h"

namespace script {

QL_DEFINE_CLASS(TScriptRunner, classlib::TObject)

TScriptRunner::TScriptRunner(TDCScripter* scripter, const std::string& unitName)
    : FScripter(scripter), FUnitName(unitName) {}

TScriptRunner::~TScriptRunner() {
  ReleaseNamedObjects();
  DropScopeWrapper();
}

// The file name left by ReportErrorIn is moved out and cleared, so a later direct report means the
// script's own text again. The fields are set before the handler runs because the scripter's
// handler reads LastErrorFile.
void TScriptRunner::ReportError(const TExcepInfo& info, int32_t ch, int32_t line, bool& handled) {
  FLastErrorFile = std::move(FReportedFile);
  FReportedFile.clear();
  FLastErrorLine = line;
  FLastErrorChar = ch;
  FLastErrorText = info.Description;
  if (FErrorHandler) FErrorHandler(this, info, ch, line, handled);
}

void TScriptRunner::ReportErrorIn(const std::string& file, const TExcepInfo& info, int32_t ch, int32_t line,
                                  bool& handled) {
  FReportedFile = file;
  ReportError(info, ch, line, handled);
}

int32_t TScriptRunner::IndexOfNamedObject(const std::string& name) const {
  auto it = std::lower_bound(FNamed.begin(), FNamed.end(), name, [](const auto& a, const std::string& b) {
    return classlib::CompareText(a.first, b) < 0;
  });
  if (it != FNamed.end() && classlib::SameText(it->first, name)) return static_cast<int32_t>(it - FNamed.begin());
  return -1;
}

IDispatch* TScriptRunner::FindNamedObject(const std::string& name) const {
  int32_t i = IndexOfNamedObject(name);
  return i >= 0 ? FNamed[static_cast<size_t>(i)].second.Get() : nullptr;
}

void TScriptRunner::AddNamedObject(const std::string& name, bool global, IDispatch* d) {
  if (!d) return;
  if (global) FGlobalNames.push_back(name);
  // A repeated name goes in front of its earlier entries, so a lookup finds the newest one and
  // releasing that uncovers the one before.
  auto it = std::lower_bound(FNamed.begin(), FNamed.end(), name, [](const auto& a, const std::string& b) {
    return classlib::CompareText(a.first, b) < 0;
  });
  FNamed.insert(it, {name, IPtr<IDispatch>(d)});
  ++FNamedGeneration;
}

void TScriptRunner::ReleaseNamedObject(const std::string& name) {
  int32_t i = IndexOfNamedObject(name);
  if (i >= 0) FNamed.erase(FNamed.begin() + i);
  // Only the latest global entry of the name goes. With three names and the match last, g is
  // rbegin() and next(g).base() is begin() + 2.
  auto g = std::find_if(FGlobalNames.rbegin(), FGlobalNames.rend(),
                        [&](const std::string& n) { return classlib::SameText(n, name); });
  if (g != FGlobalNames.rend()) FGlobalNames.erase(std::next(g).base());
  ++FNamedGeneration;
}

void TScriptRunner::ReleaseNamedObjects() {
  FNamed.clear();
  FGlobalNames.clear();
  ++FNamedGeneration;
}

void TScriptRunner::CallByName(const std::string& name, int32_t count, Variant& result, Variant* args) {
  result.Clear();
  IDispatch* d = ProgramDispatch();
  if (!d) return;
  TDispID id = DISPID_UNKNOWN;
  d->GetIDsOfNames(&name, 1, &id);
  if (id == DISPID_UNKNOWN) return;
  ++FCallDepth;
  // Lowers the depth again even when an error handler throws through Invoke.
  struct Lower {
    int32_t& Depth;
    ~Lower() { --Depth; }
  } lower{FCallDepth};
  TDispParams p;
  p.Args = args;
  p.ArgCount = count;
  TExcepInfo info;
  d->Invoke(id, DISPATCH_METHOD, p, &result, &info);  // errors arrive through ReportError
}

void TScriptRunner::SaveToStream(classlib::TStream&) { throw classlib::Exception("Not implemented"); }
void TScriptRunner::LoadFromStream(classlib::TStream&) { throw classlib::Exception("Not implemented"); }

void TScriptRunner::CreateScopeWrapper() {
  if (!FScopeWrapper) FScopeWrapper = CreateRunnerScopeWrapper(this);
}

void TScriptRunner::DropScopeWrapper() {
  if (!FScopeWrapper) return;
  // Another runner may still hold the wrapper, so it has to forget this runner before our
  // reference goes.
  if (TDCompWrapper* w = DispatchToWrapper(FScopeWrapper.Get())) w->SetRunner(nullptr);
  FScopeWrapper.Reset();
}

}  // namespace script
