/*
 * Drives the external form panel against a fake form that records the calls it receives, and
 * compares the whole record, so that a missing, extra or misplaced call fails. Calls go from the
 * panel to the form through IExternalForm, and back from the form's side through the panel's
 * Holder(). The tests clear the log after the set-up steps, so that an expectation covers just the
 * action under test. The last test uses no fake: it sends a key to a panel without a form.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "controls/external_form_component.h"
#include "controls/form.h"
#include "controls/xp_buttons.h"

using namespace controls;
using classlib::HRESULT;
using classlib::S_OK;

namespace {

// An external form that writes down every call.
class TFakeForm : public classlib::TInterfacedObject, public IExternalForm {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IExternalForm)
 public:
  // The log is held by reference and must outlive the form. Several fakes can share one log, which
  // shows the order of calls across forms; the name in front tells them apart.
  explicit TFakeForm(std::vector<std::string>& log, std::string name = "F") : FLog(log), FName(std::move(name)) {}
  HRESULT FailOn = S_OK;
  // Compared with the text of the call without the form's name, arguments included, as in
  // "SetParentWindow(holder)".
  std::string FailingCall;
  IExternalFormHolder* Holder = nullptr;
  // Logs first and then decides the result, so a call that is made to fail still appears in the
  // log.
  HRESULT Note(const std::string& call) {
    FLog.push_back(FName + "." + call);
    return call == FailingCall ? classlib::E_FAIL : S_OK;
  }
  HRESULT SetParentWindow(IExternalFormHolder* p) override {
    // A plain pointer without a reference of its own; the tests read it to see whether the form
    // was detached.
    Holder = p;
    return Note(p ? "SetParentWindow(holder)" : "SetParentWindow(nil)");
  }
  HRESULT ParentWindowCreated() override { return Note("ParentWindowCreated"); }
  HRESULT ParentWindowDestroyed() override { return Note("ParentWindowDestroyed"); }
  HRESULT GetBounds(int32_t&, int32_t&, int32_t&, int32_t&) override { return Note("GetBounds"); }
  HRESULT GetCaption(std::string& r) override {
    r = FName + " caption";
    return Note("GetCaption");
  }
  HRESULT GetHandle(uintptr_t& r) override {
    r = 0;
    return Note("GetHandle");
  }
  HRESULT Hide() override { return Note("Hide"); }
  HRESULT SetBounds(int32_t l, int32_t t, int32_t w, int32_t h) override {
    return Note("SetBounds(" + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(w) + "," +
                std::to_string(h) + ")");
  }
  HRESULT SetFocus() override { return Note("SetFocus"); }
  HRESULT Show() override { return Note("Show"); }
  HRESULT FocusFirstTabStop() override { return Note("FocusFirstTabStop"); }

 private:
  std::vector<std::string>& FLog;
  std::string FName;
};

using Log = std::vector<std::string>;

TEST(ExternalFormPanel, HoldsAFormAndFollowsItsWindow) {
  Log log;
  auto form = classlib::MakeInterfaced<TFakeForm>(log);
  TExternalFormComponent panel;
  panel.resize(120, 80);
  // Starts with a value other than 0, so the check below proves that the call wrote the handle.
  uintptr_t handle = 99;
  ASSERT_EQ(panel.Holder()->GetParentWindow(handle), S_OK);
  EXPECT_EQ(handle, 0u);  // no window yet, and asking makes none
  EXPECT_FALSE(panel.WindowCreated());
  // Without a window the form gets its caption question and its holder alone; the window and
  // bounds calls wait for show().
  panel.SetExternalForm(form.Get());
  EXPECT_EQ(log, (Log{"F.GetCaption", "F.SetParentWindow(holder)"}));
  EXPECT_EQ(panel.Caption(), "F caption");
  log.clear();
  panel.SetExternalForm(form.Get());  // the same form again: nothing
  EXPECT_TRUE(log.empty());
  panel.show();
  EXPECT_EQ(log, (Log{"F.ParentWindowCreated", "F.SetBounds(0,0,120,80)"}));
  ASSERT_EQ(panel.Holder()->GetParentWindow(handle), S_OK);
  EXPECT_NE(handle, 0u);
  log.clear();
  panel.resize(300, 200);
  EXPECT_EQ(log, (Log{"F.SetBounds(0,0,300,200)"}));
}

TEST(ExternalFormPanel, ReplacingAndSwitching) {
  Log log;
  auto a = classlib::MakeInterfaced<TFakeForm>(log, "A");
  auto b = classlib::MakeInterfaced<TFakeForm>(log, "B");
  auto c = classlib::MakeInterfaced<TFakeForm>(log, "C");
  TExternalFormComponent panel;
  panel.resize(50, 40);
  panel.show();
  panel.SetExternalForm(a.Get());
  log.clear();
  panel.SetExternalForm(b.Get());
  EXPECT_EQ(log, (Log{"A.ParentWindowDestroyed", "B.GetCaption", "B.SetParentWindow(holder)", "B.ParentWindowCreated",
                      "B.SetBounds(0,0,50,40)"}));
  log.clear();
  // The order differs from SetExternalForm above: here the new form gets its bounds before
  // ParentWindowCreated and is asked for its caption last.
  SwitchExternalForm(&panel, c.Get());
  // The form held before is detached, not left attached to a panel that no longer holds it.
  EXPECT_EQ(log, (Log{"B.Hide", "B.ParentWindowDestroyed", "B.SetParentWindow(nil)", "C.SetParentWindow(holder)",
                      "C.SetBounds(0,0,50,40)", "C.ParentWindowCreated", "C.Show", "C.GetCaption"}));
  EXPECT_EQ(b->Holder, nullptr);
  EXPECT_EQ(panel.ExternalForm(), c.Get());
  log.clear();
  SwitchExternalForm(&panel, c.Get());  // the held form: nothing
  SwitchExternalForm(&panel, nullptr);
  EXPECT_TRUE(log.empty());
}

TEST(ExternalFormPanel, DestroyingThePanelReleasesTheForm) {
  Log log;
  auto form = classlib::MakeInterfaced<TFakeForm>(log);
  {
    // The inner scope destroys the panel while the form and the log live on, so the calls made by
    // its destructor can be checked.
    TExternalFormComponent panel;
    panel.SetExternalForm(form.Get());
    log.clear();
  }
  EXPECT_EQ(log, (Log{"F.Hide", "F.ParentWindowDestroyed", "F.SetParentWindow(nil)"}));
  // The one reference left is the test's own; the panel has given back its share.
  EXPECT_EQ(form->RefCount(), 1);
}

TEST(ExternalFormPanel, ActivationBackgroundAndFailures) {
  Log log;
  auto form = classlib::MakeInterfaced<TFakeForm>(log);
  TExternalFormComponent panel;
  panel.SetExternalForm(form.Get());
  int activated = 0;
  panel.OnActivateExternalForm = [&](TExternalFormComponent*) { ++activated; };
  log.clear();
  panel.Activate();
  EXPECT_EQ(log, (Log{"F.SetFocus"}));
  EXPECT_EQ(activated, 1);
  EXPECT_EQ(panel.ParentBackgroundMessage(1), 1);
  EXPECT_TRUE(panel.ParentBackground());
  panel.ParentBackgroundMessage(0);
  EXPECT_FALSE(panel.ParentBackground());
  ASSERT_EQ(panel.Holder()->SetDialogHandle(1234), S_OK);
  EXPECT_EQ(ApplicationDialogHandle(), 1234u);
  auto failing = classlib::MakeInterfaced<TFakeForm>(log, "X");
  // The E_FAIL from this call has to come out of SetExternalForm as an exception.
  failing->FailingCall = "SetParentWindow(holder)";
  EXPECT_THROW(panel.SetExternalForm(failing.Get()), classlib::EOleSysError);
}

TEST(ExternalFormPanel, UnclaimedEnterPressesTheDialogsDefaultButton) {
  TForm dialog;
  auto* ok = new TXPBitBtn(&dialog);
  ok->SetKind(bkOK);
  auto* panel = new TServerExternalFormComponent(&dialog);
  dialog.show();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // Sent straight to the panel, which holds no form that could take the key, so no focus is needed
  // and the result is there when the call returns.
  QApplication::sendEvent(panel, &enter);
  EXPECT_EQ(dialog.ModalResult(), 1);
}

}  // namespace
