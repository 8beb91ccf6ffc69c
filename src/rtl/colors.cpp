/*
 * Resolves system colours through a replaceable table, names colours, and mixes them channel by
 * channel. A mixing routine that resolves its input calls ColorToRGB first, then splits the value
 * into red, green and blue, computes each channel and packs the results with RGBColor. Changes
 * made through SetSysColor therefore show in the next resolved result, while values computed
 * earlier stay as they were.
 */
#include "rtl/colors.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "classlib/sysutils.h"

namespace rtl {

namespace {

// The classic scheme, as RGB triples by index.
constexpr std::array<TColor, SysColorCount> DefaultSysColors = {
    RGBColor(212, 208, 200),  // scroll bar
    RGBColor(58, 110, 165),   // background
    RGBColor(10, 36, 106),    // active caption
    RGBColor(128, 128, 128),  // inactive caption
    RGBColor(212, 208, 200),  // menu
    RGBColor(255, 255, 255),  // window
    RGBColor(0, 0, 0),        // window frame
    RGBColor(0, 0, 0),        // menu text
    RGBColor(0, 0, 0),        // window text
    RGBColor(255, 255, 255),  // caption text
    RGBColor(212, 208, 200),  // active border
    RGBColor(212, 208, 200),  // inactive border
    RGBColor(128, 128, 128),  // application work space
    RGBColor(10, 36, 106),    // highlight
    RGBColor(255, 255, 255),  // highlight text
    RGBColor(212, 208, 200),  // button face
    RGBColor(128, 128, 128),  // button shadow
    RGBColor(128, 128, 128),  // gray text
    RGBColor(0, 0, 0),        // button text
    RGBColor(212, 208, 200),  // inactive caption text
    RGBColor(255, 255, 255),  // button highlight
    RGBColor(64, 64, 64),     // 3D dark shadow
    RGBColor(212, 208, 200),  // 3D light
    RGBColor(0, 0, 0),        // info text
    RGBColor(255, 255, 225),  // info background
    RGBColor(0, 0, 0),        // (unused)
    RGBColor(0, 0, 128),      // hot light
    RGBColor(166, 202, 240),  // gradient active caption
    RGBColor(192, 192, 192),  // gradient inactive caption
    RGBColor(10, 36, 106),    // menu highlight
    RGBColor(212, 208, 200),  // menu bar
};

// The working copy is made from the defaults on first use, so it is ready even for callers that
// run during static initialisation. The defaults stay untouched for ResetSysColors.
std::array<TColor, SysColorCount>& SysColors() {
  static std::array<TColor, SysColorCount> table = DefaultSysColors;
  return table;
}

// Clamps while still 64 bits wide, so a large product is limited before it is narrowed to int.
int Clamp255(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, 255)); }

struct NamedColor {
  TColor Value;
  const char* Name;
};
// Searched by exact value. Index 25 has no entry, so that system colour is written in hexadecimal.
constexpr NamedColor ColorNames[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clScrollBar, "clScrollBar"}, {clBackground, "clBackground"}, {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"}, {clMenu, "clMenu"}, {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"}, {clMenuText, "clMenuText"}, {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"}, {clActiveBorder, "clActiveBorder"}, {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"}, {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"}, {clBtnShadow, "clBtnShadow"}, {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"}, {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"}, {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"}, {clInfoBk, "clInfoBk"}, {clHotLight, "clHotLight"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"}, {clMenuHighlight, "clMenuHighlight"},
    {clMenuBar, "clMenuBar"}, {clNone, "clNone"}, {clDefault, "clDefault"},
};

}  // namespace

TColor GetSysColor(int index) {
  if (index < 0 || index >= SysColorCount) return clBlack;
  return SysColors()[static_cast<size_t>(index)];
}

void SetSysColor(int index, TColor rgb) {
  if (index < 0 || index >= SysColorCount) return;
  // Dropping the top byte keeps every stored entry non-negative, so a resolved colour can never
  // itself be taken for a system colour.
  SysColors()[static_cast<size_t>(index)] = rgb & 0xFFFFFF;
}

void ResetSysColors() { SysColors() = DefaultSysColors; }

// Both system forms, top byte 0xFF or 0x80, set the sign bit; clNone and clDefault do not and
// count as ordinary values.
bool IsSysColor(TColor color) { return color < 0; }

// clBtnFace is 0xFF00000F, so its low byte selects entry 15, which starts as (212, 208, 200).
TColor ColorToRGB(TColor color) { return color < 0 ? GetSysColor(color & 0xFF) : color; }

std::string ColorToString(TColor color) {
  // Older code writes system colours with the top byte 0x80; they are the same colours.
  if ((static_cast<uint32_t>(color) >> 24) == 0x80) color = static_cast<TColor>(static_cast<uint32_t>(color) | 0xFF000000u);
  for (const NamedColor& n : ColorNames)
    if (n.Value == color) return n.Name;
  // A colour without a name keeps its blue-green-red order: RGB (255, 64, 64) becomes "$004040FF".
  return "$" + classlib::IntToHex(static_cast<uint32_t>(color), 8);
}

