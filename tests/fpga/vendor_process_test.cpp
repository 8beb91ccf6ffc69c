// The vendor tool stage over the fake tool: line classification, the ignore list, messages, backups, the
// tool's working folder, stop, a tool that cannot start, report paths.

#include "fpga/vendor_process.h"

#include <gtest/gtest.h>

#include "classlib/classlib.h"
#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "fpga_test_support.h"
#include "host/stub/workspace.h"
#include "rtl/folders.h"

namespace {

using namespace fpga;
using classlib::IPtr;
using classlib::MakeInterfaced;
using fpgatest::ReadText;
using fpgatest::WriteText;
namespace fs = std::filesystem;

// Sets up a fake installation with an ignore list, a work folder and a workspace that collects
// output lines and messages. Stage is ready to run the fake tool there, and a test writes the
// tool's script before it calls Run.
class VendorProcess : public fpgatest::BoxesTest {
 protected:
  void SetUp() override {
    BoxesTest::SetUp();
    rtl::SetInstallationFolder((Dir / "install").string());
    fs::create_directories(rtl::SpecialFolder_QuorinSystem());
    // Written before the first stage is made. The blank line is there on purpose: it gives the
    // empty entry that must not match every line.
    WriteText(fs::path(rtl::SpecialFolder_QuorinSystem()) / "FPGAMessagesToIgnore.txt", "benign\n\nKnown Issue 12\n");
    Work = Dir / "work";
    fs::create_directories(Work);
    // The flow code gets a plain pointer while the fixture holds the reference, so TearDown takes
    // the pointer back before the workspace goes.
    SetFlowWorkspace(Workspace.Get());
    Stage = Make(fpgatest::DataPath("fpga/fake_tool"));
  }
  void TearDown() override {
    // The stop test's hook refers to local variables of that test, so it must not outlive it.
    classlib::SetProcessMessagesHook(nullptr);
    SetFlowWorkspace(nullptr);
    rtl::SetInstallationFolder("");
    BoxesTest::TearDown();
  }
  // Builds a stage that turns top.ngc into top.bit and has two reports, .twr and .par. The file
  // names come from the base path plus these extensions, so SetBasePath must come before a run.
  IPtr<TFlowStage_VendorProcess> Make(const std::string& Tool) {
    auto stage = MakeInterfaced<TFlowStage_VendorProcess>(".ngc", ".bit", ".twr,.par", "Synth", "Synthesize",
                                                          "", "Xst", Tool, nullptr);
    stage->SetBasePath((Work / "top").string());
    return stage;
  }
  // The fake tool takes its orders from this file in its working folder: print a line, create a
  // file, exit with a code, or sleep.
  void Script(const std::string& Text) { WriteText(Work / "fake_script.txt", Text); }
  // Flattens each message to "Class: Text" so that whole lists can be compared at once.
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const auto& row : Workspace->Messages().Rows()) out.push_back(row.Class + ": " + row.Text);
    return out;
  }
  IPtr<host::TWorkspace> Workspace = MakeInterfaced<host::TWorkspace>();
  IPtr<TFlowStage_VendorProcess> Stage;
  std::filesystem::path Work;
};

TEST_F(VendorProcess, LineClassificationAndIgnoreList) {
  struct {
    const char* Line;
    TReportLevel Want;
  } cases[] = {
      {"ERROR:Place:1018 - no room", eReportLevelError},
      {"   error: after blanks", eReportLevelError},
      {"Errors: 3", eReportLevelError},  // only the first five letters count
      {"WARNING:Xst:753 - unconnected", eReportLevelWarning},
      {"warnings: 2", eReportLevelWarning},
      {"WARN: short", eReportLevelNoReport},
      {"Info: an error later in the line", eReportLevelNoReport},
      {"ERROR: a BENIGN one", eReportLevelNoReport},  // the ignore list wins, case ignored
      {"warning: known issue 12 again", eReportLevelNoReport},
      {"", eReportLevelNoReport},  // the list's empty entry matches nothing
  };
  // All the lines go through one stage, so its output, messages and error flag add up; the ignored
  // lines after the first error do not clear the flag.
  for (const auto& c : cases) EXPECT_EQ(Stage->ProcessReportLine(c.Line), c.Want) << c.Line;
  EXPECT_TRUE(Stage->ErrorsOccurred());
  // Every line reaches the output panel; only errors and warnings become messages.
  EXPECT_EQ(Workspace->OutputLines().size(), 10u);
  // Three errors and two warnings; the other five lines are either ignored or of no level.
  EXPECT_EQ(Messages().size(), 5u);
  const auto& first = Workspace->Messages().Rows()[0];
  EXPECT_EQ(first.Class, "ProcessFlowError");
  EXPECT_EQ(first.CallBackProcess, "Brackwold:View");
  // The number is where the line starts in the output text, so that the message can lead back to
  // it; the first line starts at 0.
  EXPECT_EQ(first.CallBackParameters, "ShowInOutput=0");
  // the second message's line starts after the first line (26 characters) and its break
  EXPECT_EQ(Workspace->Messages().Rows()[1].CallBackParameters, "ShowInOutput=27");
}

