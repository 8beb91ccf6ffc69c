#include "rtl/forms/window_handles.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <unordered_map>

namespace rtl {

namespace {

struct THandleTable {
  std::unordered_map<uintptr_t, QPointer<QWidget>> Widgets;
  uintptr_t Next = 1;
};

THandleTable& Table() {
  static THandleTable table;
  return table;
}

const char* const cHandleProperty = "quillWindowHandle";
// The host and the module each carry a copy of this table; the numbers come from the application object
// they share, so that a handle one copy made names the same widget in the other.
const char* const cNextHandleProperty = "quillNextWindowHandle";

uintptr_t NextHandle(THandleTable& table) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return table.Next++;
  QVariant next = app->property(cNextHandleProperty);
  uintptr_t handle = next.isValid() ? next.value<quintptr>() : 1;
  app->setProperty(cNextHandleProperty, QVariant::fromValue<quintptr>(handle + 1));
  return handle;
}

}  // namespace

uintptr_t WindowHandleOf(QWidget* widget) {
  if (!widget) return 0;
  QVariant known = widget->property(cHandleProperty);
  if (known.isValid()) return known.value<quintptr>();
  auto& table = Table();
  // Forget widgets that are gone, so the table does not grow with every window ever made.
  for (auto it = table.Widgets.begin(); it != table.Widgets.end();)
    it = it->second.isNull() ? table.Widgets.erase(it) : std::next(it);
  uintptr_t handle = NextHandle(table);
  table.Widgets.emplace(handle, widget);
  widget->setProperty(cHandleProperty, QVariant::fromValue<quintptr>(handle));
  return handle;
}

QWidget* WidgetOfHandle(uintptr_t handle) {
  if (handle == 0) return nullptr;
  auto& table = Table();
  auto it = table.Widgets.find(handle);
  if (it != table.Widgets.end()) return it->second.data();
  // A handle the other copy made: the widget carries it.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  for (QWidget* w : QApplication::allWidgets()) {
    QVariant known = w->property(cHandleProperty);
    if (known.isValid() && known.value<quintptr>() == handle) {
      table.Widgets.emplace(handle, w);
      return w;
    }
  }
  return nullptr;
}

}  // namespace rtl
