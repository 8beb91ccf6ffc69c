/*
 * Picks one of three look modes from a stored environment and a style flag, and keeps a colour set
 * to match. Both inputs and the set live in function-local statics shared by the whole program.
 * Setting either input rebuilds the set at once; otherwise it is built on the first read.
 */
#include "controls/look.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>

#include "controls/alpha_image.h"

namespace controls {

namespace {

TLookEnvironment& Environment() {
  static TLookEnvironment env;
  return env;
}

bool& UseXPStyleFlag() {
  static bool flag = true;
  return flag;
}

struct ColorSetState {
  TXPColors Colors;
  bool Filled = false;
};
ColorSetState& ColorSet() {
  static ColorSetState s;
  return s;
}

// The widget application, when the host runs one: a host may run a plain Qt application, or none.
bool HaveWidgetApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

TColor FromQColor(const QColor& c) { return rtl::RGBColor(c.red(), c.green(), c.blue()); }

}  // namespace

void SetLookEnvironment(const TLookEnvironment& env) {
  // Stored first, because the rebuild reads the environment back through GetLookMode.
  Environment() = env;
  UpdateXPColors();
}

const TLookEnvironment& GetLookEnvironment() { return Environment(); }

bool GetUseXPStyle() { return UseXPStyleFlag(); }

void SetUseXPStyle(bool value) {
  UseXPStyleFlag() = value;
  UpdateXPColors();
}

// Active themes win over the flag. Without them, version 5.0 with the flag set gives 1, while 5.1,
// or 5.0 with the flag cleared, gives 0.
int GetLookMode() {
  const TLookEnvironment& env = Environment();
  if (env.ThemesActive) return 2;
  bool olderThanXP = env.OSMajor < 5 || (env.OSMajor == 5 && env.OSMinor == 0);
  if (UseXPStyleFlag() && olderThanXP) return 1;
  return 0;
}

bool IsWindowsXPOrLater() {
  const TLookEnvironment& env = Environment();
  return env.OSMajor > 5 || (env.OSMajor == 5 && env.OSMinor >= 1);
}

// Overwrites the set in place, so references already handed out by XPColors see the new values.
void UpdateXPColors() {
  TXPColors& c = ColorSet().Colors;
  if (GetLookMode() == 1) {
    c.ScrollBarSize = 17;
    c.Window = rtl::clWhite;
    c.Face = 14609391;
    c.Highlight = 12937777;
    c.HighlightText = rtl::clWhite;
    c.Shadow = 12567492;
    c.BtnHighlight = 15593969;
    c.GrayText = 9609633;
  } else {
    // QApplication::style() needs a widget application, so without one the width falls back to 17.
    c.ScrollBarSize = HaveWidgetApplication() ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 17;
    c.Window = rtl::clWindow;
    c.Face = rtl::clBtnFace;
    c.Highlight = rtl::clHighlight;
    c.HighlightText = rtl::clHighlightText;
    c.Shadow = rtl::clBtnShadow;
    c.BtnHighlight = rtl::clBtnHighlight;
    c.GrayText = rtl::clGrayText;
  }
  ColorSet().Filled = true;
}

const TXPColors& XPColors() {
  if (!ColorSet().Filled) UpdateXPColors();
  return ColorSet().Colors;
}

void GetThemedEditColors(bool enabled, bool readOnly, TColor& color, TColor& textColor) {
  // Outside mode 2 both colours stay as passed in, so the caller must set them beforehand.
  if (GetLookMode() != 2 || !HaveWidgetApplication()) return;
  // The style's palette stands for the theme's edit-text element: disabled, read-only or normal.
  QPalette pal = QApplication::palette();
  // Disabled is tested first and so wins over read-only.
  if (!enabled) {
    color = FromQColor(pal.color(QPalette::Disabled, QPalette::Base));
    textColor = FromQColor(pal.color(QPalette::Disabled, QPalette::Text));
  } else if (readOnly) {
    color = FromQColor(pal.color(QPalette::Active, QPalette::Window));
    textColor = FromQColor(pal.color(QPalette::Active, QPalette::Text));
  } else {
    color = FromQColor(pal.color(QPalette::Active, QPalette::Base));
    textColor = FromQColor(pal.color(QPalette::Active, QPalette::Text));
  }
}

TPoint GetCheckGlyphSize() {
  // The classic check-box cell.
  return {13, 13};
}

void SysColorsChanged() {
  // Refreshed before the images, so any XPColors call made during recolouring gets the new set.
  UpdateXPColors();
  RecolorSystemColoredImages();
}

}  // namespace controls
