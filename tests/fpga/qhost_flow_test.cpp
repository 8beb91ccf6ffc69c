// qhost's flow verb end to end: a project's [Flow] names a script that builds two vendor tool stages over
// the fake tool (Map after Synth); qhost runs them, shows what they report and ends with the run's result.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fpga_test_support.h"
#include "vendor_test_support.h"
#include "platform/process.h"
#include "tests/support/window_session.h"

using fpgatest::DataPath;
using fpgatest::ReadText;
using fpgatest::WriteText;
namespace fs = std::filesystem;

namespace {

struct TRun {
  std::string Output;  // standard output and standard error
  int ExitCode = -1;
};

bool Contains(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

// How often the fake tool was called: one "tool=" line a call.
size_t ToolCalls(const std::string& Log) {
  size_t count = 0;
  for (size_t at = 0; (at = Log.find("tool=", at)) != std::string::npos; ++at) ++count;
  return count;
}

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> lines;
  std::istringstream in(Text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The processes (not yet ended) working in a folder, with their command lines.
std::vector<std::string> ProcessesWorkingIn(const fs::path& Folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::error_code ec;
    fs::path cwd = fs::read_symlink(entry.path() / "cwd", ec);
    if (ec || cwd != Folder) continue;
    if (Contains(ReadText(entry.path() / "stat"), ") Z ")) continue;
    std::string commandLine = ReadText(entry.path() / "cmdline");
    std::replace(commandLine.begin(), commandLine.end(), '\0', ' ');
    found.push_back(entry.path().filename().string() + ": " + commandLine);
  }
  return found;
}

// What a stopped flow left running in a folder. A stop kills the tool's whole group before qhost ends, but
// on a loaded machine the kernel may take a moment to tear a killed process down: those go within the
// wait, one that escaped the stop stays and is reported.
std::vector<std::string> LeftRunningIn(const fs::path& Folder) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::vector<std::string> left = ProcessesWorkingIn(Folder);
  while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    left = ProcessesWorkingIn(Folder);
  }
  return left;
}

class QhostFlow : public fpgatest::BoxesTest {
 protected:
  void SetUp() override {
    BoxesTest::SetUp();
    Work = Dir / "work";
    fs::create_directories(Work);
    Environment = platform::CurrentEnvironment();
    for (const char* folder : {"config", "cache", "data", "registry", "run"}) fs::create_directories(Dir / folder);
    fs::permissions(Dir / "run", fs::perms::owner_all);
    platform::SetEnvironmentValue(Environment, "HOME", Dir.string());
    platform::SetEnvironmentValue(Environment, "XDG_CONFIG_HOME", (Dir / "config").string());
    platform::SetEnvironmentValue(Environment, "XDG_CACHE_HOME", (Dir / "cache").string());
    platform::SetEnvironmentValue(Environment, "XDG_DATA_HOME", (Dir / "data").string());
    platform::SetEnvironmentValue(Environment, "QUILLMARK_REGISTRY", (Dir / "registry").string());
    platform::SetEnvironmentValue(Environment, "QT_QPA_PLATFORM", "offscreen");
    platform::SetEnvironmentValue(Environment, "XDG_RUNTIME_DIR", (Dir / "run").string());
    WriteScript();
    WriteProject("[Flow]\nBasePath=work/top\nScript=flow.pas\n");
  }

  // The flow: Map (its root) depends on Synth; both run the fake tool.
  void WriteScript() {
    const std::string tool = DataPath("fpga/fake_tool");
    WriteText(Dir / "flow.pas",
              "function CreateFlow(Driver);\n"
              "var Synth, Map;\n"
              "begin\n"
              "  Synth := TFlowStage_VendorProcess.Create('.vhd', '.ngc', '.srp', 'Synth', 'Synthesize', '', 'Xst', '" +
                  tool + "', Driver);\n"
              "  Map := TFlowStage_VendorProcess.Create('.ngc', '.ncd', '.mrp', 'Map', '&Map', '', 'Map', '" + tool +
                  "', Driver);\n"
              "  Map.AddDependency(Synth);\n"
              "  Result := Map;\n"
              "end;\n");
  }
  void WriteProject(const std::string& Sections) { WriteText(Dir / "p.qprj", "[Project]\n" + Sections); }
  void ToolScript(const std::string& Text) { WriteText(Work / "fake_script.txt", Text); }
  std::string Project() const { return (Dir / "p.qprj").string(); }

  // Runs qhost; once the output holds StopAt (when given), qhost gets SIGINT.
  TRun Qhost(const std::vector<std::string>& Arguments, const std::string& StopAt = {}) {
    platform::TSpawnOptions options;
    options.Program = QUILL_BUILD_DIR "/host/qhost";
    options.Arguments = Arguments;
    options.Environment = Environment;
    options.CaptureOutput = true;
    auto child = platform::TProcess::Spawn(options);
    TRun run;
    bool stopped = StopAt.empty();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    char buffer[4096];
    while (!child->OutputEnded() && std::chrono::steady_clock::now() < deadline) {
      if (size_t n = child->ReadOutput(buffer, sizeof buffer)) {
        run.Output.append(buffer, n);
        if (!stopped && Contains(run.Output, StopAt)) {
          ::kill(child->Pid(), SIGINT);
          stopped = true;
        }
      } else if (child->HasEnded()) {
        while ((n = child->ReadOutput(buffer, sizeof buffer)) > 0) run.Output.append(buffer, n);
        break;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    if (child->WaitForEnd(30000)) {
      child->Reap();
      run.ExitCode = child->ExitCode();
    }
    return run;
  }

  fs::path Work;
  std::vector<std::string> Environment;
};

TEST_F(QhostFlow, RunsTheDependencyThenTheRoot) {
  ToolScript("print Reading design\ncreate top.ngc\ncreate top.ncd\n");
  TRun run = Qhost({"flow", Project()});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  const size_t synth = run.Output.find("Starting Synthesize\n");
  const size_t map = run.Output.find("Starting Map\n");
  ASSERT_NE(synth, std::string::npos) << run.Output;
  ASSERT_NE(map, std::string::npos) << run.Output;
  EXPECT_LT(synth, map);
  // what the stages write into the output panel, the tool's lines among it, and each message right after
  // the line that the stage wrote with it, however the refreshes of the terminal fall
  EXPECT_TRUE(Contains(run.Output, "Running Xst...\nProcessFlowProgress Synth: top.vhd: Running Xst...\n"
                                   "    Parameters: \nReading design\n"))
      << run.Output;
  EXPECT_TRUE(Contains(run.Output, "Xst - Completed Successfully\n"
                                   "ProcessFlowProgress Synth: top.vhd: Xst - Completed Successfully\n"
                                   "---------------------\n"))
      << run.Output;
  EXPECT_TRUE(Contains(run.Output, "Map - Completed Successfully\n")) << run.Output;
  EXPECT_EQ(run.Output.substr(run.Output.size() - 16), "Flow Successful\n");
  const std::string log = ReadText(Work / "fake_calls.log");
  EXPECT_EQ(ToolCalls(log), 2u);
  EXPECT_TRUE(Contains(log, "cwd=" + Work.string() + "\n")) << log;

  // Both outputs are newer than what they are made from: the root is up to date.
  run = Qhost({"flow", Project(), "--state"});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(run.Output, "Map: up to date (after Synth)\n");
  // and a run that only brings what is out of date runs nothing
  run = Qhost({"flow", Project(), "--if-out-of-date"});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_FALSE(Contains(run.Output, "Starting")) << run.Output;
  EXPECT_EQ(ToolCalls(ReadText(Work / "fake_calls.log")), 2u);
}

TEST_F(QhostFlow, AToolErrorFailsTheFlowAndStopsItThere) {
  ToolScript("print ERROR:Xst:871 - bad input\nexit 2\n");
  TRun run = Qhost({"flow", Project()});
  EXPECT_EQ(run.ExitCode, 1) << run.Output;
  // the error line as output and as a message of the stage, with its input file as the document
  EXPECT_TRUE(Contains(run.Output, "\nERROR:Xst:871 - bad input\n")) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "ProcessFlowError Synth: top.vhd: ERROR:Xst:871 - bad input\n")) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "Xst - Failed To Generate File : top.ngc\n")) << run.Output;
  EXPECT_FALSE(Contains(run.Output, "Starting Map")) << run.Output;
  EXPECT_EQ(run.Output.substr(run.Output.size() - 12), "Flow Failed\n");
  EXPECT_EQ(ToolCalls(ReadText(Work / "fake_calls.log")), 1u);
}

