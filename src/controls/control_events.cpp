#include "controls/control_events.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "controls/xp_control.h"

namespace controls {

namespace {

// Keys beyond those the controls' own handlers know, with their virtual-key codes.
struct TKeyPair {
  int Qt, Vk;
};
constexpr TKeyPair kExtraKeys[] = {
    {Qt::Key_Shift, 16},        {Qt::Key_Control, 17},     {Qt::Key_Alt, 18},        {Qt::Key_Pause, 19},
    {Qt::Key_CapsLock, 20},     {Qt::Key_Menu, 93},        {Qt::Key_Print, 44},      {Qt::Key_NumLock, 144},
    {Qt::Key_ScrollLock, 145},  {Qt::Key_Semicolon, 186},  {Qt::Key_Colon, 186},     {Qt::Key_Equal, 187},
    {Qt::Key_Plus, 187},        {Qt::Key_Comma, 188},      {Qt::Key_Less, 188},      {Qt::Key_Minus, 189},
    {Qt::Key_Underscore, 189},  {Qt::Key_Period, 190},     {Qt::Key_Greater, 190},   {Qt::Key_Slash, 191},
    {Qt::Key_Question, 191},    {Qt::Key_QuoteLeft, 192},  {Qt::Key_AsciiTilde, 192}, {Qt::Key_BracketLeft, 219},
    {Qt::Key_BraceLeft, 219},   {Qt::Key_Backslash, 220},  {Qt::Key_Bar, 220},       {Qt::Key_BracketRight, 221},
    {Qt::Key_BraceRight, 221},  {Qt::Key_Apostrophe, 222}, {Qt::Key_QuoteDbl, 222},
};

// The keypad's keys: digits and operators have codes of their own.
int KeypadKey(int qtKey) {
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 96 + (qtKey - Qt::Key_0);
  switch (qtKey) {
    case Qt::Key_Asterisk: return 106;
    case Qt::Key_Plus: return 107;
    case Qt::Key_Minus: return 109;
    case Qt::Key_Period:
    case Qt::Key_Comma: return 110;
    case Qt::Key_Slash: return 111;
    default: return 0;
  }
}

TShiftState ButtonsShift(Qt::MouseButtons buttons) {
  TShiftState s = 0;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

bool MouseButtonOf(Qt::MouseButton b, TMouseButton& out) {
  switch (b) {
    case Qt::LeftButton: out = mbLeft; return true;
    case Qt::RightButton: out = mbRight; return true;
    case Qt::MiddleButton: out = mbMiddle; return true;
    default: return false;
  }
}

int Depth(const QWidget* w) {
  int d = 0;
  for (; w; w = w->parentWidget()) ++d;
  return d;
}

}  // namespace

// Enter and exit follow the focus over the controls of a window as a form's active control changes: the
// controls the focus leaves hear it from the innermost out, then those it enters from the outermost in.
// The focus going to another window or to none (the application deactivated) changes nothing.
class TFocusTracker : public QObject {
 public:
  // Goes with the library: a module unloaded by its host leaves no connection into its code behind.
  static TFocusTracker& Instance() {
    static TFocusTracker tracker;
    return tracker;
  }
  void Add(TControlEvents* e) {
    FEvents.push_back(e);
    Connect();
  }
  void Remove(TControlEvents* e) { FEvents.erase(std::remove(FEvents.begin(), FEvents.end(), e), FEvents.end()); }

