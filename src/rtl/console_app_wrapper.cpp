#include "rtl/console_app_wrapper.h"

#include <sched.h>

#include <memory>
#include <optional>

#include "classlib/classlib.h"
#include "classlib/sysutils.h"
#include "platform/process.h"
#include "rtl/console_output_splitter.h"

namespace rtl {

namespace {

// A command may come in double quotes (it may hold blanks); the program is what they enclose.
std::string UnquotedCommand(std::string command) {
  if (!command.empty() && command.front() == '"') command.erase(0, 1);
  if (!command.empty() && command.back() == '"') command.pop_back();
  return command;
}

// The first PATH entry of the block, its name compared with case ignored.
std::optional<std::string> BlockPath(const std::vector<std::string>& entries) {
  for (const auto& e : entries) {
    size_t eq = e.find('=');
    if (eq != std::string::npos && classlib::SameText(std::string_view(e).substr(0, eq), "PATH"))
      return e.substr(eq + 1);
  }
  return std::nullopt;
}

}  // namespace

std::string MakeEnvironmentBlock(const std::vector<std::string>& entries) {
  std::string block;
  for (const auto& e : entries) {
    if (e.empty()) continue;  // an empty entry would end the block
    block += e;
    block += '\0';
  }
  block += '\0';
  return block;
}

std::vector<std::string> SplitEnvironmentBlock(std::string_view block) {
  std::vector<std::string> entries;
  size_t start = 0;
  while (start < block.size()) {
    size_t end = block.find('\0', start);
    if (end == std::string_view::npos) end = block.size();
    if (end == start) break;  // the empty entry that ends the block
    entries.emplace_back(block.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

TConsoleAppWrapper::TConsoleAppWrapper(std::string command, std::string parameters, std::string environment,
                                       std::string currentDirectory, TLineEvent onNewLine, TLineEvent onLine,
                                       bool redirectAndWait, bool processMessages)
    : FCommand(std::move(command)),
      FParameters(std::move(parameters)),
      FEnvironment(std::move(environment)),
      FCurrentDirectory(std::move(currentDirectory)),
      FOnNewLine(std::move(onNewLine)),
      FOnLine(std::move(onLine)),
      FRedirectOutput(redirectAndWait),
      FWaitForExit(redirectAndWait),
      FProcessMessages(processMessages) {}

TConsoleAppWrapper::~TConsoleAppWrapper() { Terminate(); }

pid_t TConsoleAppWrapper::ProcessId() const { return FRunning && FProcess ? FProcess->Pid() : 0; }

void TConsoleAppWrapper::Pump() const {
  if (FProcessMessages)
    classlib::ProcessMessages();
  else
    sched_yield();
}

int32_t TConsoleAppWrapper::Run(int32_t timeout, bool resetTimeoutOnOutput) {
  if (FRunning || FInRun) return cNotStartedExitCode;

  platform::TSpawnOptions options;
  options.Program = UnquotedCommand(FCommand);
  options.Arguments = platform::SplitArguments(FParameters);
  if (!FEnvironment.empty()) {
    options.Environment = SplitEnvironmentBlock(FEnvironment);
    // The child's PATH governs where the tool is looked for.
    options.SearchPath = BlockPath(*options.Environment);
  }
  options.WorkingDirectory = FCurrentDirectory;
  options.CaptureOutput = FRedirectOutput;
  options.ParentDeathSignal = ParentDeathSignal;

  // Whatever way Run is left, no tool stays behind under this object: a live one is ended with its group.
  struct TRunScope {
    TConsoleAppWrapper& Self;
    std::unique_ptr<platform::TProcess> Process;
    ~TRunScope() {
      Self.FProcess = nullptr;
      Self.FRunning = false;
      Self.FInRun = false;
      Process.reset();
    }
  } scope{*this, nullptr};
  FInRun = true;
  FStopped = false;
  scope.Process = platform::TProcess::Spawn(options);
  platform::TProcess& process = *scope.Process;
  FProcess = &process;
  FRunning = true;

  if (!FWaitForExit) {
    process.Detach();
    return 0;
  }

  int64_t ticks = 0;
  TConsoleOutputSplitter splitter([this](const std::string& piece, bool newLine) {
    const TLineEvent& handler = newLine ? FOnNewLine : FOnLine;
    if (handler) handler(piece);
    Pump();
  });
  auto readAvailable = [&] {
    char buffer[TConsoleOutputSplitter::cMaxPiece];
    while (size_t n = process.ReadOutput(buffer, sizeof buffer)) {
      if (resetTimeoutOnOutput) ticks = 0;
      splitter.Feed(std::string_view(buffer, n));
    }
  };

  bool timedOut = false;
  while (!process.WaitForEnd(cPollMs)) {
    Pump();
    readAvailable();
    ++ticks;
    // 64-bit: the no-time-out value times 1000 does not fit 32 bits.
    if (ticks * cPollMs > static_cast<int64_t>(timeout) * 1000) {
      timedOut = true;
      break;
    }
  }
  if (timedOut) process.Stop(cTerminateGraceMs);
  readAvailable();
  int32_t exitCode = process.ExitCode();
  splitter.Finish();
  if (timedOut) return cTimedOutExitCode;
  if (FStopped) return cStoppedExitCode;
  return exitCode;
}

void TConsoleAppWrapper::Terminate() { StopTool(cTerminateGraceMs); }

void TConsoleAppWrapper::Close(int milliseconds) { StopTool(milliseconds); }

void TConsoleAppWrapper::StopTool(int graceMs) {
  if (!FRunning) return;
  if (FProcess) {
    if (!FProcess->HasEnded()) FStopped = true;
    FProcess->Stop(graceMs);
  }
  FRunning = false;
}

}  // namespace rtl
