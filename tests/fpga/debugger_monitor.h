/*
 * Turns the callbacks that breakpoints and watches send into lines of text, so that a test can
 * compare a whole sequence with a list of strings. One object serves both monitor interfaces and
 * keeps a single list in order of arrival. Callbacks about a breakpoint or a watch ask that object
 * for its position or expression at the time of the call, so the text shows its state just then.
 */
#pragma once
// A breakpoint and watch monitor for the debugger tests.

#include <string>
#include <vector>

#include "fpga/debugger_interfaces.h"

namespace fpga_test {

using classlib::HRESULT;
using classlib::S_OK;
using fpga::IBreakpoint;
using fpga::IWatch;

// Writes what it hears as text; owned by the test (not counted).
class TMonitor : public fpga::IBreakpointMonitor, public fpga::IWatchMonitor {
 public:
  HRESULT QueryInterface(const classlib::TGUID&, void**) override { return classlib::E_NOINTERFACE; }
  // The count is constant and nothing is deleted on release, which lets a test keep the monitor on
  // the stack or as a member.
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }
  HRESULT Add(IBreakpoint* b) override { return Note("Add", b); }
  HRESULT Remove(IBreakpoint* b) override { return Note("Remove", b); }
  // The old position goes into the text and Note adds the new one: "Moved from a.c:5 b.c:5".
  HRESULT Moved(IBreakpoint* b, const std::string& oldFile, int32_t oldLine) override {
    return Note("Moved from " + oldFile + ":" + std::to_string(oldLine), b);
  }
  HRESULT EnabledChanged(IBreakpoint* b) override { return Note("EnabledChanged", b); }
  HRESULT ValidChanged(IBreakpoint* b) override { return Note("ValidChanged", b); }
  HRESULT Focused(IBreakpoint* b) override { return Note("Focused", b); }
  HRESULT Changed(IBreakpoint* b) override { return Note("Changed", b); }
  HRESULT BeginUpdate() override { return Heard.push_back("BeginUpdate"), S_OK; }
  HRESULT EndUpdate() override { return Heard.push_back("EndUpdate"), S_OK; }
  HRESULT UpdateValue(IWatch* w) override { return NoteWatch("UpdateValue", w); }
  HRESULT UpdateState(IWatch* w) override { return NoteWatch("UpdateState", w); }

  std::vector<std::string> Heard;
  // Makes the callbacks that go through Note return E_FAIL; watch callbacks and the update
  // brackets still succeed.
  bool Fail = false;

 private:
  // The line is recorded before the result is chosen, so a failing monitor has still heard the
  // call.
  HRESULT Note(const std::string& what, IBreakpoint* b) {
    std::string file;
    int32_t line = 0;
    b->GetFileName(file);
    b->GetLine(line);
    Heard.push_back(what + " " + file + ":" + std::to_string(line));
    return Fail ? classlib::E_FAIL : S_OK;
  }
  HRESULT NoteWatch(const std::string& what, IWatch* w) {
    std::string e;
    w->GetExpression(e);
    Heard.push_back(what + " " + e);
    return S_OK;
  }
};

}  // namespace fpga_test
