// The Altera flows over the fake Quartus installation: the generated project script sourced by the fake
// quartus_sh, the tools in order, the summaries, the stages that Quartus's own synthesis skips, TimeQuest,
// the programming file turned into serial vectors, the Quartus generations, the template macros and the
// device tables.

#include "fpga/altera_fpga.h"

#include <gtest/gtest.h>

#include "classlib/file_sysutils.h"
#include "rtl/folders.h"
#include "vendor_test_support.h"

namespace {

using namespace fpga;
using classlib::IPtr;
using classlib::MakeInterfaced;
using fpgatest::DataPath;
using fpgatest::ReadText;
using fpgatest::WriteText;
namespace fs = std::filesystem;

// Gives each test a Cyclone II device, a project named top and a Quartus 7.2 installation found
// through QUARTUS_ROOTDIR. Tests for other devices or versions replace Driver->Texts or the
// installation before they create their stages.
class AlteraFlow : public fpgatest::VendorFlowTest {
 protected:
  void SetUp() override {
    VendorFlowTest::SetUp();
    setenv("QUARTUS_ROOTDIR", DataPath("fpga/quartus").c_str(), 1);  // Quartus II 7.2
    // The device name ends in "N" on purpose: the script must name the part without it,
    // EP2C35F672C6.
    Driver->Texts = {{"GetBaseName", "EP2C35"}, {"GetDeviceName", "EP2C35F672C6N"}, {"GetFamilyName", "Cyclone2"}};
    auto cyclone2 = MakeInterfaced<fpgatest::TKeyFamily>();
    // NameUsedByVendor is what the script gives as FAMILY, and OptimizationFlag is the name of an
    // assignment there, not its value. The family is filed under the upper-case form of the
    // driver's name.
    cyclone2->Strings = {{"NameUsedByVendor", "Cyclone II"}, {"OptimizationFlag", "CYCLONEII_OPTIMIZATION_TECHNIQUE"}};
    Families["CYCLONE2"] = cyclone2;
    Project = AddProject("top.QPrj");
  }
  // Unlike a flow opened without a project, this one is told the project's full path, so the
  // project's user code and options can reach the generated script.
  template <class T>
  IPtr<T> Make() {
    auto flow = MakeInterfaced<T>(Driver.Get());
    flow->SetBasePath((Work / "top").string());
    flow->ProjectChanged(Project->FullPath());
    return flow;
  }
  // A Quartus installation of the given version, accepted by the version list.
  void InstallQuartus(const std::string& Version) {
    fs::path root = Dir / ("quartus" + Version);
    fs::create_directories(root / "bin64");
    WriteText(root / "readme.txt", "Quartus II Version " + Version + " Build 1 01/01/2004 SJ Full Version\n");
    fs::create_symlink(DataPath("fpga/fake_tool"), root / "bin64/quartus_cmd");
    WriteText(System / "AlteraVersions.Txt", Version + "\n");
    setenv("QUARTUS_ROOTDIR", root.c_str(), 1);
  }
  std::vector<std::string> TclLog() { return fpgatest::TclLog(Work); }
  IPtr<fpgatest::TTextDriver> Driver = MakeInterfaced<fpgatest::TTextDriver>();
  IPtr<fpgatest::TSummaryRunner> Runner = MakeInterfaced<fpgatest::TSummaryRunner>();
  IPtr<fpgatest::TUserProject> Project;
};

TEST_F(AlteraFlow, FPGAFlowRunsTheProjectScriptAndEveryTool) {
  auto flow = Make<TProcessFlow_AlteraFPGA>();
  auto script = Child<TFlowStage_Altera_MakeScriptFile>(flow.Get(), 0);
  TFPGAOption_Abstract* libs = script->Options().FindById("User Library Folders");
  // The value holds the characters Tcl would act on: quotes, brackets, a dollar sign, braces and a
  // backslash. It must come back from the log as one unchanged word after USER_LIBRARIES.
  libs->Value = "a \"b\" [c] $d {e} \\f";  // every value arrives in Tcl literally
  libs->HasStoredValue = true;
  Script("quartus_sh", "create top.qpf_orig\n");
  // The tools write lower-case names while the stages name their outputs in upper case, such as
  // top.MAP.RPT. The run can succeed only if that difference is accepted.
  Script("quartus_map", "create top.map.rpt\n");
  Script("quartus_fit", "copy " + DataPath("fpga/reports/altera.fit.rpt") + " top.fit.rpt\n");
  Script("quartus_tan", "copy " + DataPath("fpga/reports/altera.tan.rpt") + " top.tan.rpt\n");
  Script("quartus_asm", "create top.rbf\n");
  rtl::TFlowRunResult result;
  ASSERT_EQ(flow->RunAll(Runner.Get(), result), classlib::S_OK) << classlib::TakeErrorInfoMessage();
  EXPECT_EQ(result, rtl::eFlowRun_Success);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"quartus_sh -t top_create.tcl @W", "quartus_map top @W",
                                               "quartus_fit top @W", "quartus_tan top @W", "quartus_asm top @W"}));
  // The expected path is built from the same folder function the flow depends on, so the check
  // holds wherever the library folder lies.
  std::string lmf = rtl::SpecialFolder_QuorinLibraryLMF() + "Quorin.LMF";
  // The user code is used twice: whole for STRATIX_JTAG_USER_CODE and cut to its last four
  // characters for MAX7000_JTAG_USER_CODE, so 1234ABCD becomes ABCD. The project is opened first,
  // and the assignments are exported before it is closed.
  EXPECT_EQ(TclLog(), (std::vector<std::string>{
                          "project_new|top|-overwrite",
                          "set_global_assignment|-name|FAMILY|Cyclone II",
                          "set_global_assignment|-name|DEVICE|EP2C35F672C6",
                          "set_global_assignment|-name|TOP_LEVEL_ENTITY|top",
                          "set_global_assignment|-name|EDA_DESIGN_ENTRY_SYNTHESIS_TOOL|Custom",
                          "set_global_assignment|-name|EDIF_FILE|top.edf",
                          "set_global_assignment|-name|EDA_LMF_FILE|" + lmf + "|-section_id|eda_design_synthesis",
                          "set_global_assignment|-name|STRATIX_JTAG_USER_CODE|1234ABCD",
                          "set_global_assignment|-name|MAX7000_JTAG_USER_CODE|ABCD",
                          "source|top_UserConstraints.TCL",
                          "set_global_assignment|-name|CYCLONEII_OPTIMIZATION_TECHNIQUE|Balanced",
                          "set_global_assignment|-name|USER_LIBRARIES|a \"b\" [c] $d {e} \\f",
                          "set_global_assignment|-name|cyclone_configuration_scheme|Passive Serial",
                          "set_global_assignment|-name|cyclone_configuration_device|AUTO",
                          "set_global_assignment|-name|SDC_FILE|top_sta.sdc",
                          "export_assignments",
                          "project_close",
                      }));
  // the fitter's rows, then "No timing constraints." is not sent: the report has a clock
  ASSERT_EQ(Runner->Lines.size(), 9u);
  EXPECT_EQ(Runner->Lines[0], "Device Resources - Usage Summary|Total logic elements  |  1,234 /   5,980 (21%)|top.fit.rpt");
  EXPECT_EQ(Runner->Lines[8], "Design Statistics - Timing Summary|clk (Constraint = None)|120.02 MHz|top.tan.rpt");
}

