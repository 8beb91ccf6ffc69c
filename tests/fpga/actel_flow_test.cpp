// The Actel flows over the fake designer (which sources the generated Tcl) and datgen: the tools in order,
// the scripts, marker files, summaries, the refused folder with a blank, a failing tool with an output, the
// EDIF updater, the boot memory of a Wishbone processor core, the STAPL rewrite of both families, the data
// file and the template macros.

#include "fpga/actel_fpga.h"

#include <gtest/gtest.h>

#include "classlib/file_sysutils.h"
#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "rtl/device_routines.h"
#include "rtl/folders.h"
#include "vendor_test_support.h"

namespace {

using namespace fpga;
using classlib::HRESULT;
using classlib::IPtr;
using classlib::MakeInterfaced;
using fpgatest::DataPath;
using fpgatest::ReadText;
using fpgatest::WriteText;
namespace fs = std::filesystem;

// A workbench with one port whose soft devices hold the given cores (designator, library reference).
class TCoreWorkbench : public classlib::TInterfacedObject,
                       public rtl::IOrlixWorkbench,
                       public rtl::IOrlixPort {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IOrlixWorkbench)
 public:
  // One object is both the device link and the core behind it: GetOrlixCore hands back the same
  // instance, so a walk over the soft devices reaches designator and library reference without a
  // second fake. Device, project and configuration answer S_OK with nothing in them.
  struct TCore : classlib::TInterfacedObject, rtl::IOrlixCore, rtl::IDeviceLink {
    QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IOrlixCore)
    std::string Designator, Reference;
    // The comma operator does the assignment first and then yields S_OK, so the out parameter is
    // filled before the method returns. The other getters of this fake use the same form.
    HRESULT GetComponentDesignator(std::string& R) override { return R = Designator, classlib::S_OK; }
    HRESULT GetLibraryReference(std::string& R) override { return R = Reference, classlib::S_OK; }
    HRESULT GetOrlixDevice(IPtr<rtl::IOrlixDevice>& R) override { return R = nullptr, classlib::S_OK; }
    HRESULT GetProject(IPtr<rtl::IProject>& R) override { return R = nullptr, classlib::S_OK; }
    HRESULT GetConfiguration(std::string& R) override { return R.clear(), classlib::S_OK; }
    HRESULT GetOrlixCore(IPtr<rtl::IOrlixCore>& R) override { return R = this, classlib::S_OK; }
  };
  std::vector<IPtr<TCore>> Cores;
  // Cores keep the order in which they are added, and GetSoftDevice serves them by that index.
  // BootMemoryNamesFromAWishboneCore relies on the order to tell which of two matching cores is
  // taken.
  void Add(const std::string& Designator, const std::string& Reference) {
    auto core = MakeInterfaced<TCore>();
    core->Designator = Designator;
    core->Reference = Reference;
    Cores.push_back(core);
  }
  HRESULT GetOrlixPortCount(int32_t& R) override { return R = 1, classlib::S_OK; }
  HRESULT ProcessFlowRunner(IPtr<rtl::IProcessFlowRunner>& R) override { return R = nullptr, classlib::S_OK; }
  // The index is ignored because GetOrlixPortCount reports a single port. The workbench is its own
  // port, which is why the soft device methods below sit on the same class.
  HRESULT GetOrlixPort(int32_t, IPtr<rtl::IOrlixPort>& R) override { return R = this, classlib::S_OK; }
  HRESULT GetSoftDeviceCount(int32_t& R) override { return R = static_cast<int32_t>(Cores.size()), classlib::S_OK; }
  HRESULT GetSoftDevice(int32_t I, IPtr<rtl::IDeviceLink>& R) override {
    R = static_cast<rtl::IDeviceLink*>(Cores[static_cast<size_t>(I)].Get());
    return classlib::S_OK;
  }
};

