// The option dialog's window: rows drawn from the model, edits through the inspector, advanced options,
// OK and Cancel, the screenshots and the test-mode line.

#include "fpga/forms/fpga_options_form.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QSpinBox>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "controls/test_support.h"

namespace {

using controls::TInspectorRow;
using fpga::TFPGAOptionsDialogModel;
using fpga_forms::TFPGAOptionsForm;

// Drives the option window as a user would and reads back both the inspector rows and the options
// behind them. An edit goes from the row into the option's EditValue at once; Value changes only
// when OK is pressed. Most tests create the form directly over a dialog model and never run it
// modally. The last ones install the dialog and go through the call the stages use, once with a
// timer that presses the buttons and once in a child process in test mode.
class OptionsForm : public ::testing::Test {
 protected:
  void SetUp() override { Options.LoadFromXmlFile(QUILL_TEST_DATA "/fpga/DefaultOptions_Test.xml"); }
  // Undoes the installation done by the modal test, so no later test finds the dialog still in
  // place; it also runs after tests that installed nothing.
  void TearDown() override { fpga_forms::RemoveFPGAOptionsDialog(); }
  // The inspector row captioned Id, or null when it is not shown.
  static TInspectorRow* Row(TFPGAOptionsForm& Form, const std::string& Id) {
    // Category rows are passed over, so a category's caption is never taken for an option's id.
    for (TInspectorRow* r : Form.Frame->Inspector->Model().AllRows())
      if (!r->IsCategory() && r->Caption == Id) return r;
    return nullptr;
  }
  // An in-place edit as the inspector's editors do it: the text typed, then posted.
  static void Type(TFPGAOptionsForm& Form, TInspectorRow* Row, const std::string& Text) {
    // A refused BeginEdit ends this helper and not the calling test: the text is then not posted
    // and the test goes on with a recorded failure.
    controls::TInspectorModel& m = Form.Frame->Inspector->Model();
    ASSERT_TRUE(m.BeginEdit(Row));
    m.EditText = Text;
    m.PostEdit();
  }
  // The form is shown without being modal, and pending events are handled before the picture is
  // taken so that the layout and painting are done.
  static void Screenshot(TFPGAOptionsForm& Form, const char* Name) {
    Form.show();
    QApplication::processEvents();
    std::filesystem::create_directories(QUILL_BUILD_DIR "/gallery");
    EXPECT_TRUE(Form.grab().toImage().save(QString(QUILL_BUILD_DIR "/gallery/") + Name));
    Form.hide();
  }
  // Loaded afresh for each test. The model and the form work on this object, which outlives both
  // because they are locals of the test.
  fpga::TFPGAOptions Options;
};

TEST_F(OptionsForm, DisabledRowIsSilverAndRefusesEditing) {
  TFPGAOptionsDialogModel model(Options, "any-device", "9.2");
  auto form = controls::TServerDialog::Create<TFPGAOptionsForm>("Options for Synth", model);
  TInspectorRow* part = Row(*form, "Part");  // enabled only while Effort Level is not std
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->Parent()->Caption, "Effort");
  EXPECT_TRUE(part->Parent()->Expanded);
  EXPECT_TRUE(form->Frame->Inspector->RowStyle(*part->Parent()).Bold);
  EXPECT_TRUE(part->ReadOnly());
  // Being read-only is more than a look: the inspector's model refuses to start an edit on the
  // row.
  EXPECT_FALSE(form->Frame->Inspector->Model().BeginEdit(part));
  controls::TInspectorRowStyle style = form->Frame->Inspector->RowStyle(*part);
  EXPECT_TRUE(style.Silver);
  EXPECT_FALSE(style.Bold);
  EXPECT_EQ(part->Text(), "xc3s200");
  Screenshot(*form, "fpga-options-disabled.png");
}