TEST_F(AlteraFlow, ATclErrorFailsTheStageAndStopsTheFlow) {
  auto flow = Make<TProcessFlow_AlteraFPGA>();
  auto script = Child<TFlowStage_Altera_MakeScriptFile>(flow.Get(), 0);
  // The extra line is added to the generated script. quartus_sh still creates its output, so
  // nothing but the Tcl error can fail the stage.
  script->Options().CommandHead += "\nno_such_command";
  Script("quartus_sh", "create top.qpf_orig\n");
  rtl::TFlowRunResult result;
  ASSERT_EQ(flow->RunAll(Runner.Get(), result), classlib::S_OK);
  EXPECT_EQ(result, rtl::eFlowRun_Failure);
  // The one call is quartus_sh itself. The tools behind it need the project it should have made,
  // so the flow must not go on to them.
  EXPECT_EQ(Calls().size(), 1u);
  rtl::TFlowRunResult last;
  Child<TFlowStage_Altera_QuartusMap>(flow.Get(), 1)->LastRunResult(last);
  // A stage that was not reached keeps DidNotRun, which tells it apart from one that ran and
  // failed.
  EXPECT_EQ(last, rtl::eFlowRun_DidNotRun);
}

TEST_F(AlteraFlow, StopDuringASleepingTool) {
  auto flow = Make<TProcessFlow_AlteraFPGA>();
  Script("quartus_sh", "create top.qpf_orig\n");
  // quartus_map is still busy when the stop arrives. The outcome has to be Cancelled and not
  // Failure, although the tool has delivered no output.
  Script("quartus_map", "sleep\n");
  rtl::TFlowRunResult result;
  EXPECT_TRUE(RunAndStopAfter(flow.Get(), 2, result));
  EXPECT_EQ(result, rtl::eFlowRun_Cancelled);
}

