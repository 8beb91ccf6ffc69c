/*
 * Loads script units with their form files through the scripter and checks the Qt widgets that
 * come out, first inside this process and then through the qhost program. The in-process tests
 * mostly share a fixture that registers the form support before each test and withdraws it
 * afterwards; they compile a unit or call its routines by name, then reach the controls through
 * the components of the scripter's module. The modal run in test mode needs a child process,
 * because it ends the process it runs in. The qhost tests see only an exit status and printed
 * lines.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../test_support.h"
#include "classlib/exception.h"
#include "controls/inspector.h"
#include "controls/script_forms/script_forms.h"
#include "controls/win_xp_page_control.h"
#include "controls/xp_buttons.h"
#include "controls/xp_combo_box.h"
#include "controls/xp_edit.h"
#include "controls/xp_ext_panel.h"
#include "controls/xp_list_box.h"
#include "controls/xp_progress_bar.h"
#include "controls/xp_scroll_bar.h"
#include "controls/xp_tree_list.h"
#include "script/script_unit.h"
#include "script/scripter.h"

using namespace controls;
namespace fs = std::filesystem;

namespace {

const std::string kUnit = std::string(QUILL_TEST_DATA) + "/script_forms/Unit1.pas";

// The form support and the modal answer are set through free functions, not on a scripter, so they
// outlast the objects of a single test. TearDown runs even after a failed ASSERT and puts both
// back, so an answer set by one test can't reach the next.
class ScriptForms : public ::testing::Test {
 protected:
  void SetUp() override { RegisterScriptForms(); }
  void TearDown() override {
    SetScriptFormModalAnswer(0);
    UnregisterScriptForms();
  }
  static script::Variant Call(script::TDCScripter& s, const std::string& name) {
    script::Variant r;
    s.CallFunction(name, r);
    return r;
  }
  // Gives nullptr when the component's widget is of another class than W, so tests that use the
  // result assert it first.
  template <class W>
  static W* Control(script::TDCScripter& s, const char* name) {
    return qobject_cast<W*>(WidgetOf(s.Module()->FindComponent(name)));
  }
};

// Presses and releases the left button at the widget's centre; for a 90 x 25 button that is (45,
// 12.5). sendEvent delivers directly, without an event loop, so the click's handlers have run by
// the time this returns.
void Click(QWidget* w) {
  QPointF at(w->width() / 2.0, w->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // The held-buttons argument is NoButton here: on a release Qt leaves out the button that has
  // just gone up.
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
}

TEST_F(ScriptForms, TheFormIsBuiltAndItsButtonRunsTheScript) {
  script::TDCScripter s;
  s.SetScriptFile(kUnit);
  // No Compile comes before this call, so the call itself has to get the unit compiled and its
  // form built.
  EXPECT_EQ(Call(s, "ButtonCaption").AsString(), "Press");
  EXPECT_EQ(Call(s, "CreatedCount").AsInteger(), 1);
  ASSERT_NE(s.Module(), nullptr);
  QWidget* form = WidgetOf(s.Module());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle(), "Script form");
  EXPECT_EQ(form->size(), QSize(320, 220));

  auto* button = Control<TXPBitBtn>(s, "Button1");
  auto* edit = Control<TCustomXPEdit>(s, "Edit1");
  auto* check = Control<TXPCheckBox>(s, "CheckBox1");
  auto* pages = Control<TWinXPPageControl>(s, "PageControl1");
  // Stops here if a control is absent or of the wrong class; the lines below use all four pointers
  // unchecked.
  ASSERT_TRUE(button && edit && check && pages);
  EXPECT_EQ(button->parentWidget(), form);
  EXPECT_EQ(button->geometry(), QRect(16, 16, 90, 25));
  EXPECT_EQ(edit->Text(), "untouched");
  EXPECT_TRUE(check->GetChecked());
  // both sheets joined the page control; the second, named by ActivePage, is shown
  ASSERT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(pages->GetPage(0)->Caption(), "General");
  EXPECT_EQ(pages->ActivePage(), pages->GetPage(1));
  EXPECT_EQ(pages->ActivePage()->objectName(), "TabSheet2");
  EXPECT_EQ(pages->GetPage(1)->findChild<QLabel*>("Label2")->text(), "Second page");

  // The handler's effect is read from the edit, which held "untouched" until now.
  Click(button);
  EXPECT_EQ(edit->Text(), "clicked Press");
  EXPECT_EQ(Call(s, "CreatedCount").AsInteger(), 1);  // once only

  // Look 1 switches the XP style on, 2 makes the themes active and 0 does neither. The guard lives
  // for one pass, so its destructor puts the look and the system colours back before the next pass
  // sets its own.
  for (int look = 0; look <= 2; ++look) {
    test::TLookGuard guard(look);
    QImage shot = form->grab().toImage();
    EXPECT_EQ(shot.size(), QSize(320, 220));
    test::SaveScreenshot(shot, QString("script_form_look%1").arg(look));
  }
}

TEST_F(ScriptForms, EveryControlOfTheLibraryLoads) {
  script::TDCScripter s;
  s.SetScriptFile(std::string(QUILL_TEST_DATA) + "/script_forms/Gallery.pas");
  // Compile alone builds the form and its controls; no script routine has been called when they
  // are checked.
  s.Compile();
  ASSERT_NE(s.Module(), nullptr);
  auto* list = Control<TXPListBox>(s, "ListBox1");
  auto* combo = Control<TXPComboBox>(s, "ComboBox1");
  auto* progress = Control<TXPProgressBar>(s, "ProgressBar1");
  auto* scroll = Control<TCustomXPScrollBar>(s, "ScrollBar1");
  ASSERT_TRUE(list && combo && progress && scroll);
  EXPECT_EQ(list->Items().ToVector(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  // Indexes count from 0, so 1 is "beta" in the list and the second entry in the combo box.
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->Text(), "Release");
  EXPECT_EQ(progress->Max(), 200);
  EXPECT_EQ(progress->Position(), 50);
  EXPECT_EQ(scroll->Max(), 10);
  EXPECT_EQ(scroll->Position(), 7);
  QWidget* panel = WidgetOf(s.Module()->FindComponent("Panel1"));
  ASSERT_NE(panel, nullptr);
  // Nesting in the form file has to become widget parentage: the inner panel sits on the extended
  // panel, not on the form.
  EXPECT_EQ(panel->parentWidget(), WidgetOf(s.Module()->FindComponent("ExtPanel1")));
  // the tree list's columns from a collection, its nodes from a list of lists, the inspector's rows
  auto* tree = Control<TXPTreeList>(s, "TreeList1");
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->Model().ColumnCount(), 2);
  EXPECT_EQ(tree->ItemModel().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Family");
  EXPECT_EQ(tree->header()->sectionSize(0), 200);
  EXPECT_EQ(tree->ColumnSettings(1).Kind, tckPick);
  EXPECT_EQ(tree->ColumnSettings(1).Items, (std::vector<std::string>{"Cortex-M", "RISC-V"}));
  ASSERT_EQ(tree->Model().Count(), 2);
  EXPECT_EQ(tree->Model().Node(1)->Text(0), "GD32VF103");
  EXPECT_EQ(tree->Model().Node(1)->Text(1), "RISC-V");
  EXPECT_EQ(tree->LookAndFeel(), lfUltraFlat);
  EXPECT_EQ(tree->BorderColor(), rtl::clNavy);
  EXPECT_TRUE(tree->ShowRoot());
  auto* inspector = Control<TInspector>(s, "Inspector1");
  ASSERT_NE(inspector, nullptr);
  // The inspector has one top row, a category, and the two editable rows are its children, so
  // Count is 1 here and 2 on that row.
  ASSERT_EQ(inspector->Model().Count(), 1);
  TInspectorRow* build = inspector->Model().Row(0);
  EXPECT_TRUE(build->IsCategory());
  ASSERT_EQ(build->Count(), 2);
  EXPECT_EQ(build->Child(0)->Text(), "-O2");
  EXPECT_EQ(build->Child(0)->Items, (std::vector<std::string>{"-O0", "-O2"}));
  EXPECT_TRUE(build->Child(1)->Checked());
  // The same controls seen from the script's side; "Family" is the column caption checked above
  // through the item model.
  EXPECT_EQ(Call(s, "Report").AsString(), "Device,Family 2 Optimise main.c");
  classlib::TComponent* timer = s.Module()->FindComponent("Timer1");
  ASSERT_NE(timer, nullptr);
  // The timer is checked through its class's published members instead of a widget. std::get
  // throws when the value is of another type, so these lines also fix Interval as an int64_t and
  // Enabled as a bool.
  const classlib::TPublishedMember* interval = timer->ClassType()->FindMember("Interval");
  EXPECT_EQ(std::get<int64_t>(interval->Get(timer)), 250);
  EXPECT_FALSE(std::get<bool>(timer->ClassType()->FindMember("Enabled")->Get(timer)));
  for (int look = 0; look <= 2; ++look) {
    test::TLookGuard guard(look);
    test::SaveScreenshot(WidgetOf(s.Module())->grab().toImage(), QString("script_form_gallery_look%1").arg(look));
  }
}

TEST_F(ScriptForms, AnEditsChangeRunsItsScriptRoutine) {
  script::TDCScripter s;
  s.SetScriptFile(std::string(QUILL_TEST_DATA) + "/script_forms/EditChange.pas");
  // Compiled ahead of the first call, so the edit already has its text from the form file when the
  // count is read.
  ASSERT_NO_THROW(s.Compile());
  auto* edit = Control<TCustomXPEdit>(s, "Edit1");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(Call(s, "ChangeCount").AsInteger(), 0);  // the file's text is no change
  // the text set from the file put the caret at its end
  QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
  QApplication::sendEvent(edit, &x);
  EXPECT_EQ(edit->Text(), "abcx");
  EXPECT_EQ(Call(s, "ChangeCount").AsInteger(), 1);
  EXPECT_EQ(Call(s, "SeenText").AsString(), "abcx");
  // A text set by the script counts as a change just as typing does: the count goes from 1 to 2,
  // and the handler already sees the new text.
  Call(s, "SetFromScript");
  EXPECT_EQ(Call(s, "ChangeCount").AsInteger(), 2);
  EXPECT_EQ(Call(s, "SeenText").AsString(), "set");
}

// A form file whose form sets nothing before its first control still holds a form: the control needs it.
TEST_F(ScriptForms, AFormThatSetsNothingBeforeItsFirstControl) {
  script::TDCScripter s;
  s.SetScriptFile(std::string(QUILL_TEST_DATA) + "/script_forms/NoFormProperty.pas");
  ASSERT_NO_THROW(s.Compile());
  // The module must be a form object, not just any module, or the button would have no window as
  // its parent.
  ASSERT_NE(dynamic_cast<script::TCustomForm*>(s.Module()), nullptr);
  auto* button = Control<TXPBitBtn>(s, "B");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->parentWidget(), WidgetOf(s.Module()));
  EXPECT_EQ(Call(s, "Caption").AsString(), "B");
}

// An extended panel's bitmap as a form file stores it: the picture's byte count and its file, in hex.
TEST_F(ScriptForms, APanelsBitmapFromTheFormFile) {
  QImage picture(3, 2, QImage::Format_RGB32);
  // The three channels differ, so a swap of red and blue while loading would show in the pixel
  // check.
  picture.fill(qRgb(0, 128, 255));
  QByteArray bmp;
  QBuffer buffer(&bmp);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(picture.save(&buffer, "BMP"));
  const uint32_t n = static_cast<uint32_t>(bmp.size());
  QByteArray data;
  // Writes the count in four bytes, lowest first: a count of 300 (0x12C) becomes 2C 01 00 00.
  for (int i = 0; i < 4; ++i) data.append(static_cast<char>((n >> (8 * i)) & 0xFF));
  data.append(bmp);
  // mkdtemp writes the folder's real name over the X's, so this has to be a writable array, not a
  // pointer to a literal.
  char folder[] = "/tmp/quill_panel_bitmap_XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  // Writes a unit that does nothing and a form whose panel holds the given bytes, then compiles
  // it. Each stream is a temporary that closes at the end of its statement, so both files are
  // complete before Compile reads them. The scripter is returned so that the caller can look into
  // its module.
  auto load = [&](const QByteArray& bytes) {
    std::ofstream(fs::path(folder) / "Panel.pas") << "begin\nend.\n";
    std::ofstream(fs::path(folder) / "Panel.dfm")
        << "object Form1: TForm1\n  object ExtPanel1: TXPExtPanel\n    Kind = epkBitmap\n    Bitmap.Data = {\n      "
        << bytes.toHex().toStdString() << "}\n  end\nend\n";
    auto s = std::make_unique<script::TDCScripter>();
    s->SetScriptFile((fs::path(folder) / "Panel.pas").string());
    s->Compile();
    return s;
  };
  auto s = load(data);
  auto* panel = qobject_cast<TXPExtPanel*>(WidgetOf(s->Module()->FindComponent("ExtPanel1")));
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(panel->Bitmap().size(), QSize(3, 2));
  // The last pixel of the last row, so the picture has to have been read to its end.
  EXPECT_EQ(panel->Bitmap().pixel(2, 1), qRgb(0, 128, 255));
  s.reset();
  // The count in front still promises n bytes, but only n - 1 follow.
  QByteArray shortened = data.left(data.size() - 1);
  try {
    load(shortened);
    ADD_FAILURE() << "a bitmap shorter than its count was taken";
  } catch (const classlib::Exception& e) {
    EXPECT_EQ(e.Message(), std::string(folder) + "/Panel.dfm(4): Error reading ExtPanel1.Bitmap.Data: Bitmap image is not valid");
  }
  fs::remove_all(folder);
}

// A control written inside a timer has no window to sit on: the form file and the control's line are named.
TEST_F(ScriptForms, AControlInsideANonVisualComponentIsAFormError) {
  char folder[] = "/tmp/quill_no_parent_XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  std::ofstream(fs::path(folder) / "Nested.pas") << "begin\nend.\n";
  std::ofstream(fs::path(folder) / "Nested.dfm") << "object Form1: TForm1\n  object Timer1: TTimer\n"
                                                    "    object Button1: TXPBitBtn\n    end\n  end\nend\n";
  script::TDCScripter s;
  s.SetScriptFile((fs::path(folder) / "Nested.pas").string());
  try {
    s.Compile();
    ADD_FAILURE() << "a control inside a timer was taken";
  } catch (const classlib::Exception& e) {
    EXPECT_EQ(e.Message(), std::string(folder) + "/Nested.dfm(3): Control 'Button1' has no parent window");
  }
  // The form was begun before the error, yet a failed compile leaves no module behind.
  EXPECT_EQ(s.Module(), nullptr);
  fs::remove_all(folder);
}

// A handler that sets the form's ModalResult ends its modal run with it, the form's close query first.
TEST_F(ScriptForms, AModalResultSetByAHandlerEndsTheRun) {
  char folder[] = "/tmp/quill_modal_result_XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  std::ofstream(fs::path(folder) / "Modal.dfm") << "object Form1: TForm1\n  OnCloseQuery = Form1CloseQuery\n"
                                                   "  object Button1: TXPBitBtn\n    OnClick = Button1Click\n  end\nend\n";
  std::ofstream(fs::path(folder) / "Modal.pas")
      << "var Queries: Integer;\n"
         "procedure Button1Click(Sender: TObject);\nbegin\n  Form1.ModalResult := 7;\nend;\n"
         "procedure Form1CloseQuery(Sender: TObject; var CanClose: Boolean);\nbegin\n"
         "  Queries := Queries + 1;\n  CanClose := Queries > 1;\nend;\n"
         "begin\nend.\n";
  script::TDCScripter s;
  s.SetScriptFile((fs::path(folder) / "Modal.pas").string());
  s.ModalRun = true;
  // Queued before the call, because the call blocks until the modal run ends; the timer fires once
  // that run's event loop turns. Capturing by reference works because s outlives the run.
  QTimer::singleShot(0, [&] {
    auto* b = Control<TXPBitBtn>(s, "Button1");
    ASSERT_NE(b, nullptr);
    b->Click();  // refused by the close query: the run goes on
    // The first click raises Queries to 1, and 1 > 1 is false, so closing is refused. The second,
    // queued for a later turn of the loop, raises it to 2 and the run ends with ModalResult 7.
    QTimer::singleShot(0, [&] { Control<TXPBitBtn>(s, "Button1")->Click(); });
  });
  Call(s, "");
  auto* form = dynamic_cast<script::TCustomForm*>(s.Module());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->ModalResult, 7);
  fs::remove_all(folder);
}

TEST_F(ScriptForms, RefusedAutoCreationLeavesNoWindow) {
  int before = static_cast<int>(QApplication::topLevelWidgets().size());
  script::TDCScripter s;
  s.SetScriptFile(kUnit);
  // The last parameter is passed by reference; setting it to false keeps the form from being
  // created.
  s.OnAutoCreateForm = [](script::TDCScripter*, const std::string&, const std::string&, bool& create) {
    create = false;
  };
  // The script's routines can still be called without the form; the count simply stays 0.
  EXPECT_EQ(Call(s, "CreatedCount").AsInteger(), 0);
  EXPECT_EQ(s.Module(), nullptr);
  // Counted while the scripter is still alive, so a hidden window that it kept would be noticed.
  EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), before);
}

TEST_F(ScriptForms, AModalRunIsAnsweredWithoutAPerson) {
  // With an answer set beforehand the modal call returns by itself, and the answer becomes the
  // form's ModalResult; no timer has to click anything.
  SetScriptFormModalAnswer(2);
  script::TDCScripter s;
  s.SetScriptFile(kUnit);
  s.ModalRun = true;
  Call(s, "");
  auto* form = dynamic_cast<script::TCustomForm*>(s.Module());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->ModalResult, 2);
}

// The test-mode line, in a child process: this binary again, with only the child test.
TEST(ScriptFormTestMode, ChildRunsTheFormModally) {
  // RunModalChild sets this variable for the child. In an ordinary run of the whole binary the
  // test is skipped, as its form would wait for an answer.
  if (!std::getenv("QUILL_MODAL_CHILD")) GTEST_SKIP() << "runs only as the child of ModalRunPrintsItsLine";
  RegisterScriptForms();
  script::TDCScripter s;
  s.SetScriptFile(kUnit);
  s.ModalRun = true;
  script::Variant r;
  s.CallFunction("", r);
  // Reached only if the modal run returns; the parent searches the output for these words.
  std::printf("still running\n");
}

TEST(ScriptFormTestMode, ModalRunPrintsItsLine) {
  char folder[] = "/tmp/quill_script_forms_XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  // The section header alone, without any value under it, turns test mode on; the folder is handed
  // to the child as its registry.
  std::ofstream(fs::path(folder) / "HKEY_LOCAL_MACHINE.ini") << "[Software\\Quorin\\TestMode]\n";
  controls::test::TModalChild child = controls::test::RunModalChild("ScriptFormTestMode.ChildRunsTheFormModally", folder);
  fs::remove_all(folder);
  // A failed gtest run exits with 1 too, so the status alone doesn't show that the dialog ended
  // the child; the two checks below do.
  EXPECT_EQ(child.Exit, 1);
  EXPECT_EQ(child.ModalLines, std::vector<std::string>{"Running modal dialog TForm1 Script form"});
  EXPECT_FALSE(child.StillRunning);
}

}  // namespace

namespace {

// Exit stays -1 when the command could not be started or did not end by a normal exit.
struct TRun {
  int Exit = -1;
  std::string Out;
};

// environment: NAME=value words put before qhost's command. Drawn off screen, unless onDisplay: then on an X
// server of its own, where a form that waits for its answer may be shown.
TRun RunQhost(const std::string& arguments, const std::string& environment = "", bool onDisplay = false) {
  // Error output is merged into the pipe, so failure messages can be looked for like any other
  // line. The quotes keep a path with spaces in one piece.
  const std::string qhost = "'" + std::string(QUILL_QHOST) + "' " + arguments + " 2>&1";
  // On a display an inherited QT_QPA_PLATFORM has to be removed, or the window could still be
  // drawn off screen.
  std::string command =
      onDisplay ? "'" QUILL_TEST_DATA "/../support/private_display.sh' env -u QT_QPA_PLATFORM " + environment + " " + qhost
                : environment + " QT_QPA_PLATFORM=offscreen " + qhost;
  TRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buf[512];
  while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) run.Out.append(buf, n);
  // Closed only after reading to the end of the output; a child with more to write could otherwise
  // fail on the closed pipe.
  int status = ::pclose(pipe);
  run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Compares whole lines, so "ModalResult=1" is not found in "ModalResult=10".
bool HasLine(const std::string& text, const std::string& line) {
  std::istringstream lines(text);
  for (std::string l; std::getline(lines, l);)
    if (l == line) return true;
  return false;
}

TEST(QhostScript, RunsTheScriptWithItsFormAndReportsFailures) {
  const std::string data = std::string(QUILL_TEST_DATA) + "/script_forms/";
  struct Case {
    std::string args;
    int exit;
    std::string line;
  } cases[] = {
      {"script '" + data + "Unit1.pas' --modal-answer ok", 0, "ModalResult=1"},
      {"script '" + data + "Unit1.pas' --modal-answer cancel", 0, "ModalResult=2"},
      {"script '" + data + "Broken.pas' --modal-answer ok", 1,
       "qhost: " + data + "Broken.dfm(6): Class TNoSuchGauge not found"},
      {"script '" + data + "Unit1.pas' --modal-answer maybe", 2, "qhost: --modal-answer takes ok or cancel"},
      {"script", 2, "qhost: script takes one script file"},
  };
  // The cases set the exit statuses apart: 0 for a script that ran, 1 for a form that failed to
  // load, 2 for a wrong command line.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    TRun run = RunQhost(c.args);
    EXPECT_EQ(run.Exit, c.exit);
    EXPECT_TRUE(HasLine(run.Out, c.line)) << run.Out;
  }
}

// A tool that the script started is ended from its form's timer handler: while the tool runs, qhost lets the
// form's events through. The form is a window that waits for its answer (here its own handler gives it), so it
// is shown on a display.
TEST(QhostScript, AToolIsEndedFromTheScriptsHandler) {
  TRun run = RunQhost("script '" + std::string(QUILL_TEST_DATA) + "/scripts/bindings/hosted/stop_tool.pas'", "", true);
  EXPECT_EQ(run.Exit, 0);
  // Looks for each line on its own; the order in which they were printed is not checked.
  for (const char* line : {"terminate 143", "close 143", "free 143", "ModalResult=1"})
    EXPECT_TRUE(HasLine(run.Out, line)) << line << "\n" << run.Out;
}

// The PDF reader's warning that a script shows: in test mode the dialog's line and the end; answered by
// --modal-answer without being seen; where nobody can answer a window, written to the terminal as a box.
TEST(QhostScript, TheReaderWarningWithoutAPerson) {
  const std::string script = "script '" + std::string(QUILL_TEST_DATA) + "/script_forms/ReaderWarning.pas'";
  char folder[] = "/tmp/quill_reader_warning_XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  std::ofstream(fs::path(folder) / "HKEY_LOCAL_MACHINE.ini") << "[Software\\Quorin\\TestMode]\n";
  TRun testMode = RunQhost(script, std::string("QUILLMARK_REGISTRY='") + folder + "'");
  fs::remove_all(folder);
  EXPECT_EQ(testMode.Exit, 1);
  EXPECT_TRUE(HasLine(testMode.Out, "Running modal dialog TAcrobatReaderWarning Warning")) << testMode.Out;
  // The script prints "answered" after the warning returns, so its absence shows that the run
  // ended at the dialog.
  EXPECT_EQ(testMode.Out.find("answered"), std::string::npos) << testMode.Out;

  TRun answered = RunQhost(script + " --modal-answer cancel");
  EXPECT_EQ(answered.Exit, 0);
  EXPECT_TRUE(HasLine(answered.Out, "answered 2 False")) << answered.Out;

  // Neither test mode nor a given answer this time: the warning goes out as text and the script
  // receives 1, where cancel gave it 2.
  TRun offscreen = RunQhost(script);
  EXPECT_EQ(offscreen.Exit, 0);
  EXPECT_TRUE(HasLine(offscreen.Out,
                      "Warning: Some features of the Quorin Valdren documentation system use functionality unavailable "
                      "in your version of Acrobat Reader. We recommend version 6.0 or higher."))
      << offscreen.Out;
  EXPECT_TRUE(HasLine(offscreen.Out, "answered 1 False")) << offscreen.Out;
}

}  // namespace