// The project's device is one the stand-in device manager's catalogue names (an unknown one is refused
// below); NODE picks the dependency alone.
// A tool that cannot start ends the run there; qhost says why.
TEST_F(QhostFlow, AToolThatCannotStart) {
  std::string script = ReadText(Dir / "flow.pas");
  const std::string tool = DataPath("fpga/fake_tool");
  script.replace(script.find(tool), tool.size(), (Dir / "no-such-tool").string());
  WriteText(Dir / "flow.pas", script);
  TRun run = Qhost({"flow", Project()});
  EXPECT_EQ(run.ExitCode, 1) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "qhost: the flow failed: ")) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "no-such-tool")) << run.Output;
  EXPECT_FALSE(Contains(run.Output, "Starting Map")) << run.Output;
  EXPECT_EQ(run.Output.substr(run.Output.size() - 12), "Flow Failed\n");
}

TEST_F(QhostFlow, ANodeRunsAloneForTheProjectsDevice) {
  WriteProject("[Flow]\nDevice=HOST-X86-64\nBasePath=work/top\nScript=flow.pas\n");
  ToolScript("create top.ngc\n");
  TRun run = Qhost({"flow", Project(), "synth"});  // the node's name, case ignored
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "Starting Synthesize\n")) << run.Output;
  EXPECT_FALSE(Contains(run.Output, "Starting Map")) << run.Output;
  EXPECT_EQ(ToolCalls(ReadText(Work / "fake_calls.log")), 1u);
}

// Ctrl-C while the tool sleeps: the flow stops the tool, Map never starts, qhost ends by the signal.
TEST_F(QhostFlow, CtrlCStopsTheRunningTool) {
  ToolScript("print Waiting for the stop\nsleep\n");
  TRun run = Qhost({"flow", Project()}, "Waiting for the stop\n");
  EXPECT_EQ(run.ExitCode, 128 + SIGINT) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "qhost: stopping the flow\n")) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "Flow Cancelled\n")) << run.Output;
  EXPECT_FALSE(Contains(run.Output, "Starting Map")) << run.Output;
  EXPECT_EQ(LeftRunningIn(Work), std::vector<std::string>{});
}

TEST_F(QhostFlow, WrongArgumentsAndProjectsThatGiveNoFlow) {
  // {P} stands for the project file, {D} for its folder
  struct {
    std::vector<std::string> Arguments;
    const char* Project;  // the sections after [Project]; nullptr: as set up
    const char* Error;
  } cases[] = {
      {{"flow"}, nullptr, "qhost: flow takes one project file and at most one node\n"},
      {{"flow", "{P}", "--all", "--state"}, nullptr,
       "qhost: flow takes one of --if-out-of-date, --all, --whole, --state, --edit\n"},
      {{"flow", "{P}", "--fast"}, nullptr, "qhost: unknown option --fast\n"},
      {{"flow", "{P}", "Place"}, nullptr, "qhost: {P}: the flow has no node \"Place\"\n"},
      {{"flow", "{P}"}, "", "qhost: {P}: no [Flow] section\n"},
      {{"flow", "{P}"}, "[Flow]\nBasePath=work/top\n", "qhost: {P}: [Flow] names no Script\n"},
      {{"flow", "{P}"}, "[Flow]\nScript=flow.pas\n", "qhost: {P}: [Flow] names no BasePath\n"},
      {{"flow", "{P}"}, "[Flow]\nBasePath=work/top\nScript=none.pas\n", "qhost: {D}/none.pas: no such flow script\n"},
      {{"flow", "{P}"}, "[Flow]\nDevice=NO-SUCH\nBasePath=work/top\nScript=flow.pas\n",
       "qhost: {P}: [Flow] Device=NO-SUCH: the device manager knows no such device\n"},
      {{"flow", "{P}"}, "[Flow]\nBasePath=work/top\nScript=flow.pas\nTool=x\n",
       "qhost: {P}:5: unknown key \"Tool\" in [Flow]\n"},
      {{"flow", "{P}", "--edit"}, nullptr, "qhost: {P}: the node \"Map\" has no properties\n"},
  };
  auto fill = [&](std::string text) {
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{P}", Project()}, {"{D}", Dir.string()}})
      for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    return text;
  };
  for (const auto& c : cases) {
    if (c.Project) WriteProject(c.Project);
    std::vector<std::string> arguments;
    for (const auto& a : c.Arguments) arguments.push_back(fill(a));
    TRun run = Qhost(arguments);
    const std::string error = fill(c.Error);
    EXPECT_EQ(run.ExitCode, 2) << run.Output;
    EXPECT_EQ(run.Output.substr(0, error.size()), error) << run.Output;
    WriteProject("[Flow]\nBasePath=work/top\nScript=flow.pas\n");
  }
}

