/*
 * Checks how the look mode follows from theme state, system version and the XP switch, how the
 * colour set follows the mode, and which colour default-coloured text takes. The mode is shared
 * state outside the tests, so each look test holds a guard and sets the inputs before reading
 * results.
 */
#include <gtest/gtest.h>

#include "controls/canvas.h"
#include "controls/draw_utils.h"
#include "controls/look.h"
#include "test_support.h"

using namespace controls;

namespace {

TEST(LookMode, DecidedByThemesTheSwitchAndTheSystem) {
  struct Case {
    bool themes;
    int major, minor;
    bool useXP;
    int want;
  } cases[] = {
      {false, 5, 0, true, 1},   // a system older than XP, switch on: the emulated look
      {false, 5, 0, false, 0},  // switch off: classic
      {true, 5, 1, true, 2},    // themes active: always the themed look
      {true, 5, 1, false, 2},
      {false, 5, 1, true, 0},   // XP or later with themes off: classic
      {false, 4, 0, true, 1},
  };
  test::TLookGuard guard(1);
  // Each case sets both inputs, so none depends on the one before. With the switch on and themes
  // off, going from 5.0 to 5.1 turns 1 into 0.
  for (const Case& c : cases) {
    SetUseXPStyle(c.useXP);
    SetLookEnvironment({c.themes, c.major, c.minor});
    EXPECT_EQ(GetLookMode(), c.want) << c.themes << " " << c.major << "." << c.minor << " " << c.useXP;
  }
  SetLookEnvironment({false, 5, 1});
  EXPECT_TRUE(IsWindowsXPOrLater());
  SetLookEnvironment({false, 5, 0});
  EXPECT_FALSE(IsWindowsXPOrLater());
}

TEST(LookMode, ColourSetFollowsTheLook) {
  {
    test::TLookGuard guard(1);
    EXPECT_EQ(XPColors().Face, TColor(0xDEEBEF));
    EXPECT_EQ(XPColors().Highlight, TColor(0xC56A31));
    EXPECT_EQ(XPColors().Window, rtl::clWhite);
    EXPECT_EQ(XPColors().ScrollBarSize, 17);
  }
  test::TLookGuard guard(0);
  EXPECT_EQ(XPColors().Face, rtl::clBtnFace);
  EXPECT_EQ(XPColors().GrayText, rtl::clGrayText);
  // Two different start values, so a write to either or a swap would show.
  TColor bg = 1, text = 2;
  GetThemedEditColors(true, false, bg, text);  // not themed: unchanged
  EXPECT_EQ(bg, 1);
  EXPECT_EQ(text, 2);
  EXPECT_EQ(GetCheckGlyphSize(), (TPoint{13, 13}));
}

TEST(ControlText, DefaultColourMeansTheFontsColour) {
  QImage img(40, 30, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  TFont font{QFont("Sans"), rtl::clRed};
  font.Font.setPixelSize(20);
  {
    TCanvas c(img);
    DrawControlText(c, {0, 0, 40, 30}, "M", font, rtl::clDefault, taLeftJustify, tlTop, tfSmooth, elNone);
  }
  // The fullest ink is the font's red, never black.
  int minGreen = 255;
  // Red ink on white lowers green but keeps red high, while black would lower both. The pixel with
  // least green is therefore the fullest ink, and its red tells the two apart.
  QRgb darkest = qRgb(255, 255, 255);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      if (qGreen(img.pixel(x, y)) < minGreen) minGreen = qGreen(img.pixel(x, y)), darkest = img.pixel(x, y);
  EXPECT_LT(minGreen, 64);
  EXPECT_GT(qRed(darkest), 200);
}

}  // namespace
