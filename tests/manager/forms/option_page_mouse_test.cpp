// The option page under the mouse and the keys (offscreen; tests/e2e does the same in a real window): the
// inspector's divider and the row observers' popup widths, the device tree's drop-down.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include "demo_project.h"
#include "host/orlix/orlix_manager.h"
#include "manager/forms/option_page_form.h"
#include "manager/option_page_rows.h"

using namespace manager;

namespace {

using manager_forms_test::TDemo;

TObserverTable* TableObserver(TQKFormEmbOptions& form) {
  for (const auto& o : form.Page().RowObservers())
    if (auto* t = dynamic_cast<TObserverTable*>(o.get())) return t;
  return nullptr;
}

void Mouse(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent e(type, at, to->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                Qt::NoModifier);
  QApplication::sendEvent(to, &e);
}

TEST(OptionPageMouse, TheDividersMoveReachesTheObserversAtTheRelease) {
  TDemo demo;
  TQKFormEmbOptions form(nullptr, demo.Project->GetProjectFileName(), true);
  form.Populate(demo.Project.get(), nullptr);
  form.SelectPage("CC");  // the C compiler's group holds a table
  form.resize(720, 480);
  form.show();
  QApplication::processEvents();
  TObserverTable* table = TableObserver(form);
  ASSERT_NE(table, nullptr);
  controls::TInspector* inspector = form.Inspector;
  // 200 by default: the popups are as wide as the inspector less that.
  EXPECT_EQ(inspector->DividerX(), 200);
  EXPECT_EQ(table->PopupMinWidth, inspector->width() - 200);
  inspector->ShowPopup(table->Row);
  ASSERT_NE(table->Row->PopupControl, nullptr);
  auto* popup = static_cast<QWidget*>(table->Row->PopupControl);
  ASSERT_TRUE(popup->isVisible());
  popup->hide();

  QWidget* rows = inspector->viewport();
  const int y = inspector->visualRect(inspector->ItemModel().IndexOf(table->Row, 0)).center().y();
  Mouse(rows, QEvent::MouseButtonPress, {199, y}, Qt::LeftButton);
  Mouse(rows, QEvent::MouseMove, {119, y}, Qt::LeftButton);
  EXPECT_EQ(table->PopupMinWidth, inspector->width() - 200);  // not before the release
  inspector->ShowPopup(table->Row);
  ASSERT_TRUE(popup->isVisible());
  Mouse(rows, QEvent::MouseButtonRelease, {119, y}, Qt::NoButton);
  EXPECT_EQ(form.DividerPos, 120);
  EXPECT_EQ(table->PopupMinWidth, inspector->width() - 120);
  EXPECT_FALSE(popup->isVisible());  // an open popup closes
  // A release with the divider where it was tells nobody again.
  table->SetPopupWidth(1);
  Mouse(rows, QEvent::MouseButtonPress, {300, y}, Qt::LeftButton);
  Mouse(rows, QEvent::MouseButtonRelease, {300, y}, Qt::NoButton);
  EXPECT_EQ(table->PopupMinWidth, 1);
  // The rows of another group take the width as it stands.
  form.SelectPage("LK");
  form.SelectPage("CC");
  table = TableObserver(form);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->PopupMinWidth, inspector->width() - 120);
}

struct TDevicePage {
  TDemo demo;
  std::shared_ptr<host::TDeviceCatalogue> catalogue = std::make_shared<host::TDeviceCatalogue>();
  classlib::IPtr<rtl::IDeviceManager> devices;
  std::unique_ptr<TQKFormEmbOptions> form;
  TDevicePage() {
    catalogue->Load(QUILL_TEST_DATA "/devices/catalogue.ini");
    devices = host::MakeCatalogueDeviceManager(catalogue);
    form = std::make_unique<TQKFormEmbOptions>(nullptr, demo.Project->GetProjectFileName(), true);
    form->Populate(demo.Project.get(), devices.Get());
    form->resize(720, 480);
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  controls::TXPTreeList& Tree() { return *form->treeviewDeviceTree; }
  controls::TTreeListNode* Node(const std::string& text) {
    for (controls::TTreeListNode* n : Tree().Model().DisplayedNodes())
      if (n->Text(0) == text) return n;
    return nullptr;
  }
  std::string Current() {
    controls::TTreeListNode* n = Tree().ItemModel().NodeOf(Tree().currentIndex());
    return n ? n->Text(0) : "";
  }
  void Key(int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&Tree(), &press);
  }
  // A click through the drop-down's window, as the window system delivers it; x left of the text: the
  // expander.
  void Click(const std::string& text, bool expander = false) {
    controls::TTreeListNode* n = Node(text);
    ASSERT_NE(n, nullptr) << text;
    const QRect cell = Tree().visualRect(Tree().ItemModel().IndexOf(n, 0));
    const QPoint at(expander ? cell.left() - Tree().indentation() / 2 : cell.left() + 10, cell.center().y());
    QWidget* window = form->DeviceDropDown;
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, Tree().viewport()->mapTo(window, at));
  }
};

