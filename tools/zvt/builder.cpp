#include "builder.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "builtins.h"
#include "classlib/file_sysutils.h"
#include "dependency_file.h"
#include "noop_record.h"
#include "signals.h"
#include "stage_message.h"

namespace zvt {

namespace {

// The progress prefix is meant for zvt's caller; a make run inside a command must not add its own steps.
// Nor has the caller asked a note of a make run inside a command.
constexpr std::string_view kProgressVariable = "VXQ_PROGRESS_PFX";
// Where gcc and cpp append the files they read, in make's form (as -MMD would, without system headers).
constexpr std::string_view kDependencyVariable = "DEPENDENCIES_OUTPUT";

bool IsVariable(const std::string& entry, std::string_view name) {
  return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
}

bool HasBlank(std::string_view path) { return path.find(' ') != std::string_view::npos; }

// How long the commands get to end after SIGTERM before their groups are killed.
constexpr int kStopGraceMs = 1000;

bool Alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// The process number in a name that runs of zvt give their files: the digits after prefix, up to a "." or
// a "-" (or the name's end); 0 when the name is none of theirs.
pid_t ProcessOf(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return 0;
  pid_t pid = 0;
  size_t i = prefix.size();
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < 100000000; ++i) pid = pid * 10 + (name[i] - '0');
  if (i == prefix.size() || (i < name.size() && name[i] != '.' && name[i] != '-')) return 0;
  return pid;
}

// A folder "zvt-PID-XXXXXX" of a run that is gone: the dependency files its commands left ("deps.PID.N.d"
// and what was added to those names), then the folder, which stays when anything else is in it.
void RemoveFolder(const std::string& folder) {
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      if (std::string_view(entry->d_name).substr(0, 5) != "deps.") continue;
      const std::string path = folder + "/" + entry->d_name;
      struct stat st;
      if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
    ::closedir(dir);
  }
  ::rmdir(folder.c_str());
}

// The folders of runs that are gone, in a folder of temporary files.
void SweepTemporaryFolders(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> gone;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    const pid_t pid = ProcessOf(name, "zvt-");
    // As mkdtemp names them: six characters after the number.
    if (pid <= 0 || name.size() != name.find('-', 4) + 7 || (pid != ::getpid() && Alive(pid))) continue;
    gone.push_back(folder + "/" + entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& path : gone) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) RemoveFolder(path);
  }
}

