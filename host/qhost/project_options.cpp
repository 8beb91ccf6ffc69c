#include "host/qhost/project_options.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <iostream>

#include "classlib/exception.h"
#include "rtl/forms/window_handles.h"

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

// Keeps the page as large as its window.
class TFitPage : public QObject {
 public:
  TFitPage(QWidget* window, manager::IEmbeddedOptionsPage* page) : QObject(window), FPage(page) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      auto* w = static_cast<QWidget*>(watched);
      FPage->SetBounds(0, 0, w->width(), w->height());
    }
    return false;
  }

 private:
  manager::IEmbeddedOptionsPage* FPage;
};

}  // namespace

int RunProjectOptions(manager::IQuillmark& manager, host::TProject& project, const std::string& document,
                      const std::string& pageName) {
  IPtr<manager::IEmbeddedOptionsPage> page;
  if (classlib::Failed(manager.CreateOptionsPage(document, pageName, page)) || !page) {
    std::cerr << "qhost: the module gave no option page for " << (document.empty() ? project.FullPath() : document)
              << "\n";
    return 2;
  }
  QDialog dialog;
  dialog.setObjectName("ProjectOptionsDialog");
  dialog.setWindowTitle(QString::fromStdString("Options for Project " + project.Name()));
  auto* layout = new QVBoxLayout(&dialog);
  auto* window = new QWidget(&dialog);
  window->setObjectName("OptionPageHolder");
  window->setMinimumSize(600, 380);
  layout->addWidget(window, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);

  auto holder = classlib::MakeInterfaced<THolder>(window);
  page->SetParentWindow(holder.Get());
  page->ParentWindowCreated();
  page->ShowDevicePanel(true);
  page->AddDeviceListener(
      static_cast<manager::IDeviceChangeListener*>(classlib::MakeInterfaced<TDeviceListener>().Get()));
  new TFitPage(window, page.Get());
  dialog.resize(780, 540);
  buttons->button(QDialogButtonBox::Ok)->setFocus();

  int result = 1;
  if (dialog.exec() == QDialog::Accepted) {
    if (classlib::Failed(page->ApplyOptions())) {
      std::cerr << "qhost: the option page could not apply its values\n";
      result = 2;
    } else {
      project.Save();
      result = 0;
    }
  }
  page->ParentWindowDestroyed();
  page->SetParentWindow(nullptr);
  return result;
}

}  // namespace qhost
