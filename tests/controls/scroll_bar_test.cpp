#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <vector>

#include "controls/scroll_bar_model.h"
#include "controls/xp_scroll_bar.h"
#include "test_support.h"

using namespace controls;

namespace {

// A bar whose scroll codes and timer are recorded.
struct BarFixture {
  TXPScrollBarModel m;
  std::vector<int> codes;
  int changes = 0;
  BarFixture(TScrollBarKind kind, int width, int height) {
    m.SetKind(kind);
    m.SetBounds(width, height);
    m.OnScroll = [this](TScrollCode code, int&) { codes.push_back(code); };
    m.OnChange = [this] { ++changes; };
  }
};

TEST(ScrollBarModel, RangeAndPage) {
  TXPScrollBarModel m;
  EXPECT_EQ(m.Min(), 0);
  EXPECT_EQ(m.Max(), 100);
  m.SetPageSize(10);
  EXPECT_EQ(m.MaxPosition(), 91);
  m.SetPosition(95);
  EXPECT_EQ(m.Position(), 91);
  m.SetPosition(-4);
  EXPECT_EQ(m.Position(), 0);
  m.SetParams(5, 10, 3);  // Max below Min: ignored
  EXPECT_EQ(m.Min(), 0);
  EXPECT_EQ(m.Max(), 100);
  m.SetPageSize(500);  // at most the whole range
  EXPECT_EQ(m.PageSize(), 101);
  EXPECT_EQ(m.MaxPosition(), 0);
}

TEST(ScrollBarModel, ButtonSizeFollowsTheBounds) {
  struct Case {
    TScrollBarKind kind;
    int w, h, button;
  } cases[] = {
      {sbHorizontal, 30, 17, 15},  // shorter than two thicknesses: half the length
      {sbHorizontal, 121, 17, 17},
      {sbVertical, 17, 30, 15},
      {sbVertical, 20, 200, 20},
  };
  for (const Case& c : cases) {
    TXPScrollBarModel m;
    m.SetKind(c.kind);
    m.SetBounds(c.w, c.h);
    EXPECT_EQ(m.ButtonSize(), c.button) << c.w << " x " << c.h;
  }
}

// A vertical bar 17 x 200, range 0..99, page 20, position 40: track 200 - 2 x 17 = 166, thumb
// MulDiv(20, 166, 100) = 33, spare 133, MaxPosition 80.
TEST(ScrollBarModel, PartRectanglesOfAHandWorkedBar) {
  TXPScrollBarModel m;
  m.SetKind(sbVertical);
  m.SetBounds(17, 200);
  m.SetParams(40, 0, 99);
  m.SetPageSize(20);
  ASSERT_EQ(m.MaxPosition(), 80);
  EXPECT_EQ(m.ThumbLength(), 33);
  // MulDiv(40, 133, 80) = 66.5, rounded away from zero: 67; the thumb starts at 17 + 67 = 84.
  EXPECT_EQ(m.PartRect(spFirstArrow), (TRect{0, 0, 17, 17}));
  EXPECT_EQ(m.PartRect(spShaftBefore), (TRect{0, 17, 17, 84}));
  EXPECT_EQ(m.PartRect(spThumb), (TRect{0, 84, 17, 117}));
  EXPECT_EQ(m.PartRect(spShaftAfter), (TRect{0, 117, 17, 183}));
  EXPECT_EQ(m.PartRect(spSecondArrow), (TRect{0, 183, 17, 200}));
  // 20 along the thumb, centred (84 + 6), across from 17 div 4 to 51 div 4.
  EXPECT_EQ(m.GripperRect(), (TRect{4, 90, 12, 110}));
  struct Hit {
    int y;
    TScrollBarPart part;
  } hits[] = {{0, spFirstArrow}, {16, spFirstArrow}, {17, spShaftBefore}, {83, spShaftBefore}, {84, spThumb},
              {116, spThumb}, {117, spShaftAfter}, {183, spSecondArrow}, {199, spSecondArrow}, {200, spNone}};
  for (const Hit& h : hits) EXPECT_EQ(m.HitTest({8, h.y}), h.part) << h.y;
  // A tiny page never makes the thumb thinner than the bar.
  m.SetPageSize(1);
  EXPECT_EQ(m.ThumbLength(), 17);
}

TEST(ScrollBarModel, ArrowRepeatsAfter200ThenEvery30) {
  BarFixture f(sbHorizontal, 200, 17);
  f.m.MouseDown({190, 8});  // second arrow: one step at once
  EXPECT_EQ(f.m.PressedPart(), spSecondArrow);
  EXPECT_EQ(f.m.Position(), 1);
  EXPECT_TRUE(f.m.TimerRunning());
  EXPECT_EQ(f.m.TimerInterval(), 200);
  f.m.TimerTick();
  EXPECT_EQ(f.m.Position(), 2);
  EXPECT_EQ(f.m.TimerInterval(), 30);
  f.m.TimerTick();
  EXPECT_EQ(f.m.Position(), 3);
  f.m.MouseMove({100, 8});  // off the arrow: the repeat stops, no step
  EXPECT_FALSE(f.m.TimerRunning());
  EXPECT_EQ(f.m.Position(), 3);
  f.m.MouseMove({192, 8});  // back on it: a step at once and the long wait again
  EXPECT_EQ(f.m.Position(), 4);
  EXPECT_TRUE(f.m.TimerRunning());
  EXPECT_EQ(f.m.TimerInterval(), 200);
  f.m.MouseUp({192, 8});
  EXPECT_FALSE(f.m.TimerRunning());
  EXPECT_EQ(f.m.PressedPart(), spNone);
  EXPECT_EQ(f.codes, (std::vector<int>{scLineDown, scLineDown, scLineDown, scLineDown, scEndScroll}));
}

// Vertical 17 x 200, range 0..99, page 20 (MaxPosition 80), LargeChange 20: thumb 33 long, spare 133.
// Pressed at y 120 below the thumb: 20 (thumb 50..83), 40 (84..117), 60 (117..150, now over the pointer).
TEST(ScrollBarModel, PagingStopsAtThePointer) {
  BarFixture f(sbVertical, 17, 200);
  f.m.SetParams(0, 0, 99);
  f.m.SetPageSize(20);
  f.m.LargeChange = 20;
  f.m.MouseDown({8, 120});
  EXPECT_EQ(f.m.PressedPart(), spShaftAfter);
  EXPECT_EQ(f.m.Position(), 20);
  EXPECT_TRUE(f.m.TimerRunning());
  f.m.TimerTick();
  EXPECT_EQ(f.m.Position(), 40);
  EXPECT_TRUE(f.m.TimerRunning());
  f.m.TimerTick();
  EXPECT_EQ(f.m.Position(), 60);
  EXPECT_EQ(f.m.PartRect(spThumb), (TRect{0, 117, 17, 150}));
  EXPECT_FALSE(f.m.TimerRunning());
  f.m.TimerTick();  // a tick already queued takes no step
  EXPECT_EQ(f.m.Position(), 60);
}

TEST(ScrollBarModel, ThumbDrag) {
  BarFixture f(sbHorizontal, 200, 17);
  f.m.SetPageSize(10);  // MaxPosition 91, thumb MulDiv(10, 166, 101) = 16 -> 17, spare 149
  f.m.MouseDown({20, 8});
  EXPECT_EQ(f.m.PressedPart(), spThumb);
  EXPECT_FALSE(f.m.TimerRunning());
  // Offset 17 + (20 - 17) = 20; at x 95: MulDiv(75, 91, 149) = 45.8 -> 46.
  f.m.MouseMove({95, 8});
  EXPECT_EQ(f.m.Position(), 46);
  f.m.MouseMove({400, 8});
  EXPECT_EQ(f.m.Position(), 91);
  f.m.MouseUp({400, 8});
  EXPECT_EQ(f.codes, (std::vector<int>{scTrack, scTrack, scPosition, scEndScroll}));
}

TEST(ScrollBarModel, KeysAndAPinningOnScroll) {
  struct Case {
    int key;
    int code;
    int position;  // from 50 without a handler; SmallChange 1, LargeChange 10, MaxPosition 101
  } cases[] = {{vkUp, scLineUp, 49},    {vkLeft, scLineUp, 49},   {vkDown, scLineDown, 51},
               {vkRight, scLineDown, 51}, {vkPrior, scPageUp, 40}, {vkNext, scPageDown, 60},
               {vkHome, scTop, 0},      {vkEnd, scBottom, 101}};
  for (const Case& c : cases) {
    BarFixture f(sbHorizontal, 200, 17);
    f.m.LargeChange = 10;
    f.m.SetPosition(50);
    EXPECT_TRUE(f.m.KeyDown(c.key));
    EXPECT_EQ(f.m.Position(), c.position) << c.key;
    EXPECT_TRUE(f.m.KeyUp(c.key));
    EXPECT_EQ(f.codes, (std::vector<int>{c.code, scEndScroll})) << c.key;
    // A handler that pins the position holds the bar there for every step.
    f.m.OnScroll = [](TScrollCode, int& position) { position = 7; };
    f.m.SetPosition(50);
    f.m.KeyDown(c.key);
    EXPECT_EQ(f.m.Position(), 7) << c.key;
  }
  TXPScrollBarModel m;
  EXPECT_FALSE(m.KeyDown(vkTab));
  EXPECT_FALSE(m.KeyUp('A'));
}

TEST(ScrollBarModel, ThumbStaysInsideAShortTrack) {
  // 40 long: arrows of 17 leave a track of 6, shorter than the thumb's usual minimum of 17.
  BarFixture f(sbHorizontal, 40, 17);
  f.m.SetPageSize(10);
  f.m.SetPosition(50);
  EXPECT_EQ(f.m.PartRect(spThumb), (TRect{17, 0, 23, 17}));
  f.m.MouseDown({19, 8});
  ASSERT_EQ(f.m.PressedPart(), spThumb);
  f.m.MouseMove({22, 8});  // no spare length: a drag keeps Min
  EXPECT_EQ(f.m.Position(), 0);
  f.m.MouseMove({10, 8});
  EXPECT_EQ(f.m.Position(), 0);
}

TEST(ScrollBarModel, PositionLeftAboveMaxPositionDrawsAtTheTrackEnd) {
  BarFixture f(sbHorizontal, 200, 17);
  f.m.SetPosition(95);  // page 0: MaxPosition 101
  f.m.SetPageSize(10);  // MaxPosition 91; the page-size writer leaves 95
  EXPECT_EQ(f.m.Position(), 95);
  EXPECT_EQ(f.m.PartRect(spThumb), (TRect{166, 0, 183, 17}));
}

TEST(ScrollBarModel, PartStates) {
  BarFixture f(sbHorizontal, 200, 17);
  f.m.MouseDown({30, 8});  // on the thumb at 17..34
  EXPECT_EQ(f.m.PartState(spThumb, true, false), spsPressed);
  EXPECT_EQ(f.m.PartState(spThumb, true, true), spsHot);  // classic draws a pressed thumb hot
  EXPECT_EQ(f.m.PartState(spFirstArrow, true, false), spsNormal);
  EXPECT_EQ(f.m.PartState(spThumb, false, false), spsDisabled);
  f.m.MouseUp({5, 8});
  EXPECT_EQ(f.m.PartState(spFirstArrow, true, false), spsHot);
}

// ---- the widget ----

TEST(ScrollBarWidget, ClicksAndKeysThroughQtEvents) {
  test::TLookGuard look(1);
  TCustomXPScrollBar bar;
  bar.SetKind(sbVertical);
  bar.resize(17, 100);
  std::vector<int> codes;
  bar.OnScroll = [&](TScrollCode code, int&) { codes.push_back(code); };
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(8, 95), QPointF(8, 95), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&bar, &press);
  EXPECT_EQ(bar.Position(), 1);
  EXPECT_TRUE(bar.TimerActive());
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(8, 95), QPointF(8, 95), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(&bar, &release);
  EXPECT_FALSE(bar.TimerActive());
  QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
  QApplication::sendEvent(&bar, &end);
  EXPECT_EQ(bar.Position(), 101);
  EXPECT_EQ(codes, (std::vector<int>{scLineDown, scEndScroll, scBottom}));
}

TEST(ScrollBarWidget, PaintsEveryLook) {
  for (int mode = 0; mode <= 2; ++mode) {
    test::TLookGuard look(mode);
    TCustomXPScrollBar bar;
    bar.resize(150, 17);
    bar.SetPageSize(20);
    bar.SetPosition(30);
    QImage img = bar.RenderToImage();
    ASSERT_EQ(img.size(), QSize(150, 17)) << mode;
    // The shaft and the thumb differ somewhere along the middle line.
    QRgb shaft = img.pixel(120, 8);
    bool thumbSeen = false;
    for (int x = 20; x < 110; ++x) thumbSeen |= img.pixel(x, 8) != shaft;
    EXPECT_TRUE(thumbSeen) << mode;
    test::SaveScreenshot(img, QString("scroll_bar_look%1").arg(mode));
  }
}

}  // namespace
