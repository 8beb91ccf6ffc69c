/*
 * Gives the owner-drawn controls their common ground: painting goes through an image, so the
 * screen and RenderToImage show the same picture, and events pass through a guard. Setters repaint
 * only on a real change. The free functions translate Qt keys and modifiers into the codes the key
 * handlers take.
 */
#include "controls/xp_control.h"

#include <QPaintEvent>
#include <QPainter>
#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

#include "controls/event_guard.h"
#include "controls/form.h"

namespace controls {

TXPCustomControl::TXPCustomControl(QWidget* parent) : QWidget(parent), FEvents(new TControlEvents(this)) {
  TForm* form = qobject_cast<TForm*>(parent);
  if (!form) form = ParentForm(parent);
  // The form is the parent itself or the one found from it; without a form the control counts as
  // loaded.
  FLoading = form && !form->IsLoaded();
}

// Needs a non-null object. "controls::TXPComboBox" gives "TXPComboBox"; if demangling fails, the
// raw name is used. The demangled buffer comes from malloc, hence the free.
std::string ControlClassName(const QObject* object) {
  const char* mangled = typeid(*object).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

void TXPCustomControl::SetSmoothDraw(bool value) {
  if (value == FSmoothDraw) return;
  FSmoothDraw = value;
  SmoothDrawChanged();
}

int TXPCustomControl::ValueSnapshot(int wparam) {
  // Any request other than query or take does nothing and returns 0.
  if (wparam == SnapshotQuery) return IsValueModified() ? 1 : 0;
  if (wparam == SnapshotTake) SaveValue();
  return 0;
}

void TXPCustomControl::SetFontColor(TColor color) {
  if (color == FFontColor) return;
  FFontColor = color;
  update();
}

void TXPCustomControl::SetColor(TColor color) {
  if (color == FColor) return;
  FColor = color;
  update();
}

QImage TXPCustomControl::RenderToImage() {
  return PaintToImage(width(), height(), font(), [this](TCanvas& canvas) { Paint(canvas); });
}

bool TXPCustomControl::event(QEvent* event) {
  return GuardEvent([&] { return QWidget::event(event); });
}

void TXPCustomControl::paintEvent(QPaintEvent*) {
  QImage image = RenderToImage();
  QPainter p(this);
  p.drawImage(0, 0, image);
}

int SendValueSnapshot(QWidget* widget, int wparam) {
  auto* control = qobject_cast<TXPCustomControl*>(widget);
  // A null widget also gives 0, as qobject_cast passes null through.
  return control ? control->ValueSnapshot(wparam) : 0;
}

int VirtualKeyFromQt(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Backspace: return vkBack;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vkTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vkReturn;
    case Qt::Key_Escape: return vkEscape;
    case Qt::Key_Space: return vkSpace;
    case Qt::Key_PageUp: return vkPrior;
    case Qt::Key_PageDown: return vkNext;
    case Qt::Key_End: return vkEnd;
    case Qt::Key_Home: return vkHome;
    case Qt::Key_Left: return vkLeft;
    case Qt::Key_Up: return vkUp;
    case Qt::Key_Right: return vkRight;
    case Qt::Key_Down: return vkDown;
    case Qt::Key_Insert: return vkInsert;
    case Qt::Key_Delete: return vkDelete;
    default: break;
  }
  // Both ranges are consecutive, so F5 becomes vkF1 + 4.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return vkF1 + (qtKey - Qt::Key_F1);
  // Qt's codes for letters and digits are their ASCII codes and need no translation.
  if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) return qtKey;
  // Zero means no code; the combo box then goes by the event's text.
  return 0;
}

TShiftState ShiftFromQt(Qt::KeyboardModifiers modifiers) {
  TShiftState s = 0;
  if (modifiers & Qt::ShiftModifier) s |= ssShift;
  if (modifiers & Qt::AltModifier) s |= ssAlt;
  if (modifiers & Qt::ControlModifier) s |= ssCtrl;
  return s;
}

}  // namespace controls
