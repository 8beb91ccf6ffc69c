/*
 * Checks colour arithmetic channel by channel, then the lookup of system colours and the naming of
 * colours. The formulas run through one table of computed and expected values, whose rows pin down
 * clamping at 0 and 255 and the rounding rule of the function concerned. Tests that change the
 * system colour table hold a guard that restores it.
 */
#include "rtl/colors.h"

#include <gtest/gtest.h>

using namespace rtl;

namespace {

// Restoring in the destructor also covers a test that is left early, so changed colours don't leak
// into later tests.
struct SysColorsGuard {
  ~SysColorsGuard() { ResetSysColors(); }
};

TEST(Colors, ChannelFormulas) {
  struct Case {
    const char* what;
    TColor got, want;
  } cases[] = {
      {"light saturates near the top", ApplyLight(RGBColor(250, 0, 244), 10), RGBColor(255, 10, 254)},
      {"light at the edge", ApplyLight(RGBColor(245, 0, 0), 10), RGBColor(255, 10, 10)},
      {"dark floors at zero", ApplyDark(RGBColor(5, 20, 10), 10), RGBColor(0, 10, 0)},
      {"modify 0 percent", ModifyColor(0, RGBColor(1, 2, 3), RGBColor(200, 100, 50)), RGBColor(1, 2, 3)},
      {"modify 100 percent", ModifyColor(100, RGBColor(1, 2, 3), RGBColor(200, 100, 50)), RGBColor(200, 100, 50)},
      {"modify truncates toward zero", ModifyColor(50, RGBColor(0, 100, 255), RGBColor(255, 0, 0)),
       RGBColor(127, 50, 128)},
      {"split scale 0 is the minimum", ColorSplit(RGBColor(10, 200, 30), RGBColor(50, 100, 30), 0),
       RGBColor(10, 100, 30)},
      {"split scale 1 is the maximum", ColorSplit(RGBColor(10, 200, 30), RGBColor(50, 100, 30), 1),
       RGBColor(50, 200, 30)},
      {"split rounds halves to even", ColorSplit(RGBColor(0, 0, 0), RGBColor(5, 3, 1), 0.5), RGBColor(2, 2, 0)},
      {"scale clamps", ScaleColor(RGBColor(100, 200, 10), 1.5), RGBColor(150, 255, 15)},
      {"scale rounds halves to even", ScaleColor(RGBColor(5, 3, 1), 0.5), RGBColor(2, 2, 0)},
      {"mix white into black", MixColors(clWhite, clBlack), RGBColor(76, 76, 76)},
      {"mix rounds", MixColors(RGBColor(10, 0, 0), RGBColor(0, 0, 100)), RGBColor(3, 0, 70)},
      {"gray level", GetState_GrayLevel(RGBColor(100, 200, 50)), RGBColor(154, 154, 154)},
      {"gray level of white", GetState_GrayLevel(clWhite), RGBColor(254, 254, 254)},
      {"warning red", GetWarningRed(), RGBColor(255, 64, 64)},
      {"golden", GetGolden(), RGBColor(196, 183, 157)},
      {"dark gold", GetDarkGold(), RGBColor(81, 81, 81)},
  };
  // ModifyColor and ColorSplit round differently. Half way from 255 to 0 is a step of -127.5, cut
  // to -127, which gives 128; half way from 0 to 255 gives 127. ColorSplit and ScaleColor take
  // halves to the even neighbour: 2.5 and 1.5 both become 2, and 0.5 becomes 0.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // The result lies 30 percent of the way from the first value to the second: 100 + 0.3 * 100 =
  // 130.
  EXPECT_EQ(GetLightValue(100, 200), 130);
  EXPECT_EQ(GetLightValue(0, 0), 0);
}

// A system colour constant holds a table index in its low byte and a marker in its top byte.
// Functions that resolve it see the table's colour, while ModifyColor takes the index itself for
// the red channel, hence the 5 for the window colour.
TEST(Colors, SystemColoursResolveThroughTheTable) {
  SysColorsGuard guard;
  SetSysColor(COLOR_HIGHLIGHT, RGBColor(0, 0, 255));
  SetSysColor(COLOR_WINDOW, RGBColor(255, 255, 255));
  EXPECT_EQ(ColorToRGB(clHighlight), RGBColor(0, 0, 255));
  // The older top byte resolves the same way.
  EXPECT_EQ(ColorToRGB(static_cast<TColor>(0x8000000Du)), RGBColor(0, 0, 255));
  // 0*76+255*179 = 45645 / 255 = 179; 255*76+255*179 = 255.
  EXPECT_EQ(MixColors(clHighlight, clWindow), RGBColor(179, 179, 255));
  // ModifyColor is not resolved: a system constant's low bytes are used as they stand.
  EXPECT_EQ(ModifyColor(0, clWindow, clBlack), RGBColor(5, 0, 0));
  // A plain colour has no marker and passes through unchanged.
  EXPECT_EQ(ColorToRGB(RGBColor(1, 2, 3)), RGBColor(1, 2, 3));
}

TEST(Colors, Names) {
  EXPECT_EQ(ColorToString(clBtnFace), "clBtnFace");
  EXPECT_EQ(ColorToString(static_cast<TColor>(0x8000000Fu)), "clBtnFace");
  EXPECT_EQ(ColorToString(clRed), "clRed");
  // A colour without a name is written as a dollar sign and eight hexadecimal digits, leading
  // zeros included.
  EXPECT_EQ(ColorToString(0x00123456), "$00123456");
}

}  // namespace
