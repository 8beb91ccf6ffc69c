// qhost: the stand-in host on the command line.
//
//   qhost [--yes | --no] info PROJECT.qprj           prints the project, its documents and its option storage
//   qhost [--yes | --no] build PROJECT.qprj          builds the project through the module, as the host does;
//                        rebuild, dry-run, makefile  likewise
//   qhost [--yes | --no] compile PROJECT.qprj FILE   compiles one source file of the project; FILE (and the
//                        DOCUMENT of the option windows) is a document of the project named as the project
//                        names it, from the current folder, or absolutely (document_argument.h)
//   qhost [--yes | --no] jtag ...                     plays SVF files into the simulated JTAG chain and loads
//                                                     program files (jtag_command.h)
//   qhost [--yes | --no] project-options PROJECT.qprj [DOCUMENT] [--page TOOLID]
//                        the host's project-options dialog in a window, with the module's option page
//   qhost [--yes | --no] options PROJECT.qprj [DOCUMENT] [--page TOOLID]
//                        the module's own options dialog; the project file is saved when it changed options
//   qhost outputs BOARD.qbd [--to DIR] [--set NAME=VALUE]...  /  qhost print PROJECT.qprj [--to DIR]
//                        the layer-stack report of a board, or its pages as PNG files (outputs_command.h)
//   qhost [--yes | --no] flow PROJECT.qprj [NODE] [--if-out-of-date|--all|--whole|--state|--edit]
//                        runs the project's programmable-logic flow (flow_command.h)
//
// The module commands load the workspace module and libquillmark.so, make the manager with the project as
// host project, show the host's progress display and messages on the terminal and exit with 0 on success,
// 1 when the build (or a dry run's make tool) fails, 2 for wrong arguments or a project the module cannot
// work with. Ctrl-C (or
// SIGTERM, SIGHUP) during a build asks the module to stop it; once the build has failed, qhost ends by that
// signal. A second one, or one outside a build, ends qhost at once. Message boxes are written to standard
// error and answered with their default button, or with Yes/OK (--yes) or No/Cancel (--no). A stop signal
// during a flow asks the flow (and a flow script that runs) to stop; qhost ends by that signal once the
// flow says "Flow Cancelled". A second one ends the flow's tools at once and leaves the flow a moment to
// say so; a third, or the end of that moment, ends qhost. No tool outlives qhost.
//
// qhost itself carries the module commands and info, which need neither a window system nor Qt: it runs
// them in an event loop of its own, whose pump it exports for the module. Every other verb is qhost-verbs
// beside it (this same file with QHOST_ALL_VERBS, on Qt's event loop), which qhost becomes with the same
// arguments, so that a build never maps Qt.

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#ifdef QHOST_ALL_VERBS
#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#endif
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "classlib/classlib.h"
#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "host/qhost/document_argument.h"
#include "host/qhost/flow_runner.h"
#include "host/qhost/loaded_module.h"
#include "host/qhost/terminal_report.h"
#include "host/qhost/terminal_text.h"
#include "host/stub/host.h"
#include "host/stub/project_file.h"
#include "manager/quillmark_interface.h"
#include "platform/memory.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "platform/stop_request.h"
#include "rtl/message_dialogs.h"
#include "rtl/rtl.h"
#include "rtl/system_utils.h"
#include "toolchain/build_listener.h"
#ifdef QHOST_ALL_VERBS
#include "host/qhost/flow_command.h"
#include "host/qhost/host_application.h"
#include "host/qhost/jtag_command.h"
#include "host/qhost/outputs_command.h"
#include "host/qhost/project_options.h"
#include "host/qhost/qt_messages.h"
#include "script_command.h"
#include "supplier_search_command.h"
#else
#include <clocale>

#include "module/host_events.h"
#endif