// An argument as gcc and the binutils read it from a response file: each blank, quote and backslash (and
// any control character) after a backslash; an empty one as two quotes, since they skip an empty line.
void AppendResponseWord(std::string& out, std::string_view argument) {
  if (argument.empty()) out += "\"\"";
  for (char c : argument) {
    if (static_cast<unsigned char>(c) <= ' ' || c == '\'' || c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '\n';
}

std::string ProgramFolder() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<size_t>(n));
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

TBuilder::TBuilder(TMakefile& makefile, const TOptions& options, TOutput& output, TCommandLog* log)
    : FMakefile(makefile), FOptions(options), FOutput(output), FLog(options.DryRun ? nullptr : log),
      FCollect(options.Jobs > 1 && !options.DryRun) {
  const char* prefix = std::getenv(std::string(kProgressVariable).c_str());
  if (prefix && *prefix) FProgressPrefix = FProgressLine = prefix;
  FSpawn.CaptureOutput = FCollect;
}

TBuilder::~TBuilder() {
  StopAll();
  if (!FTemporaryFolder.empty()) ::rmdir(FTemporaryFolder.c_str());
}

// What the commands' processes need, made once, before the first of them: a build with nothing to run
// (a no-op build, a phony target made of its prerequisites) does without.
void TBuilder::PrepareSpawning() {
  FSpawnPrepared = true;
  std::vector<std::string> env = platform::CurrentEnvironment();
  std::vector<std::string> childEnv;
  childEnv.reserve(env.size());
  const bool learn = FLog && PrepareLearning();
  for (std::string& e : env)
    if (!IsVariable(e, kProgressVariable) && !IsVariable(e, kNoteAskedVariable) &&
        !(learn && IsVariable(e, kDependencyVariable)))
      childEnv.push_back(std::move(e));
  if (learn) {
    FDependencyVariable = childEnv.size();
    childEnv.emplace_back(kDependencyVariable);  // named for each command
  }
  FSpawn.Environment = std::move(childEnv);

  // Programs are found along PATH, then in the product's bin folder (where zvt itself lives).
  if (const char* path = std::getenv("PATH")) FSearchPath = path;
  std::string bin = ProgramFolder();
  if (!bin.empty()) FSearchPath += (FSearchPath.empty() ? "" : ":") + bin;
}

// Chooses where the commands write what they read: beside the log, by its path (relative to the folder
// the commands run in where the full path holds a blank), else in a folder of zvt's own among the
// temporary files ($TMPDIR's, else /tmp). False, having said why, when there is no such place: then
// nothing is learned, and what programs make is not noted as made.
bool TBuilder::PrepareLearning() {
  std::string stem = FLog->Path();
  if (!stem.empty() && stem[0] == '/' && HasBlank(stem)) {
    std::string cwd = classlib::GetCurrentDir();
    stem = stem.size() > cwd.size() + 1 && stem.compare(0, cwd.size(), cwd) == 0 && stem[cwd.size()] == '/'
               ? stem.substr(cwd.size() + 1)
               : std::string();
  }
  const std::string pid = std::to_string(::getpid());
  if (stem.empty() || HasBlank(stem)) {
    // What gone runs left beside the record all the same (a no-op note they were writing).
    SweepBeside(FLog->Path());
    std::vector<std::string> folders;
    const char* tmp = std::getenv("TMPDIR");
    if (tmp && tmp[0] == '/' && !HasBlank(tmp)) folders.emplace_back(tmp);
    folders.emplace_back("/tmp");
    std::string failed;
    for (const std::string& folder : folders) {
      SweepTemporaryFolders(folder);
      std::string made = folder + "/zvt-" + pid + "-XXXXXX";
      if (::mkdtemp(made.data())) {
        FTemporaryFolder = made;
        break;
      }
      failed += (failed.empty() ? "" : ", ") + Quoted(made) + ": " + std::strerror(errno);
    }
    if (FTemporaryFolder.empty()) {
      FNowhereToLearn = true;
      FOutput.Diagnostic(words::NotLearned, {},
                         "Cannot learn what the commands read: no folder for their dependency files (" + failed +
                             "); what they make is made again by the next build");
      return false;
    }
    stem = FTemporaryFolder + "/deps";
  } else {
    SweepBeside(stem);
    // The files are handed to the commands by name: one that begins like an option or a response file
    // ("@out/...") is none to them.
    if (stem[0] == '-' || stem[0] == '@') stem = "./" + stem;
  }
  FDependencyStem = stem + "." + pid;
  return true;
}

// Removes the files that runs of zvt which are gone (killed, or whose commands were) left beside the log:
// "STEM.PID.N.d" and whatever their commands added to those names, response files, the no-op note a run
// was writing ("STEM.PID.noop"). This run has made none yet, so those of its own number are an earlier
// process's too.
void TBuilder::SweepBeside(const std::string& stem) const {
  const size_t slash = stem.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : stem.substr(0, slash);
  const std::string prefix = (slash == std::string::npos ? stem : stem.substr(slash + 1)) + ".";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> gone;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != prefix[0]) continue;
    const pid_t pid = ProcessOf(entry->d_name, prefix);
    if (pid > 0 && (pid == ::getpid() || !Alive(pid))) gone.push_back(folder + "/" + entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& path : gone) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
  }
}