 private:
  TFocusTracker() = default;
  void Connect() {
    if (FConnected || !qApp) return;
    FConnected = true;
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { Changed(now); });
    connect(qApp, &QObject::destroyed, this, [this] { FConnected = false; });
  }
  void Changed(QWidget* now) {
    if (!now) return;
    std::vector<QPointer<TControlEvents>> exits, enters;
    for (TControlEvents* e : FEvents) {
      QWidget* c = e->FControl;
      if (!c || c->window() != now->window()) continue;
      bool inside = c == now || c->isAncestorOf(now);
      if (inside == e->FEntered) continue;
      e->FEntered = inside;
      (inside ? enters : exits).push_back(e);
    }
    auto depth = [](const QPointer<TControlEvents>& e) { return e ? Depth(e->FControl) : 0; };
    std::stable_sort(exits.begin(), exits.end(), [&](const auto& a, const auto& b) { return depth(a) > depth(b); });
    std::stable_sort(enters.begin(), enters.end(), [&](const auto& a, const auto& b) { return depth(a) < depth(b); });
    for (const auto& e : exits)
      if (e && e->OnExit) e->OnExit();
    for (const auto& e : enters)
      if (e && e->OnEnter) e->OnEnter();
  }
  std::vector<TControlEvents*> FEvents;
  bool FConnected = false;
};

int VirtualKeyOfQtKey(int qtKey, Qt::KeyboardModifiers modifiers) {
  if (modifiers & Qt::KeypadModifier)
    if (int k = KeypadKey(qtKey)) return k;
  if (int k = VirtualKeyFromQt(qtKey)) return k;
  for (const TKeyPair& p : kExtraKeys)
    if (p.Qt == qtKey) return p.Vk;
  // A shifted digit or letter of another layout arrives as its character: the key is its upper case.
  if (qtKey >= 'a' && qtKey <= 'z') return qtKey - 32;
  return 0;
}

int QtKeyOfVirtualKey(int vk) {
  for (int qt : {Qt::Key_Backspace, Qt::Key_Tab, Qt::Key_Return, Qt::Key_Escape, Qt::Key_Space, Qt::Key_PageUp,
                 Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home, Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down,
                 Qt::Key_Insert, Qt::Key_Delete})
    if (VirtualKeyFromQt(qt) == vk) return qt;
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;
  if (vk >= vkF1 && vk < vkF1 + 24) return Qt::Key_F1 + (vk - vkF1);
  for (const TKeyPair& p : kExtraKeys)
    if (p.Vk == vk) return p.Qt;
  return 0;
}

TControlEvents::TControlEvents(QWidget* control, QWidget* mouseSource)
    : QObject(control), FControl(control), FMouseSource(mouseSource) {
  control->installEventFilter(this);
  if (mouseSource && mouseSource != control) mouseSource->installEventFilter(this);
  TFocusTracker::Instance().Add(this);
}

TControlEvents::~TControlEvents() { TFocusTracker::Instance().Remove(this); }

void TControlEvents::Deliver(QObject* target, QEvent* event) {
  // The filter lets this one through; the event is then the control's as if no filter had been there.
  FInside = true;
  QCoreApplication::sendEvent(target, event);
  FInside = false;
}

bool TControlEvents::KeyEvent(QKeyEvent* e) {
  const bool press = e->type() == QEvent::KeyPress;
  const int vk = VirtualKeyOfQtKey(e->key(), e->modifiers());
  const TShiftState shift = ShiftFromQt(e->modifiers());
  int key = vk;
  bool changed = false;
  auto& keyHandler = press ? OnKeyDown : OnKeyUp;
  if (keyHandler && vk) {
    keyHandler(key, shift);
    changed = key != vk;
  }
  QString text = e->text();
  if (press && OnKeyPress) {
    QString typed;
    for (QChar c : e->text()) {
      char16_t ch = c.unicode();
      // Delete gives no character of its own
      if (ch != 0x7f) {
        OnKeyPress(ch);
        if (ch != c.unicode()) changed = true;
      }
      if (ch) typed += QChar(ch);
    }
    text = typed;
  }
  if (!changed) return false;
  if (FControl && (key || !text.isEmpty())) {
    const int qtKey = key == vk ? e->key() : QtKeyOfVirtualKey(key);
    QKeyEvent replacement(e->type(), qtKey, e->modifiers(), text, e->isAutoRepeat(), static_cast<quint16>(e->count()));
    Deliver(FControl, &replacement);
  }
  e->accept();  // handled above, or cleared by the handler: it goes no further
  return true;
}

bool TControlEvents::eventFilter(QObject* watched, QEvent* event) {
  if (FInside || !FControl) return false;
  const bool fromControl = watched == FControl.data();
  const bool mouseWidget = FMouseSource ? watched == FMouseSource.data() : fromControl;
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      if (!fromControl) return false;
      return KeyEvent(static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
      if (!mouseWidget) return false;
      auto* m = static_cast<QMouseEvent*>(event);
      QPoint at = m->position().toPoint();
      if (watched != FControl.data()) at = static_cast<QWidget*>(watched)->mapTo(FControl, at);
      const TShiftState shift = ShiftFromQt(m->modifiers()) | ButtonsShift(m->buttons());
      TMouseButton button = mbLeft;
      const bool known = MouseButtonOf(m->button(), button);
      if (event->type() == QEvent::MouseMove) {
        if (OnMouseMove) OnMouseMove(shift, at.x(), at.y());
        return false;
      }
      if (event->type() == QEvent::MouseButtonPress) {
        FPressed = known && button == mbLeft;
        if (known && OnMouseDown) OnMouseDown(button, shift, at.x(), at.y());
        return false;
      }
      if (event->type() == QEvent::MouseButtonDblClick) {
        FPressed = false;  // the second press of a double click makes no click
        if (known && button == mbLeft && OnDblClick) OnDblClick();
        if (known && OnMouseDown) OnMouseDown(button, shift | ssDouble, at.x(), at.y());
        return false;
      }
      // the release: the control's own handling (its click) first, then the click and the mouse-up
      QPointer<TControlEvents> self(this);
      Deliver(watched, event);
      event->accept();
      if (!self || !FControl) return true;
      const bool click = FPressed && known && button == mbLeft && FControl->rect().contains(at);
      if (known && button == mbLeft) FPressed = false;
      if (click && OnClick) OnClick();
      if (self && FControl && known && OnMouseUp) OnMouseUp(button, shift, at.x(), at.y());
      return true;
    }
    case QEvent::ContextMenu: {
      if (!(fromControl || mouseWidget) || !OnContextPopup) return false;
      auto* c = static_cast<QContextMenuEvent*>(event);
      QPoint at(-1, -1);
      if (c->reason() != QContextMenuEvent::Keyboard) {
        at = c->pos();
        if (watched != FControl.data()) at = static_cast<QWidget*>(watched)->mapTo(FControl, at);
      }
      bool handled = false;
      OnContextPopup(at.x(), at.y(), handled);
      if (handled) event->accept();
      return handled;
    }
    case QEvent::Enter:
      if (fromControl && OnMouseEnter) OnMouseEnter();
      return false;
    case QEvent::Leave:
      if (fromControl && OnMouseLeave) OnMouseLeave();
      return false;
    case QEvent::Resize: {
      if (!fromControl || !OnResize) return false;
      QPointer<TControlEvents> self(this);
      Deliver(watched, event);
      // A handler that sizes its own control (Width := Width + 1, or a size that its parent's alignment
      // takes back) would start itself again without end: the sizes it gives do not run it again.
      if (self && FControl && OnResize && !FResizing) {
        struct TEnd {
          QPointer<TControlEvents> Self;
          ~TEnd() {
            if (Self) Self->FResizing = false;
          }
        } end{self};
        FResizing = true;
        OnResize();
      }
      return true;
    }
    default: return false;
  }
}

}  // namespace controls
