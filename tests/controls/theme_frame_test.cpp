/*
 * Checks an emulated window frame: where its parts lie, which buttons it shows, what a point hits
 * and which command a button gives. The geometry tests need no window, as Layout() fills a plain
 * description and the layout object answers from it. Button presses go through a separate tracker
 * that holds the captured and the hot button. The last two tests put a frame on real forms, which
 * needs the look set by a TLookGuard before ApplyDialogTheme is called.
 */
#include <gtest/gtest.h>

#include <QVBoxLayout>

#include "controls/form.h"
#include "controls/theme_form.h"
#include "controls/theme_frame_layout.h"
#include "test_support.h"

using namespace controls;

namespace {

// A caption font 15 pixels high: caption bar 27, frame 4, buttons 18 (27 - 6 - 3).
TThemeFrameLayout Layout(int style, unsigned icons, bool maximized = false) {
  // The size is fixed at 300 by 200, and the rectangles expected in the tests are worked out from
  // it.
  TFrameForm f;
  f.Width = 300;
  f.Height = 200;
  f.BorderStyle = style;
  f.BorderIcons = icons;
  f.Maximized = maximized;
  return TThemeFrameLayout(f, 15);
}

TEST(ThemeFrame, DialogStyleShowsCloseAndHelpButNoIcon) {
  TThemeFrameLayout l = Layout(bsDialog, biSystemMenu | biHelp);
  EXPECT_EQ(l.CaptionHeight(), 27);
  EXPECT_EQ(l.ButtonSize(), 18);
  EXPECT_FALSE(l.ShowsIcon());
  EXPECT_TRUE(l.ShowsClose());
  EXPECT_FALSE(l.ShowsMaximize());
  EXPECT_FALSE(l.ShowsMinimize());
  EXPECT_TRUE(l.ShowsHelp());
  // Rectangles are left, top, right, bottom. The close button ends 6 pixels before the right edge
  // (300 - 6 = 294) and is 18 wide; the next slot lies 20 further left, a gap of 2.
  EXPECT_EQ(l.CloseRect(), (TRect{276, 6, 294, 24}));
  EXPECT_EQ(l.HelpRect(), (TRect{256, 6, 274, 24}));
  EXPECT_EQ(l.CaptionTextRect(), (TRect{8, 8, 292, 23}));  // to 8 pixels before the right edge
}

TEST(ThemeFrame, SizeableWithMinimizeAndMaximizeHasNoHelp) {
  TThemeFrameLayout l = Layout(bsSizeable, biSystemMenu | biMinimize | biMaximize | biHelp);
  // biHelp was asked for, but the help button gives way to minimize and maximize.
  EXPECT_FALSE(l.ShowsHelp());
  EXPECT_TRUE(l.ShowsMaximize());
  EXPECT_TRUE(l.ShowsMinimize());
  EXPECT_EQ(l.MaxRestoreRect(), (TRect{256, 6, 274, 24}));
  EXPECT_EQ(l.MinimizeRect(), (TRect{236, 6, 254, 24}));
  EXPECT_EQ(l.IconRect(), (TRect{6, 7, 22, 23}));
  // The text keeps 4 pixels from its neighbours: 22 + 4 = 26 after the icon, 236 - 4 = 232 before
  // the minimize button.
  EXPECT_EQ(l.CaptionTextRect(), (TRect{26, 8, 232, 23}));
  // The side strips run from under the caption bar to 200 - 4 = 196, and the bottom strip takes
  // the full width, so the lower corners belong to it alone.
  EXPECT_EQ(l.LeftStrip(), (TRect{0, 27, 4, 196}));
  EXPECT_EQ(l.BottomStrip(), (TRect{0, 196, 300, 200}));
  EXPECT_EQ(l.RightStrip(), (TRect{296, 27, 300, 196}));
  EXPECT_EQ(l.ClientRect(), (TRect{4, 27, 296, 196}));
}

TEST(ThemeFrame, ButtonStatesAndCommands) {
  TThemeFrameLayout single = Layout(bsSingle, biSystemMenu | biMinimize);
  EXPECT_TRUE(single.ShowsMaximize());  // shown, but disabled without its icon
  EXPECT_FALSE(single.MaximizeEnabled());
  EXPECT_EQ(single.CommandOf(cbiMaxRestore), scNone);
  EXPECT_EQ(single.CommandOf(cbiMinimize), scMinimize);
  EXPECT_EQ(single.CommandOf(cbiClose), scClose);
  // Help was not among the icons asked for, yet its button still maps to its command.
  EXPECT_EQ(single.CommandOf(cbiHelp), scContextHelp);
  TThemeFrameLayout maximized = Layout(bsSizeable, biSystemMenu | biMaximize, true);
  EXPECT_TRUE(maximized.ShowsRestore());
  EXPECT_FALSE(maximized.ShowsMaximize());
  EXPECT_EQ(maximized.CommandOf(cbiMaxRestore), scRestore);
  TThemeFrameLayout helpOnly = Layout(bsSingle, biSystemMenu | biHelp);
  EXPECT_TRUE(helpOnly.ShowsHelp());
  EXPECT_EQ(helpOnly.HelpRect(), (TRect{256, 6, 274, 24}));
  // Without biSystemMenu both the close button and the icon go, whatever other icons are set.
  TThemeFrameLayout noMenu = Layout(bsSizeable, biMinimize | biMaximize);
  EXPECT_FALSE(noMenu.ShowsClose());
  EXPECT_FALSE(noMenu.ShowsIcon());
}

TEST(ThemeFrame, HitTesting) {
  TThemeFrameLayout l = Layout(bsSizeable, biSystemMenu | biMinimize | biMaximize);
  // The second argument is the hit code already found for the point. htClient is refined by the
  // caption's parts, while a sizing code comes back unchanged.
  EXPECT_EQ(l.HitTest({10, 10}, htClient), htSysMenu);
  EXPECT_EQ(l.HitTest({280, 10}, htClient), htClose);
  EXPECT_EQ(l.HitTest({260, 10}, htClient), htMaxButton);
  EXPECT_EQ(l.HitTest({240, 10}, htClient), htMinButton);
  EXPECT_EQ(l.HitTest({100, 1}, htTop), htTop);  // the sizing edges keep their cursors
  EXPECT_EQ(l.HitTest({0, 1}, htTopLeft), htTopLeft);
  EXPECT_EQ(l.HitTest({100, 15}, htClient), htCaption);
  EXPECT_EQ(l.HitTest({100, 100}, htClient), htClient);
  EXPECT_EQ(l.HitButton({100, 10}), cbiNone);
}

TEST(ThemeFrame, PressingAndReleasingElsewherePostsNothing) {
  TCaptionButtonTracker t;
  bool repaint = false;
  EXPECT_TRUE(t.Press(cbiClose, repaint));
  EXPECT_TRUE(repaint);
  // States are 0 for normal, 1 for hot and 2 for pressed.
  EXPECT_EQ(t.StateOf(cbiClose), 2);
  EXPECT_TRUE(t.CapturedMove(cbiNone));  // off the button: no longer shown pressed
  EXPECT_EQ(t.StateOf(cbiClose), 0);
  EXPECT_FALSE(t.CapturedMove(cbiHelp));  // another button does not take over
  // Release names the button only when the pointer is back on the one that was pressed. Either way
  // the capture ends, so a new press can start.
  EXPECT_EQ(t.Release(), 0);
  EXPECT_EQ(t.Captured(), 0);
  t.Press(cbiClose, repaint);
  t.CapturedMove(cbiNone);
  t.CapturedMove(cbiClose);  // back on it: pressed again
  EXPECT_EQ(t.StateOf(cbiClose), 2);
  EXPECT_EQ(t.Release(), cbiClose);
  EXPECT_FALSE(t.Press(cbiNone, repaint));
  EXPECT_TRUE(t.SetHot(cbiHelp));
  // SetHot reports a change, so naming the same button again gives false.
  EXPECT_FALSE(t.SetHot(cbiHelp));
  EXPECT_EQ(t.StateOf(cbiHelp), 1);
}

TEST(ThemeFrame, RegionRoundsTheTopCorners) {
  struct Probe {
    int x, y;
    bool in;
  } probes[] = {{4, 0, false}, {5, 0, true}, {294, 0, true}, {295, 0, false}, {2, 1, false}, {3, 1, true},
                {1, 2, false}, {2, 2, true}, {0, 3, false}, {0, 4, false},    {1, 4, true},  {0, 5, true},
                {299, 199, true}, {300, 0, false}};
  // The inset shrinks from row to row: 5 pixels on row 0, 3 on row 1, 2 on row 2, and none from
  // row 5 down. The right side mirrors it, 294 being the last pixel inside on row 0.
  for (const Probe& p : probes) EXPECT_EQ(FrameRegionContains(300, 200, p.x, p.y), p.in) << p.x << "," << p.y;
  EXPECT_EQ(FrameRegionRects(300, 200).size(), 6u);
}

// The expected height is 300 + 27 - 19 - 4 = 304.
TEST(ThemeFrame, FormHeightFormula) { EXPECT_EQ(ThemedFormHeight(300, 27, 19, 4), 304); }

TEST(ThemeFrame, AttachedOnlyInTheEmulatedLook) {
  {
    // The inner block ends this guard before the next one is made, so look 0 holds for the first
    // form alone.
    test::TLookGuard look(0);
    TForm form;
    EXPECT_EQ(ApplyDialogTheme(&form), nullptr);
  }
  test::TLookGuard look(1);
  TForm form;
  form.SetBorderStyle(bsDialog);
  form.SetBorderIcons(biSystemMenu);
  // The size must be set before the theme is applied: the frame is added around it, 200 + 2 * 4 =
  // 208 wide.
  form.resize(200, 100);
  TThemeForm* frame = ApplyDialogTheme(&form);
  ASSERT_NE(frame, nullptr);
  int c = frame->Layout().CaptionHeight();
  EXPECT_EQ(form.height(), 100 + c + 4);
  EXPECT_EQ(form.width(), 208);
  EXPECT_EQ(form.palette().color(QPalette::Window), QColor(236, 233, 216));
  EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
  QImage bar = frame->RenderCaptionBar(true);
  EXPECT_EQ(bar.height(), c);
}

// A themed form keeps the minimum its layout gives it (the caption bar and frame included), so that it
// cannot shrink until its controls lie on one another; one placed by hand keeps at least its caption bar.
TEST(ThemeFrame, AThemedFormKeepsItsLayoutsMinimum) {
  test::TLookGuard look(1);
  TForm laidOut;
  laidOut.SetBorderStyle(bsDialog);
  auto* layout = new QVBoxLayout(&laidOut);
  auto* content = new QWidget(&laidOut);
  content->setMinimumSize(150, 90);
  layout->addWidget(content);
  TThemeForm* frame = ApplyDialogTheme(&laidOut);
  ASSERT_NE(frame, nullptr);
  // Activating the layout works out its minimum now, not at a later event, as the size is read
  // straight after.
  layout->activate();
  const int c = frame->Layout().CaptionHeight();
  const QMargins m = layout->contentsMargins();
  EXPECT_EQ(laidOut.minimumSize(), QSize(150 + m.left() + m.right() + 8, 90 + m.top() + m.bottom() + c + 4));

  TForm byHand;
  byHand.SetBorderStyle(bsDialog);
  ASSERT_NE(ApplyDialogTheme(&byHand), nullptr);
  // With no layout to give a minimum, the caption bar and the bottom frame are what is left.
  EXPECT_EQ(byHand.minimumHeight(), c + 4);
}

}  // namespace
