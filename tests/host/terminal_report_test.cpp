// What qhost shows of the messages panel: new rows, a row a message replaced, rows after a clearing.
#include "host/qhost/terminal_report.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <vector>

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

// With the output panel shown, its lines and the messages come in the order they were made, wherever the
// refreshes fall between them: a refresh that came between a stage's line and the tool's first line used
// to put the stage's message after the tool's lines (a test of the flow verb failed now and then on a busy
// machine, where the tool starts late).
TEST(TerminalReport, OutputLinesAndMessagesKeepTheirOrderWhateverTheRefreshes) {
  const std::string expected =
      "Running Xst...\n"
      "ProcessFlowProgress Synth: top.vhd: Running Xst...\n"
      "    Parameters: \n"
      "Reading design\n"
      "Xst - Completed Successfully\n"
      "ProcessFlowProgress Synth: top.vhd: Xst - Completed Successfully\n"
      "---------------------\n";
  // after each step, whether a refresh comes (a bit per step)
  for (unsigned refreshes = 0; refreshes < 64; ++refreshes) {
    host::THost h;
    auto& messages = h.Workspace().Messages();
    auto& workspace = h.Workspace();
    std::ostringstream out;
    qhost::TTerminalReport report(h, out, false);
    report.ShowOutput = true;
    const std::vector<std::function<void()>> steps = {
        [&] { workspace.DM_AddOutputLine("Running Xst...", false); },
        [&] { messages.AddMessage("ProcessFlowProgress", "Running Xst...", "Synth", "top.vhd", "", "", 71, false, "", ""); },
        [&] {
          workspace.DM_AddOutputLine("    Parameters: ", false);
          workspace.DM_AddOutputLine("Reading design", false);
        },
        [&] { workspace.DM_AddOutputLine("Xst - Completed Successfully", false); },
        [&] {
          messages.AddMessage("ProcessFlowProgress", "Xst - Completed Successfully", "Synth", "top.vhd", "", "", 71,
                              true, "", "");
        },
        [&] { workspace.DM_AddOutputLine("---------------------", false); },
    };
    for (size_t i = 0; i < steps.size(); ++i) {
      steps[i]();
      if (refreshes & (1u << i)) report.Update();
    }
    report.Finish();
    EXPECT_EQ(out.str(), expected) << "refreshes " << refreshes;
  }
}

}  // namespace

namespace {

// In a log, a progress that did not move says nothing; the output panel's lines are shown without the
// blank lines at their end, and the report counts what it showed.
TEST(TerminalReport, ALogShowsNoProgressOfZeroAndNoTrailingBlankLines) {
  host::THost h;
  auto& status = h.Client().GUIManager();
  std::ostringstream out;
  qhost::TTerminalReport report(h, out, false);
  report.ShowOutput = true;
  status.StatusBar_SetState(-5, "Dry run");  // the progress display begins
  h.Workspace().DM_AddOutputLine("", false);
  report.Update();
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(report.OutputLinesShown(), 0u);
  h.Workspace().DM_AddOutputLine("cc -c a.c", false);
  h.Workspace().DM_AddOutputLine("", false);
  h.Workspace().DM_AddOutputLine("cc -o app a.o", false);
  h.Workspace().DM_AddOutputLine("", false);
  report.Update();
  EXPECT_EQ(out.str(), "\ncc -c a.c\n\ncc -o app a.o\n");
  report.SetStage("LK app");
  for (int i = 0; i < 50; ++i) status.StatusBar_SetState(-7, "");
  status.StatusBar_SetState(-6, "");
  report.Finish();
  EXPECT_EQ(out.str(), "\ncc -c a.c\n\ncc -o app a.o\n  LK app\nDry run 50%\n");
  EXPECT_EQ(report.OutputLinesShown(), 2u);
  EXPECT_EQ(report.StagesSeen(), 1u);
}

}  // namespace

namespace {

// A build's output: a tool's line that a message was read from shows as that message only; the lines the
// makefile echoes for the host and the whole output given again at the end are not shown; a tool's other
// lines are, in their order among the messages.
TEST(TerminalReport, ABuildsOutputShowsWhatTheToolsSaidOnce) {
  host::THost h;
  auto& messages = h.Workspace().Messages();
  auto& workspace = h.Workspace();
  std::ostringstream out;
  qhost::TTerminalReport report(h, out, false);
  report.ShowOutput = true;
  workspace.DM_ClearOutputLines();
  workspace.DM_AddOutputLine("QuillmarkStatus: CC out/main.o", false);
  workspace.DM_AddOutputLine("src/main.c: In function 'main':", false);
  workspace.DM_AddOutputLine("gcc W: [\"src/main.c\" 6/10] unused 'x'", false);
  messages.AddMessage("[Warning]", "W: unused 'x'", "gcc", "/p/src/main.c", "", "X=9|Y=5", 72, false, "", "");
  report.Update();
  workspace.DM_AddOutputLine("ld E: [\"out/main.o\"] undefined reference to `mainx'", false);
  messages.AddMessage("[Error]", "E: undefined reference to `mainx'", "ld", "/p/out/main.o", "", "X=0|Y=0", 73, false,
                      "", "");
  workspace.DM_AddOutputLine("collect2: the linker gave up", false);
  // a message of the module's own, read from no line
  messages.AddMessage("[Error]", "Build Failed", "", "p.qprj", "", "", 73, false, "", "");
  workspace.DM_ClearOutputLines();
  workspace.DM_AddOutputLine("QuillmarkStatus: CC out/main.o\r\nsrc/main.c: In function 'main':\r\n", false);
  report.Finish();
  EXPECT_EQ(out.str(),
            "src/main.c: In function 'main':\n"
            "[Warning] gcc: /p/src/main.c:6:10: W: unused 'x'\n"
            "[Error] ld: /p/out/main.o:1:1: E: undefined reference to `mainx'\n"
            "collect2: the linker gave up\n"
            "[Error] p.qprj: Build Failed\n");
  EXPECT_EQ(report.OutputLinesShown(), 2u);
}

}  // namespace