TEST_F(QhostFlow, AScriptErrorNamesTheScriptAndLine) {
  WriteText(Dir / "flow.pas", "function CreateFlow(Driver);\nbegin\n  Result := NoSuchRoutine(1);\nend;\n");
  TRun run = Qhost({"flow", Project()});
  EXPECT_EQ(run.ExitCode, 2) << run.Output;
  EXPECT_EQ(run.Output.rfind("qhost: " + (Dir / "flow.pas").string() + ":3: ", 0), 0u) << run.Output;
  // a script that gives no flow node
  WriteText(Dir / "flow.pas", "function CreateFlow(Driver);\nbegin\n  Result := 1;\nend;\n");
  run = Qhost({"flow", Project()});
  EXPECT_EQ(run.ExitCode, 2) << run.Output;
  EXPECT_EQ(run.Output, "qhost: " + (Dir / "flow.pas").string() + ": CreateFlow gave no flow node\n");
}

}  // namespace

namespace {

// Each vendor's flow through qhost and the fake vendor tools: the project and its flow script from
// tests/data/fpga/flows (copied, the project as top.qprj), the tools' scripts in the work folder.
class QhostVendorFlow : public QhostFlow {
 protected:
  void Use(const std::string& Flow) {
    fs::copy_file(DataPath("fpga/flows/" + Flow + ".pas"), Dir / (Flow + ".pas"), fs::copy_options::overwrite_existing);
    fs::copy_file(DataPath("fpga/flows/" + Flow + ".qprj"), Dir / "top.qprj", fs::copy_options::overwrite_existing);
    platform::SetEnvironmentValue(Environment, "XILINX", DataPath("fpga/xilinx"));
    platform::SetEnvironmentValue(Environment, "QUARTUS_ROOTDIR", DataPath("fpga/quartus"));
    WriteText(Dir / "registry/HKEY_LOCAL_MACHINE.ini",
              "[Software\\Actel\\Libero]\n[Software\\Actel\\Libero\\8.5]\nDesigner Path=" + DataPath("fpga/actel") + "\n");
  }
  void Tool(const std::string& Name, const std::string& Text) { WriteText(Work / ("fake_script_" + Name + ".txt"), Text); }
  std::string TopProject() const { return (Dir / "top.qprj").string(); }
  // designer makes each stage's output and the reports, datgen the data file
  void ActelTools() {
    Tool("designer", "create top.ADB\ncopy " + DataPath("fpga/reports/actel_compile.map.rpt") +
                         " top.MAP.RPT\ncreate top.FIT.RPT\ncopy " + DataPath("fpga/reports/actel_pa.timing.rpt") +
                         " top.timing.RPT\ncopy " + DataPath("fpga/actel_top.stp") + " top.STP\n");
    Tool("datgen", "create top.dat\n");
  }
};

TEST_F(QhostVendorFlow, Xilinx) {
  Use("xilinx_fpga");
  Tool("ngdbuild", "create top.ngd\n");
  Tool("map", "create top_map.ncd\ncopy " + DataPath("fpga/reports/xilinx_map.mrp") + " top_map.mrp\n");
  Tool("par", "create top.ncd\n");
  Tool("trce", "copy " + DataPath("fpga/reports/xilinx_timing.twr") + " top.twr\n");
  Tool("bitgen", "create top.bit\ncreate top_cclk.bit\n");
  TRun run = Qhost({"flow", TopProject()});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  // without a device the part's name is empty; the project's (empty) merged constraints go to ngdbuild, and
  // without a synthesizer that names itself the netlist is an EDIF file
  EXPECT_EQ(fpgatest::CallLines(Work),
            (std::vector<std::string>{
                "ngdbuild -intstyle silent -dd W/_ngo -uc W/top.ucf -p '' -nt timestamp top.edf top.ngd @W",
                "map -intstyle silent -p '' -cm area -o top_map.ncd top.ngd top_map.pcf @W",
                "par -w -intstyle silent -ol std top_map.ncd top.ncd W/top_map.pcf @W",
                "trce -intstyle silent -v 3 top.ncd -o top.TWR W/top_map.pcf @W",
                "bitgen -intstyle silent -w -b -g UserID:top -g StartUpClk:JTAGClk -g DONE_cycle:4 top.NCD top.bit @W",
                "bitgen -intstyle silent -w -b -g UserID:top -g StartUpClk:cclk -g DONE_cycle:4 top.NCD top_cclk.bit @W",
            }));
  EXPECT_TRUE(Contains(run.Output, "Device Resources - Usage Summary\n  4-Input LUTs - Logic:   140 /  1,536    9%\n"))
      << run.Output;
  EXPECT_TRUE(Contains(run.Output, "  Slices:   120 /    768   15%\n  Report: " + (Work / "top_map.mrp").string() + "\n"))
      << run.Output;
  EXPECT_TRUE(Contains(run.Output, "Design Statistics - Timing Summary\n  clk (Constraint = 50.000 MHz): 127.190 MHz\n"))
      << run.Output;
  EXPECT_EQ(run.Output.substr(run.Output.size() - 16), "Flow Successful\n");
}

// The README's example: prepare-xilinx's scratch project over the fake ISE ends up to date, so that a run of
// what is out of date runs nothing; a file a stage should have made and did not is named in the state.
TEST_F(QhostVendorFlow, TheXilinxExampleBecomesUpToDate) {
  Use("xilinx_fpga");
  const fs::path example = Dir / "example";
  platform::TSpawnOptions prepare;
  prepare.Program = QUILL_TEST_DATA "/../../examples/flow/prepare-xilinx";
  prepare.Arguments = {example.string()};
  auto prepared = platform::TProcess::Spawn(prepare);
  ASSERT_TRUE(prepared->WaitForEnd(60000));
  prepared->Reap();
  ASSERT_EQ(prepared->ExitCode(), 0);
  const std::string project = (example / "xilinx_fpga.qprj").string();
  TRun run = Qhost({"flow", project});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(run.Output.substr(run.Output.size() - 16), "Flow Successful\n");
  const std::vector<std::string> upToDate = {
      "Build: up to date",
      "  Build: up to date",
      "  Map: up to date (after Build)",
      "  Place & Route: up to date (after Map)",
      "  Timing Analysis: up to date (after Place & Route)",
      "  Programming File Generation: up to date (after Timing Analysis)",
      "  PROM File Generation: none (after Programming File Generation)",  // no PROM chosen
  };
  run = Qhost({"flow", project, "--state"});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(Lines(run.Output), upToDate);
  const size_t calls = ToolCalls(ReadText(example / "work/fake_calls.log"));
  EXPECT_EQ(calls, 6u);  // ngdbuild, map, par, trce and bitgen twice
  run = Qhost({"flow", project, "--if-out-of-date"});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(ToolCalls(ReadText(example / "work/fake_calls.log")), calls) << run.Output;

  // the programming stage's file gone: the stage and its flow are missing it, and the stage says which
  fs::remove(example / "work/top.rbt");
  run = Qhost({"flow", project, "--state"});
  std::vector<std::string> missing = upToDate;
  missing[0] = "Build: missing";
  missing[5] = "  Programming File Generation: missing " + (example / "work/top.RBT").string() + " (after Timing Analysis)";
  EXPECT_EQ(Lines(run.Output), missing);
}

// A vendor tool that is not installed: the tool is named, with where it is looked for.
TEST_F(QhostVendorFlow, AToolThatIsNotInstalledIsNamedWithWhereItIsLookedFor) {
  Use("xilinx_fpga");
  fs::create_directories(Dir / "empty");
  platform::SetEnvironmentValue(Environment, "XILINX", (Dir / "empty").string());
  TRun run = Qhost({"flow", TopProject()});
  EXPECT_EQ(run.ExitCode, 1) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "qhost: the flow failed: Cannot run NGDBuild: the tool is not installed, it is "
                                   "looked for in $XILINX/bin/nt64, bin/nt, bin/lin64 or bin/lin (XILINX=" +
                                       (Dir / "empty").string() + ")\n"))
      << run.Output;
  EXPECT_FALSE(Contains(run.Output, "Cannot run \"\"")) << run.Output;
}

