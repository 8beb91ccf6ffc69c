#include "rtl/forms/window_handles.h"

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

}  // namespace

uintptr_t WindowHandleOf(QWidget* widget) {
  if (!widget) return 0;
  QVariant known = widget->property(cHandleProperty);
  if (known.isValid()) return known.value<quintptr>();
  auto& table = Table();
  // Forget widgets that are gone, so the table does not grow with every window ever made.
  for (auto it = table.Widgets.begin(); it != table.Widgets.end();)
    it = it->second.isNull() ? table.Widgets.erase(it) : std::next(it);
  uintptr_t handle = table.Next++;
  table.Widgets.emplace(handle, widget);
  widget->setProperty(cHandleProperty, QVariant::fromValue<quintptr>(handle));
  return handle;
}

QWidget* WidgetOfHandle(uintptr_t handle) {
  auto& table = Table();
  auto it = table.Widgets.find(handle);
  return it == table.Widgets.end() ? nullptr : it->second.data();
}

}  // namespace rtl
