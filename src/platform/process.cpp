#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

#include "classlib/exception.h"

extern char** environ;

namespace platform {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads one argument by the argument rules from text[i...]; i ends behind it.
std::string ReadArgument(std::string_view text, size_t& i) {
  std::string arg;
  bool quoted = false;
  while (i < text.size()) {
    // The characters that are themselves, taken in one piece: a make tool splits every command it runs, and a
    // link's holds thousands of names.
    size_t plain = i;
    while (plain < text.size() && text[plain] != '\\' && text[plain] != '"' && (quoted || !IsBlank(text[plain])))
      ++plain;
    if (plain != i) {
      arg.append(text.data() + i, plain - i);
      i = plain;
      continue;
    }
    char c = text[i];
    if (!quoted && IsBlank(c)) break;
    if (c == '\\') {
      size_t n = 0;
      while (i < text.size() && text[i] == '\\') {
        ++n;
        ++i;
      }
      if (i < text.size() && text[i] == '"') {
        arg.append(n / 2, '\\');
        if (n % 2 == 1) {
          arg += '"';
          ++i;
        }
        // With an even count the quote is handled by the next round.
      } else {
        arg.append(n, '\\');
      }
      continue;
    }
    if (c == '"') {
      if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
        arg += '"';  // "" inside quotes: one quote, still quoted
        i += 2;
        continue;
      }
      quoted = !quoted;
      ++i;
      continue;
    }
    arg += c;
    ++i;
  }
  return arg;
}

void SkipBlanks(std::string_view text, size_t& i) {
  while (i < text.size() && IsBlank(text[i])) ++i;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A candidate path, or the same without a trailing ".exe" (programs carry no suffix here).
std::string ExecutableVariant(const std::string& path) {
  if (IsExecutableFile(path)) return path;
  if (path.size() > 4) {
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail == ".exe") {
      std::string bare = path.substr(0, path.size() - 4);
      if (IsExecutableFile(bare)) return bare;
    }
  }
  return {};
}

std::string CurrentFolder() {
  std::string buf(4096, '\0');
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buf.resize(buf.size() * 2);
  }
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

int ExitCodeFromStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Children that were let go: collected whenever a child is started or let go, so none stays a zombie.
std::mutex& DetachedLock() {
  static std::mutex m;
  return m;
}
std::vector<pid_t>& DetachedChildren() {
  static std::vector<pid_t> list;
  return list;
}
void ReapDetached() {
  std::lock_guard<std::mutex> lock(DetachedLock());
  auto& list = DetachedChildren();
  for (size_t i = 0; i < list.size();) {
    int status = 0;
    pid_t r = ::waitpid(list[i], &status, WNOHANG);
    if (r == list[i] || (r < 0 && errno == ECHILD))
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
}

// The children that are waited for (started, neither reaped nor let go), kept without a lock so that a
// thread ending the process reaches them whatever the others hold. A slot holds a child's pid, which is
// also its group's id, 0 when free.
constexpr size_t kLiveSlots = 256;
std::atomic<pid_t> gLiveChildren[kLiveSlots];

void EndLiveChildrenAtExit() { EndChildren(100); }

void AddLiveChild(pid_t pid) {
  // Whatever way the process exits (exit() from a message box in test mode included), its tools go too.
  static const bool atExit = std::atexit(EndLiveChildrenAtExit) == 0;
  (void)atExit;
  for (auto& slot : gLiveChildren) {
    pid_t none = 0;
    if (slot.compare_exchange_strong(none, pid)) return;
  }
  // More tools than slots at once: those beyond still die by their death signal, where they have one.
}

void RemoveLiveChild(pid_t pid) {
  for (auto& slot : gLiveChildren) {
    pid_t held = pid;
    if (slot.compare_exchange_strong(held, 0)) return;
  }
}

struct TSpawnResources {
  posix_spawn_file_actions_t Actions;
  posix_spawnattr_t Attr;
  int Pipe[2] = {-1, -1};
  TSpawnResources() {
    posix_spawn_file_actions_init(&Actions);
    posix_spawnattr_init(&Attr);
  }
  ~TSpawnResources() {
    posix_spawn_file_actions_destroy(&Actions);
    posix_spawnattr_destroy(&Attr);
    for (int fd : Pipe)
      if (fd >= 0) ::close(fd);
  }
};

[[noreturn]] void RaiseSpawnError(const std::string& program, int error) {
  throw classlib::EOSError(
      "Cannot run \"" + program + "\". System Error.  Code: " + std::to_string(error) + ".\n" + std::strerror(error),
      error);
}

// What the child of ForkWithDeathSignal is given; it shares our memory until it runs the program, and
// leaves in Error the errno of the step that failed.
struct TDeathSignalChild {
  const char* Path;
  char* const* Argv;
  char* const* Envp;
  const char* WorkingDirectory;  // nullptr: ours
  int OutputPipe;
  int DeathSignal;
  pid_t Parent;
  int Error;
};

int RunDeathSignalChild(void* argument) {
  auto& c = *static_cast<TDeathSignalChild*>(argument);
  auto fail = [&c](int error) {
    c.Error = error;
    ::_exit(127);
  };
  ::setpgid(0, 0);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s)
    if (s != SIGKILL && s != SIGSTOP) ::sigaction(s, &dfl, nullptr);
  if (::prctl(PR_SET_PDEATHSIG, c.DeathSignal) != 0) fail(errno);
  // The parent may have gone before the request was in place.
  if (::getppid() != c.Parent) ::_exit(128 + c.DeathSignal);
  if (c.WorkingDirectory && ::chdir(c.WorkingDirectory) != 0) fail(errno);
  if (c.OutputPipe >= 0) {
    int in = ::open("/dev/null", O_RDONLY);
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(c.OutputPipe, 1) < 0 || ::dup2(c.OutputPipe, 2) < 0) fail(errno);
    if (in > 2) ::close(in);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(c.Path, c.Argv, c.Envp);
  fail(errno);
  return 127;
}

