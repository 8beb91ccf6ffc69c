/*
 * Checks the drawing routines pixel by pixel and the layout helpers by exact numbers. The pixel
 * tests fill a small in-memory image, draw on it through a TCanvas and compare the result with
 * values worked out by hand. Glyph placement, ellipsis cutting and word wrapping take a measuring
 * function, so the tests pass made-up sizes and do not depend on installed fonts. The smooth text
 * tests use real fonts and check relations, placements and cache slots instead.
 */
#include <gtest/gtest.h>

#include "controls/canvas.h"
#include "controls/draw_utils.h"
#include "controls/smooth_text.h"

using namespace controls;
using rtl::RGBColor;

namespace {

QImage Canvas(int w, int h, QRgb fill) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(fill);
  return img;
}

// Reads the stored 32-bit value, so a translucent pixel comes back premultiplied, unlike with
// QImage::pixel. There is no bounds check.
QRgb At(const QImage& img, int x, int y) { return reinterpret_cast<const QRgb*>(img.constScanLine(y))[x]; }

TEST(Gradient, SoftwareRampRoundsHalvesToEven) {
  QImage img = Canvas(5, 2, qRgb(1, 1, 1));
  {
    TCanvas c(img);
    GradientRect(c, {0, 0, 5, 2}, RGBColor(0, 0, 0), RGBColor(10, 255, 3), true);
  }
  // i * (to - from) / 4: red 0 2.5 5 7.5 10, green 0 63.75 127.5 191.25 255, blue 0 .75 1.5 2.25 3.
  const QRgb want[] = {qRgb(0, 0, 0), qRgb(2, 64, 1), qRgb(5, 128, 2), qRgb(8, 191, 2), qRgb(10, 255, 3)};
  // The halves in red pin the rounding: 2.5 goes down to 2 and 7.5 up to 8, where rounding halves
  // up would give 3 in column 1.
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(At(img, x, 0), want[x]) << x;
    EXPECT_EQ(At(img, x, 1), want[x]) << x;
  }
}

TEST(Gradient, OnePixelWidePaintsTheFirstColour) {
  // The ramp above divides by width minus one. At width 1 that would be a division by 0, so this
  // case needs its own answer.
  QImage img = Canvas(1, 3, qRgb(1, 1, 1));
  {
    TCanvas c(img);
    GradientRect(c, {0, 0, 1, 3}, RGBColor(9, 8, 7), RGBColor(200, 200, 200), true);
  }
  for (int y = 0; y < 3; ++y) EXPECT_EQ(At(img, 0, y), qRgb(9, 8, 7));
}

TEST(Blits, AlphaBlendOfOnePixel) {
  // Held premultiplied: blue 200, green 100, red 50 at alpha 128 is 100, 50, 25.
  QImage src(1, 1, QImage::Format_ARGB32_Premultiplied);
  reinterpret_cast<QRgb*>(src.scanLine(0))[0] = qRgba(25, 50, 100, 128);
  QImage img = Canvas(2, 1, qRgb(255, 255, 255));
  reinterpret_cast<QRgb*>(img.scanLine(0))[1] = qRgb(10, 20, 30);
  {
    TCanvas c(img);
    AlphaBlit(c, 0, 0, 1, 1, src, 0, 0);
    AlphaBlit(c, 1, 0, 1, 1, src, 0, 0);
  }
  // d = s + d * 127 / 255: over white 25+127, 50+127, 100+127; over (10, 20, 30): 25+5, 50+10, 100+15.
  EXPECT_EQ(At(img, 0, 0), qRgba(152, 177, 227, 255));
  EXPECT_EQ(At(img, 1, 0), qRgba(30, 60, 115, 255));
}

TEST(Blits, TransparentColourKeepsTheDestination) {
  QImage src(3, 1, QImage::Format_RGB32);
  src.setPixel(0, 0, qRgb(255, 0, 255));
  src.setPixel(1, 0, qRgb(200, 0, 0));
  // One step of blue away from the key colour: it has to be painted, so the match is exact,
  // without tolerance.
  src.setPixel(2, 0, qRgb(255, 0, 254));
  QImage img = Canvas(3, 1, qRgb(0, 0, 255));
  {
    TCanvas c(img);
    TransparentBlit(c, 0, 0, 3, 1, src, 0, 0, rtl::clFuchsia);
  }
  EXPECT_EQ(At(img, 0, 0), qRgb(0, 0, 255));
  EXPECT_EQ(At(img, 1, 0), qRgb(200, 0, 0));
  EXPECT_EQ(At(img, 2, 0), qRgb(255, 0, 254));
}

