#include "rtl/forms/desktop_services.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

#include "rtl/forms/window_handles.h"

#include <QKeyEvent>
#include <QPointer>
#include <memory>
#include <vector>

namespace rtl {

namespace {

// Mouse and paint events: what the abort scan leaves in the queue.
bool HeldBackDuringScan(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::Expose:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
      return true;
    default:
      return false;
  }
}

// The application's record of the keys held, and the abort scan's view of the events delivered meanwhile.
class TKeyWatch : public QObject {
 public:
  bool Held(int Key) const { return FHeld.count(Key) != 0; }
  void Forget() { FHeld.clear(); }

  // Delivers the key events waiting; true when Escape went down among them. The events held back go back
  // into the queue, in their order, before anything posted later.
  bool Scan() {
    if (FScanning) return false;  // a key's handler asking again: the outer scan answers
    FScanning = true;
    FEscape = false;
    // One pass may only bring the window system's events into the application's queue: a second one
    // delivers them; further passes while keys keep coming, as far as a bound.
    for (int pass = 0; pass < 16; ++pass) {
      FKeys = false;
      QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers);
      if (pass >= 1 && !FKeys) break;
    }
    FScanning = false;
    std::vector<THeldEvent> held = std::move(FHeldBack);
    FHeldBack.clear();
    for (THeldEvent& e : held)
      if (e.Receiver)
        QCoreApplication::postEvent(e.Receiver, e.Event.release(),
                                    e.Paint ? Qt::LowEventPriority : Qt::HighEventPriority);
    return FEscape;
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    const QEvent::Type type = Event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
      auto* key = static_cast<QKeyEvent*>(Event);
      if (type == QEvent::KeyPress) {
        FHeld.insert(key->key());
        if (FScanning) {
          FKeys = true;
          if (key->key() == Qt::Key_Escape) FEscape = true;
        }
      } else if (!key->isAutoRepeat()) {
        FHeld.erase(key->key());
      }
    } else if (type == QEvent::ApplicationDeactivate) {
      FHeld.clear();  // the keys go up elsewhere
    }
    if (FScanning && HeldBackDuringScan(type)) {
      FHeldBack.push_back({Watched, std::unique_ptr<QEvent>(Event->clone()),
                           type == QEvent::UpdateRequest || type == QEvent::UpdateLater || type == QEvent::Expose});
      return true;
    }
    return false;
  }

 private:
  struct THeldEvent {
    QPointer<QObject> Receiver;
    std::unique_ptr<QEvent> Event;
    bool Paint = false;
  };
  std::set<int> FHeld;
  bool FScanning = false, FEscape = false, FKeys = false;
  std::vector<THeldEvent> FHeldBack;
};

TKeyWatch& KeyWatch() {
  static TKeyWatch watch;
  return watch;
}

}  // namespace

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

bool TQtDesktopServices::ProcessUserAbortMessages() { return KeyWatch().Scan(); }

bool TQtDesktopServices::KeyDown(TStateKey Key) {
  switch (Key) {
    case TStateKey::Control: return KeyWatch().Held(Qt::Key_Control);
    case TStateKey::Shift: return KeyWatch().Held(Qt::Key_Shift);
    case TStateKey::Alt: return KeyWatch().Held(Qt::Key_Alt);
    case TStateKey::Escape: return KeyWatch().Held(Qt::Key_Escape);
  }
  return false;
}

void TQtDesktopServices::Start() { QCoreApplication::instance()->installEventFilter(&KeyWatch()); }

void TQtDesktopServices::Stop() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(&KeyWatch());
  KeyWatch().Forget();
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

int32_t TQtDesktopServices::ColorResolution() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->depth() : TDesktopServices::ColorResolution();
}

namespace {
TQtDesktopServices gServices;
}

void InstallDesktopServices() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  gServices.Start();
  SetDesktopServices(&gServices);
}

void RemoveDesktopServices() {
  SetDesktopServices(nullptr);
  gServices.Stop();
}

}  // namespace rtl
