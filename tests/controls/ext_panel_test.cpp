/*
 * Checks an extended panel by painting it into an image with RenderToImage and comparing single
 * pixels with colours worked out beforehand, and by reading its properties, client area and window
 * mask. The tests share the two small helpers below and no other state: a test builds its panels
 * afresh under a look guard for mode 1, sets the size and, unless the default kind is wanted, the
 * kind, and then renders. Probe coordinates follow from the panel's size, so after changing a
 * resize call they have to be worked out again.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/form.h"
#include "controls/hsl.h"
#include "controls/xp_ext_panel.h"
#include "test_support.h"

using namespace controls;
using rtl::RGBColor;

namespace {

QRgb Rgb(int r, int g, int b) { return qRgb(r, g, b); }
// Forces the alpha byte to 255, which is what qRgb gives, so that a comparison depends on red,
// green and blue alone, whatever alpha the image holds.
QRgb At(const QImage& img, int x, int y) { return img.pixel(x, y) | 0xFF000000u; }

TEST(ExtPanel, DefaultsAndTheDefaultColour) {
  test::TLookGuard look(1);
  TXPExtPanel p;
  EXPECT_EQ(p.width(), 185);
  EXPECT_EQ(p.height(), 41);
  EXPECT_EQ(p.Kind(), epkBackground);
  EXPECT_TRUE(p.UseDefaultColor());
  EXPECT_EQ(p.Color(), static_cast<TColor>(14609391));
  p.SetColor(RGBColor(1, 2, 3));  // a loaded panel: the default colour goes
  EXPECT_FALSE(p.UseDefaultColor());
  p.SetUseDefaultColor(true);
  EXPECT_EQ(p.Color(), static_cast<TColor>(14609391));

  // While its form loads a colour change keeps the switch; loading ends with the colour set's face again.
  TForm form;
  // A panel built with a form as its owner counts as loading until form.Loaded() runs; the one
  // above has no owner and takes a colour as a finished panel does.
  auto* loading = new TXPExtPanel(&form);
  ASSERT_TRUE(loading->Loading());
  loading->SetColor(RGBColor(1, 2, 3));
  EXPECT_TRUE(loading->UseDefaultColor());
  form.Loaded();
  EXPECT_EQ(loading->Color(), static_cast<TColor>(14609391));
  EXPECT_FALSE(loading->UseDefaultColor());  // that assignment changed the colour
}

TEST(ExtPanel, TopShadowRows) {
  test::TLookGuard look(1);
  TXPExtPanel p;
  p.resize(30, 10);
  p.SetKind(epkGradient);
  p.SetBeginColor(RGBColor(0, 0, 0));
  p.SetEndColor(RGBColor(200, 100, 50));
  p.SetColor(RGBColor(10, 20, 30));
  QImage img = p.RenderToImage();
  // Fractions 0, 0.6, 0.8 and 0.95 of the way from the begin to the end colour, then the panel colour.
  const QRgb rows[] = {Rgb(0, 0, 0), Rgb(120, 60, 30), Rgb(160, 80, 40), Rgb(190, 95, 48), Rgb(10, 20, 30),
                       Rgb(10, 20, 30)};
  // Both edge columns are probed, so a shadow that stops short of the panel's sides fails. In row
  // 3 the blue part is 0.95 x 50 = 47.5, expected as 48.
  for (int y = 0; y < 6; ++y) {
    EXPECT_EQ(At(img, 0, y), rows[y]) << y;
    EXPECT_EQ(At(img, 29, y), rows[y]) << y;
  }
  EXPECT_EQ(At(img, 15, 9), Rgb(10, 20, 30));
}

TEST(ExtPanel, SimpleBorderSides) {
  test::TLookGuard look(1);
  const QRgb red = Rgb(255, 0, 0), white = Rgb(255, 255, 255);
  struct {
    bool top, bottom, left, right;
    std::vector<QPoint> lined;
  } cases[] = {
      {false, true, false, false, {{0, 19}, {25, 19}, {49, 19}}},
      {true, false, false, false, {{0, 0}, {49, 0}}},
      {false, false, true, false, {{0, 0}, {0, 19}}},
      {false, false, false, true, {{49, 0}, {49, 19}}},
  };
  for (const auto& c : cases) {
    TXPExtPanel p;
    p.resize(50, 20);
    p.SetKind(epkSimple);
    p.SetTransparent(false);
    p.SetColor(rtl::clWhite);
    p.SetBorderColor(rtl::clRed);
    p.SetShowBorder(true);
    p.SetShowTop(c.top);
    p.SetShowBottom(c.bottom);
    p.SetShowLeft(c.left);
    p.SetShowRight(c.right);
    QImage img = p.RenderToImage();
    int lined = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 50; ++x) lined += At(img, x, y) == red;
    // A line along the top or bottom of the 50 x 20 panel covers 50 pixels, one down a side 20. An
    // exact count also rules out a thicker line or a second side.
    EXPECT_EQ(lined, c.top || c.bottom ? 50 : 20);
    for (QPoint q : c.lined) EXPECT_EQ(At(img, q.x(), q.y()), red) << q.x() << "," << q.y();
    EXPECT_EQ(At(img, 25, 10), white);
  }
  // Without ShowBorder no line at all.
  TXPExtPanel p;
  p.resize(50, 20);
  p.SetKind(epkSimple);
  p.SetTransparent(false);
  p.SetColor(rtl::clWhite);
  EXPECT_EQ(At(p.RenderToImage(), 0, 19), white);
}

TEST(ExtPanel, BitmapPlacement) {
  test::TLookGuard look(1);
  QImage bitmap(4, 10, QImage::Format_RGB32);
  bitmap.fill(Qt::red);
  const QRgb red = Rgb(255, 0, 0), white = Rgb(255, 255, 255);
  // Where the top left corner of the 4 x 10 bitmap lands in a 30 x 50 panel: right is 30 - 4 = 26,
  // bottom 50 - 10 = 40, centre 26 / 2 = 13 and 40 / 2 = 20.
  struct {
    TTextAlignment alignment;
    TTextLayout layout;
    int left, top;
  } cases[] = {
      {taLeftJustify, tlTop, 0, 0},
      {taRightJustify, tlBottom, 26, 40},  // the whole bitmap: rows 40 to 49 (it used to start at 41)
      {taCenter, tlCenter, 13, 20},
  };
  for (const auto& c : cases) {
    TXPExtPanel p;
    p.resize(30, 50);
    p.SetKind(epkBitmap);
    p.SetTransparent(false);
    p.SetColor(rtl::clWhite);
    p.SetBitmap(bitmap);
    p.SetAlignment(c.alignment);
    p.SetLayout(c.layout);
    QImage img = p.RenderToImage();
    EXPECT_EQ(At(img, c.left, c.top), red) << c.left << "," << c.top;
    EXPECT_EQ(At(img, c.left + 3, c.top + 9), red) << c.left << "," << c.top;
    // The pixels just outside the bitmap must show the panel colour. Where the bitmap touches an
    // edge there is no such pixel in the image, so the probe is left out.
    if (c.top > 0) {
      EXPECT_EQ(At(img, c.left, c.top - 1), white);
    }
    if (c.left > 0) {
      EXPECT_EQ(At(img, c.left - 1, c.top), white);
    }
    if (c.top + 10 < 50) {
      EXPECT_EQ(At(img, c.left, c.top + 10), white);
    }
  }
  // An empty bitmap shows only the colour, even on a transparent panel.
  TXPExtPanel empty;
  empty.resize(30, 50);
  empty.SetKind(epkBitmap);
  empty.SetColor(RGBColor(1, 2, 3));
  QImage img = empty.RenderToImage();
  EXPECT_EQ(At(img, 0, 0), Rgb(1, 2, 3));
  EXPECT_EQ(At(img, 29, 49), Rgb(1, 2, 3));
}

TEST(ExtPanel, EmulatedBackgroundFrame) {
  test::TLookGuard look(1);
  TXPExtPanel p;
  p.resize(20, 10);
  QImage img = p.RenderToImage();
  // On 20 x 10 pixels column 17 mirrors column 2 and row 7 mirrors row 2. The ring at distance 2
  // and the one at distance 3 have another colour at their corners than along their sides, so both
  // places are probed.
  struct {
    int x, y;
    QRgb colour;
  } probes[] = {
      {0, 0, Rgb(255, 247, 247)},  {1, 1, Rgb(255, 247, 247)},  {18, 8, Rgb(255, 247, 247)},
      {2, 2, Rgb(160, 159, 156)},  {17, 2, Rgb(160, 159, 156)}, {2, 7, Rgb(160, 159, 156)},
      {2, 5, Rgb(187, 186, 184)},  {17, 5, Rgb(187, 186, 184)}, {3, 6, Rgb(255, 255, 255)},
      {16, 3, Rgb(255, 255, 255)}, {16, 5, Rgb(216, 216, 216)}, {4, 6, Rgb(216, 216, 216)},
      {5, 5, Rgb(236, 233, 216)},
  };
  for (auto pr : probes) EXPECT_EQ(At(img, pr.x, pr.y), pr.colour) << pr.x << "," << pr.y;
}

TEST(ExtPanel, ClientAreaAndWindowRegion) {
  test::TLookGuard look(1);
  TXPExtPanel p;
  p.resize(200, 100);
  p.SetBorderWidth(2);
  // The default kind keeps 3 pixels for its frame besides the border width of 2, hence 5 on every
  // side; the simple kind below keeps the border width alone.
  EXPECT_EQ(p.ClientArea(), (TRect{5, 5, 195, 95}));
  p.SetKind(epkSimple);
  EXPECT_EQ(p.ClientArea(), (TRect{2, 2, 198, 98}));
  p.SetKind(epkMSMoney);
  // The caption's height depends on the font found at run time, so the expected top is computed
  // from it and not written as a number.
  const int th = QFontMetrics(p.font()).height();
  EXPECT_EQ(p.ClientArea(), (TRect{69, 9 + th + 7, 191, 91}));
  // A layout inside keeps to the client area.
  auto* layout = new QVBoxLayout(&p);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel("x");
  layout->addWidget(label);
  // The panel is not shown, so the layout is made to place the label now; otherwise the geometry
  // read next would not be set yet.
  layout->activate();
  EXPECT_EQ(label->geometry().topLeft(), QPoint(69, 9 + th + 7));
  // The rounded window: the corners cut, the rest kept; another kind has no region.
  QRegion mask = p.mask();
  // A corner loses three pixels: (0,0), (1,0) and (0,1) at the top left, with (1,1) already kept.
  // The other corners mirror this.
  for (QPoint q : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(199, 0), QPoint(0, 99), QPoint(199, 98)})
    EXPECT_FALSE(mask.contains(q)) << q.x() << "," << q.y();
  for (QPoint q : {QPoint(2, 0), QPoint(1, 1), QPoint(0, 2), QPoint(100, 50), QPoint(197, 99)})
    EXPECT_TRUE(mask.contains(q)) << q.x() << "," << q.y();
  p.SetKind(epkWavy);
  EXPECT_TRUE(p.mask().isEmpty());
}

TEST(ExtPanel, WavyGetsDarkerDownwards) {
  test::TLookGuard look(1);
  TXPExtPanel p;
  p.resize(10, 100);
  p.SetKind(epkWavy);
  p.SetColor(RGBColor(100, 140, 200));
  QImage img = p.RenderToImage();
  int h = 0, s = 0, top = 0, bottom = 0;
  // Both calls overwrite h and s; the test compares the lightness values alone.
  ColorToHSL(PixelToColor(img.pixel(0, 0)), h, s, top);
  ColorToHSL(PixelToColor(img.pixel(0, 99)), h, s, bottom);
  // About 20 darker, with a ripple of 3 either way.
  EXPECT_GE(top - bottom, 20 - 6 - 1);
  // The ripple can add 3 at one end and take 3 off at the other, which shifts the difference by up
  // to 6; 1 more allows for rounding. So 13 to 27 passes.
  EXPECT_LE(top - bottom, 20 + 6 + 1);
}

}  // namespace
