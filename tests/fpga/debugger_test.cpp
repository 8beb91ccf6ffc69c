// The debugger bases: breakpoint and watch bookkeeping and what the monitors hear.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fpga/debugger.h"
#include "host/halvidor/halvidor.h"
#include "rtl/client.h"
#include "tests/fpga/debugger_monitor.h"

using namespace fpga;
using classlib::IPtr;
using classlib::S_OK;

namespace {

using fpga_test::TMonitor;

class DebuggerTest : public ::testing::Test {
 protected:
  void SetUp() override { Debugger = classlib::MakeInterfaced<TDebugger>(); }
  IPtr<TDebugger> Debugger;
  TMonitor Monitor;
};

TEST_F(DebuggerTest, BaseAnswersNothing) {
  // The outputs start with values opposite to the expected ones, so an answer that was never
  // written would be noticed.
  TDebuggerState state = eDSBusy;
  EXPECT_EQ(Debugger->State(state), S_OK);
  EXPECT_EQ(state, eDSDisabled);
  std::string file = "x";
  int32_t line = 7;
  bool found = true;
  EXPECT_EQ(Debugger->Execution_GetExectionPoint(file, line, found), S_OK);
  EXPECT_FALSE(found);
  for (int32_t l : {0, 1, 100}) {
    bool isCode = true;
    EXPECT_EQ(Debugger->CodePoint_IsCodePoint("main.c", l, isCode), S_OK);
    EXPECT_FALSE(isCode);
  }
}

TEST_F(DebuggerTest, ABreakpointIsAddedOncePerFileAndLine) {
  Debugger->View_AttachBreakpointMonitor(&Monitor);
  IPtr<IBreakpoint> first, second, found;
  EXPECT_EQ(Debugger->BreakPoint_Add("src/Main.c", 10, first), S_OK);
  // File names match without regard to case, so this is a duplicate: the call succeeds but hands
  // back no breakpoint, and the monitor hears nothing. The spelling of the first add is the one
  // kept.
  EXPECT_EQ(Debugger->BreakPoint_Add("SRC/main.C", 10, second), S_OK);
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_EQ(Monitor.Heard, std::vector<std::string>{"Add src/Main.c:10"});
  Debugger->BreakPoint_Find("src/main.c", 10, found);
  EXPECT_EQ(found.Get(), first.Get());
  Debugger->BreakPoint_Add("other.c", 3, second);
  Debugger->BreakPoint_Add("src/main.c", 12, second);
  int32_t count = 0;
  Debugger->BreakPoint_CountForFile("SRC/MAIN.C", count);
  EXPECT_EQ(count, 2);
  Debugger->BreakPoint_AtForFile("src/main.c", 1, found);
  EXPECT_EQ(found.Get(), second.Get());
  Debugger->BreakPoint_AtForFile("src/main.c", 2, found);
  EXPECT_FALSE(found);
  EXPECT_LT(Debugger->BreakPoint_At(3, found), 0);
  Monitor.Heard.clear();
  Debugger->BreakPoint_Remove("src/main.c", 10);
  Debugger->BreakPoint_Count(count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Monitor.Heard, std::vector<std::string>{"Remove src/Main.c:10"});
}

TEST_F(DebuggerTest, BreakpointsReportTheirOwnChanges) {
  Debugger->View_AttachBreakpointMonitor(&Monitor);
  IPtr<IBreakpoint> b;
  Debugger->BreakPoint_Add("a.c", 5, b);
  Monitor.Heard.clear();
  // The new spelling is stored without a report, which is why the next message says it moved from
  // A.C.
  b->SetFileName("A.C");  // letter case only: not moved
  b->SetEnabled(true);    // unchanged
  b->SetFileName("b.c");
  // Only the first of the two calls changes the line, so just one move is heard.
  b->SetLine(6);
  b->SetLine(6);
  b->SetEnabled(false);
  b->SetValid(false);
  b->SetFocus();
  EXPECT_EQ(Monitor.Heard, (std::vector<std::string>{"Moved from A.C:5 b.c:5", "Moved from b.c:5 b.c:6",
                                                     "EnabledChanged b.c:6", "ValidChanged b.c:6", "Focused b.c:6"}));
  // A failing monitor fails the call and stops the loop.
  TMonitor second;
  // Attached after the failing monitor, so it is later in the loop and must hear nothing until the
  // first one is detached.
  Debugger->View_AttachBreakpointMonitor(&second);
  Monitor.Fail = true;
  EXPECT_LT(b->SetFocus(), 0);
  EXPECT_TRUE(second.Heard.empty());
  Debugger->View_DetachBreakpointMonitor(&Monitor);
  EXPECT_EQ(b->SetFocus(), S_OK);
  EXPECT_EQ(second.Heard.size(), 1u);
}

TEST_F(DebuggerTest, WatchesAreSortedAndBulkAddsKeepDuplicates) {
  IPtr<IWatch> w, again;
  for (const char* e : {"b", "A", "c"}) Debugger->Watch_Add(e, w);
  // Matches "A" with case ignored, so the count stays at 3. The order is likewise by letter, not
  // by case: A, b, c.
  Debugger->Watch_Add("a", again);
  int32_t count = 0;
  Debugger->Watch_Count(count);
  EXPECT_EQ(count, 3);
  std::vector<std::string> order;
  for (int32_t i = 0; i < count; ++i) {
    Debugger->Watch_At(i, w);
    std::string e;
    w->GetExpression(e);
    order.push_back(e);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"A", "b", "c"}));

  // Between the two update calls duplicates are not looked for, so both x watches stay and the
  // count goes from 3 to 5.
  Debugger->Watch_Add_BeginUpdate();
  IPtr<IWatch> x1, x2, found;
  Debugger->Watch_Add("x", x1);
  Debugger->Watch_Add_Ext("x", "/p/main.c", 42, x2);
  Debugger->Watch_Add_EndUpdate();
  EXPECT_NE(x1.Get(), x2.Get());
  Debugger->Watch_Count(count);
  EXPECT_EQ(count, 5);
  Debugger->Watch_Find("X", found);
  // Either of the equal watches is a valid find; the test does not depend on which.
  EXPECT_TRUE(found.Get() == x1.Get() || found.Get() == x2.Get());
  std::string path;
  int32_t line = 0;
  x2->GetFullPath(path);
  x2->GetLineNumber(line);
  EXPECT_EQ(path, "/p/main.c");
  EXPECT_EQ(line, 42);
  // Takes away one of the pair, not both: 5 becomes 4.
  Debugger->Watch_Remove("x");
  Debugger->Watch_Count(count);
  EXPECT_EQ(count, 4);
  Debugger->Watch_ClearAll();
  Debugger->Watch_Count(count);
  EXPECT_EQ(count, 0);
}