// What posix_spawn does for Spawn, with one step it cannot take: the child asks the kernel for deathSignal
// when this thread ends, so that it does not outlive us (kill -9 included). As posix_spawn does, the child
// runs on a stack of its own in our memory and we wait until it runs the program: a copy of a host's
// address space (a fork) would cost more than the rest of a start. Between the start and the program the
// child calls only what is safe there. Returns the child's pid, or the errno of what failed (the child is
// then collected) as a negative number.
pid_t ForkWithDeathSignal(const std::string& path, char* const* argv, char* const* envp,
                          const std::string& workingDirectory, int outputPipe, int deathSignal) {
  constexpr size_t kStackSize = 256 * 1024;
  void* stack = ::mmap(nullptr, kStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return -errno;
  TDeathSignalChild child{path.c_str(), argv, envp, workingDirectory.empty() ? nullptr : workingDirectory.c_str(),
                          outputPipe, deathSignal, ::getpid(), 0};
  // Nothing is delivered to the child before it has put back the default handling of every signal.
  sigset_t all, saved;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &saved);
  // The stack grows down: the child starts at its top.
  pid_t pid = ::clone(RunDeathSignalChild, static_cast<char*>(stack) + kStackSize, CLONE_VM | CLONE_VFORK | SIGCHLD,
                      &child);
  int cloneError = errno;
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  ::munmap(stack, kStackSize);
  if (pid < 0) return -cloneError;
  if (child.Error == 0) return pid;  // the program runs
  int ignored = 0;
  while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
  }
  return -child.Error;
}

}  // namespace

std::vector<std::string> SplitArguments(std::string_view text) {
  std::vector<std::string> args;
  size_t i = 0;
  SkipBlanks(text, i);
  while (i < text.size()) {
    args.push_back(ReadArgument(text, i));
    SkipBlanks(text, i);
  }
  return args;
}

std::vector<TWrittenArgument> SplitWrittenArguments(std::string_view text) {
  std::vector<TWrittenArgument> args;
  size_t i = 0;
  SkipBlanks(text, i);
  while (i < text.size()) {
    const size_t from = i;
    std::string argument = ReadArgument(text, i);
    args.push_back({std::move(argument), text.substr(from, i - from)});
    SkipBlanks(text, i);
  }
  return args;
}

std::string ShellQuote(std::string_view argument) {
  auto bare = [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c && std::strchr("_-.,/:=@%+", c));
  };
  if (!argument.empty() && std::all_of(argument.begin(), argument.end(), bare)) return std::string(argument);
  bool control = std::any_of(argument.begin(), argument.end(), [](unsigned char c) { return c < 32 || c == 127; });
  if (!control) {
    std::string quoted = "'";
    for (char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }
  std::string quoted = "$'";
  for (unsigned char c : argument) {
    if (c == '\\' || c == '\'') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < 32 || c == 127) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      quoted += hex;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "'";
}