// Gives each test a ProASIC3 device, a designer installation found through a registry file, and a
// workbench without cores. Tests bend it by changing Driver->Texts, Families or Workbench->Cores,
// mostly before the stage under test reads them.
class ActelFlow : public fpgatest::VendorFlowTest {
 protected:
  void SetUp() override {
    VendorFlowTest::SetUp();
    // the designer installation as the registry names it
    setenv("QUILLMARK_REGISTRY", (Dir / "registry").c_str(), 1);
    fs::create_directories(Dir / "registry");
    // The registry is an ini file named after its root key, with one section per key. "Designer
    // Path" stands under the version key 8.5, and the flow appends "/bin/designer" to it, as the
    // first test checks.
    WriteText(Dir / "registry/HKEY_LOCAL_MACHINE.ini",
              "[Software\\Actel\\Libero]\n[Software\\Actel\\Libero\\8.5]\nDesigner Path=" + DataPath("fpga/actel") +
                  "\n");
    Driver->Texts = {{"GetBaseName", "A3P250"}, {"GetPackageName", "PQ208"}, {"GetSpeedGradeId", "STD"},
                     {"GetFamilyName", "ProASIC3"}};
    // The driver says "ProASIC3" but the family is filed under the upper-case "PROASIC3".
    // DesignerFamilyName is the text that reaches the Tcl script; without this entry the stages
    // fall back to "PA", as ReplaceLineAndDesignStates shows.
    auto family = MakeInterfaced<fpgatest::TKeyFamily>();
    family->Strings = {{"DesignerFamilyName", "ProASIC3"}};
    Families["PROASIC3"] = family;
    // The lambda reads Workbench when it is called, so cores added or cleared later in a test are
    // seen. It captures the fixture, so TearDown has to replace it before the fixture goes away.
    SetWorkbenchSource([this] { return IPtr<rtl::IOrlixWorkbench>(Workbench.Get()); });
    // The loaded library is state that outlives a fixture. Dropping it here and again in TearDown
    // lets TheEDIFUpdater start with nothing loaded, whatever ran before it.
    UnloadPennick();
  }
  void TearDown() override {
    UnloadPennick();
    SetWorkbenchSource(nullptr);
    unsetenv("QUILLMARK_REGISTRY");
    VendorFlowTest::TearDown();
  }
  // Builds a flow over the fake driver. Base is the path of the design without an extension; the
  // stages derive their file names from it. The empty project name means that no project supplies
  // documents or options.
  template <class T>
  IPtr<T> Make(const std::string& Base) {
    auto flow = MakeInterfaced<T>(Driver.Get());
    flow->SetBasePath(Base);
    flow->ProjectChanged("");
    return flow;
  }
  std::vector<std::string> TclLog() { return fpgatest::TclLog(Work); }
  // The designer makes every stage's file on each run; each stage looks only at its own.
  void ScriptDesigner() {
    // The compile and timing reports are copied from data files because their rows are parsed for
    // the summary, and the STAPL file because it gets rewritten. The fit report only has to exist,
    // so an empty one will do.
    Script("designer", "create top.ADB\ncopy " + DataPath("fpga/reports/actel_compile.map.rpt") +
                           " top.MAP.RPT\ncreate top.FIT.RPT\ncopy " + DataPath("fpga/reports/actel_domain.timing.rpt") +
                           " top.timing.RPT\ncopy " + DataPath("fpga/actel_top.stp") + " top.STP\n");
    Script("datgen", "create top.dat\n");
  }
  IPtr<fpgatest::TTextDriver> Driver = MakeInterfaced<fpgatest::TTextDriver>();
  IPtr<fpgatest::TSummaryRunner> Runner = MakeInterfaced<fpgatest::TSummaryRunner>();
  IPtr<TCoreWorkbench> Workbench = MakeInterfaced<TCoreWorkbench>();
};

