#pragma once
// TExecutor runs the toolchain's make tool for one project: it writes the make-option file, starts the tool
// through the console runner with the progress prefix in the tool's environment, drives the host's
// progress display and status bar from the tool's "#" lines, copies the other output to the host's output
// panel, posts the lines that read as diagnostics to the host's messages panel, and keeps the whole output
// as the project's ".err" file beside the makefile; each of these takes a line whole, the runner's pieces
// of a long line joined first. Success is the tool's exit code 0 and no stop.
//
// Everything runs on the host's main thread: while the tool runs, the runner's wait processes the host's
// pending messages, so the host may call Stop in the meantime.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "classlib/interfaces.h"
#include "classlib/object.h"
#include "classlib/string_list.h"
#include "rtl/workspace_interfaces.h"

namespace rtl {
class TConsoleAppWrapper;
}

namespace toolchain {

class TProject;

// The environment variable that tells the make tool how to begin its progress lines, and the prefix.
inline constexpr char cProgressPrefixVariable[] = "VXQ_PROGRESS_PFX";
inline constexpr char cProgressPrefix[] = "#";
// The make tool, as it names itself in its messages; its program is this name with ".exe".
inline constexpr char cMakeToolName[] = "zvt";

// One tool line read as a diagnostic.
struct TToolDiagnostic {
  std::string Tool;      // the tool's name, the message's source
  std::string Word;      // the message word, e.g. a severity letter and a number
  int32_t Kind = 2;      // 0 information, 1 warning, 2 error, 3 fatal error
  std::string File;      // the file the message points to
  int64_t Line = 1;      // 1 when the line gives none
  int64_t Column = 1;
  std::string Text;      // the word, ": " and the tool's text
};

class TExecutor : public classlib::TObject {
  QL_DECLARE_CLASS(TExecutor)
 public:
  static constexpr int cStopWaitMs = 3000;  // how long a stopped tool may take to end before it is killed
  // The longest output line taken whole: the runner delivers a long line in pieces, which are joined before
  // the line is shown, kept and read as a diagnostic. As long as a command line the system can run (2 MiB of
  // arguments and environment); a tool that writes more without a line end has it cut there, so that no
  // output holds more than this in one line.
  static constexpr size_t cMaxLineBytes = size_t{2} << 20;

  explicit TExecutor(TProject* project);
  ~TExecutor() override;  // ends a tool that still runs

  // The output panel keeps the lines as they came instead of the ".err" text (the dry run's executor).
  bool NoEcho = false;
  // The socket name of the manager's stage server, handed to the make tool (and so to the stage-message
  // client) so that two builds at once each report to their own manager; empty: none.
  std::string StageServer;

  bool Build();
  bool Rebuild();
  bool Compile(const std::string& target);
  // Deletes the target first (only a file inside the project folder), then makes it.
  bool Recompile(const std::string& target);
  bool DryRun();

  // One run of the make tool; true when it ended with exit code 0 and was not stopped. Raises when the tool
  // cannot be started. A run asked for while one is under way is refused (false) and starts nothing.
  virtual bool Run(const std::string& caption, const std::string& makeTool, const std::string& parameters);
  // Asks a running tool to end (it and what it started), killing it when it has not ended in cStopWaitMs.
  void Stop();
  bool Running() const;

  // The make tool: "zvt.exe" from the project's binary folders, else in the product's bin folder.
  std::string MakeToolPath() const;
  // The diagnostic a tool line stands for; nullopt for a line of any other form.
  std::optional<TToolDiagnostic> ParseDiagnostic(const std::string& line) const;

 private:
  std::string OptionFileArgument() const;
  std::string NoDialogSuffix() const;
  void DeleteTargetInProject(const std::string& target) const;
  // The runner's pieces: those of one line are joined until the line is whole, then it is taken. cut: the
  // piece ended at the runner's length limit, its line goes on in the next.
  void OnPiece(const std::string& piece, bool newLine, bool cut);
  // A whole line of output: a progress line, or one for the panel, the log and the diagnostics.
  void OnNewLine(const std::string& line);
  // A piece that rewrites the line before it (a lone carriage return ended that one).
  void OnContinuation(const std::string& piece);
  // The make tool's report of the stop it was sent ("zvt F3: Stopped (SIGTERM)"), as the person's request,
  // which is information ("zvt I3: Stopped at your request"); any other line as it is.
  std::string StopSaidAsRequested(const std::string& line) const;
  void OnProgressLine(const std::string& line);
  void PostDiagnostic(const TToolDiagnostic& diagnostic);
  // A message of the run itself (kind as a diagnostic's) for the project's output.
  void PostRunMessage(int32_t kind, const std::string& text);
  // A file a tool line names, as a full path: relative to the project folder.
  std::string InProject(const std::string& name) const;
  // The project's source that an object file (a full path) is made from; any other file as it is.
  std::string SourceOfObject(const std::string& file) const;
  void EchoOutputFile(const std::string& fileName);

  TProject* FProject;  // not owned
  std::unique_ptr<rtl::TConsoleAppWrapper> FRunner;  // while a run lasts
  std::unique_ptr<classlib::TStringList> FOutput;    // the output lines of the run
  std::string FLine;          // the pieces of a line not yet whole
  bool FLineOpen = false;     // FLine waits for the rest of its line
  classlib::IPtr<rtl::IWorkspace> FWorkspace;        // the host's workspace during a run; nil without one
  int32_t FStepCounter = 0;
  int32_t FLastPercent = 0;
  bool FInRun = false;
  bool FStopped = false;
  // Full paths of the project's object files and the sources they are made from, known at the first
  // diagnostic that names an object.
  mutable std::optional<std::unordered_map<std::string, std::string>> FSourcesOfObjects;
};

// Whether the device-chain workbench's flow runner reports a flow running (False without a workbench or
// runner): a build's diagnostics then leave the messages view down.
bool FlowRunning();

}  // namespace toolchain
