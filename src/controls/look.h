#pragma once
// The look the owner-drawn controls paint in and the colour set of the emulated XP look.
// Look mode 2: the platform's themes (drawn through the widget style); 1: the emulated XP look with our own
// skins; 0: classic frames in system colours. The environment that decides it is injectable.

#include "controls/geometry.h"
#include "rtl/colors.h"

namespace controls {

using rtl::TColor;

// What the look decision reads of the platform. Here no system XP style exists, so the default environment
// reports themes off on a system without a built-in XP look: UseXPStyle alone chooses between 1 and 0.
struct TLookEnvironment {
  bool ThemesActive = false;
  int OSMajor = 5;
  int OSMinor = 0;
};
void SetLookEnvironment(const TLookEnvironment& env);
const TLookEnvironment& GetLookEnvironment();

// The module-wide switch for the XP visual style (initially true); the dialog bases set it from the host.
bool GetUseXPStyle();
void SetUseXPStyle(bool value);

int GetLookMode();  // recomputed on every call
bool IsWindowsXPOrLater();

struct TXPColors {
  int ScrollBarSize = 17;
  TColor Window = rtl::clWhite;
  TColor Face = rtl::clBtnFace;
  TColor Highlight = rtl::clHighlight;
  TColor HighlightText = rtl::clHighlightText;
  TColor Shadow = rtl::clBtnShadow;
  TColor BtnHighlight = rtl::clBtnHighlight;
  TColor GrayText = rtl::clGrayText;
};
const TXPColors& XPColors();  // filled on first use
void UpdateXPColors();

// Themed colours of an edit in look mode 2; other modes keep the given colours.
void GetThemedEditColors(bool enabled, bool readOnly, TColor& color, TColor& textColor);

TPoint GetCheckGlyphSize();

// The window system's border and edge widths, as the drop-down lists' placement formulas use them.
constexpr int SystemBorderWidth = 1;
constexpr int SystemEdgeWidth = 2;

// The system colours or the look environment changed: the colour set is refilled and every system-coloured
// image recoloured (the listener of the system's colour-change message).
void SysColorsChanged();

}  // namespace controls