TEST_F(DebuggerTest, WatchUpdatesReachTheMonitors) {
  IPtr<IWatch> a, b;
  Debugger->Watch_Add("a", a);
  Debugger->Watch_Add("b", b);
  TMonitor panel;
  // The two kinds of attachment hear different things: a monitor on the debugger gets the brackets
  // around a bulk update, and one on a watch gets that watch's values.
  Debugger->View_AttachWatchMonitor(&panel);
  a->AttachMonitor(&Monitor);
  b->AttachMonitor(&Monitor);
  Debugger->Watch_UpdateAllValues();
  EXPECT_EQ(panel.Heard, (std::vector<std::string>{"BeginUpdate", "EndUpdate"}));
  EXPECT_EQ(Monitor.Heard, (std::vector<std::string>{"UpdateValue a", "UpdateValue b"}));
  Monitor.Heard.clear();
  // The four calls on a give three entries, all with the new expression. The update of b is not
  // heard, as its monitor was detached just before.
  a->SetExpression("a2");
  a->SetEnable(false);
  a->SetValue("7");
  a->UpdateState();
  b->DetachMonitor(&Monitor);
  b->UpdateValue();
  EXPECT_EQ(Monitor.Heard, (std::vector<std::string>{"UpdateValue a2", "UpdateValue a2", "UpdateState a2"}));
}

TEST_F(DebuggerTest, HeldBreakpointsAndWatchesOutliveTheDebugger) {
  Debugger->View_AttachBreakpointMonitor(&Monitor);
  IPtr<IBreakpoint> b;
  IPtr<IWatch> w;
  Debugger->BreakPoint_Add("a.c", 1, b);
  Debugger->Watch_Add("v", w);
  // Drops the fixture's reference while b and w are still held. They must lose their link to the
  // manager, or the setters below would reach a destroyed object.
  Debugger = nullptr;
  // Whatever was heard while the debugger went away is not under test here.
  Monitor.Heard.clear();
  EXPECT_EQ(b->SetEnabled(false), S_OK);
  EXPECT_EQ(b->SetLine(2), S_OK);
  // Manager is reached through the concrete class, hence the casts from the interface pointers.
  EXPECT_EQ(dynamic_cast<TBreakpoint*>(b.Get())->Manager(), nullptr);
  EXPECT_EQ(dynamic_cast<TWatch*>(w.Get())->Manager(), nullptr);
  EXPECT_TRUE(Monitor.Heard.empty());
}

TEST(EmbeddedDebugger, IsNoneWithoutTheEditorServer) {
  EXPECT_FALSE(GetEmbeddedDebugger());
  EXPECT_FALSE(GetEmbeddedDebugConsole());
}

TEST(EmbeddedDebugger, IsTheOneTheEditorServerOffers) {
  // The client is built up in steps, with a check at each: no editor, an editor without a
  // debugger, then one with it.
  auto client = classlib::MakeInterfaced<host::TClient>();
  rtl::SetClient(client.Get());
  EXPECT_FALSE(GetEmbeddedDebugger()) << "no editor server running";
  IPtr<halvidor::TServer> editor = halvidor::AddEmbeddedEditor(*client);
  EXPECT_FALSE(GetEmbeddedDebugger()) << "an editor without a debugger";
  auto debugger = classlib::MakeInterfaced<TDebugger>();
  editor->SetDebugger(debugger.Get());
  // The cast gives the address of the IDebugger part, so that both sides compare the same
  // interface pointer.
  EXPECT_EQ(GetEmbeddedDebugger().Get(), static_cast<IDebugger*>(debugger.Get()));
  EXPECT_FALSE(GetEmbeddedDebugConsole()) << "the base debugger has no console";
  // The client set here is shared beyond this test, so it is removed before the local one goes out
  // of scope. The checks above are non-fatal, so this line is reached even when one fails.
  rtl::SetClient(nullptr);
}

}  // namespace
