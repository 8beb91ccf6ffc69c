#include "rtl/console_app_wrapper.h"

#include <poll.h>
#include <sched.h>

#include <chrono>
#include <memory>
#include <optional>

#include "classlib/classlib.h"
#include "classlib/message_sources.h"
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
  options.Arguments = Arguments ? *Arguments : platform::SplitArguments(FParameters);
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
  TConsoleOutputSplitter splitter([this](const std::string& piece, bool newLine, bool cut) {
    const TLineEvent& handler = newLine ? FOnNewLine : FOnLine;
    FLineGoesOn = cut;
    if (handler) handler(piece);
    FLineGoesOn = false;
    Pump();
  });
  auto readAvailable = [&] {
    char buffer[TConsoleOutputSplitter::cMaxPiece];
    while (size_t n = process.ReadOutput(buffer, sizeof buffer)) {
      if (resetTimeoutOnOutput) ticks = 0;
      splitter.Feed(std::string_view(buffer, n));
    }
  };

  // One poll waits for whatever comes first: output, the tool's end, a message for one of the sources, or
  // the end of the period. Each period still processes pending messages (the host's own events and a stop
  // request), but nothing that arrives waits for it.
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::milliseconds(FPollMs);
  auto nextTick = Clock::now() + period;
  std::vector<pollfd> waitFor;
  std::vector<int> sourceDescriptors;
  bool timedOut = false;
  while (!process.HasEnded()) {
    waitFor.clear();
    int output = process.OutputDescriptor();
    if (output >= 0) waitFor.push_back({output, POLLIN, 0});
    int end = process.EndDescriptor();
    if (end >= 0) waitFor.push_back({end, POLLIN, 0});
    size_t firstSource = waitFor.size();
    if (FProcessMessages) {
      sourceDescriptors.clear();
      classlib::MessageSourceDescriptors(sourceDescriptors);
      for (int d : sourceDescriptors) waitFor.push_back({d, POLLIN, 0});
    }
    // Rounded up, so the last fraction of a millisecond is slept rather than spun.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(nextTick - Clock::now()).count();
    if (left < 0) left = 0;
    // Without an end descriptor the end is only seen by asking: ask often.
    if (end < 0 && left > cNoEndDescriptorSliceMs) left = cNoEndDescriptorSliceMs;
    int ready = ::poll(waitFor.data(), waitFor.size(), static_cast<int>(left));
    if (ready > 0) {
      // Output first: what the tool wrote before it sent a message is delivered before the message.
      if (output >= 0 && waitFor[0].revents) readAvailable();
      bool sourceReady = false;
      for (size_t i = firstSource; i < waitFor.size(); ++i) sourceReady = sourceReady || waitFor[i].revents;
      if (sourceReady) classlib::ProcessMessageSources();
    }
    if (Clock::now() < nextTick) continue;
    nextTick = Clock::now() + period;
    Pump();
    readAvailable();
    ++ticks;
    // 64-bit: the no-time-out value times 1000 does not fit 32 bits.
    if (ticks * FPollMs > static_cast<int64_t>(timeout) * 1000) {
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
