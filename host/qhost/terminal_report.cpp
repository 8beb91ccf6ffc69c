#include "host/qhost/terminal_report.h"

#include "host/qhost/terminal_text.h"
#include "rtl/parameter_list.h"

namespace qhost {

namespace {

constexpr int cBarWidth = 30;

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

// What tells a row from the message that replaces it.
std::string RowKey(const host::TMessageRow& row) { return row.Class + '\n' + row.Text; }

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
  for (const auto& row : host.Workspace().Messages().Rows()) FRowsShown.push_back(RowKey(row));
  FOutputShown = host.Workspace().OutputLines().size();
  FCallsSeen = host.Client().GUIManager().Calls().size();
}

void TTerminalReport::SetStage(const std::string& stage) {
  FStage = stage;
  ++FStagesSeen;
  // Stages of a parallel build arrive several between two updates: a log shows every one of them.
  if (!FTerminal) FPendingStages.push_back(stage);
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

void TTerminalReport::Update() {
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
    } else if (call.Code > 0) {
      FStatus = call.Text;
    }
  }

  const auto& output = FHost.Workspace().OutputLines();
  if (output.size() < FOutputShown) FOutputShown = 0;  // the panel was cleared
  if (ShowOutput && FOutputShown < output.size()) {
    for (; FOutputShown < output.size(); ++FOutputShown) {
      const std::string& line = output[FOutputShown];
      const bool blank = line.find_first_not_of(" \t\r\n") == std::string::npos;
      // A blank last line may still be filled (a tool's line comes in pieces); the make tool's output ends with
      // one, which is never shown.
      if (blank && FOutputShown + 1 == output.size()) break;
      ClearBar();
      FOut << line << "\n";
      if (!blank) ++FOutputLinesShown;
    }
  }

  const auto& rows = FHost.Workspace().Messages().Rows();
  if (rows.size() < FRowsShown.size()) FRowsShown.clear();  // the panel was cleared
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string key = RowKey(rows[i]);
    if (i < FRowsShown.size() && FRowsShown[i] == key) continue;
    ClearBar();
    FOut << MessageLine(rows[i]) << "\n";
    if (i < FRowsShown.size())
      FRowsShown[i] = std::move(key);  // a message that replaced the row
    else
      FRowsShown.push_back(std::move(key));
  }

  ShowProgress();
  if (FProgressShown) {
    if (FTerminal && FStage != FStageShown) DrawBar();
    WriteStages();
  }
  FStageShown = FStage;
  if (FTerminal && FProgressShown && !FBarOnScreen) DrawBar();
  FOut.flush();
}

void TTerminalReport::Finish() {
  Update();
  ClearBar();
  FOut.flush();
}

}  // namespace qhost