namespace {

using classlib::HRESULT;
using classlib::IPtr;

constexpr const char* cUsage =
    "usage: qhost [--yes | --no] info PROJECT.qprj\n"
    "       qhost [--yes | --no] build|rebuild|dry-run|makefile PROJECT.qprj\n"
    "       qhost [--yes | --no] compile PROJECT.qprj FILE\n"
    "       qhost [--yes | --no] project-options PROJECT.qprj [DOCUMENT] [--page TOOLID]\n"
    "       qhost [--yes | --no] options PROJECT.qprj [DOCUMENT] [--page TOOLID]\n"
    "       qhost [--yes | --no] flow PROJECT.qprj [NODE] [--if-out-of-date|--all|--whole|--state|--edit]\n"
    "       qhost [--yes | --no] jtag [--chain F] [--log] play FILE.svf [--device N|NAME] [--mode 1|2] [--skip-silicon-id]\n"
    "       qhost [--yes | --no] jtag load FILE [--chunks] [--out BIN]\n"
    "       qhost [--yes | --no] jtag [--chain F] [--log] [--flash-out BIN] script FILE.pas\n"
    "       qhost [--yes | --no] script [--schematic S.qsch]... [--board B.qbd]... [--save] [--modal-answer ok|cancel] FILE.pas\n"
    "       qhost outputs BOARD.qbd [--to DIR] [--set NAME=VALUE]...\n"
    "       qhost print PROJECT.qprj [--to DIR]\n"
    "       qhost supplier-search --url URL [--link S.qsch DESIGNATOR] KEYWORDS...\n"
    "       qhost --help\n"
    "  info      print the project, its documents and its option storage\n"
    "  build     build the project (rebuild: everything anew)\n"
    "  dry-run   list what a build would run, running nothing\n"
    "  makefile  write the project's makefile and say where\n"
    "  compile   compile one source file of the project: FILE as the project's documents name it (relative to\n"
    "            the project's folder), as a path from the current folder, or absolute\n"
    "  project-options  the project's options in a window (OK: applied and saved, exit 0; Cancel: exit 1);\n"
    "            DOCUMENT, named as FILE is, shows that document's options\n"
    "  options   the module's options dialog (changed options saved, exit 0; nothing changed: exit 1)\n"
    "  flow      run the project's programmable-logic flow, or the node NODE of it (--state: show the\n"
    "            tree's states; --edit: the node's properties, OK: saved, exit 0; Cancel: exit 1)\n"
    "  jtag      play an SVF file into the simulated JTAG chain, load a program file, or run a script over the\n"
    "            chain's devices\n"
    "  script    run a script with schematics (--save: written back) and boards open; its form (FILE.dfm\n"
    "            beside it) is shown modally after the main block; its message boxes are windows unless\n"
    "            --yes or --no answers them\n"
    "  outputs   write the layer-stack report of a board\n"
    "  print     write the pages of the project's boards as PNG files\n"
    "  supplier-search  search the library module's supplier \"Stub\" at URL; --link writes the first result\n"
    "            into the schematic's component and saves it\n"
    "  --yes     answer message boxes with Yes (or OK)\n"
    "  --no      answer message boxes with No (or Cancel)\n"
    "Exit codes: 0 done, 1 failed (a build, a dry run's make tool, a flow, a search, a script), 2 wrong\n"
    "arguments or a project, product, board or file that cannot be used, 128+N ended by signal N\n"
    "(Ctrl-C: 130).\n";

enum TExit { cSucceeded = 0, cFailed = 1, cProjectError = 2 };

int Usage(const std::string& problem) {
  std::cerr << "qhost: " << problem << "\n" << cUsage;
  return cProjectError;
}

void Field(std::ostream& out, const std::string& name, const std::string& value) {
  out << name << ":";
  if (!value.empty()) out << " " << value;
  out << "\n";
}

// A project's mistakes that the module would pass over silently, said before anything runs.
void PrintWarnings(const host::TProject& project) {
  for (const auto& warning : project.Warnings()) std::cerr << "qhost: " << warning << "\n";
  std::cerr.flush();
}

int Info(host::THost& h, const std::string& fileName) {
  auto project = h.OpenProject(fileName);
  PrintWarnings(*project);
  std::ostream& out = std::cout;
  Field(out, "Project", project->Name());
  Field(out, "File", project->FullPath());
  Field(out, "Product folder", project->ResolvedProductDir());
  Field(out, "Variables", project->Variables());
  // The folder a build writes into, absolute as every other path here.
  std::string outputPath;
  project->DM_GetOutputPath(outputPath);
  Field(out, "Output path", host::ResolveProjectPath(project->FullPath(), outputPath.empty() ? "." : outputPath));
  Field(out, "Documents", std::to_string(project->Documents().size()));
  for (const auto& document : project->Documents()) out << "  " << document->FullPath() << "\n";
  const auto& sections = project->Storage().Sections().Sections();
  Field(out, "Option storage", std::to_string(sections.size()) + (sections.size() == 1 ? " section" : " sections"));
  for (const auto& section : sections) {
    out << "  [" << section.Name << "]\n";
    for (const auto& key : section.Keys)
      out << "    " << host::EscapeProjectText(key.Name) << "=" << host::EscapeProjectText(key.Value) << "\n";
  }
  out.flush();
  return out ? cSucceeded : cProjectError;
}

// ---- Ctrl-C, SIGTERM, SIGHUP ----

// The three are blocked in every thread and taken by one watcher thread, so that nothing runs inside a
// signal handler. While a build command runs, the first asks the module to stop: from the watcher, which
// reaches option scripts and the include scanner (nothing lets the host's events through there), and
// through the interrupt pipe on the main thread, which stops a running make tool when the module next lets
// the host's events through (gInterruptWritten tells qhost's own loop that the pipe has something). qhost
// keeps the signal and ends by it once the build has failed. A second signal, or one at any other time,
// ends qhost at once; the make tool dies with it (it gets SIGTERM when we go).
// A flow stops the same way: the stop request reaches a flow script that runs (the engine reads it), the
// interrupt pipe the flow's nodes, which end their tool. A second signal (a person pressing Ctrl-C twice, or
// `timeout` signalling qhost and then its group) ends the tools at once, their groups with them, and leaves
// the flow kFlowReportMs to report that it was cancelled; then, or at a third signal, qhost ends. Every way
// out ends the tools qhost started (platform::EndChildren).
const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kFlowReportMs = 3000;
std::mutex gBuildLock;                             // guards gBuildManager and gFlowRunning against the watcher
manager::IQuillmark* gBuildManager = nullptr;      // the manager while a build command runs
bool gFlowRunning = false;                         // while the flow command runs
std::atomic<int> gStopSignal{0};                   // the signal that stopped the build
int gInterruptPipe[2] = {-1, -1};
std::atomic<bool> gInterruptWritten{false};

sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kStopSignals) sigaddset(&set, signal);
  return set;
}

