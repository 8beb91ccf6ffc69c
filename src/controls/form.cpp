/*
 * Gives a widget the behaviour of a form with a modal run and dialog keys. ShowModal spins a local
 * event loop and publishes it in FLoop; while that pointer is set, SetModalResult, Close and
 * closeEvent all end the run by the same path, which asks CloseQuery first. Without a loop,
 * closing just asks and hides. Keys that reach the form are offered to its buttons, then to its
 * tab controls, before Qt's own handling.
 */
#include "controls/form.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QVariant>

#include "controls/event_guard.h"
#include "controls/win_xp_page_control.h"
#include "controls/xp_buttons.h"

namespace controls {

namespace {
std::function<void(int)>& HelpHandler() {
  static std::function<void(int)> handler;
  return handler;
}
}  // namespace

int HelpContextOf(const QWidget* widget) {
  QVariant v = widget ? widget->property("HelpContext") : QVariant();
  return v.isValid() ? v.toInt() : 0;
}

void SetHelpContext(QWidget* widget, int context) { widget->setProperty("HelpContext", context); }

void SetApplicationHelpHandler(std::function<void(int)> handler) { HelpHandler() = std::move(handler); }

void ApplicationHelpContext(int context) {
  if (HelpHandler()) HelpHandler()(context);
}

TForm::TForm(QWidget* parent) : QWidget(parent) {}

std::string TForm::FormClassName() const { return ControlClassName(this); }

// FLoaded is set first, so a control that asks IsLoaded from its own Loaded already gets true.
// Controls that have left the loading state are not called again.
void TForm::Loaded() {
  FLoaded = true;
  for (TXPCustomControl* control : findChildren<TXPCustomControl*>())
    if (control->Loading()) control->Loaded();
}

TForm::~TForm() {
  if (FLoop) FLoop->exit(0);
}

// Zero, or a result set outside a modal run, is merely stored. CloseQuery runs with the new result
// already in place and can read it; a refusal resets it to 0 and the loop goes on.
void TForm::SetModalResult(int value) {
  FModalResult = value;
  if (value != 0 && FLoop) {
    if (CloseQuery()) {
      hide();
      FLoop->exit(value);
    } else {
      FModalResult = 0;
    }
  }
}

int TForm::ShowModal() {
  // Clears what an earlier run left, since a stale result would hide that this one ended without
  // any.
  FModalResult = 0;
  QEventLoop loop;
  FLoop = &loop;
  Qt::WindowModality old = windowModality();
  setWindowModality(Qt::ApplicationModal);
  show();
  loop.exec();
  FLoop = nullptr;
  setWindowModality(old);
  hide();
  if (FModalResult == 0) FModalResult = 2;  // closed from the frame: cancelled
  return FModalResult;
}

bool TForm::CloseQuery() { return OnCloseQuery ? OnCloseQuery() : true; }

void TForm::Close() {
  if (FLoop) {
    SetModalResult(2);
    return;
  }
  if (CloseQuery()) hide();
}

bool TForm::event(QEvent* event) {
  return GuardEvent([&] { return QWidget::event(event); });
}

void TForm::closeEvent(QCloseEvent* event) {
  if (FLoop) {
    // The event is refused because SetModalResult hides the form itself, and only if CloseQuery
    // agrees.
    event->ignore();
    SetModalResult(2);
    return;
  }
  if (CloseQuery())
    event->accept();
  else
    event->ignore();
}

bool TForm::DialogKey(int key, TShiftState shift) {
  if (shift & (ssAlt | ssCtrl)) return false;
  if (key != vkReturn && key != vkEscape) return false;
  for (TWinXPCustomButton* b : findChildren<TWinXPCustomButton*>()) {
    // window() is the top-level ancestor, so buttons of separate child windows are passed over,
    // and a form embedded in another window finds none of its own.
    if (b->window() != this || !b->isVisible()) continue;
    if (b->HandleDialogKey(key)) return true;
  }
  return false;
}

bool TForm::DialogChar(QChar ch) {
  for (TWinXPCustomButtonControl* b : findChildren<TWinXPCustomButtonControl*>()) {
    if (b->window() != this || !b->isVisible() || !b->isEnabled()) continue;
    if (b->HandleAccelerator(ch)) return true;
  }
  for (TWinXPCustomTabControl* t : findChildren<TWinXPCustomTabControl*>()) {
    if (t->window() != this || !t->isVisible()) continue;
    if (t->HandleAccelerator(ch)) return true;
  }
  return false;
}

void TForm::keyPressEvent(QKeyEvent* event) {
  int vk = VirtualKeyFromQt(event->key());
  TShiftState shift = ShiftFromQt(event->modifiers());
  if (DialogKey(vk, shift)) {
    event->accept();
    return;
  }
  // With Alt held a key may come without text. Qt's codes for letters and digits equal their
  // characters (Key_A is 0x41, 'A'), so the code stands in.
  QChar ch = event->text().isEmpty() ? QChar(event->key()) : event->text()[0];
  if ((shift & ssAlt) && ch.isLetterOrNumber() && DialogChar(ch)) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

TForm* ParentForm(const QWidget* control) {
  // The search starts at the parent: given a form, it answers the form around it, not that form
  // itself.
  for (QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget())
    if (auto* f = qobject_cast<TForm*>(w)) return f;
  return nullptr;
}

}  // namespace controls
