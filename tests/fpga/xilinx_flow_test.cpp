// The Xilinx flows over the fake ISE installation: the tools in order with their arguments and folder, the
// summaries, the two bit files, the PROM stage, the skipped timing analysis, the obsolete families, the
// device names by tool version, the template macros, an error line mid-flow and a stop.

#include "fpga/xilinx_fpga.h"

#include "fpga/tool_detection.h"

#include <gtest/gtest.h>

#include "classlib/file_sysutils.h"
#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "vendor_test_support.h"

namespace {

using namespace fpga;
using classlib::IPtr;
using classlib::MakeInterfaced;
using fpgatest::DataPath;
using fpgatest::WriteText;
namespace fs = std::filesystem;

// Runs the Xilinx stages and flows against scripted fake tools. A test prepares the driver texts,
// the installation and the tool scripts, runs a stage or a whole flow, then compares the logged
// calls, the runner's summary lines and the workspace's messages with fixed expectations. Base
// path, tool scripts and call log all belong to the same work folder, so a script has to be
// written before the run that uses it.
class XilinxFlow : public fpgatest::VendorFlowTest {
 protected:
  void SetUp() override {
    VendorFlowTest::SetUp();
    // Has to follow the base SetUp, which unsets XILINX; set earlier, the value would be lost. The
    // base TearDown unsets it again.
    setenv("XILINX", DataPath("fpga/xilinx").c_str(), 1);  // ISE 10.1
    // The expected device names are put together from these texts: xc3s200, ft256 and 4 give
    // "xc3s200-ft256-4". The package ID goes into that name, the upper-case package name into the
    // DEVPKG line of top.npl. A text left out reads as an empty string.
    Driver->Texts = {{"GetBaseName", "xc3s200"}, {"GetPackageId", "ft256"}, {"GetPackageName", "FT256"},
                     {"GetSpeedGradeId", "4"},   {"GetFamilyName", "Spartan3"}, {"GetDeviceName", "XC3S200-4FT256"}};
  }
  // An ISE installation of the given version with the fake tools.
  void InstallISE(const std::string& Version) {
    // The version is part of the folder name, so a test can install several versions side by side.
    // Installing the same one twice in a test throws, because create_symlink refuses an existing
    // link.
    fs::path root = Dir / ("ise" + Version);
    fs::create_directories(root / "bin/nt64");
    WriteText(root / "fileset.txt", "ISE tools version=" + Version + "\n");
    // Just these two tools are linked; a test whose flow needs others from this installation adds
    // the links itself.
    for (const char* tool : {"ngdbuild", "hprep6"})
      fs::create_symlink(DataPath("fpga/fake_tool"), root / "bin/nt64" / tool);
    // Replaces the 10.1 installation chosen in SetUp for the rest of the test, unless the test
    // sets the variable again.
    setenv("XILINX", root.c_str(), 1);
  }
  // Makes a flow over the fixture's driver with the base path Work/top, which has no extension.
  // The empty project path means no project, which is why bitgen is expected to get
  // UserID:FFFFFFFF. Tests that need another folder or a project make their flow by hand.
  template <class T>
  IPtr<T> Make() {
    auto flow = MakeInterfaced<T>(Driver.Get());
    flow->SetBasePath((Work / "top").string());
    flow->ProjectChanged("");
    return flow;
  }
  // Hides the base class template of the same name, hence the qualified call. The cast behind it
  // is dynamic: a child of another class comes back as null, and the callers dereference the
  // result unchecked.
  static IPtr<TFlowStage_Xilinx_Abstract> Child(rtl::IProcessFlow* Flow, int Index) {
    return VendorFlowTest::Child<TFlowStage_Xilinx_Abstract>(Flow, Index);
  }
  // Scripts for a run in which every tool succeeds. A test that wants one tool to behave
  // differently calls Script for it afterwards, so this call has to come first.
  void ScriptTheFPGAFlow() {
    Script("ngdbuild", "print Reading NGO file\ncreate top.ngd\n");
    // The copied map report is the source of the usage rows in the summary, as the timing report
    // copied for trce is of the timing rows.
    Script("map", "create top_map.ncd\ncopy " + DataPath("fpga/reports/xilinx_map.mrp") + " top_map.mrp\n");
    Script("par", "create top.ncd\n");
    Script("trce", "copy " + DataPath("fpga/reports/xilinx_timing.twr") + " top.twr\n");
    // Bitgen runs twice in one flow with this same script, so it creates the output of both runs
    // each time.
    Script("bitgen", "create top.bit\ncreate top_cclk.bit\n");
  }
  IPtr<fpgatest::TTextDriver> Driver = MakeInterfaced<fpgatest::TTextDriver>();
  // Nothing clears Lines between runs: a test that runs twice would find the rows of both.
  IPtr<fpgatest::TSummaryRunner> Runner = MakeInterfaced<fpgatest::TSummaryRunner>();
};

// Checks a complete run from the stage list to the project file. There are six stages and six tool
// calls, but they don't pair up: bitgen is called twice and the PROM stage not at all.
TEST_F(XilinxFlow, FPGAFlowRunsEveryTool) {
  auto flow = Make<TProcessFlow_XilinxFPGA>();
  std::vector<std::string> names;
  int32_t count = 0;
  flow->GetChildStageCount(count);
  for (int i = 0; i < count; ++i) names.push_back(Child(flow.Get(), i)->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"Build", "Map", "Place & Route", "Timing Analysis",
                                             "Programming File Generation", "PROM File Generation"}));
  ScriptTheFPGAFlow();
  rtl::TFlowRunResult result;
  ASSERT_EQ(flow->RunAll(Runner.Get(), result), classlib::S_OK) << classlib::TakeErrorInfoMessage();
  EXPECT_EQ(result, rtl::eFlowRun_Success);
  // Compares text and order exactly, including the case of the extensions. The two bitgen calls
  // differ in start-up clock and output file: JTAGClk goes with top.bit, cclk with top_cclk.bit.
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{
                "ngdbuild -intstyle silent -dd W/_ngo -p xc3s200-ft256-4 -nt timestamp top.EDF top.ngd @W",
                "map -intstyle silent -p xc3s200-ft256-4 -cm area -o top_map.ncd top.ngd top_map.pcf @W",
                "par -w -intstyle silent -ol std top_map.ncd top.ncd W/top_map.pcf @W",
                "trce -intstyle silent -v 3 top.ncd -o top.TWR W/top_map.pcf @W",
                "bitgen -intstyle silent -w -b -g UserID:FFFFFFFF -g StartUpClk:JTAGClk -g DONE_cycle:4 top.NCD "
                "top.bit @W",
                "bitgen -intstyle silent -w -b -g UserID:FFFFFFFF -g StartUpClk:cclk -g DONE_cycle:4 top.NCD "
                "top_cclk.bit @W",
            }));
  // the map rows sorted, then the timing rows in report order, each naming its report
  ASSERT_EQ(Runner->Lines.size(), 13u);
  // Rows 0 to 7 come from the map report and rows 8 to 12 from the timing report, 8 + 5 = 13; the
  // first and last row of each block are checked.
  EXPECT_EQ(Runner->Lines[0], "Device Resources - Usage Summary|4-Input LUTs - Logic|  140 /  1,536    9%|top_map.mrp");
  EXPECT_EQ(Runner->Lines[7], "Device Resources - Usage Summary|Slices|  120 /    768   15%|top_map.mrp");
  EXPECT_EQ(Runner->Lines[8], "Design Statistics - Timing Summary|clk (Constraint = 50.000 MHz)|127.190 MHz|top.twr");
  EXPECT_EQ(Runner->Lines[12], "Design Statistics - Timing Summary|Maximum output delay after clock|12.345 ns|top.twr");

  // the start-up clock is the user's again and the bit file is the plain one outside a run
  auto bit = Child(flow.Get(), 4);
  EXPECT_EQ(bit->Options().FindById("FPGA Start-Up Clock")->Value, "JTAGClk");
  EXPECT_EQ(bit->OutputFile(), (Work / "top.RBT").string());
  // no PROM chosen: nothing ran and the stage has no state
  rtl::TProcessFlowState state;
  Child(flow.Get(), 5)->FlowState(state);
  EXPECT_EQ(state, rtl::eFlowState_None);

  classlib::TStringList npl;
  npl.LoadFromFile((Work / "top.npl").string());
  // DEVSPEED is the speed grade 4 with a dash before it. Spartan3 has no internal name of its own,
  // so DEVFAM shows it unchanged.
  EXPECT_EQ(npl.Text(), "JDF G\nPROJECT top\nDESIGN top\nDEVFAM Spartan3\nDEVICE xc3s200\nDEVPKG FT256\n"
                        "DEVSPEED -4\nDEVTOPLEVELMODULETYPE EDIF\nSOURCE top.EDF\nDEPASSOC top top_BUILD.ucf\n");
}

