#pragma once
// TConsoleAppWrapper runs one console tool as a child process, hands its output (standard output and
// standard error on one pipe) line by line to two handlers as it arrives, and keeps the host responsive
// meanwhile: it processes pending messages every 100 ms and after every line. It waits on the tool's
// output, the tool's end and the descriptors of the message sources at once, so output and messages for
// the sources (a stage message for the IPC server) are handled when they arrive, not at the next period.
//
// The child runs in a process group of its own, which stands for a job: Terminate and Close end the whole
// group, so a tool's own children go with it. The child's environment and working folder are built for
// it; this process's environment and current folder never change.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class TProcess;
}

namespace rtl {

class TConsoleAppWrapper {
 public:
  using TLineEvent = std::function<void(const std::string& line)>;

  static constexpr int32_t cNoTimeout = 2147483647;  // seconds: in effect no time-out
  static constexpr int32_t cTimedOutExitCode = 259;  // the result of a run that timed out
  // The result of a run that Terminate or Close stopped, whatever the tool answered (a stopped build
  // must never read as a success); the code a shell reports for a process ended by SIGTERM.
  static constexpr int32_t cStoppedExitCode = 143;
  // The result of Run while a run is already under way: nothing was started.
  static constexpr int32_t cNotStartedExitCode = -1;
  static constexpr int cPollMs = 100;
  // How often the tool's end is asked for where the kernel gives no descriptor to wait on.
  static constexpr int cNoEndDescriptorSliceMs = 10;
  static constexpr int cTerminateGraceMs = 100;  // between the request to end and the kill

  // environment: NAME=value entries, each ended by a zero character, the block ended by an empty entry;
  // empty: the child gets a copy of this process's environment. currentDirectory: empty for ours.
  // onNewLine receives pieces that start a new output line, onLine pieces that continue the current one.
  // redirectAndWait: capture the output and wait for the end (else Run starts the tool and returns 0).
  // processMessages: process pending messages while waiting (else just yield).
  TConsoleAppWrapper(std::string command, std::string parameters, std::string environment,
                     std::string currentDirectory, TLineEvent onNewLine, TLineEvent onLine,
                     bool redirectAndWait, bool processMessages);
  TConsoleAppWrapper(const TConsoleAppWrapper&) = delete;
  TConsoleAppWrapper& operator=(const TConsoleAppWrapper&) = delete;
  ~TConsoleAppWrapper();  // ends a tool that still runs

  // Runs the tool once. timeout in seconds; resetTimeoutOnOutput restarts the count when output arrives.
  // The result is the tool's exit code (128 + the signal when a signal ended it), cTimedOutExitCode,
  // cStoppedExitCode or cNotStartedExitCode. Raises EOSError when the tool cannot be started; a handler's
  // exception passes out after the tool's group has been ended.
  int32_t Run(int32_t timeout, bool resetTimeoutOnOutput);

  // Ends the tool and everything it started (request, a short grace, then kill).
  void Terminate();
  // Asks the tool to end, waits up to milliseconds for it, then ends what is left of its group.
  void Close(int milliseconds);

  // The period of pending-message processing and of the time-out count (tests lengthen it to show that
  // nothing else waits for it).
  void SetPollPeriod(int milliseconds) { FPollMs = milliseconds > 0 ? milliseconds : cPollMs; }

  bool Running() const { return FRunning; }
  pid_t ProcessId() const;  // 0 when no tool runs
  // Read by a handler: whether its piece was cut at the 257-character limit rather than ended by a line
  // end. The line goes on in the next piece, which comes through onNewLine all the same.
  bool LineGoesOn() const { return FLineGoesOn; }

  // Not 0: the tool gets this signal when the thread that ran it ends (set between construction and Run).
  int ParentDeathSignal = 0;
  // When set, the tool gets exactly these arguments and the parameter text is not split (values that hold
  // blanks or quotes reach it as they are).
  std::optional<std::vector<std::string>> Arguments;

 private:
  void Pump() const;
  void StopTool(int graceMs);

  std::string FCommand;
  std::string FParameters;
  std::string FEnvironment;
  std::string FCurrentDirectory;
  TLineEvent FOnNewLine;
  TLineEvent FOnLine;
  bool FRedirectOutput;
  bool FWaitForExit;
  bool FProcessMessages;
  int FPollMs = cPollMs;

  bool FRunning = false;
  bool FInRun = false;   // Run is on the stack (Running may already be cleared by Terminate)
  bool FStopped = false; // Terminate or Close ended a tool that was still running
  bool FLineGoesOn = false;  // of the piece being delivered
  platform::TProcess* FProcess = nullptr;
};

// The environment block of a list of NAME=value entries, and back.
std::string MakeEnvironmentBlock(const std::vector<std::string>& entries);
std::vector<std::string> SplitEnvironmentBlock(std::string_view block);

}  // namespace rtl
