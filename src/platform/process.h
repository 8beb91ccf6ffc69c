#pragma once
// Child processes started without a shell. Each child gets a process group of its own, so that stopping it
// reaches everything it started; its environment and working folder are built for it alone (this process's
// own environment and current folder are never touched); its standard output and standard error can share
// one pipe that is read without blocking.

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Splits parameter text into arguments by the Windows command-line rules: blanks (space, tab) separate;
// double quotes group and may sit inside an argument ("a"b is ab); inside quotes "" is one quote;
// backslashes are literal except before a quote: 2n of them give n backslashes and the quote acts,
// 2n+1 give n backslashes and a literal quote. Nothing else is special: $ ; | & ` < > stay as written,
// because no shell ever sees the text.
std::vector<std::string> SplitArguments(std::string_view text);
// The same arguments, each with the piece of text it was read from (a view into text).
struct TWrittenArgument {
  std::string Argument;
  std::string_view Written;
};
std::vector<TWrittenArgument> SplitWrittenArguments(std::string_view text);

// An argument as a POSIX shell reads it back as one word, so that a person can copy a command: a word of
// letters, digits and _ - . , / : = @ % + stands bare; anything else goes in single quotes (a single quote
// as '\''); a word holding a control character is written $'...' with that character escaped, so that
// showing it cannot move the terminal's cursor.
std::string ShellQuote(std::string_view argument);
// The arguments shell-quoted, separated by blanks.
std::string ShellCommandLine(const std::vector<std::string>& arguments);

// A whole command line: the first item is the program name (a quoted name runs to the next quote, an
// unquoted one to the next blank, backslashes literal), the rest as SplitArguments.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// A copy of this process's environment as NAME=value entries.
std::vector<std::string> CurrentEnvironment();
// The value of NAME in an entry list (name compared exactly); nullopt when absent.
std::optional<std::string> EnvironmentValue(const std::vector<std::string>& env, std::string_view name);
// Sets NAME in an entry list, replacing an existing entry of that name.
void SetEnvironmentValue(std::vector<std::string>& env, std::string_view name, std::string_view value);

// Where a program would be started from. A name with a folder part ("/" or "\") is taken as it stands,
// made absolute against the current folder; a bare name is looked up in the folders of searchPath
// (colon-separated; empty items are skipped, the current folder is not tried). A name ending in ".exe"
// is also tried without it. Empty when no executable file is found.
std::string FindProgram(std::string_view program, std::string_view searchPath);

struct TSpawnOptions {
  std::string Program;                                  // as FindProgram takes it
  std::vector<std::string> Arguments;                   // argv[1...]; argv[0] is Program
  std::optional<std::vector<std::string>> Environment;  // NAME=value entries; none: a copy of ours
  std::optional<std::string> SearchPath;                // where a bare name is looked up; none: the PATH
                                                        // of the child's environment
  std::string WorkingDirectory;                         // empty: ours
  // Standard output and standard error on one pipe that ReadOutput reads; standard input from /dev/null
  // (a child in a group of its own must never read the terminal: it would be stopped).
  bool CaptureOutput = false;
  // Not 0: the child gets this signal when the thread that started it ends, however it ends (a tool
  // must not outlive the host that waits for it).
  int ParentDeathSignal = 0;
};

class TProcess {
 public:
  // Starts the child in a new process group with default signal handling. Raises EOSError naming the
  // program when it cannot be found or started.
  static std::unique_ptr<TProcess> Spawn(const TSpawnOptions& options);

  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;
  // A child still running is stopped (its whole group) and reaped; a detached one is left alone.
  ~TProcess();

  pid_t Pid() const { return FPid; }

  // Up to count bytes of what the pipe holds now; 0 when nothing is there yet or the output has ended.
  size_t ReadOutput(char* buffer, size_t count);
  bool OutputEnded() const { return FOutput < 0; }
  // For a caller that waits on several things at once: readable when output (or its end) is there; -1
  // once the output has ended or when it is not captured.
  int OutputDescriptor() const { return FOutput; }
  // Readable once the child has ended; -1 where the kernel offers no such descriptor (then ask HasEnded).
  int EndDescriptor() const { return FPidFd; }
  void CloseOutput();

  // Whether the child has ended, without blocking and without reaping it (its group stays addressable).
  bool HasEnded();
  // Waits up to timeoutMs for the child to end; true when it has.
  bool WaitForEnd(int timeoutMs);
  // After the end: the exit status, or 128 + the signal that ended it; -1 when it is unknown (somebody
  // else reaped the child).
  int ExitCode() const { return FExitCode; }

  // Sends a signal to every process of the child's group (nothing once the child is reaped).
  void SignalGroup(int signal);
  // Asks the group to end (SIGTERM), waits up to graceMs for the child, then kills what is left of the
  // group (SIGKILL) and reaps the child. Nothing when already reaped.
  void Stop(int graceMs);
  // Collects the child once it has ended (blocks until then).
  void Reap();
  // Lets the child run on by itself; it is reaped in the background once it ends.
  void Detach();

 private:
  TProcess() = default;
  void SetStatus(int waitStatus);

  pid_t FPid = -1;
  int FOutput = -1;  // read end of the output pipe
  int FPidFd = -1;   // -1 where the kernel offers none: waiting then polls
  bool FEnded = false;
  bool FReaped = false;
  bool FDetached = false;
  int FExitCode = -1;
};

// Ends every child that is waited for (started by Spawn and neither reaped nor let go) with its whole group,
// from any thread: SIGTERM, up to graceMs for the children to end, then SIGKILL. The children stay to be
// reaped by their owners. It runs by itself when the process exits, so that no tool outlives it.
void EndChildren(int graceMs);

// Ends this process by signal, as if its default action had run (a parent sees the signal, not an exit
// code), whatever handling or blocking this thread had for it. The children waited for end first, with
// their groups (EndChildren).
[[noreturn]] void EndBySignal(int signal);

}  // namespace platform
