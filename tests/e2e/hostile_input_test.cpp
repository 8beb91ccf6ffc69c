// qhost given what a hostile or careless user gives it: a FIFO or a device where a file belongs, definitions
// whose scripts do not compile, stop signals during a flow (one, two in a row, one to qhost and one to its
// group, kill -9), a folder that cannot be written. Probe by probe, each in a folder of its own with a copy
// of the product and the demo: qhost ends within a bound (a hang fails the probe, it does not stop the
// test), with the exit code or signal and the words the probe expects, and leaves no process working in
// the folder.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

const std::string kBuild = QUILL_BUILD_DIR;
const std::string kData = QUILL_TEST_DATA;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The processes (not yet ended) whose working folder lies in folder.
std::vector<std::string> ProcessesWorkingIn(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec;
    const fs::path cwd = fs::read_symlink(entry.path() / "cwd", ec);
    if (ec || cwd.string().rfind(folder, 0) != 0) continue;
    const std::string status = ReadFile(entry.path() / "stat");
    if (status.empty() || Contains(status, ") Z ")) continue;
    std::string commandLine = ReadFile(entry.path() / "cmdline");
    for (char& c : commandLine)
      if (c == '\0') c = ' ';
    found.push_back(name + ": " + commandLine);
  }
  return found;
}

// What is left working in folder after a while (a killed tool's own children take a moment to go).
std::string LeftWorkingIn(const std::string& folder) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::vector<std::string> left = ProcessesWorkingIn(folder);
  while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    left = ProcessesWorkingIn(folder);
  }
  std::string text;
  for (const auto& line : left) text += line + "\n";
  return text;
}

// The stops a probe sends once qhost got as far as it waits for.
enum class TStop { None, Interrupt, InterruptTwice, TerminateAndGroup, Kill };

struct TRun {
  std::string Output;  // standard output and standard error
  int ExitCode = -1;   // 128 + the signal that ended qhost
  bool Hung = false;
};

// The folder of one probe: a copy of the built product and of the demo that names it, a flow over the fake
// vendor tool (Map after Synth) working in work/, and per-user state of its own. {R}, {P} and {D} in a
// probe's texts stand for the folder, the product and the demo; an arrangement may add names of its own.
class TWorld {
 public:
  TWorld() {
    std::string tmpl = std::string(P_tmpdir) + "/quill-hostile-XXXXXX";
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("no temporary folder");
    Root = tmpl;
    fs::copy(kBuild + "/product", Root + "/product", fs::copy_options::recursive);
    fs::copy(kBuild + "/demo", Root + "/demo", fs::copy_options::recursive);
    fs::remove_all(Root + "/demo/out");
    std::string project = ReadFile(Root + "/demo/demo.qprj");
    const size_t at = project.find("ProductDir=../product");
    if (at == std::string::npos) throw std::runtime_error("the demo names no product");
    project.replace(at, 21, "ProductDir=" + Root + "/product");
    WriteFile(Root + "/demo/demo.qprj", project);
    for (const char* folder : {"config", "cache", "data", "registry", "run", "work"})
      fs::create_directories(Root + "/" + folder);
    fs::permissions(Root + "/run", fs::perms::owner_all);
    const std::string tool = kData + "/fpga/fake_tool";
    WriteFile(Root + "/flow.pas",
              "function CreateFlow(Driver);\nvar Synth, Map;\nbegin\n"
              "  Synth := TFlowStage_VendorProcess.Create('.vhd', '.ngc', '.srp', 'Synth', 'Synthesize', '', 'Xst', '" +
                  tool + "', Driver);\n"
                         "  Map := TFlowStage_VendorProcess.Create('.ngc', '.ncd', '.mrp', 'Map', '&Map', '', 'Map', '" +
                  tool + "', Driver);\n  Map.AddDependency(Synth);\n  Result := Map;\nend;\n");
    WriteFile(Root + "/p.qprj", "[Project]\n[Flow]\nBasePath=work/top\nScript=flow.pas\n");
    WriteFile(Root + "/work/fake_script.txt", "print Waiting for the stop\nsleep\n");
    // A tool that takes its time to stop: a second signal comes while the first one's stop still waits.
    WriteFile(Root + "/stubborn", "#!/bin/sh\ntrap '' TERM INT\necho 'Waiting for the stop'\nwhile :; do sleep 1; done\n");
    fs::permissions(Root + "/stubborn", fs::perms::owner_all);
    Environment = platform::CurrentEnvironment();
    platform::SetEnvironmentValue(Environment, "HOME", Root);
    platform::SetEnvironmentValue(Environment, "LC_ALL", "C");
    platform::SetEnvironmentValue(Environment, "XDG_CONFIG_HOME", Root + "/config");
    platform::SetEnvironmentValue(Environment, "XDG_CACHE_HOME", Root + "/cache");
    platform::SetEnvironmentValue(Environment, "XDG_DATA_HOME", Root + "/data");
    platform::SetEnvironmentValue(Environment, "XDG_RUNTIME_DIR", Root + "/run");
    platform::SetEnvironmentValue(Environment, "QUILLMARK_REGISTRY", Root + "/registry");
    platform::SetEnvironmentValue(Environment, "QT_QPA_PLATFORM", "offscreen");
    Names = {{"{R}", Root}, {"{P}", Root + "/product"}, {"{D}", Root + "/demo"}};
  }
  ~TWorld() {
    if (HeldLock >= 0) ::close(HeldLock);
    fs::remove_all(Root);
  }
  TWorld(const TWorld&) = delete;
  TWorld& operator=(const TWorld&) = delete;