TEST_F(XilinxFlow, ErrorLineMidFlowStopsTheLaterStages) {
  auto flow = Make<TProcessFlow_XilinxFPGA>();
  ScriptTheFPGAFlow();
  // Creates top_map.ncd in spite of the error, so the stage can't be failing for want of its
  // output file.
  Script("map", "print ERROR:Pack:18 - The design is too large\ncreate top_map.ncd\nexit 1\n");
  rtl::TFlowRunResult result;
  ASSERT_EQ(flow->RunAll(Runner.Get(), result), classlib::S_OK);
  EXPECT_EQ(result, rtl::eFlowRun_Failure);
  EXPECT_EQ(Calls().size(), 2u);  // ngdbuild and map
  rtl::TFlowRunResult last;
  Child(flow.Get(), 1)->LastRunResult(last);
  EXPECT_EQ(last, rtl::eFlowRun_Failure);
  // Children 2 to 5 are the stages from Place & Route to PROM generation; they must report that
  // they did not run, which is distinct from a failure.
  for (int i = 2; i < 6; ++i) {
    Child(flow.Get(), i)->LastRunResult(last);
    EXPECT_EQ(last, rtl::eFlowRun_DidNotRun) << i;
  }
  auto messages = Messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "ProcessFlowError: ERROR:Pack:18 - The design is too large"),
            messages.end());
}