TEST_F(AlteraFlow, QuartusSynthesisSkipsTheFirstStages) {
  // The synthesizer's name is what makes the first two stages step aside. They then only check
  // that the files Quartus should have left are there.
  auto synthesizer = MakeInterfaced<fpgatest::TNamedSynthesizer>();
  synthesizer->Name = "altera quartus ii";
  Synthesizer = synthesizer;
  auto flow = Make<TProcessFlow_AlteraFPGA>();
  auto script = Child<TFlowStage_Altera_MakeScriptFile>(flow.Get(), 0);
  auto map = Child<TFlowStage_Altera_QuartusMap>(flow.Get(), 1);
  std::string qpf = (Work / "top.qpf").string();
  // Each row says which files exist and what must follow. The project file is checked first: with
  // both missing, the message names the project file and says nothing of the output.
  struct {
    bool Project, Output;
    rtl::TFlowRunResult Want;
    std::string Message;
  } cases[] = {
      {false, false, rtl::eFlowRun_Failure, "ProcessFlowError: Project File: " + qpf + " missing."},
      {true, true, rtl::eFlowRun_Success, "ProcessFlowInfo: Skipping Translate Design phase."},
      {true, false, rtl::eFlowRun_Failure, "ProcessFlowError: Output File: " + qpf + "_orig missing."},
  };
  for (const auto& c : cases) {
    // Both files go before each row, so that a row does not pass on what the one before it left
    // behind.
    fs::remove(qpf);
    fs::remove(qpf + "_orig");
    if (c.Project) WriteText(qpf, "");
    if (c.Output) WriteText(qpf + "_orig", "");
    rtl::TFlowRunResult result;
    ASSERT_EQ(script->Run(Runner.Get(), result), classlib::S_OK);
    EXPECT_EQ(result, c.Want);
    EXPECT_EQ(Messages().back(), c.Message);
  }
  // the map output is Quartus's: it stays as it is
  WriteText(qpf, "");
  WriteText(qpf + "_orig", "");
  WriteText(Work / "top.MAP.RPT", "mapped");
  rtl::TFlowRunResult result;
  ASSERT_EQ(map->Run(Runner.Get(), result), classlib::S_OK);
  EXPECT_EQ(result, rtl::eFlowRun_Success);
  EXPECT_EQ(Messages().back(), "ProcessFlowInfo: Skipping Map Design phase.");
  // The report's text is unchanged, so the skipped stage neither moved it aside as a backup nor
  // wrote it anew.
  EXPECT_EQ(ReadText(Work / "top.MAP.RPT"), "mapped");
  fs::remove(Work / "top.MAP.RPT");
  ASSERT_EQ(map->Run(Runner.Get(), result), classlib::S_OK);
  EXPECT_EQ(result, rtl::eFlowRun_Failure);
  EXPECT_EQ(Messages().back(), "ProcessFlowError: File " + (Work / "top.MAP.RPT").string() + " does not exist.");
  // The log is missing after all the runs above, so the skipped stages decided on the files alone
  // and started no tool.
  EXPECT_FALSE(fs::exists(Work / "fake_calls.log"));
  // the map stage takes over the project stage's state
  bool changed = false;
  // The order matters: the map stage copies the project stage's state, so that one has to be
  // brought up to date first.
  script->UpdateFlowState(changed);
  rtl::TProcessFlowState scriptState, mapState;
  script->FlowState(scriptState);
  map->UpdateFlowState(changed);
  map->FlowState(mapState);
  EXPECT_EQ(mapState, scriptState);
}

