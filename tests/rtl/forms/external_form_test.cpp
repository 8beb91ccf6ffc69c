#include "rtl/forms/external_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "ensure_application.h"
#include "host/stub/host.h"
#include "rtl/client.h"
#include "rtl/forms/window_handles.h"

using namespace rtl;
using classlib::HRESULT;

namespace {

// The host's holder of an embedded form: a panel that does not count references.
class THolder : public classlib::TNonCountedInterfacedObject, public IExternalFormHolder {
  QL_IMPLEMENT_IINTERFACE(classlib::TNonCountedInterfacedObject, IExternalFormHolder)
 public:
  explicit THolder(QWidget* panel) : FPanel(panel) {}
  HRESULT GetParentWindow(uintptr_t& Result) override {
    if (FFail) return classlib::E_FAIL;
    Result = WindowHandleOf(FPanel);
    return classlib::S_OK;
  }
  HRESULT SetDialogHandle(uintptr_t) override { return classlib::S_OK; }
  bool FFail = false;

 private:
  QWidget* FPanel;
};

// A form that counts the hide events its code sees.
class TCountingForm : public QWidget {
 public:
  int Hides = 0;

 protected:
  void hideEvent(QHideEvent* e) override {
    ++Hides;
    QWidget::hideEvent(e);
  }
};

class ExternalFormTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApplication(); }
  void TearDown() override {
    SetClient(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

TEST_F(ExternalFormTest, EmbedsTheFormInTheHoldersWindow) {
  QWidget panel;
  panel.resize(400, 300);
  panel.show();
  THolder holder(&panel);
  auto* form = new TCountingForm;
  form->setWindowTitle("Options");
  QPointer<QWidget> alive(form);
  {
    auto wrapper = classlib::MakeInterfaced<TExternalForm>(form, true);
    uintptr_t handle = 99;
    EXPECT_EQ(wrapper->GetHandle(handle), classlib::S_OK);
    EXPECT_EQ(handle, 0u);  // no window yet, and asking makes none
    EXPECT_FALSE(form->testAttribute(Qt::WA_WState_Created));

    std::string caption;
    EXPECT_EQ(wrapper->GetCaption(caption), classlib::S_OK);
    EXPECT_EQ(caption, "Options");

    form->move(7, 9);
    EXPECT_EQ(wrapper->SetParentWindow(&holder), classlib::S_OK);
    EXPECT_EQ(wrapper->ParentWindowCreated(), classlib::S_OK);
    EXPECT_EQ(form->parentWidget(), &panel);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->pos(), QPoint(7, 9));

    EXPECT_EQ(wrapper->SetBounds(0, 0, 300, 200), classlib::S_OK);
    int32_t l = -1, t = -1, w = -1, h = -1;
    EXPECT_EQ(wrapper->GetBounds(l, t, w, h), classlib::S_OK);
    EXPECT_EQ((std::vector<int32_t>{l, t, w, h}), (std::vector<int32_t>{0, 0, 300, 200}));

    EXPECT_EQ(wrapper->GetHandle(handle), classlib::S_OK);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(WidgetOfHandle(handle), form);

    // The holder's window goes: the form leaves it, hidden once, and survives it.
    int hidesBefore = form->Hides;
    EXPECT_EQ(wrapper->ParentWindowDestroyed(), classlib::S_OK);
    EXPECT_EQ(form->parentWidget(), nullptr);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->Hides, hidesBefore + 1);
    EXPECT_TRUE(alive);
  }
  EXPECT_FALSE(alive);  // freed with the wrapper: free at once was asked
}

TEST_F(ExternalFormTest, LosingTheHolderActsAsItsWindowGoing) {
  auto panel = std::make_unique<QWidget>();
  panel->show();
  THolder holder(panel.get());
  auto* form = new QWidget;
  QPointer<QWidget> alive(form);
  auto wrapper = classlib::MakeInterfaced<TExternalForm>(form, true);
  wrapper->SetParentWindow(&holder);
  wrapper->ParentWindowCreated();
  EXPECT_EQ(form->parentWidget(), panel.get());
  EXPECT_EQ(wrapper->SetParentWindow(nullptr), classlib::S_OK);
  EXPECT_EQ(form->parentWidget(), nullptr);
  panel.reset();
  EXPECT_TRUE(alive);

  // Without a holder the form is hidden and keeps its place.
  form->move(3, 4);
  form->show();
  EXPECT_EQ(wrapper->ParentWindowCreated(), classlib::S_OK);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->pos(), QPoint(3, 4));
}