void WriteNote(const char* note) {
  ssize_t ignored = ::write(STDERR_FILENO, note, std::strlen(note));
  (void)ignored;
}

void WatchSignals() {
  const sigset_t set = StopSignalSet();
  // Set once a second signal ended a flow's tools: when the flow has not ended by then, qhost ends.
  std::optional<std::chrono::steady_clock::time_point> flowDeadline;
  for (;;) {
    int signal = 0;
    if (flowDeadline) {
      auto left = *flowDeadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::nanoseconds::zero()) platform::EndBySignal(gStopSignal);
      auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
      signal = ::sigtimedwait(&set, nullptr, &wait);
      if (signal < 0) continue;  // the moment is over (or an interruption): asked again above
    } else if (::sigwait(&set, &signal) != 0) {
      continue;
    }
    std::lock_guard<std::mutex> lock(gBuildLock);
    if (!gBuildManager && !gFlowRunning) platform::EndBySignal(signal);
    if (gStopSignal != 0) {
      if (!gFlowRunning) platform::EndBySignal(signal);
      if (flowDeadline) platform::EndBySignal(gStopSignal);
      WriteNote("qhost: ending the flow's tools\n");
      platform::EndChildren(0);
      flowDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFlowReportMs);
      continue;
    }
    gStopSignal = signal;
    if (gBuildManager) {
      WriteNote("qhost: stopping the build\n");
      gBuildManager->StopBuild();
    } else {
      WriteNote("qhost: stopping the flow\n");
      // a flow script that runs reads the request; the nodes get it on the main thread, through the pipe
      platform::RequestStop();
    }
    char byte = 1;
    ssize_t ignored = ::write(gInterruptPipe[1], &byte, 1);
    (void)ignored;
    gInterruptWritten = true;
  }
}

// The watcher sleeps in sigwait all but a moment of qhost's life. Made on the processor the main thread runs on
// and kept there, it never has the kernel reach another processor for the process's sake: started anywhere,
// it cost a no-op build 0.6 ms of 17 on a virtual machine, where interrupts between processors are dear (the
// flushes of that processor's view of the memory at later unmappings, the wake-up that ends it there). A signal wakes
// it there as anywhere, ahead of what runs. Without that processor (taken away meanwhile) it goes anywhere.
void StartSignalWatcher() {
  pthread_attr_t attr;
  ::pthread_attr_init(&attr);
  ::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (const int here = ::sched_getcpu(); here >= 0 && here < CPU_SETSIZE) {
    cpu_set_t processors;
    CPU_ZERO(&processors);
    CPU_SET(here, &processors);
    ::pthread_attr_setaffinity_np(&attr, sizeof processors, &processors);
  }
  pthread_t thread;
  const int made = ::pthread_create(&thread, &attr, [](void*) -> void* {
    WatchSignals();
    return nullptr;
  }, nullptr);
  ::pthread_attr_destroy(&attr);
  if (made != 0) std::thread(WatchSignals).detach();
}

// Marks the manager as running a build command for the watcher, for the length of the command.
class TBuildWatch {
 public:
  explicit TBuildWatch(manager::IQuillmark& manager) {
    std::lock_guard<std::mutex> lock(gBuildLock);
    gBuildManager = &manager;
  }
  ~TBuildWatch() {
    std::lock_guard<std::mutex> lock(gBuildLock);
    gBuildManager = nullptr;
  }
  TBuildWatch(const TBuildWatch&) = delete;
  TBuildWatch& operator=(const TBuildWatch&) = delete;
};

// Marks the flow command as running for the watcher.
class TFlowWatch {
 public:
  TFlowWatch() {
    std::lock_guard<std::mutex> lock(gBuildLock);
    gFlowRunning = true;
  }
  ~TFlowWatch() {
    std::lock_guard<std::mutex> lock(gBuildLock);
    gFlowRunning = false;
  }
  TFlowWatch(const TFlowWatch&) = delete;
  TFlowWatch& operator=(const TFlowWatch&) = delete;
};

// ---- the events of a module command ----

// What qhost does with its events while the module lets them through during a command: a stop signal that
// the watcher passed on through the interrupt pipe stops a make tool that runs (what the report holds shown
// first, so that the build's result comes after it), and the terminal report follows the command every
// 100 ms.
class TCommandEvents {
 public:
  static constexpr std::chrono::milliseconds cRefreshPeriod{100};

  TCommandEvents(manager::IQuillmark& manager, qhost::TTerminalReport& report) : FManager(manager), FReport(report) {}
  void Interrupted() {
    char buffer[16];
    while (::read(gInterruptPipe[0], buffer, sizeof buffer) > 0) {
    }
    if (!FManager.IsBuilding()) return;
    FReport.Finish();
    FManager.StopBuild();
  }
  void Refresh() { FReport.Update(); }

 private:
  manager::IQuillmark& FManager;
  qhost::TTerminalReport& FReport;
};

#ifndef QHOST_ALL_VERBS
// A module command takes its memory in many small pieces, and the system gives a process its memory a page
// at a time, each page a trap into the kernel when it is first touched. A build of a few hundred sources
// touches some hundred pages that way; the heap's first megabyte is asked for at once instead, its pages
// made present by one call (a kernel without that call leaves them to come as they are touched). qhost
// lives for one command: what the heap has is not given back before it ends.
void TakeHeapAtOnce() {
  constexpr size_t kHeap = size_t{1} << 20;
  ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(8 * kHeap));
  ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(4 * kHeap));
  char* block = static_cast<char*>(std::malloc(kHeap));
  if (!block) return;
  platform::MakePagesPresent(block, block + kHeap);
  std::free(block);  // back to the heap's top, for the pieces to come
}

