#include "controls/inspector.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include "controls/xp_dx_combo_box.h"
#include "test_support.h"

using namespace controls;

namespace {

struct TView {
  TInspector view;
  std::vector<std::string> log;
  TInspectorRow *general, *text, *memo, *pick, *check, *greyed, *sub, *mapFile;
  TView() {
    TInspectorModel& m = view.Model();
    m.OnEdited = [this](TInspectorRow& r) { log.push_back("edited " + r.Caption + "=" + r.Text()); };
    m.BeginUpdate();
    general = m.AddRow(nullptr, irkCategory, "General");
    text = m.AddRow(general, irkText, "Defines");
    text->SetText("DEBUG");
    text->ButtonCount = 2;
    text->OnButtonClick = [this](TInspectorRow&, int n) { log.push_back("button " + std::to_string(n)); };
    memo = m.AddRow(general, irkMemo, "Command line");
    memo->HeightMultiple = 3;
    memo->SetText("-O2 -g");
    memo->SetReadOnly(true);
    pick = m.AddRow(general, irkPick, "Optimization");
    pick->Items = {"None", "Size", "Speed"};
    pick->SetText("Size");
    pick->OnValueChange = [this](TInspectorRow& r, const std::string& t) {
      r.SetText(t);
      log.push_back("pick " + t);
    };
    check = m.AddRow(general, irkCheck, "Warnings");
    check->SetText("True");
    check->OnToggle = [this](TInspectorRow& r, bool on) {
      r.SetText(on ? r.CheckedText : r.UncheckedText);
      log.push_back(on ? "on" : "off");
    };
    greyed = m.AddRow(general, irkCheck, "Frozen");
    greyed->SetReadOnly(true);
    general->Expanded = true;
    sub = m.AddRow(nullptr, irkCategory, "Linker");
    sub->SetReadOnly(true);
    sub->Expanded = true;
    mapFile = m.AddRow(sub, irkText, "Map file");
    m.EndUpdate();
    view.resize(320, 260);
    view.RowsChanged();
    view.show();
  }
  QWidget* Open(TInspectorRow* row) {
    QModelIndex index = view.ItemModel().IndexOf(row, 1);
    view.setCurrentIndex(index);  // opens the edit, as moving onto a value does
    if (!view.OpenEdit()) view.OpenEditor(row);
    return view.indexWidget(index);
  }
  void Commit(QWidget* editor, TInspectorRow* row) {
    view.itemDelegate()->setModelData(editor, view.model(), view.ItemModel().IndexOf(row, 1));
    emit view.itemDelegate()->closeEditor(editor);
  }
  void Click(TInspectorRow* row) {
    const QPoint at = view.visualRect(view.ItemModel().IndexOf(row, 1)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, view.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &press);
  }
};

TEST(Inspector, EditorsByRowKind) {
  TView v;
  EXPECT_EQ(v.Open(v.general), nullptr);  // a category
  EXPECT_EQ(v.Open(v.memo), nullptr);     // read-only
  auto* text = qobject_cast<TInspectorTextEdit*>(v.Open(v.text));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->ButtonCount(), 2);
  EXPECT_EQ(text->TextW(), "DEBUG");
  v.Commit(text, v.text);
  auto* pick = qobject_cast<TXPDXCombobox*>(v.Open(v.pick));
  ASSERT_NE(pick, nullptr);
  EXPECT_EQ(pick->Items().Count(), 3);
  EXPECT_EQ(pick->TextW(), "Size");
  v.Commit(pick, v.pick);
  v.memo->SetReadOnly(false);
  auto* memo = qobject_cast<QPlainTextEdit*>(v.Open(v.memo));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->toPlainText(), "-O2 -g");
  EXPECT_EQ(v.view.visualRect(v.view.ItemModel().IndexOf(v.memo, 1)).height(), 3 * v.view.DefaultRowHeight());
}