TEST_F(VendorProcess, ShippedIgnoreListKeepsSummariesQuiet) {
  // Replaces the fixture's short list, and a new stage is made afterwards so that the shipped list
  // is the one in use.
  fs::copy_file(fpgatest::DataPath("../../host/System/FPGAMessagesToIgnore.txt"),
                fs::path(rtl::SpecialFolder_QuorinSystem()) / "FPGAMessagesToIgnore.txt",
                fs::copy_options::overwrite_existing);
  auto stage = Make("");
  // By its first letters this line would be an error. The list silences the zero count, and
  // "Errors: 2" below shows that a real count still gets through.
  EXPECT_EQ(stage->ProcessReportLine("Errors: 0"), eReportLevelNoReport);
  EXPECT_EQ(stage->ProcessReportLine("Number of warnings :    0"), eReportLevelNoReport);
  EXPECT_EQ(stage->ProcessReportLine("Errors: 2"), eReportLevelError);
}

// Success needs the output file and no error line that counts: an error fails the run even when
// the file was written, while an ignored error does no harm.
TEST_F(VendorProcess, RunsOverTheFakeTool) {
  struct {
    const char* Script;
    TFlowRunResult Want;
    const char* LastMessage;
  } cases[] = {
      {"print Reading design\nprint WARNING:Xst - width\ncreate top.bit\n", rtl::eFlowRun_Success,
       "ProcessFlowProgress: Xst - Completed Successfully"},
      // an error line with an output (written in other case) still fails
      {"print ERROR: bad\ncreate TOP.BIT\n", rtl::eFlowRun_Failure, "ProcessFlowInfo: Xst - Errors Occurred"},
      {"print Errors: 2\nexit 3\n", rtl::eFlowRun_Failure, "ProcessFlowInfo: Xst - Failed To Generate File : top.bit"},
      {"print ERROR: benign\ncreate top.bit\n", rtl::eFlowRun_Success,
       "ProcessFlowProgress: Xst - Completed Successfully"},
  };
  std::string here = classlib::GetCurrentDir();
  for (const auto& c : cases) {
    // Empties the folder so that the output file and fake_calls.log can only come from this run.
    for (const auto& f : std::filesystem::directory_iterator(Work)) std::filesystem::remove(f.path());
    Workspace->Messages().ClearMessages();
    Script(c.Script);
    auto stage = Make(fpgatest::DataPath("fpga/fake_tool"));
    TFlowRunResult result;
    ASSERT_EQ(stage->Run(nullptr, result), classlib::S_OK) << c.Script;
    EXPECT_EQ(result, c.Want) << c.Script;
    ASSERT_FALSE(Messages().empty());
    // In the third case both faults are present, an error line and no output; the missing file is
    // the one reported.
    EXPECT_EQ(Messages().back(), c.LastMessage);
    EXPECT_EQ(Workspace->OutputLines().back(), "---------------------");
    std::string log = ReadText(Work / "fake_calls.log");
    // The tool runs in the folder of the base path, while the check of GetCurrentDir below shows
    // the test's own current folder is the same as before.
    EXPECT_NE(log.find("cwd=" + Work.string() + "\n"), std::string::npos);
    EXPECT_EQ(log.find("arg="), std::string::npos);  // no options: no arguments
    EXPECT_EQ(classlib::GetCurrentDir(), here);
  }
  // The first run's lines, in order (the progress message is replaced only after a message of its class).
  Workspace->Messages().ClearMessages();
  Script(cases[0].Script);
  // ClearMessages empties the messages but not the output lines, so the count marks where this
  // run's lines begin.
  size_t before = Workspace->OutputLines().size();
  TFlowRunResult result;
  Make(fpgatest::DataPath("fpga/fake_tool"))->Run(nullptr, result);
  std::vector<std::string> lines(Workspace->OutputLines().begin() + static_cast<long>(before),
                                 Workspace->OutputLines().end());
  EXPECT_EQ(lines, (std::vector<std::string>{"Running Xst...", "    Parameters: ", "Reading design",
                                             "WARNING:Xst - width",
                                             "",  // the runner hands on what follows the last line end
                                             "Xst - Completed Successfully",
                                             "---------------------"}));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"ProcessFlowProgress: Running Xst...",
                                                  "ProcessFlowWarning: WARNING:Xst - width",
                                                  "ProcessFlowProgress: Xst - Completed Successfully"}));
}