// Ends qhost with its output written, leaving memory and loaded modules to the system.
[[noreturn]] void EndProcess(int result) {
  std::cout.flush();
  std::cerr.flush();
  // what the terminal's edge holds back (a character not complete yet, a CR), as its end passes it on
  for (std::ostream* stream : {&std::cout, &std::cerr})
    if (auto* escaping = dynamic_cast<qhost::TEscapingBuffer*>(stream->rdbuf())) escaping->Forward(true);
  std::fflush(nullptr);
  platform::EndChildren(0);
  std::quick_exit(result);
}

// qhost's own event loop, for the length of a module command. The command runs on the main thread; while it
// waits (for the make tool, for another build's lock) the module calls the pump that qhost exports, on that
// thread, as a window system dispatches a host's messages there while a module processes them. Each call
// takes the events that are due; one that comes while an event is handled waits for the next call.
class THostLoop {
 public:
  explicit THostLoop(TCommandEvents& events)
      : FEvents(events), FThread(::pthread_self()), FNextRefresh(Clock::now() + TCommandEvents::cRefreshPeriod) {
    gCurrent = this;
  }
  ~THostLoop() { gCurrent = nullptr; }
  THostLoop(const THostLoop&) = delete;
  THostLoop& operator=(const THostLoop&) = delete;

  static void Pump() {
    THostLoop* loop = gCurrent;
    if (loop && !loop->FHandling && ::pthread_equal(::pthread_self(), loop->FThread)) loop->ProcessEvents();
  }

 private:
  using Clock = std::chrono::steady_clock;

  void ProcessEvents() {
    struct THandling {
      bool& Flag;
      explicit THandling(bool& flag) : Flag(flag) { Flag = true; }
      ~THandling() { Flag = false; }
    } handling(FHandling);
    if (gInterruptWritten.exchange(false)) FEvents.Interrupted();
    const Clock::time_point now = Clock::now();
    if (now < FNextRefresh) return;
    FNextRefresh = now + TCommandEvents::cRefreshPeriod;
    FEvents.Refresh();
  }

  static inline THostLoop* gCurrent = nullptr;
  TCommandEvents& FEvents;
  const pthread_t FThread;
  Clock::time_point FNextRefresh;
  bool FHandling = false;
};
#endif

// ---- the build listener: the stages the make tool reports ----

class TStageListener : public classlib::TInterfacedObject, public toolchain::IBuildListener {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, toolchain::IBuildListener)
 public:
  explicit TStageListener(qhost::TTerminalReport& report) : FReport(report) {}
  HRESULT StageStarted(const std::string& Stage, const std::string& Item, rtl::IProcessFlowRunner*) override {
    FReport.SetStage(Stage + " " + Item);
    return classlib::S_OK;
  }
  HRESULT StageEnded(const std::string&, const std::string&, rtl::IProcessFlowRunner*) override { return classlib::S_OK; }
  HRESULT StageStatus(bool, const std::string&, const std::string&, rtl::IProcessFlowRunner*) override {
    return classlib::S_OK;
  }
  HRESULT StageProgress(bool, const std::string&, const std::string&, rtl::IProcessFlowRunner*) override {
    return classlib::S_OK;
  }
  HRESULT StageMessage(const std::string&, const std::string&, const std::string&, rtl::IProcessFlowRunner*) override {
    return classlib::S_OK;
  }
  HRESULT HandleRequest(const std::string&, bool& Handled) override {
    Handled = false;
    return classlib::S_OK;
  }

 private:
  qhost::TTerminalReport& FReport;
};

// ---- the module commands ----

struct TCommandLine {
  std::string Command;
  std::string Project;
  std::string File;  // compile: the source file; project-options: the document (empty: the project)
  std::string Page;  // project-options: the tool id of the group to show
};

std::string ToolchainName(manager::IQuillmark& manager) {
  std::string toolchain;
  manager.GetToolchainName(toolchain);
  return toolchain;
}

// Whether the file is the makefile the module keeps for the toolchain: its header says it was generated and
// names the toolchain.
bool IsGeneratedMakefile(const std::filesystem::path& file, const std::string& toolchain) {
  std::ifstream in(file);
  bool generated = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!generated) {
      generated = line.rfind("# This makefile has been generated", 0) == 0;
      if (!generated) return false;
    } else if (line == "# Toolchain: " + toolchain) {
      return true;
    } else if (line.empty() || line[0] != '#') {
      return false;
    }
  }
  return false;
}

// The makefile the module keeps for the current toolchain: in the project's output folder, named after the
// project, its header naming the toolchain. Empty when there is none. The folder holds every object of the
// project: its names are compared as the listing gives them, and only a name that fits is looked at.
std::string GeneratedMakefile(manager::IQuillmark& manager) {
  std::string projectDir, outputDir, projectName, toolchain;
  manager.ExpandMacros("$(PROJDIR)", projectDir);
  manager.ExpandMacros("$(OUTDIR)", outputDir);
  manager.ExpandMacros("$(PROJ)", projectName);
  toolchain = ToolchainName(manager);
  const std::filesystem::path folder = std::filesystem::path(projectDir) / outputDir;
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
  if (!listing) return {};
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view name(entry->d_name);
    if (name.size() < projectName.size() + 4 || name.compare(0, projectName.size(), projectName) != 0 ||
        name.substr(name.size() - 4) != ".mak")
      continue;
    const std::filesystem::path file = folder / name;
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec) && IsGeneratedMakefile(file, toolchain))
      return file.lexically_normal().string();
  }
  return {};
}