std::string ShellCommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const auto& a : arguments) {
    if (!line.empty()) line += ' ';
    line += ShellQuote(a);
  }
  return line;
}

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  std::vector<std::string> items;
  size_t i = 0;
  SkipBlanks(commandLine, i);
  if (i >= commandLine.size()) return items;
  std::string program;
  if (commandLine[i] == '"') {
    ++i;
    while (i < commandLine.size() && commandLine[i] != '"') program += commandLine[i++];
    if (i < commandLine.size()) ++i;  // the closing quote
  } else {
    while (i < commandLine.size() && !IsBlank(commandLine[i])) program += commandLine[i++];
  }
  items.push_back(std::move(program));
  auto rest = SplitArguments(commandLine.substr(i));
  items.insert(items.end(), rest.begin(), rest.end());
  return items;
}

std::vector<std::string> CurrentEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  return env;
}

std::optional<std::string> EnvironmentValue(const std::vector<std::string>& env, std::string_view name) {
  for (const auto& entry : env)
    if (entry.size() > name.size() && entry[name.size()] == '=' && entry.compare(0, name.size(), name) == 0)
      return entry.substr(name.size() + 1);
  return std::nullopt;
}

void SetEnvironmentValue(std::vector<std::string>& env, std::string_view name, std::string_view value) {
  std::string entry = std::string(name) + "=" + std::string(value);
  for (auto& e : env)
    if (e.size() > name.size() && e[name.size()] == '=' && e.compare(0, name.size(), name) == 0) {
      e = std::move(entry);
      return;
    }
  env.push_back(std::move(entry));
}

std::string FindProgram(std::string_view program, std::string_view searchPath) {
  if (program.empty()) return {};
  std::string name(program);
  if (name.find_first_of("/\\") != std::string::npos) {
    for (char& c : name)
      if (c == '\\') c = '/';
    if (name[0] != '/') {
      std::string cwd = CurrentFolder();
      if (cwd.empty()) return {};
      name = cwd + "/" + name;
    }
    return ExecutableVariant(name);
  }
  size_t start = 0;
  while (start <= searchPath.size()) {
    size_t end = searchPath.find(':', start);
    if (end == std::string_view::npos) end = searchPath.size();
    std::string_view folder = searchPath.substr(start, end - start);
    if (!folder.empty()) {
      std::string candidate(folder);
      if (candidate.back() != '/') candidate += '/';
      std::string found = ExecutableVariant(candidate + name);
      if (!found.empty()) return found;
    }
    start = end + 1;
  }
  return {};
}

std::unique_ptr<TProcess> TProcess::Spawn(const TSpawnOptions& options) {
  ReapDetached();
  // The environment given is used where it lies: a make tool starts a command for every target.
  std::vector<std::string> current;
  if (!options.Environment) current = CurrentEnvironment();
  const std::vector<std::string>& env = options.Environment ? *options.Environment : current;
  std::string searchPath;
  if (options.SearchPath)
    searchPath = *options.SearchPath;
  else if (auto path = EnvironmentValue(env, "PATH"))
    searchPath = *path;
  std::string path = FindProgram(options.Program, searchPath);
  if (path.empty()) RaiseSpawnError(options.Program, ENOENT);

  TSpawnResources res;
  if (!options.WorkingDirectory.empty()) {
    int rc = posix_spawn_file_actions_addchdir_np(&res.Actions, options.WorkingDirectory.c_str());
    if (rc != 0) RaiseSpawnError(options.Program, rc);
  }
  if (options.CaptureOutput) {
    if (::pipe2(res.Pipe, O_CLOEXEC) != 0) classlib::RaiseLastOSError();
    posix_spawn_file_actions_addopen(&res.Actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&res.Actions, res.Pipe[1], 1);
    posix_spawn_file_actions_adddup2(&res.Actions, res.Pipe[1], 2);
  }
  // A group of its own, default signal handling (whatever this process ignores) and nothing blocked.
  sigset_t all, none;
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  sigemptyset(&none);
  posix_spawnattr_setflags(&res.Attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&res.Attr, 0);
  posix_spawnattr_setsigdefault(&res.Attr, &all);
  posix_spawnattr_setsigmask(&res.Attr, &none);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(options.Program.c_str()));
  for (const auto& a : options.Arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  pid_t pid = -1;
  if (options.ParentDeathSignal > 0) {
    pid = ForkWithDeathSignal(path, argv.data(), envp.data(), options.WorkingDirectory,
                              options.CaptureOutput ? res.Pipe[1] : -1, options.ParentDeathSignal);
    if (pid < 0) RaiseSpawnError(options.Program, static_cast<int>(-pid));
  } else {
    int rc = posix_spawn(&pid, path.c_str(), &res.Actions, &res.Attr, argv.data(), envp.data());
    if (rc != 0) RaiseSpawnError(options.Program, rc);
  }

  std::unique_ptr<TProcess> p(new TProcess);
  p->FPid = pid;
  AddLiveChild(pid);
  if (options.CaptureOutput) {
    ::close(res.Pipe[1]);
    res.Pipe[1] = -1;
    p->FOutput = std::exchange(res.Pipe[0], -1);
    ::fcntl(p->FOutput, F_SETFL, ::fcntl(p->FOutput, F_GETFL) | O_NONBLOCK);
  }
  p->FPidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (p->FPidFd >= 0) ::fcntl(p->FPidFd, F_SETFD, FD_CLOEXEC);
  return p;
}

