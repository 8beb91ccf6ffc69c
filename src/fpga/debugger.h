/*
 * Ties breakpoints, watches and their monitors to one debugger object. The debugger holds counted
 * references to its breakpoints and watches, while they point back to it uncounted; its destructor
 * clears those back pointers for the ones still in its lists. Derived debuggers supply their own
 * item types through the virtual Create methods, and the base enters them in its private lists.
 * Monitors are held uncounted, so whoever attaches one must detach it in time.
 */
#pragma once
// Base implementations of the debugger interfaces: the breakpoint and watch bookkeeping and the monitors
// that follow them. A real debugger derives from TDebugger and fills in execution control; the base answers
// every execution question with "nothing".

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "classlib/interfaces.h"
#include "fpga/debugger_interfaces.h"

namespace fpga {

// Needed ahead because the lists and the items refer to each other's types.
class TDebugger;

// One position in a source file with its enabled and valid flags. Its setters store first and then
// report to the manager, if there is one.
class TBreakpoint : public classlib::TInterfacedObject, public IBreakpoint {
  QL_DECLARE_CLASS(TBreakpoint)
  QL_IMPLEMENT_IINTERFACE(TInterfacedObject, IBreakpoint)
 public:
  // The debugger is not counted: it owns the breakpoint.
  TBreakpoint(const std::string& aFileName, int32_t aLine, IDebugger* aManager)
      : FFileName(aFileName), FLine(aLine), FManager(aManager) {}

  HRESULT GetLine(int32_t& Result) override;
  HRESULT GetFileName(std::string& Result) override;
  HRESULT GetEnabled(bool& Result) override;
  HRESULT GetValid(bool& Result) override;
  HRESULT SetEnabled(bool anEnabled) override;
  HRESULT SetValid(bool aValid) override;
  HRESULT SetFileName(const std::string& aFileName) override;
  HRESULT SetLine(int32_t aLine) override;
  HRESULT SetFocus() override;

  // Direct access without a status. The reference follows later changes of the name and is good
  // only while the breakpoint lives.
  const std::string& FileName() const { return FFileName; }
  int32_t Line() const { return FLine; }
  // Null once the debugger has detached, so check it before use.
  IDebugger* Manager() const { return FManager; }
  // The debugger goes away: the breakpoint reports to nobody from now on.
  void DetachManager() { FManager = nullptr; }

 private:
  std::string FFileName;
  int32_t FLine;
  // Both start true, so a first SetEnabled(true) or SetValid(true) changes nothing and tells
  // nobody.
  bool FEnabled = true, FValid = true;
  // Counting it would form a cycle in which debugger and breakpoint keep each other alive.
  IDebugger* FManager;
};

// An expression with the value and type last set for it. It evaluates nothing; a debugger fills in
// the results, and UpdateValue or UpdateState passes the watch to its own monitors.
class TWatch : public classlib::TInterfacedObject, public IWatch {
  QL_DECLARE_CLASS(TWatch)
  QL_IMPLEMENT_IINTERFACE(TInterfacedObject, IWatch)
 public:
  // The manager is uncounted here as well, since the debugger's list already counts the watch.
  TWatch(const std::string& anExpression, IDebugger* aManager) : FExpression(anExpression), FManager(aManager) {}

  HRESULT AttachMonitor(IWatchMonitor* aMonitor) override;
  HRESULT DetachMonitor(IWatchMonitor* aMonitor) override;
  HRESULT GetValue(std::string& Result) override;
  HRESULT GetExpression(std::string& Result) override;
  HRESULT GetType(std::string& Result) override;
  HRESULT GetEnable(bool& Result) override;
  HRESULT GetValid(bool& Result) override;
  HRESULT GetFullPath(std::string& Result) override;
  HRESULT GetLineNumber(int32_t& Result) override;
  HRESULT SetValue(const std::string& aValue) override;
  HRESULT SetExpression(const std::string& anExpression) override;
  HRESULT SetType(const std::string& aType) override;
  HRESULT SetEnable(bool aEnabled) override;
  HRESULT UpdateValue() override;
  HRESULT UpdateState() override;
  HRESULT SetFullPath(const std::string& aFullPath) override;
  HRESULT SetLineNumber(int32_t aLineNumber) override;