TEST_F(XilinxFlow, StopDuringASleepingTool) {
  auto flow = Make<TProcessFlow_XilinxFPGA>();
  ScriptTheFPGAFlow();
  // Par has to be still running when the message pump sees the third call, or the stop would come
  // too late; the sleep keeps it there.
  Script("par", "print placing\nsleep\n");
  rtl::TFlowRunResult result;
  // The third call is par, after ngdbuild and map. The call count below stays at 3, so neither
  // trce nor bitgen was started after the stop.
  EXPECT_TRUE(RunAndStopAfter(flow.Get(), 3, result));
  EXPECT_EQ(result, rtl::eFlowRun_Cancelled);
  EXPECT_EQ(Calls().size(), 3u);
}

TEST_F(XilinxFlow, PromFileWithAStoredSize) {
  auto prom = MakeInterfaced<TFlowStage_Xilinx_GeneratePromFile>(Driver.Get());
  prom->SetBasePath((Work / "top").string());
  prom->LoadProjectOptions();
  bool canRun = true;
  prom->CanRun(canRun);
  EXPECT_FALSE(canRun);  // "none"
  EXPECT_FALSE(prom->GenerationOn());
  EXPECT_EQ(prom->OutputFile(), (Work / "top.mcs").string());
  // The value alone is not all that is set: the option is also marked as stored. With both,
  // generation is on and the output file changes from top.mcs to top_0.mcs.
  prom->Options().FindById("Prom Size(s) (K)")->HasStoredValue = true;
  prom->Options().FindById("Prom Size(s) (K)")->Value = "512";
  EXPECT_TRUE(prom->GenerationOn());
  EXPECT_EQ(prom->OutputFile(), (Work / "top_0.mcs").string());
  Script("promgen", "create top_0.mcs\n");
  rtl::TFlowRunResult result;
  // Target PROM is still "none" here; the stored size is enough for Run to call the tool.
  ASSERT_EQ(prom->Run(Runner.Get(), result), classlib::S_OK);
  EXPECT_EQ(result, rtl::eFlowRun_Success);
  // The -o argument is plain "top" although the resulting file is top_0.mcs. The input is the bit
  // file made with the cclk start-up clock.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"promgen -w -c FF -s 512 -p mcs -o top -u 0 top_cclk.bit @W"}));
  prom->Options().FindById("Target PROM")->Value = "xcf02s";
  prom->CanRun(canRun);
  EXPECT_TRUE(canRun);
}