// A stage whose option set comes from a definition file: the command file beside the input, the option
// texts as the tool's arguments.
class TOptionStage : public TFlowStage_VendorProcess {
 public:
  using TFlowStage_VendorProcess::TFlowStage_VendorProcess;
  std::string DefaultOptionsFileName() override { return "DefaultOptions_Test.xml"; }
  // Fills in the placeholder; the command file's name goes through it too, so "%TOP%.tcl" becomes
  // top.tcl.
  std::string ReplaceLine(const std::string& ALine) override {
    return classlib::StringReplace(ALine, "%TOP%", "top", classlib::rfReplaceAll);
  }
};

TEST_F(VendorProcess, OptionsGiveTheCommandFileAndTheArguments) {
  // The definition file has to be in the system folder before LoadDefaultOptions looks for it.
  fs::copy_file(fpgatest::DataPath("fpga/DefaultOptions_Test.xml"),
                fs::path(rtl::SpecialFolder_QuorinSystem()) / "DefaultOptions_Test.xml");
  auto stage = MakeInterfaced<TOptionStage>(".ngc", ".bit", "", "Synth", "Synthesize", "", "Xst",
                                            fpgatest::DataPath("fpga/fake_tool"), nullptr);
  stage->SetBasePath((Work / "top").string());
  stage->LoadDefaultOptions();
  stage->Options().CommandFileName = "%TOP%.tcl";
  Script("create top.bit\n");
  TFlowRunResult result;
  ASSERT_EQ(stage->Run(nullptr, result), classlib::S_OK);
  EXPECT_EQ(result, rtl::eFlowRun_Success);
  // The unknown device lets every option through.
  EXPECT_EQ(ReadText(Work / "top.tcl"), "open_project top\r\nset_effort std\r\nset_part xc3s200\r\nclose_project\r\n");
  std::string log = ReadText(Work / "fake_calls.log");
  // The option texts are split at the blanks into four separate arguments. "cwd=" directly after
  // "std" shows that no further argument follows.
  EXPECT_NE(log.find("arg=-intstyle\narg=silent\narg=-ol\narg=std\ncwd="), std::string::npos) << log;
  EXPECT_NE(std::find(Workspace->OutputLines().begin(), Workspace->OutputLines().end(),
                      "    Parameters: -intstyle silent -ol std"),
            Workspace->OutputLines().end());
}

TEST_F(VendorProcess, OldOutputIsKeptAsBackup) {
  EXPECT_EQ(TFlowStage_VendorProcess::BackupFileName("/w/top.bit"), "/w/top.~.bit");
  // With both an output and a backup in place, the test shows that the output takes the backup's
  // place and the older text is lost.
  WriteText(Work / "top.bit", "new before");
  WriteText(Work / "top.~.bit", "older");
  Script("print nothing\n");
  TFlowRunResult result;
  ASSERT_EQ(Stage->Run(nullptr, result), classlib::S_OK);
  EXPECT_EQ(result, rtl::eFlowRun_Failure);  // the tool wrote no new output
  // The old output is moved, not copied, before the tool runs; otherwise it would pass for the
  // output of a run that wrote nothing.
  EXPECT_FALSE(std::filesystem::exists(Work / "top.bit"));
  EXPECT_EQ(ReadText(Work / "top.~.bit"), "new before");
}

TEST_F(VendorProcess, StopEndsASleepingTool) {
  Script("print started\nsleep\n");
  bool stopped = false;
  // Run does not return until the tool is done, so the stop has to come from this hook, which is
  // called while the run waits.
  classlib::SetProcessMessagesHook([&] {
    // The log file shows that the tool has really started, and the flag makes sure Stop is called
    // just once.
    if (!stopped && std::filesystem::exists(Work / "fake_calls.log")) {
      stopped = true;
      Stage->Stop();
    }
  });
  TFlowRunResult result;
  ASSERT_EQ(Stage->Run(nullptr, result), classlib::S_OK);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(result, rtl::eFlowRun_Cancelled);
  EXPECT_EQ(Stage->StoredLastRunResult(), rtl::eFlowRun_Cancelled);
  // nothing is reported after the stop
  EXPECT_EQ(Messages(), (std::vector<std::string>{"ProcessFlowProgress: Running Xst..."}));
}