int RunCommand(manager::IQuillmark& manager, const TCommandLine& c, qhost::TTerminalReport& report) {
  bool succeeded = false;
  HRESULT status = classlib::S_OK;
  // The host's run of the build command, its flow runner: the module keeps it for the length of the build
  // and hands it to the build listeners; while it is there, the makefile reports the build's stages.
  auto session = classlib::MakeInterfaced<qhost::TFlowRunner>(std::cout, nullptr, nullptr);
  rtl::IProcessFlowRunner* runner = session.Get();
  {
    TBuildWatch watch(manager);
    if (c.Command == "build")
      status = manager.Build(runner, succeeded);
    else if (c.Command == "rebuild")
      status = manager.Rebuild(runner, succeeded);
    else if (c.Command == "compile")
      status = manager.CompileFile(c.File, "", runner, succeeded);
  }
  std::string makefile;
  std::filesystem::file_time_type written{};
  if (c.Command == "dry-run") {
    // S_FALSE: the make tool failed (it said why) or could not run.
    status = manager.DryRun();
    succeeded = status != classlib::S_FALSE;
  } else if (c.Command == "makefile") {
    makefile = GeneratedMakefile(manager);
    std::error_code ec;
    if (!makefile.empty()) written = std::filesystem::last_write_time(makefile, ec);
    status = manager.GenerateMakefile();
    succeeded = true;
  }
  // A build that made nothing says so before its result, which comes last.
  const bool nothingBuilt = c.Command == "build" && classlib::Succeeded(status) && succeeded && report.StagesSeen() == 0;
  report.Finish(nothingBuilt ? "Nothing was built: everything is up to date" : "");
  if (classlib::Failed(status)) {
    // The module could not take the command on (a product without its programs, a makefile that cannot be
    // written): a project it cannot use, as a product without toolchains is.
    std::cerr << "qhost: the module failed to " << c.Command << " " << c.Project << "\n";
    return cProjectError;
  }
  if (c.Command == "makefile") {
    // The module rewrites a makefile only when its text changed. Its place does not change with the
    // generation: the one found before is looked at again, and the folder is listed again only when there
    // was none.
    std::string now = makefile;
    std::error_code ec;
    if (now.empty() || !IsGeneratedMakefile(now, ToolchainName(manager))) now = GeneratedMakefile(manager);
    if (now.empty()) {
      std::cerr << "qhost: no makefile was written for " << c.Project << "\n";
      return cFailed;
    }
    if (now == makefile && std::filesystem::last_write_time(now, ec) == written)
      std::cout << "The makefile " << now << " is up to date\n";
    else
      std::cout << "Wrote the makefile " << now << "\n";
  } else if (c.Command == "dry-run" && succeeded && report.OutputLinesShown() == 0 && report.ErrorRowsShown() == 0) {
    std::cout << "Nothing would run: everything is up to date\n";
  }
  return succeeded ? cSucceeded : cFailed;
}

// The commands that write the project's makefile.
bool IsMakefileCommand(const std::string& command) {
  return command == "build" || command == "rebuild" || command == "compile" || command == "dry-run" ||
         command == "makefile";
}

// A value of [Project] (or the project file's own name or folder) that the makefile cannot carry, said as
// the module says it of an option value, with the place the module cannot know; empty when all can stand.
// The output folder is the makefile's OUTDIR, the product folder its PRODDIR, and the variables reach the
// option scripts: a line break would be text of its own there, a zero byte would end a value unseen (the
// folder "out" made of "out<NUL>x"), and a folder longer than one argument of a command can be is refused as
// an option's argument is.
std::string ProjectValueRefusal(host::TProject& project) {
  // The project's own folder and name stand in the makefile and the make tool's option file as they are: a
  // line break in them would be lines of their own there, options and rules nobody wrote.
  const std::string path = project.FullPath();
  if (const size_t lineBreak = path.find_first_of("\r\n"); lineBreak != std::string::npos) {
    const size_t slash = path.rfind('/');
    const bool inFolder = slash != std::string::npos && lineBreak < slash;
    return host::EscapeProjectText(path) + ": the project's " + (inFolder ? "folder" : "file name") +
           " holds a line break, which no line of the makefile or of the make tool's option file can carry, so "
           "nothing is built: " +
           (inFolder ? "move the project to a folder whose path has none" : "rename the project file");
  }
  std::string outputPath;
  project.DM_GetOutputPath(outputPath);
  const struct {
    const char* Key;
    std::string Value;
    bool Folder;
  } values[] = {{"ProductDir", project.ProductDir(), true},
                {"Variables", project.Variables(), false},
                {"OutputPath", outputPath, true}};
  const size_t limit = 32 * static_cast<size_t>(::sysconf(_SC_PAGESIZE)) - 1;
  for (size_t k = 0; k < std::size(values); ++k) {
    const std::string& value = values[k].Value;
    const std::string place = project.FullPath() + ":" + std::to_string(project.ProjectKeyLine(k)) + ": [Project] " +
                              values[k].Key + ": ";
    if (value.find_first_of("\r\n") != std::string::npos)
      return place + "the value holds a line break, which no line of the makefile can carry, so nothing is built: "
                     "write the value on one line (in the project file a line break is written \\n, a backslash "
                     "\\\\)";
    if (const size_t zero = value.find('\0'); zero != std::string::npos) {
      const size_t from = zero > 40 ? zero - 40 : 0;
      return place + "the value holds a zero byte (NUL) after \"" + (from > 0 ? "..." : "") +
             host::EscapeProjectText(value.substr(from, zero - from)) +
             "\", at which it would end unseen, so nothing is built: remove it";
    }
    if (values[k].Folder && value.size() > limit)
      return place + "the folder is " + std::to_string(value.size()) + " bytes; one argument of a command can be at "
             "most " + std::to_string(limit) + " bytes here, so nothing is built";
  }
  return {};
}