TEST_F(OptionsForm, SetRowIsBoldAndConditionsFollow) {
  TFPGAOptionsDialogModel model(Options, "any-device", "9.2");
  auto form = controls::TServerDialog::Create<TFPGAOptionsForm>("Options for Synth", model);
  TInspectorRow* effort = Row(*form, "Effort Level");
  ASSERT_NE(effort, nullptr);
  EXPECT_EQ(effort->Kind(), controls::irkPick);
  EXPECT_EQ(effort->Items, (std::vector<std::string>{"Unspecified", "std", "high", "very high"}));
  EXPECT_EQ(effort->Hint, "How hard the tool tries");
  EXPECT_FALSE(form->Frame->Inspector->RowStyle(*effort).Bold);

  // Picking from the list takes three steps: start the edit, choose the item, post it. The row's
  // text and the option are checked after the post.
  controls::TInspectorModel& m = form->Frame->Inspector->Model();
  ASSERT_TRUE(m.BeginEdit(effort));
  ASSERT_TRUE(m.ChoosePickItem(effort, "high"));
  m.PostEdit();
  EXPECT_EQ(effort->Text(), "high");
  // The edit is already in EditValue, which is why the condition of the Part row can follow it
  // before OK.
  EXPECT_EQ(Options.FindById("Effort Level")->EditValue, "high");
  EXPECT_TRUE(form->Frame->Inspector->RowStyle(*effort).Bold);
  TInspectorRow* part = Row(*form, "Part");
  EXPECT_FALSE(part->ReadOnly());  // its condition holds now
  EXPECT_FALSE(form->Frame->Inspector->RowStyle(*part).Silver);

  // Texts the option cannot take go back to what the row showed.
  struct {
    const char* Id;
    const char* Text;
    const char* Shown;
  } cases[] = {
      {"Fanout", "abc", "10"},
      {"Fanout", "20", "20"},
      {"Part", "a\nb", "xc3s200"},
      {"Part", "xc3s400", "xc3s400"},
  };
  // The cases build on one another. Fanout refuses abc and stays at 10, then takes 20; Part
  // refuses a text with a line break and then takes xc3s400, which it can do only because Effort
  // Level was set to high above.
  for (const auto& c : cases) {
    Type(*form, Row(*form, c.Id), c.Text);
    EXPECT_EQ(Row(*form, c.Id)->Text(), c.Shown) << c.Id << " " << c.Text;
  }
  EXPECT_TRUE(form->Frame->Inspector->RowStyle(*Row(*form, "Fanout")).Bold);
  Screenshot(*form, "fpga-options-set.png");
  EXPECT_EQ(Options.FindById("Fanout")->Value, "10");  // nothing changes before OK
}

TEST_F(OptionsForm, AdvancedOffAndOnKeepsEdits) {
  TFPGAOptionsDialogModel model(Options, "any-device", "9.2");
  auto form = controls::TServerDialog::Create<TFPGAOptionsForm>("Options for Synth", model);
  EXPECT_EQ(form->Check_AdvancedMode->text(), "Show Advanced Options");
  EXPECT_FALSE(form->Check_AdvancedMode->isChecked());
  EXPECT_EQ(Row(*form, "Pack Registers"), nullptr);
  // Edited before the switch, so the later check shows that filling the rows again does not lose
  // an unsaved edit.
  Type(*form, Row(*form, "Fanout"), "20");
  Screenshot(*form, "fpga-options-basic.png");

  form->Check_AdvancedMode->click();
  // Looked up after the click, since the row did not exist while advanced options were off.
  TInspectorRow* pack = Row(*form, "Pack Registers");
  ASSERT_NE(pack, nullptr);
  EXPECT_EQ(pack->Text(), "Unspecified");  // no stored value, no default item, unchanged
  EXPECT_EQ(pack->Items, (std::vector<std::string>{"Unspecified", "False", "True"}));
  EXPECT_EQ(Row(*form, "Fanout")->Text(), "20");
  Screenshot(*form, "fpga-options-advanced.png");

  // Drops the unsaved 20 and brings back the 10 from the loaded file.
  form->Button_Defaults->click();
  EXPECT_EQ(Row(*form, "Fanout")->Text(), "10");
  form->Check_AdvancedMode->click();
  EXPECT_EQ(Row(*form, "Pack Registers"), nullptr);
  EXPECT_FALSE(model.ShowAdvanced());
}

