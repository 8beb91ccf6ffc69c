/*
 * Checks the tree list's sorting, its in-place cell editors, the two edit controls and the drawing
 * of wide cell text. The sort tests call the comparison and the click rule directly, then go
 * through the header signal of a real list. The cell editor tests share a fixture that opens an
 * editor through the view and commits it by calling the delegate by hand. It counts dataChanged,
 * which tells a cell that was written from one left alone. Keys reach the editors as Qt events,
 * sent directly or posted to the queue, so the tests need a running QApplication.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>

#include "controls/draw_utils.h"
#include "controls/tree_list_sort.h"
#include "controls/xp_dx_edit.h"
#include "controls/xp_tree_list.h"
#include "test_support.h"

using namespace controls;

namespace {

// ---- node order ----

TEST(TreeListSort, CompareTreeListNodes) {
  // The order of creation matters: x1 is added before x2, and their texts differ just in case, so
  // creation order is all that can separate them.
  TXPTreeListModel m;
  m.SetColumns(2);
  TTreeListNode* item2 = m.AddNode(nullptr, {"item2", "b"});
  TTreeListNode* item10 = m.AddNode(nullptr, {"item10", "a"});
  TTreeListNode* upper = m.AddNode(nullptr, {"Item2", "a"});
  TTreeListNode* x1 = m.AddNode(nullptr, {"x", "B"});
  TTreeListNode* x2 = m.AddNode(nullptr, {"x", "b"});
  TTreeListNode* xa = m.AddNode(nullptr, {"x", "a"});
  // A key is a column and a descending flag, so twoKeys sorts by column 0 ascending, then by
  // column 1 descending. The cases hold references to these vectors, which must outlive the table.
  const std::vector<TSortColumn> asc{{0, false}}, desc{{0, true}}, twoKeys{{0, false}, {1, true}};
  struct {
    const TTreeListNode *a, *b;
    const std::vector<TSortColumn>& columns;
    int expected;
    const char* why;
  } cases[] = {
      {item2, item10, asc, -1, "natural order"},
      {item10, item2, asc, 1, "natural order, the other way"},
      {item2, item10, desc, 1, "descending"},
      {item10, item2, desc, -1, "descending, the other way"},
      {item2, upper, twoKeys, -1, "natural 0 on the first key: the second, descending (b before a)"},
      {xa, x2, asc, -1, "equal sort values: the column texts"},
      {x1, x2, asc, -1, "texts equal with case ignored: creation order"},
      {x2, x1, asc, 1, "creation order, the other way"},
  };
  // The expected values are compared exactly, so a result of 2 or -5 would fail even with the
  // right sign.
  for (const auto& c : cases) {
    auto a = MakeNodeVariant(c.a, c.columns), b = MakeNodeVariant(c.b, c.columns);
    EXPECT_EQ(CompareTreeListNodes(a.get(), b.get()), c.expected) << c.why;
  }
  // A node must tie with itself; if the creation-order step answered -1 or 1 here, the order would
  // contradict itself.
  auto same = MakeNodeVariant(item2, asc);
  EXPECT_EQ(CompareTreeListNodes(same.get(), same.get()), 0);
}

// One key list runs through all the steps, so each result builds on the clicks before it. A plain
// click on the sole sort column flips its direction, and on another column it starts afresh,
// ascending. With shift, column 1 is first appended behind column 0 and then flipped in place. The
// last step clicks column 0 while two keys are set: column 1 goes and column 0 stays ascending
// instead of flipping.
TEST(TreeListSort, HeaderClicks) {
  std::vector<TSortColumn> s;
  struct {
    int column;
    bool shift;
    std::vector<TSortColumn> after;
  } steps[] = {
      {1, false, {{1, false}}},
      {1, false, {{1, true}}},
      {1, false, {{1, false}}},
      {0, false, {{0, false}}},
      {1, true, {{0, false}, {1, false}}},
      {1, true, {{0, false}, {1, true}}},
      {0, false, {{0, false}}},
  };
  for (const auto& step : steps) {
    ClickSortColumn(s, step.column, step.shift);
    EXPECT_EQ(s, step.after) << step.column << (step.shift ? " shift" : "");
  }
}

// Reads the top-level nodes from the model itself, so it shows that sorting moved the nodes and
// not just the rows on screen.
std::vector<std::string> Column0(const TXPTreeListModel& m) {
  std::vector<std::string> r;
  for (int i = 0; i < m.Count(); ++i) r.push_back(m.Node(i)->Text(0));
  return r;
}

TEST(TreeListSort, AHeaderClickSortsEveryLevel) {
  TXPTreeList list;
  list.SetColumns({"Name", "Kind"});
  TXPTreeListModel& m = list.Model();
  m.AddNode(nullptr, {"item10", "a"});
  TTreeListNode* parent = m.AddNode(nullptr, {"item2", "b"});
  m.AddNode(parent, {"c3", ""});
  m.AddNode(parent, {"c20", ""});
  m.AddNode(parent, {"c1", ""});
  m.AddNode(nullptr, {"item1", "b"});
  // The nodes went straight into the model, so the list is told of them before the header is used.
  list.NodesChanged();
  // Emitting the signal stands in for a mouse click, so the list need not be shown.
  emit list.header()->sectionClicked(0);
  EXPECT_EQ(Column0(m), (std::vector<std::string>{"item1", "item2", "item10"}));
  EXPECT_EQ(parent->Child(0)->Text(0), "c1");
  // Natural order puts c3 before c20; plain text order would leave c3 last.
  EXPECT_EQ(parent->Child(2)->Text(0), "c20");
  EXPECT_EQ(list.ItemModel().index(1, 0).data().toString(), "item2");
  emit list.header()->sectionClicked(0);
  EXPECT_EQ(Column0(m), (std::vector<std::string>{"item10", "item2", "item1"}));
  // By the second column: ties keep to the texts of the columns.
  list.SortByColumn(1, false);
  // item10 leads with kind a. item1 and item2 tie on b and swap from the order the last click
  // left, so a stable sort alone would not pass.
  EXPECT_EQ(Column0(m), (std::vector<std::string>{"item10", "item1", "item2"}));
}

// ---- editors ----

struct TGrid {
  TXPTreeList list;
  TTreeListNode* node;
  // Number of dataChanged signals since the fixture was built, read by the tests as the number of
  // cells written.
  int written = 0;
  TGrid() {
    list.SetColumns({"A", "B"});
    node = list.Model().AddNode(nullptr, {"abc", "def"});
    list.NodesChanged();
    // Wide strings make the view open the editor type that Open() casts to. Without them a plain
    // QLineEdit opens and Open() returns null.
    list.SetWideStrings(true);
    list.resize(300, 200);
    list.show();
    // Connected last, so filling the list does not count as a write. The lambda keeps a pointer to
    // the fixture, which must therefore stay where it was built.
    QObject::connect(&list.ItemModel(), &QAbstractItemModel::dataChanged, [this] { ++written; });
  }
  // Opens the cell's editor through the view and fetches the widget the view keeps for that cell.
  // Null means that no editor opened or that it is of another type, so callers check it first.
  TdxInplaceTreeListTextEditW* Open(int column) {
    QModelIndex index = list.ItemModel().index(0, column);
    list.setCurrentIndex(index);
    list.edit(index);
    return qobject_cast<TdxInplaceTreeListTextEditW*>(list.indexWidget(index));
  }
  // Does by hand what the delegate does at the end of an edit. The text must reach the model
  // first, because closeEditor makes the view drop the editor; the pointer is not to be used after
  // this.
  void Commit(QWidget* editor, int column) {
    list.itemDelegate()->setModelData(editor, list.model(), list.ItemModel().index(0, column));
    emit list.itemDelegate()->closeEditor(editor);
  }
};

// Sends one key press per character straight to the widget, so focus does not matter. The key code
// is 0 and the character travels as the event's text.
void Type(QWidget* w, const QString& text) {
  for (QChar c : text) {
    QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &e);
  }
}

TEST(GridEditors, AnEmptiedCellIsWrittenBackAnUntouchedOneIsNot) {
  TGrid g;
  TdxInplaceTreeListTextEditW* ed = g.Open(0);
  ASSERT_NE(ed, nullptr);
  EXPECT_EQ(ed->TextW(), "abc");
  EXPECT_FALSE(ed->EditorModified());
  ed->SetTextW("");
  EXPECT_TRUE(ed->EditorModified());  // empty text is a change too
  g.Commit(ed, 0);
  EXPECT_EQ(g.node->Text(0), "");
  EXPECT_EQ(g.written, 1);

  ed = g.Open(1);
  ASSERT_NE(ed, nullptr);
  ed->SetTextW("xyz");
  ed->SetTextW("def");  // back to what it was given
  g.Commit(ed, 1);
  EXPECT_EQ(g.node->Text(1), "def");
  // Still the single write of the first cell: an edit that ends on its opening text writes
  // nothing, whatever happened in between.
  EXPECT_EQ(g.written, 1);
}

// Return and then Escape waiting together (a quick hand, a busy machine): the cell keeps what was typed, the
// edit ends once, and Qt hears of no editor the view has already dropped.
TEST(GridEditors, AReturnStoresTheCellBeforeTheKeysBehindIt) {
  // Set up before the grid, so that its messages can be searched at the end for Qt's warning about
  // a foreign editor.
  test::TQtMessages qt;
  TGrid g;
  TdxInplaceTreeListTextEditW* ed = g.Open(0);
  ASSERT_NE(ed, nullptr);
  ed->SetTextW("xyz");
  // Both keys are in the queue before either is handled, so Escape is already waiting when Return
  // ends the edit; sendEvent would deliver them one at a time. The queue owns the posted events
  // and deletes them.
  for (int key : {Qt::Key_Return, Qt::Key_Escape})
    QCoreApplication::postEvent(ed, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
  QApplication::processEvents();
  EXPECT_EQ(g.node->Text(0), "xyz");
  EXPECT_EQ(g.written, 1);
  EXPECT_EQ(g.list.indexWidget(g.list.ItemModel().index(0, 0)), nullptr);
  EXPECT_FALSE(qt.Any("does not belong")) << (qt.Messages.empty() ? "" : qt.Messages.front());
}

TEST(GridEditors, ColumnSettingsReachTheEditor) {
  TGrid g;
  TTreeListColumnSettings upper;
  upper.CharCase = ecUpperCase;
  upper.MaxLength = 5;
  // Set before the editor opens, as the test is about what a new editor takes over from its
  // column.
  g.list.SetColumnSettings(0, upper);
  TdxInplaceTreeListTextEditW* ed = g.Open(0);
  ASSERT_NE(ed, nullptr);
  EXPECT_EQ(ed->Model().CharCase(), ecUpperCase);
  EXPECT_EQ(ed->Model().MaxLength, 5);
  Type(ed, "bcdefgh");  // the selected text is replaced; upper case, five at most
  EXPECT_EQ(ed->TextW(), "BCDEF");
  g.Commit(ed, 0);
  EXPECT_EQ(g.node->Text(0), "BCDEF");
}

TEST(GridEditors, AReadOnlyColumnRefusesTypingButCopies) {
  TGrid g;
  TTreeListColumnSettings readOnly;
  readOnly.ReadOnly = true;
  g.list.SetColumnSettings(1, readOnly);
  TdxInplaceTreeListTextEditW* ed = g.Open(1);
  ASSERT_NE(ed, nullptr);
  EXPECT_TRUE(ed->ReadOnly());
  Type(ed, "x");
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(ed, &del);
  EXPECT_EQ(ed->TextW(), "def");
  // Cleared first, so text left by an earlier test cannot pass for the copy.
  QApplication::clipboard()->clear();
  ed->Model().SelectAll();
  ed->Model().CopyToClipboard();
  EXPECT_EQ(QApplication::clipboard()->text(), "def");
  g.Commit(ed, 1);
  EXPECT_EQ(g.written, 0);
  // Without wide strings the plain line edit opens read-only too.
  g.list.SetWideStrings(false);
  QModelIndex index = g.list.ItemModel().index(0, 1);
  // Commit() has closed the first editor, so the view creates a new one here, and the column's
  // settings still apply.
  g.list.edit(index);
  auto* line = qobject_cast<QLineEdit*>(g.list.indexWidget(index));
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->isReadOnly());
}

TEST(GridEditors, ClassicSizesInEveryLookAndNoSnapshot) {
  for (int look : {0, 1, 2}) {
    // Declared before the control, so the control is built under this look and destroyed before
    // the guard.
    test::TLookGuard guard(look);
    TXPDXEdit e;
    // Auto height: the text plus one pixel of margin and one more on each side, no border.
    const int h = QFontMetrics(e.font()).height() + 4;
    EXPECT_EQ(e.width(), 121);
    EXPECT_EQ(e.height(), h);
    EXPECT_EQ(e.BorderStyle(), bsNone);
    EXPECT_EQ(e.BorderWidth(), 0) << look;
    EXPECT_EQ(e.InnerMargin(), 1) << look;
    // The control is 121 wide and h high, less 1 pixel on each side: left and top 1, right 121 - 1
    // = 120, bottom h - 1.
    EXPECT_EQ(e.GetTextRect(), (TRect{1, 1, 120, h - 1})) << look;
    e.SetTextW("changed");
    EXPECT_EQ(e.ValueSnapshot(TXPCustomControl::SnapshotQuery), 0);
  }
}

TEST(GridEditors, ButtonEditDrawsAPushButtonInEveryLook) {
  for (int look : {0, 1, 2}) {
    test::TLookGuard guard(look);
    TXPDXButtonEdit e;
    e.resize(121, 21);
    e.show();
    TXPEditButton* b = e.Button();
    ASSERT_NE(b, nullptr);
    QImage img = b->RenderToImage();
    // Alpha is forced to full in these checks, so just the colours count. Light at the top left
    // corner, dark at the bottom right and the face colour between them make a raised button.
    EXPECT_EQ(img.pixel(0, 0) | 0xFF000000u, ColorToPixel(rtl::clBtnHighlight)) << look;
    EXPECT_EQ(img.pixel(b->width() - 1, b->height() - 1) | 0xFF000000u, ColorToPixel(rtl::cl3DDkShadow)) << look;
    EXPECT_EQ(img.pixel(2, b->height() / 2) | 0xFF000000u, ColorToPixel(rtl::clBtnFace)) << look;
    // The button's width is added to what the edit asks for, so the text does not lose room to it.
    EXPECT_EQ(e.PreferredWidth(), e.GetPreferredWidth() + b->width());
  }
}

TEST(GridEditors, WideCellText) {
  QImage img(200, 50, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  QPainter p(&img);
  struct {
    bool skip, viewSkip, drawn;
  } cases[] = {{false, false, true}, {true, false, true}, {false, true, true}, {true, true, false}};
  // Drawing is skipped when both flags are set; with one alone the text is still drawn and the
  // call returns true.
  for (auto c : cases) {
    TWideCellViewData view;
    view.SkipDrawing = c.viewSkip;
    EXPECT_EQ(DrawWideCellText(p, QRect(0, 0, 100, 20), "x", c.skip, view), c.drawn);
  }
  TWideCellViewData view;
  view.InsetByTwo = true;
  // Two pixels go from each side: 10 + 2, 20 + 2, 100 - 4 and 20 - 4.
  EXPECT_EQ(WideCellTextRect(QRect(10, 20, 100, 20), view), QRect(12, 22, 96, 16));
  view.InsetByTwo = false;
  view.LeftOffset = 3;
  view.TopOffset = 2;
  view.RightOffset = 4;
  // One pixel of margin comes on top of the offsets: left 10 + 3 + 1 = 14, top 20 + 2 + 1 = 23,
  // width 100 - 3 - 4 - 2 = 91, height 20 - 2 - 2 = 16.
  EXPECT_EQ(WideCellTextRect(QRect(10, 20, 100, 20), view), QRect(14, 23, 91, 16));
  view.Alignment = taRightJustify;
  // Right-justified text gives up one more pixel of width, 90 instead of 91.
  EXPECT_EQ(WideCellTextRect(QRect(10, 20, 100, 20), view), QRect(14, 23, 90, 16));
  // Measuring draws nothing and reports the height less 2 and the top offset.
  view.Alignment = taLeftJustify;
  view.Measure = true;
  view.LineHeight = QFontMetrics(view.Font).height();
  // Red would show on the white image if measuring painted its background. The rectangle starts at
  // y 25, below the earlier draws, and holds the pixel read at the end.
  view.BrushColor = rtl::clRed;
  EXPECT_TRUE(DrawWideCellText(p, QRect(0, 25, 100, 25), "x", false, view));
  // The second 2 is the TopOffset still set from the cases above.
  EXPECT_EQ(view.TextHeight, QFontMetrics(view.Font).height() - 2 - 2);
  EXPECT_EQ(view.LineCount, 1);
  p.end();
  EXPECT_EQ(img.pixel(50, 40), qRgb(255, 255, 255));
}

}  // namespace

namespace {

// A password editor shows its character in place of each of the text's, and the clipboard gets nothing
// from it, whichever way the copy or the cut comes (keys, the menu's enabling, code).
TEST(GridEditors, APasswordCharHidesTheTextAndCopiesNothing) {
  test::TLookGuard look(1);
  TXPDXEdit secret, stars;
  // Both editors get the same size and the same calls, so a difference between their images can
  // come just from the text shown.
  for (TXPDXEdit* e : {&secret, &stars}) {
    e->resize(121, 21);
    e->Model().SelectAll();
  }
  secret.SetTextW("Wi1");
  secret.SetPasswordChar(u'*');
  stars.SetTextW("***");
  EXPECT_EQ(secret.RenderToImage(), stars.RenderToImage());
  EXPECT_EQ(secret.PasswordChar(), u'*');

  // A known text shows that no copy below replaced it, not even with an empty one.
  QApplication::clipboard()->setText("kept");
  TXPEditModel& m = secret.Model();
  m.SelectAll();
  m.CopyToClipboard();
  // The event carries the control character that goes with Ctrl+C. It must not be typed either, or
  // it would replace the selected password.
  QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, "\x03");
  QApplication::sendEvent(&secret, &copy);
  QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::ControlModifier);
  QApplication::sendEvent(&secret, &insert);
  m.CutToClipboard();  // a cut that copies nothing deletes nothing
  EXPECT_EQ(QApplication::clipboard()->text(), "kept");
  EXPECT_EQ(secret.TextW(), "Wi1");
  TXPEditModel::TMenuState menu = m.MenuState();
  EXPECT_FALSE(menu.Cut);
  EXPECT_FALSE(menu.Copy);
  EXPECT_TRUE(menu.Delete);  // the selection can still go
  // a double click selects the whole password: its words stay hidden
  m.MoveCaret(0, false);
  m.DoubleClick(2);
  EXPECT_EQ(m.SelLength(), 3);

  // With the character taken away the same two calls do copy, so the refusals above came from the
  // password character.
  secret.SetPasswordChar(0);
  m.SelectAll();
  m.CopyToClipboard();
  EXPECT_EQ(QApplication::clipboard()->text(), "Wi1");
}

}  // namespace
