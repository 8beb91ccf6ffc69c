// The files-with-options view's logic over a copy of the demo project: what is recorded, and what reaches
// the option storage when the view is applied.
#include "manager/files_with_options.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

#include "../../rtl/helper/host_in_process.h"
#include "host/stub/workspace.h"
#include "manager/forms/files_with_options_form.h"
#include "manager/forms/option_page_form.h"
#include "manager/quillmark.h"
#include "demo_project.h"
#include "test_support.h"
#include "toolchain/load_save_options.h"
#include "toolchain/project.h"

using namespace manager;
namespace fs = std::filesystem;

namespace {

// Records copies and deletes in the files-with-options view over a copied demo project, then reads
// the option storage back to see what applying did. The view is tested alone first, then through
// its form's keys and menu, the copy dialog and the manager's interface. SetUp gives three files a
// different CC_Include, so a stored value tells whose options it came from: a-inc began in
// src/main.c, b-inc in src/filter.c, c-inc in drivers/uart.c. The list has to be loaded before
// entries are looked up, and recorded actions reach the storage only at ApplyChanges.
class FilesWithOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    // Works in a temporary copy, so whatever a test stores or applies stays out of the build's own
    // demo.
    fs::copy(QUILL_BUILD_DIR "/demo", Dir.File("demo"), fs::copy_options::recursive);
    fs::copy(QUILL_BUILD_DIR "/product", Dir.File("product"), fs::copy_options::recursive);
    Host = host::TProject::Load(Dir.File("demo/demo.qprj"));
    Project = toolchain::TProject::Create(Host.Get(), Dir.File("product"), "");
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a project
    // without a toolchain.
    ASSERT_NE(Project->CurrentToolchain, nullptr);
    // Three files with options of their own, listed as the store lists them.
    Store().WriteValue(Section("src/main.c"), "CC_Include", "a-inc");
    Store().WriteValue(Section("src/filter.c"), "CC_Include", "b-inc");
    Store().WriteValue(Section("drivers/uart.c"), "CC_Include", "c-inc");
    // Deliberately not in alphabetical order, so the stored order and the sorted order on screen
    // can be told apart.
    Store().WriteValue(Store().SectionName("Options"), "FileList", "src/main.c,src/filter.c,drivers/uart.c");
  }
  toolchain::TLoadSaveOptions& Store() { return *Project->OptionStore; }
  // The section is looked up by the file's full path in the copy, while the list and the view's
  // entries hold paths relative to the project folder.
  std::string Section(const std::string& relative) { return Store().GetOptionSection(Dir.File("demo/" + relative)); }
  // The file's CC_Include as stored, "<none>" without one.
  std::string Stored(const std::string& relative) {
    return Store().ReadValue(Section(relative), "CC_Include", "<none>");
  }
  std::string List() { return Store().ReadValue(Store().SectionName("Options"), "FileList", ""); }
  static std::vector<std::string> Names(const std::vector<TFileOptionRef*>& refs) {
    std::vector<std::string> names;
    for (auto* r : refs) names.push_back(r->FileName);
    return names;
  }
  // Matches the exact spelling and returns null without a match. The view owns the entry: a
  // pointer to a deleted one must not be used after ApplyChanges, which drops it from FileRefs.
  TFileOptionRef* Ref(TFilesWithOptions& v, const std::string& name) {
    for (auto& r : v.FileRefs)
      if (r->FileName == name) return r.get();
    return nullptr;
  }

  // Declared first and so destroyed last: the project goes before the host it was created on, and
  // both before their folder.
  toolchain_test::TempDir Dir;
  classlib::IPtr<host::TProject> Host;
  std::unique_ptr<toolchain::TProject> Project;
};

TEST_F(FilesWithOptions, LoadsTheGroupsListAndShowsItSorted) {
  // Guards the premise: were the two names equal, a view that read the plain section would pass as
  // well.
  ASSERT_NE(Store().SectionName("Options"), "Options");  // the demo's toolchain has a group suffix
  TFilesWithOptions view(Project.get());
  view.LoadFileList();
  EXPECT_EQ(Names(view.Shown()), (std::vector<std::string>{"drivers/uart.c", "src/filter.c", "src/main.c"}));
}