// An integer option is a spin row: it takes only whole numbers between the option's limits (1 and 100 here),
// typed into the row or spun in its editor.
TEST_F(OptionsForm, AnIntegerRowTakesNumbersWithinItsLimits) {
  TFPGAOptionsDialogModel model(Options, "any-device", "9.2");
  auto form = controls::TServerDialog::Create<TFPGAOptionsForm>("Options for Synth", model);
  TInspectorRow* fanout = Row(*form, "Fanout");
  ASSERT_NE(fanout, nullptr);
  EXPECT_EQ(fanout->Kind(), controls::irkSpin);
  // 500 and 101 are above the limit and 0 is below it; the others are not plain whole numbers, and
  // that includes 7 with a blank before it. Each refusal leaves the row at 10, so the next text
  // starts from the same state.
  for (const char* text : {"500", "0", "101", "abc", "5.5", "", " 7"}) {
    Type(*form, fanout, text);
    EXPECT_EQ(fanout->Text(), "10") << text;
  }
  // The upper limit itself is allowed.
  Type(*form, fanout, "100");
  EXPECT_EQ(fanout->Text(), "100");
  EXPECT_EQ(Options.FindById("Fanout")->EditValue, "100");

  controls::TInspector& view = *form->Frame->Inspector;
  form->show();
  // Column 1 is the value side of the row, where the editor opens.
  const QModelIndex index = view.ItemModel().IndexOf(fanout, 1);
  view.setCurrentIndex(index);
  view.edit(index);
  // The cast gives null if the row opened any other kind of editor, so it also checks the editor's
  // type.
  auto* spin = qobject_cast<QSpinBox*>(view.indexWidget(index));
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->minimum(), 1);
  EXPECT_EQ(spin->maximum(), 100);
  EXPECT_EQ(spin->value(), 100);
  // This changes just the editor; the row and the option get 42 when the edit is committed.
  spin->setValue(42);
  view.CommitEdit();
  EXPECT_EQ(fanout->Text(), "42");
  EXPECT_EQ(Options.FindById("Fanout")->EditValue, "42");
}

// The dialog as the stages show it: the form runs modally; a button ends it.
TEST_F(OptionsForm, OkStoresCancelKeeps) {
  fpga_forms::InstallFPGAOptionsDialog();
  // Cancel has to come first: both rounds use the same options, and after OK the stored value is
  // 30 and no longer 10.
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    std::string caption;
    // Queued before the dialog opens and run by the dialog's own event loop, because the call
    // below does not return until a button ends the dialog.
    QTimer::singleShot(0, [&] {
      auto* form = qobject_cast<TFPGAOptionsForm*>(QApplication::activeModalWidget());
      ASSERT_NE(form, nullptr);
      caption = form->windowTitle().toStdString();
      Type(*form, Row(*form, "Fanout"), "30");
      // Switches advanced options on as well, so Cancel has to drop this change together with the
      // edit.
      form->Check_AdvancedMode->click();
      (ok ? form->Button_OK : form->Button_Cancel)->click();
    });
    EXPECT_EQ(fpga::ShowFPGAOptionsDialog("Options for Synth", Options, "any-device", "9.2"), ok);
    EXPECT_EQ(caption, "Options for Synth");
    EXPECT_EQ(Options.FindById("Fanout")->Value, ok ? "30" : "10");
    EXPECT_EQ(Options.AdvancedOptionsEnabled, ok);
  }
}

TEST(OptionsFormTestMode, ChildShowsTheModalDialog) {
  // In an ordinary run this test is skipped; without the variable it would open a real dialog and
  // wait for someone to close it.
  if (!std::getenv("QUILL_MODAL_CHILD")) GTEST_SKIP() << "runs only as the child of ModalLineEndsTheProcess";
  fpga::TFPGAOptions options;
  options.LoadFromXmlFile(QUILL_TEST_DATA "/fpga/DefaultOptions_Test.xml");
  fpga_forms::InstallFPGAOptionsDialog();
  fpga::ShowFPGAOptionsDialog("Options for Synth", options, "any-device", "9.2");
  // Reached only if the modal call returns; the parent test expects that this line is not printed.
  std::printf("still running\n");
}

TEST(OptionsFormTestMode, ModalLineEndsTheProcess) {
  // A writable array and not a literal pointer, because mkdtemp replaces the six X characters in
  // place.
  char folder[] = "/tmp/fpga-forms-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  // The stream is a temporary, so the file is written and closed at the end of this statement,
  // before the child starts. Its section switches the test mode on for the child.
  std::ofstream(std::string(folder) + "/HKEY_LOCAL_MACHINE.ini") << "[Software\\Quorin\\TestMode]\n";
  controls::test::TModalChild child =
      controls::test::RunModalChild("OptionsFormTestMode.ChildShowsTheModalDialog", folder);
  // Removed before the checks, so a failed check leaves no folder behind.
  std::filesystem::remove_all(folder);
  // The child ends with code 1 at the modal call, after printing one line with the form's class
  // and its caption.
  EXPECT_EQ(child.Exit, 1);
  EXPECT_EQ(child.ModalLines, std::vector<std::string>{"Running modal dialog TFPGAOptionsForm Options for Synth"});
  EXPECT_FALSE(child.StillRunning);
}

}  // namespace
