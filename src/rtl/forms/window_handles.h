#pragma once
// Window handles: the number that stands for a widget where the host interfaces pass a window handle.
// A handle is handed out for a widget once and names it until the widget is destroyed; a handle of a
// destroyed widget, or any other number, names nothing. Never a cast of a pointer.

#include <cstdint>

class QWidget;

namespace rtl {

// The handle of a widget (0 for none); the same widget always gets the same handle.
uintptr_t WindowHandleOf(QWidget* widget);
// The widget a handle names; nullptr when it names none (any more).
QWidget* WidgetOfHandle(uintptr_t handle);

}  // namespace rtl