int DriveModule(host::THost& h, const TCommandLine& c) {
  auto project = h.OpenProject(c.Project);
  PrintWarnings(*project);
  // Before anything else reads them: a product folder cut at a zero byte could name another folder.
  if (IsMakefileCommand(c.Command))
    if (const std::string refusal = ProjectValueRefusal(*project); !refusal.empty()) {
      std::cerr << "qhost: " << refusal << "\n";
      return cProjectError;
    }
  // A folder that is not there offers no toolchain either; said for what it is, a misspelt ProductDir.
  const std::string product = project->ResolvedProductDir();
  std::error_code error;
  if (!product.empty() && !std::filesystem::is_directory(product, error)) {
    std::cerr << "qhost: " << c.Project << ": the product folder \"" << product << "\" (ProductDir="
              << project->ProductDir() << ") "
              << (std::filesystem::exists(product, error) ? "is no folder" : "does not exist") << "\n";
    return cProjectError;
  }
#ifdef QHOST_ALL_VERBS
  // The window waits until a person answers it: refused before the module shows anything where nobody sees
  // it. In the test mode, where the module's dialog announces itself and ends, the arguments are checked
  // first (below).
  if ((c.Command == "project-options" || c.Command == "options") && !rtl::InTestMode())
    if (int refused = qhost::NeedPersonAtDisplay(c.Command, std::cerr)) return refused;
#endif
  qhost::TWorkspaceModule workspaceModule(h.WorkspacePtr().Get());

  qhost::TLoadedModule module(qhost::ModuleFile("libquillmark.so", QHOST_MODULE_DIR));
  // The notifications the host received are the module's objects: gone before the module, on every way out.
  struct TForgetNotifications {
    host::TClient& Client;
    ~TForgetNotifications() { Client.ClearNotifications(); }
  } forgetNotifications{h.Client()};
  auto* getManager = module.Function<manager::TGetQuillmarkObj>(manager::cGetQuillmarkObjName);

  qhost::TTerminalReport report(h, std::cout, ::isatty(STDOUT_FILENO) == 1);
  // What the make tool and its commands say: a dry run's listing, and why a step of a build failed.
  report.ShowOutput = c.Command == "dry-run" || c.Command == "build" || c.Command == "rebuild" ||
                      c.Command == "compile";
  manager::IQuillmark* created = nullptr;
  HRESULT status = getManager(static_cast<rtl::IProject*>(project.Get()), "", project->ResolvedProductDir(),
                              project->Variables(), &created);
  IPtr<manager::IQuillmark> manager = IPtr<manager::IQuillmark>::Attach(created);
  if (classlib::Failed(status) || !manager) {
    report.Finish();
    std::cerr << "qhost: the module could not take on " << c.Project << "\n";
    return cProjectError;
  }
  std::string toolchain;
  manager->GetToolchainName(toolchain);
  if (toolchain.empty()) {
    report.Finish();
    std::cerr << "qhost: " << c.Project << ": the product folder \"" << project->ResolvedProductDir()
              << "\" offers no toolchain\n";
    return cProjectError;
  }
#ifdef QHOST_ALL_VERBS
  if (c.Command == "project-options" || c.Command == "options") {
    report.Finish();
    // A page the toolchain does not have would open the first one without a word.
    if (!c.Page.empty()) {
      const std::vector<std::string> pages = qhost::ToolPages(project->ResolvedProductDir(), toolchain);
      if (!pages.empty() && std::none_of(pages.begin(), pages.end(),
                                         [&](const std::string& page) { return classlib::SameText(page, c.Page); })) {
        std::string known;
        for (const std::string& page : pages) known += (known.empty() ? "" : ", ") + page;
        std::cerr << "qhost: --page " << c.Page << ": the toolchain \"" << toolchain
                  << "\" has no page of that tool (its pages: " << known << ")\n";
        return cProjectError;
      }
    }
    // Only the module's dialog in the test mode needs nobody; the host's own window waits for a person there
    // too.
    if (c.Command == "project-options" && rtl::InTestMode())
      if (int refused = qhost::NeedPersonAtDisplay(c.Command, std::cerr)) return refused;
    int result = c.Command == "options" ? qhost::RunOptionsDialog(*manager, h.Client(), *project, c.File, c.Page)
                                        : qhost::RunProjectOptions(*manager, *project, c.File, c.Page);
    manager.Reset();
    return result;
  }
#endif
  manager->AddBuildListener(static_cast<toolchain::IBuildListener*>(classlib::MakeInterfaced<TStageListener>(report).Get()));

  // The host's screen follows the build, and a stop signal reaches it, while the module lets the host's
  // events through.
  int result = cProjectError;
  {
    TCommandEvents events(*manager, report);
#ifdef QHOST_ALL_VERBS
    QSocketNotifier interrupts(gInterruptPipe[0], QSocketNotifier::Read);
    QObject::connect(&interrupts, &QSocketNotifier::activated, [&] { events.Interrupted(); });
    QTimer refresh;
    refresh.setInterval(TCommandEvents::cRefreshPeriod);
    QObject::connect(&refresh, &QTimer::timeout, [&] { events.Refresh(); });
    refresh.start();
#else
    THostLoop loop(events);
#endif
    result = RunCommand(*manager, c, report);
  }
#ifndef QHOST_ALL_VERBS
  // The command is done and said. What is left would only give back memory and unload the module, which the
  // system does faster: the process ends here, the module closing its server and ending any tool that still
  // runs (at quick_exit). A stop signal goes the long way, to end by that signal.
  if (gStopSignal == 0) EndProcess(result);
#endif
  manager.Reset();
  return result;
}