TEST_F(ActelFlow, FPGAFlowRunsDesignerForEveryStageThenDatgen) {
  auto flow = Make<TProcessFlow_ACTELFPGA>((Work / "top").string());
  EXPECT_EQ(flow->DesignerPath, DataPath("fpga/actel") + "/bin/designer");
  ScriptDesigner();
  rtl::TFlowRunResult result;
  ASSERT_EQ(flow->RunAll(Runner.Get(), result), classlib::S_OK) << classlib::TakeErrorInfoMessage();
  EXPECT_EQ(result, rtl::eFlowRun_Success);
  // The stages share one script name, so the five designer calls look alike and only the Tcl log
  // tells them apart. "@W" is the folder the tool ran in, shortened to W for the work folder.
  std::vector<std::string> calls(5, "designer SCRIPT:top_create_design.tcl @W");
  calls.push_back("datgen top.STP @W");
  EXPECT_EQ(Calls(), calls);
  // Each entry is one Tcl command with its words joined by "|". The stages can be read off the
  // database: the first saves top.ADB, the next two open and save it, and the timing and STAPL
  // stages open it and close it unsaved.
  EXPECT_EQ(TclLog(), (std::vector<std::string>{
                          "new_design|-name|top|-family|ProASIC3|-path|.",
                          "set_device|-die|A3P250|-package|PQ208|-speed|STD",
                          "import_source|-format|edif|-edif_flavor|GENERIC|top.EDF",
                          "set_device|-iostd|LVTTL",
                          "save_design|top.ADB",
                          "open_design|top.ADB",
                          "compile|-combine_register|0",
                          "report|-type|status|top.MAP.RPT",
                          "save_design|top.ADB",
                          "open_design|top.ADB",
                          "layout|-timing_driven",
                          "backannotate|-name|top|-format|SDF",
                          "save_design|top.ADB",
                          "open_design|top.ADB",
                          "report|-max_paths|5",
                          "report|-type|timing|top.timing.RPT",
                          "close_design",
                          "open_design|top.ADB",
                          "export|-format|stp|-signature|FFFF|top.STP",
                          "close_design",
                      }));
  // a marker per stage, five lines each
  for (const char* marker : {"create_design", "map_design", "fit_design", "create_timing", "create_stapl"}) {
    classlib::TStringList lines;
    lines.LoadFromFile((Work / ("top_" + std::string(marker) + ".out")).string());
    // A fatal check, since the lines below index up to 4 and a shorter marker would be read past
    // its end.
    ASSERT_EQ(lines.Count(), 5) << marker;
    EXPECT_EQ(lines[0], std::string(57, '*'));
    EXPECT_EQ(lines[1], "*");
    EXPECT_EQ(lines[2].size(), 8u) << lines[2];  // hh:nn:ss
    EXPECT_EQ(lines[3], "*");
    EXPECT_EQ(lines[4], std::string(57, '*'));
  }
  // the compile report's rows, then the clock domains (the family has a designer name of its own)
  EXPECT_EQ(Runner->Lines, (std::vector<std::string>{
                               "Device Resources - Usage Summary|CORE|  120 /  13824   (0.87%)|top.MAP.RPT",
                               "Device Resources - Usage Summary|IO (W/ clocks)|   20 /    147   (13.61%)|top.MAP.RPT",
                               "Device Resources - Usage Summary|GLOBAL (Chip+Quadrant)|    1 /     18   (5.56%)|top.MAP.RPT",
                               "Device Resources - Usage Summary|RAM/FIFO|    0 /     24   (0.00%)|top.MAP.RPT",
                               "Design Statistics - Timing Summary|clk (Constraint = 50.000 MHz)|100.000 MHz|top.timing.RPT",
                               "Design Statistics - Timing Summary|clk2 (Constraint = N/A MHz)|75.500 MHz|top.timing.RPT",
                           }));
  // the STAPL file itself: its 9-character CRC line zeroed
  EXPECT_EQ(ReadText(Work / "top.STP"),
            "NOTE \"CREATOR\" \"Designer\";\r\nINTEGER freq = 10;\r\nBOOLEAN USE_RCK=0;\r\n"
            "PROCEDURE INITIALIZE USES DO_X;\r\nCRC 0000;\r\n CRC 1A2B;\r\nENDDATA;\r\n");
  EXPECT_EQ(Messages().back(), "ProcessFlowInfo: DatGen - Completed Successfully on top.STP");
}