TEST_F(AlteraFlow, TimeQuestByFamilyAndByOption) {
  Script("quartus_sta", "copy " + DataPath("fpga/reports/altera.sta.rpt") + " top.sta.rpt\n");
  // The first pass has a family that calls for TimeQuest by itself. The second has one that leaves
  // the choice to the option. Both must end in the same command, rows and output name.
  for (bool byFamily : {true, false}) {
    fs::remove(Work / "fake_calls.log");
    Runner->Lines.clear();
    Driver->Texts["GetFamilyName"] = byFamily ? "arriagx" : "Cyclone2";
    auto script = MakeInterfaced<TFlowStage_Altera_MakeScriptFile>(Driver.Get(), false);
    script->ProjectChanged(Project->FullPath());
    // The option lives in the script stage, so the timing stage is given that stage and asks it
    // each time; a change made after construction counts.
    auto tan = MakeInterfaced<TFlowStage_Altera_QuartusTan>(Driver.Get(), script.Get());
    tan->SetBasePath((Work / "top").string());
    tan->ProjectChanged(Project->FullPath());
    if (!byFamily) {
      EXPECT_FALSE(tan->UsesTimeQuest());
      script->Options().FindById("Use TimeQuest Timing Analyzer")->Value = "true";  // case counts
      EXPECT_FALSE(tan->UsesTimeQuest());
      script->Options().FindById("Use TimeQuest Timing Analyzer")->Value = "True";
    }
    EXPECT_TRUE(tan->UsesTimeQuest());
    rtl::TFlowRunResult result;
    ASSERT_EQ(tan->Run(Runner.Get(), result), classlib::S_OK);
    EXPECT_EQ(result, rtl::eFlowRun_Success);
    // TimeQuest takes its constraints file on the command line, which the older analyzer,
    // quartus_tan, is not given.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"quartus_sta top --sdc=top_sta.sdc @W"}));
    EXPECT_EQ(Runner->Lines, (std::vector<std::string>{"Design Statistics - Timing Summary|clk|150.33 MHz|top.sta.rpt",
                                                       "Design Statistics - Timing Summary|slow|95.2 MHz|top.sta.rpt"}));
    EXPECT_EQ(tan->ApplicationName(), "Quartus_Sta");  // for the rest of the stage's life
    // The switch changes the output as well: the stage now waits for the STA report. Looking for
    // the other analyzer's report would fail a good run.
    EXPECT_EQ(tan->OutputFile(), (Work / "top.STA.RPT").string());
  }
  // without its option the analysis is skipped
  auto tan = MakeInterfaced<TFlowStage_Altera_QuartusTan>(Driver.Get(), nullptr);
  bool canRun = true;
  tan->CanRun(canRun);
  EXPECT_FALSE(canRun);
}

TEST_F(AlteraFlow, CPLDFlowTurnsThePofIntoSerialVectors) {
  Driver->Texts = {{"GetBaseName", "EPM570"}, {"GetDeviceName", "EPM570T100C5"}, {"GetFamilyName", "MAX2"}};
  auto flow = Make<TProcessFlow_AlteraCPLD>();
  Script("quartus_sh", "create top.qpf_orig\n");
  Script("quartus_map", "create top.map.rpt\n");
  Script("quartus_fit", "create top.fit.rpt\n");
  Script("quartus_tan", "create top.tan.rpt\n");
  Script("quartus_asm", "create top.pof\n");
  Script("quartus_cpf", "create top.svf\n");
  // An earlier vector file stands in the way of the new one. It must be kept as top.~.svf and not
  // be overwritten.
  WriteText(Work / "top.svf", "old");
  rtl::TFlowRunResult result;
  ASSERT_EQ(flow->RunAll(Runner.Get(), result), classlib::S_OK) << classlib::TakeErrorInfoMessage();
  EXPECT_EQ(result, rtl::eFlowRun_Success);
  std::vector<std::string> calls = Calls();
  // A fatal check, since the calls are then read by index up to 5.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[4], "quartus_asm top @W");
  // The converter gets full paths for both files, and 1Mhz when the family names no speed. The
  // family entry added further down changes that argument to -q10Mhz.
  EXPECT_EQ(calls[5], "quartus_cpf -c -n P -q1Mhz -g5.0 W/top.pof W/top.svf @W");
  EXPECT_EQ(ReadText(Work / "top.~.svf"), "old");
  EXPECT_EQ(Messages().back(), "ProcessFlowInfo: Quartus_Csf - Completed Successfully");
  std::vector<std::string> tcl = TclLog();
  // The CPLD script also asks Quartus for serial vectors, an assignment the FPGA flow's script
  // does not contain.
  EXPECT_NE(std::find(tcl.begin(), tcl.end(), "set_global_assignment|-name|GENERATE_SVF_FILE|ON"), tcl.end());

  // the family's own speed; no file from the converter fails the stage
  auto max2 = MakeInterfaced<fpgatest::TKeyFamily>();
  max2->Strings = {{"SVFSpeed", "10Mhz"}};
  Families["MAX2"] = max2;
  Script("quartus_cpf", "print converting\n");
  fs::remove(Work / "fake_calls.log");
  // The flow made six calls but this is its fifth stage: it runs quartus_asm for the programming
  // file and then quartus_cpf to convert it. A converter that makes nothing therefore fails the
  // whole stage.
  auto svf = Child<TFlowStage_Altera_QuartusSVF>(flow.Get(), 4);
  ASSERT_EQ(svf->Run(Runner.Get(), result), classlib::S_OK);
  EXPECT_EQ(result, rtl::eFlowRun_Failure);
  EXPECT_EQ(Calls().back(), "quartus_cpf -c -n P -q10Mhz -g5.0 W/top.pof W/top.svf @W");
  EXPECT_EQ(Messages().back(), "ProcessFlowInfo: Quartus_Csf - Failed To Generate File : top.svf");
}