TEST_F(VendorProcess, ToolThatCannotStart) {
  auto stage = Make((Dir / "no_such_tool").string());
  std::string here = classlib::GetCurrentDir();
  TFlowRunResult result;
  // A tool that cannot start fails the call itself, unlike a tool that runs and fails, where Run
  // returns S_OK. The result is therefore read from the stage below, not from the local variable.
  EXPECT_EQ(stage->Run(nullptr, result), classlib::E_UNEXPECTED);
  EXPECT_NE(classlib::TakeErrorInfoMessage(), "");
  EXPECT_EQ(stage->StoredLastRunResult(), rtl::eFlowRun_Failure);
  EXPECT_EQ(classlib::GetCurrentDir(), here);
  // Starts as true to show that the failed start does not leave the stage marked as running.
  bool running = true;
  stage->IsRunning(running);
  EXPECT_FALSE(running);
}

TEST_F(VendorProcess, TextsAndReports) {
  std::string text;
  Stage->InputDescription(text);
  EXPECT_EQ(text, "top.ngc");
  Stage->OutputDescription(text);
  EXPECT_EQ(text, "top.bit");
  int32_t count = 0;
  Stage->ReportCount(count);
  EXPECT_EQ(count, 2);
  Stage->ReportPath(0, text);
  // The file does not exist, yet its expected path is given.
  EXPECT_EQ(text, (Work / "top.twr").string());
  WriteText(Work / "TOP.PAR", "");  // found with case ignored
  Stage->ReportPath(1, text);
  // When the file exists in other case, the path carries the name as it is on disk, which matters
  // where file names are case-sensitive.
  EXPECT_EQ(text, (Work / "TOP.PAR").string());
  // An index past the last report gives an empty text, not an error.
  Stage->ReportPath(2, text);
  EXPECT_EQ(text, "");
  Stage->ConstraintsExt = ".ucf";
  EXPECT_EQ(Stage->ConstraintsFile_Merged(), (Work / "top.ucf").string());
  EXPECT_EQ(Stage->ConstraintsFile_Build(), (Work / "top_BUILD.ucf").string());
  EXPECT_EQ(Stage->GetUserID(), "0xFFFFFFFF");
  bool exists = true;
  Stage->OutputExists(exists);
  EXPECT_FALSE(exists);
  WriteText(Work / "Top.Bit", "");
  Stage->OutputExists(exists);
  EXPECT_TRUE(exists);
}

// The project's constraint documents (extension matched with case ignored, in project order) and then the
// stage's own build constraints make the merged file; without the project nothing is written.
TEST_F(VendorProcess, MergeConstraintFiles) {
  Stage->ConstraintsExt = ".ucf";
  Stage->MergeConstraintFiles();
  EXPECT_FALSE(fs::exists(Work / "top.ucf"));

  WriteText(Dir / "pins.UCF", "NET a LOC=1;\n");
  WriteText(Dir / "top.vhd", "entity top\n");
  WriteText(Dir / "timing.ucf", "TIMESPEC t1;\r\nNET b;\n");
  WriteText(Work / "top_build.ucf", "NET c;\n");  // written in other case by the tool
  host::TProjectFile file;
  file.Documents = {"pins.UCF", "top.vhd", "timing.ucf"};
  // The document names carry no folder, so they are found beside the project file in Dir, while
  // the merged file goes to the work folder.
  auto project = MakeInterfaced<host::TProject>((Dir / "fpga.qprj").string(), file);
  Workspace->AddProject(project);
  // The stage is told just the project's path, so the project is added to the workspace first.
  ASSERT_EQ(Stage->ProjectChanged(project->FullPath()), classlib::S_OK);
  Stage->MergeConstraintFiles();
  // top.vhd is left out, the build constraints come last, and each line ends in CR LF whatever its
  // source used: timing.ucf mixes both kinds.
  EXPECT_EQ(ReadText(Work / "top.ucf"), "NET a LOC=1;\r\nTIMESPEC t1;\r\nNET b;\r\nNET c;\r\n");

  // without build constraints only the documents count
  fs::remove(Work / "top_build.ucf");
  // The merged file is written anew each time; if it were added to, "NET c;" from the first merge
  // would still be there.
  Stage->MergeConstraintFiles();
  EXPECT_EQ(ReadText(Work / "top.ucf"), "NET a LOC=1;\r\nTIMESPEC t1;\r\nNET b;\r\n");
}

}  // namespace
