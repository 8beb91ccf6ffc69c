/*
 * Tests the grid's combo box on its own, then its button picture pixel by pixel, and then as the
 * cell editor of a tree list. Keys are delivered directly to the widget, so their effect can be
 * checked right after the call. In the tree list tests a small fixture opens a cell, hands back
 * its editor and counts changes of the item model, which separates closing the dropped list from
 * ending the edit. Ending an edit needs a round of event processing before it is checked, while a
 * dropped list must be checked without one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include "controls/draw_utils.h"
#include "controls/xp_dx_combo_box.h"
#include "controls/xp_tree_list.h"
#include "test_support.h"

using namespace controls;

namespace {

QRgb Px(TColor c) { return ColorToPixel(c); }

// Delivers the key press at once, without the event queue and without a release. Typed characters
// need the text argument, as the key code alone carries none.
void Key(QWidget* w, int key, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent e(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(w, &e);
}

TEST(GridCombo, StartsAsTheGridComboAndOpensItsListEightPixelsWider) {
  test::TLookGuard look(1);
  TXPDXCombobox c;
  // Without this the combo could choose its own height instead of the 21 set next.
  c.SetAutoSize(false);
  c.resize(100, 21);
  EXPECT_EQ(c.ItemIndex(), -1);
  c.Items().Add("Alpha");
  c.Items().Add("Beta");
  // A fixed item width keeps the expected list width independent of the fonts installed.
  c.Combo().ItemWidth = [](int) { return 20; };
  EXPECT_EQ(c.Style(), csDropDown);
  EXPECT_EQ(c.Combo().DropDownCount(), 8);
  EXPECT_TRUE(c.Combo().AutoDropWidth);
  EXPECT_FALSE(c.Combo().AutoDropDown);
  EXPECT_FALSE(c.ShowButton2());
  EXPECT_TRUE(c.CaseSensitive());
  EXPECT_EQ(c.BorderWidth(), 0);
  c.show();
  c.Combo().DropDownRequest();
  ASSERT_TRUE(c.DroppedDown());
  ASSERT_NE(qobject_cast<TXPDXPopupListBox*>(c.PopupList()), nullptr);
  // 20 + 2 x (1 + 2) = 26, raised to the combo's 100, then 8 more.
  EXPECT_EQ(c.PopupList()->width(), 108);
  EXPECT_EQ(c.PopupList()->FrameWidth(), 1);
  c.Combo().CloseUp(false);
}

TEST(GridCombo, TypingCompletesFromTheItems) {
  TXPDXCombobox c;
  c.Items().Add("Alpha");
  c.Items().Add("Beta");
  c.show();
  // The typed letter stays as typed and the rest comes from "Beta", so the text is "beta". The
  // added "eta" is selected from position 1 for 3 characters, so that the next key would replace
  // it.
  Key(&c, Qt::Key_B, "b");
  EXPECT_EQ(c.TextW(), "beta");
  EXPECT_EQ(c.ItemIndex(), 1);
  EXPECT_EQ(c.Model().SelStart(), 1);
  EXPECT_EQ(c.Model().SelLength(), 3);
}

// The button face worked out by hand: rect, pressed, then pixels that must be the arrow (button text)
// and pixels that must be face, the highlight or the shadow.
TEST(GridCombo, ButtonFace) {
  // The arrow's rows shrink by two pixels: with c = 7 they are 7, 5, 3 and 1 wide. Highlight and
  // shadow change places when the button is pressed, so the same left and top probes move from
  // light to dark. The smallest button is probed for arrow and face alone.
  struct {
    TRect rect;
    bool pressed;
    std::vector<TPoint> arrow, face, light, dark;
  } cases[] = {
      // inner 2..16 x 1..19: c = 7, x = 5, y = (1 + 19 - 3) / 2 = 8
      {{0, 0, 17, 20},
       false,
       {{5, 8}, {11, 8}, {6, 9}, {10, 9}, {7, 10}, {9, 10}, {8, 11}},
       {{0, 10}, {4, 8}, {12, 8}, {8, 7}, {7, 11}, {9, 11}, {8, 12}, {3, 3}},
       {{1, 5}, {5, 0}},
       {{16, 5}, {5, 19}}},
      // pressed, inner 2..15 x 1..18: c = 6 + 1 = 7, x = 5, y = 8 - 1 (odd height) = 7, then one right and down
      {{0, 0, 16, 19},
       true,
       {{6, 8}, {12, 8}, {9, 11}},
       {{0, 5}, {5, 8}, {13, 8}, {9, 12}, {8, 11}},
       {{15, 5}, {5, 18}},
       {{1, 5}, {5, 0}}},
      // inner 2..7 x 1..9: c = 2 + 1 = 3, x = 3, y = (1 + 9 - 1) / 2 = 4
      {{0, 0, 8, 10},
       false,
       {{3, 4}, {4, 4}, {5, 4}, {4, 5}},
       {{2, 4}, {6, 4}, {3, 5}, {5, 5}, {4, 6}, {4, 3}},
       {},
       {}},
  };
  for (const auto& c : cases) {
    QImage image(c.rect.Right, c.rect.Bottom, QImage::Format_ARGB32_Premultiplied);
    // Magenta is none of the expected colours, so a probed pixel that the drawing leaves out
    // fails.
    image.fill(Qt::magenta);
    {
      TCanvas canvas(image);
      DrawGridComboButton(canvas, c.rect, c.pressed);
    }
    auto check = [&](const std::vector<TPoint>& points, TColor color, const char* what) {
      for (TPoint p : points)
        EXPECT_EQ(image.pixel(p.X, p.Y) | 0xFF000000u, Px(color)) << what << " at " << p.X << "," << p.Y;
    };
    check(c.arrow, rtl::clBtnText, "arrow");
    check(c.face, rtl::clBtnFace, "face");
    check(c.light, rtl::clBtnHighlight, "highlight");
    check(c.dark, rtl::clBtnShadow, "shadow");
  }
}

TEST(GridCombo, TheButtonIsClassicWithItsTriangleInTheThemedLookToo) {
  for (int lookMode : {0, 1, 2}) {
    test::TLookGuard look(lookMode);
    TXPDXCombobox c;
    c.SetAutoSize(false);
    c.resize(100, 20);
    c.show();
    TXPEditButton* b = c.Button();
    EXPECT_EQ(b->width(), XPColors().ScrollBarSize) << lookMode;
    EXPECT_EQ(b->height(), 20) << lookMode;
    QImage expected(b->width(), b->height(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::magenta);
    {
      TCanvas canvas(expected);
      // The button has to equal this drawing in all three looks, which shows that the look does
      // not change it.
      DrawGridComboButton(canvas, {0, 0, b->width(), b->height()}, false);
    }
    // Brought to the format of the expected image, because comparing two images takes their format
    // into account.
    QImage shown = b->RenderToImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(shown, expected) << lookMode;
    // The arrow's tip: x = (2 + w - 1 - c) / 2 + c / 2 with c = (w - 3) / 2 made odd; y = (1 + 19 - c / 2) / 2 + c / 2.
    const int w = b->width();
    int cw = (w - 3) / 2;
    if (cw % 2 == 0) ++cw;
    // With w = 17: cw = 7, x = 11 / 2 = 5 and y = 17 / 2 = 8, so the tip is at (5 + 3, 8 + 3) =
    // (8, 11), as in the first case of the test above. An even cw is raised by one to give the
    // arrow a single middle column.
    const int x = (2 + w - 1 - cw) / 2, y = (1 + 19 - cw / 2) / 2;
    EXPECT_EQ(shown.pixel(x + cw / 2, y + cw / 2) | 0xFF000000u, Px(rtl::clBtnText)) << lookMode;
    EXPECT_EQ(shown.pixel(x + cw / 2, y + cw / 2 + 1) | 0xFF000000u, Px(rtl::clBtnFace)) << lookMode;
  }
}

// ---- in the tree list ----

struct TPickGrid {
  TXPTreeList list;
  TTreeListNode* node;
  // Counts the item model's change signals; it stays 0 as long as an edit has written nothing
  // back.
  int written = 0;
  TPickGrid() {
    list.SetColumns({"Name", "Pick", "Drop"});
    // Belongs to the list's model, so the pointer is good for as long as the fixture lives.
    node = list.Model().AddNode(nullptr, {"n", "Beta", "d"});
    list.NodesChanged();
    list.SetWideStrings(true);
    TTreeListColumnSettings pick;
    pick.Kind = tckPick;
    // Deliberately out of order: with Sorted set the editor must list Alpha, Beta, Gamma.
    pick.Items = {"Gamma", "Alpha", "Beta"};
    pick.Sorted = true;
    pick.CaseSensitive = false;
    list.SetColumnSettings(1, pick);
    TTreeListColumnSettings drop;
    drop.Kind = tckDropDown;
    list.SetColumnSettings(2, drop);
    list.resize(360, 200);
    list.show();
    // Connected last, so that the set-up above is not counted.
    QObject::connect(&list.ItemModel(), &QAbstractItemModel::dataChanged, [this] { ++written; });
  }
  // Makes the cell in row 0 current, starts editing and returns the editor, or null if none
  // opened. The tests cast the result, so a wrong editor class also ends as null.
  QWidget* Open(int column) {
    QModelIndex index = list.ItemModel().index(0, column);
    list.setCurrentIndex(index);
    list.edit(index);
    return list.indexWidget(index);
  }
  bool Editing(int column) { return list.indexWidget(list.ItemModel().index(0, column)) != nullptr; }
};

TEST(GridCombo, PickColumnHandsItsItemsAndDroppingDownKeepsTheEdit) {
  TPickGrid g;
  auto* ed = qobject_cast<TdxInplaceTreeListPickEditW*>(g.Open(1));
  ASSERT_NE(ed, nullptr);
  EXPECT_FALSE(ed->CaseSensitive());
  EXPECT_TRUE(ed->Sorted());
  ASSERT_EQ(ed->Items().Count(), 3);
  EXPECT_EQ(ed->Items().Get(0), "Alpha");
  EXPECT_EQ(ed->Items().Get(2), "Gamma");
  EXPECT_EQ(ed->TextW(), "Beta");
  EXPECT_EQ(ed->ItemIndex(), 1);
  // The column's items were copied: the editor's list is its own.
  ed->Items().Add("Delta");
  // Still three, although the editor now has four items.
  EXPECT_EQ(g.list.ColumnSettings(1).Items.size(), 3u);

  // (No event processing while the list is down: the offscreen platform activates every window shown,
  // and a change of the active window rightly closes the list.)
  ed->Combo().DropDownRequest();
  ASSERT_TRUE(ed->DroppedDown());
  EXPECT_TRUE(g.Editing(1));
  // The list is sorted, so Delta was placed between Beta and Gamma and is one step down from Beta.
  Key(ed, Qt::Key_Down);    // Beta -> Delta in the list
  Key(ed, Qt::Key_Return);  // closes the list and takes the item; the edit goes on
  EXPECT_FALSE(ed->DroppedDown());
  ASSERT_TRUE(g.Editing(1));
  EXPECT_EQ(ed->TextW(), "Delta");
  // The text has changed in the editor alone; the node is untouched until the edit ends.
  EXPECT_EQ(g.written, 0);

  ed->Combo().DropDownRequest();
  Key(ed, Qt::Key_Escape);  // closes the list; still editing
  EXPECT_FALSE(ed->DroppedDown());
  ASSERT_TRUE(g.Editing(1));
  EXPECT_EQ(ed->TextW(), "Delta");

  Key(ed, Qt::Key_Return);  // now Enter ends the edit and writes the text back
  // The end of the edit may be queued, so events are run before looking for the editor.
  QApplication::processEvents();
  EXPECT_FALSE(g.Editing(1));
  EXPECT_EQ(g.node->Text(1), "Delta");
  EXPECT_EQ(g.written, 1);
}

TEST(GridCombo, DropDownColumnAndReadOnlyPickColumn) {
  TPickGrid g;
  auto* drop = qobject_cast<TdxInplaceTreeListDropDownEditW*>(g.Open(2));
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(drop->Items().Count(), 0);  // the drop-down column hands nothing but the text
  EXPECT_EQ(drop->TextW(), "d");
  // The list is not dropped down here, so Escape ends the edit itself and drops the text.
  Key(drop, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(g.Editing(2));
  EXPECT_EQ(g.written, 0);

  // The settings are copied, changed and set again before the cell is opened, so that the new
  // editor starts read-only.
  TTreeListColumnSettings pick = g.list.ColumnSettings(1);
  pick.ReadOnly = true;
  g.list.SetColumnSettings(1, pick);
  auto* ed = qobject_cast<TdxInplaceTreeListPickEditW*>(g.Open(1));
  ASSERT_NE(ed, nullptr);
  EXPECT_TRUE(ed->ReadOnly());
  // Read-only has to block the three ways in: the direct request, a typed letter and Alt+Down.
  ed->Combo().DropDownRequest();
  EXPECT_FALSE(ed->DroppedDown());
  Key(ed, Qt::Key_A, "a");
  Key(ed, Qt::Key_Down, QString(), Qt::AltModifier);
  EXPECT_FALSE(ed->DroppedDown());
  EXPECT_EQ(ed->TextW(), "Beta");
}

// Saves a picture of the open list for each look, to be judged by eye; the one condition checked
// is that the pick editor opens.
TEST(GridCombo, Screenshots) {
  for (int lookMode : {0, 1, 2}) {
    test::TLookGuard look(lookMode);
    TPickGrid g;
    auto* ed = qobject_cast<TdxInplaceTreeListPickEditW*>(g.Open(1));
    ASSERT_NE(ed, nullptr);
    ed->Combo().DropDownRequest();
    QImage grid = g.list.grab().toImage();
    QImage list = ed->PopupList()->grab().toImage();
    // Turns the list's screen position into an offset within the grid's picture, as the list is a
    // separate window that grabbing the grid leaves out.
    const QPoint at = ed->PopupList()->pos() - g.list.mapToGlobal(QPoint(0, 0));
    QImage both(std::max(grid.width(), at.x() + list.width()), std::max(grid.height(), at.y() + list.height()),
                QImage::Format_ARGB32_Premultiplied);
    both.fill(Qt::white);
    {
      QPainter p(&both);
      p.drawImage(0, 0, grid);
      p.drawImage(at, list);
    }
    ed->Combo().CloseUp(false);
    test::SaveScreenshot(both, QString("grid-combo-dropped-look-%1").arg(lookMode));
  }
}

TEST(GridCombo, AltDownDropsTheListRightAway) {
  TPickGrid g;
  auto* ed = qobject_cast<TdxInplaceTreeListPickEditW*>(g.Open(1));
  ASSERT_NE(ed, nullptr);
  // No events are run between the key and the checks, so the list must open within the key press
  // itself, with the cell still being edited.
  Key(ed, Qt::Key_Down, QString(), Qt::AltModifier);
  EXPECT_TRUE(ed->DroppedDown());
  EXPECT_TRUE(g.Editing(1));
  ed->Combo().CloseUp(false);
}

}  // namespace