// The command of the job has ended: what it read, as its dependency file says, joins what the target's
// commands read, each file with its stamp now (none when it changed after the command started).
void TBuilder::Learn(TJob& job) {
  std::vector<std::string> names;
  std::string why;
  const bool read = TakeDependencyFile(job.DependencyFile, names, why);
  job.DependencyFile.clear();
  const std::string target(FMakefile.Nodes[job.Node].Name);
  if (read && job.Learned.size() + names.size() > kMaxDependencyNames) {
    why = "more than " + std::to_string(kMaxDependencyNames) + " files";
    names.clear();
  }
  if (!why.empty()) {
    job.Unknown = true;
    FOutput.Diagnostic(words::NotLearned, job.Where,
                       "Cannot learn what made " + Quoted(target) + " read: " + why +
                           "; it is made again by the next build");
    return;
  }
  for (std::string& name : names) {
    struct stat st;
    uint64_t stamp = kNoStamp;
    if (::stat(name.c_str(), &st) == 0 &&
        (st.st_ctim.tv_sec < job.Started.tv_sec ||
         (st.st_ctim.tv_sec == job.Started.tv_sec && st.st_ctim.tv_nsec < job.Started.tv_nsec)))
      stamp = FileStamp(st);
    job.Learned.push_back({std::move(name), stamp});
  }
}

// A file read that the makefile makes and names among the target's prerequisites needs no note: whenever
// it is made anew, so is the target (a link's objects, which would make the record long).
void TBuilder::DropMadePrerequisites(TJob& job) {
  if (job.Learned.empty()) return;
  if (FMarked.size() < FMakefile.Nodes.size()) FMarked.assign(FMakefile.Nodes.size(), kNone);
  for (const TEdge& e : FMakefile.Nodes[job.Node].Prerequisites)
    if (e.Where.Line != 0 && FMakefile.Nodes[e.Node].HasRule()) FMarked[e.Node] = job.Node;
  std::erase_if(job.Learned, [&](const TLearnedFile& file) {
    const uint32_t n = FMakefile.Find(file.Name);
    return n != kNone && FMarked[n] == job.Node;
  });
}

// The job's command is too long for the system: its arguments go into a response file, which it is given
// instead. False, with why (the file and the system's reason: a full disk, the file-size limit, a folder
// that cannot be written), when no response file can be written.
bool TBuilder::PassThroughResponseFile(TJob& job, std::string& why) {
  std::string text;
  for (const std::string& a : FSpawn.Arguments) AppendResponseWord(text, a);
  int fd = -1;
  std::string folder;
  if (!FDependencyStem.empty()) {
    job.ResponseFile = FDependencyStem + "." + std::to_string(++FDependencyFiles) + ".rsp";
    fd = ::open(job.ResponseFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
  } else {
    const char* tmp = std::getenv("TMPDIR");
    folder = tmp && tmp[0] == '/' ? tmp : "/tmp";
    job.ResponseFile = folder + "/zvt-" + std::to_string(::getpid()) + "-XXXXXX";
    fd = ::mkstemp(job.ResponseFile.data());
  }
  if (fd < 0) {
    why = (folder.empty() ? Quoted(job.ResponseFile) + " cannot be made" : "cannot be made in " + Quoted(folder)) +
          ": " + std::strerror(errno);
    job.ResponseFile.clear();
    return false;
  }
  bool written = WriteAll(fd, text);
  int error = errno;
  // A full disk may show only when the file is closed.
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    why = Quoted(job.ResponseFile) + " cannot be written: " + std::strerror(error);
    ::unlink(job.ResponseFile.c_str());
    job.ResponseFile.clear();
    return false;
  }
  FSpawn.Arguments.assign(1, "@" + job.ResponseFile);
  return true;
}

// What zvt gave the command that has ended goes: its response file, and its dependency file (of a command
// that failed or was stopped, whose target is not made).
void TBuilder::EndCommandFiles(TJob& job) {
  for (std::string* file : {&job.DependencyFile, &job.ResponseFile})
    if (!file->empty()) {
      ::unlink(file->c_str());
      file->clear();
    }
}

int TBuilder::Run(const TPlan& plan) {
  if (!FProgressLine.empty()) FProgressLine += std::to_string(plan.Steps) + "\n";
  std::vector<TNode>& nodes = FMakefile.Nodes;
  for (uint32_t i = 0; i < plan.Order.size(); ++i) {
    TNode& node = nodes[plan.Order[i]];
    uint32_t n = plan.Order[i];
    node.Place = i;
    node.Pending = 0;
    for (const TEdge& e : node.Prerequisites) {
      if (!nodes[e.Node].Dirty) continue;
      nodes[e.Node].Dependents.push_back(n);
      ++node.Pending;
    }
  }
  for (uint32_t n : plan.Order)
    if (nodes[n].Pending == 0) MakeReady(n);

  while (true) {
    StartReady();
    if (StopSignal()) break;
    if (FRunning.empty()) break;
    WaitAndCollect();
    FOutput.Flush();
    if (StopSignal()) break;
  }
  StopAll();
  FOutput.Flush();
  if (FMakefileError || FRecordError || plan.Errors) return ecMakefileError;
  return FFailed ? ecCommandFailed : ecSuccess;
}

