#include "rtl/forms/desktop_services.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>

#include "rtl/forms/window_handles.h"

namespace rtl {

void TQtDesktopServices::SetWaitCursor(bool Wait) {
  if (Wait) {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++FWaiting;
  } else if (FWaiting > 0) {
    QApplication::restoreOverrideCursor();
    --FWaiting;
  }
}

void TQtDesktopServices::ProcessPaintMessages() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

bool TQtDesktopServices::KeyDown(TStateKey Key) {
  const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
  switch (Key) {
    case TStateKey::Control: return held & Qt::ControlModifier;
    case TStateKey::Shift: return held & Qt::ShiftModifier;
    case TStateKey::Alt: return held & Qt::AltModifier;
    case TStateKey::Escape: return false;  // Qt cannot ask for a key that is not a modifier
  }
  return false;
}

bool TQtDesktopServices::FocusControl(uintptr_t Control) {
  QWidget* control = WidgetOfHandle(Control);
  if (!control || control->isWindow()) return false;  // nothing, or a window without a parent form
  QWidget* form = control->window();
  // Can take the focus: accepts it, enabled and visible as far as its form goes.
  if (control->focusPolicy() == Qt::NoFocus || !control->isEnabled() || !control->isVisibleTo(form)) return false;
  const bool wasActive = form->isActiveWindow();
  control->setFocus(Qt::OtherFocusReason);  // an inactive form keeps it as its active control
  if (wasActive || !form->isVisible() || !form->isEnabled()) return false;
  form->activateWindow();
  control->setFocus(Qt::OtherFocusReason);
  return true;
}

void TQtDesktopServices::DragNDropUpdateCursor(const TMessage& Msg) {
  if (Msg.Msg != WM_KEYDOWN && Msg.Msg != WM_KEYUP) return;
  QWidget* grabber = QWidget::mouseGrabber();
  if (!grabber) return;
  // The key message is the change itself: the modifier state from the last input event does not have it yet.
  Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
  Qt::KeyboardModifier changed = Qt::NoModifier;
  if (Msg.WParam == VK_CONTROL) changed = Qt::ControlModifier;
  if (Msg.WParam == VK_SHIFT) changed = Qt::ShiftModifier;
  if (changed != Qt::NoModifier) modifiers.setFlag(changed, Msg.Msg == WM_KEYDOWN);
  const QPoint global = QCursor::pos();
  QCoreApplication::postEvent(grabber, new QMouseEvent(QEvent::MouseMove, QPointF(grabber->mapFromGlobal(global)),
                                                       QPointF(global), Qt::NoButton,
                                                       QGuiApplication::mouseButtons(), modifiers));
}

namespace {
TQtDesktopServices gServices;
}

void InstallDesktopServices() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) SetDesktopServices(&gServices);
}

void RemoveDesktopServices() { SetDesktopServices(nullptr); }

}  // namespace rtl
