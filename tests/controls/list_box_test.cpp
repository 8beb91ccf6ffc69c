#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <vector>

#include "controls/list_box_model.h"
#include "controls/xp_list_box.h"
#include "test_support.h"

using namespace controls;

namespace {

// A model without a window: rows 16 high, text 8 pixels per byte, an item area of 117 x 93 (the default
// box less its frame), a clock the test steps.
struct ListFixture {
  test::TLookGuard look{1};
  TXPListBoxModel m;
  uint64_t now = 1000;
  int clicks = 0, checks = 0, firsts = 0;
  explicit ListFixture(std::vector<const char*> items = {}) {
    m.TextHeight = [] { return 16; };
    m.MeasureText = [](const std::string& s) { return 8 * static_cast<int>(s.size()); };
    m.CheckBoxSize = [] { return TSize{13, 13}; };
    m.Clock = [this] { return now; };
    m.RecomputeItemHeight();
    for (const char* s : items) m.Items().Add(s);
    m.OnClick = [this] { ++clicks; };
    m.OnClickCheck = [this] { ++checks; };
    m.OnAutoSelectFirst = [this] { ++firsts; };
  }
};

TEST(ListBoxModel, NaturalOrderWhenSorted) {
  ListFixture f({"item10", "item9", "Item1"});
  f.m.SetSorted(true);
  EXPECT_EQ(f.m.Items().ToVector(), (std::vector<std::string>{"Item1", "item9", "item10"}));
  EXPECT_EQ(f.m.Items().IndexOf("ITEM9"), 1);  // natural order looks up with case ignored
}

TEST(ListBoxModel, FirstItemAddedBecomesCurrentWithoutAClick) {
  ListFixture f;
  EXPECT_EQ(f.m.ItemIndex(), -1);
  f.m.Items().Add("one");
  EXPECT_EQ(f.m.ItemIndex(), 0);
  EXPECT_TRUE(f.m.Selected(0));
  EXPECT_EQ(f.clicks, 0);
  EXPECT_EQ(f.firsts, 1);
  f.m.Items().Insert(0, "zero");  // the current item moves down with its text
  EXPECT_EQ(f.m.ItemIndex(), 1);
  EXPECT_EQ(f.m.Text(), "one");
  f.m.Clear();
  EXPECT_EQ(f.m.ItemIndex(), -1);
  EXPECT_EQ(f.m.Text(), "");
}

TEST(ListBoxModel, TypeAheadWithASteppedClock) {
  ListFixture f({"Alpha", "abacus", "Beta", "ABx", "about"});
  ASSERT_EQ(f.m.ItemIndex(), 0);
  struct Step {
    uint64_t time;
    char16_t key;
    int index;
    const char16_t* prefix;
  } steps[] = {
      {1000, u'a', 1, u"a"},    // the search starts after the current item
      {1100, u'b', 3, u"ab"},   // any case
      {1200, u'o', 4, u"abo"},
      {1700, u'b', 2, u"b"},    // 500 ms later: a new prefix, found by wrapping round
      {1800, u'e', 2, u"be"},   // the current item still matches: the search ends with it
      {2400, u'a', 3, u"a"},
      {2450, u'b', 4, u"ab"},
      {2500, u'z', 1, u"abz"},  // nothing starts with abz: ab is looked for, after the current item
      {2550, u'\b', 3, u"ab"},  // Backspace shortens the typed prefix
  };
  for (const Step& s : steps) {
    f.now = s.time;
    bool consumed = f.m.KeyPress(std::u16string(1, s.key));
    EXPECT_EQ(f.m.ItemIndex(), s.index) << s.time;
    EXPECT_EQ(f.m.TypedPrefix(), s.prefix) << s.time;
    EXPECT_EQ(consumed, s.key != u'\b') << s.time;
  }
}

TEST(ListBoxModel, TypeAheadClicks) {
  ListFixture f({"one", "two"});
  f.m.KeyPress(u"t");  // the move's own click and the search's
  EXPECT_EQ(f.clicks, 2);
  f.m.KeyPress(u"w");  // the same item again: only the search's
  EXPECT_EQ(f.clicks, 3);
  f.now += 10;
  f.m.KeyPress(u"\b");
  f.m.KeyPress(u"\b");  // an empty prefix selects the first item with one click
  EXPECT_EQ(f.m.ItemIndex(), 0);
  f.m.AutoComplete = false;
  EXPECT_FALSE(f.m.KeyPress(u"t"));
  EXPECT_EQ(f.m.ItemIndex(), 0);
}

TEST(ListBoxModel, KeyMoves) {
  // Ten items, rows of 16 in 93 pixels: 5 visible.
  struct Case {
    int from, key, to;
  } cases[] = {
      {-1, vkUp, 0},    {1, vkUp, 0},      {0, vkUp, 0},      {5, vkUp, 4},       {-1, vkHome, 0},
      {9, vkDown, 9},   {-1, vkDown, 0},   {0, vkNext, 4},    {6, vkPrior, 2},    {2, vkPrior, 0},
      {3, vkEnd, 9},    {-1, vkLeft, 0},   {3, vkLeft, 3},    {3, vkRight, 3},
  };
  for (const Case& c : cases) {
    ListFixture f({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
    ASSERT_EQ(f.m.VisibleCount(), 5);
    f.m.SetItemIndex(c.from);
    EXPECT_TRUE(f.m.KeyDown(c.key, 0));
    EXPECT_EQ(f.m.ItemIndex(), c.to) << c.from << " key " << c.key;
    EXPECT_TRUE(f.m.IsVisible(c.to));
  }
}

TEST(ListBoxModel, ShiftExtendsWithMultiSelect) {
  ListFixture f({"0", "1", "2", "3", "4"});
  f.m.SetMultiSelect(true);
  f.m.SetItemIndex(1);
  f.m.KeyDown(vkHome, 0);  // anchor 0
  f.clicks = 0;
  f.m.KeyDown(vkDown, ssShift);
  f.m.KeyDown(vkDown, ssShift);
  EXPECT_EQ(f.clicks, 2);  // one per key, not one per selection change
  std::vector<bool> sel;
  for (int i = 0; i < 5; ++i) sel.push_back(f.m.Selected(i));
  EXPECT_EQ(sel, (std::vector<bool>{true, true, true, false, false}));
  f.m.KeyDown(vkUp, ssShift);  // back towards the anchor: 2 leaves the range
  EXPECT_FALSE(f.m.Selected(2));
  EXPECT_TRUE(f.m.Selected(1));
}

TEST(ListBoxModel, MouseSelection) {
  ListFixture f({"0", "1", "2", "3", "4"});
  f.m.SetMultiSelect(true);
  auto click = [&](int row, TShiftState shift) {
    f.m.MouseDown({40, row * 16 + 3}, shift);
    f.m.MouseUp({40, row * 16 + 3}, true);
  };
  click(1, 0);
  click(3, ssShift);
  click(2, ssCtrl);  // Ctrl toggles one item
  std::vector<bool> sel;
  for (int i = 0; i < 5; ++i) sel.push_back(f.m.Selected(i));
  EXPECT_EQ(sel, (std::vector<bool>{false, true, false, true, false}));
  EXPECT_EQ(f.m.ItemIndex(), 2);
  EXPECT_EQ(f.clicks, 3);  // the button-up clicks only
}

TEST(ListBoxModel, CheckBoxClickCycles) {
  struct Case {
    bool allowGrayed;
    std::vector<TCheckBoxState> cycle;
  } cases[] = {
      {true, {cbGrayed, cbChecked, cbUnchecked}},
      {false, {cbChecked, cbUnchecked}},
  };
  for (const Case& c : cases) {
    ListFixture f({"a", "b", "c"});
    f.m.SetUseCheckBoxes(true);
    f.m.AllowGrayed = c.allowGrayed;
    ASSERT_EQ(f.m.CheckColumnWidth(), 15);
    ASSERT_EQ(f.m.ItemHeight(), 16);
    for (TCheckBoxState want : c.cycle) {
      f.m.MouseDown({5, 16 + 8}, 0);
      EXPECT_EQ(f.m.PressedItem(), 1);
      f.m.MouseUp({5, 16 + 8}, true);
      EXPECT_EQ(f.m.State(1), want) << c.allowGrayed;
      EXPECT_EQ(f.m.PressedItem(), -1);
    }
    EXPECT_EQ(f.checks, static_cast<int>(c.cycle.size()));
    EXPECT_EQ(f.m.ItemIndex(), 0);  // the check area leaves the selection alone
  }
}

TEST(ListBoxModel, MovedItemKeepsCheckAndSelection) {
  ListFixture f({"a", "b", "c"});
  f.m.SetMultiSelect(true);
  f.m.SetChecked(1, true);
  f.m.SetSelected(1, true);
  f.m.Items().Move(1, 2);
  EXPECT_EQ(f.m.Items().ToVector(), (std::vector<std::string>{"a", "c", "b"}));
  EXPECT_TRUE(f.m.Checked(2));
  EXPECT_TRUE(f.m.Selected(2));
  EXPECT_FALSE(f.m.Checked(1));
  EXPECT_FALSE(f.m.Selected(1));
}

class TFlagObject : public classlib::TObject {
 public:
  explicit TFlagObject(bool& destroyed) : FDestroyed(destroyed) {}
  ~TFlagObject() override { FDestroyed = true; }

 private:
  bool& FDestroyed;
};

TEST(ListBoxModel, StoredObjectsAreNeverFreed) {
  bool d1 = false, d2 = false, d3 = false;
  TFlagObject o1(d1), o2(d2), o3(d3);
  {
    ListFixture f;
    f.m.Items().AddObject("one", &o1);
    f.m.Items().AddObject("two", &o2);
    f.m.Items().AddObject("three", &o3);
    EXPECT_EQ(f.m.Items().GetObject(1), &o2);
    f.m.Items().Delete(0);
    EXPECT_FALSE(d1);
    f.m.Items().Clear();
    EXPECT_FALSE(d2);
    f.m.Items().AddObject("three", &o3);
  }
  EXPECT_FALSE(d3);  // nor when the box goes
}

TEST(ListBoxModel, IndexesOutOfRangeAreIgnored) {
  ListFixture f({"a"});
  EXPECT_FALSE(f.m.Selected(5));
  EXPECT_EQ(f.m.State(-1), cbUnchecked);
  f.m.SetChecked(7, true);
  f.m.SetSelected(-2, true);
  EXPECT_EQ(f.checks, 0);
  EXPECT_TRUE(f.m.ItemRect(3).IsEmpty());
  f.m.SetItemIndex(40);
  EXPECT_EQ(f.m.ItemIndex(), 0);
}

TEST(ListBoxModel, HitTestSingleColumn) {
  ListFixture f({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
  struct Case {
    int y;
    bool outside;
    int item;
  } cases[] = {{-1, false, -1}, {0, false, 0}, {95, false, 5}, {96, false, -1}, {200, true, 12}};
  for (const Case& c : cases) EXPECT_EQ(f.m.ItemAtPos({10, c.y}, c.outside), c.item) << c.y;
}

TEST(ListBoxModel, ScrollBarParameters) {
  // Ten items of which 5 fit: the vertical bar shows (0..9, page 5, large change 4). The widest text,
  // 14 bytes = 112 + 4 = 116, no longer fits the 117 - 17 = 100 left: the horizontal bar shows too, and the
  // 93 - 17 = 76 pixels left hold 4 rows.
  ListFixture f({"0", "1", "2", "3", "4", "5", "6", "7", "8", "abcdefghijklmn"});
  const TListBarParams& v = f.m.VerticalBar();
  const TListBarParams& h = f.m.HorizontalBar();
  EXPECT_TRUE(v.Visible);
  EXPECT_EQ(f.m.VisibleCount(), 4);
  EXPECT_EQ(v.Max, 9);
  EXPECT_EQ(v.PageSize, 4);
  EXPECT_EQ(v.LargeChange, 3);
  EXPECT_TRUE(h.Visible);
  EXPECT_EQ(f.m.WidestText(), 116);
  EXPECT_EQ(h.Max, 115);
  EXPECT_EQ(h.PageSize, 100);
  f.m.HorizontalBarChanged(50);  // limited to 116 - 100
  EXPECT_EQ(f.m.HorizontalOffset(), 16);
  f.m.VerticalBarChanged(3);
  EXPECT_EQ(f.m.TopIndex(), 3);
  f.m.SetScrollBars(pssNone);
  EXPECT_FALSE(f.m.VerticalBar().Visible);
  EXPECT_FALSE(f.m.HorizontalBar().Visible);
  EXPECT_EQ(f.m.HorizontalOffset(), 0);
}

TEST(ListBoxModel, WidestTextFollowsTheItems) {
  ListFixture f({"abc"});
  EXPECT_EQ(f.m.WidestText(), 3 * 8 + 4);
  f.m.Items().Add("abcdefgh");
  EXPECT_EQ(f.m.WidestText(), 8 * 8 + 4);
  f.m.Items().Insert(0, "");  // empty texts do not count
  EXPECT_EQ(f.m.WidestText(), 8 * 8 + 4);
  f.m.Items().Delete(2);
  EXPECT_EQ(f.m.WidestText(), 3 * 8 + 4);
  f.m.Items().Put(1, "abcdef");
  EXPECT_EQ(f.m.WidestText(), 6 * 8 + 4);
  f.m.SetUseCheckBoxes(true);  // plus the check column
  EXPECT_EQ(f.m.WidestText(), 6 * 8 + 4 + 15);
  f.m.Clear();
  EXPECT_EQ(f.m.WidestText(), 4 + 15);
}

TEST(ListBoxModel, ColumnMode) {
  // Two columns of 58 in 117 pixels, 5 rows in 93; 11 items need 3 columns: the horizontal bar shows and
  // leaves 76 pixels, 4 rows, still 3 columns.
  ListFixture f({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
  f.m.SetColumns(2);
  EXPECT_EQ(f.m.ColumnWidth(), 58);
  EXPECT_EQ(f.m.RowsPerColumn(), 4);
  EXPECT_EQ(f.m.VisibleCount(), 8);
  const TListBarParams& h = f.m.HorizontalBar();
  EXPECT_TRUE(h.Visible);
  EXPECT_FALSE(f.m.VerticalBar().Visible);
  EXPECT_EQ(h.Max, 2);
  EXPECT_EQ(h.PageSize, 2);
  EXPECT_EQ(f.m.ItemAtPos({60, 20}, false), 5);  // column 1, row 1
  EXPECT_EQ(f.m.RowRect(5), (TRect{58, 16, 116, 32}));
  f.m.SetItemIndex(0);
  EXPECT_TRUE(f.m.KeyDown(vkRight, 0));
  EXPECT_EQ(f.m.ItemIndex(), 4);
  f.m.HorizontalBarChanged(1);
  EXPECT_EQ(f.m.TopIndex(), 4);
  f.m.SetTopIndex(7);  // rounded down to a whole column, at most 3 x 4 - 8
  EXPECT_EQ(f.m.TopIndex(), 4);
}

TEST(ListBoxModel, TinyColumnBoxStillDivides) {
  ListFixture f({"a", "b", "c"});
  f.m.SetColumns(5);
  f.m.SetAreaSize(3, 5);
  EXPECT_EQ(f.m.ColumnWidth(), 1);
  EXPECT_EQ(f.m.RowsPerColumn(), 1);
  EXPECT_EQ(f.m.ItemAtPos({2, 0}, false), 2);
  f.m.SetItemIndex(0);
  f.m.KeyDown(vkRight, 0);  // one row per column: the next item
  EXPECT_EQ(f.m.ItemIndex(), 1);
}

TEST(ListBoxModel, WheelScrollsTheTopIndex) {
  ListFixture f({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
  f.m.SetTopIndex(5);
  f.m.MouseWheel(120, false, 3, {10, 20});
  EXPECT_EQ(f.m.TopIndex(), 2);
  EXPECT_EQ(f.m.HotItem(), 3);
  f.m.MouseWheel(-240, true, 3, {10, 20});  // Ctrl alone: pages of visible count - 1
  EXPECT_EQ(f.m.TopIndex(), 5);             // 2 + 2 x 4 = 10, limited to 10 - 5
  f.m.MouseWheel(60, false, 3, {10, 20});   // less than a notch: nothing
  EXPECT_EQ(f.m.TopIndex(), 5);
}

TEST(ListBoxModel, DragBelowTheBoxStartsTheAutoScrollTimer) {
  ListFixture f({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
  f.m.MouseDown({20, 5}, 0);
  struct Case {
    int y, interval;
  } cases[] = {{93 + 30, 300}, {93 + 75, 75}, {93 + 150, 25}, {50, 0}, {-60, 75}};
  for (const Case& c : cases) {
    f.m.MouseMove({20, c.y}, c.y >= 0 && c.y < 93);
    EXPECT_EQ(f.m.TimerInterval(), c.interval) << c.y;
  }
  f.m.MouseMove({20, 93 + 30}, false);
  f.m.TimerTick({20, 93 + 30});  // the item under the pointer, rows beyond the view allowed
  EXPECT_GT(f.m.ItemIndex(), 4);
  f.m.MouseUp({20, 93 + 30}, false);
  EXPECT_FALSE(f.m.TimerRunning());
}

// ---- the widget ----

TEST(ListBoxWidget, ClickWheelAndKeysThroughQtEvents) {
  test::TLookGuard look(1);
  TXPListBox box;
  for (const char* s : {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine"}) box.Items().Add(s);
  int clicks = 0;
  box.OnClick = [&] { ++clicks; };
  box.show();
  const int h = box.Model().ItemHeight();
  QPointF at(20, 2 + h + h / 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&box, &press);
  QApplication::sendEvent(&box, &release);
  EXPECT_EQ(box.ItemIndex(), 1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(box.TextW(), "two");
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(&box, &down);
  EXPECT_EQ(box.ItemIndex(), 2);
  EXPECT_TRUE(box.VerticalBar()->isVisible());
  QWheelEvent wheel(at, box.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&box, &wheel);
  EXPECT_GT(box.TopIndex(), 0);
  EXPECT_EQ(box.VerticalBar()->Position(), box.TopIndex());
  box.SetTextW("eight");
  EXPECT_EQ(box.ItemIndex(), 7);
}

TEST(ListBoxWidget, Screenshots) {
  for (int mode = 0; mode <= 2; ++mode) {
    test::TLookGuard look(mode);
    TXPListBox plain;
    for (const char* s : {"Alpha", "Beta", "Gamma"}) plain.Items().Add(s);
    QImage img = plain.RenderToImage();
    ASSERT_EQ(img.size(), QSize(121, 97));
    test::SaveScreenshot(img, QString("list_box_look%1").arg(mode));
    TXPListBox checks;
    checks.Model().SetUseCheckBoxes(true);
    checks.Model().AllowGrayed = true;
    for (const char* s : {"unchecked", "checked", "grayed"}) checks.Items().Add(s);
    checks.Model().SetState(1, cbChecked);
    checks.Model().SetState(2, cbGrayed);
    test::SaveScreenshot(checks.RenderToImage(), QString("list_box_checks_look%1").arg(mode));
  }
}

}  // namespace

namespace {

// Sorting carries the items' selection flags along: a single-select list's current item is the one
// that carries the flag, and no other item keeps one.
TEST(ListBoxModel, SortingKeepsTheCurrentItemAndItsSelection) {
  ListFixture f({"beta", "alpha", "gamma"});
  f.m.SetItemIndex(0);  // beta
  ASSERT_TRUE(f.m.Selected(0));
  f.m.SetSorted(true);  // alpha, beta, gamma
  ASSERT_EQ(f.m.Items().Get(1), "beta");
  EXPECT_EQ(f.m.ItemIndex(), 1);
  EXPECT_FALSE(f.m.Selected(0));
  EXPECT_TRUE(f.m.Selected(1));
  EXPECT_FALSE(f.m.Selected(2));
  f.m.SetItemIndex(2);
  EXPECT_FALSE(f.m.Selected(1));
  EXPECT_TRUE(f.m.Selected(2));
  // several selected items keep theirs
  ListFixture multi({"c", "b", "a"});
  multi.m.SetMultiSelect(true);
  multi.m.SetSelected(0, true);
  multi.m.SetSelected(1, true);
  multi.m.SetSorted(true);  // a, b, c
  EXPECT_FALSE(multi.m.Selected(0));
  EXPECT_TRUE(multi.m.Selected(1));
  EXPECT_TRUE(multi.m.Selected(2));
}

}  // namespace