void TBuilder::StartReady() {
  while (!FStopping && !StopSignal() && !FReady.empty() &&
         FRunning.size() < static_cast<size_t>(FOptions.Jobs)) {
    uint32_t n = static_cast<uint32_t>(FReady.top());
    FReady.pop();
    const TNode& node = FMakefile.Nodes[n];
    if (node.Blocked) {
      Finish(n, rsSkipped);
      continue;
    }
    if (!FMakefile.HasCommands(node)) {
      Finish(n, rsMade);
      continue;
    }
    // Noted as not made before anything runs: commands that never end well leave it out of date.
    if (FLog && !FLog->Starting(node.Name)) {
      RecordFailed();
      Finish(n, rsSkipped);
      continue;
    }
    if (!FProgressPrefix.empty()) {
      const TRule& rule = FMakefile.Rules[node.Rule];
      bool reported = false;
      for (uint32_t i = 0; i < rule.CommandCount && !reported; ++i)
        reported = FMakefile.Commands[rule.FirstCommand + i].Stage;
      if (!reported) FOutput.Write(FProgressPrefix + "zvt:Making " + Quoted(node.Name) + "\n");
    }
    auto job = std::make_unique<TJob>();
    job->Node = n;
    SetAutomatic(FMakefile, node, job->Automatic);
    if (Advance(*job)) FRunning.push_back(std::move(job));
  }
}

void TBuilder::Print(TJob& job, std::string_view text) {
  if (FCollect)
    job.Output += text;
  else
    FOutput.Write(text);
}