TEST(Blits, ClipLimitsEveryPixelRoutine) {
  QImage img = Canvas(4, 1, qRgb(0, 0, 0));
  {
    TCanvas c(img);
    // Right and bottom are exclusive: {1, 0, 3, 1} admits columns 1 and 2.
    TClipGuard clip(c, {1, 0, 3, 1});
    c.FillRect({0, 0, 4, 1}, rtl::clWhite);
  }
  EXPECT_EQ(At(img, 0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(At(img, 1, 0), qRgb(255, 255, 255));
  EXPECT_EQ(At(img, 2, 0), qRgb(255, 255, 255));
  EXPECT_EQ(At(img, 3, 0), qRgb(0, 0, 0));
}

TEST(NineGrid, CornersStayUnscaledAndTheMiddleStretches) {
  // A 5 x 5 source whose pixel (x, y) is (40x, 40y, 100); left column and top row 2 wide, the right column
  // and bottom row start at 3.
  QImage src(5, 5, QImage::Format_ARGB32_Premultiplied);
  // The colour records the position: red / 40 is the source column, green / 40 the row. Wanting
  // (120, 0, 100) means source pixel (3, 0).
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) reinterpret_cast<QRgb*>(src.scanLine(y))[x] = qRgb(40 * x, 40 * y, 100);
  QImage img = Canvas(40, 40, qRgb(1, 2, 3));
  {
    TCanvas c(img);
    // The target is 20 x 15. Columns 10-11 come from source columns 0-1, columns 28-29 from 3-4,
    // and source column 2 fills the 16 between. Likewise source row 2 fills rows 12 to 22.
    DrawNineGrid({10, 10, 30, 25}, {2, 2, 3, 3}, {0, 0, 5, 5}, c, src, false);
  }
  struct Probe {
    int x, y;
    QRgb want;
  } probes[] = {
      {10, 10, qRgb(0, 0, 100)},    {11, 11, qRgb(40, 40, 100)},   // top-left corner
      {28, 10, qRgb(120, 0, 100)},  {29, 11, qRgb(160, 40, 100)},  // top-right corner
      {10, 23, qRgb(0, 120, 100)},  {29, 24, qRgb(160, 160, 100)}, // bottom corners
      {20, 17, qRgb(80, 80, 100)},                                 // centre
      {15, 10, qRgb(80, 0, 100)},   {10, 17, qRgb(0, 80, 100)},    // edges
      {9, 9, qRgb(1, 2, 3)},        {30, 25, qRgb(1, 2, 3)},       // outside
  };
  for (const Probe& p : probes) EXPECT_EQ(At(img, p.x, p.y), p.want) << p.x << "," << p.y;
}

TEST(NineGrid, DestinationSmallerThanTheCornersDrawsNoMiddle) {
  QImage src(5, 5, QImage::Format_ARGB32_Premultiplied);
  src.fill(qRgb(50, 50, 50));
  QImage img = Canvas(10, 10, qRgb(0, 0, 0));
  TCanvas c(img);
  // The corners need 2 + 2 = 4 pixels but the target has 3, so the middle would come out -1 wide.
  DrawNineGrid({0, 0, 3, 3}, {2, 2, 3, 3}, {0, 0, 5, 5}, c, src, true);  // must not crash or wrap around
  EXPECT_EQ(c.Pixel(0, 0), qRgb(50, 50, 50));
  EXPECT_EQ(c.Pixel(5, 5), qRgb(0, 0, 0));
}

TEST(GlyphLayout, Table) {
  auto fixed = [](const TRect&, const QString&) { return TSize{30, 10}; };
  struct Case {
    const char* what;
    TRect client;
    QString caption;
    TSize glyph;
    // -1 asks for a value worked out from the free space. Both -1: (100 - 16 - 30) / 3 = 18, so
    // the text starts at 18 + 16 + 18 = 52. Margin alone, glyph on top: (60 - 16 - 4 - 10) / 2 =
    // 15, plus the client's top 5 is 20. Spacing alone: the text is centred in what the glyph
    // leaves, 18 + (82 - 30) / 2 = 44.
    int layout, margin, spacing;
    TPoint glyphPos;
    // An empty caption gets an empty rectangle, not the measured 30 x 10, and its spacing is
    // dropped: the glyph is centred alone at (100 - 16) / 2 = 42.
    TRect text;
  } cases[] = {
      {"both -1: three equal parts", {0, 0, 100, 20}, "Go", {16, 16}, blGlyphLeft, -1, -1, {18, 2}, {52, 5, 82, 15}},
      {"glyph right", {0, 0, 100, 20}, "Go", {16, 16}, blGlyphRight, 4, 4, {80, 2}, {46, 5, 76, 15}},
      {"empty caption: spacing 0", {0, 0, 100, 20}, "", {16, 16}, blGlyphLeft, -1, 4, {42, 2}, {58, 10, 58, 10}},
      {"glyph top, offset client", {10, 5, 110, 65}, "Go", {16, 16}, blGlyphTop, -1, 4, {52, 20}, {45, 40, 75, 50}},
      {"spacing -1 only", {0, 0, 100, 20}, "Go", {16, 16}, blGlyphLeft, 2, -1, {2, 2}, {44, 5, 74, 15}},
      {"glyph bottom", {0, 0, 40, 50}, "Go", {16, 16}, blGlyphBottom, 3, 2, {12, 31}, {5, 19, 35, 29}},
  };
  for (const Case& c : cases) {
    TPoint g;
    TRect t;
    CalcGlyphLayout(c.client, c.caption, c.glyph, c.layout, c.margin, c.spacing, g, t, fixed);
    EXPECT_EQ(g, c.glyphPos) << c.what;
    EXPECT_EQ(t, c.text) << c.what;
  }
}

TEST(GlyphLayout, CaptionIsMeasuredBesideTheGlyph) {
  TRect seen;
  // Records the space offered to the caption: beside the glyph 100 - 16 - 4 = 80 wide, below it 60
  // - 16 = 44 high, as a spacing of -1 takes nothing off.
  auto spy = [&seen](const TRect& r, const QString&) {
    seen = r;
    return TSize{10, 10};
  };
  TPoint g;
  TRect t;
  CalcGlyphLayout({0, 0, 100, 20}, "x", {16, 16}, blGlyphLeft, 0, 4, g, t, spy);
  EXPECT_EQ(seen, (TRect{0, 0, 80, 20}));
  CalcGlyphLayout({0, 0, 100, 60}, "x", {16, 16}, blGlyphTop, 0, -1, g, t, spy);
  EXPECT_EQ(seen, (TRect{0, 0, 100, 44}));
}

TEST(Ellipsis, Candidates) {
  auto chars = [](const QString& s) { return static_cast<int>(s.size()); };
  EXPECT_EQ(FitWithEllipsis("C:\\dir\\file.txt", elPath, 14, chars), "C:...\\file.txt");
  // The whole path has 15 characters and would fit in 17, yet it is cut: testing for a fit is left
  // to the caller. The last part takes 9, the dots 3, leaving 5 for the start.
  EXPECT_EQ(FitWithEllipsis("C:\\dir\\file.txt", elPath, 17, chars), "C:\\di...\\file.txt");
  // The last path part stays whole even when it does not fit, so the result can exceed the limit,
  // here 12 against 5.
  EXPECT_EQ(FitWithEllipsis("C:\\dir\\file.txt", elPath, 5, chars), "...\\file.txt");
  EXPECT_EQ(FitWithEllipsis("abcdef", elEnd, 5, chars), "ab...");
  EXPECT_EQ(FitWithEllipsis("abcdef", elPath, 5, chars), "ab...");  // no separator: cut at the end
  EXPECT_EQ(FitWithEllipsis("abcdef", elWord, 2, chars), "a...");
}

TEST(SmoothText, WordWrap) {
  auto chars = [](const QString& s) { return static_cast<int>(s.size()); };
  using L = std::vector<std::pair<int, int>>;
  auto lines = [&](const QString& text, int width) {
    L out;
    for (const TTextLine& l : SmoothWrapText(text, width, chars)) out.push_back({l.Start, l.Length});
    return out;
  };
  // "ab cd" fills the 5 exactly; the blank after it stays on the line without counting against the
  // width, hence length 6. After the oversized token in the next case the blank opens the
  // following line.
  EXPECT_EQ(lines("ab cd ef", 5), (L{{0, 6}, {6, 2}}));
  EXPECT_EQ(lines("abcdefgh x", 3), (L{{0, 8}, {8, 2}}));  // a token too wide stands alone
  EXPECT_EQ(lines("\r\nab", 10), (L{{0, 0}, {2, 2}}));     // a leading break gives an empty line
  EXPECT_EQ(lines("ab cd\nef", 0), (L{{0, 5}, {6, 2}}));   // no width: breaks only
  EXPECT_EQ(lines("a_b1 c", 4), (L{{0, 5}, {5, 1}}));      // letters, digits and _ make one token
  EXPECT_EQ(lines("", 4), (L{{0, 0}}));
}

TEST(SmoothText, ScaleFactorAndPlacement) {
  EXPECT_EQ(GlyphScaleFactor(50), 16);
  EXPECT_EQ(GlyphScaleFactor(51), 8);
  EXPECT_EQ(GlyphScaleFactor(100), 8);
  EXPECT_EQ(GlyphScaleFactor(101), 4);
  int a = taRightJustify, l = tlTop;
  // Both arguments are read and overwritten. Turned clockwise, a line runs downwards: its right
  // end is at the bottom and its top faces right. Without tfClockwise it runs upwards, so its left
  // end is at the bottom.
  VerticalPlacement(tfVertical | tfClockwise, a, l);
  EXPECT_EQ(l, tlBottom);
  EXPECT_EQ(a, taRightJustify);
  a = taLeftJustify, l = tlBottom;
  VerticalPlacement(tfVertical, a, l);
  EXPECT_EQ(l, tlBottom);
  EXPECT_EQ(a, taRightJustify);
  a = taCenter, l = tlCenter;
  VerticalPlacement(tfVertical, a, l);
  EXPECT_EQ(a, taCenter);
  EXPECT_EQ(l, tlCenter);
}

TEST(SmoothText, CacheEvictsRoundRobin) {
  TSmoothSymbolCache cache;
  auto font = [](int px) {
    QFont f("Sans");
    f.setPixelSize(px);
    return f;
  };
  // Fills the cache without evicting, size i landing in slot i. Slots count from 1 because Find
  // answers 0 for a font that is absent.
  for (int i = 1; i <= 1000; ++i) cache.SetFor(font(i));
  EXPECT_EQ(cache.Find(font(1)), 1);
  EXPECT_EQ(cache.Find(font(1000)), 1000);
  EXPECT_EQ(cache.RoundRobin(), 0);
  cache.SetFor(font(1001));  // the 1001st font evicts the set after the pointer
  EXPECT_EQ(cache.Find(font(1)), 0);
  EXPECT_EQ(cache.Find(font(1001)), 1);
  EXPECT_EQ(cache.RoundRobin(), 1);
  cache.SetFor(font(1002));
  EXPECT_EQ(cache.Find(font(2)), 0);
  EXPECT_EQ(cache.Find(font(1002)), 2);
  // A font already cached is found, not added.
  cache.SetFor(font(500));
  EXPECT_EQ(cache.RoundRobin(), 2);
}

TEST(SmoothText, FontsCompareByHeightNameAndStyleNotColour) {
  QFont a("Sans"), b("Sans");
  a.setPixelSize(12);
  b.setPixelSize(12);
  EXPECT_TRUE(SmoothFontsEqual(a, b));
  b.setBold(true);
  EXPECT_FALSE(SmoothFontsEqual(a, b));
  // Fonts set by point size report a pixel size of -1, so comparing pixelSize() alone would call
  // these two equal.
  QFont p("Sans"), q("Sans");
  p.setPointSize(9);
  q.setPointSize(10);
  EXPECT_FALSE(SmoothFontsEqual(p, q));
}

TEST(SmoothText, GlyphsAreRenderedOnceAndSparsely) {
  QFont f("Sans");
  f.setPixelSize(13);
  TSmoothSymbolSet set(f);
  const TSmoothSymbol& g = set.Glyph(u'W');
  EXPECT_TRUE(g.Rendered());
  EXPECT_GT(g.Width, 0);
  EXPECT_EQ(static_cast<int>(g.Bits.size()), g.Width * g.Height);
  EXPECT_TRUE(set.HasGlyph(u'W'));
  // Asking about Q must not render it: the pixel count below is still that of W alone.
  EXPECT_FALSE(set.HasGlyph(u'Q'));
  EXPECT_EQ(set.CachedPixels(), int64_t(g.Width) * g.Height);
}

TEST(SmoothText, BlendsInkOverTheBackground) {
  QImage img = Canvas(60, 30, qRgb(255, 255, 255));
  TFont font;
  font.Font = QFont("Sans");
  font.Font.setPixelSize(20);
  {
    TCanvas c(img);
    SmoothTextOut(c, {0, 0, 60, 30}, "M", font, rtl::clBlack, taLeftJustify, tlTop, 0, elNone);
  }
  // Somewhere inside the glyph the blend reaches full ink; outside the clip nothing changes.
  int dark = 255;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) dark = std::min(dark, qRed(At(img, x, y)));
  EXPECT_LT(dark, 64);
  EXPECT_EQ(At(img, 59, 29), qRgb(255, 255, 255));
}

}  // namespace