  std::string Fill(std::string text) const {
    for (const auto& [name, value] : Names)
      for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
    return text;
  }
  void Fifo(const std::string& file) const {
    const std::string path = Fill(file);
    fs::remove(path);
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("no FIFO " + path);
  }
  // Replaces the first `from` of a file; the probe is void when the file no longer holds it.
  void Replace(const std::string& file, const std::string& from, const std::string& to) const {
    const std::string path = Fill(file);
    std::string text = ReadFile(path);
    const size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error(path + " holds no " + from);
    text.replace(at, from.size(), to);
    WriteFile(path, text);
  }
  // The line of a file on which `text` begins.
  int LineOf(const std::string& file, const std::string& text) const {
    const std::string content = ReadFile(Fill(file));
    const size_t at = content.find(text);
    if (at == std::string::npos) throw std::runtime_error(file + " holds no " + text);
    return 1 + static_cast<int>(std::count(content.begin(), content.begin() + static_cast<long>(at), '\n'));
  }

  // Runs qhost in the folder; once its output holds stopAt (or, for "file:NAME", once that file exists),
  // sends the stop. A qhost that has not ended after 60 seconds hung: its group is killed.
  TRun Qhost(const std::vector<std::string>& arguments, TStop stop = TStop::None, const std::string& stopAt = {}) const {
    platform::TSpawnOptions options;
    options.Program = kBuild + "/host/qhost";
    for (const auto& a : arguments) options.Arguments.push_back(Fill(a));
    options.Environment = Environment;
    options.WorkingDirectory = Root;
    options.CaptureOutput = true;
    auto qhost = platform::TProcess::Spawn(options);
    TRun run;
    bool stopped = stop == TStop::None;
    const std::string marker = stopAt.rfind("file:", 0) == 0 ? Fill(stopAt.substr(5)) : std::string();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char buffer[4096];
    for (;;) {
      const bool ended = qhost->HasEnded();
      while (size_t n = qhost->ReadOutput(buffer, sizeof buffer)) run.Output.append(buffer, n);
      if (ended) break;
      if (!stopped && (marker.empty() ? Contains(run.Output, stopAt) : fs::exists(marker))) {
        stopped = true;
        const pid_t pid = qhost->Pid();
        switch (stop) {
          case TStop::Interrupt: ::kill(pid, SIGINT); break;
          case TStop::InterruptTwice:
            ::kill(pid, SIGINT);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ::kill(pid, SIGINT);
            break;
          case TStop::TerminateAndGroup:  // as `timeout` does: the program, then its group
            ::kill(pid, SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ::kill(-pid, SIGTERM);
            break;
          case TStop::Kill: ::kill(pid, SIGKILL); break;
          case TStop::None: break;
        }
      }
      if (std::chrono::steady_clock::now() > deadline) {
        run.Hung = true;
        qhost->Stop(100);
        break;
      }
      qhost->WaitForEnd(10);
    }
    qhost->Reap();
    run.ExitCode = qhost->ExitCode();
    return run;
  }

  std::string Root;
  std::vector<std::string> Environment;
  std::map<std::string, std::string> Names;
  int HeldLock = -1;  // a folder this process keeps locked as another build would
};

struct TProbe {
  const char* Name;
  std::function<void(TWorld&)> Arrange;
  std::vector<std::string> Arguments;
  TStop Stop = TStop::None;
  std::string StopAt;
  int ExitCode = 0;
  std::vector<std::string> Says = {};
  std::vector<std::string> DoesNotSay = {};
  bool NoMakefile = false;
  // What the run must have left in the folders (or not touched).
  std::function<void(TWorld&)> Check = nullptr;
};

const std::string kMakefile = "{D}/out/demo_gnu.mak";
const std::string kCompileError = "A script of the toolchain does not compile: ";

// A broken procedure put at the head of the common definition's global scripts ({L}: its line there).
void BreakGlobalScripts(TWorld& w, const std::string& procedure) {
  w.Names["{L}"] = std::to_string(w.LineOf("{P}/etc/gnu_common.tcc", "<global_scripts>"));
  w.Replace("{P}/etc/gnu_common.tcc", "<global_scripts>", "<global_scripts>" + procedure);
}

// The flow's stages run the tool that ignores the request to end.
void UseStubbornTool(TWorld& w) {
  for (int stage = 0; stage < 2; ++stage) w.Replace("{R}/flow.pas", kData + "/fpga/fake_tool", w.Fill("{R}/stubborn"));
}

// The build's own files in the output folder planted as links to files outside it, which hold "kept" (the
// makefile's with the mark of a generated one, so that it is not taken for a user's).
const char* const kPlanted[][2] = {
    {"demo_gnu.mak", "# This makefile has been generated by a planted link\n"},
    {"demo_gnu.opm", "kept\n"},
    {"demo_gnu.err", "kept\n"},
};

void PlantLinks(TWorld& w) {
  fs::create_directories(w.Fill("{R}/outside"));
  fs::create_directories(w.Fill("{D}/out"));
  for (const auto& [name, text] : kPlanted) {
    WriteFile(w.Fill("{R}/outside/") + name, text);
    fs::create_symlink(w.Fill("{R}/outside/") + name, w.Fill("{D}/out/") + name);
  }
}

void LinksReplacedOutsideKept(TWorld& w) {
  for (const auto& [name, text] : kPlanted) {
    EXPECT_EQ(ReadFile(w.Fill("{R}/outside/") + name), text) << name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(w.Fill("{D}/out/") + name))) << name;
  }
}

