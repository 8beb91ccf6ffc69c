#include "host/qhost/terminal_report.h"

#include <algorithm>

#include "host/qhost/terminal_text.h"
#include "rtl/parameter_list.h"

namespace qhost {

namespace {

constexpr int cBarWidth = 30;
// The status code of the make tool's status texts ("#...:TEXT" lines of its output).
constexpr int32_t cMakeToolStatus = 3;

// The place a cross-probe points at: its X and Y count from 0.
bool PlaceOf(const host::TMessageRow& row, int64_t& line, int64_t& column) {
  if (row.CallBackParameters.empty()) return false;
  rtl::TParameterList parameters;
  parameters.SetState_FromString(row.CallBackParameters);
  int32_t x = 0, y = 0;
  if (!parameters.GetState_ParameterAsInteger("X", x) || !parameters.GetState_ParameterAsInteger("Y", y))
    return false;
  line = int64_t{y} + 1;
  column = int64_t{x} + 1;
  return true;
}

// Whether a tool's output line is the one a message row was read from: "TOOL WORD: [place] TEXT" gives the
// row of the source TOOL and the text "WORD: TEXT". The row says what the line says, with the file's place.
bool RowReadFrom(const std::string& line, const host::TMessageRow& row) {
  if (row.Source.empty()) return false;
  size_t colon = row.Text.find(": ");
  if (colon == std::string::npos) return false;
  const std::string head = row.Source + " " + row.Text.substr(0, colon) + ":";
  const std::string_view text = std::string_view(row.Text).substr(colon + 2);
  return line.find(head) != std::string::npos && line.size() >= text.size() &&
         line.compare(line.size() - text.size(), text.size(), text) == 0;
}

// Output that is no tool's line: the stage-status lines the makefile echoes for the host (the step the make
// tool starts, which the stages show), and the whole output given again as one text when a build ends.
bool HostsOwnOutput(const std::string& line) {
  return line.rfind(cStageStatusPrefix, 0) == 0 || line.find('\n') != std::string::npos;
}

}  // namespace

std::string MessageLine(const host::TMessageRow& row) {
  std::string line = row.Class;
  if (!row.Source.empty()) line += " " + row.Source + ":";
  if (!row.Document.empty()) {
    line += " " + row.Document;
    int64_t lineNumber = 0, column = 0;
    if (PlaceOf(row, lineNumber, column)) line += ":" + std::to_string(lineNumber) + ":" + std::to_string(column);
    line += ":";
  }
  return line + " " + row.Text;
}

TTerminalReport::TTerminalReport(host::THost& host, std::ostream& out, bool terminal)
    : FHost(host), FOut(out), FTerminal(terminal) {
  FRowsShown = host.Workspace().Messages().Added().size();
  FOutputShown = host.Workspace().OutputLinesGiven();
  FCallsSeen = host.Client().GUIManager().Calls().size();
}

void TTerminalReport::SetStage(const std::string& stage) {
  FStage = stage;
  ++FStagesSeen;
  // Stages of a parallel build arrive several between two updates: a log shows every one of them.
  if (!FTerminal) FPendingStages.push_back(stage);
}

size_t TTerminalReport::StagesSeen() const {
  size_t seen = FStagesSeen;
  const auto& calls = FHost.Client().GUIManager().Calls();
  for (size_t i = std::min(FCallsSeen, calls.size()); i < calls.size(); ++i) seen += calls[i].Code == cMakeToolStatus;
  return seen;
}

void TTerminalReport::WriteStages() {
  for (const std::string& stage : FPendingStages)
    if (!stage.empty()) FOut << "  " << stage << "\n";
  FPendingStages.clear();
}

void TTerminalReport::ClearBar() {
  if (!FBarOnScreen) return;
  WriteControls(FOut, "\r\x1b[K");
  FBarOnScreen = false;
}

void TTerminalReport::DrawBar() {
  int filled = FPercentShown * cBarWidth / 100;
  std::string bar = "[" + std::string(static_cast<size_t>(filled), '#') +
                    std::string(static_cast<size_t>(cBarWidth - filled), '.') + "] ";
  std::string percent = std::to_string(FPercentShown);
  bar += std::string(3 - std::min<size_t>(3, percent.size()), ' ') + percent + "% " + FCaption;
  std::string detail = !FStage.empty() ? FStage : FStatus;
  if (!detail.empty()) bar += "  " + detail;
  // One line only: a bar that wraps could not be redrawn in place.
  if (bar.size() > 100) bar = bar.substr(0, 97) + "...";
  WriteControls(FOut, "\r\x1b[K");
  FOut << bar;
  FBarOnScreen = true;
}

void TTerminalReport::ShowProgress() {
  if (!FProgressShown || FPercent == FPercentShown) return;
  if (!FTerminal && FPercent == 0) return;
  FPercentShown = FPercent;
  if (FTerminal)
    DrawBar();
  else
    FOut << FCaption << " " << FPercentShown << "%\n";
}

void TTerminalReport::Update() { ShowUpTo(0); }

void TTerminalReport::ShowUpTo(size_t held) {
  // The status bar's calls in order: -5 begins the progress display, -7 moves it one per cent on, -6 ends
  // it; a positive code sets a status text.
  const auto& calls = FHost.Client().GUIManager().Calls();
  if (calls.size() < FCallsSeen) FCallsSeen = 0;
  for (; FCallsSeen < calls.size(); ++FCallsSeen) {
    const host::TStatusCall& call = calls[FCallsSeen];
    if (call.Code == -5) {
      FProgressShown = true;
      FCaption = call.Text;
      FPercent = 0;
      FPercentShown = -1;
    } else if (call.Code == -7) {
      if (FProgressShown && FPercent < 100) ++FPercent;
    } else if (call.Code == -6) {
      // a build quicker than one update ends its progress here: its stages come before the last percent
      WriteStages();
      ShowProgress();
      FProgressShown = false;
      ClearBar();
    } else if (call.Code == cMakeToolStatus) {
      SetStage(call.Text);
    } else if (call.Code > 0) {
      FStatus = call.Text;
    }
  }

  // Both panels as a log, in the order they were given their lines and rows, however often this is called:
  // every row (one that a later one replaced too), after the output lines that came before it.
  const host::TWorkspace& workspace = FHost.Workspace();
  // Lines that a clearing took away before they were shown are shown all the same: a build clears the panel
  // when it ends, right after the last step's tool said why it failed.
  const auto& output = workspace.OutputLog();
  auto showOutputUpTo = [&](uint64_t given) {
    if (!ShowOutput) {
      FOutputShown = std::max(FOutputShown, given);
      return;
    }
    for (; FOutputShown < given; ++FOutputShown) {
      const std::string& line = output[FOutputShown];
      if (HostsOwnOutput(line)) continue;
      // Blank lines are shown only between lines that say something: the make tool's output ends with one.
      if (line.find_first_not_of(" \t\r\n") == std::string::npos) {
        ++FBlankLinesHeld;
        continue;
      }
      ClearBar();
      for (; FBlankLinesHeld > 0; --FBlankLinesHeld) FOut << "\n";
      FOut << line << "\n";
      ++FOutputLinesShown;
    }
  };
  const auto& rows = FHost.Workspace().Messages().Added();
  const size_t rowsToShow = rows.size() - std::min(held, rows.size() - std::min(FRowsShown, rows.size()));
  for (; FRowsShown < rowsToShow; ++FRowsShown) {
    const uint64_t before = std::min(rows[FRowsShown].OutputLinesBefore, workspace.OutputLinesGiven());
    // the line the row was read from is shown as the row
    if (ShowOutput && before > FOutputShown && RowReadFrom(output[before - 1], rows[FRowsShown])) {
      showOutputUpTo(before - 1);
      FOutputShown = before;
    }
    showOutputUpTo(before);
    ClearBar();
    FOut << MessageLine(rows[FRowsShown]) << "\n";
    if (rows[FRowsShown].Class == "[Error]" || rows[FRowsShown].Class == "[Fatal Error]") ++FErrorRowsShown;
  }
  showOutputUpTo(rowsToShow < rows.size() ? std::min(rows[rowsToShow].OutputLinesBefore, workspace.OutputLinesGiven())
                                          : workspace.OutputLinesGiven());

  ShowProgress();
  if (FProgressShown) {
    if (FTerminal && FStage != FStageShown) DrawBar();
    WriteStages();
  }
  FStageShown = FStage;
  if (FTerminal && FProgressShown && !FBarOnScreen) DrawBar();
  FOut.flush();
}

void TTerminalReport::Finish(const std::string& noteBeforeResult) {
  if (!noteBeforeResult.empty()) {
    ShowUpTo(1);
    ClearBar();
    FOut << noteBeforeResult << "\n";
  }
  Update();
  ClearBar();
  FOut.flush();
}

}  // namespace qhost