int Guarded(const std::string& fileName, const std::function<int()>& run) {
  try {
    return run();
  } catch (const classlib::Exception& e) {
    std::cerr << "qhost: " << e.Message() << "\n";
  } catch (const std::exception& e) {
    std::cerr << "qhost: " << fileName << ": " << e.what() << "\n";
  }
  return cProjectError;
}

#ifndef QHOST_ALL_VERBS
// The verbs that the module's commands and info do not cover are qhost-verbs', beside this program.
bool IsOwnVerb(const std::string& verb) {
  return verb == "info" || verb == "build" || verb == "rebuild" || verb == "dry-run" || verb == "makefile" ||
         verb == "compile";
}

int RunVerbsProgram(char** argv) {
  std::string program = classlib::ExtractFileDir(rtl::ApplicationFileName()) + "/qhost-verbs";
  ::execv(program.c_str(), argv);
  std::cerr << "qhost: cannot start " << program << ": " << std::strerror(errno) << "\n";
  return cProjectError;
}
#endif

}  // namespace

#ifndef QHOST_ALL_VERBS
// The pump of qhost's event loop, which the module finds by name.
extern "C" __attribute__((visibility("default"))) void QuillmarkHostProcessMessages() { THostLoop::Pump(); }
static_assert(std::is_same_v<decltype(QuillmarkHostProcessMessages), module::THostPump>);
static_assert(std::string_view(module::cHostPumpName) == "QuillmarkHostProcessMessages");
#endif

int main(int argc, char** argv) {
#ifndef QHOST_ALL_VERBS
  // The first word that is not an option is the verb; wrong options are the other program's to report.
  for (int k = 1; k < argc; ++k)
    if (std::string(argv[k]).rfind("--", 0) != 0) {
      if (!IsOwnVerb(argv[k])) return RunVerbsProgram(argv);
      break;
    }
  TakeHeapAtOnce();
#endif
  // Nothing from outside reaches the terminal with its control characters.
  qhost::TTerminalEdge terminal;
#ifdef QHOST_ALL_VERBS
  qhost::InstallQtMessageFilter();
#endif
  // Before any thread exists, so that every thread inherits the block and only the watcher takes them.
  const sigset_t stopSignals = StopSignalSet();
  ::pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  StartSignalWatcher();

  std::vector<std::string> args(argv + 1, argv + argc);
  host::TDialogAnswer answer = host::TDialogAnswer::Default;
  size_t i = 0;
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
    if (args[i] == "--yes" && answer == host::TDialogAnswer::Default)
      answer = host::TDialogAnswer::Yes;
    else if (args[i] == "--no" && answer == host::TDialogAnswer::Default)
      answer = host::TDialogAnswer::No;
    else if (args[i] == "--help")
      return std::cout << cUsage, 0;
    else
      return Usage(args[i] == "--yes" || args[i] == "--no" ? "--yes and --no exclude each other"
                                                             : "unknown option " + args[i]);
  }
  if (i == args.size()) return Usage("no command");
  TCommandLine c;
  c.Command = args[i++];
  std::vector<std::string> rest(args.begin() + static_cast<long>(i), args.end());
#ifdef QHOST_ALL_VERBS
  if (c.Command == "jtag") {
    // The device-chain verbs need neither the module nor an event loop.
    classlib::Initialize();
    platform::Initialize();
    int result = cProjectError;
    {
      host::THost h;
      h.UseConsoleDialogs(answer, std::cerr);
      result = qhost::RunJtagCommand(rest, std::cout, std::cerr);
    }
    platform::Finalize();
    classlib::Finalize();
    return result;
  }
  if (c.Command == "script") return RunScriptCommand(rest, answer, argc, argv);
  if (c.Command == "outputs") return RunOutputsCommand(rest);
  if (c.Command == "print") return RunPrintCommand(rest, argc, argv);
  if (c.Command == "supplier-search") return RunSupplierSearchCommand(rest);
  qhost::TFlowCommand flow;
  if (c.Command == "flow") {
    std::string problem;
    if (!qhost::ParseFlowArguments(rest, flow, problem)) return Usage(problem);
    rest = {flow.Project};
  } else
