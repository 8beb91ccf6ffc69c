// The option dialog without widgets: rows, editors and texts, edit rules, advanced options, defaults, OK,
// and a stage's property edit that stores only on OK.

#include "fpga/fpga_options_model.h"

#include <gtest/gtest.h>

#include "fpga/vendor_process.h"
#include "fpga_test_support.h"
#include "host/stub/project_file.h"
#include "host/stub/workspace.h"
#include "rtl/folders.h"

namespace {

using namespace fpga;
using classlib::IPtr;
using classlib::MakeInterfaced;
using fpgatest::DataPath;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

class OptionsDialog : public ::testing::Test {
 protected:
  void SetUp() override { Options.LoadFromXmlFile(DataPath("fpga/DefaultOptions_Test.xml")); }
  std::string Ids(const TFPGAOptionsDialogModel& M) {
    std::string ids;
    for (const auto& r : M.Rows()) ids += r.Option->Id + "=" + r.Text + ";";
    return ids;
  }
  int RowOf(const TFPGAOptionsDialogModel& M, const std::string& Id) {
    for (size_t i = 0; i < M.Rows().size(); ++i)
      if (M.Rows()[i].Option->Id == Id) return static_cast<int>(i);
    ADD_FAILURE() << Id;
    return 0;
  }
  TFPGAOptions Options;
};

TEST_F(OptionsDialog, RowsFollowDeviceVersionAndAdvancedMode) {
  struct {
    bool Advanced;
    const char* Version;
    const char* Rows;
  } cases[] = {
      {false, "9.2", "Effort Level=std;Part=xc3s200;Fanout=10;Delay=1.5;Odd=;"},
      {false, "", "Effort Level=std;Part=xc3s200;Delay=1.5;Odd=;"},  // Fanout exists for 10.1 and 9.2 only
      // the boolean without stored value, default item or change shows "Unspecified"
      {true, "9.2", "Effort Level=std;Pack Registers=Unspecified;Part=xc3s200;Fanout=10;Delay=1.5;Odd=;"},
  };
  for (const auto& c : cases) {
    Options.AdvancedOptionsEnabled = c.Advanced;
    TFPGAOptionsDialogModel m(Options, "any-device", c.Version);
    EXPECT_EQ(Ids(m), c.Rows);
    EXPECT_EQ(m.Categories(), (Lines{"Effort"}));
  }
  TFPGAOptionsDialogModel m(Options, "any-device", "9.2");
  const auto& effort = m.Rows()[RowOf(m, "Effort Level")];
  EXPECT_EQ(effort.Editor, TOptionRowEditor::Pick);
  EXPECT_EQ(effort.Items, (Lines{"Unspecified", "std", "high", "very high"}));
  EXPECT_EQ(effort.Hint, "How hard the tool tries");
  const auto& pack = m.Rows()[RowOf(m, "Pack Registers")];
  EXPECT_EQ(pack.Items, (Lines{"Unspecified", "False", "True"}));
  const auto& fanout = m.Rows()[RowOf(m, "Fanout")];
  EXPECT_EQ(fanout.Editor, TOptionRowEditor::Spin);
  EXPECT_EQ(fanout.Minimum, 1);
  EXPECT_EQ(fanout.Maximum, 100);
  EXPECT_EQ(m.Rows()[RowOf(m, "Delay")].Editor, TOptionRowEditor::Text);
  EXPECT_FALSE(pack.Option->IsSet);
}

TEST_F(OptionsDialog, EditRules) {
  TFPGAOptionsDialogModel m(Options, "any-device", "9.2");
  int effort = RowOf(m, "Effort Level"), part = RowOf(m, "Part"), fanout = RowOf(m, "Fanout");
  EXPECT_TRUE(m.RowDisabled(part));  // its condition: Effort Level != std
  EXPECT_FALSE(m.Edit(part, "xc3s400"));
  struct {
    int Row;
    const char* Text;
    bool Taken;
  } cases[] = {
      {effort, "low", false},  // not one of the values
      {fanout, "abc", false},
      {fanout, "1\n2", false},
      {fanout, "0", false},  // the spin row's limits are 1 and 100
      {fanout, "101", false},
      {fanout, "", false},  // an empty number counts as 0
      {fanout, "100", true},
      {fanout, "1", true},
      {fanout, "20", true},
      {effort, "high", true},
      {part, "xc3s400", true},  // enabled now
      {part, "a\r", false},
  };
  for (const auto& c : cases) EXPECT_EQ(m.Edit(c.Row, c.Text), c.Taken) << c.Text;
  EXPECT_TRUE(m.RowBold(part));
  EXPECT_EQ(Options.FindById("Part")->Value, "xc3s200");  // nothing changes before OK
  EXPECT_TRUE(m.Edit(effort, "Unspecified"));
  EXPECT_FALSE(Options.FindById("Effort Level")->IsSet);
  EXPECT_TRUE(m.RowDisabled(part));  // Unspecified compares the default, std
  EXPECT_FALSE(m.RowBold(part));

  m.SetShowAdvanced(true);  // refilled, edits kept
  EXPECT_EQ(m.Rows()[RowOf(m, "Fanout")].Text, "20");
  m.Accept();
  EXPECT_EQ(Options.FindById("Effort Level")->Value, "std");
  EXPECT_EQ(Options.FindById("Part")->Value, "xc3s400");
  EXPECT_EQ(Options.FindById("Fanout")->Value, "20");
  EXPECT_TRUE(Options.AdvancedOptionsEnabled);

  m.SetToDefaults();
  EXPECT_EQ(m.Rows()[RowOf(m, "Fanout")].Text, "10");
  EXPECT_EQ(Options.FindById("Part")->EditValue, "xc3s200");
}

TEST(TooltipWrap, BreaksAfterEightyOneCharacters) {
  const std::string line81(81, 'a');
  struct {
    std::string Text, Want;
  } cases[] = {
      {"short tip", "short tip"},
      {line81 + " b c", line81 + " \r\nb c"},       // the first blank after 81 characters ends the line
      {line81 + "x b c", line81 + "x \r\nb c"},      // past 81: the next blank ends the line
      {line81 + "x\tb", line81 + "x\t\r\nb"},
      {"ab\n" + line81 + " c", "ab\n" + line81 + " \r\nc"},  // a line break restarts the count
      {"ab\n" + std::string(80, 'a') + " c", "ab\n" + std::string(80, 'a') + " c"},
  };
  for (const auto& c : cases) EXPECT_EQ(WrapTooltip(c.Text), c.Want);
}

// ---- a stage's property edit ----

class TOptionStage : public TFlowStage_VendorProcess {
 public:
  using TFlowStage_VendorProcess::TFlowStage_VendorProcess;
  std::string DefaultOptionsFileName() override { return "DefaultOptions_Test.xml"; }
};

class StageProperties : public fpgatest::BoxesTest {
 protected:
  void SetUp() override {
    BoxesTest::SetUp();
    rtl::SetInstallationFolder((Dir / "install").string());
    fs::create_directories(rtl::SpecialFolder_QuorinSystem());
    fs::copy_file(DataPath("fpga/DefaultOptions_Test.xml"),
                  fs::path(rtl::SpecialFolder_QuorinSystem()) / "DefaultOptions_Test.xml");
    Workspace->AddProject(Project);
    SetFlowWorkspace(Workspace.Get());
    Project->Storage().AddExternalParameter("SynthXst", "Effort Level", "high");
    Stage->ProjectChanged("/p/top.qprj");  // loads the definitions, then the stored values
  }
  void TearDown() override {
    SetFPGAOptionsDialogRunner(nullptr);
    SetFlowWorkspace(nullptr);
    rtl::SetInstallationFolder("");
    BoxesTest::TearDown();
  }
  std::string Stored(const char* Name) {
    std::string value;
    Project->Storage().GetExternalParameterValue("SynthXst", Name, "(none)", value);
    return value;
  }
  IPtr<host::TWorkspace> Workspace = MakeInterfaced<host::TWorkspace>();
  IPtr<host::TProject> Project = MakeInterfaced<host::TProject>("/p/top.qprj", host::TProjectFile{});
  IPtr<TOptionStage> Stage =
      MakeInterfaced<TOptionStage>(".ngc", ".bit", "", "Synth", "Synthesize", "", "Xst", "/bin/true", nullptr);
};

TEST_F(StageProperties, CancelKeepsWhatIsStored) {
  EXPECT_EQ(Stage->Options().FindById("Effort Level")->Value, "high");
  bool can = false;
  Stage->CanEditProperties(can);
  EXPECT_TRUE(can);
  for (bool ok : {false, true}) {
    std::string caption;
    SetFPGAOptionsDialogRunner([&](const std::string& c, TFPGAOptionsDialogModel& m) {
      caption = c;
      for (size_t i = 0; i < m.Rows().size(); ++i)
        if (m.Rows()[i].Option->Id == "Effort Level") {
          EXPECT_TRUE(m.Edit(static_cast<int>(i), "Unspecified"));
        }
      return ok;
    });
    ASSERT_EQ(Stage->EditProperties(), classlib::S_OK);
    EXPECT_EQ(caption, "Options for Synth");
    if (!ok) {
      EXPECT_EQ(Stored("Effort Level"), "high");
      EXPECT_EQ(Stage->Options().FindById("Effort Level")->Value, "high");
      EXPECT_EQ(Stage->Options().FindById("Effort Level")->EditValue, "high");
    } else {
      EXPECT_EQ(Stored("Effort Level"), "(none)");  // Unspecified: the stored value goes
      EXPECT_EQ(Stage->Options().FindById("Effort Level")->Value, "std");
      // never shown with advanced options: reading gives False without an entry, so none is written
      EXPECT_EQ(Stored("AdvancedOptionsEnabled"), "(none)");
    }
  }
}

// OK stores the values in the project and calls the host's hook while the dialog is open. A hook that raises
// (the host's save failed) takes the stored values back and leaves the option values as they were: the
// dialog stays, and either OK again stores them or Cancel ends with what was stored before.
TEST_F(StageProperties, AFailedSaveAtOKTakesTheValuesBack) {
  bool fail = true;
  int calls = 0;
  SetFlowOptionsStoredHook([&](rtl::IProject* P) {
    ++calls;
    EXPECT_EQ(P, static_cast<rtl::IProject*>(Project.Get()));
    EXPECT_EQ(Stored("Effort Level"), "(none)");  // stored when the host is told
    if (fail) throw classlib::Exception("cannot save /p/top.qprj: No such file or directory");
  });
  for (const bool again : {false, true}) {
    SCOPED_TRACE(again ? "OK again" : "Cancel");
    calls = 0;
    SetFPGAOptionsDialogRunner([&](const std::string&, TFPGAOptionsDialogModel& m) {
      for (size_t i = 0; i < m.Rows().size(); ++i)
        if (m.Rows()[i].Option->Id == "Effort Level") {
          EXPECT_TRUE(m.Edit(static_cast<int>(i), "Unspecified"));
        }
      fail = true;
      EXPECT_THROW(m.Accept(), classlib::Exception);
      EXPECT_FALSE(m.Accepted());
      EXPECT_EQ(Stage->Options().FindById("Effort Level")->Value, "high");
      EXPECT_EQ(Stored("Effort Level"), "high");
      EXPECT_EQ(Stored("AdvancedOptionsEnabled"), "(none)");
      if (!again) return false;
      fail = false;
      m.Accept();
      return true;
    });
    ASSERT_EQ(Stage->EditProperties(), classlib::S_OK);
    EXPECT_EQ(calls, again ? 2 : 1);
    EXPECT_EQ(Stored("Effort Level"), again ? "(none)" : "high");
    EXPECT_EQ(Stored("AdvancedOptionsEnabled"), "(none)");
    EXPECT_EQ(Stage->Options().FindById("Effort Level")->Value, again ? "std" : "high");
  }
  SetFlowOptionsStoredHook(nullptr);
}

}  // namespace