TEST_F(ExternalFormTest, ReleasingTheWrapperFreesTheFormSafely) {
  struct {
    const char* name;
    bool withClient, quitting, freeAtOnce, freedAtOnce;
  } cases[] = {
      {"no client", false, false, false, true},
      {"host quitting", true, true, false, true},
      {"free at once asked", true, false, true, true},
      {"host running", true, false, false, false},
  };
  host::THost host;
  for (const auto& c : cases) {
    host.Client().SetQuitting(c.quitting);
    SetClient(c.withClient ? host.ClientPtr().Get() : nullptr);
    auto* form = new QWidget;
    form->show();  // with a window
    QPointer<QWidget> alive(form);
    classlib::MakeInterfaced<TExternalForm>(form, c.freeAtOnce).Reset();
    EXPECT_EQ(!alive, c.freedAtOnce) << c.name;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive) << c.name << ": freed once the event loop ran";
  }
  // A form that never had a window goes the same way.
  host.Client().SetQuitting(false);
  SetClient(host.ClientPtr().Get());
  auto* form = new QWidget;
  QPointer<QWidget> alive(form);
  classlib::MakeInterfaced<TExternalForm>(form, false).Reset();
  EXPECT_TRUE(alive);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(alive);
}

TEST_F(ExternalFormTest, FocusGoesToTheFirstTabStop) {
  auto* form = new QWidget;
  auto* layout = new QVBoxLayout(form);
  layout->addWidget(new QLabel("label"));
  auto* disabled = new QPushButton("disabled");
  disabled->setEnabled(false);
  layout->addWidget(disabled);
  auto* edit = new QLineEdit;
  layout->addWidget(edit);
  layout->addWidget(new QCheckBox("check"));
  auto wrapper = classlib::MakeInterfaced<TExternalForm>(form, true);
  form->show();
  EXPECT_EQ(wrapper->FocusFirstTabStop(), classlib::S_OK);
  EXPECT_EQ(form->focusWidget(), edit);

  auto* empty = new QWidget;
  empty->setLayout(new QVBoxLayout);
  empty->layout()->addWidget(new QLabel("nothing to focus"));
  auto bare = classlib::MakeInterfaced<TExternalForm>(empty, true);
  empty->show();
  EXPECT_EQ(bare->FocusFirstTabStop(), classlib::S_OK);
  EXPECT_EQ(empty->focusWidget(), nullptr);
}

TEST_F(ExternalFormTest, FailuresBecomeStatusWithTheMessage) {
  QWidget panel;
  THolder holder(&panel);
  holder.FFail = true;
  auto wrapper = classlib::MakeInterfaced<TExternalForm>(new QWidget, true);
  wrapper->SetParentWindow(&holder);
  classlib::TakeErrorInfoMessage();
  EXPECT_TRUE(classlib::Failed(wrapper->ParentWindowCreated()));
  EXPECT_FALSE(classlib::TakeErrorInfoMessage().empty());

  // Without a form every call answers S_OK and changes nothing.
  auto none = classlib::MakeInterfaced<TExternalForm>(nullptr, false);
  std::string caption = "x";
  uintptr_t handle = 5;
  EXPECT_EQ(none->GetCaption(caption), classlib::S_OK);
  EXPECT_EQ(caption, "");
  EXPECT_EQ(none->GetHandle(handle), classlib::S_OK);
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(none->Show(), classlib::S_OK);
  EXPECT_EQ(none->SetFocus(), classlib::S_OK);
  EXPECT_EQ(none->ParentWindowCreated(), classlib::S_OK);
}

}  // namespace

namespace {

// The host and the module carry a copy of the handle table each; what one copy hands out the other finds,
// because the numbers come from the shared application object and the widget carries its number.
TEST_F(ExternalFormTest, HandlesMadeByAnotherCopyNameTheSameWidget) {
  QWidget mine, theirs;
  const uintptr_t first = WindowHandleOf(&mine);
  // Another copy made the next number for its widget.
  const quintptr next = qApp->property("quillNextWindowHandle").value<quintptr>();
  EXPECT_EQ(next, first + 1);
  theirs.setProperty("quillWindowHandle", QVariant::fromValue<quintptr>(next));
  qApp->setProperty("quillNextWindowHandle", QVariant::fromValue<quintptr>(next + 1));
  EXPECT_EQ(WidgetOfHandle(next), &theirs);
  QWidget later;
  EXPECT_EQ(WindowHandleOf(&later), next + 1);  // never a number the other copy gave out
  EXPECT_EQ(WindowHandleOf(&mine), first);
  EXPECT_EQ(WidgetOfHandle(0), nullptr);
  EXPECT_EQ(WidgetOfHandle(next + 1000), nullptr);
}

}  // namespace