// Runs the job's commands until one of them is started as a process (true) or the job is over (false).
bool TBuilder::Advance(TJob& job) {
  const TNode& node = FMakefile.Nodes[job.Node];
  const TRule& rule = FMakefile.Rules[node.Rule];
  std::string line;
  while (job.Next < rule.CommandCount) {
    const TCommand& command = FMakefile.Commands[rule.FirstCommand + job.Next++];
    line.clear();
    TExpansion how;
    how.Automatic = &job.Automatic;
    how.Where = command.Where;
    try {
      FMakefile.Variables.Expand(command.Text, line, how);
    } catch (const EZvtError& e) {
      FOutput.Diagnostic(e);
      FMakefileError = true;
      if (FLog && !FLog->Failed(node.Name)) RecordFailed();
      Finish(job.Node, rsFailed);
      return false;
    }
    if (!command.Stage) job.Commands.append(line).append(1, '\n');
    // "@" keeps the command line from being shown, "-" lets the build go on when the command fails.
    std::string_view text = line;
    bool silent = false;
    job.IgnoreError = false;
    while (true) {
      text = TrimBlanks(text);
      if (!text.empty() && text[0] == '@') {
        silent = true;
      } else if (!text.empty() && text[0] == '-') {
        job.IgnoreError = true;
      } else {
        break;
      }
      text.remove_prefix(1);
    }
    if (text.empty()) continue;
    job.Where = command.Where;
    // A dry run lists what a build would show: "@" lines stay quiet there too, so that the stage status
    // lines ("@echo QuillmarkStatus: ...") never reach the output as text that reads like a diagnostic.
    if (!silent && (FOptions.DryRun || !FOptions.Silent)) {
      Print(job, text);
      Print(job, "\n");
    }
    if (FOptions.DryRun) continue;

    std::vector<std::string> args = platform::SplitArguments(text);
    if (args.empty()) continue;
    int code = 0;
    std::string builtinOutput;
    if (RunBuiltin(args, builtinOutput, code)) {
      Print(job, builtinOutput);
      if (!CommandEnded(job, code, {})) return false;
      continue;
    }
    if (!FSpawnPrepared) PrepareSpawning();
    std::string program = Lookup(args[0]);
    if (program.empty()) {
      if (!CommandEnded(job, 127, "program " + Quoted(args[0]) + " not found")) return false;
      continue;
    }
    // The product's stage-message client is not started: zvt sends its message itself, as it would, and
    // goes on with the target's next command at once.
    if (command.Stage && sollent::IsStageMessage(args) && IsOwnStageClient(program)) {
      if (!FCollect) FOutput.Flush();
      std::string errors;
      sollent::SendStageMessage(args, static_cast<uint32_t>(::getpid()), errors);
      Print(job, errors);
      if (!CommandEnded(job, 0, {})) return false;
      continue;
    }
    FSpawn.Program = program;
    FSpawn.Arguments.assign(std::make_move_iterator(args.begin() + 1), std::make_move_iterator(args.end()));
    if (!FDependencyStem.empty()) {
      job.DependencyFile = FDependencyStem + "." + std::to_string(++FDependencyFiles) + ".d";
      ::unlink(job.DependencyFile.c_str());  // gcc appends to it
      (*FSpawn.Environment)[FDependencyVariable] = std::string(kDependencyVariable) + "=" + job.DependencyFile;
      ::clock_gettime(CLOCK_REALTIME, &job.Started);
    }
    if (!FCollect) FOutput.Flush();
    if (FNowhereToLearn) job.Unknown = true;
    std::string noResponseFile;
    try {
      try {
        job.Process = platform::TProcess::Spawn(FSpawn);
      } catch (const classlib::EOSError& e) {
        if (e.ErrorCode() != E2BIG || !PassThroughResponseFile(job, noResponseFile)) throw;
        job.Process = platform::TProcess::Spawn(FSpawn);
      }
    } catch (const std::exception& e) {
      EndCommandFiles(job);
      std::string detail = e.what();
      size_t nl = detail.find('\n');
      if (nl != std::string::npos) detail = detail.substr(nl + 1);
      // Too long for the system is no fault of the command's: what kept its response file from being
      // written is.
      if (!noResponseFile.empty())
        detail = "its arguments are too long for the system, and their response file " + noResponseFile;
      std::string reason = "cannot run " + Quoted(args[0]) + ": " + detail;
      if (!CommandEnded(job, 127, reason)) return false;
      continue;
    }
    return true;
  }
  // What a command read that is not known leaves the target as it was noted before it started: not made.
  if (FLog && !job.Unknown) {
    DropMadePrerequisites(job);
    if (!FLog->Made(node.Name, TargetHash(job.Commands, job.Automatic.Prerequisites), job.Learned)) RecordFailed();
  }
  Finish(job.Node, rsMade);
  return false;
}

// A command of the job is over: its collected output is printed, then what its result means. True when
// the job goes on with its next command.
bool TBuilder::CommandEnded(TJob& job, int code, const std::string& reason) {
  if (FCollect) {
    FOutput.Write(job.Output);
    job.Output.clear();
  }
  if (code == 0) return true;
  std::string name = Quoted(FMakefile.Nodes[job.Node].Name);
  std::string why = reason.empty() ? "exit code " + std::to_string(code) : reason;
  if (job.IgnoreError) {
    FOutput.Diagnostic(words::ErrorIgnored, job.Where, "Making " + name + ": " + why + " (ignored)");
    return true;
  }
  FOutput.Diagnostic(words::CommandFailed, job.Where, "Making " + name + " failed: " + why);
  // Whatever the command left, the next build makes the target again.
  if (FLog && !FLog->Failed(FMakefile.Nodes[job.Node].Name)) RecordFailed();
  Finish(job.Node, rsFailed);
  return false;
}

void TBuilder::Finish(uint32_t n, TResult result) {
  TNode& node = FMakefile.Nodes[n];
  if (result == rsMade && !FProgressLine.empty() && FMakefile.HasCommands(node)) FOutput.Write(FProgressLine);
  if (result == rsFailed) {
    FFailed = true;
    if (!FOptions.KeepGoing) FStopping = true;
  }
  for (uint32_t d : node.Dependents) {
    TNode& dependent = FMakefile.Nodes[d];
    if (result != rsMade) dependent.Blocked = true;
    if (--dependent.Pending == 0) MakeReady(d);
  }
}

