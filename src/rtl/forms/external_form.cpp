#include "rtl/forms/external_form.h"

#include <QCoreApplication>
#include <QHideEvent>
#include <QWidget>

#include "rtl/client.h"
#include "rtl/forms/window_handles.h"

namespace rtl {

using classlib::SafeCall;

TExternalForm::TExternalForm(QWidget* form, bool freeAtOnce) : FForm(form), FFreeAtOnce(freeAtOnce) {
  if (form) form->setWindowFlag(Qt::FramelessWindowHint, true);
}

TExternalForm::~TExternalForm() {
  // Holders are window components that do not count references, and may be gone already.
  FHolder.Detach();
  QWidget* form = FForm.data();
  if (!form) return;
  bool quitting = false;
  IPtr<IClient> client = Client();
  if (client && client->IsQuitting(quitting) != classlib::S_OK) quitting = false;
  if (!client || quitting || FFreeAtOnce) {
    delete form;
  } else {
    // Freed by the event loop once the current call has unwound; the form's code may be on the stack now.
    form->deleteLater();
  }
}

HRESULT TExternalForm::SetParentWindow(IExternalFormHolder* ParentWindow) {
  return SafeCall([&] {
    FHolder = ParentWindow;
    if (FForm && !ParentWindow) DoParentWindowDestroyed();
  });
}

HRESULT TExternalForm::ParentWindowCreated() {
  return SafeCall([&] {
    if (!FForm) return;
    QPoint position = FForm->pos();
    if (FHolder) {
      uintptr_t handle = 0;
      classlib::OleCheck(FHolder->GetParentWindow(handle));
      FForm->setParent(WidgetOfHandle(handle));
      FForm->setWindowFlag(Qt::FramelessWindowHint, true);
      FForm->show();
    } else {
      FForm->hide();
    }
    FForm->setGeometry(position.x(), position.y(), FForm->width(), FForm->height());
  });
}

HRESULT TExternalForm::ParentWindowDestroyed() {
  return SafeCall([&] { DoParentWindowDestroyed(); });
}

void TExternalForm::DoParentWindowDestroyed() {
  if (!FForm) return;
  // The form tells its code that it goes out of sight, once, and leaves the dying parent so that it is
  // not destroyed with it; it keeps its state for the next parent.
  if (FForm->isVisible()) {
    FForm->hide();
  } else {
    QHideEvent hidden;
    QCoreApplication::sendEvent(FForm.data(), &hidden);
  }
  FForm->setParent(nullptr);
  FForm->setWindowFlag(Qt::FramelessWindowHint, true);
}

HRESULT TExternalForm::GetBounds(int32_t& ALeft, int32_t& ATop, int32_t& AWidth, int32_t& AHeight) {
  return SafeCall([&] {
    QRect r = FForm ? FForm->geometry() : QRect();
    ALeft = r.x();
    ATop = r.y();
    AWidth = r.width();
    AHeight = r.height();
  });
}

HRESULT TExternalForm::GetCaption(std::string& Result) {
  return SafeCall([&] { Result = FForm ? FForm->windowTitle().toStdString() : std::string(); });
}

HRESULT TExternalForm::GetHandle(uintptr_t& Result) {
  return SafeCall([&] {
    // Only a form that has its window; asking creates none.
    Result = FForm && FForm->testAttribute(Qt::WA_WState_Created) ? WindowHandleOf(FForm.data()) : 0;
  });
}

HRESULT TExternalForm::Hide() {
  return SafeCall([&] {
    if (FForm) FForm->hide();
  });
}

HRESULT TExternalForm::Show() {
  return SafeCall([&] {
    if (FForm) FForm->show();
  });
}

HRESULT TExternalForm::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  return SafeCall([&] {
    if (FForm) FForm->setGeometry(ALeft, ATop, AWidth, AHeight);
  });
}

HRESULT TExternalForm::SetFocus() {
  return SafeCall([&] {
    if (!FForm || !FForm->isVisible() || !FForm->isEnabled()) return;
    // The control that had the focus in the form gets it back, else the form itself.
    QWidget* target = FForm->focusWidget();
    (target ? target : FForm.data())->setFocus(Qt::OtherFocusReason);
  });
}

HRESULT TExternalForm::FocusFirstTabStop() {
  return SafeCall([&] {
    if (!FForm) return;
    for (QWidget* w = FForm->nextInFocusChain(); w && w != FForm; w = w->nextInFocusChain()) {
      if (FForm->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
          w->isVisibleTo(FForm)) {
        w->setFocus(Qt::TabFocusReason);
        return;
      }
    }
  });
}

}  // namespace rtl