TEST(Inspector, EditsReachTheRows) {
  TView v;
  auto* text = qobject_cast<TInspectorTextEdit*>(v.Open(v.text));
  ASSERT_NE(text, nullptr);
  text->SetTextW("NDEBUG");
  // A button acts on the row once the typed text is in it and the edit closed.
  text->EditButtonClicked(text->ButtonAt(0));
  EXPECT_EQ(v.text->Text(), "NDEBUG");
  EXPECT_EQ(v.view.OpenEdit(), nullptr);
  text = qobject_cast<TInspectorTextEdit*>(v.Open(v.text));
  ASSERT_NE(text, nullptr);
  text->EditButtonClicked(text->ButtonAt(1));

  auto* pick = qobject_cast<TXPDXCombobox*>(v.Open(v.pick));
  ASSERT_NE(pick, nullptr);
  pick->Combo().DropDownRequest();
  pick->Combo().SetItemIndex(2);
  pick->Combo().CloseUp(true);
  v.Commit(pick, v.pick);
  EXPECT_EQ(v.pick->Text(), "Speed");
  // A text that is no item is not taken.
  pick = qobject_cast<TXPDXCombobox*>(v.Open(v.pick));
  ASSERT_NE(pick, nullptr);
  pick->SetTextW("Fast");
  v.Commit(pick, v.pick);
  EXPECT_EQ(v.pick->Text(), "Speed");

  v.Click(v.check);
  v.Click(v.greyed);  // greyed: stays
  v.Click(v.check);
  EXPECT_EQ(v.log, (std::vector<std::string>{"edited Defines=NDEBUG", "button 0", "edited Defines=NDEBUG", "button 1",
                                             "pick Speed", "edited Optimization=Speed", "off", "on"}));
  EXPECT_EQ(v.greyed->Text(), "");
}

TEST(Inspector, Screenshots) {
  for (int lookMode : {0, 1, 2}) {
    test::TLookGuard look(lookMode);
    TView v;
    test::SaveScreenshot(v.view.RenderToImage(), QString("inspector-look-%1").arg(lookMode));
    QWidget* editor = v.Open(v.text);
    ASSERT_NE(editor, nullptr);
    test::SaveScreenshot(v.view.RenderToImage(), QString("inspector-editing-look-%1").arg(lookMode));
  }
}

}  // namespace

namespace {

TEST(Inspector, TabPutsTheTextIntoTheRowAndLeaves) {
  TView v;
  bool tabbed = false;
  v.view.OnTab = [&] { tabbed = true; };
  auto* text = qobject_cast<TInspectorTextEdit*>(v.Open(v.text));
  ASSERT_NE(text, nullptr);
  text->SetTextW("TABBED");
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(text, &tab);
  EXPECT_TRUE(tabbed);
  EXPECT_EQ(v.text->Text(), "TABBED");
  EXPECT_EQ(v.log, (std::vector<std::string>{"edited Defines=TABBED"}));
  EXPECT_EQ(v.view.indexWidget(v.view.ItemModel().IndexOf(v.pick, 1)), nullptr);  // no edit opened on the next row
}

}  // namespace

namespace {

// Keys that reach the inspector's parent (a dialog would take Return there for its default button).
class TKeyCatcher : public QWidget {
 public:
  std::vector<int> Keys;

