// zvt: the make tool of the toolchain product.
//   zvt [-m FILE] [-G DIR] [-f FILE] [-r] [-k] [-s] [-K] [-a] [-n] [-h] [-j N] [TARGET...]
// Exit code 0 on success, 1 when a command failed, 2 on a usage or makefile error or a command record that
// cannot be used or written; a stop signal ends the running commands (removing what they had begun to
// write) and then zvt itself, by the same signal. What made each target is noted in ".zvt_log" beside the
// makefile, with the files its commands read as they said (DEPENDENCIES_OUTPUT), so that a target whose
// commands or prerequisites change, that read a file changed since, or whose commands fail or are stopped,
// is made again (command_log.h).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "builder.h"
#include "classlib/file_sysutils.h"
#include "diagnostics.h"
#include "makefile.h"
#include "noop_record.h"
#include "options.h"
#include "planner.h"
#include "signals.h"

namespace zvt {

namespace {

// A file whose being there decides what zvt does, noted for the no-op record.
bool FileThere(const std::string& path) {
  struct stat st;
  const bool there = ::stat(path.c_str(), &st) == 0;
  NoteFileLookedAt(path, there ? FileStamp(st) : kNoStamp);
  return there;
}

// zvt's own program file: another zvt may decide otherwise (an empty name leaves the record unwritten).
void NoteProgram(TNoopRecord& record, const std::string& program) {
  struct stat st;
  record.File(program, !program.empty() && ::stat(program.c_str(), &st) == 0 ? FileStamp(st) : kNoStamp);
}

// A target named on the command line: as the makefile names it, or as a full path inside the folder zvt
// works in.
uint32_t FindTarget(const TMakefile& makefile, const std::string& name) {
  uint32_t n = makefile.Find(name);
  if (n != kNone || name.empty() || (name[0] != '/' && name[0] != '\\')) return n;
  std::string cwd = classlib::GetCurrentDir();
  std::string path = classlib::NativePath(name);
  if (!cwd.empty() && path.size() > cwd.size() + 1 && path.compare(0, cwd.size(), cwd) == 0 &&
      path[cwd.size()] == '/')
    return makefile.Find(path.substr(cwd.size() + 1));
  return kNone;
}

int Main(int argc, char** argv, TOutput& output) {
  TOptions options = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!options.Directory.empty() && ::chdir(options.Directory.c_str()) != 0)
    throw EZvtError(words::Usage, "Cannot work in folder " + Quoted(options.Directory) + ": " + std::strerror(errno));

  // The graph and the record are left to the process's end: taking apart their thousands of small blocks
  // one by one would cost a no-op build a twentieth of its work. Kept reachable, for leak checkers.
  static TMakefile* const kept = new TMakefile(output);
  TMakefile& makefile = *kept;
  if (options.Makefiles.empty()) {
    std::string found = DefaultMakefile();
    if (found.empty()) throw EZvtError(words::MakefileRead, "No makefile found");
    options.Makefiles.push_back(std::move(found));
  }
  const std::string logPath = TCommandLog::PathBeside(options.Makefiles.front());
  // A build like the last one, which found nothing to make, ends here when nothing it looked at changed.
  const std::string noopPath = TNoopRecord::PathBeside(logPath);
  const bool mayBeNoop = !options.AlwaysMake;
  uint64_t noopKey = 0;
  static TNoopRecord* const keptNoop = new TNoopRecord;
  TNoopRecord& noop = *keptNoop;
  if (mayBeNoop) {
    const std::string program = OwnProgramFile();
    noopKey = TNoopRecord::Key(options, classlib::GetCurrentDir(), program);
    std::string said;
    if (!std::getenv(kNoteAskedVariable) && TNoopRecord::Holds(noopPath, noopKey, said)) {
      if (!said.empty()) output.Write(said + "\n");
      return ecSuccess;
    }
    noop.Begin();
    NoteProgram(noop, program);
  }
  for (const std::string& file : options.Makefiles) makefile.Read(file);

  std::vector<uint32_t> targets;
  std::vector<std::string> names = options.Targets;
  bool errors = false;
  if (names.empty()) {
    if (makefile.DefaultTarget == kNone) throw EZvtError(words::NoRule, "No targets");
    targets.push_back(makefile.DefaultTarget);
    names.emplace_back(makefile.Nodes[makefile.DefaultTarget].Name);
  } else {
    for (const std::string& name : names) {
      uint32_t n = FindTarget(makefile, name);
      if (n == kNone || !makefile.Nodes[n].HasRule()) {
        std::string path = n == kNone ? name : std::string(makefile.Nodes[n].Name);
        if (!FileThere(path)) {
          output.Diagnostic(words::NoRule, {}, "No rule to make " + Quoted(name));
          errors = true;
        }
        continue;
      }
      targets.push_back(n);
    }
  }
  if (errors && !options.KeepGoing) return ecMakefileError;

  InstallSignalHandlers();
  static TCommandLog* const keptLog = new TCommandLog;
  TCommandLog& log = *keptLog;
  if (mayBeNoop) {
    // As the record looks at it: never through a link.
    struct stat st;
    noop.File(logPath, ::lstat(logPath.c_str(), &st) == 0 ? FileStamp(st) : kNoStamp, false);
  }
  log.Load(logPath);
  if (mayBeNoop) {
    std::string_view text;
    if (log.TextRead(text))
      noop.Text(logPath, text);
    else
      noop.Content(logPath, kNoStamp);
  }
  TPlan plan = Plan(makefile, targets, options.AlwaysMake, output, &log, mayBeNoop ? &noop : nullptr);
  noop.End();
  if (plan.Errors && !options.KeepGoing) return ecMakefileError;
  if (plan.Steps > 0 && !options.DryRun) TNoopRecord::Remove(noopPath);
  int code = ecSuccess;
  {
    TBuilder builder(makefile, options, output, &log);
    code = builder.Run(plan);
  }
  if (int signal = StopSignal()) {
    output.Flush();
    // Named, not numbered: a build stopped with Ctrl-C reaches zvt as its host's SIGTERM, and "signal 15"
    // reads as something other than the stop the person asked for.
    const char* name = sigabbrev_np(signal);
    output.Diagnostic(words::Stopped, {},
                      std::string("Stopped (") + (name ? std::string("SIG") + name : std::to_string(signal)) + ")");
    DieBySignal(signal);
  }
  if (errors) code = ecMakefileError;
  std::string said;
  if (code == ecSuccess && plan.Steps == 0 && !options.Silent) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + Quoted(name);
    said = "zvt: Nothing to be done for " + list + ".";
    output.Write(said + "\n");
  }
  if (mayBeNoop && code == ecSuccess && plan.Steps == 0 && !errors && output.Diagnostics() == 0)
    noop.Save(noopPath, logPath + "." + std::to_string(::getpid()) + ".noop", noopKey, said);
  return code;
}

}  // namespace

}  // namespace zvt

int main(int argc, char** argv) {
  // zvt reads nothing, and its commands run in process groups of their own, which must not read a terminal.
  int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null >= 0 && null != 0) {
    ::dup2(null, 0);
    ::close(null);
  }
  zvt::TOutput output;
  int code;
  try {
    code = zvt::Main(argc, argv, output);
  } catch (const zvt::EZvtError& e) {
    output.Diagnostic(e);
    code = e.ExitCode();
  } catch (const std::exception& e) {
    output.Diagnostic(zvt::words::Usage, {}, std::string("Internal error: ") + e.what());
    code = zvt::ecMakefileError;
  }
  output.Flush();
  return code;
}
