#pragma once
// The class library's usual control events for any widget: mouse buttons and moves, the double click, the
// pointer entering and leaving, keys (key down and up with the virtual-key code, the character a key
// gives), the context menu asked for, the focus entering and leaving the control and its children, and resizing. They run before the
// control's own handling, except the mouse-up, which follows it (the control's click first), and the enter,
// which follows the control's own focus handling. A key handler that clears its key stops the control's
// handling of it; one that changes it hands the control the new key or character.

#include <QObject>
#include <QPointer>
#include <functional>

#include "controls/edit_model.h"

class QKeyEvent;
class QWidget;

namespace controls {

enum TMouseButton : int { mbLeft, mbRight, mbMiddle };
// The mouse buttons held and the double click, beside ssShift, ssAlt and ssCtrl.
constexpr TShiftState ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64;

// The virtual-key code of a Qt key (modifier keys, punctuation and the keypad included); 0 when none.
int VirtualKeyOfQtKey(int qtKey, Qt::KeyboardModifiers modifiers);
// The Qt key of a virtual-key code; 0 when none.
int QtKeyOfVirtualKey(int vk);

class TControlEvents : public QObject {
  Q_OBJECT
 public:
  // mouseSource: the widget that receives the control's mouse events when not the control itself (a
  // scroll area's viewport); coordinates are the control's all the same.
  explicit TControlEvents(QWidget* control, QWidget* mouseSource = nullptr);
  ~TControlEvents() override;
  QWidget* Control() const { return FControl; }

  std::function<void(TMouseButton button, TShiftState shift, int x, int y)> OnMouseDown, OnMouseUp;
  std::function<void(TShiftState shift, int x, int y)> OnMouseMove;
  // A left press and release inside the control; only for controls without a click of their own.
  std::function<void()> OnClick;
  std::function<void()> OnDblClick;
  std::function<void()> OnMouseEnter, OnMouseLeave;
  std::function<void(int& key, TShiftState shift)> OnKeyDown, OnKeyUp;
  std::function<void(char16_t& key)> OnKeyPress;
  std::function<void()> OnEnter, OnExit;
  // The control's size changed; a size that the handler itself gives the control does not run it again.
  std::function<void()> OnResize;
  // A context menu asked for over the control: at (x, y), or (-1, -1) by the keyboard. A handler that sets
  // handled keeps the control's own menu away.
  std::function<void(int x, int y, bool& handled)> OnContextPopup;

  // Whether the focus is on the control or one of its children, as the enter and exit events saw it.
  bool Entered() const { return FEntered; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TFocusTracker;
  bool KeyEvent(QKeyEvent* event);
  // Lets the control handle the event now, past this filter.
  void Deliver(QObject* target, QEvent* event);
  QPointer<QWidget> FControl;
  QPointer<QWidget> FMouseSource;
  bool FInside = false;
  bool FPressed = false;
  bool FEntered = false;
  bool FResizing = false;  // OnResize is running
};

}  // namespace controls
