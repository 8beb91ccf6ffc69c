/*
 * Shows a foreign form inside a Qt widget and keeps the two in step through the form's own
 * interface calls. FWindowCreated stands for the panel's window: the first showEvent sets it, and
 * from then on the form is told of the window, its size and its focus, while DestroyWindow takes
 * the flag back. The form reaches the panel the other way through FHolder, which answers the
 * window handle and records the dialog handle. Most failures raised through OleCheck in event
 * handlers end in event(), which reports them.
 */
#include "controls/external_form_component.h"

#include <QKeyEvent>
#include <QPainter>

#include "controls/canvas.h"
#include "controls/draw_utils.h"
#include "controls/event_guard.h"
#include "controls/form.h"
#include "rtl/forms/window_handles.h"

namespace controls {

using classlib::OleCheck;

namespace {
// One handle shared by all panels: whichever holder last had SetDialogHandle called decides it,
// and it is 0 before that.
uintptr_t& DialogHandle() {
  static uintptr_t handle = 0;
  return handle;
}
}  // namespace

uintptr_t ApplicationDialogHandle() { return DialogHandle(); }

// Answers 0 while FWindowCreated is false, so a form that asks during the SetParentWindow call of
// SetExternalForm gets no window yet and has to wait for ParentWindowCreated.
classlib::HRESULT TExternalFormHolder::GetParentWindow(uintptr_t& Result) {
  return classlib::SafeCall([&] { Result = FPanel->WindowCreated() ? FPanel->WindowHandle() : 0; });
}

classlib::HRESULT TExternalFormHolder::SetDialogHandle(uintptr_t AHandle) {
  return classlib::SafeCall([&] { DialogHandle() = AHandle; });
}

TExternalFormComponent::TExternalFormComponent(QWidget* parent) : QWidget(parent), FHolder(this) {
  setFocusPolicy(Qt::TabFocus);
}

// The results are not checked here, because an exception leaving a destructor ends the program.
// SetParentWindow(nullptr) must come before the members go: FHolder is part of the panel, and the
// form would otherwise keep a pointer to it.
TExternalFormComponent::~TExternalFormComponent() {
  if (FExternalForm) {
    IPtr<IExternalForm> form = FExternalForm;
    form->Hide();
    form->ParentWindowDestroyed();
    form->SetParentWindow(nullptr);
    FExternalForm.Reset();
  }
}

uintptr_t TExternalFormComponent::WindowHandle() { return rtl::WindowHandleOf(this); }

void TExternalFormComponent::SetExternalForm(IExternalForm* form) {
  if (form == FExternalForm.Get()) return;
  if (FExternalForm) OleCheck(FExternalForm->ParentWindowDestroyed());
  FExternalForm = form;
  if (!form) return;
  OleCheck(form->GetCaption(FCaption));
  // The panel's window is made anew for the new form: it learns of its holder, then of the window.
  bool wasCreated = FWindowCreated;
  // Cleared before the form meets its holder and set again before ParentWindowCreated, so that the
  // form can fetch the handle from within that call. A panel that was never shown skips the block
  // below; showEvent then does the same work.
  FWindowCreated = false;
  OleCheck(form->SetParentWindow(&FHolder));
  if (wasCreated || isVisible()) {
    FWindowCreated = true;
    OleCheck(form->ParentWindowCreated());
    OleCheck(form->SetBounds(0, 0, width(), height()));
  }
}

void SwitchExternalForm(TExternalFormComponent* panel, IExternalForm* form) {
  if (!panel || !form || form == panel->FExternalForm.Get()) return;
  if (IPtr<IExternalForm> old = panel->FExternalForm) {
    OleCheck(old->Hide());
    OleCheck(old->ParentWindowDestroyed());
    OleCheck(old->SetParentWindow(nullptr));
  }
  OleCheck(form->SetParentWindow(&panel->FHolder));
  OleCheck(form->SetBounds(0, 0, panel->width(), panel->height()));
  OleCheck(form->ParentWindowCreated());
  OleCheck(form->Show());
  panel->FExternalForm = form;
  OleCheck(form->GetCaption(panel->FCaption));
}

// The form gets the focus before the callback runs, and the callback runs even when the panel
// holds no form.
void TExternalFormComponent::Activate() {
  if (FExternalForm) OleCheck(FExternalForm->SetFocus());
  if (OnActivateExternalForm) OnActivateExternalForm(this);
}

// When the panel already has the focus, Qt sends no focusInEvent, so the explicit Activate is what
// passes the focus on to the form.
void TExternalFormComponent::SetFocusAndActivate() {
  setFocus(Qt::OtherFocusReason);
  if (FWindowCreated && isEnabled()) Activate();
}

void TExternalFormComponent::SetParentBackground(bool value) {
  FParentBackground = value;
  update();
}

int TExternalFormComponent::ParentBackgroundMessage(int wparam) {
  SetParentBackground(wparam != 0);
  return 1;
}

bool TExternalFormComponent::event(QEvent* event) {
  return GuardEvent([&] { return QWidget::event(event); });
}

// Only the first show announces the window; later ones return early unless DestroyWindow has
// cleared the flag in between.
void TExternalFormComponent::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (FWindowCreated) return;
  FWindowCreated = true;
  if (FExternalForm) {
    OleCheck(FExternalForm->ParentWindowCreated());
    OleCheck(FExternalForm->SetBounds(0, 0, width(), height()));
  }
}

// The flag falls after the notification, so the form can still ask the holder for the handle while
// it lets go of the window.
void TExternalFormComponent::DestroyWindow() {
  if (!FWindowCreated) return;
  if (FExternalForm) OleCheck(FExternalForm->ParentWindowDestroyed());
  FWindowCreated = false;
}

// Sizes from before the first show are not passed on; showEvent sends the size that holds by then.
void TExternalFormComponent::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (FExternalForm && FWindowCreated) OleCheck(FExternalForm->SetBounds(0, 0, width(), height()));
}

void TExternalFormComponent::paintEvent(QPaintEvent*) {
  QImage image = PaintToImage(width(), height(), font(), [this](TCanvas& canvas) {
    canvas.FillRect(canvas.Bounds(), PixelToColor(palette().color(QPalette::Window).rgb()));
    if (FParentBackground) PaintParentBackground(this, canvas);
  });
  QPainter p(this);
  p.drawImage(0, 0, image);
}

void TExternalFormComponent::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (FWindowCreated && isEnabled()) Activate();
}

void TServerExternalFormComponent::keyPressEvent(QKeyEvent* event) {
  // Enter and Escape that the focused control of the held form did not claim act on the dialog's default
  // or cancel button.
  int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
    if (TForm* form = ParentForm(this)) {
      if (form->DialogKey(VirtualKeyFromQt(key), ShiftFromQt(event->modifiers()))) {
        event->accept();
        return;
      }
    }
  }
  // Reached also when DialogKey refuses, for instance because Ctrl or Alt is held or no button
  // takes the key.
  TExternalFormComponent::keyPressEvent(event);
}

}  // namespace controls