TEST_F(XilinxFlow, TimingAnalysisSkipped) {
  auto trace = MakeInterfaced<TFlowStage_Xilinx_Trace>(Driver.Get());
  trace->SetBasePath((Work / "top").string());
  bool canRun = true;
  trace->CanRun(canRun);
  EXPECT_FALSE(canRun);  // no options: no "Skip Timing Analysis"
  rtl::TFlowRunResult result;
  // A skipped stage still reports success, so that a flow can go on past it; the missing call log
  // shows that no tool was started.
  ASSERT_EQ(trace->Run(Runner.Get(), result), classlib::S_OK);
  EXPECT_EQ(result, rtl::eFlowRun_Success);
  EXPECT_FALSE(fs::exists(Work / "fake_calls.log"));
  trace->LoadProjectOptions();
  trace->CanRun(canRun);
  EXPECT_TRUE(canRun);
  // Option values are text, so the flag is the word "true" and not a bool. Loading the options had
  // made the stage runnable, so it is this value that turns it off again.
  trace->Options().FindById("Skip Timing Analysis")->Value = "true";
  trace->CanRun(canRun);
  EXPECT_FALSE(canRun);
  ASSERT_EQ(trace->Run(Runner.Get(), result), classlib::S_OK);
  EXPECT_FALSE(fs::exists(Work / "fake_calls.log"));
}

TEST_F(XilinxFlow, ObsoleteFamiliesAfterISE101) {
  Driver->Texts["GetFamilyName"] = "Virtex2";
  // The UTF-8 bullet and a blank take four bytes, so a padded device line is 24 bytes long for its
  // 22 characters.
  const std::string bullet = "\xE2\x80\xA2 ";
  // 22 characters wide (the bullet is one character of three bytes); the output panel keeps the blanks
  // that the message panel's parameter texts trim
  const std::vector<std::string> want = {
      "Device Obsolescence",
      "The following devices are not supported in the latest version of Xilinx ISE:",
      bullet + "Virtex              ",
      bullet + "Virtex-E            ",
      bullet + "Virtex-II           ",
      bullet + "Virtex-II Pro       ",
      bullet + "Spartan-II          ",
      bullet + "Spartan-IIE         ",
      bullet + "9500XV              ",
      "ISE Design Suite 10.1 SP3 is available for download to support these removed devices. "};
  for (bool installed : {true, false}) {
    // Only the messages are cleared between the two rounds. The output lines pile up, which is why
    // they are compared from the end, while the message count can be compared exactly.
    Workspace->Messages().ClearMessages();
    if (installed)
      InstallISE("11.1");
    else
      unsetenv("XILINX");  // no installation counts as a newer one
    auto build = MakeInterfaced<TFlowStage_Xilinx_Build>(Driver.Get());
    build->SetBasePath((Work / "top").string());
    rtl::TFlowRunResult result;
    // The refusal arrives in the run result; the call itself still returns S_OK. It comes before
    // ngdbuild is started, as the missing log confirms.
    ASSERT_EQ(build->Run(Runner.Get(), result), classlib::S_OK);
    EXPECT_EQ(result, rtl::eFlowRun_Failure);
    const std::vector<std::string>& lines = Workspace->OutputLines();
    ASSERT_GE(lines.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(want.size()), lines.end()), want);
    std::vector<std::string> messages = Messages();
    EXPECT_EQ(messages.size(), want.size());
    EXPECT_EQ(messages.back(), "ProcessFlowError: " + classlib::Trim(want.back()));
    EXPECT_FALSE(fs::exists(Work / "fake_calls.log"));
  }
  // at 10.1 the family is still supported
  setenv("XILINX", DataPath("fpga/xilinx").c_str(), 1);
  Script("ngdbuild", "create top.ngd\n");
  auto build = MakeInterfaced<TFlowStage_Xilinx_Build>(Driver.Get());
  build->SetBasePath((Work / "top").string());
  rtl::TFlowRunResult result;
  ASSERT_EQ(build->Run(Runner.Get(), result), classlib::S_OK);
  EXPECT_EQ(result, rtl::eFlowRun_Success);
}