// The order of the two colours does not matter, since each channel starts from the smaller value.
// Channels 100 and 200 with scale 0.5 give 100 + 50 = 150.
TColor ColorSplit(TColor c1, TColor c2, double scale) {
  c1 = ColorToRGB(c1);
  c2 = ColorToRGB(c2);
  auto ch = [scale](int a, int b) {
    // The mask wraps rather than clamps; a scale from 0 to 1 stays between the two channels and
    // never reaches it.
    return static_cast<int>((std::min(a, b) + classlib::Round(std::abs(a - b) * scale)) & 0xFF);
  };
  return RGBColor(ch(GetRValue(c1), GetRValue(c2)), ch(GetGValue(c1), GetGValue(c2)), ch(GetBValue(c1), GetBValue(c2)));
}

TColor ScaleColor(TColor color, double howMuch) {
  color = ColorToRGB(color);
  // Saturates at the ends: 200 scaled by 1.5 is 300 and becomes 255, and a negative factor gives
  // 0.
  auto ch = [howMuch](int c) { return Clamp255(classlib::Round(c * howMuch)); };
  return RGBColor(ch(GetRValue(color)), ch(GetGValue(color)), ch(GetBValue(color)));
}

TColor MixColors(TColor c1, TColor c2) {
  c1 = ColorToRGB(c1);
  c2 = ColorToRGB(c2);
  // The weights 76 and 179 add up to 255, so two equal channels come back unchanged. The second
  // colour dominates: 255 mixed with 0 gives 76, and 0 with 255 gives 179.
  auto ch = [](int a, int b) { return static_cast<int>(classlib::Round((a * 76 + b * 179) / 255.0) & 0xFF); };
  return RGBColor(ch(GetRValue(c1), GetRValue(c2)), ch(GetGValue(c1), GetGValue(c2)), ch(GetBValue(c1), GetBValue(c2)));
}

int GetLightValue(uint8_t srcValue, uint8_t selValue) {
  // Same weights as MixColors for a single channel, with selValue in the lighter role: source 100
  // and selection 200 give 33100 / 255, rounded to 130.
  return static_cast<int>(classlib::Round((selValue * 76 + srcValue * 179) / 255.0));
}

TColor ApplyLight(TColor color, uint8_t howMuch) {
  color = ColorToRGB(color);
  // Compares before adding so the sum stops at 255: with howMuch 100, channel 100 becomes 200 and
  // channel 200 becomes 255.
  auto ch = [howMuch](int c) { return c < 255 - howMuch ? c + howMuch : 255; };
  return RGBColor(ch(GetRValue(color)), ch(GetGValue(color)), ch(GetBValue(color)));
}

TColor ApplyDark(TColor color, uint8_t howMuch) {
  color = ColorToRGB(color);
  // Mirror of ApplyLight, stopping at 0: with howMuch 100, channel 150 becomes 50 and channel 60
  // becomes 0.
  auto ch = [howMuch](int c) { return howMuch < c ? c - howMuch : 0; };
  return RGBColor(ch(GetRValue(color)), ch(GetGValue(color)), ch(GetBValue(color)));
}

TColor ModifyColor(int percent, TColor color, TColor backGroundColor) {
  // Moves from the colour at 0 percent to the background at 100. Integer division truncates toward
  // zero: 25 percent from 200 to 101 gives 200 - 24 = 176. Channels are read without resolving, so
  // both arguments must already be RGB values.
  auto ch = [percent](int c, int bg) { return (c + percent * (bg - c) / 100) & 0xFF; };
  return RGBColor(ch(GetRValue(color), GetRValue(backGroundColor)), ch(GetGValue(color), GetGValue(backGroundColor)),
                  ch(GetBValue(color), GetBValue(backGroundColor)));
}

TColor GetState_GrayLevel(TColor color) {
  // Each weighted channel is rounded before the sum, which can differ slightly from rounding the
  // total. RGB (200, 100, 20) gives 60 + 59 + 2 = 121. The input is not resolved here either.
  int64_t g = classlib::Round(0.3 * GetRValue(color)) + classlib::Round(0.59 * GetGValue(color)) +
              classlib::Round(0.11 * GetBValue(color));
  int v = static_cast<int>(g & 0xFF);
  return RGBColor(v, v, v);
}

// These three are fixed values, unaffected by changes to the system colour table.
TColor GetWarningRed() { return RGBColor(255, 64, 64); }
TColor GetGolden() { return RGBColor(196, 183, 157); }
TColor GetDarkGold() { return RGBColor(81, 81, 81); }

}  // namespace rtl
