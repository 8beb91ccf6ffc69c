/*
 * Defines the contract between a debugger, the items it manages and the views that watch it. A
 * client gets an IDebugger from an IDebuggable, adds breakpoints and watches by position or
 * expression, and attaches monitors that are called back on changes. Breakpoints and watches are
 * handed out as counted pointers, while monitors and callback arguments are passed as plain ones.
 * Since these are purely virtual interfaces, the order of the methods fixes the vtable layout, and
 * callers and implementers must be built against the same order.
 */
#pragma once
// The debugger interfaces through which the host's editors, panels and scripts talk to a source-level
// debugger of embedded software. Calling form as the host interfaces: a status, the result last.

#include <cstdint>
#include <string>

#include "classlib/interfaces.h"

namespace fpga {

using classlib::HRESULT;
using classlib::IInterface;
using classlib::IPtr;

// The fixed underlying type keeps the size at four bytes across modules. Zero is the disabled
// state, which is what the base debugger reports.
enum TDebuggerState : int32_t { eDSDisabled, eDSReady, eDSExecuting, eDSFinished, eDSBusy };

// IWatch and IWatchMonitor name each other in their methods, so declarations are needed ahead of
// the definitions.
class IBreakpoint;
class IWatch;
class IWatchMonitor;
class IDebugStatusMonitor;
class IBreakpointMonitor;
class IModuleInfo;

// A breakpoint is identified by file and line. In TBreakpoint, setters that really change
// something lead to a call on IBreakpointMonitor.
class IBreakpoint : public IInterface {
 public:
  QL_INTERFACE_ID("{0C30F79F-52EC-4D57-A68C-44DD8B12F5E8}")
  virtual HRESULT GetLine(int32_t& Result) = 0;
  virtual HRESULT GetFileName(std::string& Result) = 0;
  virtual HRESULT GetEnabled(bool& Result) = 0;
  virtual HRESULT GetValid(bool& Result) = 0;
  virtual HRESULT SetEnabled(bool anEnabled) = 0;
  virtual HRESULT SetValid(bool aValid) = 0;
  virtual HRESULT SetFileName(const std::string& aFileName) = 0;
  virtual HRESULT SetLine(int32_t aLine) = 0;
  // Asks the views to bring this breakpoint to the front; no property changes.
  virtual HRESULT SetFocus() = 0;
};

// An expression under observation. Value and type are plain stored texts, to be set by whoever
// evaluates the expression.
class IWatch : public IInterface {
 public:
  QL_INTERFACE_ID("{7C3BDBE3-692C-41EB-9D27-88C4EB77231C}")
  virtual HRESULT GetValue(std::string& Result) = 0;
  virtual HRESULT GetExpression(std::string& Result) = 0;
  virtual HRESULT GetType(std::string& Result) = 0;
  virtual HRESULT GetEnable(bool& Result) = 0;
  virtual HRESULT GetValid(bool& Result) = 0;
  virtual HRESULT GetFullPath(std::string& Result) = 0;
  virtual HRESULT GetLineNumber(int32_t& Result) = 0;
  // In TWatch this stores without notifying; call UpdateValue afterwards to make the monitors read
  // it.
  virtual HRESULT SetValue(const std::string& aValue) = 0;
  // Unlike SetValue and SetType, this and SetEnable notify the watch's monitors at once in TWatch.
  virtual HRESULT SetExpression(const std::string& anExpression) = 0;
  virtual HRESULT SetType(const std::string& aType) = 0;
  virtual HRESULT SetEnable(bool aEnabled) = 0;
  virtual HRESULT SetFullPath(const std::string& aFullPath) = 0;
  virtual HRESULT SetLineNumber(int32_t aLineNumber) = 0;
  virtual HRESULT UpdateValue() = 0;
  virtual HRESULT UpdateState() = 0;
  // For a view that shows this one watch. It is a different list from the one behind
  // IDebugger::View_AttachWatchMonitor, and TWatch counts no reference to the monitor.
  virtual HRESULT AttachMonitor(IWatchMonitor* aMonitor) = 0;
  virtual HRESULT DetachMonitor(IWatchMonitor* aMonitor) = 0;
};

// Used in two roles: attached to a watch it gets UpdateValue and UpdateState, attached to the
// debugger it gets BeginUpdate and EndUpdate around a refresh of all watches.
class IWatchMonitor : public IInterface {
 public:
  QL_INTERFACE_ID("{A7863D85-C0D8-471F-9073-F98C1588A3A0}")
  virtual HRESULT BeginUpdate() = 0;
  virtual HRESULT EndUpdate() = 0;
  // Carries no value; the monitor reads it from the watch.
  virtual HRESULT UpdateValue(IWatch* AWatch) = 0;
  virtual HRESULT UpdateState(IWatch* AWatch) = 0;
};

// Carries no state either; the listener asks the debugger for State and Previous_State.
class IDebugStatusMonitor : public IInterface {
 public:
  QL_INTERFACE_ID("{4ABF5B75-67D9-4648-A19E-ECF8804D02D3}")
  virtual HRESULT StateChanged() = 0;
};

// Callbacks for the whole breakpoint list. TDebugger stops at the first monitor that returns a
// failure, so return one only if the operation itself should fail.
class IBreakpointMonitor : public IInterface {
 public:
  QL_INTERFACE_ID("{6071753C-96A4-4A5F-8DF4-58E3DEA59577}")
  virtual HRESULT Add(IBreakpoint* aBreakpoint) = 0;
  // In TDebugger this comes while the breakpoint is still in the list, so a count taken here still
  // includes it.
  virtual HRESULT Remove(IBreakpoint* aBreakpoint) = 0;
  // The breakpoint already has its new position; the old one is passed so that a view can find its
  // marker.
  virtual HRESULT Moved(IBreakpoint* aBreakpoint, const std::string& OldFileName, int32_t OldLine) = 0;
  virtual HRESULT EnabledChanged(IBreakpoint* aBreakpoint) = 0;
  virtual HRESULT ValidChanged(IBreakpoint* aBreakpoint) = 0;
  virtual HRESULT Focused(IBreakpoint* aBreakpoint) = 0;
  virtual HRESULT Changed(IBreakpoint* aBreakpoint) = 0;
};

// The debugger as clients see it: state, monitors, execution control, breakpoints, code points and
// watches. Breakpoints are addressed by file and line and watches by expression, both without
// regard to case in TDebugger.
class IDebugger : public IInterface {
 public:
  QL_INTERFACE_ID("{CE971868-9CA9-450B-9752-61E17CD709A4}")
  virtual HRESULT State(TDebuggerState& Result) = 0;
  virtual HRESULT Previous_State(TDebuggerState& Result) = 0;
  virtual HRESULT CurrentSourceFullPath(std::string& Result) = 0;
  virtual HRESULT Configure() = 0;
  virtual HRESULT View_AttachStatusMonitor(IDebugStatusMonitor* aMonitor) = 0;
  virtual HRESULT View_DetachStatusMonitor(IDebugStatusMonitor* aMonitor) = 0;
  virtual HRESULT View_AttachBreakpointMonitor(IBreakpointMonitor* aMonitor) = 0;
  virtual HRESULT View_DetachBreakpointMonitor(IBreakpointMonitor* aMonitor) = 0;
  virtual HRESULT View_AttachWatchMonitor(IWatchMonitor* aMonitor) = 0;
  virtual HRESULT View_DetachWatchMonitor(IWatchMonitor* aMonitor) = 0;
  virtual HRESULT Session_Begin() = 0;
  virtual HRESULT Session_End() = 0;
  virtual HRESULT Execution_Run() = 0;
  virtual HRESULT Execution_RunTo(const std::string& AFile, int32_t aLine) = 0;
  virtual HRESULT Execution_StepInto() = 0;
  virtual HRESULT Execution_StepOver() = 0;
  virtual HRESULT Execution_Break() = 0;
  virtual HRESULT Execution_Reset() = 0;
  // Result tells whether there is an execution point; file and line have meaning only when it is
  // true.
  virtual HRESULT Execution_GetExectionPoint(std::string& aFileName, int32_t& aLine, bool& Result) = 0;
  virtual HRESULT Execution_ShowExecutionPoint() = 0;
  // In TDebugger a position already in use gives success with a null Result, so test the pointer
  // as well as the status.
  virtual HRESULT BreakPoint_Add(const std::string& aFileName, int32_t aLine, IPtr<IBreakpoint>& Result) = 0;
  virtual HRESULT BreakPoint_Remove(const std::string& aFileName, int32_t aLine) = 0;
  virtual HRESULT BreakPoint_Find(const std::string& aFileName, int32_t aLine, IPtr<IBreakpoint>& Result) = 0;
  // This and the four calls after it are raised by or for a breakpoint and passed on to the
  // monitors; they don't edit the list.
  virtual HRESULT BreakPoint_Moved(IBreakpoint* aBreakpoint, const std::string& aOldFileName, int32_t aOldLine) = 0;
  virtual HRESULT Breakpoint_EnabledChanged(IBreakpoint* aBreakpoint) = 0;
  virtual HRESULT Breakpoint_ValidChanged(IBreakpoint* aBreakpoint) = 0;
  virtual HRESULT Breakpoint_Focused(IBreakpoint* aBreakpoint) = 0;
  virtual HRESULT Breakpoint_Changed(IBreakpoint* aBreakpoint) = 0;
  virtual HRESULT BreakPoint_Count(int32_t& Result) = 0;
  virtual HRESULT BreakPoint_At(int32_t anIndex, IPtr<IBreakpoint>& Result) = 0;
  virtual HRESULT BreakPoint_CountForFile(const std::string& aFileName, int32_t& Result) = 0;
  // The index runs over the breakpoints of this file alone, from 0 to BreakPoint_CountForFile
  // minus 1.
  virtual HRESULT BreakPoint_AtForFile(const std::string& aFileName, int32_t anIndex, IPtr<IBreakpoint>& Result) = 0;
  // Code points are listed per file, and CodePoint_At gives the line for an index. TDebugger
  // answers this question by going through that list.
  virtual HRESULT CodePoint_IsCodePoint(const std::string& aFileName, int32_t aLine, bool& Result) = 0;
  virtual HRESULT CodePoint_Count(const std::string& aFileName, int32_t& Result) = 0;
  virtual HRESULT CodePoint_At(const std::string& aFileName, int32_t anIndex, int32_t& Result) = 0;
  // Encloses the adding of many watches. In TDebugger duplicates are not looked for until
  // Watch_Add_EndUpdate, and the sorted order returns only with that call.
  virtual HRESULT Watch_Add_BeginUpdate() = 0;
  virtual HRESULT Watch_Add_EndUpdate() = 0;
  virtual HRESULT Watch_Add_Ext(const std::string& aExpression, const std::string& aFullPath, int32_t aLineNumber,
                                IPtr<IWatch>& Result) = 0;
  // Unlike BreakPoint_Add, TDebugger returns the existing watch when the expression is already
  // listed.
  virtual HRESULT Watch_Add(const std::string& aExpression, IPtr<IWatch>& Result) = 0;
  virtual HRESULT Watch_Remove(const std::string& aExpression) = 0;
  virtual HRESULT Watch_Find(const std::string& aExpression, IPtr<IWatch>& Result) = 0;
  virtual HRESULT Watch_Count(int32_t& Result) = 0;
  virtual HRESULT Watch_At(int32_t anIndex, IPtr<IWatch>& Result) = 0;
  virtual HRESULT Watch_UpdateAllValues() = 0;
  virtual HRESULT Watch_ClearAll() = 0;
};

// Adds questions about sessions, asked by project source, device or both, to the general debugger.
class IEmbeddedDebugger : public IDebugger {
 public:
  QL_INTERFACE_ID("{1ABF70FD-DC24-4139-9875-ED92957C089A}")
  virtual HRESULT Session_DeviceIsRunning(const std::string& ADeviceID, bool& Result) = 0;
  virtual HRESULT Session_ProjectIsRunning(const std::string& AProjectSource, bool& Result) = 0;
  virtual HRESULT Session_IsRunning(const std::string& AProjectSource, const std::string& ADeviceID,
                                    bool AIsSimulation, bool& Result) = 0;
  virtual HRESULT Session_IsDebugging(const std::string& AProjectSource, bool& Result) = 0;
};

// Symbol information of a compiled module; its operations belong to the module that implements it.
class ISymbolList : public IInterface {
 public:
  QL_INTERFACE_ID("{3A6ACB48-B95A-48F7-936D-006908FF29BC}")
};

// Adds no methods to ISymbolList, but has an id of its own and so can be queried for separately.
class IModuleInfo : public ISymbolList {
 public:
  QL_INTERFACE_ID("{4C205BAC-B771-46B6-B048-D63E14676231}")
};

class IEmbeddedParser : public IInterface {
 public:
  QL_INTERFACE_ID("{BAE80476-9AEE-48F1-A96D-11EDE45221A9}")
  virtual HRESULT GetModuleInfo(const std::string& aFileName, IPtr<IModuleInfo>& Result) = 0;
};

// Implemented by a server module that can offer a debugger; GetEmbeddedDebugger queries the module
// for it. Result may be null even if the call succeeds.
class IDebuggable : public IInterface {
 public:
  QL_INTERFACE_ID("{846035F9-471F-415E-AA73-18024C94227D}")
  virtual HRESULT GetDebugger(IPtr<IDebugger>& Result) = 0;
};

// Text commands to the debugger, queried from the same object as IDebugger.
class IEmbeddedDebugConsole : public IInterface {
 public:
  QL_INTERFACE_ID("{31203D10-0EEC-4F18-9BA0-7777981CA866}")
  virtual HRESULT Command_ExecuteInternal(const std::string& aCommand, std::string& Result) = 0;
  // The time limit is in milliseconds; the outcome is in Result, apart from the status of the
  // call.
  virtual HRESULT WaitForDebugger(uint32_t aMilliseconds, bool& Result) = 0;
};

}  // namespace fpga