  const std::string& Expression() const { return FExpression; }
  IDebugger* Manager() const { return FManager; }
  void DetachManager() { FManager = nullptr; }

 private:
  std::string FExpression, FValue, FType;
  // TWatch's own methods don't call it; it is handed out by Manager() and is null after
  // DetachManager.
  IDebugger* FManager;
  std::vector<IWatchMonitor*> FMonitors;  // not counted
  bool FEnabled = true, FValid = true;
  std::string FFullPath;
  int32_t FLineNumber = 0;
};

// Holds one counted watch, so that a watch can sit in a list entry.
class TWatchWrapper : public classlib::TObject {
 public:
  // Takes a reference of its own, so the watch lives at least as long as the wrapper.
  explicit TWatchWrapper(IWatch* AWatch) : Watch(AWatch) {}
  IPtr<IWatch> Watch;
};

// Base class for debuggers. It implements the whole of IDebugger, so a derived class overrides
// only what it supports.
class TDebugger : public classlib::TInterfacedObject, public IDebugger {
  QL_DECLARE_CLASS(TDebugger)
  QL_IMPLEMENT_IINTERFACE(TInterfacedObject, IDebugger)
 public:
  TDebugger() = default;
  // Detaches the listed breakpoints and watches, which may outlive the debugger if callers hold
  // them.
  ~TDebugger() override;

  // The Create methods are the place to supply derived breakpoints and watches. They only build
  // the object; BreakPoint_Add and AddWatch put it in the list. An override should pass the
  // debugger as manager, or the setters report to nobody.
  virtual IPtr<TBreakpoint> CreateBreakpoint(const std::string& aFileName, int32_t aLine);
  virtual IPtr<TWatch> CreateWatchExt(const std::string& aExpression, const std::string& aFullPath,
                                      int32_t aLineNumber);
  virtual IPtr<TWatch> CreateWatch(const std::string& aExpression);

  HRESULT State(TDebuggerState& Result) override;
  HRESULT Previous_State(TDebuggerState& Result) override;
  HRESULT CurrentSourceFullPath(std::string& Result) override;
  HRESULT Configure() override;
  // Attaching and detaching are final because the lists are private and the notifications in this
  // class depend on them.
  HRESULT View_AttachStatusMonitor(IDebugStatusMonitor* aMonitor) final;
  HRESULT View_DetachStatusMonitor(IDebugStatusMonitor* aMonitor) final;
  HRESULT View_AttachBreakpointMonitor(IBreakpointMonitor* aMonitor) final;
  HRESULT View_DetachBreakpointMonitor(IBreakpointMonitor* aMonitor) final;
  HRESULT View_AttachWatchMonitor(IWatchMonitor* aMonitor) final;
  HRESULT View_DetachWatchMonitor(IWatchMonitor* aMonitor) final;
  HRESULT Session_Begin() override;
  HRESULT Session_End() override;
  HRESULT Execution_Run() override;
  HRESULT Execution_RunTo(const std::string& AFile, int32_t aLine) override;
  HRESULT Execution_StepInto() override;
  HRESULT Execution_StepOver() override;
  HRESULT Execution_Break() override;
  HRESULT Execution_Reset() override;
  HRESULT Execution_GetExectionPoint(std::string& aFileName, int32_t& aLine, bool& Result) override;
  HRESULT Execution_ShowExecutionPoint() override;
  HRESULT BreakPoint_Add(const std::string& aFileName, int32_t aLine, IPtr<IBreakpoint>& Result) override;
  HRESULT BreakPoint_Remove(const std::string& aFileName, int32_t aLine) override;
  HRESULT BreakPoint_Find(const std::string& aFileName, int32_t aLine, IPtr<IBreakpoint>& Result) override;
  HRESULT BreakPoint_Moved(IBreakpoint* aBreakpoint, const std::string& aOldFileName, int32_t aOldLine) override;
  HRESULT Breakpoint_EnabledChanged(IBreakpoint* aBreakpoint) override;
  HRESULT Breakpoint_ValidChanged(IBreakpoint* aBreakpoint) override;
  HRESULT Breakpoint_Focused(IBreakpoint* aBreakpoint) override;
  HRESULT Breakpoint_Changed(IBreakpoint* aBreakpoint) override;
  HRESULT BreakPoint_Count(int32_t& Result) override;
  HRESULT BreakPoint_At(int32_t anIndex, IPtr<IBreakpoint>& Result) override;
  HRESULT BreakPoint_CountForFile(const std::string& aFileName, int32_t& Result) override;
  HRESULT BreakPoint_AtForFile(const std::string& aFileName, int32_t anIndex, IPtr<IBreakpoint>& Result) override;
  // Must be followed by Watch_Add_EndUpdate, which sorts the list and turns the lookup on again.
  HRESULT Watch_Add_BeginUpdate() override;
  HRESULT Watch_Add_EndUpdate() override;
  HRESULT Watch_Add_Ext(const std::string& aExpression, const std::string& aFullPath, int32_t aLineNumber,
                        IPtr<IWatch>& Result) override;
  HRESULT Watch_Add(const std::string& aExpression, IPtr<IWatch>& Result) override;
  HRESULT Watch_Remove(const std::string& aExpression) override;
  HRESULT Watch_Find(const std::string& aExpression, IPtr<IWatch>& Result) override;
  HRESULT Watch_Count(int32_t& Result) override;
  HRESULT Watch_At(int32_t anIndex, IPtr<IWatch>& Result) override;
  HRESULT Watch_UpdateAllValues() override;
  HRESULT Watch_ClearAll() override;
  HRESULT CodePoint_IsCodePoint(const std::string& aFileName, int32_t aLine, bool& Result) override;
  HRESULT CodePoint_Count(const std::string& aFileName, int32_t& Result) override;
  HRESULT CodePoint_At(const std::string& aFileName, int32_t anIndex, int32_t& Result) override;

