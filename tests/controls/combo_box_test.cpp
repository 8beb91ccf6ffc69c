#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QMouseEvent>
#include <functional>
#include <map>
#include <vector>

#include "controls/combo_box_model.h"
#include "controls/xp_combo_box.h"
#include "test_support.h"

using namespace controls;

namespace {

// Widths the tests give their items: "wide" 500 pixels, "mid" 20, anything else 40.
int WidthOf(const std::string& s) { return s == "wide" ? 500 : s == "mid" ? 20 : 40; }

// The list window, faked: it records where it was shown.
class TFakePopup : public IComboPopup {
 public:
  TXPListBoxModel list;
  TRect shownAt;
  bool shown = false;
  TFakePopup() {
    list.TextHeight = [] { return 16; };
    list.MeasureText = WidthOf;
    list.RecomputeItemHeight();
  }
  TXPListBoxModel& List() override { return list; }
  void PrepareShow() override {}
  void ShowAt(const TRect& r) override {
    shownAt = r;
    shown = true;
  }
  void HidePopup() override { shown = false; }
  TRect ScreenRect() const override { return shown ? shownAt : TRect{}; }
};

// A combo box 100 x 21 at (100, 200) on a 1024 x 768 screen.
struct ComboFixture {
  test::TLookGuard look;
  TXPEditModel edit;
  TFakePopup popup;
  TXPComboBoxModel m;
  TRect combo = Bounds(100, 200, 100, 21);
  uint64_t now = 1000;
  int changes = 0, selects = 0, dropDowns = 0, closeUps = 0;
  bool hooks = false;
  explicit ComboFixture(std::vector<const char*> items = {}, int lookMode = 1,
                        TComboBoxVariant variant = TComboBoxVariant::Standard())
      : look(lookMode), m(edit, popup, variant) {
    m.ComboScreenRect = [this] { return combo; };
    m.MonitorRect = [](TPoint) { return TRect{0, 0, 1024, 768}; };
    m.ItemWidth = [this](int i) { return WidthOf(m.Items().Get(i)); };
    m.Clock = [this] { return now; };
    m.SetHooks = [this](bool down) { hooks = down; };
    m.OnDropDown = [this] { ++dropDowns; };
    m.OnCloseUp = [this] { ++closeUps; };
    m.OnSelect = [this] { ++selects; };
    popup.list.OnClick = [this] { m.ListClicked(); };
    for (const char* s : items) m.Items().Add(s);
    edit.OnChange = [this] { ++changes; };
  }
  std::string Text() const { return Utf16ToUtf8(edit.Text()); }
};

TEST(ComboBoxModel, TypeAheadInTheDropDownStyle) {
  for (bool grid : {false, true}) {
    ComboFixture f({"Alpha", "Beta"}, 1, grid ? TComboBoxVariant::Grid() : TComboBoxVariant::Standard());
    EXPECT_TRUE(f.m.KeyPress(u"b"));
    EXPECT_EQ(f.Text(), "beta") << grid;
    EXPECT_EQ(f.edit.SelStart(), 1) << grid;
    EXPECT_EQ(f.edit.SelLength(), 3) << grid;
  }
  ComboFixture f({"Alpha", "Beta"});
  EXPECT_TRUE(f.m.KeyPress(u"b"));
  EXPECT_EQ(f.Text(), "beta");  // the typed b, then eta from the item
  EXPECT_EQ(f.edit.SelStart(), 1);
  EXPECT_EQ(f.edit.SelLength(), 3);
  EXPECT_EQ(f.m.ItemIndex(), 1);
  EXPECT_TRUE(f.m.KeyPress(u"\b"));  // the selection goes, and with it the current item
  EXPECT_EQ(f.Text(), "b");
  EXPECT_EQ(f.m.ItemIndex(), -1);
  f.m.KeyPress(u"x");  // matches nothing: typed into the text
  EXPECT_EQ(f.Text(), "bx");
  f.m.KeyPress(u"\b");  // no selection: the character before the caret goes, OnChange fires once
  f.changes = 0;
  f.m.KeyPress(u"\b");
  EXPECT_EQ(f.Text(), "");
  EXPECT_EQ(f.changes, 1);
}

TEST(ComboBoxModel, TypeAheadInAListStyle) {
  ComboFixture f({"Alpha", "Beta", "Bravo"});
  f.m.SetStyle(csDropDownList);
  ASSERT_EQ(f.m.ItemIndex(), -1);  // no item has the empty text
  struct Step {
    uint64_t time;
    const char16_t* key;
    int index;
    const char* text;
  } steps[] = {
      {1000, u"b", 1, "Beta"},
      {1100, u"r", 2, "Bravo"},
      {1200, u"z", 2, "Bravo"},  // nothing starts with brz: dropped
      {1700, u"b", 1, "Beta"},   // 500 ms later a new prefix, found by wrapping round
      {1750, u"x", 1, "Beta"},
  };
  for (const Step& s : steps) {
    f.now = s.time;
    EXPECT_TRUE(f.m.KeyPress(s.key));
    EXPECT_EQ(f.m.ItemIndex(), s.index) << s.time;
    EXPECT_EQ(f.Text(), s.text) << s.time;
    EXPECT_EQ(f.edit.Caret(), 0) << s.time;  // the item shows from its start
  }
  EXPECT_EQ(f.m.TypedText(), u"b");
}

TEST(ComboBoxModel, DropDownListBounds) {
  struct Case {
    const char* what;
    int look;
    bool grid;
    std::vector<const char*> items;
    int comboLeft, comboTop;
    TRect want;
  } cases[] = {
      // 500 + 2 x (1 + 3) = 508, at most 400; 1 row of 16 + 2 x 2, and the list's own bar (17) for the
      // 504 pixels of text in 396.
      {"wide item", 1, false, {"wide"}, 100, 200, Bounds(100, 221, 400, 37)},
      {"3 of 8 rows", 1, false, {"a", "b", "c"}, 100, 200, Bounds(100, 221, 100, 52)},
      {"no items: 1 row", 1, false, {}, 100, 200, Bounds(100, 221, 100, 20)},
      // More items than rows: 40 + 17 + 8 = 65, the combo's 100 wins; 8 rows.
      {"more than 8", 1, false, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, 100, 200, Bounds(100, 221, 100, 132)},
      {"moved left at the right edge", 1, false, {"wide"}, 950, 200, Bounds(624, 221, 400, 37)},
      {"moved up at the bottom edge", 1, false, {"a", "b", "c"}, 100, 740, Bounds(100, 716, 100, 52)},
      // Classic: 2 left and up; 500 + 2 x 3; frame 1 per side.
      {"classic", 0, false, {"a", "b"}, 100, 200, Bounds(98, 219, 100, 34)},
      // The grid combo: up by 3 in every look, 20 + 2 x 3 = 26 -> 100, then 8 more; frame 1 per side.
      {"grid", 1, true, {"mid"}, 100, 200, Bounds(100, 218, 108, 18)},
  };
  for (const Case& c : cases) {
    ComboFixture f(c.items, c.look, c.grid ? TComboBoxVariant::Grid() : TComboBoxVariant::Standard());
    f.combo = Bounds(c.comboLeft, c.comboTop, 100, 21);
    f.m.DropDownRequest();
    EXPECT_TRUE(f.popup.shown) << c.what;
    EXPECT_EQ(f.popup.shownAt, c.want) << c.what << ": " << f.popup.shownAt.Left << "," << f.popup.shownAt.Top << " "
                                       << f.popup.shownAt.Width() << "x" << f.popup.shownAt.Height();
  }
}

TEST(ComboBoxModel, ClickOnTheComboWhileDownClosesWithoutReopening) {
  ComboFixture f({"a", "b"});
  f.m.DropDownRequest();
  ASSERT_TRUE(f.m.DroppedDown());
  EXPECT_TRUE(f.hooks);
  EXPECT_EQ(f.dropDowns, 1);
  EXPECT_FALSE(f.m.MouseHookButton({150, 250}));  // inside the list: the list takes it
  EXPECT_TRUE(f.m.DroppedDown());
  EXPECT_TRUE(f.m.MouseHookMove({600, 600}));  // moves elsewhere are swallowed
  EXPECT_FALSE(f.m.MouseHookMove({150, 230}));
  f.m.MouseHookButton({190, 210});  // the press on the drop button
  EXPECT_FALSE(f.m.DroppedDown());
  EXPECT_FALSE(f.hooks);
  EXPECT_TRUE(f.m.ClosedByClick());
  EXPECT_EQ(f.closeUps, 1);
  f.m.DropDownRequest();  // the button's click that follows: refused
  EXPECT_FALSE(f.m.DroppedDown());
  EXPECT_FALSE(f.m.ClosedByClick());
  f.m.DropDownRequest();  // the next one opens again
  EXPECT_TRUE(f.m.DroppedDown());
  f.m.MouseHookButton({600, 600});  // elsewhere: closed, and the next request is not refused
  EXPECT_FALSE(f.m.DroppedDown());
  EXPECT_FALSE(f.m.ClosedByClick());
  f.m.DropDownRequest();
  EXPECT_TRUE(f.m.DroppedDown());
  f.m.ApplicationActivationChanged();
  EXPECT_FALSE(f.m.DroppedDown());
}

TEST(ComboBoxModel, KeysWhileDown) {
  ComboFixture f({"a", "b", "c"});
  f.m.SetItemIndex(0);
  f.m.DropDownRequest();
  f.changes = 0;
  EXPECT_TRUE(f.m.ListKeyDown(vkDown, 0));  // the list moves; its click copies the text
  EXPECT_EQ(f.Text(), "b");
  EXPECT_EQ(f.changes, 1);
  EXPECT_EQ(f.selects, 1);
  EXPECT_TRUE(f.m.ListKeyDown(vkReturn, 0));
  EXPECT_FALSE(f.m.DroppedDown());
  EXPECT_EQ(f.Text(), "b");
  EXPECT_EQ(f.edit.SelLength(), 1);  // accepted in the drop-down style: all selected
  f.m.DropDownRequest();
  f.m.ListKeyDown(vkEnd, 0);
  EXPECT_EQ(f.Text(), "c");
  f.m.ListKeyDown(vkDown, ssAlt);  // Alt+Down closes with accept
  EXPECT_FALSE(f.m.DroppedDown());
  EXPECT_EQ(f.m.ItemIndex(), 2);
  f.m.DropDownRequest();
  f.m.List().SetItemIndexFromHotTrack(0);  // hovering alone chooses nothing
  f.m.ListKeyDown(vkEscape, 0);
  EXPECT_EQ(f.Text(), "c");
  EXPECT_EQ(f.m.ItemIndex(), 2);
}

TEST(ComboBoxModel, KeysWhileUp) {
  struct Case {
    TXPComboBoxStyle style;
    int from, key;
    TShiftState shift;
    int to;
  } cases[] = {
      {csDropDownList, 0, vkUp, 0, 0},   {csDropDownList, -1, vkUp, 0, 0},   {csDropDownList, 2, vkDown, 0, 2},
      {csDropDownList, 0, vkEnd, 0, 2},  {csDropDownList, 2, vkHome, 0, 0},  {csDropDownList, 1, vkLeft, 0, 0},
      {csDropDownList, 1, vkRight, 0, 2}, {csDropDown, -1, vkUp, 0, 0},      {csDropDown, 0, vkDown, 0, 1},
      {csDropDown, 2, vkDown, 0, 2},
  };
  for (const Case& c : cases) {
    ComboFixture f({"a", "b", "c"});
    f.m.SetStyle(c.style);
    f.m.SetItemIndex(c.from);
    EXPECT_TRUE(f.m.KeyDown(c.key, c.shift));
    EXPECT_EQ(f.m.ItemIndex(), c.to) << c.style << " " << c.from << " " << c.key;
    EXPECT_EQ(f.Text(), std::string(1, static_cast<char>('a' + c.to)));
  }
  ComboFixture f({"a"});
  int buttonClicks = 0;
  f.m.OnButtonClick = [&] { ++buttonClicks; };
  EXPECT_TRUE(f.m.KeyDown(vkDown, ssAlt));  // the drop button's click, here its event
  EXPECT_EQ(buttonClicks, 1);
  EXPECT_FALSE(f.m.DroppedDown());
  f.edit.ReadOnly = true;
  EXPECT_TRUE(f.m.KeyDown(vkDown, 0));  // swallowed
  EXPECT_FALSE(f.m.KeyDown(vkHome, 0));  // the edit's
  EXPECT_EQ(f.m.ItemIndex(), 0);
}

TEST(ComboBoxModel, TextWriterAndSetTextMessage) {
  ComboFixture f({"red", "green"});
  f.m.SetStyle(csDropDownList);
  f.m.SetText(u"green");
  EXPECT_EQ(f.m.ItemIndex(), 1);
  f.m.SetText(u"blue");  // absent: no item and no text
  EXPECT_EQ(f.m.ItemIndex(), -1);
  EXPECT_EQ(f.Text(), "");
  EXPECT_FALSE(f.m.SetTextMessage(u"blue"));
  EXPECT_TRUE(f.m.SetTextMessage(u"red"));
  EXPECT_EQ(f.m.ItemIndex(), 0);
  f.m.SetStyle(csDropDown);
  f.m.SetText(u"blue");
  EXPECT_EQ(f.Text(), "blue");
  EXPECT_EQ(f.m.ItemIndex(), -1);
  f.m.SetText(u"GREEN");  // natural order looks items up with case ignored
  EXPECT_EQ(f.m.ItemIndex(), 1);
  f.m.SetDropDownCount(0);
  EXPECT_EQ(f.m.DropDownCount(), 1);
}

TEST(ComboBoxModel, WheelMovesTheItem) {
  ComboFixture f({"a", "b"});
  f.m.SetItemIndex(0);
  EXPECT_TRUE(f.m.MouseWheel(-120));
  EXPECT_EQ(f.m.ItemIndex(), 1);
  EXPECT_TRUE(f.m.MouseWheel(-120));
  EXPECT_EQ(f.m.ItemIndex(), 1);
  EXPECT_TRUE(f.m.MouseWheel(120));
  EXPECT_EQ(f.m.ItemIndex(), 0);
  EXPECT_EQ(f.edit.SelLength(), 1);
}

// ---- the widget ----

QMouseEvent MouseAt(QWidget* w, QEvent::Type type, QPoint local) {
  return QMouseEvent(type, QPointF(local), QPointF(w->mapToGlobal(local)), Qt::LeftButton,
                     type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
}

void Click(QWidget* w, QPoint local) {
  QMouseEvent press = MouseAt(w, QEvent::MouseButtonPress, local);
  QApplication::sendEvent(w, &press);
  QMouseEvent release = MouseAt(w, QEvent::MouseButtonRelease, local);
  QApplication::sendEvent(w, &release);
}

TEST(ComboBoxWidget, DropButtonClickedWhileDownClosesWithoutReopening) {
  test::TLookGuard look(1);
  QWidget form;
  form.resize(300, 200);
  auto* combo = new TXPComboBox(&form);
  combo->move(20, 20);
  for (const char* s : {"one", "two", "three"}) combo->Items().Add(s);
  form.show();
  TXPEditButton* button = combo->Button();
  const QPoint middle(button->width() / 2, button->height() / 2);
  Click(button, middle);
  ASSERT_TRUE(combo->DroppedDown());
  EXPECT_TRUE(combo->PopupList()->isVisible());
  EXPECT_EQ(combo->PopupList()->geometry().topLeft(), combo->mapToGlobal(QPoint(0, combo->height())));
  Click(button, middle);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_FALSE(combo->PopupList()->isVisible());
  Click(button, middle);  // a later click opens it again
  EXPECT_TRUE(combo->DroppedDown());
  Click(combo, QPoint(5, 5));  // a click in the text closes it; the drop button then opens it at once
  EXPECT_FALSE(combo->DroppedDown());
  Click(button, middle);
  EXPECT_TRUE(combo->DroppedDown());
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(combo, &down);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(combo, &enter);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->Text(), "one");
}

TEST(ComboBoxWidget, CtrlEnterClicksTheHiddenSecondButton) {
  test::TLookGuard look(1);
  TXPComboBox combo;
  int clicks = 0;
  combo.OnButton2Click() = [&] { ++clicks; };
  ASSERT_FALSE(combo.ShowButton2());
  QKeyEvent ctrlEnter(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
  QApplication::sendEvent(&combo, &ctrlEnter);
  EXPECT_EQ(clicks, 1);
  combo.SetShowButton2(true);
  EXPECT_TRUE(combo.Button2()->isVisibleTo(&combo));
  EXPECT_LT(combo.Button()->x(), combo.Button2()->x());
  EXPECT_LE(combo.GetTextRect().Right, combo.Button()->x());
  Click(combo.Button2(), QPoint(3, 3));
  EXPECT_EQ(clicks, 2);
}

TEST(ComboBoxWidget, ListStyleDropsDownOnAClickAndTheListChoosesOnRelease) {
  test::TLookGuard look(1);
  QWidget form;
  form.resize(300, 200);
  auto* combo = new TXPComboBox(&form);
  combo->SetStyle(csDropDownList);
  for (const char* s : {"one", "two", "three"}) combo->Items().Add(s);
  int selects = 0;
  combo->Combo().OnSelect = [&] { ++selects; };
  form.show();
  Click(combo, QPoint(10, 5));
  ASSERT_TRUE(combo->DroppedDown());
  TXPPopupListBox* list = combo->PopupList();
  const int rowHeight = list->Model().ItemHeight();
  Click(list, QPoint(20, list->FrameWidth() + 2 * rowHeight + rowHeight / 2));
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->Text(), "three");
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(selects, 1);
  Click(combo, QPoint(10, 5));
  ASSERT_TRUE(combo->DroppedDown());
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(combo, &tab);  // Tab is the form's: the list closes, nothing is chosen
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->ItemIndex(), 2);
}

