// What qhost shows of the messages panel: new rows, a row a message replaced, rows after a clearing.
#include "host/qhost/terminal_report.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(TerminalReport, NewAndReplacedRowsAreShown) {
  host::THost h;
  auto& messages = h.Workspace().Messages();
  messages.AddMessage("Old", "before the report", "", "", "", "", 0, false, "", "");
  std::ostringstream out;
  qhost::TTerminalReport report(h, out, false);
  messages.AddMessage("ProcessFlowProgress", "Running Xst...", "Synth", "top.vhd", "", "", 71, false, "", "");
  report.Update();
  // the same class replaces the last row: the new text is shown though the panel did not grow
  messages.AddMessage("ProcessFlowProgress", "Xst - Completed Successfully", "Synth", "top.vhd", "", "", 71, true,
                      "", "");
  report.Update();
  report.Update();  // nothing new: nothing shown
  messages.ClearMessages();
  messages.AddMessage("[Error]", "E1: bad", "cc", "/p/main.c", "", "X=4|Y=11", 73, false, "", "");
  report.Finish();
  EXPECT_EQ(out.str(),
            "ProcessFlowProgress Synth: top.vhd: Running Xst...\n"
            "ProcessFlowProgress Synth: top.vhd: Xst - Completed Successfully\n"
            "[Error] cc: /p/main.c:12:5: E1: bad\n");
}

}  // namespace