// One stage object is asked again after each change of installation, so the device name and the
// options file name must be worked out at each call and not kept from the first.
TEST_F(XilinxFlow, DeviceNamesAndTheJedecOptionsByToolVersion) {
  auto jedec = MakeInterfaced<TFlowStage_Xilinx_MakeJedec>(Driver.Get());
  EXPECT_EQ(jedec->FPGADeviceName(), "xc3s200-ft256-4");  // 10.1: package before speed grade
  EXPECT_EQ(jedec->CPLDDeviceName(), "xc3s200-4-ft256");
  EXPECT_EQ(jedec->DefaultOptionsFileName(), "DefaultOptions_Xilinx_Jedec.xml");
  // System is the scratch copy made in SetUp, so the shipped data stays as it is.
  WriteText(System / "XilinxVersions.Txt", "9.2i\n");
  fs::path old = Dir / "ise92";
  fs::create_directories(old / "bin/nt64");
  WriteText(old / "fileset.txt", "ISE tools version=9.2i\n");
  fs::create_symlink(DataPath("fpga/fake_tool"), old / "bin/nt64/ngdbuild");
  setenv("XILINX", old.c_str(), 1);
  // With 9.2i the speed grade comes first and runs into the package without a dash: "4" and
  // "ft256" give "4ft256".
  EXPECT_EQ(jedec->FPGADeviceName(), "xc3s200-4ft256");
  EXPECT_EQ(jedec->DefaultOptionsFileName(), "DefaultOptions_Xilinx_Jedec.xml");
  WriteText(System / "XilinxVersions.Txt", "11.1\n");
  InstallISE("11.1");
  EXPECT_EQ(jedec->FPGADeviceName(), "xc3s200-ft256-4");
  EXPECT_EQ(jedec->DefaultOptionsFileName(), "DefaultOptions_Xilinx_Jedec_ISE111.xml");
  // the two option files give hprep6 different arguments
  jedec->SetBasePath((Work / "top").string());
  // Loaded only now, with 11.1 in place, so that the options come from the ISE111 file. The 10.1
  // options lead to "-s IEEE1149 -i top" in the CPLD flow test.
  jedec->LoadProjectOptions();
  EXPECT_EQ(jedec->Parameters(), "-s IEEE1532 -n FFFFFFFF -i top");
  auto noDriver = MakeInterfaced<TFlowStage_Xilinx_MakeJedec>(nullptr);
  // Without a driver the name is empty, not a row of bare dashes.
  EXPECT_EQ(noDriver->FPGADeviceName(), "");
  EXPECT_EQ(noDriver->CPLDDeviceName(), "");
}