// designer gets its script and datgen the STAPL file as one argument each, exactly as named, and the Tcl
// script gets the names as literal words, whatever the folder and the name hold (no blank in the folder:
// the tools refuse one there).
TEST_F(ActelFlow, OddFileNamesReachEveryToolAsTheyAre) {
  const std::string n = fpgatest::cOddName;
  const fs::path folder = Work / fpgatest::cOddFolderWithoutBlank;
  const std::string at = "@" + folder.string();
  fs::create_directories(folder);
  // The fake tool looks for its script in the folder it runs in. Here that is the odd folder and
  // not Work, so both script files are written there by hand.
  WriteText(folder / "fake_script_designer.txt", "create " + n + ".ADB\ncreate " + n + ".MAP.RPT\ncreate " + n +
                                                     ".FIT.RPT\ncreate " + n + ".timing.RPT\ncreate " + n + ".STP\n");
  WriteText(folder / "fake_script_datgen.txt", "create " + n + ".dat\n");
  auto flow = Make<TProcessFlow_ACTELFPGA>((folder / n).string());
  rtl::TFlowRunResult result;
  ASSERT_EQ(flow->RunAll(Runner.Get(), result), classlib::S_OK) << classlib::TakeErrorInfoMessage();
  EXPECT_EQ(result, rtl::eFlowRun_Success) << fpgatest::ReadText(folder / (n + "_create_design.tcl"));
  // CallArguments keeps the arguments apart where Calls joins them into one text. A name that was
  // split at a blank or altered by quoting would therefore show up as a different list.
  std::vector<std::vector<std::string>> calls(5, {"designer", "SCRIPT:" + n + "_create_design.tcl", at});
  calls.push_back({"datgen", n + ".STP", at});
  EXPECT_EQ(fpgatest::CallArguments(folder), calls);
  EXPECT_EQ(ShownParameters().size(), 5u);  // datgen shows none
  fpgatest::ExpectShownAsRun(ShownParameters(), calls);
  std::vector<std::string> tcl = fpgatest::TclLog(folder);
  // Two commands stand for the rest: a name that Tcl had substituted or split would not come back
  // from the log as this one word.
  for (const std::string& line : std::vector<std::string>{"save_design|" + n + ".ADB", "open_design|" + n + ".ADB"})
    EXPECT_NE(std::find(tcl.begin(), tcl.end(), line), tcl.end()) << line;
}

TEST_F(ActelFlow, ABlankInTheFolderFailsEveryStageBeforeTheTool) {
  fs::create_directories(Work / "my design");
  auto flow = Make<TProcessFlow_ACTELFPGA>((Work / "my design" / "top").string());
  ScriptDesigner();
  std::string want = "ProcessFlowError: ERROR: ACTEL vendor tools don't allow spaces in the project path. Please "
                     "move your project to a directory that doesn't contain spaces. The current directory is [" +
                     (Work / "my design/").string() + "]";
  // The stages are run one at a time so that each must refuse the folder by itself, with no help
  // from an earlier failure ending the flow.
  for (int i = 0; i < 5; ++i) {
    // Cleared per stage, so the message checked after the loop can only come from the last one.
    Workspace->Messages().ClearMessages();
    rtl::TFlowRunResult result;
    auto stage = Child<TFlowStage_ACTEL_VendorProcess>(flow.Get(), i);
    // Run reports S_OK although the stage fails: the refusal is carried by result and by the
    // message, not by the HRESULT.
    ASSERT_EQ(stage->Run(Runner.Get(), result), classlib::S_OK) << i;
    EXPECT_EQ(result, rtl::eFlowRun_Failure) << i;
  }
  EXPECT_EQ(Messages().back(), want);
  // The fake tool logs its calls in the folder it runs in. Looking in both folders shows that it
  // was not started from either.
  EXPECT_FALSE(fs::exists(Work / "fake_calls.log"));
  EXPECT_FALSE(fs::exists(Work / "my design" / "fake_calls.log"));
}

TEST_F(ActelFlow, AToolThatFailsWithAnOutputWritesNoMarker) {
  auto translate = MakeInterfaced<TFlowStage_ACTEL_TranslateDesign>(Driver.Get(), DataPath("fpga/actel/bin/designer"), ".ADB");
  translate->SetBasePath((Work / "top").string());
  translate->LoadProjectOptions();
  // A marker from an earlier run must not pass for a new one. The run moves it aside as
  // top_create_design.~.out, so the old text is still there while the expected name stays free
  // after the failure.
  WriteText(Work / "top_create_design.out", "old marker");
  // The database is created and the tool still exits with 1. The existence of the output is thus
  // not enough for success; the exit code counts as well.
  Script("designer", "create top.ADB\nexit 1\n");
  rtl::TFlowRunResult result;
  ASSERT_EQ(translate->Run(Runner.Get(), result), classlib::S_OK);
  EXPECT_EQ(result, rtl::eFlowRun_Failure);
  EXPECT_FALSE(fs::exists(Work / "top_create_design.out"));
  EXPECT_EQ(ReadText(Work / "top_create_design.~.out"), "old marker");
  EXPECT_EQ(Messages().back(), "ProcessFlowError: designer - Failed To Generate File : top_create_design.out");
  // a Tcl error in the script is the tool's exit 1
  translate->Options().CommandHead += "\nno_such_command";
  Script("designer", "create top.ADB\n");
  ASSERT_EQ(translate->Run(Runner.Get(), result), classlib::S_OK);
  EXPECT_EQ(result, rtl::eFlowRun_Failure);
}