// The table's popup holds the mouse while it is up: a press outside it closes it (else every click in the
// dialog went to it and was lost), one inside it leaves it up.
TEST(OptionPageMouse, ATablesPopupGoesAtAPressOutsideIt) {
  TDemo demo;
  TQKFormEmbOptions form(nullptr, demo.Project->GetProjectFileName(), true);
  form.Populate(demo.Project.get(), nullptr);
  form.SelectPage("CC");
  form.resize(720, 480);
  form.show();
  QApplication::processEvents();
  TObserverTable* table = TableObserver(form);
  ASSERT_NE(table, nullptr);
  form.Inspector->ShowPopup(table->Row);
  auto* popup = static_cast<QWidget*>(table->Row->PopupControl);
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(popup->isVisible());
  Mouse(popup, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
  Mouse(popup, QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);
  EXPECT_TRUE(popup->isVisible());
  for (const QPoint outside : {QPoint(-3, 5), QPoint(popup->width() + 2, popup->height() / 2), QPoint(5, -40)}) {
    SCOPED_TRACE(std::to_string(outside.x()) + "," + std::to_string(outside.y()));
    form.Inspector->ShowPopup(table->Row);
    ASSERT_TRUE(popup->isVisible());
    Mouse(popup, QEvent::MouseButtonPress, outside, Qt::LeftButton);
    EXPECT_FALSE(popup->isVisible());
  }
}

TEST(OptionPageMouse, TheDeviceTreeByKeys) {
  TDevicePage p;
  p.form->OpenDeviceTree();
  ASSERT_TRUE(p.form->DeviceDropDown->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), &p.Tree());  // the keys go into the tree
  EXPECT_EQ(p.Current(), "Device Selection");
  // Down to the first vendor; Return on a node that is no device picks nothing and leaves the tree open.
  p.Key(Qt::Key_Down);
  EXPECT_EQ(p.Current(), "Generic");
  p.Key(Qt::Key_Return);
  EXPECT_TRUE(p.form->DeviceDropDown->isVisible());
  EXPECT_EQ(p.form->choiceDevice->Text(), "UNKNOWN");
  // Escape closes it, nothing picked.
  p.Key(Qt::Key_Escape);
  EXPECT_FALSE(p.form->DeviceDropDown->isVisible());
  EXPECT_EQ(p.form->choiceDevice->Text(), "UNKNOWN");
  // Down to a device and Return: picked, closed, the tree opens on it next time.
  p.form->OpenDeviceTree();
  while (p.Current() != "MV10") {
    const std::string before = p.Current();
    p.Key(Qt::Key_Down);
    ASSERT_NE(p.Current(), before) << "MV10 never reached";
  }
  p.Key(Qt::Key_Return);
  EXPECT_FALSE(p.form->DeviceDropDown->isVisible());
  EXPECT_EQ(p.form->choiceDevice->Text(), "MV10");
  EXPECT_EQ(p.demo.Project->DeviceName, "MV10");
  p.form->OpenDeviceTree();
  EXPECT_EQ(p.Current(), "MV10");
  p.Key(Qt::Key_Escape);
}

TEST(OptionPageMouse, TheDeviceTreeByMouse) {
  TDevicePage p;
  p.form->OpenDeviceTree();
  // An expander folds its node and picks nothing; the tree stays down.
  p.Click("MV Series", true);
  EXPECT_FALSE(p.Node("MV Series")->Expanded);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_TRUE(p.form->DeviceDropDown->isVisible());
  p.Click("MV Series", true);
  EXPECT_TRUE(p.Node("MV Series")->Expanded);
  // A device: picked (the toolchain it names is not loaded: the choice stays), the drop-down closed.
  p.Click("Morvane 3000");
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_FALSE(p.form->DeviceDropDown->isVisible());
  EXPECT_EQ(p.form->choiceDevice->Text(), "Morvane 3000");
  EXPECT_EQ(p.demo.Project->DeviceName, "MV3000");
  // And again, another one: the page still answers.
  p.form->OpenDeviceTree();
  p.Click("MV10");
  EXPECT_EQ(p.form->choiceDevice->Text(), "MV10");
  EXPECT_FALSE(p.form->DeviceDropDown->isVisible());
}

}  // namespace