TEST_F(XilinxFlow, ReplaceLineWithAndWithoutProjectAndDriver) {
  // The blanks at both ends must be gone from the result, and the lower-case .replacedevicename
  // must be replaced like the others, so macros match in any case.
  const char* line =
      "  .ReplaceTemporaryDirectory|.replacedevicename|.ReplaceDeviceBasename|.ReplaceCPLDDeviceName|"
      ".ReplaceInputFile|.ReplaceOutputFile|.ReplaceBaseName|.ReplaceConstraintParameters|.ReplaceUserID|"
      ".ReplaceProjectName  ";
  fs::create_directories(Work / "Mixed Case");
  std::string base = (Work / "Mixed Case" / "Top").string();
  auto par = MakeInterfaced<TFlowStage_Xilinx_PlaceAndRoute>(Driver.Get());
  par->SetBasePath(base);
  // without a project the user ID is all ones and the project name stays a macro; case is kept
  std::string folder = (Work / "Mixed Case/").string();
  // The two macros that give a full path come back in quotes, which the blank in "Mixed Case"
  // makes necessary; the input and output files are bare names, relative to the working folder.
  EXPECT_EQ(par->ReplaceLine(line), "\"" + folder + "_ngo\"|xc3s200-ft256-4|xc3s200|xc3s200-4-ft256|Top_map.ncd|Top.ncd|Top|\"" +
                                        folder + "Top_map.pcf\"|FFFFFFFF|.ReplaceProjectName");
  auto project = AddProject("Board.QPrj");
  par->ProjectChanged(project->FullPath());
  std::string want = "\"" + folder + "_ngo\"|xc3s200-ft256-4|xc3s200|xc3s200-4-ft256|Top_map.ncd|Top.ncd|Top|\"" + folder +
                     "Top_map.pcf\"|$0x1234ABCD|Board";
  EXPECT_EQ(par->ReplaceLine(line), want);
  auto bare = MakeInterfaced<TFlowStage_Xilinx_Map>(nullptr);
  // With neither driver nor base path, the folder macro leaves an empty pair of quotes and the
  // device names leave nothing.
  EXPECT_EQ(bare->ReplaceLine(".ReplaceTemporaryDirectory .ReplaceDeviceName|.ReplaceCPLDDeviceName|"), "\"\" ||");
}

TEST_F(XilinxFlow, IgnoredLinesAndFamilyNames) {
  auto map = MakeInterfaced<TFlowStage_Xilinx_Map>(Driver.Get());
  EXPECT_TRUE(map->ShouldIgnoreLine("WARNING:par:288 - unused"));
  EXPECT_TRUE(map->ShouldIgnoreLine("WARNING:PhysDesignRules:367 - loadless"));
  EXPECT_TRUE(map->ShouldIgnoreLine("WARNING:PhysDesignRules:812 - x"));
  // 367 and 812 are ignored but 368 is not, so the message number counts and not just the
  // PhysDesignRules prefix.
  EXPECT_FALSE(map->ShouldIgnoreLine("WARNING:PhysDesignRules:368 - x"));
  EXPECT_EQ(GetInternalXilinxFamilyName("coolrunnerxpla3"), "XPLA3");
  EXPECT_EQ(GetInternalXilinxFamilyName("CoolRunner2"), "XBR");
  EXPECT_EQ(GetInternalXilinxFamilyName("Spartan3"), "Spartan3");
  // Pins the enumerators' values at compile time: inserting or reordering a family before one of
  // them breaks the build.
  static_assert(eDeviceFamily_XC9500XV == 39 && eDeviceFamily_Spartan2 == 43 && eDeviceFamily_Virtex2P == 58);
}