TEST_F(ActelFlow, TheEDIFUpdater) {
  // PostProcess is called directly and designer is not run, so the path to it can stay empty.
  auto map = MakeInterfaced<TFlowStage_ACTEL_MapDesign>(Driver.Get(), "", ".MAP.RPT");
  map->SetBasePath((Work / "top").string());
  WriteText(Work / "top_EDIFFiles.txt", "a.edf\nsub/b.edf\n");
  EXPECT_FALSE(LoadPennick());  // not in the System folder
  EXPECT_FALSE(map->PostProcess());
  fs::copy_file(QUILL_PENNICK_PATH, System / "Pennick.so");
  EXPECT_TRUE(map->PostProcess());
  // The library is handed the folder with its closing slash, the lines of top_EDIFFiles.txt joined
  // by commas, and the name of the merged file. The log holds one line for one call.
  EXPECT_EQ(ReadText(Work / "pennick_calls.log"), Work.string() + "/|a.edf,sub/b.edf|top.EDF\n");
  // an empty list: not called
  WriteText(Work / "top_EDIFFiles.txt", "");
  EXPECT_FALSE(map->PostProcess());
  // The log still has its single line, which proves that the library was not called again; the
  // false above could also have come from a call that failed.
  EXPECT_EQ(ReadText(Work / "pennick_calls.log"), Work.string() + "/|a.edf,sub/b.edf|top.EDF\n");
}

TEST_F(ActelFlow, BootMemoryNamesFromAWishboneCore) {
  auto stapl = MakeInterfaced<TFlowStage_ACTEL_CreateSTAPLFile>(Driver.Get(), "", ".STP");
  stapl->SetBasePath((Work / "top").string());
  // The test stands on COREMP7 being listed as a Wishbone processor. Were it missing, the checks
  // below would fail for a reason that has nothing to do with the stage.
  ASSERT_GE(rtl::ProcessorCores_Wishbone32()->IndexOf("COREMP7"), 0);
  // U2 comes first but is no processor and is passed over. U1 is the first match and gives the
  // names; U3 would match too but comes later and must not replace them.
  Workbench->Add("U2", "NOT_A_PROCESSOR");
  Workbench->Add("U1", "COREMP7");
  Workbench->Add("U3", "COREMP7");
  EXPECT_TRUE(stapl->PostProcess());
  EXPECT_EQ(stapl->EfcFileName, "Memory_U1_FB.efc");
  EXPECT_EQ(stapl->NvmInstName, "U1_SubPart_BootMemory/PreloadData/NVM_Inst");
  // InitSvn tells whether the memory file exists in the project folder. It is "false" here and
  // turns "true" once Memory_U1_FB.efc is there, even with no content.
  EXPECT_EQ(stapl->InitSvn, "false");
  WriteText(Work / "Memory_U1_FB.efc", "");
  EXPECT_TRUE(stapl->PostProcess());
  EXPECT_EQ(stapl->InitSvn, "true");
  EXPECT_EQ(stapl->ReplaceLine(".ReplaceInitSvn .ReplaceEfcFileName .ReplaceNvmInstName"),
            "true Memory_U1_FB.efc U1_SubPart_BootMemory/PreloadData/NVM_Inst");
  // without a core now, nothing of the earlier run stays
  Workbench->Cores.clear();
  EXPECT_TRUE(stapl->PostProcess());
  EXPECT_EQ(stapl->InitSvn, "false");
  EXPECT_EQ(stapl->EfcFileName, "");
  EXPECT_EQ(stapl->NvmInstName, "");
  // No workbench at all is a failure, whereas a workbench without processor cores, just above,
  // still succeeds with empty names.
  SetWorkbenchSource([] { return IPtr<rtl::IOrlixWorkbench>(); });
  EXPECT_FALSE(stapl->PostProcess());
}