// Every Quartus tool gets the project's name and each file name as one argument exactly as it is, the Tcl
// script gets every value as one literal word, and the output panel shows each command line as a shell
// reads it back.
TEST_F(AlteraFlow, OddFileNamesReachEveryToolAsTheyAre) {
  const std::string n = fpgatest::cOddName;
  const fs::path folder = Work / fpgatest::cOddFolder;
  const std::string f = folder.string(), at = "@" + f;
  fs::create_directories(folder);
  // The project is made by hand because its file must lie in the odd folder under the odd name.
  // Its user code is odd too, so the values from the project are tested along with the file names.
  auto project = MakeInterfaced<fpgatest::TUserProject>((folder / (n + ".QPrj")).string(), host::TProjectFile{});
  project->UserID = fpgatest::cOddValue;
  Workspace->AddProject(project);
  // The fake tools read their scripts from the folder they run in, which here is the odd one.
  auto script = [&](const std::string& Tool, const std::string& Text) {
    WriteText(folder / ("fake_script_" + Tool + ".txt"), Text);
  };
  script("quartus_sh", "create " + n + ".qpf_orig\n");
  script("quartus_map", "create " + n + ".map.rpt\n");
  script("quartus_fit", "create " + n + ".fit.rpt\n");
  script("quartus_tan", "create " + n + ".tan.rpt\n");
  script("quartus_sta", "create " + n + ".sta.rpt\n");
  script("quartus_asm", "create " + n + ".rbf\ncreate " + n + ".pof\n");
  script("quartus_cpf", "create " + n + ".svf\n");
  auto open = [&](rtl::IProcessFlow* Flow) {
    Flow->SetBasePath((folder / n).string());
    Flow->ProjectChanged(project->FullPath());
  };
  // ASSERT_EQ leaves only this lambda. After a failed run the test goes on, and the checks that
  // follow report as well.
  auto run = [&](rtl::IProcessFlow* Flow) {
    rtl::TFlowRunResult result;
    ASSERT_EQ(Flow->RunAll(Runner.Get(), result), classlib::S_OK) << classlib::TakeErrorInfoMessage();
    EXPECT_EQ(result, rtl::eFlowRun_Success);
  };
  // The count is checked apart from the texts because the converter starts without showing its
  // parameters, so there can be fewer shown lines than calls.
  auto checkShown = [&](const std::vector<std::vector<std::string>>& Calls, size_t Count) {
    EXPECT_EQ(ShownParameters().size(), Count);
    fpgatest::ExpectShownAsRun(ShownParameters(), Calls);
  };

  auto fpgaFlow = MakeInterfaced<TProcessFlow_AlteraFPGA>(Driver.Get());
  open(fpgaFlow.Get());
  run(fpgaFlow.Get());
  std::vector<std::vector<std::string>> calls = {
      {"quartus_sh", "-t", n + "_create.tcl", at}, {"quartus_map", n, at}, {"quartus_fit", n, at},
      {"quartus_tan", n, at},                      {"quartus_asm", n, at},
  };
  EXPECT_EQ(fpgatest::CallArguments(folder), calls);
  checkShown(calls, calls.size());
  std::vector<std::string> tcl = fpgatest::TclLog(folder);
  // The short user code is again the last four characters, here "x{y}". The cut can land inside
  // special characters, so the quoting has to be applied after it.
  for (const std::string& line : std::vector<std::string>{
           "project_new|" + n + "|-overwrite", "set_global_assignment|-name|EDIF_FILE|" + n + ".edf",
        "set_global_assignment|-name|STRATIX_JTAG_USER_CODE|1234 '\\\"[$x{y}",
        "set_global_assignment|-name|MAX7000_JTAG_USER_CODE|x{y}", "source|" + n + "_UserConstraints.TCL",
        "set_global_assignment|-name|SDC_FILE|" + n + "_sta.sdc"})
    EXPECT_NE(std::find(tcl.begin(), tcl.end(), line), tcl.end()) << line;

  // The CPLD flow with TimeQuest, and the converter that turns the programming file into serial vectors.
  Driver->Texts = {{"GetBaseName", "EPM570"}, {"GetDeviceName", "EPM570T100C5"}, {"GetFamilyName", "MAX2"}};
  // The log and the output lines still hold the FPGA flow's calls. Both are emptied so that the
  // comparisons below see the CPLD flow alone.
  fs::remove(folder / "fake_calls.log");
  Workspace->DM_ClearOutputLines();
  auto cpldFlow = MakeInterfaced<TProcessFlow_AlteraCPLD>(Driver.Get());
  open(cpldFlow.Get());
  Child<TFlowStage_Altera_MakeScriptFile>(cpldFlow.Get(), 0)->Options().FindById("Use TimeQuest Timing Analyzer")->Value =
      "True";
  run(cpldFlow.Get());
  calls = {
      {"quartus_sh", "-t", n + "_create.tcl", at},
      {"quartus_map", n, at},
      {"quartus_fit", n, at},
      {"quartus_sta", n, "--sdc=" + n + "_sta.sdc", at},
      {"quartus_asm", n, at},
      {"quartus_cpf", "-c", "-n", "P", "-q1Mhz", "-g5.0", f + "/" + n + ".pof", f + "/" + n + ".svf", at},
  };
  EXPECT_EQ(fpgatest::CallArguments(folder), calls);
  checkShown(calls, calls.size() - 1);  // the converter shows no parameters
}

