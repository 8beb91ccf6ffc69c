/*
 * Keeps a debugger's breakpoints and watches and passes their changes on to attached monitors. A
 * change to a breakpoint goes from its setter to the debugger that manages it, which tells each
 * breakpoint monitor; a watch calls the monitors attached to the watch itself. Methods that can
 * fail run inside SafeCall, so an exception raised by OleCheck or by an index check comes back to
 * the caller as a failed status. Both lists are searched without regard to case, and the watch
 * list is kept sorted except between Watch_Add_BeginUpdate and Watch_Add_EndUpdate.
 * GetEmbeddedDebugger at the end reaches the running debugger through the host's server modules.
 */
#include "fpga/debugger.h"

#include <algorithm>
#include <functional>

#include "classlib/sysutils.h"
#include "rtl/client.h"

namespace fpga {

QL_DEFINE_CLASS(TBreakpoint, classlib::TInterfacedObject)
QL_DEFINE_CLASS(TWatch, classlib::TInterfacedObject)
QL_DEFINE_CLASS(TDebugger, classlib::TInterfacedObject)

using classlib::OleCheck;
using classlib::SafeCall;
using classlib::SameText;

// The extern declarations in debugger.h give these const tables external linkage; without that
// include they would be local to this file. The index is the memory kind and is shared by the
// three cMemoryKind tables: index 5 is "pflash", displayed as "Parallel Flash", with the keyword
// "rom".
const char* const cMemoryKindNames[7] = {"peripheral", "rom", "ram", "nvram", "asp", "pflash", "memperipheral"};
const char* const cMemoryKindDisplayNames[7] = {"Peripheral", "ROM", "RAM", "Block RAM",
                                                "ASP", "Parallel Flash", "Memory Mapped Peripheral"};
// Folds the seven kinds into fewer keywords: "asp" and "pflash" both become "rom", and
// "memperipheral" becomes "reserved ram". Apart from "peripheral" at index 0, each keyword is also
// an entry of cMemoryClassNames, so the spelling must stay the same in both.
const char* const cMemoryKindKeywords[7] = {"peripheral", "rom", "ram", "nvram", "rom", "rom", "reserved ram"};
const char* const cMemoryClassNames[4] = {"rom", "ram", "nvram", "reserved ram"};
// Runs parallel to cMemoryClassNames. The wording differs from the kind table: "nvram" is
// "Non-Volatile RAM" here and "Block RAM" there.
const char* const cMemoryClassDisplayNames[4] = {"ROM", "Volatile RAM", "Non-Volatile RAM", "Reserved"};
const char* const cAddressSpaceKindNames[3] = {"Architectural", "Physical", "Logical"};
const char* const cMemoryRegionKindNames[7] = {"",          "Architectural Memory", "Physical Memory", "Memory",
                                               "Reserved Area", "Section",          "Peripheral"};

// ---------------------------------------------------------------- breakpoint

HRESULT TBreakpoint::GetLine(int32_t& Result) { return Result = FLine, classlib::S_OK; }
// The comma expression stores the result first and then yields the status.
HRESULT TBreakpoint::GetFileName(std::string& Result) { return Result = FFileName, classlib::S_OK; }
HRESULT TBreakpoint::GetEnabled(bool& Result) { return Result = FEnabled, classlib::S_OK; }
HRESULT TBreakpoint::GetValid(bool& Result) { return Result = FValid, classlib::S_OK; }

// The new value is stored before the manager hears of it, so a monitor that calls GetEnabled
// during the notification already sees it. Setting the value it already has notifies nobody.
HRESULT TBreakpoint::SetEnabled(bool anEnabled) {
  return SafeCall([&] {
    bool changed = anEnabled != FEnabled;
    FEnabled = anEnabled;
    if (changed && FManager) OleCheck(FManager->Breakpoint_EnabledChanged(this));
  });
}

HRESULT TBreakpoint::SetValid(bool aValid) {
  return SafeCall([&] {
    // Compared before the store, since afterwards the old value is gone.
    bool changed = aValid != FValid;
    FValid = aValid;
    if (changed && FManager) OleCheck(FManager->Breakpoint_ValidChanged(this));
  });
}

// Stores the name in any case, but reports a move only if the names differ by more than case:
// "main.c" to "Main.c" is stored silently. The monitors get the old name as an argument and read
// the new one from the breakpoint.
HRESULT TBreakpoint::SetFileName(const std::string& aFileName) {
  return SafeCall([&] {
    std::string old = std::exchange(FFileName, aFileName);
    if (!SameText(old, aFileName) && FManager) OleCheck(FManager->BreakPoint_Moved(this, old, FLine));
  });
}

HRESULT TBreakpoint::SetLine(int32_t aLine) {
  return SafeCall([&] {
    int32_t old = std::exchange(FLine, aLine);
    if (old != aLine && FManager) OleCheck(FManager->BreakPoint_Moved(this, FFileName, old));
  });
}

// Changes nothing in the breakpoint; it only asks the manager to pass the focus event to the
// monitors.
HRESULT TBreakpoint::SetFocus() {
  return SafeCall([&] {
    if (FManager) OleCheck(FManager->Breakpoint_Focused(this));
  });
}

// ---------------------------------------------------------------- watch

HRESULT TWatch::AttachMonitor(IWatchMonitor* aMonitor) {
  // There is no check for duplicates, so a monitor attached twice is called twice and has to be
  // detached twice.
  return SafeCall([&] { FMonitors.push_back(aMonitor); });
}
HRESULT TWatch::DetachMonitor(IWatchMonitor* aMonitor) {
  return SafeCall([&] {
    // Removes the first match only; detaching a monitor that isn't attached succeeds and does
    // nothing.
    auto it = std::find(FMonitors.begin(), FMonitors.end(), aMonitor);
    if (it != FMonitors.end()) FMonitors.erase(it);
  });
}
HRESULT TWatch::GetValue(std::string& Result) { return Result = FValue, classlib::S_OK; }
HRESULT TWatch::GetExpression(std::string& Result) { return Result = FExpression, classlib::S_OK; }
HRESULT TWatch::GetType(std::string& Result) { return Result = FType, classlib::S_OK; }
HRESULT TWatch::GetEnable(bool& Result) { return Result = FEnabled, classlib::S_OK; }
HRESULT TWatch::GetValid(bool& Result) { return Result = FValid, classlib::S_OK; }
HRESULT TWatch::GetFullPath(std::string& Result) { return Result = FFullPath, classlib::S_OK; }
HRESULT TWatch::GetLineNumber(int32_t& Result) { return Result = FLineNumber, classlib::S_OK; }
// Only stores the text. Monitors learn of it when UpdateValue is called afterwards, which lets a
// debugger set value and type together and announce them once.
HRESULT TWatch::SetValue(const std::string& aValue) { return FValue = aValue, classlib::S_OK; }
// A changed expression makes the old value stale, so the monitors are told at once. The debugger's
// list entry keeps the text under which the watch was added, so Watch_Find still goes by that
// text.
HRESULT TWatch::SetExpression(const std::string& anExpression) {
  FExpression = anExpression;
  return UpdateValue();
}
HRESULT TWatch::SetType(const std::string& aType) { return FType = aType, classlib::S_OK; }
// Tells the monitors even if the flag did not change, unlike TBreakpoint::SetEnabled.
HRESULT TWatch::SetEnable(bool aEnabled) {
  FEnabled = aEnabled;
  return UpdateValue();
}
HRESULT TWatch::SetFullPath(const std::string& aFullPath) { return FFullPath = aFullPath, classlib::S_OK; }
HRESULT TWatch::SetLineNumber(int32_t aLineNumber) { return FLineNumber = aLineNumber, classlib::S_OK; }

// Evaluates nothing itself; it hands the watch to its monitors, which read what they need from it.
HRESULT TWatch::UpdateValue() {
  return SafeCall([&] {
    // Walks a copy of the list, because a monitor may attach or detach during the call and that
    // would invalidate the iterators. A monitor that returns a failure ends the round, and its
    // status goes back to the caller.
    for (IWatchMonitor* m : std::vector(FMonitors)) OleCheck(m->UpdateValue(this));
  });
}

HRESULT TWatch::UpdateState() {
  return SafeCall([&] {
    for (IWatchMonitor* m : std::vector(FMonitors)) OleCheck(m->UpdateState(this));
  });
}

// ---------------------------------------------------------------- debugger

TDebugger::~TDebugger() {
  // Breakpoints and watches that callers still hold must not report to a debugger that is gone.
  for (auto& b : FBreakpoints)
    if (auto* own = dynamic_cast<TBreakpoint*>(b.Get())) own->DetachManager();
  // The wrapper holds the watch as IWatch, which has no DetachManager, so the cast has to get back
  // to TWatch.
  for (auto& w : FWatches)
    if (auto* own = dynamic_cast<TWatch*>(w.Wrapper->Watch.Get())) own->DetachManager();
  // Comes after the loop, which needs the entries to reach the watches.
  FWatches.clear();
}

// Hands this debugger over as the manager, which is what connects the breakpoint's setters to the
// monitors.
IPtr<TBreakpoint> TDebugger::CreateBreakpoint(const std::string& aFileName, int32_t aLine) {
  return classlib::MakeInterfaced<TBreakpoint>(aFileName, aLine, this);
}

// Builds on the virtual CreateWatch, so a derived debugger that overrides only that one gets its
// own watch type here too. A failure throws and is turned into a status by the SafeCall in
// Watch_Add_Ext.
IPtr<TWatch> TDebugger::CreateWatchExt(const std::string& aExpression, const std::string& aFullPath,
                                       int32_t aLineNumber) {
  IPtr<TWatch> watch = CreateWatch(aExpression);
  OleCheck(watch->SetFullPath(aFullPath));
  OleCheck(watch->SetLineNumber(aLineNumber));
  return watch;
}

IPtr<TWatch> TDebugger::CreateWatch(const std::string& aExpression) {
  return classlib::MakeInterfaced<TWatch>(aExpression, this);
}

// The base has no session, so it reports the disabled state now and before.
HRESULT TDebugger::State(TDebuggerState& Result) { return Result = eDSDisabled, classlib::S_OK; }
HRESULT TDebugger::Previous_State(TDebuggerState& Result) { return Result = eDSDisabled, classlib::S_OK; }
HRESULT TDebugger::CurrentSourceFullPath(std::string& Result) { return Result.clear(), classlib::S_OK; }
HRESULT TDebugger::Configure() { return classlib::S_OK; }
HRESULT TDebugger::Session_Begin() { return classlib::S_OK; }
HRESULT TDebugger::Session_End() { return classlib::S_OK; }
HRESULT TDebugger::Execution_Run() { return classlib::S_OK; }
HRESULT TDebugger::Execution_RunTo(const std::string&, int32_t) { return classlib::S_OK; }
HRESULT TDebugger::Execution_StepInto() { return classlib::S_OK; }
HRESULT TDebugger::Execution_StepOver() { return classlib::S_OK; }
HRESULT TDebugger::Execution_Break() { return classlib::S_OK; }
HRESULT TDebugger::Execution_Reset() { return classlib::S_OK; }
// False means there is no execution point; the file name and line are then left as the caller
// passed them.
HRESULT TDebugger::Execution_GetExectionPoint(std::string&, int32_t&, bool& Result) {
  return Result = false, classlib::S_OK;
}
HRESULT TDebugger::Execution_ShowExecutionPoint() { return classlib::S_OK; }

namespace {
// Shared by the three monitor lists. The pointer is stored uncounted, so a monitor must detach
// before it is destroyed.
template <class T>
HRESULT AddTo(std::vector<T*>& List, T* Item) {
  return SafeCall([&] { List.push_back(Item); });
}
// Counterpart of AddTo: takes out one occurrence, and an item that isn't in the list is no error.
template <class T>
HRESULT RemoveFrom(std::vector<T*>& List, T* Item) {
  return SafeCall([&] {
    auto it = std::find(List.begin(), List.end(), Item);
    if (it != List.end()) List.erase(it);
  });
}
}  // namespace

HRESULT TDebugger::View_AttachStatusMonitor(IDebugStatusMonitor* aMonitor) { return AddTo(FStatusMonitors, aMonitor); }
HRESULT TDebugger::View_DetachStatusMonitor(IDebugStatusMonitor* aMonitor) {
  return RemoveFrom(FStatusMonitors, aMonitor);
}
HRESULT TDebugger::View_AttachBreakpointMonitor(IBreakpointMonitor* aMonitor) {
  return AddTo(FBreakpointMonitors, aMonitor);
}
HRESULT TDebugger::View_DetachBreakpointMonitor(IBreakpointMonitor* aMonitor) {
  return RemoveFrom(FBreakpointMonitors, aMonitor);
}
HRESULT TDebugger::View_AttachWatchMonitor(IWatchMonitor* aMonitor) { return AddTo(FWatchMonitors, aMonitor); }
HRESULT TDebugger::View_DetachWatchMonitor(IWatchMonitor* aMonitor) { return RemoveFrom(FWatchMonitors, aMonitor); }

// Runs one call on each attached monitor, in the order of attachment. The copy allows monitors to
// attach or detach meanwhile; the first failure throws and the later monitors are not called.
template <class Call>
void TDebugger::TellBreakpointMonitors(Call&& call) {
  for (IBreakpointMonitor* m : std::vector(FBreakpointMonitors)) OleCheck(call(m));
}

// Linear search through the interface getters, so it compares the present file and line, even
// after a breakpoint has moved. The pointer returned is borrowed from the list, or null without a
// match.
IBreakpoint* TDebugger::FindBreakpoint(const std::string& aFileName, int32_t aLine) const {
  for (const auto& b : FBreakpoints) {
    std::string name;
    int32_t line = 0;
    OleCheck(b->GetFileName(name));
    OleCheck(b->GetLine(line));
    // The line is compared first because it is the cheaper test.
    if (line == aLine && SameText(name, aFileName)) return b.Get();
  }
  return nullptr;
}

HRESULT TDebugger::BreakPoint_Add(const std::string& aFileName, int32_t aLine, IPtr<IBreakpoint>& Result) {
  Result = nullptr;
  return SafeCall([&] {
    if (FindBreakpoint(aFileName, aLine)) return;
    // The temporary returned by CreateBreakpoint lives to the end of this statement, so the new
    // pointer takes its reference before the temporary gives up its own.
    IPtr<IBreakpoint> created(CreateBreakpoint(aFileName, aLine).Get());
    // Entered before the monitors are told, so one that counts or searches the breakpoints in its
    // Add finds the new one.
    FBreakpoints.push_back(created);
    TellBreakpointMonitors([&](IBreakpointMonitor* m) { return m->Add(created.Get()); });
    Result = created;
  });
}

HRESULT TDebugger::BreakPoint_Remove(const std::string& aFileName, int32_t aLine) {
  return SafeCall([&] {
    // A counted pointer keeps the breakpoint alive after the list lets go of it.
    IPtr<IBreakpoint> found(FindBreakpoint(aFileName, aLine));
    if (!found) return;
    // Monitors are told while the breakpoint is still in the list, so they can still look it up
    // and read its position.
    TellBreakpointMonitors([&](IBreakpointMonitor* m) { return m->Remove(found.Get()); });
    FBreakpoints.erase(std::find(FBreakpoints.begin(), FBreakpoints.end(), found));
  });
}

HRESULT TDebugger::BreakPoint_Find(const std::string& aFileName, int32_t aLine, IPtr<IBreakpoint>& Result) {
  Result = nullptr;
  return SafeCall([&] { Result = FindBreakpoint(aFileName, aLine); });
}

// Only forwards the event. The list needs no update, as it is in order of adding and not by
// position. A null breakpoint is ignored with success.
HRESULT TDebugger::BreakPoint_Moved(IBreakpoint* aBreakpoint, const std::string& aOldFileName, int32_t aOldLine) {
  return SafeCall([&] {
    if (aBreakpoint)
      TellBreakpointMonitors([&](IBreakpointMonitor* m) { return m->Moved(aBreakpoint, aOldFileName, aOldLine); });
  });
}

HRESULT TDebugger::Breakpoint_EnabledChanged(IBreakpoint* aBreakpoint) {
  return SafeCall([&] {
    if (aBreakpoint) TellBreakpointMonitors([&](IBreakpointMonitor* m) { return m->EnabledChanged(aBreakpoint); });
  });
}

HRESULT TDebugger::Breakpoint_ValidChanged(IBreakpoint* aBreakpoint) {
  return SafeCall([&] {
    if (aBreakpoint) TellBreakpointMonitors([&](IBreakpointMonitor* m) { return m->ValidChanged(aBreakpoint); });
  });
}

HRESULT TDebugger::Breakpoint_Focused(IBreakpoint* aBreakpoint) {
  return SafeCall([&] {
    if (aBreakpoint) TellBreakpointMonitors([&](IBreakpointMonitor* m) { return m->Focused(aBreakpoint); });
  });
}

// None of TBreakpoint's setters calls this; it is for callers that report a change directly.
HRESULT TDebugger::Breakpoint_Changed(IBreakpoint* aBreakpoint) {
  return SafeCall([&] {
    if (aBreakpoint) TellBreakpointMonitors([&](IBreakpointMonitor* m) { return m->Changed(aBreakpoint); });
  });
}

HRESULT TDebugger::BreakPoint_Count(int32_t& Result) {
  return Result = static_cast<int32_t>(FBreakpoints.size()), classlib::S_OK;
}

// A bad index gives a failed status and a null Result, unlike BreakPoint_AtForFile, which succeeds
// with null.
HRESULT TDebugger::BreakPoint_At(int32_t anIndex, IPtr<IBreakpoint>& Result) {
  Result = nullptr;
  return SafeCall([&] {
    if (anIndex < 0 || anIndex >= static_cast<int32_t>(FBreakpoints.size()))
      throw classlib::EListError("List index out of bounds (" + std::to_string(anIndex) + ")");
    Result = FBreakpoints[anIndex];
  });
}

// Collects borrowed pointers in list order, afresh on each call, so an index for a file holds only
// until breakpoints are added, removed or moved.
std::vector<IBreakpoint*> TDebugger::BreakpointsOfFile(const std::string& aFileName) const {
  std::vector<IBreakpoint*> found;
  for (const auto& b : FBreakpoints) {
    std::string name;
    OleCheck(b->GetFileName(name));
    if (SameText(name, aFileName)) found.push_back(b.Get());
  }
  return found;
}

HRESULT TDebugger::BreakPoint_CountForFile(const std::string& aFileName, int32_t& Result) {
  Result = 0;
  return SafeCall([&] { Result = static_cast<int32_t>(BreakpointsOfFile(aFileName).size()); });
}

HRESULT TDebugger::BreakPoint_AtForFile(const std::string& aFileName, int32_t anIndex, IPtr<IBreakpoint>& Result) {
  Result = nullptr;
  return SafeCall([&] {
    auto found = BreakpointsOfFile(aFileName);
    if (anIndex >= 0 && anIndex < static_cast<int32_t>(found.size())) Result = found[static_cast<size_t>(anIndex)];
  });
}

// Asks the virtual CodePoint_Count and CodePoint_At, so a derived debugger gets this test by
// overriding those two. With code points at 3, 7 and 9, asking for 7 stops at index 1. The base
// counts none and so answers false.
HRESULT TDebugger::CodePoint_IsCodePoint(const std::string& aFileName, int32_t aLine, bool& Result) {
  Result = false;
  return SafeCall([&] {
    int32_t count = 0;
    OleCheck(CodePoint_Count(aFileName, count));
    for (int32_t i = 0; i < count && !Result; ++i) {
      int32_t line = 0;
      OleCheck(CodePoint_At(aFileName, i, line));
      Result = line == aLine;
    }
  });
}

HRESULT TDebugger::CodePoint_Count(const std::string&, int32_t& Result) { return Result = 0, classlib::S_OK; }
HRESULT TDebugger::CodePoint_At(const std::string&, int32_t, int32_t& Result) { return Result = 0, classlib::S_OK; }

// ---- watches

TDebugger::TWatchEntry* TDebugger::FindWatch(const std::string& aExpression) {
  for (auto& w : FWatches)
    if (SameText(w.Expression, aExpression)) return &w;
  return nullptr;
}

// Create is called only if a new watch is needed. If the expression is already there, the existing
// watch is returned as it is, and a path or line given to Watch_Add_Ext is not applied to it.
// During a bulk add this check is left out, so the same expression can be entered more than once.
IPtr<IWatch> TDebugger::AddWatch(const std::string& aExpression, const std::function<IPtr<TWatch>()>& Create) {
  if (FWatchLookup)
    if (TWatchEntry* found = FindWatch(aExpression)) return found->Wrapper->Watch;
  IPtr<IWatch> watch(Create().Get());
  TWatchEntry entry{aExpression, std::make_unique<TWatchWrapper>(watch.Get())};
  if (FWatchLookup) {
    // Finds the first entry that sorts after the new expression: with "a" and "c" in the list, "B"
    // goes to index 1. This needs a sorted list and the same comparison as in Watch_Add_EndUpdate.
    auto at = std::upper_bound(FWatches.begin(), FWatches.end(), aExpression, [](const std::string& e, const TWatchEntry& w) {
      return classlib::CompareText(e, w.Expression) < 0;
    });
    FWatches.insert(at, std::move(entry));
  } else {
    FWatches.push_back(std::move(entry));  // a bulk add appends; the list is sorted at its end
  }
  return watch;
}

// Starts a bulk add: entries are appended without lookup or sorted insert. The state is one flag
// and not a counter, so calls don't nest and the first Watch_Add_EndUpdate ends it.
HRESULT TDebugger::Watch_Add_BeginUpdate() {
  return SafeCall([&] {
    // Room in advance, to avoid repeated reallocation; it is no upper limit.
    FWatches.reserve(10000);
    FWatchLookup = false;
  });
}

// Restores the order that AddWatch relies on. The stable sort keeps equal expressions in the order
// they were added, so FindWatch returns the earliest.
HRESULT TDebugger::Watch_Add_EndUpdate() {
  return SafeCall([&] {
    std::stable_sort(FWatches.begin(), FWatches.end(), [](const TWatchEntry& a, const TWatchEntry& b) {
      return classlib::CompareText(a.Expression, b.Expression) < 0;
    });
    // Set after the sort, since sorted inserts are valid only from here on.
    FWatchLookup = true;
  });
}

HRESULT TDebugger::Watch_Add_Ext(const std::string& aExpression, const std::string& aFullPath, int32_t aLineNumber,
                                 IPtr<IWatch>& Result) {
  Result = nullptr;
  return SafeCall(
      [&] { Result = AddWatch(aExpression, [&] { return CreateWatchExt(aExpression, aFullPath, aLineNumber); }); });
}

HRESULT TDebugger::Watch_Add(const std::string& aExpression, IPtr<IWatch>& Result) {
  Result = nullptr;
  return SafeCall([&] { Result = AddWatch(aExpression, [&] { return CreateWatch(aExpression); }); });
}

HRESULT TDebugger::Watch_Remove(const std::string& aExpression) {
  return SafeCall([&] {
    // The distance from the start of the array turns the entry pointer into an index. A caller
    // that still holds the watch keeps it alive; an unknown expression is no error.
    if (TWatchEntry* found = FindWatch(aExpression)) FWatches.erase(FWatches.begin() + (found - FWatches.data()));
  });
}

HRESULT TDebugger::Watch_Find(const std::string& aExpression, IPtr<IWatch>& Result) {
  Result = nullptr;
  return SafeCall([&] {
    if (TWatchEntry* found = FindWatch(aExpression)) Result = found->Wrapper->Watch;
  });
}

HRESULT TDebugger::Watch_Count(int32_t& Result) { return Result = static_cast<int32_t>(FWatches.size()), classlib::S_OK; }

// The index follows the sorted order, so adding or removing a watch can shift it.
HRESULT TDebugger::Watch_At(int32_t anIndex, IPtr<IWatch>& Result) {
  Result = nullptr;
  return SafeCall([&] {
    if (anIndex < 0 || anIndex >= static_cast<int32_t>(FWatches.size()))
      throw classlib::EListError("List index out of bounds (" + std::to_string(anIndex) + ")");
    Result = FWatches[anIndex].Wrapper->Watch;
  });
}

// Brackets the refresh, so that the debugger's watch monitors can hold back redrawing until the
// end. The values themselves go to the monitors attached to each watch, which is a separate list.
// The watches are walked in place, so a monitor must not add or remove any from its UpdateValue.
HRESULT TDebugger::Watch_UpdateAllValues() {
  return SafeCall([&] {
    for (IWatchMonitor* m : std::vector(FWatchMonitors)) OleCheck(m->BeginUpdate());
    for (auto& w : FWatches) OleCheck(w.Wrapper->Watch->UpdateValue());
    for (IWatchMonitor* m : std::vector(FWatchMonitors)) OleCheck(m->EndUpdate());
  });
}

HRESULT TDebugger::Watch_ClearAll() {
  return SafeCall([&] { FWatches.clear(); });
}

// ---------------------------------------------------------------- routines

IPtr<IDebugger> GetEmbeddedDebugger() {
  IPtr<rtl::IClient> client = rtl::Client();
  if (!client) return {};
  IPtr<rtl::IServerModule> server;
  if (classlib::Failed(client->GetServerModuleByName("Halvidor", server)) || !server) return {};
  IPtr<IDebuggable> debuggable = classlib::Supports<IDebuggable>(server);
  if (!debuggable) return {};
  IPtr<IDebugger> debugger;
  OleCheck(debuggable->GetDebugger(debugger));
  return debugger;
}

// The console is a second interface of the debugger object itself, so it is queried there. An
// exception from GetEmbeddedDebugger passes through.
IPtr<IEmbeddedDebugConsole> GetEmbeddedDebugConsole() {
  return classlib::Supports<IEmbeddedDebugConsole>(GetEmbeddedDebugger());
}

}  // namespace fpga