TEST_F(FilesWithOptions, ACopyChainCopiesFromTheFirstSource) {
  TFilesWithOptions view(Project.get());
  view.LoadFileList();
  TFileOptionRef *a = Ref(view, "src/main.c"), *b = Ref(view, "src/filter.c"), *c = Ref(view, "drivers/uart.c");
  view.Copy(a);
  EXPECT_EQ(view.Status, "src/main.c options copied");
  view.Paste(b);
  EXPECT_EQ(view.Status, "src/main.c options copied into src/filter.c");
  view.Copy(b);
  view.Paste(c);
  // The second paste names src/filter.c, but that entry already takes its options from src/main.c,
  // so the source recorded is src/main.c. That is why b-inc reaches no other file below.
  EXPECT_EQ(c->Source, a);
  view.ApplyChanges();
  EXPECT_EQ(Stored("src/filter.c"), "a-inc");
  EXPECT_EQ(Stored("drivers/uart.c"), "a-inc");
  EXPECT_EQ(Stored("src/main.c"), "a-inc");
}

TEST_F(FilesWithOptions, CopiesRunBeforeDeletesAndDeletesWaitForApply) {
  TFilesWithOptions view(Project.get());
  view.LoadFileList();
  TFileOptionRef *a = Ref(view, "src/main.c"), *b = Ref(view, "src/filter.c");
  view.Copy(a);
  view.Paste(b);
  // Deletes the source of a copy still waiting. Were deletes applied first, src/filter.c would
  // find nothing left to copy.
  view.Delete(a);
  EXPECT_EQ(view.Status, "src/main.c options deleted");
  EXPECT_EQ(Names(view.Shown()), (std::vector<std::string>{"drivers/uart.c", "src/filter.c"}));
  EXPECT_EQ(Stored("src/main.c"), "a-inc");  // only the line went
  EXPECT_EQ(List(), "src/main.c,src/filter.c,drivers/uart.c");
  view.ApplyChanges();
  EXPECT_EQ(Stored("src/filter.c"), "a-inc");
  EXPECT_EQ(Stored("src/main.c"), "<none>");
  // The remaining names keep their stored order; the sorting is for display only.
  EXPECT_EQ(List(), "src/filter.c,drivers/uart.c");
}

TEST_F(FilesWithOptions, CopyToFilesAddsFilesNotListedYet) {
  TFilesWithOptions view(Project.get());
  view.LoadFileList();
  // One name is listed already in another case, the other is new: three entries become four, not
  // five.
  view.CopyToFiles(Ref(view, "drivers/uart.c"), {"SRC/MAIN.C", "drivers/timer.c"});
  EXPECT_EQ(view.FileRefs.size(), 4u);  // SRC/MAIN.C is src/main.c
  EXPECT_EQ(Names(view.Shown()),
            (std::vector<std::string>{"drivers/timer.c", "drivers/uart.c", "src/filter.c", "src/main.c"}));
  view.ApplyChanges();
  EXPECT_EQ(Stored("src/main.c"), "c-inc");
  EXPECT_EQ(Stored("drivers/timer.c"), "c-inc");
  // The new file goes to the end of the list, and the matched one keeps the spelling it was stored
  // with.
  EXPECT_EQ(List(), "src/main.c,src/filter.c,drivers/uart.c,drivers/timer.c");
}

TEST_F(FilesWithOptions, NothingChangesWithoutASource) {
  TFilesWithOptions view(Project.get());
  view.LoadFileList();
  view.Paste(Ref(view, "src/filter.c"));  // no Copy before
  view.CopyToFiles(Ref(view, "src/main.c"), {});  // the copy dialog cancelled
  for (auto& r : view.FileRefs) EXPECT_EQ(r->Action, TFileOptionRef::NoAction) << r->FileName;
  EXPECT_EQ(view.Status, "");
  view.ApplyChanges();
  EXPECT_EQ(Stored("src/filter.c"), "b-inc");
  EXPECT_EQ(Stored("src/main.c"), "a-inc");
}

