// The tree list under the mouse as the window system delivers it: events go through the window, so that a
// mouse capture decides which widget gets them, as under a real display. A capture taken on a press never
// outlives the button: every release, a cancelled drag, focus leaving and hiding end it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "controls/xp_tree_list.h"

using namespace controls;

namespace {

struct TListWindow {
  QWidget window;
  TXPTreeList* list;
  QLineEdit* other;  // somewhere else for the focus to go
  TTreeListNode* n[4];
  TTreeListNode* kids[2];
  TListWindow() {
    list = new TXPTreeList(&window);
    list->SetColumns({"Name"});
    list->setRootIsDecorated(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Fill();
    list->setGeometry(0, 0, 240, 200);
    other = new QLineEdit(&window);
    other->setGeometry(0, 210, 240, 24);
    window.resize(240, 240);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // Four nodes, the second with two children; the view built anew (as a form does after a change).
  void Fill() {
    TXPTreeListModel& m = list->Model();
    m.Clear();
    for (int i = 0; i < 4; ++i) n[i] = m.AddNode(nullptr, {"node " + std::to_string(i)});
    for (int i = 0; i < 2; ++i) kids[i] = m.AddNode(n[1], {"child " + std::to_string(i)});
    n[1]->Expanded = true;
    list->NodesChanged();
    list->expandAll();
  }
  QPoint At(const TTreeListNode* node) const {
    const QRect cell = list->visualRect(list->ItemModel().IndexOf(node, 0));
    return list->viewport()->mapTo(&window, QPoint(cell.left() + 30, cell.center().y()));
  }
  void Press(const TTreeListNode* node) { QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, At(node)); }
  void Release(const TTreeListNode* node) {
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, At(node));
  }
  void Click(const TTreeListNode* node) {
    Press(node);
    Release(node);
  }
  std::vector<const TTreeListNode*> Highlighted() const {
    std::vector<const TTreeListNode*> out;
    for (TTreeListNode* d : list->Model().DisplayedNodes())
      if (list->Model().IsSelected(d)) out.push_back(d);
    return out;
  }
  const TTreeListNode* Current() const { return list->ItemModel().NodeOf(list->currentIndex()); }
};

TEST(TreeListMouse, EachClickHighlightsItsNodeAndLeavesNoCapture) {
  TListWindow w;
  // In turn, and back: every click still lands, also below the top level.
  for (const TTreeListNode* node : {w.n[2], w.n[0], w.kids[1], w.n[3], w.kids[0], w.n[1], w.n[2]}) {
    w.Click(node);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << node->Text(0);
    EXPECT_EQ(w.Current(), node) << node->Text(0);
    EXPECT_EQ(w.Highlighted(), std::vector<const TTreeListNode*>{node}) << node->Text(0);
  }
}

TEST(TreeListMouse, ADragThatEndsWithoutItsReleaseLeavesNoCapture) {
  struct TCase {
    const char* name;
    std::function<void(TListWindow&)> between;  // what happens while the button is down
    bool released;                              // the button's release still comes to the list
  } cases[] = {
      // The owner rebuilds the nodes on the press (the drag's anchor goes with them).
      {"nodes rebuilt", [](TListWindow& w) { w.Fill(); }, true},
      {"focus elsewhere", [](TListWindow& w) { w.other->setFocus(Qt::OtherFocusReason); }, false},
      {"hidden", [](TListWindow& w) { w.list->hide(); }, false},
      {"Escape",
       [](TListWindow& w) {
         QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(w.list, &escape);
       },
       false},
  };
  for (const TCase& c : cases) {
    TListWindow w;
    w.list->setFocus(Qt::OtherFocusReason);
    w.Press(w.n[2]);
    ASSERT_TRUE(w.list->Model().Dragging()) << c.name;
    c.between(w);
    if (c.released) w.Release(w.n[2]);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << c.name;
    EXPECT_FALSE(w.list->Model().Dragging()) << c.name;
    if (!c.released) QTest::mouseRelease(w.window.windowHandle(), Qt::LeftButton, {}, QPoint(120, 230));
    // The next click works as the first did.
    w.list->show();
    w.Click(w.n[3]);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << c.name;
    EXPECT_EQ(w.Current(), w.n[3]) << c.name;
    EXPECT_EQ(w.Highlighted(), std::vector<const TTreeListNode*>{w.n[3]}) << c.name;
  }
}

// The press's handling runs a modal window (an error box of a script, say) that takes the release: the
// list is left without a capture and without a drag.
TEST(TreeListMouse, APressWhoseReleaseWentToAModalWindowTakesNoCapture) {
  TListWindow w;
  QObject::connect(w.list->selectionModel(), &QItemSelectionModel::currentChanged, &w.window, [&w] {
    QDialog box(&w.window);
    box.resize(100, 60);
    QTimer::singleShot(0, &box, [&box] {
      QTest::mouseRelease(box.windowHandle(), Qt::LeftButton, {}, QPoint(50, 30));
      box.reject();
    });
    box.exec();
  });
  w.Press(w.n[2]);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_FALSE(w.list->Model().Dragging());
  QObject::disconnect(w.list->selectionModel(), nullptr, &w.window, nullptr);
  w.Click(w.n[3]);
  EXPECT_EQ(w.Highlighted(), std::vector<const TTreeListNode*>{w.n[3]});
}

}  // namespace