// Another build working in the demo's output folder: its lock held until the probe ends.
void HoldTheOutputFolder(TWorld& w) {
  fs::create_directories(w.Fill("{D}/out"));
  w.HeldLock = ::open(w.Fill("{D}/out").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (w.HeldLock < 0 || ::flock(w.HeldLock, LOCK_EX | LOCK_NB) != 0) throw std::runtime_error("cannot lock the output folder");
}

// The demo's output folder set to `folder` as the project file writes it.
std::function<void(TWorld&)> OutputPath(const std::string& folder) {
  return [folder](TWorld& w) { w.Replace("{D}/demo.qprj", "OutputPath=out", "OutputPath=" + folder); };
}

// The program the build made, at that path.
std::function<void(TWorld&)> ProgramAt(const std::string& path) {
  return [path](TWorld& w) { EXPECT_GT(fs::exists(w.Fill(path)) ? fs::file_size(w.Fill(path)) : 0, 0u) << path; };
}

std::string DeeplyNested(int depth) {
  std::string text = "procedure Deep; ";
  for (int i = 0; i < depth; ++i) text += "begin ";
  for (int i = 0; i < depth; ++i) text += "end; ";
  return text + "\n";
}

TEST(HostileInput, Probes) {
  const std::vector<TProbe> probes = {
      // ---- FIFOs and devices where files belong ----
      {"a FIFO named *.tcc in the product's etc folder is reported and passed over",
       [](TWorld& w) { w.Fifo("{P}/etc/zz.tcc"); }, {"makefile", "{D}/demo.qprj"}, TStop::None, {}, 0,
       {"Cannot read \"{P}/etc/zz.tcc\": not a regular file"}},
      {"an included definition that is a FIFO fails the build",
       [](TWorld& w) { w.Fifo("{P}/etc/gnu_common.tcc"); }, {"build", "{D}/demo.qprj"}, TStop::None, {}, 1,
       {"Cannot read \"{P}/etc/gnu_common.tcc\": not a regular file",
        "The toolchain definition \"gnu_common.tcc\" included by {P}/etc/gnu_c.tcc could not be loaded",
        "[Error] demo.qprj: Build Failed\n"},
       {}, true},
      {"an included definition that is a device fails the build",
       [](TWorld& w) {
         fs::remove(w.Fill("{P}/etc/gnu_common.tcc"));
         fs::create_symlink("/dev/zero", w.Fill("{P}/etc/gnu_common.tcc"));
       },
       {"build", "{D}/demo.qprj"}, TStop::None, {}, 1,
       {"Cannot read \"{P}/etc/gnu_common.tcc\": not a regular file", "[Error] demo.qprj: Build Failed\n"}, {}, true},
      {"a project file that is a FIFO", [](TWorld& w) { w.Fifo("{R}/fifo.qprj"); }, {"build", "fifo.qprj"},
       TStop::None, {}, 2, {"qhost: Cannot read \"fifo.qprj\": not a regular file\n"}},
      {"a flow script that is a FIFO", [](TWorld& w) { w.Fifo("{R}/flow.pas"); }, {"flow", "p.qprj"}, TStop::None,
       {}, 2, {"qhost: Cannot read \"{R}/flow.pas\": not a regular file\n"}, {"Flow Successful"}},
      {"the flow script's form file is a FIFO", [](TWorld& w) { w.Fifo("{R}/flow.dfm"); }, {"flow", "p.qprj"},
       TStop::None, {}, 2, {"qhost: Cannot read \"{R}/flow.dfm\": not a regular file\n"}},
      {"a unit a flow script includes is a FIFO",
       [](TWorld& w) {
         w.Replace("{R}/flow.pas", "function CreateFlow", "{$I stages.inc}\nfunction CreateFlow");
         w.Fifo("{R}/stages.inc");
       },
       {"flow", "p.qprj"}, TStop::None, {}, 2,
       {"qhost: {R}/flow.pas: Cannot read \"{R}/stages.inc\": not a regular file at Line:1, Char:1."}},
      {"a board that is a FIFO", [](TWorld& w) { w.Fifo("{R}/board.qbd"); }, {"outputs", "{R}/board.qbd"},
       TStop::None, {}, 2, {"qhost: Cannot read \"{R}/board.qbd\": not a regular file\n"}},
      {"a schematic that is a FIFO",
       [](TWorld& w) {
         w.Fifo("{R}/sheet.qsch");
         WriteFile(w.Fill("{R}/nothing.pas"), "begin\nend.\n");
       },
       {"script", "--schematic", "{R}/sheet.qsch", "{R}/nothing.pas"}, TStop::None, {}, 2,
       {"qhost: Cannot read \"{R}/sheet.qsch\": not a regular file\n"}},
      {"a chain file that is a FIFO",
       [](TWorld& w) {
         w.Fifo("{R}/board.chain");
         WriteFile(w.Fill("{R}/x.svf"), "SIR 8 TDI (01);\n");
       },
       {"jtag", "--chain", "{R}/board.chain", "play", "{R}/x.svf"}, TStop::None, {}, 2,
       {"qhost: Cannot read \"{R}/board.chain\": not a regular file\n"}},
      {"a program file that is a FIFO", [](TWorld& w) { w.Fifo("{R}/program.hex"); },
       {"jtag", "load", "{R}/program.hex"}, TStop::None, {}, 1,
       {"Cannot read \"{R}/program.hex\": not a regular file"}},

      // ---- definitions whose scripts do not compile, or leave the build with nothing to make ----
      {"a global script with a statement not ended by ;",
       [](TWorld& w) { BreakGlobalScripts(w, "procedure Broken;\nbegin\n  X := 1\n  Y := 2;\nend;\n"); },
       {"build", "{D}/demo.qprj"}, TStop::None, {}, 1,
       // the engine stops at Y, three lines below the procedure's first, and names the column after it
       {kCompileError + "; expected ({P}/etc/gnu_common.tcc, line {L+3}, column 4)",
        "[Error] demo.qprj: Build Failed\n"},
       {"Build Successful"}, true},
      {"100,000 nested blocks in a global script",
       [](TWorld& w) { BreakGlobalScripts(w, DeeplyNested(100000)); }, {"build", "{D}/demo.qprj"}, TStop::None, {},
       1,
       {kCompileError + "Statements nested too deeply ({P}/etc/gnu_common.tcc, line {L}, column ",
        "[Error] demo.qprj: Build Failed\n"},
       {"Build Successful"}, true},
      {"a script that fails as it runs and so sets no target",
       [](TWorld& w) {
         w.Replace("{P}/etc/gnu_common.tcc", "<selected>Gobal.SetPrjTargetExt('.elf');</selected>",
                   "<selected>Z := 0; if 1 div Z = 1 then Gobal.SetPrjTargetExt('.elf');</selected>");
       },
       {"build", "{D}/demo.qprj"}, TStop::None, {}, 1,
       {"The option scripts failed and leave the build without a target: Division by zero",
        "[Error] demo.qprj: Build Failed\n"},
       {"Build Successful"}, true},
      {"a script cache that cannot be saved says why",
       [](TWorld& w) {
         TRun first = w.Qhost({"makefile", "{D}/demo.qprj"});
         if (first.ExitCode != 0) throw std::runtime_error(first.Output);
         for (const auto& entry : fs::recursive_directory_iterator(w.Fill("{R}/cache")))
           if (entry.path().extension() == ".tsc") w.Names["{tsc}"] = entry.path().string();
         fs::remove(w.Names["{tsc}"]);
         fs::create_directories(w.Names["{tsc}"] + "/inside");
       },
       {"makefile", "{D}/demo.qprj"}, TStop::None, {}, 0,
       {"Embedded compiler optimization is disabled due to error: Unable to save the script cache {tsc}: Cannot "
        "write file \"{tsc}\". Is a directory"},
       {"Unable to read the time"}},

      // ---- stop signals during a flow ----
      {"Ctrl-C while CreateFlow never ends",
       [](TWorld& w) {
         WriteFile(w.Fill("{R}/flow.pas"),
                   w.Fill("function CreateFlow(Driver);\nbegin\n  MkDir('{R}/looping');\n  while True do ;\nend;\n"));
       },
       {"flow", "p.qprj"}, TStop::Interrupt, "file:{R}/looping", 128 + SIGINT,
       {"qhost: {R}/flow.pas:4: Script stopped\n", "Flow Cancelled\n"}},
      {"Ctrl-C twice while a tool runs", UseStubbornTool, {"flow", "p.qprj"}, TStop::InterruptTwice,
       "Waiting for the stop\n", 128 + SIGINT, {"Flow Cancelled\n"}, {"Starting Map"}},
      {"SIGTERM to qhost and to its group while a tool runs", UseStubbornTool, {"flow", "p.qprj"},
       TStop::TerminateAndGroup, "Waiting for the stop\n", 128 + SIGTERM, {"Flow Cancelled\n"}, {"Starting Map"}},
      {"Ctrl-C once while a tool runs", nullptr, {"flow", "p.qprj"}, TStop::Interrupt, "Waiting for the stop\n",
       128 + SIGINT, {"qhost: stopping the flow\n", "Flow Cancelled\n"}, {"Starting Map"}},
      {"kill -9 while a tool runs", nullptr, {"flow", "p.qprj"}, TStop::Kill, "Waiting for the stop\n", 128 + SIGKILL},

      // ---- stop signals during a build ----
      {"Ctrl-C while the build waits for another one", HoldTheOutputFolder, {"build", "{D}/demo.qprj"},
       TStop::Interrupt, "Waiting for another build in ", 128 + SIGINT,
       {"Waiting for another build in {D}/out to end", "[Error] demo.qprj: Build Stopped\n"}, {"Build Failed"}},
      // A generation beside a build's would save its record over the other's makefile: the verbs that only
      // generate wait as a build does, and write nothing meanwhile.
      {"Ctrl-C while the makefile waits for a build", HoldTheOutputFolder, {"makefile", "{D}/demo.qprj"},
       TStop::Interrupt, "Waiting for another build in ", 128 + SIGINT, {"Waiting for another build in {D}/out to end"},
       {"Wrote the makefile"}, true},
      {"Ctrl-C while a dry run waits for a build", HoldTheOutputFolder, {"dry-run", "{D}/demo.qprj"},
       TStop::Interrupt, "Waiting for another build in ", 128 + SIGINT, {"Waiting for another build in {D}/out to end"},
       {"Nothing would run"}, true},

      // ---- links and names of the output folder ----
      {"links planted in the output folder are replaced, never written through", PlantLinks,
       {"build", "{D}/demo.qprj"}, TStop::None, {}, 0, {"Build Successful"}, {}, false, LinksReplacedOutsideKept},
      {"an output folder named -rf", OutputPath("-rf"), {"build", "{D}/demo.qprj"}, TStop::None, {}, 0,
       {"Build Successful"}, {}, false, ProgramAt("{D}/-rf/demo.elf")},
      // the project file's "\\" is one backslash: out\sub, a Windows user's out/sub
      {"an output folder out\\sub", OutputPath("out\\\\sub"), {"build", "{D}/demo.qprj"}, TStop::None, {}, 0,
       {"Build Successful"}, {}, false,
       [](TWorld& w) {
         ProgramAt("{D}/out/sub/demo.elf")(w);
         EXPECT_FALSE(fs::exists(w.Fill("{D}/out\\sub")));
       }},
      {"a project in a folder named with a backslash",
       [](TWorld& w) {
         fs::rename(w.Fill("{D}"), w.Fill("{R}/a\\b"));
         w.Names["{D}"] = w.Fill("{R}/a\\b");
       },
       {"build", "{R}/a\\b/demo.qprj"}, TStop::None, {}, 0, {"Build Successful"}, {}, false,
       ProgramAt("{R}/a\\b/out/demo.elf")},

      // ---- what is not done is not called done ----
      {"a report to a folder that cannot be written", nullptr,
       {"outputs", kData + "/boards/four.qbd", "--to", "/proc/1"}, TStop::None, {}, 1,
       {"Cannot create file \"/proc/1/four.txt\""}, {"Generated"}},
      {"a flow that has nothing to run",
       [](TWorld& w) {
         WriteFile(w.Fill("{R}/flow.pas"),
                   "function CreateFlow(Driver);\nbegin\n  Result := TProcessFlow_ACTELCPLD.Create(Driver);\nend;\n");
       },
       {"flow", "p.qprj"}, TStop::None, {}, 1, {"qhost: p.qprj: the node \"Build\" has nothing to run\n", "Flow Did Not Run\n"},
       {"Flow Successful", "Starting"}},
  };
  for (const TProbe& probe : probes) {
    SCOPED_TRACE(probe.Name);
    TWorld world;
    try {
      if (probe.Arrange) probe.Arrange(world);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "cannot arrange: " << e.what();
      continue;
    }
    if (world.Names.count("{L}")) world.Names["{L+3}"] = std::to_string(std::stoi(world.Names["{L}"]) + 3);
    const auto started = std::chrono::steady_clock::now();
    TRun run = world.Qhost(probe.Arguments, probe.Stop, probe.StopAt);
    EXPECT_FALSE(run.Hung) << run.Output;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << run.Output;
    EXPECT_EQ(run.ExitCode, probe.ExitCode) << run.Output;
    for (const std::string& words : probe.Says) EXPECT_TRUE(Contains(run.Output, world.Fill(words))) << world.Fill(words) << "\n--\n" << run.Output;
    for (const std::string& words : probe.DoesNotSay) EXPECT_FALSE(Contains(run.Output, world.Fill(words))) << words << "\n--\n" << run.Output;
    if (probe.NoMakefile) {
      EXPECT_FALSE(fs::exists(world.Fill(kMakefile)));
    }
    if (probe.Check) probe.Check(world);
    EXPECT_EQ(LeftWorkingIn(world.Root), "");
  }
}

// Eight builds and rebuilds of one project started at once, ten rounds over: each build waits for the one
// working in the output folder, so every one succeeds, and the program is there once all have ended.
TEST(HostileInput, RacingBuildsOfOneProjectKeepOutOfEachOthersWay) {
  TWorld w;
  fs::create_directories(w.Fill("{R}/race"));
  WriteFile(w.Fill("{R}/race/race.qprj"),
            w.Fill("[Project]\nProductDir={P}\nVariables=BOARD=ZX-100\nOutputPath=out\n[Documents]\n1=main.c\n"));
  WriteFile(w.Fill("{R}/race/main.c"), "int main(void) { return 0; }\n");
  const std::string program = w.Fill("{R}/race/out/race.elf");
  int waited = 0;
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<platform::TProcess>> runs;
    for (int i = 0; i < 8; ++i) {
      platform::TSpawnOptions options;
      options.Program = kBuild + "/host/qhost";
      options.Arguments = {i % 2 ? "rebuild" : "build", w.Fill("{R}/race/race.qprj")};
      options.Environment = w.Environment;
      options.WorkingDirectory = w.Root;
      options.CaptureOutput = true;
      runs.push_back(platform::TProcess::Spawn(options));
    }
    std::vector<std::string> outputs(runs.size());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (bool all = false; !all;) {
      all = true;
      for (size_t i = 0; i < runs.size(); ++i) {
        const bool ended = runs[i]->HasEnded();
        char buffer[4096];
        while (size_t n = runs[i]->ReadOutput(buffer, sizeof buffer)) outputs[i].append(buffer, n);
        all = all && ended;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        for (auto& run : runs) run->Stop(100);
        FAIL() << "the builds did not end within two minutes";
      }
      if (!all) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
      runs[i]->Reap();
      const char* done = i % 2 ? "Rebuild Successful" : "Build Successful";
      EXPECT_EQ(runs[i]->ExitCode(), 0) << outputs[i];
      EXPECT_TRUE(Contains(outputs[i], done)) << outputs[i];
      if (Contains(outputs[i], "Waiting for another build in " + w.Fill("{R}/race/out") + " to end")) ++waited;
    }
    EXPECT_TRUE(fs::is_regular_file(program));
  }
  // Eight at once: the lock was what kept them apart, not a lucky order.
  EXPECT_GT(waited, 0);
  EXPECT_EQ(LeftWorkingIn(w.Root), "");
}

