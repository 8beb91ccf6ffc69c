/*
 * Tests the progress bar in two layers: plain functions and a model that turn range, position and
 * size into chunk counts and lengths, then the widget, whose rendered image is probed at pixels
 * worked out from those same numbers. The look guard comes before each bar because margins, chunk
 * sizes and colours depend on the look.
 */
#include <gtest/gtest.h>

#include "controls/progress_model.h"
#include "controls/xp_progress_bar.h"
#include "test_support.h"

using namespace controls;

namespace {

TEST(ProgressModel, PositionIsClampedUnlessBothEndsAreZero) {
  TProgressBarModel m;
  m.SetMax(0);
  m.SetPosition(70);
  EXPECT_EQ(m.Position(), 70);  // Min = Max = 0 keeps any position
  m.SetMin(5);
  m.SetMax(5);
  m.SetPosition(70);
  EXPECT_EQ(m.Position(), 5);
  m.SetMax(10);
  m.SetPosition(-3);
  EXPECT_EQ(m.Position(), 5);
}

TEST(ProgressModel, ChunkCounts) {
  // A chunk started is a chunk shown: at half, 146 / (9 + 2) * 0.5 = 6.6 gives 7. An exact
  // multiple adds none, so 30 gives 3 and 31 gives 4.
  struct Case {
    const char* what;
    int min, max, pos, length, chunk, gap, want;
  } cases[] = {
      {"exactly three chunks' worth", 0, 100, 30, 100, 10, 0, 3},
      {"just above three", 0, 100, 31, 100, 10, 0, 4},
      {"empty", 0, 100, 0, 100, 10, 0, 0},
      {"Min = Max shows no chunk", 5, 5, 5, 100, 10, 0, 0},
      {"classic 150 x 17 at half", 0, 100, 50, 146, 9, 2, 7},
      {"a chunk and gap of no length do not divide by zero", 0, 100, 50, 100, 0, 0, 50},
      {"a negative length shows nothing", 0, 100, 50, -6, 9, 2, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProgressChunkCount(c.min, c.max, c.pos, c.length, c.chunk, c.gap), c.want) << c.what;
  EXPECT_EQ(ProgressFilledLength(3, 3, 3, 80), 80);  // Min = Max: a smooth bar shows full
  EXPECT_EQ(ProgressFilledLength(0, 200, 1, 100), 0);  // 0.5 rounds to even
  EXPECT_EQ(ProgressFilledLength(0, 200, 3, 100), 2);  // 1.5 rounds to even
}

TEST(ProgressModel, Metrics) {
  TProgressMetrics classic = ProgressMetrics(0, false, 150, 17);
  // The classic bar loses 2 on each side: 17 - 4 = 13. At height 3 this would be -1, hence the
  // clamp at the end.
  EXPECT_EQ(classic.ChunkAcross, 13);
  EXPECT_EQ(classic.ChunkAlong, 9);  // round(26 / 3)
  EXPECT_EQ(classic.Gap, 2);
  TProgressMetrics xp = ProgressMetrics(1, true, 17, 150);
  // Upright, the margins are 3 across and 4 along; the horizontal bar below has them the other way
  // round, with its inner area starting at (4, 3).
  EXPECT_EQ(xp.MarginX, 3);
  EXPECT_EQ(xp.MarginY, 4);
  EXPECT_EQ(xp.ChunkAlong, 10);
  EXPECT_EQ(ProgressMetrics(2, false, 150, 17, 8, 2).ChunkAlong, 8);
  // Sizes of 0 stand for none given, and the chunk falls back to 10.
  EXPECT_EQ(ProgressMetrics(2, false, 150, 17, 0, 0).ChunkAlong, 10);
  EXPECT_EQ(ProgressMetrics(0, false, 150, 3).ChunkAlong, 1);  // degenerate height: clamped
}

TEST(ProgressWidget, ClassicChunksPixelProbe) {
  test::TLookGuard look(0);
  TXPProgressBar bar;
  bar.resize(150, 17);
  bar.SetPosition(50);
  ASSERT_EQ(bar.ChunkCount(), 7);
  QImage img = bar.RenderToImage();
  const QRgb highlight = qRgb(10, 36, 106), window = qRgb(255, 255, 255);
  // Chunks start every 9 + 2 = 11 pixels from x = 2: the first covers 2 to 10, the second starts
  // at 13, and the seventh and last covers 68 to 76.
  struct Probe {
    int x;
    QRgb want;
  } probes[] = {{2, highlight},  {10, highlight}, {11, window}, {12, window},  {13, highlight},
                {68, highlight}, {76, highlight}, {77, window}, {79, window},  {140, window}};
  for (const Probe& p : probes) EXPECT_EQ(img.pixel(p.x, 8), p.want) << p.x;
  EXPECT_EQ(img.pixel(0, 0), qRgb(128, 128, 128));  // the sunken outer edge
  EXPECT_EQ(img.pixel(1, 1), window);               // the one-pixel frame in the control colour
  bar.SetSmooth(true);
  img = bar.RenderToImage();
  EXPECT_EQ(img.pixel(74, 8), highlight);  // round(50 * 146 / 100) = 73 pixels from x 2
  EXPECT_EQ(img.pixel(75, 8), window);
}

TEST(ProgressWidget, VerticalFillsFromTheBottomAndOrientationSwapsTheSize) {
  test::TLookGuard look(0);
  TXPProgressBar bar;
  bar.resize(150, 17);
  bar.SetOrientation(pbVertical);
  EXPECT_EQ(bar.size(), QSize(17, 150));
  bar.SetSmooth(true);
  bar.SetPosition(100);
  QImage img = bar.RenderToImage();
  // Row 147 is the lowest inside the 2-pixel edge of a bar 150 high, so it is the first to fill.
  EXPECT_EQ(img.pixel(8, 147), qRgb(10, 36, 106));
  bar.SetPosition(0);
  img = bar.RenderToImage();
  EXPECT_EQ(img.pixel(8, 147), qRgb(255, 255, 255));
}

TEST(ProgressWidget, EmulatedChunksStayInsideTheBar) {
  test::TLookGuard look(1);
  TXPProgressBar bar;
  EXPECT_EQ(bar.height(), 17);
  bar.resize(150, 17);
  bar.SetPosition(100);
  EXPECT_EQ(bar.InnerRect(), (TRect{4, 3, 146, 14}));
  // Fifteen chunks of 10 need 150 pixels and only 142 are there, so the last one has 2 left.
  EXPECT_EQ(bar.ChunkCount(), 15);  // trunc(142 / 10 + 1 - 1e-6)
  QImage img = bar.RenderToImage();
  EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);  // the bar image's rounded corner lets the background show
}

}  // namespace