// A base path whose folder and name hold a blank, quotes, "$", "[" and "{": each tool gets every file name as
// one argument as it is, and the terminal shows each command line as a shell reads it back.
TEST_F(QhostVendorFlow, XilinxWithOddNames) {
  Use("xilinx_fpga");
  const std::string n = fpgatest::cOddName;
  const fs::path folder = Dir / fpgatest::cOddFolder;
  fs::create_directories(folder);
  WriteText(Dir / "top.qprj", "[Project]\n[Flow]\nBasePath=" + fpgatest::cOddFolder + "/" + n + "\nScript=xilinx_fpga.pas\n");
  for (const auto& [tool, made] : std::vector<std::pair<std::string, std::string>>{
           {"ngdbuild", n + ".ngd"}, {"map", n + "_map.ncd"}, {"par", n + ".ncd"}, {"trce", n + ".twr"},
           {"bitgen", n + ".bit\ncreate " + n + "_cclk.bit"}})
    WriteText(folder / ("fake_script_" + tool + ".txt"), "create " + made + "\n");
  TRun run = Qhost({"flow", TopProject()});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  auto calls = fpgatest::CallArguments(folder);
  ASSERT_EQ(calls.size(), 6u) << run.Output;
  EXPECT_EQ(std::vector<std::string>(calls[0].end() - 3, calls[0].end()),
            (std::vector<std::string>{n + ".edf", n + ".ngd", "@" + folder.string()}));
  std::vector<std::string> shown;
  const std::string lead = "\n    Parameters: ";
  for (size_t at = run.Output.find(lead); at != std::string::npos; at = run.Output.find(lead, at + 1)) {
    size_t from = at + lead.size();
    shown.push_back(run.Output.substr(from, run.Output.find('\n', from) - from));
  }
  EXPECT_EQ(shown.size(), calls.size()) << run.Output;
  fpgatest::ExpectShownAsRun(shown, calls);
}

TEST_F(QhostVendorFlow, XilinxErrorLineMidFlowAndCtrlC) {
  Use("xilinx_fpga");
  Tool("ngdbuild", "create top.ngd\n");
  Tool("map", "print ERROR:Pack:18 - The design is too large\ncreate top_map.ncd\nexit 1\n");
  TRun run = Qhost({"flow", TopProject()});
  EXPECT_EQ(run.ExitCode, 1) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "\nERROR:Pack:18 - The design is too large\n")) << run.Output;
  EXPECT_FALSE(Contains(run.Output, "Starting Place and Route")) << run.Output;
  EXPECT_EQ(run.Output.substr(run.Output.size() - 12), "Flow Failed\n");
  EXPECT_EQ(fpgatest::CallLines(Work).size(), 2u);

  // every stage again (the first run left the map's output), the map tool sleeping
  Tool("map", "print Waiting for the stop\nsleep\n");
  run = Qhost({"flow", TopProject(), "--all"}, "Waiting for the stop\n");
  EXPECT_EQ(run.ExitCode, 128 + SIGINT) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "Flow Cancelled\n")) << run.Output;
  EXPECT_FALSE(Contains(run.Output, "Starting Place and Route")) << run.Output;
  EXPECT_EQ(LeftRunningIn(Work), std::vector<std::string>{});
}

TEST_F(QhostVendorFlow, Altera) {
  Use("altera_fpga");
  Tool("quartus_sh", "create top.qpf_orig\n");
  Tool("quartus_map", "create top.map.rpt\n");
  Tool("quartus_fit", "copy " + DataPath("fpga/reports/altera.fit.rpt") + " top.fit.rpt\n");
  Tool("quartus_tan", "copy " + DataPath("fpga/reports/altera.tan.rpt") + " top.tan.rpt\n");
  Tool("quartus_asm", "create top.rbf\n");
  TRun run = Qhost({"flow", TopProject()});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(fpgatest::CallLines(Work),
            (std::vector<std::string>{"quartus_sh -t top_create.tcl @W", "quartus_map top @W", "quartus_fit top @W",
                                      "quartus_tan top @W", "quartus_asm top @W"}));
  // the project script as the fake Quartus shell sourced it: no device, the project's name and user ID
  const std::string tcl = ReadText(Work / "fake_tcl.log");
  EXPECT_EQ(tcl.substr(0, tcl.find("set_global_assignment|-name|EDA_LMF_FILE")),
            "project_new|top|-overwrite\nset_global_assignment|-name|FAMILY|\nset_global_assignment|-name|DEVICE|\n"
            "set_global_assignment|-name|TOP_LEVEL_ENTITY|top\n"
            "set_global_assignment|-name|EDA_DESIGN_ENTRY_SYNTHESIS_TOOL|Custom\n"
            "set_global_assignment|-name|EDIF_FILE|top.edf\n");
  EXPECT_TRUE(Contains(run.Output, "Device Resources - Usage Summary\n  Total logic elements  :   1,234 /   5,980 (21%)\n"))
      << run.Output;
  EXPECT_TRUE(Contains(run.Output, "  clk (Constraint = None): 120.02 MHz\n")) << run.Output;
  EXPECT_EQ(run.Output.substr(run.Output.size() - 16), "Flow Successful\n");
}