 protected:
  void keyPressEvent(QKeyEvent* event) override { Keys.push_back(event->key()); }
};

struct TKeyView : TView {
  TKeyCatcher parent;
  TKeyView() {
    view.setParent(&parent);
    parent.resize(320, 260);
    parent.show();
    view.setFocus(Qt::OtherFocusReason);
  }
  ~TKeyView() { view.setParent(nullptr); }  // the view is ours, not the parent's to delete
  void Key(QWidget* to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(to, &press);
  }
  // The current cell on a row's caption, as the arrow keys leave it.
  void Focus(TInspectorRow* row) { view.setCurrentIndex(view.ItemModel().IndexOf(row, 0)); }
};

TEST(InspectorKeys, SpaceTogglesTheFocusedCheckRow) {
  TKeyView v;
  v.Focus(v.check);
  v.Key(&v.view, Qt::Key_Space);
  EXPECT_EQ(v.check->Text(), "False");
  v.view.setCurrentIndex(v.view.ItemModel().IndexOf(v.check, 1));  // on the value as well
  v.Key(&v.view, Qt::Key_Space);
  EXPECT_EQ(v.check->Text(), "True");
  v.Focus(v.greyed);  // a greyed box stays
  v.Key(&v.view, Qt::Key_Space);
  EXPECT_EQ(v.greyed->Text(), "");
  EXPECT_EQ(v.log, (std::vector<std::string>{"off", "on"}));
  EXPECT_TRUE(v.parent.Keys.empty());
}

TEST(InspectorKeys, F2AndEnterOpenTheEditReturnEndsIt) {
  struct TCase {
    int key;
    Qt::KeyboardModifiers mods;
  } opens[] = {{Qt::Key_F2, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
  for (const TCase& c : opens) {
    TKeyView v;
    v.Focus(v.text);
    v.Key(&v.view, c.key, c.mods);
    auto* edit = qobject_cast<TInspectorTextEdit*>(v.view.OpenEdit());
    ASSERT_NE(edit, nullptr) << c.key;
    EXPECT_EQ(edit->TextW(), "DEBUG");
    edit->SetTextW("NDEBUG");
    // Return in the edit: the text goes into the row, the edit closes, and the dialog around never sees it.
    v.Key(edit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(v.view.OpenEdit(), nullptr);
    EXPECT_EQ(v.text->Text(), "NDEBUG");
    EXPECT_EQ(v.log, (std::vector<std::string>{"edited Defines=NDEBUG"}));
    EXPECT_TRUE(v.parent.Keys.empty()) << c.key;
    // Return without an open edit is the dialog's.
    v.Key(&v.view, Qt::Key_Return);
    EXPECT_EQ(v.parent.Keys, std::vector<int>{Qt::Key_Return});
    EXPECT_EQ(v.view.OpenEdit(), nullptr);
  }
  // Rows without an edit of their own: a category, a read-only memo, a check row.
  TKeyView v;
  for (TInspectorRow* row : {v.general, v.memo, v.check}) {
    v.Focus(row);
    v.Key(&v.view, Qt::Key_F2);
    EXPECT_EQ(v.view.OpenEdit(), nullptr) << row->Caption;
  }
}

// Return and then Escape waiting together (a quick hand, a busy machine): the row takes the text typed, the
// edit ends once, and the dialog around sees no Return.
TEST(InspectorKeys, AReturnPostsTheTextBeforeTheKeysBehindIt) {
  test::TQtMessages qt;
  TKeyView v;
  auto* edit = qobject_cast<TInspectorTextEdit*>(v.Open(v.text));
  ASSERT_NE(edit, nullptr);
  edit->SetTextW("NDEBUG");
  for (int key : {Qt::Key_Return, Qt::Key_Escape})
    QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
  QApplication::processEvents();
  EXPECT_EQ(v.text->Text(), "NDEBUG");
  EXPECT_EQ(v.log, (std::vector<std::string>{"edited Defines=NDEBUG"}));
  EXPECT_EQ(v.view.OpenEdit(), nullptr);
  EXPECT_EQ(std::count(v.parent.Keys.begin(), v.parent.Keys.end(), Qt::Key_Return), 0);
  EXPECT_FALSE(qt.Any("does not belong")) << (qt.Messages.empty() ? "" : qt.Messages.front());
}

// The owner rebuilds its views after every posted edit (as the option page does): an edit is posted and
// closed once, and Qt never hears of an editor that is not the view's.
TEST(InspectorKeys, AnEditEndsOnceWithoutComplaintsFromQt) {
  test::TQtMessages qt;
  TKeyView v;
  v.view.Model().OnEdited = [&v](TInspectorRow& r) {
    v.log.push_back("edited " + r.Caption + "=" + r.Text());
    v.view.RowsChanged();
  };
  auto* edit = qobject_cast<TInspectorTextEdit*>(v.Open(v.text));
  ASSERT_NE(edit, nullptr);
  edit->SetTextW("NDEBUG");
  v.view.CommitEdit();
  // The delegate's own late close (its focus-out) and a second commit: nothing more.
  emit v.view.itemDelegate()->closeEditor(edit);
  v.view.CommitEdit();
  QApplication::processEvents();
  EXPECT_EQ(v.log, (std::vector<std::string>{"edited Defines=NDEBUG"}));
  EXPECT_EQ(v.text->Text(), "NDEBUG");
  EXPECT_FALSE(qt.Any("does not belong")) << (qt.Messages.empty() ? "" : qt.Messages.front());
}

// A row's button whose action runs a modal dialog (the list editors, the folder and file dialogs): the
// typed text reaches the row first, the edit is closed before the dialog, and what the dialog sets stays.
TEST(InspectorKeys, AButtonsModalDialogFindsTheRowAndLeavesItsValue) {
  for (bool accepted : {true, false}) {
    TKeyView v;
    v.text->OnButtonClick = [&v, accepted](TInspectorRow& row, int n) {
      v.log.push_back("button " + std::to_string(n) + " sees " + row.Text() + (v.view.OpenEdit() ? " (edit open)" : ""));
      QDialog dialog(&v.parent);
      QTimer::singleShot(0, &dialog, [&dialog, accepted] { accepted ? dialog.accept() : dialog.reject(); });
      if (dialog.exec() == QDialog::Accepted) row.SetText("FROM_DIALOG");
    };
    auto* edit = qobject_cast<TInspectorTextEdit*>(v.Open(v.text));
    ASSERT_NE(edit, nullptr);
    QPointer<TInspectorTextEdit> guard(edit);
    edit->SetTextW("TYPED");
    QTest::mouseClick(edit->ButtonAt(1), Qt::LeftButton);
    EXPECT_EQ(v.log, (std::vector<std::string>{"edited Defines=TYPED", "button 1 sees TYPED"}));
    EXPECT_EQ(v.text->Text(), accepted ? "FROM_DIALOG" : "TYPED");
    // An OK of the dialog around commits nothing stale.
    v.view.CommitEdit();
    QApplication::processEvents();
    EXPECT_EQ(v.text->Text(), accepted ? "FROM_DIALOG" : "TYPED");
    EXPECT_EQ(guard, nullptr);  // the closed edit is gone once the events ran
  }
}

TEST(InspectorDivider, TheMouseMovesTheDividerAndTellsAtTheRelease) {
  TView v;
  v.view.Model().DividerPos = 120;
  v.view.RowsChanged();
  int mouseUps = 0;
  v.view.OnMouseUp = [&] { ++mouseUps; };
  auto mouse = [&](QEvent::Type type, int x, Qt::MouseButtons buttons) {
    const QPoint at(x, v.view.visualRect(v.view.ItemModel().IndexOf(v.mapFile, 0)).center().y());
    QMouseEvent e(type, at, v.view.viewport()->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QApplication::sendEvent(v.view.viewport(), &e);
  };
  EXPECT_EQ(v.view.DividerX(), 120);
  // Grabbed one pixel left of it: the divider keeps that distance from the pointer.
  mouse(QEvent::MouseButtonPress, 119, Qt::LeftButton);
  mouse(QEvent::MouseMove, 179, Qt::LeftButton);
  EXPECT_EQ(v.view.Model().DividerPos, 180);
  mouse(QEvent::MouseMove, 139, Qt::LeftButton);
  EXPECT_EQ(v.view.Model().DividerPos, 140);
  EXPECT_EQ(mouseUps, 0);
  mouse(QEvent::MouseButtonRelease, 139, Qt::NoButton);
  EXPECT_EQ(mouseUps, 1);
  EXPECT_EQ(v.view.columnWidth(0), 140);
  // Never past either edge: at the left one every caption keeps room for six characters (its cell starts
  // after the row's indentation). The row under a press away from the divider is the click's, not the
  // divider's.
  mouse(QEvent::MouseButtonPress, 140, Qt::LeftButton);
  mouse(QEvent::MouseMove, -500, Qt::LeftButton);
  EXPECT_LT(v.view.Model().DividerPos, 140);
  for (TInspectorRow* r : v.view.Model().DisplayedRows())
    EXPECT_GE(v.view.visualRect(v.view.ItemModel().IndexOf(r, 0)).width(), 6 * v.view.fontMetrics().averageCharWidth())
        << r->Caption;
  mouse(QEvent::MouseMove, 5000, Qt::LeftButton);
  EXPECT_EQ(v.view.Model().DividerPos, v.view.viewport()->width() - 16);
  mouse(QEvent::MouseButtonRelease, 5000, Qt::NoButton);
  const int divider = v.view.Model().DividerPos;
  mouse(QEvent::MouseButtonPress, divider + 40, Qt::LeftButton);
  mouse(QEvent::MouseMove, divider + 80, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, divider + 80, Qt::NoButton);
  EXPECT_EQ(v.view.Model().DividerPos, divider);
  EXPECT_EQ(mouseUps, 3);
}

}  // namespace

namespace {

// A long caption, plain and bold, in a narrow caption column: each ends in an ellipsis that fills the cell
// to its end, within it (the bold one measured in bold, so cut earlier, never drawn past the cell).
TEST(InspectorDrawing, LongCaptionsEndInAnEllipsisInsideTheirCell) {
  TInspector view;
  TInspectorModel& m = view.Model();
  m.BeginUpdate();
  TInspectorRow* general = m.AddRow(nullptr, irkCategory, "General");
  TInspectorRow* plain = m.AddRow(general, irkText, "Absolute path names in the makefile");
  TInspectorRow* bold = m.AddRow(general, irkText, "Absolute path names in the makefile");
  general->Expanded = true;
  m.DividerPos = 150;
  m.EndUpdate();
  view.OnRowStyle = [bold](const TInspectorRow& row) {
    TInspectorRowStyle s;
    s.Bold = &row == bold || row.IsCategory();
    return s;
  };
  view.resize(320, 120);
  view.RowsChanged();
  view.show();
  const QImage image = view.RenderToImage();
  test::SaveScreenshot(image, "inspector-long-captions");
  const QPoint offset = view.viewport()->pos();
  for (TInspectorRow* row : {plain, bold}) {
    const QRect cell = view.visualRect(view.ItemModel().IndexOf(row, 0)).translated(offset);
    int right = -1;  // the last column with ink (dark pixels) in the cell's row
    for (int x = cell.left(); x <= cell.right() + 20; ++x)
      for (int y = cell.top(); y <= cell.bottom(); ++y)
        if (qGray(image.pixel(x, y)) < 128) right = x;
    EXPECT_LE(right, cell.right()) << row->Caption;
    // Within the width of a character or two of the end: the text fills the cell up to the ellipsis.
    EXPECT_GE(right, cell.right() - 2 * view.fontMetrics().averageCharWidth() - 4) << row->Caption;
  }
}

}  // namespace

namespace {

// A click on the current value whose edit was closed opens it again at once (an edit opening a moment
// later would open under whatever window came meanwhile), without complaints from Qt.
TEST(InspectorKeys, AClickOnTheCurrentValueOpensItsEditAtOnce) {
  test::TQtMessages qt;
  TKeyView v;
  ASSERT_NE(v.Open(v.text), nullptr);
  v.view.CommitEdit();
  ASSERT_EQ(v.view.OpenEdit(), nullptr);
  const QPoint at = v.view.visualRect(v.view.ItemModel().IndexOf(v.text, 1)).center();
  QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, at);
  EXPECT_NE(qobject_cast<TInspectorTextEdit*>(v.view.OpenEdit()), nullptr);
  // F2 with the edit open, and on a check row: nothing more, and nothing said.
  v.Key(&v.view, Qt::Key_F2);
  v.view.CommitEdit();
  v.Focus(v.check);
  v.Key(&v.view, Qt::Key_F2);
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  EXPECT_EQ(v.view.OpenEdit(), nullptr);
  for (const std::string& m : qt.Messages) ADD_FAILURE() << m;
}

}  // namespace
