#include "rtl/forms/desktop_services.h"

#include <QApplication>
#include <QCursor>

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

namespace {
TQtDesktopServices gServices;
}

void InstallDesktopServices() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) SetDesktopServices(&gServices);
}

void RemoveDesktopServices() { SetDesktopServices(nullptr); }

}  // namespace rtl