TEST_F(QhostVendorFlow, Actel) {
  Use("actel_fpga");
  ActelTools();
  TRun run = Qhost({"flow", TopProject()});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  std::vector<std::string> calls(5, "designer SCRIPT:top_create_design.tcl @W");
  calls.push_back("datgen top.STP @W");
  EXPECT_EQ(fpgatest::CallLines(Work), calls);
  EXPECT_TRUE(Contains(run.Output, "Device Resources - Usage Summary\n  CORE:   120 /  13824   (0.87%)\n")) << run.Output;
  // without a device the family is "PA": the timing report's "PA" form
  EXPECT_TRUE(Contains(run.Output, "  clk (Constraint = 40 MHz): 45.2 MHz\n")) << run.Output;
  EXPECT_TRUE(fs::exists(Work / "top_create_stapl.out"));
  EXPECT_EQ(run.Output.substr(run.Output.size() - 16), "Flow Successful\n");
}

}  // namespace

namespace {

// The STAPL file takes the processor core's boot memory from the workbench's cores ([Flow] Cores=): the
// first core whose library reference is a Wishbone processor names the memory file and instance, and the
// memory is exported when that file stands beside the design's output.
TEST_F(QhostVendorFlow, ActelBootMemoryFromTheProcessorCore) {
  const std::string efcExport = "export|-format|efc|-instance|U7_SubPart_BootMemory/PreloadData/NVM_Inst|Memory_U7_FB.efc\n";
  struct Case {
    const char* What;
    const char* Cores;  // nullptr: no Cores= line
    bool EfcFile;
    const char* Lines;  // the STAPL command file's boot-memory lines (CR LF, as designer reads them)
    bool Exported;
  } cases[] = {
      {"processor core with its memory file", "U1:RAM16,U7:COREMP7,U9:NIOS2", true,
       "set init_svn true\r\nif {$init_svn} { export -format \"efc\" -instance "
       "\"U7_SubPart_BootMemory/PreloadData/NVM_Inst\" \"Memory_U7_FB.efc\" }\r\n",
       true},
      {"processor core without the file", "U7:COREMP7", false,
       "set init_svn false\r\nif {$init_svn} { export -format \"efc\" -instance "
       "\"U7_SubPart_BootMemory/PreloadData/NVM_Inst\" \"Memory_U7_FB.efc\" }\r\n",
       false},
      {"no processor among the cores", "U1:RAM16", true,
       "set init_svn false\r\nif {$init_svn} { export -format \"efc\" -instance \"\" \"\" }\r\n", false},
      {"no cores", nullptr, true, "set init_svn false\r\nif {$init_svn} { export -format \"efc\" -instance \"\" \"\" }\r\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove_all(Work);
    fs::create_directories(Work);
    Use("actel_fpga");
    if (c.Cores) WriteText(Dir / "top.qprj", ReadText(Dir / "top.qprj") + "Cores=" + c.Cores + "\n");
    if (c.EfcFile) WriteText(Work / "Memory_U7_FB.efc", "");
    ActelTools();
    TRun run = Qhost({"flow", TopProject()});
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    // the STAPL stage runs last and leaves its command file
    EXPECT_TRUE(Contains(ReadText(Work / "top_create_design.tcl"), c.Lines)) << ReadText(Work / "top_create_design.tcl");
    EXPECT_EQ(Contains(ReadText(Work / "fake_tcl.log"), efcExport), c.Exported) << ReadText(Work / "fake_tcl.log");
  }
}

// The runner's hard device is a device link when the project names a device or a configuration; the
// Xilinx build then takes its netlist's extension from the synthesizer for that configuration.
TEST_F(QhostVendorFlow, XilinxNetlistExtensionThroughTheHardDevice) {
  struct Case {
    const char* Flow;  // added to [Flow]
    const char* Translate;
  } cases[] = {
      {"Extension=ngc\n", "ngdbuild -intstyle silent -dd W/_ngo -uc W/top.ucf -p '' -nt timestamp top.edf top.ngd @W"},
      {"Extension=ngc\nConfiguration=Board A\n",
       "ngdbuild -intstyle silent -dd W/_ngo -uc W/top.ucf -p '' -nt timestamp top.ngc top.ngd @W"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Flow);
    fs::remove_all(Work);
    fs::create_directories(Work);
    Use("xilinx_fpga");
    WriteText(Dir / "top.qprj", ReadText(Dir / "top.qprj") + c.Flow);
    Tool("ngdbuild", "exit 1\n");
    TRun run = Qhost({"flow", TopProject()});
    EXPECT_EQ(run.ExitCode, 1) << run.Output;
    EXPECT_EQ(fpgatest::CallLines(Work), std::vector<std::string>{c.Translate});
  }
}

// The device's texts reach designer: the family from the device data's family keys, the die, package and
// speed grade from the device.
TEST_F(QhostVendorFlow, ActelDeviceTexts) {
  Use("actel_fpga");
  WriteText(Dir / "top.qprj", ReadText(Dir / "top.qprj") + "Device=A3P250\n");
  ActelTools();
  TRun run = Qhost({"flow", TopProject(), "Translate Design"});
  const std::string tcl = ReadText(Work / "fake_tcl.log");
  EXPECT_TRUE(Contains(tcl, "new_design|-name|top|-family|ProASIC3|-path|.\nset_device|-die|A3P250|-package|FBGA256|-speed|-2\n"))
      << tcl << run.Output;
}

TEST_F(QhostVendorFlow, AMalformedCoresLineNamesFileAndLine) {
  Use("actel_fpga");
  WriteText(Dir / "top.qprj", ReadText(Dir / "top.qprj") + "Cores=U7\n");
  TRun run = Qhost({"flow", TopProject()});
  EXPECT_NE(run.ExitCode, 0);
  EXPECT_TRUE(Contains(run.Output, TopProject() + ":5: core \"U7\" in Cores= is not designator:library-reference"))
      << run.Output;
  EXPECT_EQ(fpgatest::CallLines(Work), std::vector<std::string>{});
}

// With Quartus as the project's synthesizer (the stand-in synthesizer answers what [Flow] says), the
// project and the map output are Quartus's own: the first two stages only find them, the others run.
TEST_F(QhostVendorFlow, AlteraWithQuartusSynthesis) {
  Use("altera_fpga");
  WriteText(Dir / "top.qprj", ReadText(Dir / "top.qprj") + "Synthesizer=Altera Quartus II\n");
  for (const char* made : {"top.qpf", "top.qpf_orig", "top.MAP.RPT"}) WriteText(Work / made, "");
  Tool("quartus_fit", "create top.fit.rpt\n");
  Tool("quartus_tan", "create top.tan.rpt\n");
  Tool("quartus_asm", "create top.rbf\n");
  TRun run = Qhost({"flow", TopProject(), "--all"});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "Skipping Translate Design phase.\n")) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "Skipping Map Design phase.\n")) << run.Output;
  EXPECT_EQ(fpgatest::CallLines(Work),
            (std::vector<std::string>{"quartus_fit top @W", "quartus_tan top @W", "quartus_asm top @W"}));
}

}  // namespace