TEST_F(ActelFlow, ProASICPlusKeepsItsSTAPLFileAndSkipsDatgen) {
  // Two spellings of one family, since the name must be recognised whatever its case.
  for (const char* family : {"ProASICPlus", "proasicplus"}) {
    Driver->Texts["GetFamilyName"] = family;
    auto flow = Make<TProcessFlow_ACTEL_ProASICPlus>((Work / "top").string());
    auto stapl = Child<TFlowStage_ACTEL_CreateSTAPLFile>(flow.Get(), 4);
    fs::copy_file(DataPath("fpga/actel_top.stp"), Work / "top.STP", fs::copy_options::overwrite_existing);
    EXPECT_TRUE(stapl->StagePostProcess());
    EXPECT_EQ(ReadText(Work / "top.STP"), ReadText(DataPath("fpga/actel_top.stp")));
    // The template differs from the kept file: the frequency and RCK lines become macros, four
    // lines with the PREIR, POSTIR, PREDR and POSTDR macros follow the INITIALIZE procedure, and
    // the CRC line reads 0000.
    EXPECT_EQ(ReadText(Work / "STAPLTemplate.txt"),
              "NOTE \"CREATOR\" \"Designer\";\r\n.ReplaceFrequency\r\n.ReplaceUseRCK\r\n"
              "PROCEDURE INITIALIZE USES DO_X;\r\nPREIR .ReplacePREIR;\r\nPOSTIR .ReplacePOSTIR;\r\n"
              "PREDR .ReplacePREDR;\r\nPOSTDR .ReplacePOSTDR;\r\nCRC 0000;\r\n CRC 1A2B;\r\nENDDATA;\r\n");
    // the whole stage: designer runs, datgen does not
    fs::remove(Work / "fake_calls.log");
    Script("designer", "copy " + DataPath("fpga/actel_top.stp") + " top.STP\n");
    auto alone = MakeInterfaced<TFlowStage_ACTEL_CreateSTAPLFile>(Driver.Get(), flow->DesignerPath, ".STP");
    alone->SetBasePath((Work / "top").string());
    alone->ProjectChanged("");
    rtl::TFlowRunResult result;
    ASSERT_EQ(alone->Run(Runner.Get(), result), classlib::S_OK);
    EXPECT_EQ(result, rtl::eFlowRun_Success);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"designer SCRIPT:top_create_design.tcl @W"}));
    // the fit stage's tool writes its output under the "-am" name
    auto fit = Child<TFlowStage_ACTEL_FitDesign>(flow.Get(), 2);
    EXPECT_EQ(fit->ACTELOutputFile(), (Work / "top-am.SDF").string());
    EXPECT_EQ(Child<TFlowStage_ACTEL_TranslateDesign>(flow.Get(), 0)->ConstraintsExt, ".GCF");
  }
  // datgen without its data file fails the stage
  Driver->Texts["GetFamilyName"] = "ProASIC3";
  auto stapl = MakeInterfaced<TFlowStage_ACTEL_CreateSTAPLFile>(Driver.Get(), DataPath("fpga/actel/bin/designer"), ".STP");
  stapl->SetBasePath((Work / "top").string());
  // The older data file must not be taken for the result of this run. It is moved to top.~dat, a
  // different pattern from the ".~.out" used for markers.
  WriteText(Work / "top.dat", "older");
  Script("designer", "copy " + DataPath("fpga/actel_top.stp") + " top.STP\n");
  // designer delivers its STAPL file and datgen ends without an error, so the missing top.dat is
  // the only thing that can fail the stage.
  Script("datgen", "print no data\n");
  rtl::TFlowRunResult result;
  ASSERT_EQ(stapl->Run(Runner.Get(), result), classlib::S_OK);
  EXPECT_EQ(result, rtl::eFlowRun_Failure);
  EXPECT_EQ(Messages().back(), "ProcessFlowInfo: DatGen - Failed To Generate File : top.dat");
  EXPECT_EQ(ReadText(Work / "top.~dat"), "older");
}