TProcess::~TProcess() {
  if (!FDetached && !FReaped) {
    if (HasEnded())
      Reap();
    else
      Stop(100);
  }
  CloseOutput();
  if (FPidFd >= 0) ::close(FPidFd);
}

size_t TProcess::ReadOutput(char* buffer, size_t count) {
  if (FOutput < 0 || count == 0) return 0;
  for (;;) {
    ssize_t n = ::read(FOutput, buffer, count);
    if (n > 0) return static_cast<size_t>(n);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    CloseOutput();  // end of output, or a pipe that cannot be read any more
    return 0;
  }
}

void TProcess::CloseOutput() {
  if (FOutput >= 0) ::close(FOutput);
  FOutput = -1;
}

void TProcess::SetStatus(int waitStatus) {
  FEnded = true;
  FExitCode = ExitCodeFromStatus(waitStatus);
}

bool TProcess::HasEnded() {
  if (FEnded || FReaped) return true;
  siginfo_t info{};
  int r;
  do {
    r = ::waitid(P_PID, static_cast<id_t>(FPid), &info, WEXITED | WNOHANG | WNOWAIT);
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    // Somebody else collected it (a process that ignores SIGCHLD): it has ended, its code is unknown.
    RemoveLiveChild(FPid);
    FEnded = FReaped = true;
    FExitCode = -1;
    return true;
  }
  if (info.si_pid != FPid) return false;
  FEnded = true;
  FExitCode = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
  return true;
}

bool TProcess::WaitForEnd(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  while (!HasEnded()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    if (FPidFd >= 0) {
      pollfd pfd{FPidFd, POLLIN, 0};
      ::poll(&pfd, 1, static_cast<int>(left));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(left < 5 ? left : 5));
    }
  }
  return true;
}

void TProcess::SignalGroup(int signal) {
  // Only while the child is not reaped: until then its id cannot name another group.
  if (FPid > 0 && !FReaped && !FDetached) ::kill(-FPid, signal);
}

void TProcess::Stop(int graceMs) {
  if (FReaped || FDetached) return;
  SignalGroup(SIGTERM);
  WaitForEnd(graceMs);
  SignalGroup(SIGKILL);
  Reap();
}

void TProcess::Reap() {
  if (FReaped || FDetached) return;
  // Out of the list before its pid can name another process.
  RemoveLiveChild(FPid);
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(FPid, &status, 0);
  } while (r < 0 && errno == EINTR);
  FReaped = true;
  if (r == FPid)
    SetStatus(status);
  else
    FEnded = true;  // collected elsewhere; the code stays as known
}

void TProcess::Detach() {
  if (FReaped || FDetached) return;
  FDetached = true;
  RemoveLiveChild(FPid);
  CloseOutput();
  {
    std::lock_guard<std::mutex> lock(DetachedLock());
    DetachedChildren().push_back(FPid);
  }
  ReapDetached();
}

void EndChildren(int graceMs) {
  std::vector<pid_t> children;
  for (auto& slot : gLiveChildren)
    if (pid_t pid = slot.load()) children.push_back(pid);
  if (children.empty()) return;
  for (pid_t pid : children) ::kill(-pid, SIGTERM);
  // The request first, so that a tool (the make tool above all) can pass it on to what it started.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs > 0 ? graceMs : 0);
  for (pid_t pid : children) {
    for (;;) {
      siginfo_t info{};
      int r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
      if (r < 0 || info.si_pid == pid || std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  for (pid_t pid : children) ::kill(-pid, SIGKILL);
}

void EndBySignal(int signal) {
  EndChildren(100);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(signal, &byDefault, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  std::_Exit(128 + signal);  // a signal whose default is not to end the process
}

}  // namespace platform
