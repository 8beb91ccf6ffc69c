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

// A wrapper that hands the host an interface derived from IExternalForm (I): the external-form methods go
// to TExternalForm, and I is answered by QueryInterface.
template <class I>
class TExternalFormOf : public TExternalForm, public I {
 public:
  using TExternalForm::TExternalForm;
  HRESULT QueryInterface(const classlib::TGUID& iid, void** obj) override {
    if (obj && iid == I::IID) {
      *obj = static_cast<I*>(this);
      AddRef();
      return classlib::S_OK;
    }
    return TExternalForm::QueryInterface(iid, obj);
  }
  int32_t AddRef() override { return TExternalForm::AddRef(); }
  int32_t Release() override { return TExternalForm::Release(); }
  HRESULT SetParentWindow(IExternalFormHolder* P) override { return TExternalForm::SetParentWindow(P); }
  HRESULT ParentWindowCreated() override { return TExternalForm::ParentWindowCreated(); }
  HRESULT ParentWindowDestroyed() override { return TExternalForm::ParentWindowDestroyed(); }
  HRESULT GetBounds(int32_t& L, int32_t& T, int32_t& W, int32_t& H) override {
    return TExternalForm::GetBounds(L, T, W, H);
  }
  HRESULT GetCaption(std::string& R) override { return TExternalForm::GetCaption(R); }
  HRESULT GetHandle(uintptr_t& R) override { return TExternalForm::GetHandle(R); }
  HRESULT Hide() override { return TExternalForm::Hide(); }
  HRESULT SetBounds(int32_t L, int32_t T, int32_t W, int32_t H) override {
    return TExternalForm::SetBounds(L, T, W, H);
  }
  HRESULT SetFocus() override { return TExternalForm::SetFocus(); }
  HRESULT Show() override { return TExternalForm::Show(); }
  HRESULT FocusFirstTabStop() override { return TExternalForm::FocusFirstTabStop(); }
};

}  // namespace rtl