// A script's binary form file cut short or spoiled inside a value: qhost's script verb, on a display of its
// own, says in one line which form file and which byte offset, and exits as for any other form it cannot read.
TEST(HostileInput, ADamagedBinaryScriptFormIsNamedWithItsOffset) {
  if (!e2e::HaveWindowTools())
    GTEST_SKIP() << "needs Xvfb, xauth, xdotool and import (scripts/install-deps installs them)";
  // 0 TPF0 | 4 TForm1 | 11 Form1 | 17 Caption | 25 wide string, length at 26, "Spoiled" at 30..43 | 44 end |
  // 45 TXPBitBtn | 55 Button1 | 63 Caption | 71 long string, length at 72, "cut short" at 76..84 | 85, 86, 87 ends
  const std::string form = ReadFile(kData + "/forms/two_texts_bin.dfm");
  ASSERT_EQ(form.size(), 88u);
  std::string negative = form;
  negative[75] = '\x80';  // the long string's length below zero
  struct Case {
    const char* name;
    std::string bytes;
    std::string says;  // {F}: the form file
  } cases[] = {
      {"whole", form, "ModalResult=1\nexit 0\n"},
      {"cut28", form.substr(0, 28), "qhost: {F}(offset 26): Unexpected end of file\nexit 1\n"},
      {"cut35", form.substr(0, 35), "qhost: {F}(offset 30): Unexpected end of file\nexit 1\n"},
      {"cut80", form.substr(0, 80), "qhost: {F}(offset 76): Unexpected end of file\nexit 1\n"},
      {"negative", negative, "qhost: {F}(offset 76): Unexpected end of file\nexit 1\n"},
  };
  char folder[] = "/tmp/quill-spoiled-form-XXXXXX";
  ASSERT_TRUE(::mkdtemp(folder));
  const std::string root = folder;
  platform::TSpawnOptions options;
  options.Program = e2e::kPrivateDisplay;
  // every script in one qhost after the other, on one server
  options.Arguments = {"bash", "-c", "q=$1; shift; for s; do \"$q\" script --modal-answer ok \"$s\"; echo \"exit $?\"; done",
                       "-", kBuild + "/host/qhost"};
  std::string expected;
  for (const Case& c : cases) {
    const std::string base = root + "/" + c.name;
    WriteFile(base + ".pas", "begin\nend.\n");
    WriteFile(base + ".dfm", c.bytes);
    options.Arguments.push_back(base + ".pas");
    std::string says = c.says;
    if (const size_t at = says.find("{F}"); at != std::string::npos) says.replace(at, 3, base + ".dfm");
    expected += says;
  }
  std::vector<std::string> environment = e2e::PrivateEnvironment(root);
  platform::SetEnvironmentValue(environment, "QT_QPA_PLATFORM", "xcb");
  options.Environment = environment;
  options.WorkingDirectory = root;
  options.CaptureOutput = true;
  auto run = e2e::Collect(*platform::TProcess::Spawn(options), 120);
  fs::remove_all(root);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output, expected);
}

}  // namespace
