/*
 * Checks the bitmap helpers on images of a few pixels, small enough for each expected colour to be
 * worked out by hand: colour replacement, gradient, blur, wash, watermark, copying, cell painting
 * and MulDiv. Tests that paint through a TCanvas keep it in an inner block, so it is gone before
 * the pixels are read. System colours are shared by the whole process, so the test that changes
 * them restores them through a guard.
 */
#include "controls/bitmap_utils.h"

#include <gtest/gtest.h>

using namespace controls;
using rtl::RGBColor;

namespace {

// Resets the system colours in its destructor, so later tests see the defaults even if the test
// returns early.
struct SysColorsGuard {
  ~SysColorsGuard() { rtl::ResetSysColors(); }
};

QImage Solid(int w, int h, QRgb c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

TEST(BitmapColours, ButtonFaceReplacementsRunInOrder) {
  SysColorsGuard guard;
  // The face colour equals one of the key colours on purpose: this makes a chained replacement
  // visible. With another face colour the magenta pixel would stop at the face.
  rtl::SetSysColor(rtl::COLOR_BTNFACE, RGBColor(128, 128, 128));
  rtl::SetSysColor(rtl::COLOR_BTNSHADOW, RGBColor(1, 2, 3));
  rtl::SetSysColor(rtl::COLOR_BTNHIGHLIGHT, RGBColor(4, 5, 6));
  QImage img(4, 1, QImage::Format_RGB32);
  img.setPixel(0, 0, qRgb(255, 0, 255));  // magenta -> face (128) -> caught again by 128 -> shadow
  img.setPixel(1, 0, qRgb(191, 191, 191));
  img.setPixel(2, 0, qRgb(255, 255, 255));
  img.setPixel(3, 0, qRgb(10, 20, 30));  // no key colour: unchanged
  ChangeBitmapToButtonFace(img);
  EXPECT_EQ(img.pixel(0, 0), qRgb(1, 2, 3));
  EXPECT_EQ(img.pixel(1, 0), qRgb(1, 2, 3));
  EXPECT_EQ(img.pixel(2, 0), qRgb(4, 5, 6));
  EXPECT_EQ(img.pixel(3, 0), qRgb(10, 20, 30));

  QImage tree(1, 1, QImage::Format_RGB32);
  tree.setPixel(0, 0, qRgb(255, 0, 255));
  ChangeTreeBitmapToCurrentSetting(tree);  // magenta goes to the window colour, last
  // The window colour was not set above, so the white expected here is its default.
  EXPECT_EQ(tree.pixel(0, 0), qRgb(255, 255, 255));
}

TEST(BitmapColours, PaletteReplacementTakesTheFirstEntryOnly) {
  QImage img(3, 1, QImage::Format_Indexed8);
  img.setColorTable({qRgb(255, 0, 255), qRgb(255, 255, 255), qRgb(255, 0, 255)});
  // Entries 0 and 2 both hold fuchsia, but the search stops at the first match, so entry 2 keeps
  // its colour.
  ReplaceBitmapColor(img, rtl::clFuchsia, RGBColor(7, 8, 9));
  EXPECT_EQ(img.color(0), qRgb(7, 8, 9));
  EXPECT_EQ(img.color(2), qRgb(255, 0, 255));
  QImage rgb = Solid(1, 1, qRgb(255, 0, 255));
  ReplaceBitmapColor(rgb, rtl::clFuchsia, RGBColor(7, 8, 9));  // not indexed: unchanged
  EXPECT_EQ(rgb.pixel(0, 0), qRgb(255, 0, 255));
}

TEST(BitmapGradient, TwoHundredFiftySixBands) {
  QImage img(1, 256, QImage::Format_ARGB32_Premultiplied);
  {
    TCanvas c(img);
    DrawVerticalGradient(c, {0, 0, 1, 256}, rtl::clBlack, rtl::clRed);
  }
  // With 256 rows for 256 bands, row n is band n and has red n.
  EXPECT_EQ(img.pixel(0, 100), qRgb(100, 0, 0));
  QImage two(1, 2, QImage::Format_ARGB32_Premultiplied);
  {
    TCanvas c(two);
    DrawVerticalGradient(c, {0, 0, 1, 2}, rtl::clBlack, rtl::clRed);
  }
  // Row 0 is band 63 (the only band spanning 0..1), row 1 band 191.
  EXPECT_EQ(two.pixel(0, 0), qRgb(63, 0, 0));
  // Band edges are rounded: band 191 starts at 191 * 2 / 256 = 1.49, taken as 1, and ends at 1.5,
  // taken as 2. Its neighbours start and end on the same row and so paint nothing.
  EXPECT_EQ(two.pixel(0, 1), qRgb(191, 0, 0));
}

TEST(BitmapEffects, BlurWashWatermark) {
  QImage src(3, 1, QImage::Format_RGB32);
  src.setPixel(0, 0, qRgb(0, 0, 0));
  src.setPixel(1, 0, qRgb(30, 0, 0));
  src.setPixel(2, 0, qRgb(90, 0, 0));
  QImage target = Solid(3, 1, 0);
  BlurBitmap(src, target, 1, false, 0, 0, 0);
  // Radius 1 averages a pixel with its neighbours, and the window shrinks at the edges: (0 + 30) /
  // 2 = 15, (0 + 30 + 90) / 3 = 40, (30 + 90) / 2 = 60.
  EXPECT_EQ(target.pixel(0, 0), qRgb(15, 0, 0));
  EXPECT_EQ(target.pixel(1, 0), qRgb(40, 0, 0));
  EXPECT_EQ(target.pixel(2, 0), qRgb(60, 0, 0));

  QImage wash = Solid(1, 1, qRgb(100, 0, 200));
  ApplyColorWash(wash, rtl::clWhite, 0.25);
  // A quarter of the way to white: 100 + 155 * 0.25 = 138.75, rounded to 139; 0 gives 63.75, so
  // 64; 200 gives 213.75, so 214.
  EXPECT_EQ(wash.pixel(0, 0), qRgb(139, 64, 214));

  QImage mark(2, 1, QImage::Format_RGB32);
  mark.setPixel(0, 0, qRgb(100, 50, 0));
  mark.setPixel(1, 0, qRgb(60, 30, 10));
  UpdateWatermark(RGBColor(200, 25, 77), mark);
  // The top left pixel is the reference that sets the factors: red 200 / 100 = 2, green 25 / 50 =
  // 0.5. The second pixel follows with 60 * 2 = 120 and 30 * 0.5 = 15.
  EXPECT_EQ(mark.pixel(0, 0), qRgb(200, 25, 0));
  EXPECT_EQ(mark.pixel(1, 0), qRgb(120, 15, 10));  // blue reference 0: factor 1
}

TEST(BitmapCopy, CentredWithCorners) {
  QImage src = Solid(16, 16, qRgb(1, 1, 1));
  QImage target = Solid(20, 20, qRgb(9, 9, 9));
  CopyImageIntoImage_Centred(src, target, true);
  // The offset is (20 - 16) / 2 = 2, so the copy covers 2 to 17 both ways, less its corner pixels.
  EXPECT_EQ(target.pixel(2, 2), qRgb(9, 9, 9));  // a corner left alone
  EXPECT_EQ(target.pixel(3, 2), qRgb(1, 1, 1));
  EXPECT_EQ(target.pixel(17, 17), qRgb(9, 9, 9));
  EXPECT_EQ(target.pixel(1, 5), qRgb(9, 9, 9));
  QImage small = Solid(2, 2, qRgb(9, 9, 9));
  CopyImageIntoImage(src, small, -1, -1, false);  // clipped, not written past the target
  EXPECT_EQ(small.pixel(1, 1), qRgb(1, 1, 1));
}

TEST(CellPainters, DisabledCellHatching) {
  QImage img(10, 10, QImage::Format_ARGB32_Premultiplied);
  img.fill(qRgb(255, 255, 255));
  {
    TCanvas c(img);
    DrawDisableCell(c, {0, 0, 10, 10}, rtl::clBlack);
  }
  // The dark points lie on the diagonals x + y = 1, 9 and 17, the white ones below on 0, 6, 10 and
  // 18.
  for (auto [x, y] : {std::pair{0, 9}, {5, 4}, {9, 0}, {0, 1}, {1, 0}, {8, 9}, {9, 8}})
    EXPECT_EQ(img.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
  for (auto [x, y] : {std::pair{0, 0}, {5, 5}, {9, 9}, {3, 3}})
    EXPECT_EQ(img.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
}

TEST(CellPainters, ColourSquareIsCentred) {
  QImage img(20, 6, QImage::Format_ARGB32_Premultiplied);
  img.fill(qRgb(255, 255, 255));
  {
    TCanvas c(img);
    DrawColor(c, {0, 0, 20, 6}, rtl::clBlack);
  }
  // The side is the cell's height, 6, and the left edge (20 - 6) / 2 = 7, so columns 7 to 12 are
  // filled.
  EXPECT_EQ(img.pixel(6, 0), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(7, 0), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(12, 5), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(13, 5), qRgb(255, 255, 255));
}

// Halves round away from zero: 0.5 to 1, -0.5 to -1, 7.5 to 8. A zero divisor yields -1, which a
// caller cannot tell from a genuine result of -1.
TEST(Arithmetic, MulDiv) {
  EXPECT_EQ(MulDiv(1, 1, 2), 1);
  EXPECT_EQ(MulDiv(-1, 1, 2), -1);
  EXPECT_EQ(MulDiv(10, 3, 4), 8);
  EXPECT_EQ(MulDiv(5, 5, 0), -1);
}

}  // namespace
