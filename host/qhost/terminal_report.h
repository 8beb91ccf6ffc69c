#pragma once
// What qhost shows of a running command on the terminal: the host's progress display (a bar redrawn in
// place when standard output is a terminal, a line per change otherwise), the build stage the module
// reports, every row added to the host's messages panel with its class, source, file, line and column (a row
// that a message replaced too), and, when asked, the lines of the host's output panel, rows and lines in
// the order they came whenever the report is refreshed. In a log
// (not a terminal) a progress of 0% is not shown: it says nothing, and a build that did nothing would end
// on it.

#include <ostream>
#include <string>
#include <vector>

#include "host/stub/host.h"

namespace qhost {

// How the makefile's stage-status lines begin: they tell the host which step starts, and are not shown.
inline constexpr char cStageStatusPrefix[] = "QuillmarkStatus: ";

// A row of the messages panel as one line: "<class> <source>: <file>:<line>:<column>: <text>"; the source
// is left out when empty, line and column when the row points at no place in the file.
std::string MessageLine(const host::TMessageRow& row);

class TTerminalReport {
 public:
  TTerminalReport(host::THost& host, std::ostream& out, bool terminal);

  // The output panel's lines are shown too: what a dry run lists, what the tools of a build say. A line that
  // a message row was read from is shown as that row only; stage-status lines and the output given again
  // whole at a build's end are not shown.
  bool ShowOutput = false;

  // The stage a build listener was told of.
  void SetStage(const std::string& stage);
  // Shows what changed since the last call.
  void Update();
  // Shows what is left and takes the bar off the screen. A note, when given, stands before the last row
  // not shown yet (a command's result, which the module gives last), or last when every row was shown.
  void Finish(const std::string& noteBeforeResult = {});

  // The output panel's lines shown that were not blank (ShowOutput).
  size_t OutputLinesShown() const { return FOutputLinesShown; }
  // The stages build listeners were told of, and the make tool's status texts, which stand for stages
  // where the makefile reports none (a person's own makefile), those not shown yet included.
  size_t StagesSeen() const;
  // The rows shown of the classes [Error] and [Fatal Error].
  size_t ErrorRowsShown() const { return FErrorRowsShown; }

 private:
  void ClearBar();
  void DrawBar();
  void WriteStages();
  void ShowProgress();
  // Update, holding back the last `held` rows not shown yet and the output that came after them.
  void ShowUpTo(size_t held);

  host::THost& FHost;
  std::ostream& FOut;
  bool FTerminal;
  size_t FRowsShown = 0;      // of the messages panel's rows as they were added
  uint64_t FOutputShown = 0;  // of the output panel's lines as they were given
  size_t FOutputLinesShown = 0;
  size_t FBlankLinesHeld = 0;  // blank output lines not shown yet
  size_t FStagesSeen = 0;
  size_t FErrorRowsShown = 0;
  size_t FCallsSeen = 0;
  bool FProgressShown = false;
  int FPercent = 0;
  int FPercentShown = -1;
  std::string FCaption, FStatus, FStage, FStageShown;
  std::vector<std::string> FPendingStages;  // stages not written yet (not on a terminal)
  bool FBarOnScreen = false;
};

}  // namespace qhost