// Copying B back into A after A → B: A keeps its own options.
TEST_F(FilesWithOptions, CopyingBackKeepsTheOriginal) {
  TFilesWithOptions view(Project.get());
  view.LoadFileList();
  TFileOptionRef *a = Ref(view, "src/main.c"), *b = Ref(view, "src/filter.c");
  view.Copy(a);
  view.Paste(b);
  view.Copy(b);
  // The source of src/filter.c is src/main.c itself, so following the chain leads back to the
  // target. Taking the stored options of src/filter.c instead would leave b-inc in src/main.c.
  view.Paste(a);
  view.ApplyChanges();
  EXPECT_EQ(Stored("src/main.c"), "a-inc");
  EXPECT_EQ(Stored("src/filter.c"), "a-inc");
}

// Applying again repeats nothing, over options set in between.
TEST_F(FilesWithOptions, ASecondApplyChangesNothing) {
  TFilesWithOptions view(Project.get());
  view.LoadFileList();
  view.Copy(Ref(view, "src/main.c"));
  view.Paste(Ref(view, "src/filter.c"));
  view.Delete(Ref(view, "drivers/uart.c"));
  view.ApplyChanges();
  // The first apply removed the deleted entry, which leaves src/main.c and src/filter.c.
  EXPECT_EQ(view.FileRefs.size(), 2u);
  // Both values are written behind the view's back: a repeated copy would bring a-inc back, and a
  // repeated delete would leave no value at all.
  Store().WriteValue(Section("src/filter.c"), "CC_Include", "set-since");
  Store().WriteValue(Section("drivers/uart.c"), "CC_Include", "again");
  view.ApplyChanges();
  EXPECT_EQ(Stored("src/filter.c"), "set-since");
  EXPECT_EQ(Stored("drivers/uart.c"), "again");
}

// ---- the forms ----

void Save(QWidget* w, const char* name) {
  const QString folder = QStringLiteral(QUILL_BUILD_DIR "/screenshots");
  // Succeeds when the folder exists already, so whichever test saves first creates it.
  QDir().mkpath(folder);
  w->grab().toImage().save(folder + "/" + name + ".png");
}

void Press(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // sendEvent delivers at once and takes no ownership, so the event can live on the stack and its
  // effect can be checked on return.
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(w, &press);
}

std::vector<std::string> Rows(controls::TXPTreeList& tree) {
  std::vector<std::string> rows;
  for (int i = 0; i < tree.Model().Count(); ++i) rows.push_back(tree.Model().Node(i)->Text(0));
  return rows;
}