TEST_F(AlteraFlow, QuartusGenerations) {
  struct {
    const char* Version;  // nullptr: no accepted installation
    const char* ProjectExt;
    const char* MapOutput;
    const char* TimeQuestMacro;
  } cases[] = {
      {"3.0", ".quartus", ".MAP.EQN", "#"},
      {"5.1", ".qpf", ".MAP.EQN", "#"},
      {"6.0", ".qpf", ".MAP.RPT", ""},
      {nullptr, ".qpf", ".MAP.RPT", "#"},
  };
  for (const auto& c : cases) {
    if (c.Version)
      InstallQuartus(c.Version);
    else
      unsetenv("QUARTUS_ROOTDIR");
    auto map = MakeInterfaced<TFlowStage_Altera_QuartusMap>(Driver.Get());
    map->SetBasePath((Work / "top").string());
    EXPECT_EQ(map->ProjectFileExtension(), c.ProjectExt) << c.ProjectExt;
    EXPECT_EQ(map->InputFile(), (Work / "top").string() + c.ProjectExt + "_orig");
    EXPECT_EQ(map->OutputFile(), (Work / "top").string() + c.MapOutput);
    // "#" makes the line a Tcl comment, and an empty text leaves it active. TimeQuest's file is
    // thus named from 6.0 on, but not when no accepted installation is found, although the other
    // names then follow the newest generation.
    EXPECT_EQ(Altera_ReplaceLine(".ReplaceAddTimeQuestFile", nullptr, nullptr, nullptr, false), c.TimeQuestMacro);
  }
}