TEST(ComboBoxWidget, Screenshots) {
  for (int mode = 0; mode <= 2; ++mode) {
    test::TLookGuard look(mode);
    QWidget form;
    form.resize(300, 200);
    auto* combo = new TXPComboBox(&form);
    for (const char* s : {"Alpha", "Beta", "Gamma"}) combo->Items().Add(s);
    combo->SetItemIndex(1);
    combo->SetShowButton2(true);
    form.show();
    combo->Combo().DropDownRequest();
    ASSERT_TRUE(combo->PopupList()->isVisible());
    test::SaveScreenshot(combo->grab().toImage(), QString("combo_box_look%1").arg(mode));
    test::SaveScreenshot(combo->PopupList()->grab().toImage(), QString("combo_box_list_look%1").arg(mode));
    combo->Combo().CloseUp(false);
  }
}

}  // namespace

namespace {

// Runs the edit menu item of that caption once the combo box's context menu shows.
void ChooseFromContextMenu(QWidget* w, const QString& caption) {
  QTimer::singleShot(0, [caption] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* a : menu->actions())
      if (a->text() == caption) a->trigger();
    menu->close();
  });
  QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(w, &e);
}

// A paste replaces the current item's text, whichever way it comes: there is no current item after it.
TEST(ComboBoxWidget, EveryPasteLeavesNoCurrentItem) {
  test::TLookGuard look(1);
  struct {
    const char* how;
    std::function<void(TXPComboBox&)> paste;
  } ways[] = {
      {"the context menu", [](TXPComboBox& c) { ChooseFromContextMenu(&c, "&Paste"); }},
      {"Ctrl+V",
       [](TXPComboBox& c) {
         QKeyEvent v(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, "\x16");
         QApplication::sendEvent(&c, &v);
       }},
      {"Shift+Insert",
       [](TXPComboBox& c) {
         QKeyEvent ins(QEvent::KeyPress, Qt::Key_Insert, Qt::ShiftModifier);
         QApplication::sendEvent(&c, &ins);
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    TXPComboBox combo;
    combo.resize(150, 21);
    combo.Items().Add("Debug");
    combo.Items().Add("Release");
    combo.SetItemIndex(1);
    ASSERT_EQ(combo.Text(), "Release");
    QApplication::clipboard()->setText("Pasted");
    way.paste(combo);
    EXPECT_EQ(combo.ItemIndex(), -1);
    EXPECT_EQ(combo.Text(), "Pasted");
  }
  // a read-only combo box pastes nothing and keeps its item
  TXPComboBox fixed;
  fixed.Items().Add("Debug");
  fixed.SetItemIndex(0);
  fixed.SetReadOnly(true);
  fixed.Model().PasteFromClipboard();
  EXPECT_EQ(fixed.ItemIndex(), 0);
  EXPECT_EQ(fixed.Text(), "Debug");
}

}  // namespace
