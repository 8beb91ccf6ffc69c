#include "host/qhost/project_options.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <pugixml.hpp>
#include <set>

#include "classlib/exception.h"
#include "classlib/sysutils.h"
#include "host/stub/host.h"
#include "host/stub/project_file.h"
#include "rtl/forms/window_handles.h"
#include "toolchain/toolchain_notification.h"

namespace qhost {

namespace {

using classlib::HRESULT;
using classlib::IPtr;

// The window the page goes into: the module finds it by its handle.
class THolder : public classlib::TInterfacedObject, public rtl::IExternalFormHolder {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IExternalFormHolder)
 public:
  explicit THolder(QWidget* window) : FWindow(window) {}
  HRESULT GetParentWindow(uintptr_t& Result) override {
    Result = rtl::WindowHandleOf(FWindow);
    return classlib::S_OK;
  }
  HRESULT SetDialogHandle(uintptr_t) override { return classlib::S_OK; }

 private:
  QWidget* FWindow;
};

class TDeviceListener : public classlib::TInterfacedObject, public manager::IDeviceChangeListener {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, manager::IDeviceChangeListener)
 public:
  HRESULT DeviceChanged(const std::string& DeviceName) override {
    std::cout << "DeviceChanged " << DeviceName << std::endl;
    return classlib::S_OK;
  }
};

// Keeps the page as large as its window, and the window at least as large as the page's own minimum (its
// controls' room), which may grow while it shows (a longer device name, say).
class TFitPage : public QObject {
 public:
  TFitPage(QWidget* window, rtl::IExternalForm* page) : QObject(window), FWindow(window), FPage(page) {
    window->installEventFilter(this);
    FindForm();
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == FWindow && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
      FindForm();
      FPage->SetBounds(0, 0, FWindow->width(), FWindow->height());
    }
    if (watched == FForm && event->type() == QEvent::LayoutRequest)
      FWindow->setMinimumSize(FForm->minimumSizeHint());
    return false;
  }

 private:
  // The page's widget has a handle once its window exists.
  void FindForm() {
    uintptr_t handle = 0;
    if (FForm || classlib::Failed(FPage->GetHandle(handle)) || !handle) return;
    FForm = rtl::WidgetOfHandle(handle);
    if (!FForm) return;
    FForm->installEventFilter(this);
    FWindow->setMinimumSize(FForm->minimumSizeHint());
  }

  QWidget* FWindow;
  rtl::IExternalForm* FPage;
  QPointer<QWidget> FForm;
};

// The groups' tool ids of a definition file and of the files it includes (beside it), each file once.
void CollectToolPages(const std::filesystem::path& file, std::set<std::string>& seen, std::vector<std::string>& pages) {
  if (!seen.insert(file.filename().string()).second) return;
  pugi::xml_document document;
  if (!document.load_file(file.c_str())) return;
  const pugi::xml_node root = document.document_element();
  for (pugi::xpath_node found : root.select_nodes(".//options//tool_id[@id_ref]")) {
    const std::string id = found.node().attribute("id_ref").value();
    if (std::find(pages.begin(), pages.end(), id) == pages.end()) pages.push_back(id);
  }
  for (pugi::xml_node include : root.children("include"))
    CollectToolPages(file.parent_path() / classlib::Trim(include.text().get()), seen, pages);
}

// The project as the module writes it when nobody touched its options: a page for the same document,
// applied as it opens. OK writes every build setting and folder list, the defaults too; only what differs
// from this is what the person changed.
host::TProjectFile UntouchedState(manager::IQuillmark& manager, host::TProject& project, const std::string& document,
                                  const std::string& pageName) {
  IPtr<manager::IEmbeddedOptionsPage> page;
  if (classlib::Succeeded(manager.CreateOptionsPage(document, pageName, page)) && page) page->ApplyOptions();
  page = nullptr;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return project.ToFile();
}

// A save that failed, as a person at the window meets it: a box over the window naming the file and why
// (the terminal gets the same line).
void ShowSaveFailure(const std::string& message) {
  std::cerr << "qhost: " << message << std::endl;
  QMessageBox::critical(QApplication::activeModalWidget(), "Error", QString::fromStdString(message));
}

}  // namespace

std::vector<std::string> ToolPages(const std::string& productDir, const std::string& toolchain) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(std::filesystem::path(productDir) / "etc", ec), end; !ec && it != end;
       it.increment(ec)) {
    if (!classlib::SameText(it->path().extension().string(), ".tcc")) continue;
    pugi::xml_document document;
    if (!document.load_file(it->path().c_str())) continue;
    if (classlib::Trim(document.document_element().child("name").text().get()) != toolchain) continue;
    std::set<std::string> seen;
    std::vector<std::string> pages;
    CollectToolPages(it->path(), seen, pages);
    return pages;
  }
  return {};
}

