// The script dialogs in a windowed run: the page's "Edit..." opens the folder-list editor, whose OK reaches
// the row; the folder browser refuses a folder outside the project's.
#include "toolchain/forms/script_dialog_forms.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <filesystem>

#include "controls/browse_dialogs.h"
#include "host/stub/workspace.h"
#include "manager/forms/option_page_form.h"
#include "test_support.h"
#include "tests/support/wait_until.h"
#include "toolchain/forms/manage_list_form.h"
#include "toolchain/project.h"

namespace fs = std::filesystem;

namespace {

// Stands in for the file dialog and reports to its maker through Seen. The settings it writes to
// belong to the TFolderAnswer that made it, so that object has to outlive the dialog.
struct TFileAnswer : controls::IFileDialog {
  controls::TFileDialogSettings* Seen;
  explicit TFileAnswer(controls::TFileDialogSettings* seen) : Seen(seen) {}
  bool IsSaveDialog() const override { return false; }
  // The settings are copied before the file name is filled in, so the copy holds what the caller
  // asked for and not the answer.
  bool Execute(controls::TFileDialogSettings& settings) override {
    *Seen = settings;
    settings.FileName = "/chosen/a.c";
    return true;
  }
};

// Is handed to SetBrowseDialogs as a plain pointer to a local, so each test that installs it sets
// the pointer back to null before the object goes out of scope.
struct TFolderAnswer : controls::IBrowseDialogs {
  std::string Answer, Caption, Start;
  controls::TFileDialogSettings FileSettings;
  std::unique_ptr<controls::IFileDialog> CreateFileDialog(QWidget*, bool) override {
    return std::make_unique<TFileAnswer>(&FileSettings);
  }
  // Accepts every time, as if the user had pressed OK. A false result in the test therefore comes
  // from the check on the chosen folder and not from a cancelled dialog.
  bool BrowseForFolder(QWidget*, const std::string& caption, const std::string& start, std::string& folder) override {
    Caption = caption;
    Start = start;
    folder = Answer;
    return true;
  }
};

TEST(ScriptDialogForms, TheFolderBrowserStaysInsideTheRoot) {
  toolchain_test::TempDir dir;
  dir.Write("proj/src/keep", "");
  dir.Write("other/keep", "");
  TFolderAnswer answer;
  controls::SetBrowseDialogs(&answer);
  toolchain::TScriptDialogForms forms;
  // The last two paths are the hard ones: "proj/../other" starts with the root's text but leads
  // out of it, and "projx" only shares its first letters. A plain comparison of prefixes would
  // take both.
  struct {
    std::string chosen;
    bool taken;
  } cases[] = {{dir.File("proj/src"), true}, {dir.File("proj"), true}, {dir.File("other"), false},
               {dir.File("proj/../other"), false}, {dir.File("projx"), false}};
  for (const auto& c : cases) {
    answer.Answer = c.chosen;
    // Set anew for each case, since an accepted folder overwrites it. A refusal has to leave "src"
    // as it was, and the browser has to start at that folder joined to the root, "proj/" and "src"
    // giving "proj/src".
    std::string folder = "src";
    EXPECT_EQ(forms.SelectDirectory("Select Directory", dir.File("proj/"), folder), c.taken) << c.chosen;
    EXPECT_EQ(folder, c.taken ? c.chosen : "src") << c.chosen;
    EXPECT_EQ(answer.Caption, "Select Directory");
    EXPECT_EQ(answer.Start, dir.File("proj/src"));
  }
  controls::SetBrowseDialogs(nullptr);
}

TEST(ScriptDialogForms, TheRootedBrowserHidesFoldersOutsideTheRoot) {
  toolchain_test::TempDir dir;
  dir.Write("proj/src/keep", "");
  dir.Write("proj/inc/keep", "");
  dir.Write("other/keep", "");
  auto dialog = controls::MakeRootedFolderDialog(nullptr, "Select Directory", dir.File("proj"), dir.File("proj"));
  dialog->resize(560, 360);
  dialog->show();
  auto* proxy = dialog->proxyModel();
  ASSERT_NE(proxy, nullptr);
  auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
  ASSERT_NE(files, nullptr);
  // The folder model fills in the background: wait until the root's folders are listed and the folder
  // outside it is known to the model, so that only the filter can keep it out of view.
  auto serve = [] { QApplication::processEvents(); };
  // The two rows waited for are src and inc.
  ASSERT_TRUE(testwait::WaitUntil(
      [&] { return files->rowCount(files->index(QString::fromStdString(dir.File("proj")))) >= 2; }, serve));
  ASSERT_TRUE(testwait::WaitUntil(
      [&] { return files->index(QString::fromStdString(dir.File("other"))).isValid(); }, serve));
  QApplication::processEvents();
  // A row that the filter rejects has no place in the proxy, so it maps to an invalid index;
  // validity here means that the folder is shown.
  auto shown = [&](const std::string& path) {
    return proxy->mapFromSource(files->index(QString::fromStdString(path))).isValid();
  };
  EXPECT_TRUE(shown(dir.File("proj/src")));
  EXPECT_TRUE(shown(dir.File("proj")));
  EXPECT_TRUE(shown(dir.Path()));  // on the way to the root
  EXPECT_FALSE(shown(dir.File("other")));
  // No expectation depends on the picture, so failing to save it does not fail the test.
  const QString folder = QStringLiteral(QUILL_BUILD_DIR "/screenshots");
  QDir().mkpath(folder);
  dialog->grab().toImage().save(folder + "/folder-browser.png");
  dialog->hide();
}

TEST(ScriptDialogForms, TheFileDialogTakesTheScriptsFilter) {
  TFolderAnswer answer;
  controls::SetBrowseDialogs(&answer);
  toolchain::TScriptDialogForms forms;
  std::string file;
  EXPECT_TRUE(forms.OpenFile("/proj", "Linker scripts|*.ld", file));
  EXPECT_EQ(file, "/chosen/a.c");
  EXPECT_EQ(answer.FileSettings.Filter, "Linker scripts|*.ld");
  EXPECT_EQ(answer.FileSettings.InitialDir, "/proj");
  controls::SetBrowseDialogs(nullptr);
}

TEST(ScriptDialogForms, EditOnTheIncludeRowOpensTheFolderListEditor) {
  toolchain_test::TempDir dir;
  // The test works on copies, so that whatever loading or editing writes stays in the temporary
  // folder.
  fs::copy(QUILL_BUILD_DIR "/demo", dir.File("demo"), fs::copy_options::recursive);
  fs::copy(QUILL_BUILD_DIR "/product", dir.File("product"), fs::copy_options::recursive);
  auto host = host::TProject::Load(dir.File("demo/demo.qprj"));
  auto project = toolchain::TProject::Create(host.Get(), dir.File("product"), "");
  toolchain::InstallScriptDialogForms();
  manager::TQKFormEmbOptions form(nullptr, project->GetProjectFileName(), true);
  form.Populate(project.get(), nullptr);
  form.SelectPage("CC");
  controls::TInspectorRow* row = nullptr;
  // rfind from position 0 matches only at the start of the caption, so text after "Include
  // folders" does not matter. If several rows matched, the last would be used.
  for (controls::TInspectorRow* r : form.Page().Inspector.AllRows())
    if (r->Caption.rfind("Include folders", 0) == 0) row = r;
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(row->OnButtonClick);
  bool opened = false;
  // Queued before the button is pressed, because the click runs the editor's modal loop and
  // returns only once the editor is closed. The timer fires inside that loop, finds the form being
  // run there and works its buttons.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = dynamic_cast<toolchain::TManagePathListForm*>(w); f && f->InModalLoop()) {
        opened = true;
        f->Model().SetEntry("lib");
        f->Sync();
        f->btnAdd->Click();
        f->btnOK->Click();
      }
  });
  row->OnButtonClick(*row, 0);
  toolchain::RemoveScriptDialogForms();
  // Tells an editor that never opened from one that opened but did not pass its list on.
  EXPECT_TRUE(opened);
  // The new entry is put behind the "." already in the list, with a semicolon between them.
  EXPECT_EQ(form.Page().GetOptionValue("CC_Include"), ".;lib");
}

}  // namespace