// Every tool gets each file name as one argument exactly as it is, whatever the folder and the name hold;
// the output panel shows each command line so that a shell reads the same arguments back.
TEST_F(XilinxFlow, OddFileNamesReachEveryToolAsTheyAre) {
  const std::string n = fpgatest::cOddName;
  const fs::path folder = Work / fpgatest::cOddFolder;
  const std::string f = folder.string();
  fs::create_directories(folder);
  auto project = MakeInterfaced<fpgatest::TUserProject>((folder / "board.QPrj").string(), host::TProjectFile{});
  project->UserID = fpgatest::cOddValue;
  Workspace->AddProject(project);
  // Its presence is what adds "-uc" and the .ucf path to the ngdbuild call; the plain flow test
  // has no such file and no such argument.
  WriteText(folder / (n + "_BUILD.ucf"), "NET clk LOC = P1;\n");  // merged into the constraints ngdbuild gets
  // The fixture's Script writes to Work, but these tools run in the odd folder and follow the
  // scripts there.
  auto script = [&](const std::string& Tool, const std::string& Text) {
    WriteText(folder / ("fake_script_" + Tool + ".txt"), Text);
  };
  auto flow = MakeInterfaced<TProcessFlow_XilinxFPGA>(Driver.Get());
  flow->SetBasePath((folder / n).string());
  flow->ProjectChanged(project->FullPath());
  script("ngdbuild", "create " + n + ".ngd\n");
  script("map", "create " + n + "_map.ncd\n");
  script("par", "create " + n + ".ncd\n");
  script("trce", "create " + n + ".twr\n");
  script("bitgen", "create " + n + ".bit\ncreate " + n + "_cclk.bit\n");
  rtl::TFlowRunResult result;
  ASSERT_EQ(flow->RunAll(Runner.Get(), result), classlib::S_OK) << classlib::TakeErrorInfoMessage();
  EXPECT_EQ(result, rtl::eFlowRun_Success);
  const std::string at = "@" + f;
  // The part both bitgen calls share, ending in "-g" so that the tail starts with the clock
  // setting. The user ID holds a blank and quotes, yet must stay one argument.
  const std::vector<std::string> bitgen = {"bitgen", "-intstyle", "silent", "-w", "-b", "-g",
                                            "UserID:" + fpgatest::cOddValue, "-g"};
  // Takes the head by value, so the shared bitgen list is unchanged when it is used the second
  // time.
  auto with = [](std::vector<std::string> Head, std::initializer_list<std::string> Tail) {
    Head.insert(Head.end(), Tail);
    return Head;
  };
  const std::vector<std::vector<std::string>> calls = {
      {"ngdbuild", "-intstyle", "silent", "-dd", f + "/_ngo", "-uc", f + "/" + n + ".ucf", "-p", "xc3s200-ft256-4",
       "-nt", "timestamp", n + ".edf", n + ".ngd", at},
      {"map", "-intstyle", "silent", "-p", "xc3s200-ft256-4", "-cm", "area", "-o", n + "_map.ncd", n + ".ngd",
       n + "_map.pcf", at},
      {"par", "-w", "-intstyle", "silent", "-ol", "std", n + "_map.ncd", n + ".ncd", f + "/" + n + "_map.pcf", at},
      {"trce", "-intstyle", "silent", "-v", "3", n + ".ncd", "-o", n + ".TWR", f + "/" + n + "_map.pcf", at},
      with(bitgen, {"StartUpClk:JTAGClk", "-g", "DONE_cycle:4", n + ".NCD", n + ".bit", at}),
      with(bitgen, {"StartUpClk:cclk", "-g", "DONE_cycle:4", n + ".NCD", n + "_cclk.bit", at}),
  };
  // Compares argument by argument. The joined text of CallLines would not show whether a blank
  // lies inside an argument or between two.
  EXPECT_EQ(fpgatest::CallArguments(folder), calls);
  // ExpectShownAsRun accepts fewer shown lines than runs, so the count is checked on its own;
  // otherwise a command line missing at the end would go unnoticed.
  EXPECT_EQ(ShownParameters().size(), calls.size());
  fpgatest::ExpectShownAsRun(ShownParameters(), calls);

  // The CPLD flow's tools, the version 11.1 JEDEC options with the user ID among them.
  InstallISE("11.1");
  for (const char* tool : {"cpldfit", "impact"})
    fs::create_symlink(fpgatest::DataPath("fpga/fake_tool"), Dir / "ise11.1/bin/nt64" / tool);
  Driver->Texts = {{"GetBaseName", "xc2c64a"}, {"GetPackageId", "vq44"}, {"GetSpeedGradeId", "7"},
                   {"GetFamilyName", "CoolRunner2"}};
  // Log and output panel start afresh, or the six calls of the FPGA flow would stand before the
  // CPLD ones in both comparisons.
  fs::remove(folder / "fake_calls.log");
  Workspace->DM_ClearOutputLines();
  auto cpld = MakeInterfaced<TProcessFlow_XilinxCPLD>(Driver.Get());
  cpld->SetBasePath((folder / n).string());
  cpld->ProjectChanged(project->FullPath());
  // Ngdbuild needs no new script: the one written for the FPGA flow is still in the folder and
  // creates the same .ngd file.
  script("cpldfit", "create " + n + ".vm6\n");
  script("hprep6", "create " + n + ".jed\n");
  script("impact", "create " + n + ".svf\n");
  ASSERT_EQ(cpld->RunAll(Runner.Get(), result), classlib::S_OK) << classlib::TakeErrorInfoMessage();
  EXPECT_EQ(result, rtl::eFlowRun_Success);
  // The two device name forms meet in one flow: ngdbuild gets the package before the speed grade,
  // cpldfit the speed grade before the package.
  const std::vector<std::vector<std::string>> cpldCalls = {
      {"ngdbuild", "-intstyle", "silent", "-dd", f + "/_ngo", "-uc", f + "/" + n + ".ucf", "-p", "xc2c64a-vq44-7",
       "-nt", "timestamp", n + ".edf", n + ".ngd", at},
      {"cpldfit", "-intstyle", "silent", "-p", "xc2c64a-7-vq44", "-optimize", "speed", "-terminate", "keeper",
       n + ".NGD", at},
      {"hprep6", "-s", "IEEE1532", "-n", fpgatest::cOddValue, "-i", n, at},
      {"impact", "-batch", n + "_svf.cmd", at},
  };
  EXPECT_EQ(fpgatest::CallArguments(folder), cpldCalls);
  EXPECT_EQ(ShownParameters().size(), cpldCalls.size());
  fpgatest::ExpectShownAsRun(ShownParameters(), cpldCalls);
}