namespace {

// Ctrl-C while a vendor tool sleeps: the flow stops it, no later tool starts, qhost ends by the signal and
// leaves nothing running in the work folder. Altera's sleeper is a plain tool, Actel's the Tcl shell.
TEST_F(QhostVendorFlow, CtrlCStopsTheAlteraAndActelFlows) {
  struct TCase {
    const char* Flow;
    const char* Before;  // the tool before the sleeper, and what it makes (none: the sleeper runs first)
    const char* Makes;
    const char* Sleeper;
    std::vector<std::string> Calls;  // the sleeper last
  };
  const TCase cases[] = {
      {"altera_fpga", "quartus_sh", "create top.qpf_orig\n", "quartus_map",
       {"quartus_sh -t top_create.tcl @W", "quartus_map top @W"}},
      {"actel_fpga", nullptr, nullptr, "designer", {"designer SCRIPT:top_create_design.tcl @W"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Flow);
    fs::remove_all(Work);
    fs::create_directories(Work);
    Use(c.Flow);
    if (c.Before) Tool(c.Before, c.Makes);
    Tool(c.Sleeper, "print Waiting for the stop\nsleep\n");
    TRun run = Qhost({"flow", TopProject()}, "Waiting for the stop\n");
    EXPECT_EQ(run.ExitCode, 128 + SIGINT) << run.Output;
    EXPECT_EQ(run.Output.substr(run.Output.size() - 15), "Flow Cancelled\n") << run.Output;
    EXPECT_EQ(fpgatest::CallLines(Work), c.Calls);
    EXPECT_EQ(LeftRunningIn(Work), std::vector<std::string>{});
  }
}

}  // namespace

namespace {

// On a platform that shows nothing the stage's dialog would wait for an answer nobody can give: refused
// with 2, saying why and what shows a window instead; the project as it was.
TEST_F(QhostVendorFlow, EditOnAPlatformThatShowsNothingIsRefused) {
  Use("xilinx_fpga");
  const std::string before = ReadText(Dir / "top.qprj");
  for (const std::string shown : {"offscreen", "minimal"}) {
    SCOPED_TRACE(shown);
    platform::SetEnvironmentValue(Environment, "QT_QPA_PLATFORM", shown);
    TRun run = Qhost({"flow", TopProject(), "Timing Analysis", "--edit"});
    EXPECT_EQ(run.ExitCode, 2) << run.Output;
    EXPECT_EQ(run.Output, "qhost: flow --edit needs a display: Qt's " + shown +
                              " platform (QT_QPA_PLATFORM) shows its windows to nobody, and this one waits for an "
                              "answer; unset QT_QPA_PLATFORM and set DISPLAY to a running X server\n");
    EXPECT_EQ(ReadText(Dir / "top.qprj"), before);
  }
}

}  // namespace

namespace {

// --edit on a vendor stage opens its option dialog in a window (under a private X server); the keys go to
// the dialog: OK stores the options in the project's section of the stage, Cancel leaves the file as it was.
class QhostFlowEdit : public QhostVendorFlow {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xauth", "xdotool", "import"})
      if (platform::FindProgram(tool, std::getenv("PATH")).empty())
        GTEST_SKIP() << "needs Xvfb, xauth, xdotool and import (scripts/install-deps installs them)";
    QhostVendorFlow::SetUp();
    Use("xilinx_fpga");
    WriteText(Dir / "top.qprj", ReadText(Dir / "top.qprj") + "[Timing Analysistrce]\nSkip Timing Analysis=True\n");
    platform::SetEnvironmentValue(Environment, "QT_QPA_PLATFORM", "xcb");
  }
  // qhost's exit code after the keys (99: the dialog never showed).
  int EditTimingAnalysis(const std::string& Keys, const std::string& Screenshot) {
    const fs::path shots = QUILL_BUILD_DIR "/screenshots";
    fs::create_directories(shots);
    platform::TSpawnOptions options;
    options.Program = QUILL_SOURCE_DIR "/tests/support/private_display.sh";
    options.Arguments = {"-s", "-screen 0 1024x768x24", QUILL_SOURCE_DIR "/tests/e2e/project_options_window.sh",
                         QUILL_BUILD_DIR "/host/qhost", TopProject(), Keys, (shots / (Screenshot + ".png")).string(),
                         (Dir / "qhost.out").string(), "flow", "Options for Timing Analysis", "Timing Analysis",
                         "--edit"};
    options.Environment = Environment;
    options.WorkingDirectory = Dir.string();
    auto child = platform::TProcess::Spawn(options);
    int code = -1;
    if (child->WaitForEnd(180000)) {
      child->Reap();
      code = child->ExitCode();
    }
    Output = ReadText(Dir / "qhost.out");
    return code;
  }
  std::string Output;
};

TEST_F(QhostFlowEdit, CancelLeavesTheProjectAsItWas) {
  const std::string before = ReadText(Dir / "top.qprj");
  EXPECT_EQ(EditTimingAnalysis("Escape", "qhost-flow-edit"), 1) << Output;
  EXPECT_EQ(ReadText(Dir / "top.qprj"), before);
}

TEST_F(QhostFlowEdit, OKStoresTheOptionsInTheProject) {
  // Tab leads from the option rows to "Show Advanced Options"; the stored value stays as it was
  EXPECT_EQ(EditTimingAnalysis("Tab space Return", "qhost-flow-edit-ok"), 0) << Output;
  EXPECT_TRUE(Contains(ReadText(Dir / "top.qprj"),
                       "\n[Timing Analysistrce]\nSkip Timing Analysis=True\nAdvancedOptionsEnabled=True\n"))
      << ReadText(Dir / "top.qprj");
}

}  // namespace