 private:
  // Expression is the sort and search key, copied when the watch is added. It is separate from the
  // watch's own text, so that SetExpression can't disturb the order of the list.
  struct TWatchEntry {
    std::string Expression;
    // Sole owner of the wrapper, which makes entries movable but not copyable; inserting and
    // sorting move them.
    std::unique_ptr<TWatchWrapper> Wrapper;
  };
  IBreakpoint* FindBreakpoint(const std::string& aFileName, int32_t aLine) const;
  std::vector<IBreakpoint*> BreakpointsOfFile(const std::string& aFileName) const;
  // Points into FWatches, so the result is valid only until the list is next changed.
  TWatchEntry* FindWatch(const std::string& aExpression);
  // Common path of Watch_Add and Watch_Add_Ext, which differ only in how Create builds the watch.
  IPtr<IWatch> AddWatch(const std::string& aExpression, const std::function<IPtr<TWatch>()>& Create);
  // Defined in debugger.cpp, so it can be used only there.
  template <class Call>
  void TellBreakpointMonitors(Call&& call);

  std::vector<IDebugStatusMonitor*> FStatusMonitors;        // not counted
  std::vector<IBreakpointMonitor*> FBreakpointMonitors;     // not counted
  std::vector<IWatchMonitor*> FWatchMonitors;               // not counted
  // In order of adding; each entry is one counted reference.
  std::vector<IPtr<IBreakpoint>> FBreakpoints;
  std::vector<TWatchEntry> FWatches;  // sorted by expression, case ignored, outside a bulk add
  // True outside a bulk add: AddWatch then looks for an existing entry and inserts in sorted
  // order. False makes it append.
  bool FWatchLookup = true;
};

// The debugger of the host's embedded-software editor server ("Halvidor"); nil when the server is not
// running or offers none.
IPtr<IDebugger> GetEmbeddedDebugger();
// Asks the embedded debugger for its console interface.
IPtr<IEmbeddedDebugConsole> GetEmbeddedDebugConsole();

// ---- memory kinds: name tables that the host's memory views share ----
extern const char* const cMemoryKindNames[7];
// Same index as cMemoryKindNames, as for cMemoryKindKeywords; a new kind needs an entry in all
// three.
extern const char* const cMemoryKindDisplayNames[7];
extern const char* const cMemoryKindKeywords[7];
extern const char* const cMemoryClassNames[4];
// Same index as cMemoryClassNames.
extern const char* const cMemoryClassDisplayNames[4];
extern const char* const cAddressSpaceKindNames[3];
extern const char* const cMemoryRegionKindNames[7];

}  // namespace fpga