TEST_F(XilinxFlow, CPLDFlowAndTheSerialVectorStages) {
  Driver->Texts = {{"GetBaseName", "xc2c64a"}, {"GetPackageId", "vq44"}, {"GetSpeedGradeId", "7"},
                   {"GetFamilyName", "CoolRunner2"}};
  auto flow = Make<TProcessFlow_XilinxCPLD>();
  Script("ngdbuild", "create top.ngd\n");
  Script("cpldfit", "create top.vm6\n");
  Script("hprep6", "create top.jed\n");
  Script("impact", "create top.svf\n");
  rtl::TFlowRunResult result;
  ASSERT_EQ(flow->RunAll(Runner.Get(), result), classlib::S_OK) << classlib::TakeErrorInfoMessage();
  EXPECT_EQ(result, rtl::eFlowRun_Success);
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "ngdbuild -intstyle silent -dd W/_ngo -p xc2c64a-vq44-7 -nt timestamp top.EDF top.ngd @W",
                         "cpldfit -intstyle silent -p xc2c64a-7-vq44 -optimize speed -terminate keeper top.NGD @W",
                         "hprep6 -s IEEE1149 -i top @W",
                         "impact -batch top_svf.cmd @W",
                     }));
  // Impact gets its work through this generated file, named in its -batch argument, so the
  // contents are checked down to the CR LF line ends.
  EXPECT_EQ(fpgatest::ReadText(Work / "top_svf.cmd"),
            "setMode -bs\r\nsetCable -port svf -file \"top.SVF\"\r\naddDevice -p 1 -file \"top.JED\"\r\n"
            "program -e -v -p 1\r\nquit\r\n");
  classlib::TStringList npl;
  npl.LoadFromFile((Work / "top.npl").string());
  // Index 3 is the fourth line, the family. CoolRunner2 is written under its internal name XBR,
  // unlike Spartan3, which passes through.
  EXPECT_EQ(npl[3], "DEVFAM XBR");

  auto mcs = TFlowStage_Xilinx_McsToSVF::CreateWithOptions(Driver.Get());
  mcs->SetBasePath((Work / "top").string());
  EXPECT_EQ(mcs->InputFile(), (Work / "top.mcs").string());
  // The name is stored with its macro unexpanded, even after the base path has been set.
  EXPECT_EQ(mcs->Options().CommandFileName, ".ReplaceBaseName_mcs2svf.cmd");
  auto erase = TFlowStage_Xilinx_MakeEraseSVF::CreateWithOptions(Driver.Get());
  erase->SetBasePath((Work / "top").string());
  EXPECT_EQ(erase->InputFile(), (Work / "top.xyz").string());
  // A stage made directly has no options; CreateWithOptions is the way to get one that has them
  // loaded.
  EXPECT_EQ(MakeInterfaced<TFlowStage_Xilinx_MakeEraseSVF>(Driver.Get())->Options().Count(), 0);
}

}  // namespace