int RunProjectOptions(manager::IQuillmark& manager, host::TProject& project, const std::string& document,
                      const std::string& pageName) {
  const host::TProjectFile untouched = UntouchedState(manager, project, document, pageName);
  IPtr<manager::IEmbeddedOptionsPage> page;
  if (classlib::Failed(manager.CreateOptionsPage(document, pageName, page)) || !page) {
    std::cerr << "qhost: the module gave no option page for " << (document.empty() ? project.FullPath() : document)
              << "\n";
    return 2;
  }
  IPtr<manager::IFilesWithOptionsView> view;
  if (classlib::Failed(manager.CreateFilesWithOptionsView(view)) || !view) {
    std::cerr << "qhost: the module gave no files-with-options view for " << project.FullPath() << "\n";
    return 2;
  }
  QDialog dialog;
  dialog.setObjectName("ProjectOptionsDialog");
  dialog.setWindowTitle(QString::fromStdString("Options for Project " + project.Name()));
  auto* layout = new QVBoxLayout(&dialog);
  auto* pages = new QTabWidget(&dialog);
  pages->setObjectName("ProjectOptionsPages");
  // Both tabs whole, however narrow the window gets.
  pages->tabBar()->setUsesScrollButtons(false);
  layout->addWidget(pages, 1);
  auto* window = new QWidget(pages);
  window->setObjectName("OptionPageHolder");
  pages->addTab(window, "Options");
  auto* viewWindow = new QWidget(pages);
  viewWindow->setObjectName("FilesWithOptionsHolder");
  pages->addTab(viewWindow, "Files with Options");

  auto holder = classlib::MakeInterfaced<THolder>(window);
  page->SetParentWindow(holder.Get());
  page->ParentWindowCreated();
  page->ShowDevicePanel(true);
  page->AddDeviceListener(
      static_cast<manager::IDeviceChangeListener*>(classlib::MakeInterfaced<TDeviceListener>().Get()));
  new TFitPage(window, page.Get());
  auto viewHolder = classlib::MakeInterfaced<THolder>(viewWindow);
  view->SetParentWindow(viewHolder.Get());
  view->ParentWindowCreated();
  view->Show();
  new TFitPage(viewWindow, view.Get());
  // The buttons after the pages, so that Tab reaches them after the pages' controls, as they stand.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  int result = 1;
  // The page first, then the view's copies and deletes, as the host applies them; then what they changed
  // goes to the file. The window closes once the file has it: a failed save leaves it open to try again or
  // cancel.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    if (classlib::Failed(page->ApplyOptions())) {
      std::cerr << "qhost: the option page could not apply its values\n";
      result = 2;
    } else if (classlib::Failed(view->ApplyChanges())) {
      std::cerr << "qhost: the files-with-options view could not apply its changes\n";
      result = 2;
    } else {
      try {
        project.SaveChanges(untouched);
        result = 0;
      } catch (const classlib::Exception& e) {
        ShowSaveFailure(e.Message());
        return;
      }
    }
    dialog.accept();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  dialog.resize(780, 540);
  // Return anywhere gives OK, but the focus starts in the page, on its first control: a space typed first
  // goes there, not into OK.
  page->FocusFirstTabStop();

  if (dialog.exec() != QDialog::Accepted) result = 1;
  view->ParentWindowDestroyed();
  view->SetParentWindow(nullptr);
  // The module frees the view through the event loop: let that happen while its code is still loaded.
  view = nullptr;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  page->ParentWindowDestroyed();
  page->SetParentWindow(nullptr);
  return result;
}

int RunOptionsDialog(manager::IQuillmark& manager, host::TClient& client, host::TProject& project,
                     const std::string& document, const std::string& pageName) {
  // Only what the person changes counts: not what taking the project on wrote (the storage's version), nor
  // what OK writes of an untouched page.
  const host::TProjectFile untouched = UntouchedState(manager, project, document, pageName);
  // OK stores the page and tells the host that the project's options changed: the file is saved then,
  // while the dialog is still open, so that a failed save keeps it open (the module's OK fails with it).
  bool saved = false;
  client.OnNotification = [&](const host::TReceivedNotification& notification) {
    if (notification.Code != toolchain::cToolchainNotificationCode || notification.Text != project.FullPath()) return;
    try {
      saved = project.SaveChanges(untouched);
    } catch (const classlib::Exception& e) {
      ShowSaveFailure(e.Message());
      if (host::THost* h = host::THost::Current()) h->ExceptionShown = true;
      throw;
    }
  };
  const HRESULT status = manager.ShowOptionsDialog(document, pageName);
  client.OnNotification = nullptr;
  if (classlib::Failed(status)) {
    std::cerr << "qhost: the module could not show its options dialog for "
              << (document.empty() ? project.FullPath() : document) << "\n";
    return 2;
  }
  return saved ? 0 : 1;
}

}  // namespace qhost