TEST_F(FilesWithOptions, TheViewsKeysAndMenu) {
  TQKFormFileWithOptions form(nullptr, Project.get());
  for (const char* name : {"Text_Status", "Tree_Files", "PopupMenu1", "Button_Delete", "Button_Copy", "Paste1",
                           "Button_CopyToFile"})
    EXPECT_NE(form.findChild<QObject*>(name), nullptr) << name;
  EXPECT_EQ(form.Caption(), "QKFormFileWithOptions");
  EXPECT_EQ(Rows(*form.Tree_Files), (std::vector<std::string>{"drivers/uart.c", "src/filter.c", "src/main.c"}));
  EXPECT_EQ(form.Text_Status->text(), "");
  form.resize(360, 240);
  form.show();
  // The keys act on the focused entry, so the focus moves from source to target between Ctrl+C and
  // Ctrl+V.
  form.Focus(Ref(form.View(), "src/main.c"));
  Press(form.Tree_Files, Qt::Key_C, Qt::ControlModifier);
  form.Focus(Ref(form.View(), "src/filter.c"));
  Press(form.Tree_Files, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(form.Text_Status->text().toStdString(), "src/main.c options copied into src/filter.c");
  QApplication::processEvents();
  Save(&form, "files-with-options");
  form.Focus(Ref(form.View(), "drivers/uart.c"));
  Press(form.Tree_Files, Qt::Key_Delete);
  EXPECT_EQ(Rows(*form.Tree_Files), (std::vector<std::string>{"src/filter.c", "src/main.c"}));
  // The row is gone from the tree, but the stored options wait for the apply.
  EXPECT_EQ(Stored("drivers/uart.c"), "c-inc");
  // Copy to files through the menu, the dialog answered in its place.
  std::string asked;
  // Stands in for the modal dialog, which would otherwise wait for a user; returning true accepts
  // the files put into chosen.
  form.RunCopyDialog = [&](const std::string& source, std::vector<std::string>& chosen) {
    asked = source;
    chosen = {"drivers/timer.c"};
    return true;
  };
  form.Focus(Ref(form.View(), "src/main.c"));
  form.Button_CopyToFile->trigger();
  EXPECT_EQ(asked, "src/main.c");
  EXPECT_EQ(Rows(*form.Tree_Files), (std::vector<std::string>{"drivers/timer.c", "src/filter.c", "src/main.c"}));
  // One apply carries out all that was recorded: the paste by keys, the delete and the copy from
  // the menu.
  form.View().ApplyChanges();
  EXPECT_EQ(Stored("drivers/timer.c"), "a-inc");
  EXPECT_EQ(Stored("src/filter.c"), "a-inc");
  EXPECT_EQ(Stored("drivers/uart.c"), "<none>");
}

TEST_F(FilesWithOptions, TheCopyDialogKeepsTheOrderOfChoosing) {
  auto dialog = controls::TServerDialog::Create<TQKFormCopyOptionsToFile>(nullptr, "src/main.c", Project.get());
  EXPECT_EQ(dialog->Caption(), "Copy Options to File");
  // The demo's documents, relative to the project file.
  EXPECT_EQ(Rows(*dialog->Tree_Files), (std::vector<std::string>{"src/main.c", "src/filter.c", "drivers/uart.c",
                                                                   "drivers/timer.c", "drivers/wave.s"}));
  int result = 0;
  // ShowModal blocks, so the steps are queued beforehand and run once its event loop turns.
  QTimer::singleShot(0, dialog.get(), [&] {
    QItemSelectionModel* s = dialog->Tree_Files->selectionModel();
    auto row = [&](int i) { return dialog->Tree_Files->ItemModel().index(i, 0); };
    // Row 3 is chosen before row 1, and Select adds to the selection without clearing it. The
    // result must be drivers/timer.c, then src/filter.c; row order would give the reverse.
    s->select(row(3), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    s->select(row(1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QApplication::processEvents();
    Save(dialog.get(), "copy-options-to-file");
    dialog->Button_OK->Click();
  });
  result = dialog->ShowModal();
  EXPECT_EQ(result, classlib::mrOk);
  classlib::TStringList& chosen = dialog->GetSelectedFiles();
  ASSERT_EQ(chosen.Count(), 2);
  EXPECT_EQ(chosen[0], "drivers/timer.c");
  EXPECT_EQ(chosen[1], "src/filter.c");
}

TEST_F(FilesWithOptions, TheManagerHandsOutTheView) {
  hostinprocess::THostInProcess host;
  classlib::IPtr<IQuillmark> m = manager_forms_test::MakeManager(Host.Get(), Dir.File("product"));
  ASSERT_TRUE(m);
  classlib::IPtr<IFilesWithOptionsView> view;
  EXPECT_EQ(m->CreateFilesWithOptionsView(view), classlib::E_UNEXPECTED);  // nothing installed
  EXPECT_FALSE(view);
  InstallOptionPageForms();
  ASSERT_EQ(m->CreateFilesWithOptionsView(view), classlib::S_OK);
  ASSERT_TRUE(view);
  auto* wrapper = dynamic_cast<TFilesWithOptionDlgWrapper*>(view.Get());
  ASSERT_NE(wrapper, nullptr);
  EXPECT_FALSE(wrapper->FreeAtOnce());
  auto* form = qobject_cast<TQKFormFileWithOptions*>(wrapper->Form());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Rows(*form->Tree_Files), (std::vector<std::string>{"drivers/uart.c", "src/filter.c", "src/main.c"}));
  form->View().Delete(Ref(form->View(), "src/main.c"));
  // Applied through the interface, which has to reach the delete recorded in the form behind it.
  EXPECT_EQ(view->ApplyChanges(), classlib::S_OK);
  EXPECT_EQ(List(), "src/filter.c,drivers/uart.c");
  // The installation outlives a test's objects, and other tests in this process expect to start
  // with nothing installed.
  RemoveOptionPageForms();
  view = nullptr;
}

}  // namespace
