#pragma once
// TExternalFormComponent: a borderless panel on one of the module's forms that shows an external form (of
// another module, of the host, or one of ours wrapped by TExternalForm) inside itself and acts as that
// form's holder: the form follows the panel's size and window, gets the focus through it, and can have the
// parent's background painted behind it. TServerExternalFormComponent, used in host-style dialogs, also
// hands Enter and Escape that the held form leaves unclaimed to the dialog.

#include <QWidget>
#include <functional>

#include "classlib/interfaces.h"
#include "rtl/host_interfaces.h"

namespace controls {

using classlib::IPtr;
using rtl::IExternalForm;
using rtl::IExternalFormHolder;

class TExternalFormComponent;

// The holder interface of a panel; owned by the panel, so counting does nothing.
class TExternalFormHolder : public classlib::TNonCountedInterfacedObject, public IExternalFormHolder {
  QL_IMPLEMENT_IINTERFACE(classlib::TNonCountedInterfacedObject, IExternalFormHolder)
 public:
  explicit TExternalFormHolder(TExternalFormComponent* panel) : FPanel(panel) {}
  classlib::HRESULT GetParentWindow(uintptr_t& Result) override;
  classlib::HRESULT SetDialogHandle(uintptr_t AHandle) override;

 private:
  TExternalFormComponent* FPanel;
};

// The application's current dialog handle, which the message loop passes dialog keys to.
uintptr_t ApplicationDialogHandle();

class TExternalFormComponent : public QWidget {
  Q_OBJECT
 public:
  explicit TExternalFormComponent(QWidget* parent = nullptr);
  ~TExternalFormComponent() override;

  IExternalForm* ExternalForm() const { return FExternalForm.Get(); }
  virtual void SetExternalForm(IExternalForm* form);
  virtual void Activate();
  IExternalFormHolder* Holder() { return &FHolder; }
  std::function<void(TExternalFormComponent*)> OnActivateExternalForm;
  bool ParentBackground() const { return FParentBackground; }
  void SetParentBackground(bool value);
  // The message WM_USER + 1: WParam not 0 switches the parent background on; answers 1.
  int ParentBackgroundMessage(int wparam);
  std::string Caption() const { return FCaption; }
  // Whether the panel's window exists (it is made when the panel is first shown).
  bool WindowCreated() const { return FWindowCreated; }
  uintptr_t WindowHandle();
  // The panel's focus, then the held form's.
  void SetFocusAndActivate();

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void DestroyWindow();

 private:
  friend void SwitchExternalForm(TExternalFormComponent* panel, IExternalForm* form);
  TExternalFormHolder FHolder;
  IPtr<IExternalForm> FExternalForm;
  bool FParentBackground = false;
  bool FWindowCreated = false;
  std::string FCaption;
};

class TServerExternalFormComponent : public TExternalFormComponent {
  Q_OBJECT
 public:
  using TExternalFormComponent::TExternalFormComponent;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// Puts another form into the panel. The form held before is detached (hidden, told its parent window is
// gone, released from the holder), so it is not left drawing into a panel that no longer holds it.
void SwitchExternalForm(TExternalFormComponent* panel, IExternalForm* form);

}  // namespace controls
