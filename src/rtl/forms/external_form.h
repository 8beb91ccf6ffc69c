#pragma once
// TExternalForm wraps one of the module's forms (a QWidget) as the host's IExternalForm, so that the host
// can embed it in its own panels and dialogs. The wrapper owns the form. When the host lets go of the
// wrapper the form is released safely: at once while the host quits (or when asked to), otherwise by the
// event loop after the current call has unwound, so that a form is never freed while its code runs.

#include <QPointer>

#include "classlib/interfaces.h"
#include "rtl/host_interfaces.h"

class QWidget;

namespace rtl {

class TExternalForm : public classlib::TInterfacedObject, public IExternalForm {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IExternalForm)
 public:
  // Takes the form (may be nil); freeAtOnce: free it as soon as the wrapper goes.
  TExternalForm(QWidget* form, bool freeAtOnce);
  ~TExternalForm() override;

  QWidget* Form() const { return FForm.data(); }
  bool FreeAtOnce() const { return FFreeAtOnce; }

  // IExternalForm. Every method answers S_OK, or a failure status (with the message attached to the
  // thread's error information) when the form raises. Descendants override SetParentWindow, GetCaption
  // and SetBounds.
  HRESULT SetParentWindow(IExternalFormHolder* ParentWindow) override;
  HRESULT ParentWindowCreated() override;
  HRESULT ParentWindowDestroyed() override;
  HRESULT GetBounds(int32_t& ALeft, int32_t& ATop, int32_t& AWidth, int32_t& AHeight) override;
  HRESULT GetCaption(std::string& Result) override;
  HRESULT GetHandle(uintptr_t& Result) override;
  HRESULT Hide() override;
  HRESULT SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  HRESULT SetFocus() override;
  HRESULT Show() override;
  HRESULT FocusFirstTabStop() override;

 protected:
  IExternalFormHolder* Holder() const { return FHolder.Get(); }
  void DoParentWindowDestroyed();

 private:
  QPointer<QWidget> FForm;
  bool FFreeAtOnce;
  IPtr<IExternalFormHolder> FHolder;
};

}  // namespace rtl
