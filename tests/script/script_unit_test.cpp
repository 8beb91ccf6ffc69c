/*
 * Runs scripts that have a form file beside them and follows the class and the instances made from
 * that file. The fixture writes Unit1.pas and Unit1.dfm into a fresh directory; a test may replace
 * either one before its scripter's first call, which loads the pair. That call builds the form
 * class, creates the module, links its events to script routines and fires the creation event.
 * LiveScriptUnitClasses(), compared with the count taken in SetUp, shows whether a class was given
 * up. The last two tests run the dsrun program instead and judge it by exit code and output.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "script/binding.h"
#include "script/registry.h"
#include "script/script_unit.h"
#include "script/scripter.h"

using namespace script;
namespace fs = std::filesystem;

namespace {

// Components a module file of these tests holds.
class TUnitButton : public classlib::TComponent {
  QL_DECLARE_CLASS(TUnitButton)
 public:
  std::string Caption;
  // Empty until the form loader links it to a script routine, so its truth value tells the tests
  // whether a link exists.
  std::function<void(classlib::TObject*)> OnClick;
};

class TUnitEdit : public classlib::TComponent {
  QL_DECLARE_CLASS(TUnitEdit)
 public:
  std::string Text;
};

}  // namespace

// OnClick is listed without accessors, because SetUp binds it to the field through
// bind::RegisterEvent; Caption is reached through the two lambdas.
QL_DEFINE_CLASS(TUnitButton, classlib::TComponent, [](classlib::TClass& c) {
  c.Factory = [] { return new TUnitButton; };
  c.Members = {
      {"Caption", classlib::TMemberKind::mkProperty, "String",
       [](classlib::TObject* o) { return classlib::TPropValue(static_cast<TUnitButton*>(o)->Caption); },
       [](classlib::TObject* o, const classlib::TPropValue& v) {
         static_cast<TUnitButton*>(o)->Caption = std::get<std::string>(v);
       }},
      {"OnClick", classlib::TMemberKind::mkEvent, "TNotifyEvent", {}, {}},
  };
})
QL_DEFINE_CLASS(TUnitEdit, classlib::TComponent, [](classlib::TClass& c) {
  c.Factory = [] { return new TUnitEdit; };
  c.Members = {
      {"Text", classlib::TMemberKind::mkProperty, "String",
       [](classlib::TObject* o) { return classlib::TPropValue(static_cast<TUnitEdit*>(o)->Text); },
       [](classlib::TObject* o, const classlib::TPropValue& v) {
         static_cast<TUnitEdit*>(o)->Text = std::get<std::string>(v);
       }},
  };
})

namespace {

// Created counts the runs of Form1Create, so CreatedCount tells how many forms have had their
// creation event. Button1Click and ButtonCaption use the form's components by bare name, which
// works only while the names match those in kForm.
const char* kUnit =
    "var Created: Integer;\n"
    "procedure Form1Create(Sender: Variant); begin Created := Created + 1; end;\n"
    "procedure Button1Click(Sender: Variant); begin Edit1.Text := 'clicked ' + Button1.Caption; end;\n"
    "function CreatedCount: Integer; begin Result := Created; end;\n"
    "function ButtonCaption: String; begin Result := Button1.Caption; end;\n"
    "function MakeAnother: String; var F: Variant; begin F := TForm1.Create(nil); Result := F.Caption; end;\n"
    "begin\n"
    "end.\n";

// The event lines name routines of kUnit and must change together with them. Edit1 starts without
// text, so any text found in it later comes from the click.
const char* kForm =
    "object Form1: TForm1\n"
    "  Caption = 'Script form'\n"
    "  OnCreate = Form1Create\n"
    "  object Button1: TUnitButton\n"
    "    Caption = 'Go'\n"
    "    OnClick = Button1Click\n"
    "  end\n"
    "  object Edit1: TUnitEdit\n"
    "  end\n"
    "end\n";

class ScriptUnits : public ::testing::Test {
 protected:
  void SetUp() override {
    // The event binding is made once per process, whereas the two classes are registered for each
    // test and taken out again in TearDown.
    static bool registered = false;
    if (!registered) {
      registered = true;
      bind::RegisterEvent<TUnitButton>("OnClick", &TUnitButton::OnClick);
    }
    classlib::RegisterClass(TUnitButton::StaticClass());
    classlib::RegisterClass(TUnitEdit::StaticClass());
    // Process id and test name together keep tests that run at the same time out of each other's
    // files.
    Dir = fs::temp_directory_path() / ("quill_script_unit_" + std::to_string(getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(Dir);
    Write("Unit1.pas", kUnit);
    Write("Unit1.dfm", kForm);
    // Taken before the test makes a scripter, so later comparisons hold whatever number of classes
    // was alive already.
    LiveBefore = LiveScriptUnitClasses();
  }
  void TearDown() override {
    classlib::UnregisterClass(TUnitButton::StaticClass());
    classlib::UnregisterClass(TUnitEdit::StaticClass());
    fs::remove_all(Dir);
  }
  // Binary mode keeps the bytes as given, which the offsets of the damaged form tests need. The
  // temporary stream closes at the end of the statement, so the file is complete before a scripter
  // or dsrun opens it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(Dir / name, std::ios::binary) << text; }
  // Only the path is set here; nothing is loaded yet, which leaves a test time to attach handlers
  // or set flags before its first Call.
  std::unique_ptr<TDCScripter> MakeScripter() {
    auto s = std::make_unique<TDCScripter>();
    s->SetScriptFile((Dir / "Unit1.pas").string());
    return s;
  }
  // An empty name runs the main block instead of a routine.
  static Variant Call(TDCScripter& s, const std::string& name) {
    Variant r;
    s.CallFunction(name, r);
    return r;
  }
  fs::path Dir;
  int32_t LiveBefore = 0;
};

TEST_F(ScriptUnits, TheModuleIsBuiltLinkedAndCreatedOnce) {
  auto s = MakeScripter();
  std::vector<std::string> loaded;
  s->OnModuleLoaded = [&](TDCScripter*, classlib::TComponent* m, const std::string& cls) {
    loaded.push_back(m->Name() + ":" + cls);
  };
  // The form is loaded and its creation event fired before the routine runs, so the first answer
  // is already 1, not 0.
  EXPECT_EQ(Call(*s, "CreatedCount").AsInteger(), 1);
  EXPECT_EQ(Call(*s, "CreatedCount").AsInteger(), 1);  // the creation event fires once
  auto* form = dynamic_cast<TScriptUnitForm*>(s->Module());
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(s->OwnsModule());
  EXPECT_EQ(form->ClassName(), "TForm1");
  EXPECT_EQ(form->ClassType()->Parent, TScriptUnitForm::StaticClass());
  EXPECT_EQ(form->GetScripter(), s.get());
  EXPECT_EQ(form->Caption, "Script form");
  EXPECT_EQ(loaded, (std::vector<std::string>{"Form1:TForm1"}));
  EXPECT_TRUE(IsRegisteredClass(form->ClassType()));
  EXPECT_EQ(classlib::FindClass("TForm1"), nullptr);  // no line in the name table

  EXPECT_EQ(Call(*s, "ButtonCaption").AsString(), "Go");
  auto* button = static_cast<TUnitButton*>(form->FindComponent("Button1"));
  auto* edit = static_cast<TUnitEdit*>(form->FindComponent("Edit1"));
  // Calling an empty std::function would throw, and a component not found is null, so all three
  // are checked before the click.
  ASSERT_TRUE(button && edit && button->OnClick);
  // Runs Button1Click in the script, which joins 'clicked ' and the caption 'Go' from the form
  // file.
  button->OnClick(button);
  EXPECT_EQ(edit->Text, "clicked Go");

  // the scripter's going frees its form, undoes the links and gives the class up
  s.reset();
  // The pointers form, button and edit dangle from here on; only the class count may still be
  // asked.
  EXPECT_EQ(LiveScriptUnitClasses(), LiveBefore);
}

TEST_F(ScriptUnits, AScriptCreatesInstancesOfItsFormClass) {
  auto s = MakeScripter();
  std::vector<std::string> loaded;
  s->OnModuleLoaded = [&](TDCScripter*, classlib::TComponent*, const std::string& cls) { loaded.push_back(cls); };
  // The caption comes from the form file, which shows that TForm1.Create(nil) in a script fills
  // the new instance as the loader fills the module.
  EXPECT_EQ(Call(*s, "MakeAnother").AsString(), "Script form");
  ASSERT_EQ(s->Modules().size(), 2u);
  // The scripter's own module stands at index 0 and the script's instance follows it.
  classlib::TComponent* another = s->Modules()[1];
  EXPECT_EQ(another->ClassName(), "TForm1");
  EXPECT_EQ(Call(*s, "CreatedCount").AsInteger(), 2);  // the module at the round's end, the new one at once
  EXPECT_EQ(loaded, (std::vector<std::string>{"TForm1", "TForm1"}));
  // the new instance's button is linked to the script too
  auto* button = static_cast<TUnitButton*>(another->FindComponent("Button1"));
  EXPECT_TRUE(button->OnClick);
  // The instance outlived the script's local variable F, so the test deletes it; the scripter
  // drops it from its list by itself.
  delete another;
  EXPECT_EQ(s->Modules().size(), 1u);
}

TEST_F(ScriptUnits, AFailingCreationEventIsReportedAndTheRunGoesOn) {
  // Created is still 0 when the event runs, so 1 div 0 fails before the assignment and
  // CreatedCount answers 0 afterwards.
  Write("Unit1.pas",
        "var Created: Integer;\n"
        "procedure Form1Create(Sender: Variant); begin Created := 1 div Created; end;\n"
        "function CreatedCount: Integer; begin Result := Created; end;\n"
        "begin end.\n");
  auto s = MakeScripter();
  s->UseExceptions = true;  // the script's error arrives as an exception inside the creation event
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Call(*s, "CreatedCount").AsInteger(), 0);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Division by zero"), std::string::npos) << err;
  // The failed event costs the form nothing: the module stays loaded.
  EXPECT_NE(s->Module(), nullptr);
}

TEST_F(ScriptUnits, AutoCreateRefusedLeavesNoForm) {
  auto s = MakeScripter();
  std::vector<std::string> asked;
  // The handler decides through the create reference. The single entry in asked shows that the
  // question is put once, with the form file's path and the class name.
  s->OnAutoCreateForm = [&](TDCScripter*, const std::string& file, const std::string& cls, bool& create) {
    asked.push_back(fs::path(file).filename().string() + ":" + cls);
    create = false;
  };
  // The routine still runs, and answers 0 because no form was there to fire the creation event.
  EXPECT_EQ(Call(*s, "CreatedCount").AsInteger(), 0);
  EXPECT_EQ(asked, (std::vector<std::string>{"Unit1.dfm:TForm1"}));
  EXPECT_EQ(s->Module(), nullptr);
  EXPECT_TRUE(s->Modules().empty());
  EXPECT_FALSE(s->OwnsModule());
  // the class exists, made by its scripter, and goes with it
  ASSERT_NE(s->UnitClass(), nullptr);
  EXPECT_EQ(LiveScriptUnitClasses(), LiveBefore + 1);
  s.reset();
  EXPECT_EQ(LiveScriptUnitClasses(), LiveBefore);
}

TEST_F(ScriptUnits, AModuleFileThatDoesNotReadLeavesNothingBehind) {
  Write("Unit1.dfm",
        "object Form1: TForm1\n  Caption = 'x'\n  object Button1: TUnitButton\n  end\n"
        "  object Oops: TNoSuchControl\n  end\nend\n");
  auto s = MakeScripter();
  std::string message;
  try {
    Call(*s, "CreatedCount");
  } catch (const classlib::Exception& e) {
    message = e.Message();
  }
  EXPECT_EQ(message, (Dir / "Unit1.dfm").string() + "(5): Class TNoSuchControl not found");
  // The scripter s is still alive here: the failed load itself gave the class up, not the
  // scripter's end.
  EXPECT_EQ(LiveScriptUnitClasses(), LiveBefore);
  EXPECT_EQ(s->UnitClass(), nullptr);
  EXPECT_EQ(s->Module(), nullptr);
  EXPECT_TRUE(s->Modules().empty());

  Write("Unit1.dfm", "object Form1: TForm1\n  Caption = 'x\nend\n");
  auto t = MakeScripter();
  message.clear();
  try {
    Call(*t, "CreatedCount");
  } catch (const classlib::Exception& e) {
    message = e.Message();
  }
  EXPECT_EQ(message, (Dir / "Unit1.dfm").string() + "(2): Unterminated string");
  EXPECT_EQ(LiveScriptUnitClasses(), LiveBefore);
}

TEST_F(ScriptUnits, AnInstanceOutlivesItsScripterAndKeepsItsClass) {
  auto s = MakeScripter();
  Call(*s, "CreatedCount");
  TScriptUnitClass* cls = s->UnitClass();
  ASSERT_NE(cls, nullptr);
  // a second instance, as a script makes one: filled from the file, created, linked
  auto* second = static_cast<TScriptUnitForm*>(cls->Class()->Create());
  EXPECT_EQ(Call(*s, "CreatedCount").AsInteger(), 2);
  EXPECT_EQ(second->Caption, "Script form");
  EXPECT_EQ(s->Modules().size(), 2u);
  // The count starts at 3; the scripter's end takes away its own share and that of its module,
  // which leaves 1 for the second instance.
  EXPECT_EQ(cls->RefCount(), 3);  // the scripter and two instances
  s.reset();
  // the class is still there for the instance, which no longer reaches a scripter
  EXPECT_EQ(LiveScriptUnitClasses(), LiveBefore + 1);
  EXPECT_EQ(second->ClassName(), "TForm1");
  EXPECT_EQ(second->GetScripter(), nullptr);
  // Reading cls is allowed only because second still holds the last reference; the delete below
  // ends the class and leaves cls dangling.
  EXPECT_EQ(cls->RefCount(), 1);
  auto* button = static_cast<TUnitButton*>(second->FindComponent("Button1"));
  EXPECT_FALSE(button->OnClick);  // its links went with the run
  delete second;
  EXPECT_EQ(LiveScriptUnitClasses(), LiveBefore);
}

TEST_F(ScriptUnits, DataModulesModalRunsAndClosingTheForm) {
  // a fake window counts how it is shown
  struct TFakeWindow : TCustomForm::TWindow {
    // Points at the test's local counter, which must outlive the window.
    int* Shown;
    explicit TFakeWindow(int* shown) : Shown(shown) {}
    // The comma expression counts the showing and then returns 1, which the form keeps as its
    // ModalResult.
    int32_t ShowModal() override { return ++*Shown, 1; }
    void Show() override {}
    void Hide() override {}
  };
  int shown = 0;
  SetScriptFormWindowFactory([&](TCustomForm*) { return std::make_unique<TFakeWindow>(&shown); });
  auto s = MakeScripter();
  s->ModalRun = true;
  Call(*s, "");  // the main block, then the form modally
  EXPECT_EQ(shown, 1);
  auto* form = static_cast<TCustomForm*>(s->Module());
  EXPECT_EQ(form->ModalResult, 1);
  Call(*s, "CreatedCount");  // other routines do not show it
  EXPECT_EQ(shown, 1);
  // The factory lambda refers to the local variable shown, so it must not stay installed after
  // this test.
  SetScriptFormWindowFactory(nullptr);

  // closing the scripter's own form frees it (any action but caNone)
  int closes = 0;
  // The first close answers caNone and keeps the form. The second answers caHide, yet Close()
  // returns caFree, because this form belongs to the scripter; form dangles after that.
  form->OnClose = [&](classlib::TObject*, int32_t& action) {
    ++closes;
    action = closes == 1 ? caNone : caHide;
  };
  EXPECT_EQ(form->Close(), caNone);
  EXPECT_EQ(s->Module(), form);
  EXPECT_EQ(form->Close(), caFree);
  EXPECT_EQ(s->Module(), nullptr);
  EXPECT_FALSE(s->OwnsModule());
  EXPECT_TRUE(s->Modules().empty());

  // a file whose root has nothing of a form holds a data module
  Write("Unit2.pas", "begin end.");
  // Unit2.pas has no routine called Nothing, and the module is made all the same.
  Write("Unit2.dfm", "object DataModule2: TDataModule2\n  OnCreate = Nothing\n  object Button1: TUnitButton\n  end\nend\n");
  TDCScripter d;
  d.SetScriptFile((Dir / "Unit2.pas").string());
  // Compiling alone creates the module; no routine has to be called first.
  d.Compile();
  ASSERT_NE(d.Module(), nullptr);
  EXPECT_NE(dynamic_cast<TScriptUnitDataModule*>(d.Module()), nullptr);
  EXPECT_EQ(d.Module()->ClassName(), "TDataModule2");
  EXPECT_TRUE(IsScriptFile(0, "x/Unit1.pas"));
  EXPECT_FALSE(IsScriptFile(0, "x/Unit1.dfm"));
}

}  // namespace

namespace {

// dsrun has no widgets: it reads the form file beside a script but makes no form.
TEST_F(ScriptUnits, DsrunReadsTheFormFileButMakesNoForm) {
  Write("Unit1.pas", "begin Writeln('main block'); end.");
  // The class TNotInDsrun is registered nowhere in these tests, so exit code 0 shows that dsrun
  // parses the file without looking its classes up.
  Write("Unit1.dfm", "object Form1: TForm1\n  Caption = 'x'\n  object B: TNotInDsrun\n  end\nend\n");
  auto run = [&](std::string& out) {
    // Error output is folded into the pipe, so the comparisons below cover messages as well as
    // what the script prints.
    std::string cmd = std::string(QUILL_DSRUN) + " '" + (Dir / "Unit1.pas").string() + "' 2>&1";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    // The pipe is read to its end before pclose, which waits for the child; a child blocked on a
    // full pipe would otherwise never finish.
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    int status = ::pclose(pipe);
    // A child ended by a signal has no exit code and gives -1, which matches no expected value.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string out;
  EXPECT_EQ(run(out), 0);
  EXPECT_EQ(out, "main block\n");
  Write("Unit1.dfm", "object Form1: TForm1\n  Caption = 'x\nend\n");
  out.clear();
  EXPECT_EQ(run(out), 2);
  EXPECT_NE(out.find("Unit1.dfm(2): Unterminated string"), std::string::npos) << out;
}

// A binary form file cut short or spoiled inside a value: dsrun names the form file and the byte offset.
TEST_F(ScriptUnits, DsrunNamesTheOffsetOfADamagedBinaryForm) {
  // 0 TPF0 | 4 TForm1 | 11 Form1 | 17 Caption | 25 wide string, length at 26, "Spoiled" at 30..43 | 44 end |
  // 45 TXPBitBtn | 55 Button1 | 63 Caption | 71 long string, length at 72, "cut short" at 76..84 | 85, 86, 87 ends
  std::ifstream in(std::string(QUILL_TEST_DATA) + "/forms/two_texts_bin.dfm", std::ios::binary);
  const std::string form((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The cuts and offsets below hold for this exact layout, so a changed data file stops the test
  // here.
  ASSERT_EQ(form.size(), 88u);
  std::string negative = form;
  // The length takes bytes 72 to 75 with the lowest byte first, so the sign bit lies in byte 75.
  negative[75] = '\x80';  // the long string's length below zero
  const std::string pas = (Dir / "Unit1.pas").string(), dfm = (Dir / "Unit1.dfm").string();
  Write("Unit1.pas", "begin Writeln('main block'); end.");
  // The offset reported is where the unreadable piece starts, not where the file ends. With 28
  // bytes the length at 26 is cut. With 35, only 5 of the 14 text bytes from 30 are left; with 80,
  // only 4 of the 9 from 76. The negative length is reported at 76 too, where its text would
  // begin.
  struct Case {
    std::string bytes;
    int exit;
    std::string out;
  } cases[] = {
      {form, 0, "main block\n"},
      {form.substr(0, 28), 2, pas + ": " + dfm + "(offset 26): Unexpected end of file\n"},
      {form.substr(0, 35), 2, pas + ": " + dfm + "(offset 30): Unexpected end of file\n"},
      {form.substr(0, 80), 2, pas + ": " + dfm + "(offset 76): Unexpected end of file\n"},
      {negative, 2, pas + ": " + dfm + "(offset 76): Unexpected end of file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    Write("Unit1.dfm", c.bytes);
    std::string out;
    FILE* pipe = ::popen((std::string(QUILL_DSRUN) + " '" + pas + "' 2>&1").c_str(), "r");
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    int status = ::pclose(pipe);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.exit);
    // The whole output is compared, so for a damaged form this also proves that the main block did
    // not run.
    EXPECT_EQ(out, c.out);
  }
}

}  // namespace