namespace {

// The option dialog as a person uses it, clicked and typed at (tests/support/window_session.h): OK writes
// the project back as it was plus the stage's options; an integer row takes only numbers between its
// limits; seeded random clicks and keys leave it answering, and its minimum size holds.
class QhostFlowEditWindow : public QhostVendorFlow {
 protected:
  void SetUp() override {
    if (std::string missing = windowtest::MissingTools(); !missing.empty()) GTEST_SKIP() << missing;
    QhostVendorFlow::SetUp();
    Use("xilinx_fpga");
    ProjectFolder = Dir;
    Before = ReadText(Dir / "top.qprj");
    Server = std::make_unique<windowtest::TXServer>();
    ASSERT_FALSE(Server->Display().empty()) << "the X server did not start";
  }
  void TearDown() override {
    Session.reset();
    Server.reset();
    QhostVendorFlow::TearDown();
  }
  // qhost with the stage's dialog up; false (and a failure) when it never showed.
  bool Edit(const std::string& Node) {
    Title = "Options for " + Node;
    const std::string project = (ProjectFolder / "top.qprj").string();
    windowtest::TSessionOptions options{{"flow", project, Node, "--edit"}, Environment, Dir.string(), ""};
    if (NormalUser) {
      // As nobody: the folder theirs, the session's display and widget dump handed over first (modes bind only
      // such a user).
      for (const auto& entry : fs::recursive_directory_iterator(Dir)) ::lchown(entry.path().c_str(), 65534, 65534);
      ::lchown(Dir.c_str(), 65534, 65534);
      options.Program = "/bin/sh";
      options.Arguments = {"-c",
                           "chmod 777 \"$(dirname \"$QHOST_WIDGET_DUMP\")\" && cp \"$XAUTHORITY\" \"$0/xauthority\" && "
                           "chmod 644 \"$0/xauthority\" && XAUTHORITY=\"$0/xauthority\" exec setpriv --reuid=65534 "
                           "--regid=65534 --clear-groups \"$@\"",
                           Dir.string(), QUILL_BUILD_DIR "/host/qhost", "flow", project, Node, "--edit"};
    }
    Session = std::make_unique<windowtest::TSession>(*Server, options);
    if (!Session->WaitUntilActive(Title)) {
      ADD_FAILURE() << "no active window \"" << Title << "\"\n" << Session->Output();
      return false;
    }
    return true;
  }
  windowtest::TRect Widget(const std::string& Name) {
    Session->WaitFor([&](const windowtest::TSnapshot& s) { return s.Widget(Name); });
    const windowtest::TWidget* w = Session->Last.Widget(Name);
    EXPECT_NE(w, nullptr) << Name;
    return w ? w->Rect : windowtest::TRect{};
  }
  windowtest::TRect Button(const std::string& Text) {
    Session->WaitFor([&](const windowtest::TSnapshot& s) { return s.WidgetWithText(Text, "QPushButton"); });
    const windowtest::TWidget* b = Session->Last.WidgetWithText(Text, "QPushButton");
    EXPECT_NE(b, nullptr) << Text;
    return b ? b->Rect : windowtest::TRect{};
  }
  // The value cell of an option's row.
  windowtest::TRect Value(const std::string& Id) {
    Session->WaitFor([&](const windowtest::TSnapshot& s) { return s.Item("Inspector", Id) != nullptr; });
    for (const windowtest::TItem& i : Session->Last.Items)
      if (i.Column == 0 && i.Text == Id)
        if (const windowtest::TItem* v = Session->Last.Cell(i, 1)) return v->Rect;
    ADD_FAILURE() << "no row " << Id;
    return {};
  }
  int ExitCode() {
    std::optional<int> code = Session->WaitForExit(30000);
    EXPECT_TRUE(code.has_value()) << "qhost did not end\n" << Session->Output();
    return code.value_or(-1);
  }
  std::unique_ptr<windowtest::TXServer> Server;
  std::unique_ptr<windowtest::TSession> Session;
  std::string Title, Before;
  bool NormalUser = false;  // Edit runs qhost as nobody, for write permissions that bind it
  fs::path ProjectFolder;  // where Edit's top.qprj is (Dir unless a test moves it)
};

// OK with nothing changed writes nothing: not the defaults the set never stored, not its advanced flag
// while it stays off.
TEST_F(QhostFlowEditWindow, OKWithNothingChangedLeavesTheFileAsItWas) {
  if (!Edit("Timing Analysis")) return;
  Session->Click(Button("OK"));
  EXPECT_EQ(ExitCode(), 0) << Session->Output();
  EXPECT_EQ(ReadText(Dir / "top.qprj"), Before);
}

// What the file got by another hand while the dialog was open stays, its blank lines too: OK adds the
// stage's section, with the advanced flag ticked, to the file as it is on disk then.
TEST_F(QhostFlowEditWindow, OKKeepsWhatTheFileGotWhileTheDialogWasOpen) {
  if (!Edit("Timing Analysis")) return;
  Session->Click(Widget("Check_AdvancedMode"));
  ASSERT_TRUE(Session->Settle()) << Session->Output();
  const std::string meanwhile = Before + "\n[Notes]\nBy=hand\n\n";
  WriteText(Dir / "top.qprj", meanwhile);
  Session->Click(Button("OK"));
  EXPECT_EQ(ExitCode(), 0) << Session->Output();
  EXPECT_EQ(ReadText(Dir / "top.qprj"), meanwhile + "[Timing Analysistrce]\nAdvancedOptionsEnabled=True\n");
}

TEST_F(QhostFlowEditWindow, AnIntegerRowTakesNumbersWithinItsLimits) {
  if (!Edit("PROM File Generation")) return;
  // "Prom Size(s) (K)" takes 16 to 32768: a fifth 9 is refused, and so is a number under 16
  Session->Click(Value("Prom Size(s) (K)"));
  ASSERT_TRUE(Session->WaitFor([](const windowtest::TSnapshot& s) { return s.WidgetWithText("256", "QSpinBox"); }))
      << Session->Output();
  Session->Key("ctrl+a 9 9 9 9 9 Return");
  ASSERT_TRUE(Session->WaitFor([](const windowtest::TSnapshot& s) {
    for (const windowtest::TItem& i : s.Items)
      if (i.Column == 1 && i.Text == "9999") return true;
    return false;
  })) << Session->Output();
  Session->Click(Value("Prom Size(s) (K)"));
  Session->Settle();
  Session->Key("ctrl+a 5 a b Return");
  Session->Settle();
  Session->Screenshot("qhost-flow-edit-integer", &Session->Snapshot().WindowTitled(Title)->Rect);
  Session->Click(Button("OK"));
  EXPECT_EQ(ExitCode(), 0) << Session->Output();
  EXPECT_EQ(ReadText(Dir / "top.qprj"),
            Before + "[PROM File GenerationPromGen]\nProm Size(s) (K)=9999\n");
}

// A save that cannot be done when OK is clicked (the project's folder moved away; as a normal user, a folder
// without write permission; a file-size limit (ulimit -f) below the file's size, set on qhost while the
// dialog is open): a box naming the file and why, the dialog still open, nothing left beside the file. Once
// the cause is mended, OK again saves the change (exit 0); Cancel instead leaves the file as it was (exit 1).
TEST_F(QhostFlowEditWindow, ASaveThatFailsShowsABoxAndKeepsTheDialogOpen) {
  const bool root = ::geteuid() == 0;
  const bool canDrop = !root || !platform::FindProgram("setpriv", std::getenv("PATH")).empty();
  // The project in a folder of its own, away from the per-user folders that qhost may write into meanwhile.
  ProjectFolder = Dir / "project";
  fs::create_directories(ProjectFolder / "work");
  fs::copy_file(Dir / "xilinx_fpga.pas", ProjectFolder / "xilinx_fpga.pas");
  const fs::path moved = Dir / "moved";
  const std::string file = (ProjectFolder / "top.qprj").string();
  // Under the limit: what qhost writes besides (its widget dump for the test); over it: the project, made
  // larger by a section of notes.
  const rlim_t limit = 64 * 1024;
  rlimit unlimited{};
  const auto setLimit = [&](bool low) {
    if (low) {
      ASSERT_EQ(::prlimit(Session->Pid(), RLIMIT_FSIZE, nullptr, &unlimited), 0) << std::strerror(errno);
    }
    const rlimit now = low ? rlimit{limit, unlimited.rlim_max} : unlimited;
    ASSERT_EQ(::prlimit(Session->Pid(), RLIMIT_FSIZE, &now, nullptr), 0) << std::strerror(errno);
  };
  const struct {
    const char* Name;
    std::function<void()> Break, Mend;
    std::string Reason;
    bool NormalUser;
    std::string Notes;  // what the project holds besides
    const char* Shot;
  } causes[] = {
      {"folder moved", [&] { fs::rename(ProjectFolder, moved); }, [&] { fs::rename(moved, ProjectFolder); },
       "No such file or directory", false, "", "moved"},
      {"folder without write permission", [&] { fs::permissions(ProjectFolder, fs::perms(0555)); },
       [&] { fs::permissions(ProjectFolder, fs::perms(0755)); }, "Permission denied", true, "", "user"},
      {"file-size limit", [&] { setLimit(true); }, [&] { if (Session->Alive()) setLimit(false); },
       "File too large", false,
       "[Notes]\nPadding=" + std::string(2 * limit, 'x') + "\n", "file-size-limit"},
  };
  const auto names = [&] {
    std::vector<std::string> all;
    for (const auto& entry : fs::directory_iterator(ProjectFolder)) all.push_back(entry.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
  };
  for (const auto& c : causes)
    for (const bool mend : {true, false}) {
      SCOPED_TRACE(std::string(c.Name) + (mend ? ", mended" : ", cancelled"));
      if (c.NormalUser && !canDrop) {
        std::cout << "skipped: " << c.Name << ": no way to run as a normal user\n";
        continue;
      }
      const std::string before = Before + c.Notes;
      WriteText(file, before);
      const std::vector<std::string> entries = names();
      NormalUser = c.NormalUser && root;
      if (!Edit("Timing Analysis")) return;
      Session->Click(Widget("Check_AdvancedMode"));
      ASSERT_TRUE(Session->Settle()) << Session->Output();
      c.Break();
      Session->Click(Button("OK"));
      const std::string message = "cannot save " + file + ": " + c.Reason;
      ASSERT_TRUE(Session->WaitFor([&](const windowtest::TSnapshot& s) {
        return s.WindowTitled("Error") && s.WidgetWithText(message);
      })) << "no box saying \"" << message << "\"\n" << Session->Output();
      Session->Screenshot(std::string("qhost-flow-edit-save-failed-") + c.Shot,
                          &Session->Last.WindowTitled("Error")->Rect);
      const windowtest::TWindow* box = Session->Last.WindowTitled("Error");
      for (const windowtest::TWidget& w : Session->Last.Widgets)
        if (w.Window == box->Index && (w.Text == "OK" || w.Text == "&OK")) Session->Click(w.Rect);
      ASSERT_TRUE(Session->WaitFor([](const windowtest::TSnapshot& s) { return !s.WindowTitled("Error"); }));
      EXPECT_NE(Session->Last.WindowTitled(Title), nullptr) << "the dialog closed with the box";
      // the terminal says it once, as the box did (after the warning of the notes, where there are some)
      const std::string said = "qhost: " + message + "\n", out = Session->Output();
      EXPECT_TRUE(out.size() >= said.size() && out.compare(out.size() - said.size(), said.size(), said) == 0) << out;
      EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), c.Notes.empty() ? 1 : 2) << out;
      if (mend) {
        c.Mend();
        EXPECT_EQ(names(), entries) << "a file was left beside the project";
        Session->Click(Button("OK"));
        EXPECT_EQ(ExitCode(), 0) << Session->Output();
        EXPECT_EQ(ReadText(file), before + "[Timing Analysistrce]\nAdvancedOptionsEnabled=True\n");
      } else {
        Session->Click(Button("Cancel"));
        EXPECT_EQ(ExitCode(), 1) << Session->Output();
        c.Mend();
        EXPECT_EQ(ReadText(file), before);
      }
      EXPECT_EQ(names(), entries);
      Session.reset();
    }
}

TEST_F(QhostFlowEditWindow, RandomClicksAndKeysThenCancel) {
  if (!Edit("Timing Analysis")) return;
  windowtest::TMonkeyOptions options;
  options.Seed = windowtest::MonkeySeed(9);
  options.Events = windowtest::MonkeyEvents(200);
  options.Window = Title;
  options.Avoid = {Button("OK"), Button("Cancel")};
  EXPECT_EQ(windowtest::RunMonkey(*Session, options), "")
      << "seed " << options.Seed << " (replay with QUILL_MONKEY_SEED=" << options.Seed << ")";
  ASSERT_TRUE(Session->Alive()) << Session->Output();
  const std::vector<std::string> faults = windowtest::AtMinimumSize(*Session, Title, "qhost-flow-edit-monkey");
  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  EXPECT_TRUE(faults.empty()) << all;
  EXPECT_EQ(windowtest::CloseWithCancel(*Session, Title, "Cancel"), std::optional<int>(1)) << Session->Output();
  EXPECT_EQ(ReadText(Dir / "top.qprj"), Before);
}

}  // namespace
