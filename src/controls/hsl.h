#pragma once
// Conversions between colours and hue, saturation and lightness (each 0..255), and blending. No Qt here.

#include "rtl/colors.h"

namespace controls {

// H is left as it was for a grey (no hue).
void ColorToHSL(rtl::TColor color, int& h, int& s, int& l);
rtl::TColor HSLToColor(int h, int s, int l);
// Each channel c1 + round((c2 - c1) * fraction).
rtl::TColor BlendColors(rtl::TColor color1, rtl::TColor color2, double fraction);

}  // namespace controls
