/*
 * Converts colours through fractions of 0 to 1, scaling to 0..255 only at the ends. Rounding there
 * makes a round trip inexact: pure green becomes 85, 255, 128, which converts back to 1, 255, 1.
 */
#include "controls/hsl.h"

#include <algorithm>

#include "classlib/sysutils.h"

namespace controls {

using classlib::Round;

void ColorToHSL(rtl::TColor color, int& h, int& s, int& l) {
  color = rtl::ColorToRGB(color);
  double r = rtl::GetRValue(color) / 255.0, g = rtl::GetGValue(color) / 255.0, b = rtl::GetBValue(color) / 255.0;
  double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  double lum = (mx + mn) / 2;
  // Leaving early for greys also keeps the divisions below from dividing by zero.
  if (mx == mn) {
    s = 0;
    l = static_cast<int>(Round(mx * 255));
    return;
  }
  double d = mx - mn;
  double sat = lum < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
  double hue;
  if (r == mx)
    hue = (g - b) / d;
  else if (g == mx)
    hue = 2 + (b - r) / d;
  else
    hue = 4 + (r - g) / d;
  hue /= 6;
  // A red-led colour with more blue than green comes out negative; magenta's -1/6 wraps to 5/6.
  if (hue < 0) hue += 1;
  h = static_cast<int>(Round(hue * 255));
  s = static_cast<int>(Round(sat * 255));
  l = static_cast<int>(Round(lum * 255));
}

rtl::TColor HSLToColor(int h, int s, int l) {
  if (s == 0) return rtl::RGBColor(l, l, l);
  double sf = s / 255.0, lf = l / 255.0, hf = h / 255.0;
  double m2 = lf >= 0.5 ? lf + sf - lf * sf : lf * (1 + sf);
  double m1 = 2 * lf - m2;
  // One channel's value at its place on the hue circle; red and blue are read a third of a turn
  // either side of green, hence the wrap.
  auto f = [m1, m2](double x) {
    if (x < 0) x += 1;
    if (x > 1) x -= 1;
    if (6 * x < 1) return m1 + (m2 - m1) * 6 * x;
    if (2 * x < 1) return m2;
    if (3 * x < 2) return m1 + (m2 - m1) * (2.0 / 3 - x) * 6;
    return m1;
  };
  auto c = [&](double x) { return static_cast<int>(Round(255 * f(x))); };
  return rtl::RGBColor(c(hf + 1.0 / 3), c(hf), c(hf - 1.0 / 3));
}

rtl::TColor BlendColors(rtl::TColor color1, rtl::TColor color2, double fraction) {
  color1 = rtl::ColorToRGB(color1);
  color2 = rtl::ColorToRGB(color2);
  // The fraction is not clamped: from 100 to 200, 0.25 gives 125 but 2 gives 300.
  auto ch = [fraction](int a, int b) { return static_cast<int>(a + Round((b - a) * fraction)); };
  return rtl::RGBColor(ch(rtl::GetRValue(color1), rtl::GetRValue(color2)), ch(rtl::GetGValue(color1), rtl::GetGValue(color2)),
                       ch(rtl::GetBValue(color1), rtl::GetBValue(color2)));
}

}  // namespace controls