void TBuilder::WaitAndCollect() {
  // One wait for whatever comes first: a signal (a command ended, or a stop) or output of a command whose
  // output is collected, so a command that writes more than its pipe holds is read at once.
  FWaitFor.clear();
  FWaitFor.push_back({SignalDescriptor(), POLLIN, 0});
  if (FCollect)
    for (const auto& job : FRunning)
      if (int d = job->Process->OutputDescriptor(); d >= 0) FWaitFor.push_back({d, POLLIN, 0});
  if (::poll(FWaitFor.data(), FWaitFor.size(), -1) > 0 && FWaitFor[0].revents) DrainSignals();
  if (StopSignal()) return;
  char buffer[16384];
  for (size_t i = 0; i < FRunning.size();) {
    TJob& job = *FRunning[i];
    platform::TProcess& process = *job.Process;
    // Whether it ended is asked first: then everything it wrote is in the pipe already.
    bool ended = process.HasEnded();
    if (FCollect) {
      while (size_t n = process.ReadOutput(buffer, sizeof buffer)) job.Output.append(buffer, n);
      // A process it left behind may still hold the pipe; its output belongs to the command too.
      if (ended && !process.OutputEnded()) ended = false;
    }
    if (!ended) {
      ++i;
      continue;
    }
    process.Reap();
    int code = process.ExitCode();
    job.Process.reset();
    const bool goesOn = CommandEnded(job, code == 0 ? 0 : (code < 0 ? 1 : code), {});
    if (goesOn && !job.DependencyFile.empty()) Learn(job);
    EndCommandFiles(job);
    if (goesOn && Advance(job)) {
      ++i;
      continue;
    }
    FRunning.erase(FRunning.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void TBuilder::RecordFailed() {
  if (!FRecordError) FOutput.Diagnostic(words::Record, {}, FLog->Error());
  FRecordError = true;
  FStopping = true;
}

// A target that stopped commands had begun to write is half a file (a program of 0 bytes, an object cut
// short): it goes, as make removes it, so that nothing takes it for made. One they did not touch stays.
void TBuilder::RemoveBegun(const TNode& node) {
  std::string path(node.Name);
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  int64_t mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  if (node.Exists && mtime == node.MTime) return;
  if (::unlink(path.c_str()) == 0)
    FOutput.Diagnostic(words::Removed, {}, "Removed " + Quoted(node.Name) + ": its commands were stopped");
}

void TBuilder::StopAll() {
  if (FRunning.empty()) return;
  for (auto& job : FRunning)
    if (job->Process) job->Process->SignalGroup(SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopGraceMs);
  for (auto& job : FRunning) {
    if (!job->Process) continue;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    job->Process->WaitForEnd(static_cast<int>(left.count() > 0 ? left.count() : 0));
    job->Process->Stop(0);  // kills what is left of the group and collects the child
    EndCommandFiles(*job);
  }
  if (StopSignal())
    for (auto& job : FRunning) RemoveBegun(FMakefile.Nodes[job->Node]);
  FRunning.clear();
}

// Whether a program found for a command is the stage-message client beside zvt (the same file), not another
// of that name found first along PATH.
bool TBuilder::IsOwnStageClient(const std::string& program) {
  auto [it, fresh] = FStageClients.try_emplace(program, false);
  if (fresh) {
    struct stat found, own;
    const std::string folder = ProgramFolder();
    it->second = !folder.empty() && ::stat(program.c_str(), &found) == 0 &&
                 ::stat((folder + "/Sollent").c_str(), &own) == 0 && found.st_dev == own.st_dev &&
                 found.st_ino == own.st_ino;
  }
  return it->second;
}

std::string TBuilder::Lookup(const std::string& program) {
  auto it = FPrograms.find(program);
  if (it != FPrograms.end()) return it->second;
  std::string path = platform::FindProgram(program, FSearchPath);
  // Only what was found is kept: a program that an earlier step builds may be there next time.
  if (!path.empty()) FPrograms.emplace(program, path);
  return path;
}

}  // namespace zvt
