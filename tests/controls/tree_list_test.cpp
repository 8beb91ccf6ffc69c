/*
 * Checks the tree list's selection model and the widget that draws it. Focus, anchor and mouse
 * calls shape a block of cells, which is then read back as corner rows and columns, selected
 * nodes, cell colours and copied text. Node selection and the block's columns are separate state,
 * and several tests set them one by one. The widget tests change the same model directly, call
 * NodesChanged after adding nodes so that the view follows, and compare pixels of a rendered
 * picture.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPainter>

#include "controls/tree_list_model.h"
#include "controls/xp_tree_list.h"
#include "controls/edit_model.h"
#include "test_support.h"

using namespace controls;
using rtl::TColor;

namespace {

// Five top-level rows "rN cK" in three columns; row 1 has two children "kN cK".
struct TreeFixture {
  TXPTreeListModel m;
  // The index of n equals the node's top-level row, which the row numbers in the tests rely on.
  // Row 1 starts collapsed, so its children take no displayed row until a test expands it.
  TTreeListNode* n[5];
  TTreeListNode* kids[2];
  TreeFixture() {
    m.SetColumns(3);
    for (int i = 0; i < 5; ++i) {
      std::vector<std::string> t;
      for (int c = 0; c < 3; ++c) t.push_back("r" + std::to_string(i) + " c" + std::to_string(c));
      n[i] = m.AddNode(nullptr, t);
    }
    for (int i = 0; i < 2; ++i) {
      std::vector<std::string> t;
      for (int c = 0; c < 3; ++c) t.push_back("k" + std::to_string(i) + " c" + std::to_string(c));
      kids[i] = m.AddNode(n[1], t);
    }
  }
};

// With false as second argument the focus calls move the anchor along; with true the anchor stays
// and the block stretches from it to the new focus.
TEST(TreeListModel, FocusBuildsTheBlockFromTheAnchor) {
  TreeFixture f;
  f.m.SetFocusedNode(f.n[2], false);
  f.m.SetFocusedColumn(1, false);
  EXPECT_EQ(f.m.AnchorRow(), 2);
  EXPECT_EQ(f.m.AnchorColumn(), 1);
  f.m.SetFocusedColumn(2, true);
  EXPECT_EQ(f.m.FirstColumn(), 1);
  EXPECT_EQ(f.m.LastColumn(), 2);
  EXPECT_EQ(f.m.FirstColumnRow(), 2);
  EXPECT_EQ(f.m.LastColumnRow(), 2);
  f.m.SetFocusedNode(f.n[4], true);  // the focused column is the last one: its row end moves
  EXPECT_EQ(f.m.FirstColumnRow(), 2);
  EXPECT_EQ(f.m.LastColumnRow(), 4);
  EXPECT_EQ(f.m.SelectedColumnCount(), 2);
  f.m.SetFocusedColumn(0, true);  // past the anchor: the anchor's corner keeps the anchor row
  EXPECT_EQ(f.m.FirstColumn(), 0);
  EXPECT_EQ(f.m.LastColumn(), 1);
  // The two rows belong to the block's columns and are not sorted. Here the focus corner is column
  // 0 at row 4 and the anchor corner column 1 at row 2, so the first is the larger.
  EXPECT_EQ(f.m.FirstColumnRow(), 4);
  EXPECT_EQ(f.m.LastColumnRow(), 2);
  // Losing the focused node resets the anchor and the corner rows to -1.
  f.m.SetFocusedNode(nullptr, false);
  EXPECT_EQ(f.m.AnchorRow(), -1);
  EXPECT_EQ(f.m.FirstColumnRow(), -1);
}

TEST(TreeListModel, DraggingSelectsExactlyTheRowsBetween) {
  TreeFixture f;
  EXPECT_TRUE(f.m.MouseDown(f.n[1], 0, TXPTreeListModel::mbLeft, false, false, false));
  EXPECT_TRUE(f.m.Dragging());
  // The anchor is row 1, column 0, so moving to row 3, column 2 covers rows 1 to 3 and columns 0
  // to 2.
  f.m.UpdateDragSelection(f.n[3], 2);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f.m.IsSelected(f.n[i]), i >= 1 && i <= 3) << i;
  EXPECT_EQ(f.m.FirstColumn(), 0);
  EXPECT_EQ(f.m.LastColumn(), 2);
  f.m.UpdateDragSelection(f.n[0], 1);  // back past the anchor
  // Each move works the selection out afresh from the anchor: rows 2 and 3, picked up by the
  // earlier move, are dropped again.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f.m.IsSelected(f.n[i]), i <= 1) << i;
  // The anchor's corner is column 0 at row 1 and the pointer's column 1 at row 0, hence 1 before
  // 0.
  EXPECT_EQ(f.m.FirstColumnRow(), 1);
  EXPECT_EQ(f.m.LastColumnRow(), 0);
  EXPECT_EQ(f.m.FocusedNode(), f.n[0]);
  EXPECT_EQ(f.m.AnchorRow(), -1);  // the focus moved without the focused-node rule
  // True means that the release ended a real drag and is used up by the model.
  EXPECT_TRUE(f.m.MouseUp(f.n[0], 1));
  EXPECT_FALSE(f.m.Dragging());
  // A drag that stays in one cell changes nothing: the grid handles the release.
  f.m.MouseDown(f.n[2], 1, TXPTreeListModel::mbLeft, false, false, false);
  EXPECT_FALSE(f.m.MouseUp(f.n[2], 1));
  // Shift, Ctrl or a double click do not start a drag.
  f.m.MouseDown(f.n[2], 1, TXPTreeListModel::mbLeft, true, false, false);
  EXPECT_FALSE(f.m.Dragging());
}

// Below the top level the rows between are the siblings between; across levels the node alone. (Never the
// top-level node that has the child's index among its siblings.)
TEST(TreeListModel, DraggingBelowTheTopLevel) {
  TreeFixture f;
  // Gathers the selected nodes in display order, so comparing the vectors also shows that nothing
  // else displayed is selected.
  auto selected = [&f] {
    std::vector<TTreeListNode*> out;
    for (TTreeListNode* d : f.m.DisplayedNodes())
      if (f.m.IsSelected(d)) out.push_back(d);
    return out;
  };
  // The children must be displayed, or the helper above would not come across them.
  f.n[1]->Expanded = true;
  f.m.MouseDown(f.kids[1], 0, TXPTreeListModel::mbLeft, false, false, false);
  f.m.MouseUp(f.kids[1], 0);
  EXPECT_EQ(selected(), std::vector<TTreeListNode*>{f.kids[1]});
  // Dragging upwards, from the second child to the first, takes in both just as dragging down
  // would.
  f.m.MouseDown(f.kids[1], 0, TXPTreeListModel::mbLeft, false, false, false);
  f.m.MouseUp(f.kids[0], 0);
  EXPECT_EQ(selected(), (std::vector<TTreeListNode*>{f.kids[0], f.kids[1]}));
  f.m.MouseDown(f.kids[0], 0, TXPTreeListModel::mbLeft, false, false, false);
  // The two ends have different parents, so there are no siblings between them and the node under
  // the release is selected alone.
  f.m.MouseUp(f.n[3], 0);
  EXPECT_EQ(selected(), std::vector<TTreeListNode*>{f.n[3]});
}

TEST(TreeListModel, RightClickInsideTheBlockIsIgnored) {
  TreeFixture f;
  f.m.MouseDown(f.n[0], 0, TXPTreeListModel::mbLeft, false, false, false);
  f.m.MouseUp(f.n[1], 1);
  // The drag marked rows 0 to 1 and columns 0 to 1. This cell lies inside, so the selection is
  // kept for the right click; the next two lie outside by column and by row.
  EXPECT_FALSE(f.m.MouseDown(f.n[1], 1, TXPTreeListModel::mbRight, false, false, false));
  EXPECT_TRUE(f.m.MouseDown(f.n[1], 2, TXPTreeListModel::mbRight, false, false, false));
  EXPECT_TRUE(f.m.MouseDown(f.n[3], 0, TXPTreeListModel::mbRight, false, false, false));
}

TEST(TreeListModel, CellColoursByStyle) {
  TreeFixture f;
  f.m.MouseDown(f.n[0], 0, TXPTreeListModel::mbLeft, false, false, false);
  f.m.MouseUp(f.n[1], 1);  // rows 0..1, columns 0..1
  // In the row and column style a cell in both a selected row and a marked column is hot light, a
  // cell in just one of them grey, and a cell in neither plain: (0,2) shares the row, (3,1) the
  // column, (3,2) nothing. The cells-only style drops the grey. The spreadsheet style and the
  // default style do not mark even cell (0,0), which is in the block.
  struct Case {
    TSelectionDrawStyle style;
    int node, col;
    TColor bg, text;
  } cases[] = {
      {sdsRowColumn, 0, 0, rtl::clHotLight, rtl::clHighlightText},
      {sdsRowColumn, 0, 2, 0xE8E8E8, rtl::clWindowText},
      {sdsRowColumn, 3, 1, 0xE8E8E8, rtl::clWindowText},
      {sdsRowColumn, 3, 2, rtl::clWindow, rtl::clWindowText},
      {sdsCellsOnly, 0, 0, rtl::clHighlight, rtl::clHighlightText},
      {sdsCellsOnly, 0, 2, rtl::clWindow, rtl::clWindowText},
      {sdsSpreadsheet, 0, 0, rtl::clWindow, rtl::clWindowText},
      {sdsDefault, 0, 0, rtl::clDefault, rtl::clDefault},
  };
  for (const Case& c : cases) {
    // The style is read on each call for colours, so it can change without selecting again.
    f.m.SelectionDrawStyle = c.style;
    TXPTreeListModel::TCellColors got = f.m.CellColors(f.n[c.node], c.col);
    EXPECT_EQ(got.Background, c.bg) << c.style << " " << c.node << "," << c.col;
    EXPECT_EQ(got.Text, c.text) << c.style << " " << c.node << "," << c.col;
  }
  f.m.SelectionDrawStyle = sdsRowColumn;
  f.m.ShowOddRowColor = true;
  // Column 2 and row 3 are both outside the block, so no selection colour covers the odd row's
  // own.
  EXPECT_EQ(f.m.CellColors(f.n[3], 2).Background, TColor(0xFAFAFA));  // displayed row 3 is odd
  EXPECT_EQ(f.m.CellColors(f.n[2], 2).Background, rtl::clWindow);
  // While copying, even a cell inside the block gets plain colours.
  f.m.Copying = true;
  EXPECT_EQ(f.m.CellColors(f.n[0], 0).Background, rtl::clWindow);
  EXPECT_EQ(f.m.CellColors(f.n[0], 0).Text, rtl::clDefault);
}

TEST(TreeListModel, TextRangeSelectionWhenNotRectangular) {
  TreeFixture f;
  f.m.SetFocusedNode(f.n[0], false);
  f.m.SetFocusedColumn(1, false);
  f.m.SetFocusedColumn(2, true);
  f.m.SetFocusedNode(f.n[2], true);  // corners (row 0, column 1) and (row 2, column 2)
  // Moving the focus shapes the block but does not mark the nodes, so they are selected by hand
  // here.
  for (int i = 0; i <= 2; ++i) f.m.SetSelected(f.n[i], true);
  // The arguments are column, then row. The range runs as in a text: row 0 counts from column 1
  // on, row 1 in full, row 2 up to column 2, and row 3 is past the end.
  EXPECT_FALSE(f.m.IsCellInTextRange(0, 0));
  EXPECT_TRUE(f.m.IsCellInTextRange(1, 0));
  EXPECT_TRUE(f.m.IsCellInTextRange(0, 1));
  EXPECT_TRUE(f.m.IsCellInTextRange(2, 2));
  EXPECT_FALSE(f.m.IsCellInTextRange(0, 3));
  f.m.RectangularSelection = false;
  // Column 0 is outside the block's columns 1 to 2, but on the middle row the text range takes it
  // in. On row 0 the same column comes before the start and stays grey.
  EXPECT_EQ(f.m.CellColors(f.n[1], 0).Background, rtl::clHotLight);
  EXPECT_EQ(f.m.CellColors(f.n[0], 0).Background, TColor(0xE8E8E8));
}

TEST(TreeListModel, CopiesTheBlockAsTabSeparatedText) {
  TreeFixture f;
  f.m.SetFocusedNode(f.n[0], false);
  f.m.SetFocusedColumn(1, false);
  f.m.SetFocusedColumn(2, true);
  // The nodes are selected in reverse on purpose of the check below: the copied lines follow the
  // tree's order, not the order of selection.
  f.m.SetSelected(f.kids[0], true);
  f.m.SetSelected(f.n[1], true);
  f.m.SetSelected(f.n[0], true);
  // There is one field for each of the block's two columns, a tab between them and a line end
  // after every row, the last included.
  EXPECT_EQ(f.m.CopySelectionAsText(), "r0 c1\tr0 c2\nr1 c0\t\nk0 c1\tk0 c2\n");
  // Here both numbers count within the selection: column 1 is the block's second, which is the
  // grid's column 2, and row 2 is the third selected node. Positions past either end give an empty
  // text.
  EXPECT_EQ(f.m.GetSelectedCellText(1, 2), "k0 c2");
  EXPECT_EQ(f.m.GetSelectedCellText(2, 0), "");
  EXPECT_EQ(f.m.GetSelectedCellText(0, 3), "");
  // These calls count in the whole grid instead, column first, and the collapsed children take no
  // row: row 4 is n[4].
  EXPECT_EQ(f.m.GetCellText(2, 4), "r4 c2");
  EXPECT_EQ(f.m.GetCellText(3, 4), "");
  EXPECT_EQ(f.m.GetCellText(0, 5), "");
  f.m.SetCellText(0, 4, "new");
  EXPECT_EQ(f.n[4]->Text(0), "new");
  f.m.SetCellText(0, 9, "nothing");  // out of range: nothing happens
  f.m.ClearSelection();
  EXPECT_EQ(f.m.CopySelectionAsText(), "");
}

TEST(TreeListModel, KeyFilter) {
  TXPTreeListModel m;
  // Delete and the clipboard keys are held back from the grid while no cell is edited, and pass
  // through during an edit, where the editor needs them. A letter without Ctrl, or Insert without
  // a modifier, is let through.
  struct Case {
    int key;
    unsigned shift;
    bool editing, swallowed;
  } cases[] = {
      {vkDelete, 0, false, true},  {'C', ssCtrl, false, true},     {'X', ssCtrl, false, true},
      {'V', ssCtrl, false, true},  {vkInsert, ssShift, false, true}, {vkInsert, ssCtrl, false, true},
      {vkInsert, 0, false, false}, {'C', 0, false, false},         {17, ssCtrl, false, false},
      {vkDelete, 0, true, false},  {'C', ssCtrl, true, false},
  };
  for (const Case& c : cases) EXPECT_EQ(m.KeyDownSwallowed(c.key, c.shift, c.editing), c.swallowed) << c.key;
  // Typed characters have a filter of their own, which also stands aside during an edit.
  EXPECT_TRUE(m.CharSwallowed(3, false));
  EXPECT_TRUE(m.CharSwallowed(22, false));
  EXPECT_TRUE(m.CharSwallowed(24, false));
  EXPECT_FALSE(m.CharSwallowed(u'a', false));
  EXPECT_FALSE(m.CharSwallowed(3, true));
}

TEST(TreeListModel, EditedAndChangedOnlyWhenTheTextChanged) {
  TreeFixture f;
  int raised = 0;
  TTreeListNode* got = nullptr;
  f.m.OnEditedAndChanged = [&](TTreeListNode* node) {
    ++raised;
    got = node;
  };
  // The edit belongs to the focused cell, so node and column are set before BeginEdit.
  f.m.SetFocusedNode(f.n[2], false);
  f.m.SetFocusedColumn(1, false);
  f.m.BeginEdit();
  // EndEdit compares the cell's text with what it was at BeginEdit. Nothing was changed, so it
  // returns false and raises no event.
  EXPECT_FALSE(f.m.EndEdit());
  EXPECT_EQ(raised, 0);
  f.m.BeginEdit();
  f.n[2]->SetText(1, "R2 C1");  // case matters
  EXPECT_TRUE(f.m.EndEdit());
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(got, f.n[2]);
}

TEST(TreeListModel, AutoScrollDirectionAndPace) {
  TRect r{0, 0, 100, 100};
  // The wait between steps shortens with the distance outside the rectangle, and the figures fit
  // 200 - 5 * distance: 10 pixels out gives 150 and 1 pixel gives 195. At 50 pixels the result
  // would be negative, and 0 is expected.
  auto s = TXPTreeListModel::DragAutoScroll({-10, 50}, r);
  EXPECT_EQ(s.Action, TXPTreeListModel::TAutoScroll::asLeft);
  EXPECT_EQ(s.Interval, 150);
  s = TXPTreeListModel::DragAutoScroll({150, 50}, r);
  EXPECT_EQ(s.Action, TXPTreeListModel::TAutoScroll::asRight);
  EXPECT_EQ(s.Interval, 0);
  s = TXPTreeListModel::DragAutoScroll({50, -1}, r);
  EXPECT_EQ(s.Action, TXPTreeListModel::TAutoScroll::asUp);
  EXPECT_EQ(s.Interval, 195);
  // Inside the rectangle there is nothing to scroll towards, so scrolling stops.
  s = TXPTreeListModel::DragAutoScroll({50, 50}, r);
  EXPECT_EQ(s.Action, TXPTreeListModel::TAutoScroll::asStop);
}

TEST(TreeListModel, SelectAllColumnRemovalAndAnchorDeletion) {
  TreeFixture f;
  f.m.SelectAll();
  // Five top-level nodes and two children: selecting all reaches nodes under a collapsed parent
  // too.
  EXPECT_EQ(f.m.SelectedCount(), 7);
  EXPECT_EQ(f.m.FirstColumn(), 0);
  EXPECT_EQ(f.m.LastColumn(), 2);
  f.m.RemoveColumn(1);
  // Removing a column empties the block's column range, so no stale column number is left in it.
  EXPECT_EQ(f.m.SelectedColumnCount(), 0);
  EXPECT_EQ(f.m.VisibleColumnCount(), 2);
  // Columns keep their numbers after a removal: the second visible place now holds column 2.
  EXPECT_EQ(f.m.ColumnAt(1), 2);
  f.m.MouseDown(f.n[3], 0, TXPTreeListModel::mbLeft, false, false, false);
  f.m.DeleteNode(f.n[3]);
  // The drag was anchored on the deleted node, so it has to end with it.
  EXPECT_FALSE(f.m.Dragging());
  // Count covers the top level alone; the two children are not in it.
  EXPECT_EQ(f.m.Count(), 4);
}

TEST(TreeListWidget, MarkedCellsPaintInTheHotLightColour) {
  TXPTreeList list;
  list.SetColumns({"A", "B", "C"});
  TXPTreeListModel& m = list.Model();
  for (int i = 0; i < 3; ++i) m.AddNode(nullptr, {"a", "b", "c"});
  list.NodesChanged();
  list.resize(300, 150);
  list.show();
  m.MouseDown(m.Node(0), 0, TXPTreeListModel::mbLeft, false, false, false);
  m.MouseUp(m.Node(1), 1);
  QImage img = list.RenderToImage();
  QRect marked = list.visualRect(list.ItemModel().IndexOf(m.Node(1), 1));
  QRect plain = list.visualRect(list.ItemModel().IndexOf(m.Node(2), 2));
  // visualRect answers in viewport coordinates while the picture shows the whole widget, so the
  // viewport's position is added to each point.
  QPoint offset = list.viewport()->pos();
  // The sample lies 2 pixels in from the right edge, clear of the short text at the left and of
  // the grid line on the edge itself.
  EXPECT_EQ(img.pixel(offset + QPoint(marked.right() - 2, marked.center().y())), qRgb(0, 0, 128));
  EXPECT_EQ(img.pixel(offset + QPoint(plain.right() - 2, plain.center().y())), qRgb(255, 255, 255));
  m.SetFocusedNode(m.Node(0), false);
  m.SetFocusedColumn(0, false);
  m.SetSelected(m.Node(0), true);
  // Row 1 is still selected from the drag above, as moving the focus does not deselect nodes. The
  // new focus only narrows the block to column 0, so two rows of one field are copied.
  EXPECT_TRUE(list.CopySelectionAsText());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "a\na\n");  // rows 0 and 1, column 0
}

}  // namespace

namespace {

// The owner has the last word on a cell's colours (a disabled group drawn silver, for instance).
TEST(TreeListModel, TheOwnerHasTheLastWordOnColours) {
  TXPTreeListModel m;
  m.SetColumns(1);
  TTreeListNode* a = m.AddNode(nullptr, {"a"});
  TTreeListNode* b = m.AddNode(nullptr, {"b"});
  m.SelectionDrawStyle = sdsCellsOnly;
  // The hook receives the colours already worked out, by reference, and changes what it wants.
  // Node b is left alone and keeps the model's choice.
  m.OnCustomDrawCell = [a](const TTreeListNode* node, int, TXPTreeListModel::TCellColors& c) {
    if (node == a) c.Text = rtl::clSilver;
  };
  EXPECT_EQ(m.CellColors(a, 0).Text, rtl::clSilver);
  EXPECT_EQ(m.CellColors(b, 0).Text, rtl::clWindowText);
}

}  // namespace

namespace {

QRgb Sys(TColor c) { return ColorToPixel(c); }

// A parent that paints itself red (its palette, which the tree list would inherit, stays as it is).
class TRedParent : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

// A tree list on a red parent: r0 (with the child k0, expanded) and r1, two columns.
struct PaintedTree {
  TRedParent parent;
  // The parent widget owns the list and deletes it, so there is no delete here.
  TXPTreeList* list;
  TTreeListNode *r0, *k0, *r1;
  PaintedTree() {
    parent.resize(320, 200);
    list = new TXPTreeList(&parent);
    list->SetColumns({"A", "B"});
    r0 = list->Model().AddNode(nullptr, {"r0", "x"});
    k0 = list->Model().AddNode(r0, {"k0", "y"});
    r1 = list->Model().AddNode(nullptr, {"r1", "z"});
    list->NodesChanged();
    list->setGeometry(10, 10, 300, 150);
    // The node needs an index in the view to be expanded, so this comes after NodesChanged.
    list->setExpanded(list->ItemModel().IndexOf(r0, 0), true);
    parent.show();
    // Pending layout and show events are handled here, so that the tests can measure cells at
    // once.
    QApplication::processEvents();
  }
  // A pixel of the viewport (its own coordinates) in the list's picture.
  QRgb At(const QImage& image, int x, int y) const { return image.pixel(list->viewport()->pos() + QPoint(x, y)); }
  QRect Cell(const TTreeListNode* n, int column) const { return list->visualRect(list->ItemModel().IndexOf(n, column)); }
};

TEST(TreeListWidget, TheGridsSettingsAsMadeAndTheFrameOfEachLook) {
  PaintedTree t;
  TXPTreeList& l = *t.list;
  EXPECT_EQ(l.BorderStyle(), bsNone);
  EXPECT_EQ(l.LookAndFeel(), lfFlat);
  EXPECT_TRUE(l.ShowGrid());
  EXPECT_FALSE(l.ShowRoot());
  EXPECT_FALSE(l.ShowLines());
  EXPECT_FALSE(l.DrawTransparent());
  EXPECT_EQ(l.BorderColor(), rtl::clWindowFrame);
  EXPECT_EQ(l.viewport()->mapTo(&l, QPoint(0, 0)).x(), 0);  // no frame

  // The colour is set for all three looks, but only the ultra flat frame is expected to show it.
  l.SetBorderColor(rtl::clRed);
  l.SetBorderStyle(bsSingle);
  const int w = l.width(), h = l.height();
  struct {
    TTreeListLookAndFeel look;
    int width;
    std::vector<std::pair<QPoint, QRgb>> pixels;
  } looks[] = {
      // the one-pixel frame in BorderColor
      {lfUltraFlat, 1, {{{0, 0}, qRgb(255, 0, 0)}, {{w - 1, h - 1}, qRgb(255, 0, 0)}, {{w / 2, 0}, qRgb(255, 0, 0)}}},
      // the grid's flat frame: a line in the shadow colour
      {lfFlat, 1, {{{0, 0}, Sys(rtl::clBtnShadow)}, {{w - 1, h - 1}, Sys(rtl::clBtnShadow)}}},
      // the sunken edge: shadow and dark shadow above and left, highlight and light below and right
      {lfStandard,
       2,
       {{{0, 0}, Sys(rtl::clBtnShadow)},
        {{1, 1}, Sys(rtl::cl3DDkShadow)},
        {{w - 1, h - 1}, Sys(rtl::clBtnHighlight)},
        {{w - 2, h - 2}, Sys(rtl::cl3DLight)}}},
  };
  for (const auto& c : looks) {
    SCOPED_TRACE(c.look);
    l.SetLookAndFeel(c.look);
    // The viewport moves when the frame's width changes; handling the events first makes the
    // position read below the new one.
    QApplication::processEvents();
    EXPECT_EQ(l.BorderWidth(), c.width);
    EXPECT_EQ(l.viewport()->mapTo(&l, QPoint(0, 0)).x(), c.width);
    const QImage image = l.RenderToImage();
    for (const auto& [at, colour] : c.pixels) EXPECT_EQ(image.pixel(at), colour) << at.x() << "," << at.y();
  }
  controls::test::SaveScreenshot(l.RenderToImage(), "tree_list_standard_frame");
}

TEST(TreeListWidget, GridLinesTreeLinesRootAndTheParentBehind) {
  PaintedTree t;
  TXPTreeList& l = *t.list;
  const QRgb white = Sys(rtl::clWindow), grid = Sys(TXPTreeList::GridLineColor), line = Sys(TXPTreeList::TreeLineColor);
  // the grid: under each row and right of each column, in the grid line colour (a cell neither current nor
  // in the current column)
  QRect cell = t.Cell(t.r1, 1);
  // A QRect's bottom and right are its last pixels, so the grid lines are looked for inside the
  // cell, on its edge.
  QImage image = l.RenderToImage();
  EXPECT_EQ(t.At(image, cell.center().x(), cell.bottom()), grid);
  EXPECT_EQ(t.At(image, cell.right(), cell.center().y()), grid);
  l.SetShowGrid(false);
  image = l.RenderToImage();
  EXPECT_EQ(t.At(image, cell.center().x(), cell.bottom()), white);
  EXPECT_EQ(t.At(image, cell.right(), cell.center().y()), white);

  // the root: top-level nodes get a place for their button
  EXPECT_EQ(t.Cell(t.r0, 0).left(), 0);
  l.SetShowRoot(true);
  QApplication::processEvents();
  const int ind = l.indentation();
  // Column 0 now starts one indentation further right, which leaves the button's place free.
  EXPECT_EQ(t.Cell(t.r0, 0).left(), ind);

  // the tree's lines, dotted: k0's elbow, and r0's line going on to r1 beside it
  const QRect kid = t.Cell(t.k0, 0);
  const int mid = (kid.top() + kid.bottom()) / 2;
  // Dots fall where x + y is even. For x = 5 and y = 4 the sum is odd, so the pixel taken is 6.
  auto dot = [](int x, int y) { return (x + y) % 2 == 0 ? x : x + 1; };  // a dotted pixel at or right of x
  // k0 is one level down, so its elbow stands in the middle of the second indentation; 2 pixels
  // more put the sample on the arm towards the text. The line from r0 to r1 runs in the middle of
  // the first.
  const int elbowX = dot(ind + ind / 2 + 2, mid), parentY = (ind / 2 + kid.top() + 2) % 2 == 0 ? kid.top() + 2 : kid.top() + 3;
  image = l.RenderToImage();
  // The same two pixels are read with the lines off first, so that their later colour can only
  // come from the lines.
  EXPECT_EQ(t.At(image, elbowX, mid), white);
  EXPECT_EQ(t.At(image, ind / 2, parentY), white);
  l.SetShowLines(true);
  image = l.RenderToImage();
  EXPECT_EQ(t.At(image, elbowX, mid), line);
  EXPECT_EQ(t.At(image, ind / 2, parentY), line);
  EXPECT_EQ(t.At(image, elbowX + 1, mid), white);  // dotted
  controls::test::SaveScreenshot(image, "tree_list_lines_and_root");

  // the parent's background below the rows, where the rows leave it
  const QPoint below(5, l.viewport()->height() - 5);
  EXPECT_EQ(t.At(image, below.x(), below.y()), white);
  l.SetDrawTransparent(true);
  image = l.RenderToImage();
  EXPECT_EQ(t.At(image, below.x(), below.y()), qRgb(255, 0, 0));
  EXPECT_EQ(t.At(image, cell.center().x(), cell.center().y()), white);  // the rows keep their colour
}

}  // namespace
