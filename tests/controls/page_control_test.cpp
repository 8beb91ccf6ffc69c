/*
 * Tests the tab strip's layout and selection first on a bare TTabControlModel, then through the
 * page control built on tabs, and last in rendered pixels. The model learns tab counts, caption
 * widths and visibility through callbacks, so its tests set those, call Layout() and compare
 * rectangles worked out by hand. The widget tests send Qt events straight to a control and then
 * read the active page, the events raised, the focus, the help calls or the image. Font-dependent
 * positions are read back from the control instead of being written as numbers.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include "classlib/exception.h"
#include "controls/help.h"
#include "controls/server_dialog.h"
#include "controls/tab_control_model.h"
#include "controls/win_xp_page_control.h"
#include "controls/xp_buttons.h"
#include "test_support.h"

using namespace controls;

namespace {

// A model whose captions have fixed widths; text height 13 makes tabs 19 high (21 the current one).
struct TTabs {
  // The callbacks read these two vectors at each call, so a test can hide a tab by changing an
  // entry.
  std::vector<int> widths;
  std::vector<bool> visible;
  TTabControlModel m;
  // Members are initialised in the order they are declared: widths must stay above visible, whose
  // size is taken from it after w has been moved away.
  explicit TTabs(std::vector<int> w, int width = 289) : widths(std::move(w)), visible(widths.size(), true) {
    // The callbacks hold this object's address, so a TTabs must stay where it was built; a copy's
    // model would go on asking the original.
    m.Count = [this] { return static_cast<int>(widths.size()); };
    m.CaptionWidth = [this](int i) { return widths[static_cast<size_t>(i)]; };
    m.IsTabVisible = [this](int i) { return static_cast<bool>(visible[static_cast<size_t>(i)]); };
    m.TextHeight = 13;
    m.TopOverlap = 1;
    m.BottomOverlap = 3;
    m.Width = width;
    m.Height = 193;
    // The rectangles depend on all the fields above, so the layout comes last. A test that changes
    // a field such as Width or TabPosition calls Layout() again before it reads them.
    m.Layout();
  }
};

// A tab is its caption plus 12, but at least 42: 30 + 12 = 42 is the last caption at the minimum,
// and 31 + 12 = 43 the first above it.
TEST(TabModel, TabWidthsFromTheCaption) {
  struct {
    int caption, width;
  } cases[] = {{10, 42}, {29, 42}, {30, 42}, {31, 43}, {50, 62}};
  for (auto c : cases) {
    TTabs t({c.caption});
    EXPECT_EQ(t.m.TabWidth(0), c.width) << c.caption;
  }
  // An image adds its width + 2; a hidden tab has no width.
  TTabs t({20, 20});
  t.m.HasImages = true;
  t.m.ImageWidth = 16;
  // Only tab 0 has an image, so tab 1 shows that HasImages alone does not widen a tab.
  t.m.HasImage = [](int i) { return i == 0; };
  EXPECT_EQ(t.m.TabWidth(0), 20 + 18 + 12);
  EXPECT_EQ(t.m.TabWidth(1), 42);
  t.visible[1] = false;
  EXPECT_EQ(t.m.TabWidth(1), 0);
}

// Tabs follow one another from x = 2: 2 to 54, 54 to 126, 126 to 168. The current one grows by 2
// to the left and 4 to the right, so tab 1 covers 52 to 130 and overlaps its neighbours without
// moving them.
TEST(TabModel, RectanglesOfThreeTabsOnTopAndBelow) {
  TTabs t({40, 60, 20});  // widths 52, 72, 42
  t.m.SetCurrentTab(1);
  EXPECT_EQ(t.m.StripHeight(), 21);
  EXPECT_EQ(t.m.StripRect(), (TRect{0, 0, 289, 21}));
  // The page starts TopOverlap (1) above the strip's end, 21 - 1 = 20, so the current tab runs
  // into its border. The client area lies 4 inside the page on each side.
  EXPECT_EQ(t.m.PageRect(), (TRect{0, 20, 289, 193}));
  EXPECT_EQ(t.m.ClientRect(), (TRect{4, 24, 285, 189}));
  EXPECT_EQ(t.m.TabRect(0), (TRect{2, 2, 54, 20}));
  EXPECT_EQ(t.m.TabRect(1), (TRect{52, 0, 130, 21}));
  EXPECT_EQ(t.m.TabRect(2), (TRect{126, 2, 168, 20}));

  t.m.TabPosition = tpBottom;
  t.m.Layout();
  EXPECT_EQ(t.m.StripRect(), (TRect{0, 171, 289, 193}));
  // Below, the page reaches BottomOverlap (3) into the strip: 171 + 3 = 174.
  EXPECT_EQ(t.m.PageRect(), (TRect{0, 0, 289, 174}));
  EXPECT_EQ(t.m.TabRect(0), (TRect{2, 174, 54, 191}));
  EXPECT_EQ(t.m.TabRect(1), (TRect{52, 171, 130, 193}));
}

TEST(TabModel, NoTabs) {
  TTabs t({});
  EXPECT_EQ(t.m.StripHeight(), 2);
  EXPECT_EQ(t.m.CurrentTab(), -1);
  EXPECT_EQ(t.m.VisibleTabIndex(), -1);
  EXPECT_FALSE(t.m.UpDownVisible());
}

// The up-down appears when the last tab ends beyond the width less 6. At 268 the limit is 262,
// which the tabs just meet; at 267 it is 261, one too few.
TEST(TabModel, UpDownShowsPastWidthLessSix) {
  // Five tabs of 52 with the first current: the last one ends at 5 * 52 + 2 = 262.
  struct {
    int width;
    bool shown;
  } cases[] = {{268, false}, {267, true}};
  for (auto c : cases) {
    TTabs t({40, 40, 40, 40, 40}, c.width);
    t.m.SetCurrentTab(0);
    t.m.Layout();
    EXPECT_EQ(t.m.UpDownVisible(), c.shown) << c.width;
  }
  TTabs t({40, 40, 40, 40, 40, 40}, 200);
  t.m.SetCurrentTab(0);
  t.m.Layout();
  ASSERT_TRUE(t.m.UpDownVisible());
  EXPECT_EQ(t.m.UpDownRect(), (TRect{200 - 34, 1, 200, 18}));  // 17 high, twice as wide
  // Forward stops where the last tab fits left of the up-down (166): at the fourth tab.
  for (int i = 0; i < 10; ++i) t.m.ScrollForward();
  // With tab 2 first the last tab would end at 2 + 4 * 52 = 210, past 166; with tab 3 first it
  // ends at 2 + 3 * 52 = 158. The remaining calls of the ten change nothing.
  EXPECT_EQ(t.m.FirstVisibleTab(), 3);
  // A tab scrolled off to the left has an empty rectangle, not one with negative coordinates.
  EXPECT_TRUE(t.m.TabRect(0).IsEmpty());
  t.m.ScrollBack();
  EXPECT_EQ(t.m.FirstVisibleTab(), 2);
  // Widened until everything fits: the up-down goes and the tabs scroll back to the first.
  t.m.Width = 400;
  t.m.Layout();
  EXPECT_FALSE(t.m.UpDownVisible());
  EXPECT_EQ(t.m.FirstVisibleTab(), 0);
}

TEST(TabModel, TheCurrentTabIsScrolledIntoView) {
  TTabs t({40, 40, 40, 40, 40, 40}, 200);
  t.m.SetCurrentTab(5);  // ends at 260 + 58 = 318 from the first: three tabs must scroll away
  // Each tab scrolled away takes off 52: after two the current tab still ends at 214, past the
  // up-down at 166, and after three at 162.
  EXPECT_EQ(t.m.FirstVisibleTab(), 3);
  EXPECT_EQ(t.m.TabRect(5), (TRect{104, 0, 162, 21}));
  t.m.SetCurrentTab(1);  // before the first visible one: it becomes the first
  EXPECT_EQ(t.m.FirstVisibleTab(), 1);
}

TEST(TabModel, HitTestAndTheLeftmostColumn) {
  TTabs t({40, 40, 40, 40, 40, 40}, 200);
  t.m.SetCurrentTab(1);
  EXPECT_EQ(t.m.TabAt({10, 10}), 0);
  EXPECT_EQ(t.m.TabAt({60, 1}), 1);   // only the current tab reaches the strip's top rows
  EXPECT_EQ(t.m.TabAt({10, 1}), -1);
  EXPECT_EQ(t.m.TabAt({10, 30}), -1);  // the pane
  // x = 0 with nothing scrolled away selects nothing (it used to empty the control).
  EXPECT_EQ(t.m.TabAt({0, 10}), -1);
  EXPECT_FALSE(t.m.MouseDown({0, 10}));
  EXPECT_EQ(t.m.CurrentTab(), 1);
  // Scrolled: x = 0 is the tab before the first visible one.
  t.m.ScrollForward();
  // Two steps leave tabs 0 and 1 off to the left, so the answer 1 below shows that the column
  // gives the nearest hidden tab and not the first one.
  t.m.ScrollForward();
  ASSERT_EQ(t.m.FirstVisibleTab(), 2);
  EXPECT_EQ(t.m.TabAt({0, 10}), 1);
}

TEST(TabModel, HiddenTabsAndTheVisibleTabNumber) {
  TTabs t({40, 40, 40});
  t.visible[1] = false;
  // The visible tab number counts only shown tabs: with tab 1 hidden, number 1 is tab 2.
  // CurrentTab() keeps counting all of them.
  t.m.SetVisibleTabIndex(1);
  EXPECT_EQ(t.m.CurrentTab(), 2);
  t.m.SetCurrentTab(0);
  EXPECT_TRUE(t.m.ArrowKey(vkRight));
  EXPECT_EQ(t.m.CurrentTab(), 2);
  EXPECT_FALSE(t.m.ArrowKey(vkRight));  // the last visible tab: Right does not wrap
  EXPECT_TRUE(t.m.ArrowKey(vkLeft));
  EXPECT_EQ(t.m.CurrentTab(), 0);
  EXPECT_FALSE(t.m.ArrowKey(vkLeft));
  // Next-tab search wraps, skipping hidden tabs.
  EXPECT_EQ(t.m.NextTab(false), 2);
  EXPECT_EQ(t.m.NextTab(true), 2);
}

TEST(TabModel, OnChangingFalseKeepsTheTab) {
  TTabs t({40, 40, 40});
  // The middle tab has a neighbour on both sides, so each of the four attempts below has somewhere
  // to go and must ask. The handlers are set afterwards, which keeps this call out of the counts.
  t.m.SetCurrentTab(1);
  int changes = 0, asked = 0;
  t.m.Change = [&] { ++changes; };
  t.m.CanChange = [&] {
    ++asked;
    return false;
  };
  t.m.ArrowKey(vkRight);
  t.m.ArrowKey(vkLeft);
  t.m.SelectNextTab(true);
  t.m.MouseDown(TPoint{10, 10});
  EXPECT_EQ(t.m.CurrentTab(), 1);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(asked, 4);  // once per attempt
}

TEST(TabModel, IndexAssignedWhileLoadingAppliesWithoutEvents) {
  TTabs t({40, 40, 40});
  t.m.Loading = true;
  int events = 0;
  t.m.Change = [&] { ++events; };
  t.m.CanChange = [&] {
    ++events;
    return true;
  };
  t.m.SetCurrentTab(2);
  t.m.SetCurrentTab(1);  // only the first assignment is remembered
  // While loading, the assignment is only stored; Loaded() makes it current without asking or
  // reporting.
  EXPECT_EQ(t.m.CurrentTab(), -1);
  t.m.Loaded();
  EXPECT_EQ(t.m.CurrentTab(), 2);
  EXPECT_EQ(events, 0);
  t.m.SetCurrentTab(0);
  // One ordinary change raises two events: the question and the report.
  EXPECT_EQ(events, 2);
}

// ---- the page control ----

struct TPages {
  // Declared before the control so that the look is set before pc is built and put back only after
  // pc is gone.
  test::TLookGuard look{1};
  TWinXPPageControl pc;
  TWinXPTabSheet *a, *b, *c;
  TPages() {
    a = pc.AddPage("&Alpha");
    b = pc.AddPage("&Beta");
    c = pc.AddPage("&Gamma");
  }
  // Reads the captions from the control in page order, so a test can check both the order and the
  // names after pages move.
  std::vector<std::string> Captions() {
    std::vector<std::string> r;
    for (int i = 0; i < pc.PageCount(); ++i) r.push_back(pc.GetPage(i)->Caption().toStdString());
    return r;
  }
};

void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
  QKeyEvent e(QEvent::KeyPress, key, mods, text);
  // sendEvent delivers before it returns and leaves the event with the caller, so a local event is
  // enough and the result can be checked on the next line.
  QApplication::sendEvent(w, &e);
}

// Sends the press alone, with no release: the tab must change on the press.
void Click(QWidget* w, QPoint p) {
  QMouseEvent e(QEvent::MouseButtonPress, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton, Qt::LeftButton,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

QPoint Centre(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

TEST(PageControl, EmptyControl) {
  test::TLookGuard look(0);
  TWinXPPageControl pc;
  EXPECT_EQ(pc.Model().StripHeight(), 2);
  EXPECT_EQ(pc.CurrentTab(), -1);
  EXPECT_EQ(pc.TabIndex(), -1);
  EXPECT_EQ(pc.ActivePage(), nullptr);
  EXPECT_EQ(pc.width(), 289);
  EXPECT_EQ(pc.height(), 193);
}

TEST(PageControl, PagesTabsAndTheActivePage) {
  TPages p;
  EXPECT_EQ(p.pc.ActivePage(), p.a);  // the first page's tab was selected when it was shown
  // The control itself is not shown here, so isVisible() would be false for every page;
  // isVisibleTo() asks whether the page would appear once its parent does.
  EXPECT_TRUE(p.a->isVisibleTo(&p.pc));
  EXPECT_EQ(p.pc.Tabs().Count(), 3);
  EXPECT_EQ(p.pc.Tabs().Get(1), "&Beta");
  p.pc.SetActivePage(p.c);
  EXPECT_EQ(p.pc.TabIndex(), 2);
  EXPECT_FALSE(p.a->isVisibleTo(&p.pc));
  EXPECT_TRUE(p.c->isVisibleTo(&p.pc));
  // Page A is hidden by now and still has the client area's geometry.
  EXPECT_EQ(p.a->geometry(), ToQRect(p.pc.Model().ClientRect()));
  // A page of another control is ignored.
  TWinXPPageControl other;
  TWinXPTabSheet* foreign = other.AddPage("x");
  p.pc.SetActivePage(foreign);
  EXPECT_EQ(p.pc.ActivePage(), p.c);
  p.pc.SetActivePage(nullptr);
  EXPECT_EQ(p.pc.ActivePage(), nullptr);
  EXPECT_EQ(p.pc.TabIndex(), -1);
}

TEST(PageControl, HiddenTabsSkipTheirPages) {
  TPages p;
  p.b->SetTabVisible(false);
  // The tab index counts visible tabs only, so 1 means the third page while the second is hidden.
  p.pc.SetTabIndex(1);
  EXPECT_EQ(p.pc.ActivePage(), p.c);
  p.pc.SetActivePage(p.a);
  Key(&p.pc, Qt::Key_Right);
  EXPECT_EQ(p.pc.ActivePage(), p.c);
}

TEST(PageControl, HidingTheCurrentTabMovesOn) {
  {
    TPages p;
    p.pc.SetActivePage(p.b);
    p.b->SetTabVisible(false);  // the next visible tab
    EXPECT_EQ(p.pc.ActivePage(), p.c);
    EXPECT_EQ(p.pc.CurrentTab(), 2);
  }
  {
    TPages p;
    p.pc.SetActivePage(p.c);
    p.c->SetTabVisible(false);  // none after it: the last visible one
    EXPECT_EQ(p.pc.ActivePage(), p.b);
  }
  {
    TPages p;
    p.pc.SetActivePage(p.b);
    // After this p.b points to a deleted page and must not be used. Gamma moves from index 2 to 1,
    // and the current tab stays at 1.
    delete p.b;  // removed: the page that then stands at its index
    EXPECT_EQ(p.pc.ActivePage(), p.c);
    EXPECT_EQ(p.pc.PageCount(), 2);
    EXPECT_EQ(p.pc.CurrentTab(), 1);
  }
}

TEST(PageControl, MovingAndEditingPagesThroughTheTabStrings) {
  TPages p;
  // Moving a page keeps it active, so the current tab number has to follow it from 0 to 2.
  p.a->SetPageIndex(2);
  EXPECT_EQ(p.Captions(), (std::vector<std::string>{"&Beta", "&Gamma", "&Alpha"}));
  EXPECT_EQ(p.pc.ActivePage(), p.a);
  EXPECT_EQ(p.pc.CurrentTab(), 2);
  p.pc.Tabs().Put(0, "B2");
  EXPECT_EQ(p.b->Caption(), "B2");
  // Inserting a string makes a page. It lands before the active one, which moves from 2 to 3 and
  // stays active.
  p.pc.Tabs().Insert(1, "New");
  EXPECT_EQ(p.Captions(), (std::vector<std::string>{"B2", "New", "&Gamma", "&Alpha"}));
  EXPECT_EQ(p.pc.ActivePage(), p.a);
  // Swapping strings swaps whole pages: the active Alpha goes from 3 to 0 and the current tab goes
  // with it.
  p.pc.Tabs().Exchange(0, 3);
  EXPECT_EQ(p.Captions(), (std::vector<std::string>{"&Alpha", "New", "&Gamma", "B2"}));
  EXPECT_EQ(p.pc.CurrentTab(), 0);
  p.pc.Tabs().Delete(1);
  EXPECT_EQ(p.pc.PageCount(), 3);
  p.pc.Tabs().Clear();
  EXPECT_EQ(p.pc.PageCount(), 0);
  EXPECT_EQ(p.pc.ActivePage(), nullptr);
}

TEST(PageControl, OnChangingFalseKeepsThePage) {
  TPages p;
  p.pc.show();
  // Set before the handlers, so it is not counted; the middle page gives Left and Right a
  // neighbour each.
  p.pc.SetActivePage(p.b);
  int changes = 0;
  p.pc.OnChange = [&](QObject*) { ++changes; };
  p.pc.OnChanging = [](QObject*, bool& allow) { allow = false; };
  Click(&p.pc, Centre(p.pc.TabRect(0)));
  Key(&p.pc, Qt::Key_Left);
  Key(&p.pc, Qt::Key_Right);
  Key(&p.pc, Qt::Key_Tab, Qt::ControlModifier);
  Key(&p.pc, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  Key(&p.pc, Qt::Key_G, Qt::AltModifier, "g");
  EXPECT_EQ(p.pc.ActivePage(), p.b);
  EXPECT_EQ(changes, 0);
  // Allowed, each way changes the page once.
  p.pc.OnChanging = nullptr;
  Click(&p.pc, Centre(p.pc.TabRect(0)));
  EXPECT_EQ(p.pc.ActivePage(), p.a);
  Key(&p.pc, Qt::Key_Right);
  EXPECT_EQ(p.pc.ActivePage(), p.b);
  Key(&p.pc, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(p.pc.ActivePage(), p.c);
  Key(&p.pc, Qt::Key_Tab, Qt::ControlModifier);  // wraps
  EXPECT_EQ(p.pc.ActivePage(), p.a);
  Key(&p.pc, Qt::Key_G, Qt::AltModifier, "g");
  EXPECT_EQ(p.pc.ActivePage(), p.c);
  // Click, Right, two Ctrl+Tabs and Alt+G make five changes; the refused attempts before them
  // added none.
  EXPECT_EQ(changes, 5);
  // A disabled page's accelerator does nothing.
  p.b->setEnabled(false);
  // The accelerator is matched without regard to case, as 'a' finds "&Alpha" in the next test, so
  // it is the disabled page that makes this false.
  EXPECT_FALSE(p.pc.HandleAccelerator('b'));
  EXPECT_EQ(p.pc.ActivePage(), p.c);
}

TEST(PageControl, KeysFromTheFormAndFromChildren) {
  test::TLookGuard look(1);
  TForm form;
  auto* pc = new TWinXPPageControl(&form);
  TWinXPTabSheet* a = pc->AddPage("&Alpha");
  TWinXPTabSheet* b = pc->AddPage("&Beta");
  auto* check = new TXPCheckBox(a);
  // A page control made on a form counts as loading until the form's Loaded(), which then
  // activates the first page.
  form.Loaded();
  form.show();
  // Ctrl+Tab at a control on the page reaches the page control.
  Key(check, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(pc->ActivePage(), b);
  // An accelerator typed anywhere on the form.
  EXPECT_TRUE(form.DialogChar('a'));
  EXPECT_EQ(pc->ActivePage(), a);
  EXPECT_FALSE(form.DialogChar('z'));
}

TEST(PageControl, TheFocusFollowsToTheNewPage) {
  test::TLookGuard look(1);
  TForm form;
  auto* pc = new TWinXPPageControl(&form);
  TWinXPTabSheet* a = pc->AddPage("A");
  TWinXPTabSheet* b = pc->AddPage("B");
  auto* onA = new TXPCheckBox(a);
  auto* onB = new TXPCheckBox(b);
  form.Loaded();
  form.show();
  // Focus belongs to the active window, so the form is activated before setFocus() can show in
  // focusWidget().
  QApplication::setActiveWindow(&form);
  onA->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), onA);
  // The focus was inside the page that goes away, so it moves to the first control of the new
  // page.
  pc->SetActivePage(b);
  EXPECT_EQ(QApplication::focusWidget(), onB);
  // A click on a tab focuses the page control, or with PassFocusOnChange the page's first control.
  Click(pc, Centre(pc->TabRect(0)));
  EXPECT_EQ(pc->ActivePage(), a);
  EXPECT_EQ(QApplication::focusWidget(), pc);
  pc->PassFocusOnChange = true;
  Click(pc, Centre(pc->TabRect(1)));
  EXPECT_EQ(QApplication::focusWidget(), onB);
}

TEST(PageControl, ActivePageSetWhileLoadingAppliesWithoutEvents) {
  test::TLookGuard look(1);
  TForm form;
  auto* pc = new TWinXPPageControl(&form);
  EXPECT_TRUE(pc->Loading());
  int events = 0;
  pc->OnChange = [&](QObject*) { ++events; };
  pc->OnChanging = [&](QObject*, bool&) { ++events; };
  pc->AddPage("A");
  TWinXPTabSheet* b = pc->AddPage("B");
  pc->SetActivePage(b);
  pc->SetActivePage(nullptr);  // nil is ignored while loading
  form.Loaded();
  EXPECT_FALSE(pc->Loading());
  EXPECT_EQ(pc->ActivePage(), b);
  EXPECT_EQ(pc->CurrentTab(), 1);
  EXPECT_EQ(events, 0);
  // Nothing assigned: the first page after loading.
  TForm form2;
  auto* pc2 = new TWinXPPageControl(&form2);
  TWinXPTabSheet* first = pc2->AddPage("A");
  pc2->AddPage("B");
  form2.Loaded();
  EXPECT_EQ(pc2->ActivePage(), first);
}

TEST(PageControl, InsertionRules) {
  TPages p;
  auto* label = new QLabel;
  try {
    p.pc.InsertControl(label);
    FAIL() << "no exception";
  } catch (const classlib::EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), "QLabel can't be inserted into TWinXPPageControl.");
  }
  // A refused control stays with the caller, who has to delete it.
  delete label;
  TWinXPTabSheet sheet;
  QWidget plain;
  try {
    sheet.SetParentControl(&plain);
    FAIL() << "no exception";
  } catch (const classlib::EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), "TWinXPTabSheet can be inserted only in TWinXPPageControl.");
  }
  // The braces matter: with parentheses this statement would declare a reference named plain
  // instead of building a sheet.
  EXPECT_THROW(TWinXPTabSheet{&plain}, classlib::EInvalidOperation);
  auto* moved = new TWinXPTabSheet;
  p.pc.InsertControl(moved);
  EXPECT_EQ(moved->PageControl(), &p.pc);
  EXPECT_EQ(moved->PageIndex(), 3);
  EXPECT_EQ(moved->parentWidget(), &p.pc);
  // Made on the page control, a sheet joins it at the end.
  auto* made = new TWinXPTabSheet(&p.pc);
  EXPECT_EQ(made->PageIndex(), 4);
  EXPECT_EQ(p.pc.PageCount(), 5);
}

TEST(PageControl, ShowAndHideEventsOfSheets) {
  TPages p;
  p.pc.show();
  std::vector<std::string> log;
  p.a->OnHide = [&](QObject*) { log.push_back("hide A"); };
  p.b->OnShow = [&](QObject*) { log.push_back("show B"); };
  p.pc.SetActivePage(p.b);
  // The new sheet is shown before the old one is hidden, and the events come in that order.
  EXPECT_EQ(log, (std::vector<std::string>{"show B", "hide A"}));
}

// ---- help ----

class THelpForm : public TFormWithHelp {
 public:
  std::map<std::string, int> Topics;
  // The file and topic are filled in for every control; the return value 0 is what tells that the
  // control has no topic of its own, so that the search goes on to its parents.
  int GetHelpTopic(QWidget* control, std::string& topic, std::string& file) override {
    file = "/help/mod.chm";
    topic = "Dlg_" + control->objectName().toStdString();
    auto it = Topics.find(control->objectName().toStdString());
    return it == Topics.end() ? 0 : it->second;
  }
};

class THelpSinkLog : public THelpSink {
 public:
  std::vector<std::string> Calls;
  void SendProcessMessage(const std::string& process, const std::string& parameters) override {
    if (process == "Promptwell:ShowDynamicHelp") Calls.push_back(parameters);
  }
  bool IntegratedHelpSystem() override { return false; }
  // A popup is logged as well, so an unexpected one would break the comparison of Calls.
  void WinHelpPopup(const std::string&, int context, int, int) override { Calls.push_back("popup " + std::to_string(context)); }
};

TEST(PageControl, HelpStandsForTheActivePage) {
  THelpSinkLog sink;
  SetHelpSink(&sink);
  THelpForm form;
  form.setObjectName("Form");
  form.Topics = {{"Form", 10}, {"PageB", 20}};
  auto* pc = new TWinXPPageControl(&form);
  pc->setObjectName("Pages");
  TWinXPTabSheet* a = pc->AddPage("A");
  a->setObjectName("PageA");
  TWinXPTabSheet* b = pc->AddPage("B");
  b->setObjectName("PageB");
  auto* button = new TXPBitBtn(a);
  button->setObjectName("Button");
  form.Loaded();
  pc->SetActivePage(b);
  form.ShowControlHelp(pc);  // the page control stands for its active page
  pc->SetActivePage(a);
  form.ShowControlHelp(button);  // a sheet without a topic: the form's
  pc->SetActivePage(nullptr);
  form.ShowControlHelp(pc);  // no active page: the form's
  // The sink is a local, so it is taken out before it goes out of scope.
  SetHelpSink(nullptr);
  EXPECT_EQ(sink.Calls, (std::vector<std::string>{"ForceUpdate=True|Address=/help/mod.chm::/Dlg_PageB.htm",
                                                  "ForceUpdate=True|Address=/help/mod.chm::/Dlg_Form.htm",
                                                  "ForceUpdate=True|Address=/help/mod.chm::/Dlg_Form.htm"}));
}

}  // namespace

namespace {

// Sets the alpha to opaque so that a pixel compares equal to a qRgb() value; only red, green and
// blue are tested.
QRgb Px(const QImage& img, int x, int y) { return img.pixel(x, y) | 0xFF000000u; }

TEST(PageControlPainting, ClassicTabCorners) {
  TPages p;
  test::TLookGuard look(0);
  // The pages were made under look 1, so the layout is computed again for look 0 before the
  // rectangles are read.
  p.pc.RecalcLayout();
  ASSERT_EQ(p.pc.CurrentTab(), 0);
  const TRect r = p.pc.TabRect(0);
  // The probes below use fixed columns 0 and 1, which are the tab's corner only if it starts at 0.
  ASSERT_EQ(r.Left, 0);
  QImage img = p.pc.RenderToImage();
  // The corners away from the pane: outer pixels in the face colour, the inner one highlight (left) or
  // dark shadow (right).
  const QRgb face = ColorToPixel(rtl::clBtnFace);
  EXPECT_EQ(Px(img, 0, 0), face);
  EXPECT_EQ(Px(img, 1, 0), face);
  EXPECT_EQ(Px(img, 0, 1), face);
  EXPECT_EQ(Px(img, 1, 1), ColorToPixel(rtl::clBtnHighlight));
  // Right and Bottom lie just outside a rectangle, so the last column is Right - 1.
  EXPECT_EQ(Px(img, r.Right - 1, 0), face);
  EXPECT_EQ(Px(img, r.Right - 2, 0), face);
  EXPECT_EQ(Px(img, r.Right - 1, 1), face);
  EXPECT_EQ(Px(img, r.Right - 2, 1), ColorToPixel(rtl::cl3DDkShadow));
  EXPECT_EQ(Px(img, 0, 5), ColorToPixel(rtl::clBtnHighlight));  // the soft raised edge on the left
}

TEST(PageControlPainting, EmulatedSkinAndTabsBelowMirrored) {
  TPages p;
  const QRgb border = qRgb(145, 155, 156), accent = qRgb(230, 151, 0);
  p.pc.Model().SetHotTab(2);
  QImage img = p.pc.RenderToImage();
  const TRect page = p.pc.Model().PageRect();
  EXPECT_EQ(Px(img, 0, page.Top), border);
  EXPECT_EQ(Px(img, page.Right - 2, page.Top + 10), qRgb(208, 206, 191));
  const TRect current = p.pc.TabRect(0), normal = p.pc.TabRect(1), hot = p.pc.TabRect(2);
  // Eight pixels in from the left keeps the probe on the straight part of the edge, clear of the
  // corner. The current and the hot tab carry the accent there, a normal one the border colour.
  EXPECT_EQ(Px(img, current.Left + 8, current.Top), accent);
  EXPECT_EQ(Px(img, normal.Left + 8, normal.Top), border);
  EXPECT_EQ(Px(img, hot.Left + 8, hot.Top), accent);

  p.pc.SetTabPosition(tpBottom);
  img = p.pc.RenderToImage();
  const TRect below = p.pc.TabRect(0), normalBelow = p.pc.TabRect(1);
  EXPECT_EQ(below.Bottom, p.pc.height());
  // With the tabs below, the outer edge is the bottom one, so the accent is looked for in the last
  // row.
  EXPECT_EQ(Px(img, below.Left + 8, below.Bottom - 1), accent);
  EXPECT_EQ(Px(img, normalBelow.Left + 8, normalBelow.Bottom - 1), border);
}

TEST(PageControlPainting, TabsStayOffTheUpDown) {
  TPages p;
  // By the model's minimum width of 42, eight tabs end at 2 + 8 * 42 = 338 or later, past 289 - 6
  // = 283, so the up-down appears whatever the font.
  for (const char* caption : {"Fourth", "Fifth", "Sixth", "Seventh", "Eighth"}) p.pc.AddPage(caption);
  ASSERT_TRUE(p.pc.Model().UpDownVisible());
  ASSERT_TRUE(p.pc.UpDown()->isVisibleTo(&p.pc));
  const TRect ud = p.pc.Model().UpDownRect();
  EXPECT_EQ(p.pc.UpDown()->geometry(), ToQRect(ud));
  QImage img = p.pc.RenderToImage();
  const QRgb border = qRgb(145, 155, 156);
  // Row 2 holds the top edge of the tabs that are not current, so a tab drawn under the up-down
  // would show its border colour here.
  for (int x = ud.Left; x < ud.Right; ++x) EXPECT_NE(Px(img, x, 2), border) << x;
  // The up-down scrolls the tabs.
  p.pc.UpDown()->OnDownClick();
  EXPECT_EQ(p.pc.Model().FirstVisibleTab(), 1);
  p.pc.UpDown()->OnUpClick();
  EXPECT_EQ(p.pc.Model().FirstVisibleTab(), 0);
}

TEST(TabControl, TabStringsRecomputeTheTabs) {
  test::TLookGuard look(1);
  TWinXPCustomTabControl tabs;
  int changes = 0;
  tabs.OnChange = [&](QObject*) { ++changes; };
  tabs.Tabs().Add("One");
  EXPECT_EQ(tabs.CurrentTab(), 0);
  tabs.Tabs().Add("Two");
  EXPECT_GT(tabs.TabRect(1).Left, tabs.TabRect(0).Left);
  Key(&tabs, Qt::Key_Right);
  EXPECT_EQ(tabs.CurrentTab(), 1);
  // Adding "One" selected it and counted once, "Two" left the selection alone, and the Right key
  // counted the second time.
  EXPECT_EQ(changes, 2);
  // Only its own up-down goes on a plain tab control; even a tab sheet does not.
  TWinXPTabSheet sheet;
  EXPECT_THROW(tabs.InsertControl(&sheet), classlib::EInvalidOperation);
}

}  // namespace