#endif
  if (c.Command == "compile") {
    if (rest.size() != 2) return Usage("compile takes one project file and one source file");
    if (rest[1].empty()) return Usage("compile takes a source file: FILE is empty");
    c.File = rest[1];
  } else if (c.Command == "project-options" || c.Command == "options") {
    std::vector<std::string> positional;
    for (size_t k = 0; k < rest.size(); ++k) {
      if (rest[k] == "--page") {
        if (k + 1 == rest.size()) return Usage("--page takes a tool id");
        c.Page = rest[++k];
      } else if (rest[k].rfind("--", 0) == 0) {
        return Usage("unknown option " + rest[k]);
      } else {
        positional.push_back(rest[k]);
      }
    }
    if (positional.empty() || positional.size() > 2)
      return Usage(c.Command + " takes one project file and at most one document");
    if (positional.size() == 2 && positional[1].empty())
      return Usage(c.Command + " takes a document or none: DOCUMENT is empty");
    if (positional.size() == 2) c.File = positional[1];
    rest = positional;
  } else if (c.Command == "info" || c.Command == "build" || c.Command == "rebuild" || c.Command == "dry-run" ||
             c.Command == "makefile") {
    if (rest.size() != 1) return Usage(c.Command + " takes one project file");
  } else {
    return Usage("unknown command " + c.Command);
  }
  c.Project = rest[0];

  // The file is one of the project's documents, named in one of the ways a person would name it; anything
  // else is refused before a window or the module is there.
  if (!c.File.empty()) {
    std::string document;
    const int refused = Guarded(c.Project, [&] {
      const std::string path = std::filesystem::absolute(c.Project).lexically_normal().string();
      document = qhost::FindDocument(host::LoadProjectFile(c.Project), path, c.File, classlib::GetCurrentDir());
      if (!document.empty()) return cSucceeded;
      std::cerr << "qhost: " << c.File << " is not a document of " << c.Project << "\n";
      return cProjectError;
    });
    if (refused != cSucceeded) return refused;
    c.File = document;
  }

  // The module's own message boxes answer as ours do.
  if (answer != host::TDialogAnswer::Default)
    ::setenv("QUILLMARK_DIALOG_ANSWER", answer == host::TDialogAnswer::Yes ? "yes" : "no", 1);
  if (::pipe2(gInterruptPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::cerr << "qhost: " << std::strerror(errno) << "\n";
    return cProjectError;
  }

#ifdef QHOST_ALL_VERBS
  // A window needs a widget application, and that a display; the other commands run without either. The
  // project is checked first: a window for a project that cannot be read would only say so.
  std::optional<qhost::TWindowSystemWatch> windowSystem;  // before the application, which it outlives
  std::optional<qhost::TDisplayNeeded> window;             // the verb's window needs the display throughout
  std::unique_ptr<QCoreApplication> app;
  if (c.Command == "project-options" || c.Command == "options" ||
      (c.Command == "flow" && flow.Entry == qhost::TFlowEntry::Edit)) {
    if (c.File.empty()) {
      const int unusable = Guarded(c.Project, [&] { return host::LoadProjectFile(c.Project), cSucceeded; });
      if (unusable != cSucceeded) return unusable;
    }
    const std::string verb = c.Command == "flow" ? "flow --edit" : c.Command;
    if (int refused = qhost::NeedDisplay(verb, std::cerr)) return refused;
    qhost::DrawOffscreenWithoutDisplay();
    windowSystem.emplace(verb, qhost::DisplayRemedy());
    window.emplace();
    app = std::make_unique<qhost::TApplication>(argc, argv);
  }
  if (!app) app = std::make_unique<QCoreApplication>(argc, argv);
#else
  // The environment's locale, as Qt's application takes it in qhost-verbs: the system's error texts come in
  // the person's language alike.
  std::setlocale(LC_ALL, "");
#endif
  classlib::Initialize();
  platform::Initialize();
  int result = cProjectError;
  {
    host::THost h;
    h.UseConsoleDialogs(answer, std::cerr);
    if (c.Command == "info") {
      result = Guarded(c.Project, [&] { return Info(h, c.Project); });
#ifdef QHOST_ALL_VERBS
    } else if (c.Command == "flow") {
      QTimer::singleShot(0, [&] {
        TFlowWatch watch;
        result = Guarded(c.Project, [&] { return qhost::RunFlowCommand(h, flow, gInterruptPipe[0]); });
        QCoreApplication::exit(0);
      });
      QCoreApplication::exec();
    } else {
      // The command runs inside the host's event loop, as a host's menu command would.
      QTimer::singleShot(0, [&] {
        result = Guarded(c.Project, [&] { return DriveModule(h, c); });
        QCoreApplication::exit(0);
      });
      QCoreApplication::exec();
    }
#else
    } else {
      // The command runs on the main thread, in qhost's own loop (THostLoop), as a host's menu command would.
      result = Guarded(c.Project, [&] { return DriveModule(h, c); });
    }
#endif
  }
#ifdef QHOST_ALL_VERBS
  // Done: a display that goes now (Qt's end of the application waits for it) changes the outcome no more.
  std::cout.flush();
  qhost::VerbEnded(result);
#endif
  platform::Finalize();
  classlib::Finalize();
  std::cout.flush();
  std::cerr.flush();
  if (int signal = gStopSignal) platform::EndBySignal(signal);
  return result;
}
