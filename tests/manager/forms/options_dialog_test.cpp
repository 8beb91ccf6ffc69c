// The module's options dialog and the manager's ShowOptionsDialog, on a copy of the demo project; the
// screenshot goes under <build>/screenshots.
#include "manager/forms/options_dialog.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../rtl/helper/host_in_process.h"
#include "host/stub/project_file.h"
#include "host/stub/workspace.h"
#include "manager/forms/option_page_form.h"
#include "manager/quillmark.h"
#include "demo_project.h"
#include "test_support.h"
#include "toolchain/project.h"

using namespace manager;
namespace fs = std::filesystem;

namespace {

// A host project whose device cannot be set: applying the page fails.
class TFailingProject : public host::TProject {
 public:
  using host::TProject::TProject;
  // Only this call fails; the rest is inherited, so the page fills as usual and the failure comes
  // when it is applied.
  classlib::HRESULT DM_SetDeviceName(const std::string&) override { return classlib::E_FAIL; }
};

using manager_forms_test::TDemo;

// The demo over a host project that refuses to store its device.
classlib::IPtr<host::TProject> LoadFailingProject(const std::string& file) {
  // Handed to TDemo as its loader: the project file is read as usual, only the class built from it
  // differs.
  return classlib::MakeInterfaced<TFailingProject>(file, host::LoadProjectFile(file));
}

// Runs the dialog over the project page; `during` acts while the modal loop runs (then ends it if it can).
int RunDialog(TDemo& demo, const std::function<void(TQKOptionsDialog&)>& during, const char* screenshot = nullptr) {
  auto page = std::make_unique<TQKFormEmbOptions>(nullptr, demo.Project->GetProjectFileName(), true);
  page->Populate(demo.Project.get(), nullptr);
  page->SelectPage("CC");
  auto dialog = controls::TServerDialog::Create<TQKOptionsDialog>(nullptr, page.get());
  // Queued before ShowModal, which does not return until the dialog ends; the zero timer fires
  // inside its loop.
  QTimer::singleShot(0, dialog.get(), [&] {
    // Taken before during runs, since that may close the dialog.
    if (screenshot) {
      const QString folder = QStringLiteral(QUILL_BUILD_DIR "/screenshots");
      QDir().mkpath(folder);
      dialog->grab().toImage().save(folder + "/" + screenshot + ".png");
    }
    during(*dialog);
    // Ends a dialog that during left open, so ShowModal can return. Such a run gives mrCancel,
    // while one closed by OK keeps mrOk.
    if (dialog->isVisible()) dialog->Button_Cancel->Click();
  });
  const int result = dialog->ShowModal();
  // The dialog puts the page into its panel, and a Qt parent deletes its children. Deleting the
  // page first takes it out of the parent; left to the end of the scope, the dialog would go first
  // and the page could be deleted twice.
  page.reset();
  return result;
}

TEST(OptionsDialog, ControlsAndCaption) {
  TDemo demo;
  std::string caption;
  RunDialog(
      demo,
      [&](TQKOptionsDialog& d) {
        // Copied out, because the dialog no longer exists once RunDialog returns.
        caption = d.Caption();
        for (const char* name : {"Button_Cancel", "Button_OK", "Button_Defaults", "Panel1"})
          EXPECT_NE(d.findChild<QObject*>(name), nullptr) << name;
        EXPECT_EQ(d.Page->parentWidget(), d.Panel1);
        EXPECT_TRUE(d.Page->isVisible());
        EXPECT_EQ(d.Button_Defaults->Caption(), "Set to Defaults");
      },
      "options-dialog");
  EXPECT_EQ(caption, "Options for demo");
}

TEST(OptionsDialog, DefaultsThenCancelStoresNothingAndOkStores) {
  TDemo demo;
  const std::string before = demo.Storage();
  EXPECT_EQ(RunDialog(demo,
                      [](TQKOptionsDialog& d) {
                        d.Page->Page().SetOptionText("CC_Include", "changed");
                        // Both the edit and the defaults change the page alone; RunDialog then
                        // cancels, and the storage must equal its earlier text.
                        d.Button_Defaults->Click();
                      }),
            classlib::mrCancel);
  EXPECT_EQ(demo.Storage(), before);

  EXPECT_EQ(RunDialog(demo,
                      [](TQKOptionsDialog& d) {
                        d.Page->Page().SetOptionText("CC_Include", "inc;lib");
                        d.Button_OK->Click();
                      }),
            classlib::mrOk);
  // The newline pins the whole value: a stored inc;lib2 would not match.
  EXPECT_NE(demo.Storage().find("CC_Include=inc;lib\n"), std::string::npos) << demo.Storage();
}

TEST(OptionsDialog, AFailingApplyKeepsItOpen) {
  TDemo demo(LoadFailingProject);
  const std::string before = demo.Storage();
  bool openAfterOk = false;
  EXPECT_EQ(RunDialog(demo,
                      [&](TQKOptionsDialog& d) {
                        d.Button_OK->Click();
                        // Read right after the click, before RunDialog cancels: a modal result of
                        // 0 means that OK has not ended the loop.
                        openAfterOk = d.InModalLoop() && d.isVisible() && d.ModalResult() == 0;
                      }),
            classlib::mrCancel);
  EXPECT_TRUE(openAfterOk);
  // The failed apply must leave no part of the options stored.
  EXPECT_EQ(demo.Storage(), before);
}

// The manager: the dialog for the project or one file, and the failure status without widgets.
TEST(OptionsDialog, TheManagerShowsIt) {
  TDemo demo;
  hostinprocess::THostInProcess host;
  classlib::IPtr<IQuillmark> m = manager_forms_test::MakeManager(demo.Host.Get(), demo.Dir.File("product"));
  ASSERT_TRUE(m);

  EXPECT_EQ(m->ShowOptionsDialog("", "CC"), classlib::E_UNEXPECTED);  // nothing installed: no dialog
  InstallOptionPageForms();
  std::vector<std::pair<std::string, bool>> shown;  // caption, project level
  // The manager creates the dialog itself, so the test has no pointer to it and looks for it among
  // the top-level windows. The timer fires once, so watch is needed before each call.
  auto watch = [&] {
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<TQKOptionsDialog*>(w); d && d->InModalLoop()) {
          shown.emplace_back(d->Caption(), d->Page->Page().IsProject);
          d->Button_Cancel->Click();
        }
    });
  };
  std::string projectFile;
  ASSERT_EQ(demo.Host->DM_ProjectFullPath(projectFile), classlib::S_OK);
  // The project's path in capitals must still count as the project, just as an empty document
  // does.
  std::string upper = projectFile;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& document : {std::string(), upper, demo.Dir.File("demo/src/main.c")}) {
    watch();
    // Cancelling is no failure: the status is S_OK although each of these dialogs is cancelled.
    EXPECT_EQ(m->ShowOptionsDialog(document, "CC"), classlib::S_OK) << document;
  }
  // The caption names the project even for a single file, so only the flag tells the two levels
  // apart.
  const std::vector<std::pair<std::string, bool>> expected = {
      {"Options for demo", true}, {"Options for demo", true}, {"Options for demo", false}};
  EXPECT_EQ(shown, expected);
  // Leaves nothing installed for the tests that follow, as this one expected at its own start.
  RemoveOptionPageForms();
}

}  // namespace