TEST_F(ActelFlow, ReplaceLineAndDesignStates) {
  const char* line =
      " .ReplaceProjectName|.ReplaceFamilyName|.ReplaceDieName|.ReplacePackageName|.ReplaceSpeedName|"
      ".ReplaceOutputExtension|.ReplaceACTELDesignerDBExt|.ReplaceSetupDesignState|.ReplaceDeviceSelectionState|"
      ".ReplaceTCLScriptName|.ReplaceInputExtension|.ReplaceNetImportedState|.ReplaceDesignCompiledState|"
      ".ReplaceLayoutDoneState|.ReplaceBackannotateDoneState ";
  auto map = MakeInterfaced<TFlowStage_ACTEL_MapDesign>(Driver.Get(), "", ".ADL");
  map->SetBasePath((Work / "top").string());
  // The result also shows that the blanks around the line are trimmed. The state names depend on
  // the stage: for the map stage the setup state is NETLIST_IMPORT and the compiled state COMPILE.
  EXPECT_EQ(map->ReplaceLine(line), "top|ProASIC3|A3P250|PQ208|STD|.ADL|.ADB|NETLIST_IMPORT|COMPILE|top_create_design.tcl|"
                                    ".EDF|NETLIST_IMPORT|COMPILE|COMPILE|NETLIST_IMPORT");
  EXPECT_EQ(map->ScriptName, "top_create_design.tcl");
  // a family without a designer name is "PA", as is a stage without a driver
  Families.clear();
  EXPECT_EQ(map->DesignerFamilyName(), "PA");
  auto bare = MakeInterfaced<TFlowStage_ACTEL_TimingRpt>(nullptr, "", ".RPT");
  bare->SetBasePath((Work / "top").string());
  EXPECT_EQ(bare->ReplaceLine(".ReplaceFamilyName|.ReplaceDieName|"), "PA||");
  // A stage has two files: the one the tool writes, here top.timing.RPT, and the marker that the
  // stage itself reports as its output, top_create_timing.out.
  EXPECT_EQ(bare->ACTELOutputFile(), (Work / "top.timing.RPT").string());
  EXPECT_EQ(bare->OutputFile(), (Work / "top_create_timing.out").string());
}

TEST_F(ActelFlow, ConstraintsExtensionComesBackWhenAMergeFails) {
  auto project = AddProject("top.QPrj");
  // The project lists a constraints document that is not on disk, so merging the constraints fails
  // inside Run before the stage can finish.
  project->AddDocument((Work / "missing.SDC").string());
  auto translate = MakeInterfaced<TFlowStage_ACTEL_TranslateDesign>(Driver.Get(), "", ".ADB");
  translate->SetBasePath((Work / "top").string());
  translate->ProjectChanged(project->FullPath());
  EXPECT_EQ(translate->ConstraintsExt, ".PDC");
  rtl::TFlowRunResult result;
  // A failed merge comes back as a failing HRESULT, unlike a failing tool, which leaves S_OK and
  // sets result.
  EXPECT_NE(translate->Run(Runner.Get(), result), classlib::S_OK);
  // Takes the pending error text away so that it cannot turn up in a later test.
  classlib::TakeErrorInfoMessage();
  EXPECT_EQ(translate->ConstraintsExt, ".PDC");
}

TEST_F(ActelFlow, CopyCoreMP7File) {
  fs::path library = rtl::SpecialFolder_QuorinLibraryEDIF();
  fs::create_directories(library / "Actel/ProASIC3");
  // The file is looked up as Actel, then the family, then the die name followed by "_coremp7.cdb".
  // The same die under "Fusion" has no such folder, and the answer is an empty path instead of an
  // error.
  WriteText(library / "Actel/ProASIC3/M7A3P1000_coremp7.cdb", "core");
  EXPECT_EQ(CopyCoreMP7File(Work.string(), "ProASIC3", "M7A3P1000"), (Work / "M7A3P1000_coremp7.cdb").string());
  EXPECT_EQ(CopyCoreMP7File(Work.string(), "Fusion", "M7A3P1000"), "");
}

}  // namespace
