/*
 * Tests the buttons in two layers. The first half drives the models behind them, which need no
 * window: the test plays the part of the widget by reporting mouse, key, focus and timer events
 * and reads the resulting state. The second half uses real widgets and forms, checks how Enter,
 * Escape and modal results travel between form and button, and compares single pixels of rendered
 * images. Tests that check such pixels choose a look first, or pass it to the painter, because
 * colours and frames depend on it.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QApplication>
#include <QTimer>

#include "controls/button_model.h"
#include "controls/form.h"
#include "controls/skins.h"
#include "controls/xp_buttons.h"
#include "test_support.h"

using namespace controls;

namespace {

TEST(BitBtnModel, KindsTable) {
  struct Case {
    TBitBtnKind kind;
    const char* caption;
    int modalResult;
    bool def, cancel;
    const char* glyph;
  } cases[] = {
      {bkOK, "OK", 1, true, false, "BBOK"},          {bkCancel, "Cancel", 2, false, true, "BBCANCEL"},
      {bkHelp, "&Help", 0, false, false, "BBHELP"},  {bkYes, "&Yes", 6, true, false, "BBYES"},
      {bkNo, "&No", 7, false, true, "BBNO"},         {bkClose, "&Close", 0, false, false, "BBCLOSE"},
      {bkAbort, "Abort", 3, false, false, "BBABORT"}, {bkRetry, "&Retry", 4, false, false, "BBRETRY"},
      {bkIgnore, "&Ignore", 5, false, false, "BBIGNORE"}, {bkAll, "&All", 8, false, false, "BBALL"},
  };
  for (const Case& c : cases) {
    TBitBtnModel m;
    std::string loaded;
    // Stands in for the widget's glyph loading: it notes the name asked for and reports a 32 x 16
    // glyph, which is where the two cells expected below come from.
    m.LoadKindGlyph = [&](const std::string& g) {
      loaded = g;
      m.GlyphChanged(32, 16);
    };
    m.SetKind(c.kind);
    EXPECT_EQ(m.Caption, c.caption);
    EXPECT_EQ(m.ModalResult, c.modalResult) << c.caption;
    EXPECT_EQ(m.Default, c.def) << c.caption;
    EXPECT_EQ(m.Cancel, c.cancel) << c.caption;
    EXPECT_EQ(loaded, c.glyph);
    EXPECT_EQ(m.NumGlyphs, 2);
    // The loader called GlyphChanged during SetKind, and that must not turn the kind into a custom
    // one; the next test covers a glyph change from outside.
    EXPECT_EQ(m.Kind(), c.kind) << c.caption;
  }
}

TEST(BitBtnModel, KindReadsCustomOnceItsValuesChange) {
  TBitBtnModel m;
  m.SetKind(bkOK);
  // Kind() compares the current values with those of the kind that was set, so a result of 0
  // instead of 1 is enough to read as custom.
  m.ModalResult = 0;
  EXPECT_EQ(m.Kind(), bkCustom);
  TBitBtnModel g;
  g.SetKind(bkCancel);
  g.GlyphChanged(48, 16);  // a new glyph
  // The cell count is width divided by height: 48 / 16 = 3.
  EXPECT_EQ(g.NumGlyphs, 3);
  EXPECT_EQ(g.Kind(), bkCustom);
  TBitBtnModel loading;
  // While loading, a caption already present wins over the kind's own; an empty one is still
  // filled in.
  loading.Loading = true;
  loading.Caption = "Stored";
  loading.SetKind(bkOK);
  EXPECT_EQ(loading.Caption, "Stored");
  loading.Caption.clear();
  loading.SetKind(bkNo);
  EXPECT_EQ(loading.Caption, "&No");
}

TEST(BitBtnModel, GlyphCellsAndMargin) {
  TBitBtnModel m;
  m.GlyphChanged(32, 16);
  EXPECT_EQ(m.NumGlyphs, 2);
  // Cell 0 is the normal picture, 1 the disabled and 2 the pressed one. A glyph with too few cells
  // falls back to cell 0 for the pressed state.
  EXPECT_EQ(m.GlyphCell(true, false), 0);
  EXPECT_EQ(m.GlyphCell(true, true), 0);  // only two cells: no pressed one
  EXPECT_EQ(m.GlyphCell(false, false), 1);
  m.GlyphChanged(64, 16);
  EXPECT_EQ(m.GlyphCell(true, true), 2);
  m.GlyphChanged(30, 16);  // not a multiple: the count stays
  EXPECT_EQ(m.NumGlyphs, 4);
  // -2 is refused and the margin keeps its initial -1.
  EXPECT_FALSE(m.SetMargin(-2));
  EXPECT_EQ(m.Margin(), -1);
  EXPECT_TRUE(m.SetMargin(3));
}

TEST(PressModel, MouseAndSpace) {
  TButtonPressModel p;
  p.PressMouse();
  // Leaving the button lifts it but does not end the press, so coming back pushes it down again.
  // The release reports a click just when it happens over the button.
  p.MoveMouse(false);
  EXPECT_FALSE(p.Down);
  p.MoveMouse(true);
  EXPECT_TRUE(p.Down);
  EXPECT_TRUE(p.ReleaseMouse(true));
  p.PressMouse();
  EXPECT_FALSE(p.ReleaseMouse(false));  // released elsewhere: no click
  p.KeyDown(vkSpace);
  EXPECT_TRUE(p.Down);
  EXPECT_TRUE(p.Busy());
  EXPECT_TRUE(p.KeyUp(vkSpace));
  // Enter is no press key here; it reaches a button as a dialog key, as the next test shows.
  p.KeyDown(vkReturn);
  EXPECT_FALSE(p.Down);
  EXPECT_FALSE(p.KeyUp(vkReturn));
}

TEST(PushButtonModel, DefaultFollowsTheFocus) {
  TPushButtonModel ok, other;
  ok.Default = true;
  // The first argument says whether this button has the focus, the second whether another push
  // button has it. With neither, the default button is the active one.
  ok.FocusChanged(false, false);
  EXPECT_TRUE(ok.Active);
  ok.FocusChanged(false, true);  // another push button got the focus
  EXPECT_FALSE(ok.Active);
  other.FocusChanged(true, false);
  EXPECT_TRUE(other.Active);
  // Return belongs to the active button, default or not, and Escape to a button with Cancel set.
  EXPECT_TRUE(other.WantsDialogKey(vkReturn, true));
  EXPECT_FALSE(other.WantsDialogKey(vkReturn, false));
  EXPECT_FALSE(other.WantsDialogKey(vkEscape, true));
  other.Cancel = true;
  EXPECT_TRUE(other.WantsDialogKey(vkEscape, true));
  // The same arguments give 2 for the inactive button and 6 for the active one.
  EXPECT_EQ(ok.DrawState(true, false, false), 2);
  EXPECT_EQ(other.DrawState(true, false, false), 6);
  EXPECT_EQ(other.DrawState(true, false, true), 3);
  EXPECT_EQ(other.DrawState(true, true, true), 4);
  EXPECT_EQ(other.DrawState(false, true, true), 5);
}

TEST(CheckBoxModel, TogglingAndProgrammaticChanges) {
  TCheckBoxModel m;
  int clicks = 0;
  m.OnClick = [&] { ++clicks; };
  m.AllowGrayed = true;
  // From unchecked, a click goes to grayed first, then checked, then back to unchecked.
  const TCheckBoxState cycle[] = {cbGrayed, cbChecked, cbUnchecked, cbGrayed};
  for (TCheckBoxState want : cycle) {
    m.Click();
    EXPECT_EQ(m.State(), want);
  }
  EXPECT_EQ(clicks, 4);
  m.AllowGrayed = false;
  m.SetState(cbUnchecked, false);
  // Zeroed after SetState, so that a click reported for that change does not count below.
  clicks = 0;
  m.SetChecked(true, false);  // reported once, not toggled back
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(m.Checked());
  m.SetChecked(true, false);  // unchanged: nothing
  EXPECT_EQ(clicks, 1);
  m.SetChecked(false, true);  // busy: stored without a click
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(m.DrawState(true, false, false), 15);
  EXPECT_EQ(m.DrawState(true, false, true), 16);
  m.SetState(cbChecked, true);
  EXPECT_EQ(m.DrawState(true, true, true), 21);
  m.SetState(cbGrayed, true);
  EXPECT_EQ(m.DrawState(false, false, false), 26);
  EXPECT_TRUE(m.IsValueModified());
  // Saving makes the current state the one that later changes are measured against.
  m.SaveValue();
  EXPECT_FALSE(m.IsValueModified());
}

// The handlers capture this, so a fixture must stay where it was built and not be copied.
struct UpDownFixture {
  TUpDownModel m;
  int ups = 0, downs = 0;
  UpDownFixture() {
    m.OnUpClick = [this] { ++ups; };
    m.OnDownClick = [this] { ++downs; };
  }
};

TEST(UpDownModel, ShortClickFiresOnceOnRelease) {
  UpDownFixture f;
  EXPECT_EQ(f.m.FirstButton(), (TRect{0, 0, 16, 16}));
  EXPECT_EQ(f.m.SecondButton(), (TRect{16, 0, 32, 16}));
  // x = 20 falls into the second button, which spans 16 to 31. The press alone reports nothing;
  // the click comes with the release.
  f.m.MouseDown({20, 5});
  EXPECT_EQ(f.downs, 0);
  EXPECT_TRUE(f.m.Pressed(false));
  f.m.MouseUp({20, 5});
  EXPECT_EQ(f.downs, 1);
  EXPECT_EQ(f.ups, 0);
  EXPECT_FALSE(f.m.TimerRunning());
}

TEST(UpDownModel, HeldButtonRepeatsAfter500ThenEvery100) {
  UpDownFixture f;
  std::vector<int> intervals;
  // Replaces the real timer: the intervals are collected and the ticks are sent by hand, so the
  // test needs no waiting.
  f.m.StartTimer = [&](int ms) { intervals.push_back(ms); };
  f.m.MouseDown({3, 3});
  EXPECT_EQ(intervals, std::vector<int>{500});
  f.m.TimerTick();
  f.m.TimerTick();
  f.m.TimerTick();
  EXPECT_EQ(f.ups, 3);
  // The first tick switches from 500 to 100; the later ticks leave the timer as it is.
  EXPECT_EQ(intervals, (std::vector<int>{500, 100}));
  f.m.MouseMove({20, 3}, true);  // off the button where the press started: no repeats
  EXPECT_FALSE(f.m.TimerRunning());
  // A tick that still arrives after the timer was stopped must not click.
  f.m.TimerTick();
  EXPECT_EQ(f.ups, 3);
  f.m.MouseMove({3, 3}, true);
  EXPECT_TRUE(f.m.TimerRunning());
  f.m.MouseUp({3, 3});
  // Three repeats and the release make 4; the release counts even after repeats.
  EXPECT_EQ(f.ups, 4);  // one more on release
}

TEST(UpDownModel, VerticalSize) {
  TUpDownModel m;
  m.SetKind(udkVertical);
  EXPECT_EQ(m.Width, 16);
  EXPECT_EQ(m.Height, 32);
  EXPECT_EQ(m.FirstButton(), (TRect{0, 0, 16, 16}));
  EXPECT_EQ(m.SecondButton(), (TRect{0, 16, 16, 32}));
}

// ---- widgets ----

TEST(ButtonWidgets, EnterClicksTheActiveButtonAndEscapeTheCancelButton) {
  // The form is the buttons' parent and deletes them, so the test does not.
  TForm form;
  auto* ok = new TXPBitBtn(&form);
  auto* cancel = new TXPBitBtn(&form);
  auto* plain = new TXPBitBtn(&form);
  ok->SetKind(bkOK);
  cancel->SetKind(bkCancel);
  plain->SetCaption("Plain");
  form.show();
  // No push button has reported the focus yet, so the default one is active and Enter yields its
  // modal result.
  EXPECT_TRUE(ok->Active());
  EXPECT_TRUE(form.DialogKey(vkReturn, 0));
  EXPECT_EQ(form.ModalResult(), 1);
  EXPECT_TRUE(form.DialogKey(vkEscape, 0));
  EXPECT_EQ(form.ModalResult(), 2);
  // The focus change is announced by hand, and each button is told which control now has the
  // focus; both calls are needed for the active state to move from ok to plain.
  plain->FocusChanged(plain);  // focus on another push button: it acts on Enter
  ok->FocusChanged(plain);
  EXPECT_FALSE(ok->Active());
  int plainClicks = 0;
  plain->OnClick = [&] { ++plainClicks; };
  form.DialogKey(vkReturn, 0);
  EXPECT_EQ(plainClicks, 1);
  // With Alt held, Enter is not taken as a dialog key.
  EXPECT_FALSE(form.DialogKey(vkReturn, ssAlt));
  EXPECT_TRUE(form.DialogChar(QChar('p')) == false);  // "Plain" has no accelerator
}

// In a modal run a button's click runs its OnClick first; the form's CloseQuery then decides whether the
// result ends the run, as the class library's modal loop does.
TEST(ButtonWidgets, AModalResultClosesTheFormAfterTheClick) {
  TForm form;
  auto* ok = new TXPBitBtn(&form);
  ok->SetKind(bkOK);
  std::vector<std::string> order;
  int queries = 0;
  ok->OnClick = [&] {
    // Records the result as seen inside the handler: it is already 1 there, and the form is still
    // shown.
    order.push_back("click " + std::to_string(form.ModalResult()) + (form.isVisible() ? " shown" : " hidden"));
  };
  form.OnCloseQuery = [&] {
    order.push_back("close query");
    return ++queries > 1;  // the first is refused: the run goes on
  };
  // ShowModal blocks until the run ends, so the clicks are queued beforehand and run inside its
  // event loop. The second is queued by the first, which gives the loop a chance to handle the
  // refused result in between.
  QTimer::singleShot(0, [&] {
    ok->Click();
    QTimer::singleShot(0, [&] { ok->Click(); });
  });
  EXPECT_EQ(form.ShowModal(), 1);
  EXPECT_EQ(order, (std::vector<std::string>{"click 1 shown", "close query", "click 1 shown", "close query"}));
  EXPECT_FALSE(form.isVisible());
}

TEST(ButtonWidgets, BitButtonKindGlyphAndCells) {
  TXPBitBtn b;
  b.SetKind(bkOK);
  EXPECT_EQ(b.Caption(), "OK");
  EXPECT_TRUE(b.Default());
  EXPECT_EQ(b.NumGlyphs(), 2);
  EXPECT_EQ(b.Images().Count(), 2);
  EXPECT_EQ(b.Kind(), bkOK);
  // The kind's result was 1, so the button now reads as custom.
  b.SetModalResult(0);
  EXPECT_EQ(b.Kind(), bkCustom);
  b.setEnabled(false);
  // Two cells are enough for the disabled picture, which is cell 1.
  EXPECT_EQ(b.CurrentGlyphCell(), 1);
}

TEST(ButtonWidgets, ClassicPushButtonFrame) {
  test::TLookGuard look(0);
  TWinXPCustomButton* b = new TXPBitBtn;
  b->resize(75, 25);
  QImage img = b->RenderToImage();
  EXPECT_EQ(img.pixel(0, 0), qRgb(255, 255, 255));  // raised soft outer edge: highlight at the top left
  EXPECT_EQ(img.pixel(74, 24), qRgb(64, 64, 64));    // dark shadow at the bottom right
  EXPECT_EQ(img.pixel(30, 12), qRgb(212, 208, 200)); // face
  b->SetDefault(true);
  img = b->RenderToImage();
  // The ring takes the outermost pixels, so the corner that was highlighted before is now black.
  EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0));  // the default button's window-frame ring
  delete b;
}

TEST(ButtonWidgets, EmulatedPushButtonUsesTheCellOfItsState) {
  test::TLookGuard look(1);
  TXPBitBtn b;
  b.resize(75, 25);
  b.setEnabled(false);
  QImage img = b.RenderToImage();
  QImage skin = SkinImage("XPPUSHBUTTON");
  // The top edge's middle comes stretched from the disabled cell (row 3) of the skin, opaque there.
  ASSERT_EQ(qAlpha(skin.pixel(10, 69)), 255);
  // Cells are stacked 23 rows high, so the disabled one starts at 3 * 23 = 69. The pixel has to be
  // opaque, as checked above, or the background would mix into it and the two could differ.
  EXPECT_EQ(img.pixel(37, 0), skin.pixel(10, 69));
}

TEST(ButtonWidgets, CheckBoxBoxPositionAndToggling) {
  test::TLookGuard look(0);
  TXPCheckBox c;
  EXPECT_EQ(c.width(), 113);
  EXPECT_EQ(c.height(), 17);
  // The 13-pixel box is centred in the height of 17: (17 - 13) / 2 = 2.
  EXPECT_EQ(c.BoxRect(), (TRect{0, 2, 13, 15}));
  c.SetAlignment(taLeftJustify);
  // On the right, one pixel stays free: 113 - 1 = 112 is the box's right edge and 112 - 13 = 99
  // its left.
  EXPECT_EQ(c.BoxRect(), (TRect{99, 2, 112, 15}));
  c.SetAlignment(taRightJustify);
  QImage img = c.RenderToImage();
  EXPECT_EQ(img.pixel(0, 2), qRgb(128, 128, 128));  // sunken box
  EXPECT_EQ(img.pixel(6, 8), qRgb(255, 255, 255));
  int clicks = 0;
  c.OnClick = [&] { ++clicks; };
  c.SetChecked(true);
  EXPECT_EQ(clicks, 1);
  img = c.RenderToImage();
  EXPECT_NE(img.pixel(6, 8), qRgb(255, 255, 255));  // the tick
  EXPECT_EQ(SendValueSnapshot(&c, TXPCustomControl::SnapshotQuery), 1);
}

TEST(ButtonWidgets, SplitterNotch) {
  test::TLookGuard look(1);
  QImage img(5, 60, QImage::Format_ARGB32_Premultiplied);
  // Black does not occur among the expected colours, so a spot the painter left out would show.
  img.fill(Qt::black);
  {
    TCanvas c(img);
    PaintSplitterBar(c, {0, 0, 5, 60}, false, true, rtl::clRed, false, true);
  }
  // (60 - 36) div 2 = 12: the first dot at y 12, across at (5 - 3) div 2 = 1.
  EXPECT_EQ(img.pixel(0, 0), qRgb(239, 235, 222));  // the emulated look's face 0xDEEBEF
  // One dot is made of a dark upper left part, a middle tone at its centre and a white pixel to
  // the lower right.
  EXPECT_EQ(img.pixel(1, 12), qRgb(32, 64, 64));
  EXPECT_EQ(img.pixel(2, 12), qRgb(32, 64, 64));
  EXPECT_EQ(img.pixel(1, 13), qRgb(32, 64, 64));
  EXPECT_EQ(img.pixel(2, 13), qRgb(96, 128, 128));
  EXPECT_EQ(img.pixel(3, 14), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(1, 44), qRgb(32, 64, 64));  // the ninth dot, 8 x 4 further
  // Nine dots at a spacing of 4 take 36 rows; a tenth would start here, and the plain face shows
  // there is none.
  EXPECT_EQ(img.pixel(1, 48), qRgb(239, 235, 222));
}

TEST(ButtonWidgets, UpDownSizeFollowsItsKind) {
  TXPUpDown u;
  EXPECT_EQ(u.size(), QSize(32, 16));
  // Changing the kind resizes the widget at once, with no call to resize.
  u.SetKind(udkVertical);
  EXPECT_EQ(u.size(), QSize(16, 32));
}

}  // namespace

namespace {

// The first click into a window that a modal dialog has just left (not active again yet: the click
// activates it) is a click, not a mere focus change.
TEST(ButtonWidgets, APressInAWindowNotYetActiveClicks) {
  TForm form;
  auto* button = new TXPBitBtn(&form);
  button->SetCaption("Cancel");
  button->resize(80, 25);
  int clicks = 0;
  button->OnClick = [&] { ++clicks; };
  form.show();
  QWidget other;
  other.show();
  // Takes the activation away from the form; the assertion below makes sure that the press really
  // meets an inactive window.
  QApplication::setActiveWindow(&other);
  ASSERT_FALSE(form.isActiveWindow());
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    // In Qt the buttons argument is the state after the event, so the press lists the left button
    // and the release lists none. The point is the middle of the 80 x 25 button.
    QMouseEvent e(type, QPointF(40, 12), button->mapToGlobal(QPointF(40, 12)), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &e);
  }
  EXPECT_EQ(clicks, 1);
}

}  // namespace