TEST_F(AlteraFlow, ReplaceLineMacros) {
  const char* line =
      " .ReplaceDeviceFamilyName|.ReplaceDeviceName|.ReplaceProjectName|.ReplaceUserID|.ReplaceShortUserID|"
      ".ReplaceEnablePLDFlow|.ReplaceOptimizationFlag|.ReplaceConfigSchemeFlag|.ReplaceConfigDeviceFlag ";
  // The last argument becomes .ReplaceEnablePLDFlow: true gives "1" here, and false gives the "0"
  // further down. As in the Actel flows, the blanks around the line are trimmed.
  EXPECT_EQ(Altera_ReplaceLine(line, nullptr, Project.Get(), Driver.Get(), true),
            "Cyclone II|EP2C35F672C6|top|1234ABCD|ABCD|1|CYCLONEII_OPTIMIZATION_TECHNIQUE|"
            "cyclone_configuration_scheme|cyclone_configuration_device");
  // a name ending in another letter keeps it; "0x" alone goes too; no project, no device: empty texts
  Driver->Texts["GetDeviceName"] = "EP2C35F672C6";
  Project->UserID = "0x00FF";
  // The first macro is written in lower case and is still replaced, so macro names match whatever
  // their case.
  EXPECT_EQ(Altera_ReplaceLine(".replacedevicename .ReplaceUserID .ReplaceShortUserID", nullptr, Project.Get(),
                               Driver.Get(), false),
            "EP2C35F672C6 00FF 00FF");
  // A leading "$" marks a hexadecimal number just as "0x" does, and is dropped in the same way.
  Project->UserID = "$12";
  EXPECT_EQ(Altera_ReplaceLine(".ReplaceUserID", nullptr, Project.Get(), nullptr, false), "12");
  EXPECT_EQ(Altera_ReplaceLine("a.ReplaceDeviceFamilyName.ReplaceProjectName.ReplaceEnablePLDFlow", nullptr, nullptr,
                               nullptr, false),
            "a0");
  // the project name is one argument, blank and all; the parameters show it quoted as a shell would read it
  auto map = MakeInterfaced<TFlowStage_Altera_QuartusMap>(Driver.Get());
  // The base path carries an extension here. It is removed, but the blank in the name stays.
  map->SetBasePath((Work / "my top.edf").string());
  EXPECT_EQ(map->Arguments(), std::vector<std::string>{"my top"});
  EXPECT_EQ(map->Parameters(), "'my top'");
  auto pof = MakeInterfaced<TFlowStage_Altera_GeneratePofFile>(Driver.Get());
  pof->SetBasePath((Work / "Top").string());
  EXPECT_EQ(pof->Arguments(), (std::vector<std::string>{"-f", (Work / "Top.TCLQ").string()}));
}

TEST_F(AlteraFlow, DeviceTables) {
  struct {
    const char* Name;
    bool Found;
    int32_t A, B;
  } rows[] = {{"EP1C3", true, 113, 69}, {"ep2s180", true, 1360, 1315}, {"EP3SE260", true, 990, 238},
              {"EP1AGX90E", true, 672, 671}, {"EP4CE22", false, 0, 0}};
  for (const auto& r : rows) {
    // Both start at -1, so the row for the unknown EP4CE22 proves that the call sets them to 0 and
    // does not leave them alone.
    int32_t a = -1, b = -1;
    EXPECT_EQ(CycloneStratixBoundaryScan(r.Name, a, b), r.Found) << r.Name;
    EXPECT_EQ(a, r.A) << r.Name;
    EXPECT_EQ(b, r.B) << r.Name;
  }
  struct {
    const char* Family;
    int32_t Clocks;
  } preambles[] = {{"Cyclone", 175}, {"cyclone3", 3181}, {"Stratix3", 4436}, {"ArriaGX", 300}, {"MAX2", 175}};
  // The names are again matched without regard to case, as "cyclone3" shows.
  for (const auto& p : preambles) EXPECT_EQ(AlteraPreambleClocks(p.Family), p.Clocks) << p.Family;
  // The version has to begin with the wanted text: "7.2" does begin with "7", while the "v" in
  // front of "v7.2" is enough to turn it down.
  EXPECT_TRUE(HasAlteraVersion("7.2", "7"));
  EXPECT_FALSE(HasAlteraVersion("v7.2", "7"));
}

}  // namespace
