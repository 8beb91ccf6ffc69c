/*
 * Computes the frame's geometry, hit results and window outline as plain numbers, without drawing
 * anything. A layout takes a snapshot of the form and the caption text height, derives the caption
 * height FC and frame width FF, and places strips, icon, text and buttons from them. Its Shows
 * methods decide which buttons exist, and hit-testing asks them before it looks at a rectangle.
 * The tracker separately keeps which button is hot, pressed or captured, and its answers tell the
 * caller when to repaint.
 */
#include "controls/theme_frame_layout.h"

namespace controls {

namespace {
// The form's border style and icon set are copied into the layout as they are, so these numbers
// must agree with the values the form uses.
constexpr int bsSingleStyle = 1, bsSizeableStyle = 2, bsDialogStyle = 3;
constexpr unsigned biSys = 1, biMin = 2, biMax = 4, biHlp = 8;
}  // namespace

int ThemeMetric(TThemeMetric metric, int captionTextHeight) {
  switch (metric) {
    case tmFrameWidth: return 4;
    // Only this metric and the text height itself depend on captionTextHeight, which is why other
    // metrics can be asked with 0. A text height of 18 gives a caption of 30.
    case tmCaptionHeight: return captionTextHeight + 3 * 4;
    case tmCaptionTextHeight: return captionTextHeight;
    case tmButtonSpacing: return 2;
    case tmButtonRightMargin: return 6;
    case tmButtonTop: return 6;
    case tmButtonBottomMargin: return 3;
    case tmIconSize: return 16;
    case tmTextIndent: return 8;
    case tmTextGap: return 4;
    case tmIconIndent: return 2;
  }
  return 0;
}

TThemeFrameLayout::TThemeFrameLayout(const TFrameForm& form, int captionTextHeight)
    : FForm(form), FCaptionTextHeight(captionTextHeight) {
  FC = ThemeMetric(tmCaptionHeight, captionTextHeight);
  FF = ThemeMetric(tmFrameWidth, captionTextHeight);
}

int TThemeFrameLayout::ButtonSize() const {
  // With a caption of 30 this is 30 - 6 - 3 = 21; in general a button is 3 pixels larger than the
  // text height.
  return FC - ThemeMetric(tmButtonTop, FCaptionTextHeight) - ThemeMetric(tmButtonBottomMargin, FCaptionTextHeight);
}

bool TThemeFrameLayout::ShowsIcon() const { return (FForm.BorderIcons & biSys) && FForm.BorderStyle != bsDialogStyle; }
bool TThemeFrameLayout::ShowsClose() const { return FForm.BorderIcons & biSys; }

bool TThemeFrameLayout::ShowsMaximize() const {
  // Either of biMin and biMax brings up both buttons; the one whose own flag is missing is shown
  // disabled.
  return !FForm.Maximized && (FForm.BorderStyle == bsSingleStyle || FForm.BorderStyle == bsSizeableStyle) &&
         (FForm.BorderIcons & biSys) && (FForm.BorderIcons & (biMin | biMax));
}

bool TThemeFrameLayout::ShowsRestore() const {
  return FForm.Maximized && (FForm.BorderStyle == bsSingleStyle || FForm.BorderStyle == bsSizeableStyle) &&
         (FForm.BorderIcons & biSys) && (FForm.BorderIcons & (biMin | biMax));
}

bool TThemeFrameLayout::ShowsMinimize() const {
  return (FForm.BorderStyle == bsSingleStyle || FForm.BorderStyle == bsSizeableStyle) && (FForm.BorderIcons & biSys) &&
         (FForm.BorderIcons & (biMin | biMax));
}

bool TThemeFrameLayout::ShowsHelp() const {
  // Minimize or maximize icons displace the help button, except in the dialog style, where those
  // two buttons do not show anyway.
  return (FForm.BorderIcons & biSys) && (FForm.BorderIcons & biHlp) &&
         (!(FForm.BorderIcons & (biMin | biMax)) || FForm.BorderStyle == bsDialogStyle);
}

bool TThemeFrameLayout::MaximizeEnabled() const { return FForm.BorderIcons & biMax; }
bool TThemeFrameLayout::MinimizeEnabled() const { return FForm.BorderIcons & biMin; }

TRect TThemeFrameLayout::CloseRect() const {
  int b = ButtonSize(), w = FForm.Width;
  // The buttons line up from the right edge. In a form 200 wide with buttons of 21, close starts
  // at 173, maximize or restore at 150 and minimize at 127.
  return Bounds(w - ThemeMetric(tmButtonRightMargin, 0) - b, ThemeMetric(tmButtonTop, 0), b, b);
}

TRect TThemeFrameLayout::MaxRestoreRect() const {
  int b = ButtonSize(), w = FForm.Width;
  return Bounds(w - ThemeMetric(tmButtonRightMargin, 0) - 2 * b - ThemeMetric(tmButtonSpacing, 0),
                ThemeMetric(tmButtonTop, 0), b, b);
}

TRect TThemeFrameLayout::MinimizeRect() const {
  int b = ButtonSize(), w = FForm.Width;
  return Bounds(w - ThemeMetric(tmButtonRightMargin, 0) - 3 * b - 2 * ThemeMetric(tmButtonSpacing, 0),
                ThemeMetric(tmButtonTop, 0), b, b);
}

TRect TThemeFrameLayout::HelpRect() const {
  int b = ButtonSize(), spacing = ThemeMetric(tmButtonSpacing, 0);
  // Starts in the maximize slot, next to close, and moves one slot left for each button shown
  // there, so no gap stays.
  TRect r = MaxRestoreRect();
  int shift = 0;
  if (ShowsMaximize() || ShowsRestore()) shift += b + spacing;
  if (ShowsMinimize()) shift += b + spacing;
  return r.Offset(-shift, 0);
}

TRect TThemeFrameLayout::IconRect() const {
  int size = ThemeMetric(tmIconSize, 0);
  return Bounds(ThemeMetric(tmIconIndent, 0) + FF, (FC + FF - size) / 2, size, size);
}

TRect TThemeFrameLayout::CaptionTextRect() const {
  int gap = ThemeMetric(tmTextGap, 0);
  int top = FF + (FC - FCaptionTextHeight - FF) / 2;
  int left, right;
  if (ShowsIcon()) {
    left = IconRect().Right + gap;
    // Picks the leftmost button shown. Maximize and restore need no test of their own, because
    // whenever one of them shows, minimize shows too and lies further left.
    int edge = ShowsHelp() ? HelpRect().Left : ShowsMinimize() ? MinimizeRect().Left : CloseRect().Left;
    right = edge - gap;
  } else {
    left = ThemeMetric(tmTextIndent, 0);
    right = FForm.Width - ThemeMetric(tmTextIndent, 0);
  }
  return {left, top, right, top + FCaptionTextHeight};
}

// The side strips begin below the caption and end above the bottom strip, which owns both lower
// corners, so the strips do not overlap.
TRect TThemeFrameLayout::LeftStrip() const { return Bounds(0, FC, FF, FForm.Height - FC - FF); }
TRect TThemeFrameLayout::BottomStrip() const { return Bounds(0, FForm.Height - FF, FForm.Width, FF); }
TRect TThemeFrameLayout::RightStrip() const { return Bounds(FForm.Width - FF, FC, FF, FForm.Height - FC - FF); }

TRect TThemeFrameLayout::ClientRect() const {
  TRect r{FF, FC, FForm.Width - FF, FForm.Height - FF};
  return r.Inflated(-FForm.BorderWidth, -FForm.BorderWidth);
}

int TThemeFrameLayout::HitButton(TPoint p) const {
  if (ShowsHelp() && HelpRect().Contains(p)) return cbiHelp;
  if ((ShowsMaximize() || ShowsRestore()) && MaxRestoreRect().Contains(p)) return cbiMaxRestore;
  if (ShowsMinimize() && MinimizeRect().Contains(p)) return cbiMinimize;
  if (ShowsClose() && CloseRect().Contains(p)) return cbiClose;
  return cbiNone;
}

int TThemeFrameLayout::HitTest(TPoint p, int defaultResult) const {
  // The icon and the buttons win over the resize edges, so a point on a button stays a button even
  // where it touches the frame.
  if (ShowsIcon() && IconRect().Contains(p)) return htSysMenu;
  switch (HitButton(p)) {
    case cbiHelp: return htHelp;
    case cbiMaxRestore: return htMaxButton;
    case cbiMinimize: return htMinButton;
    case cbiClose: return htClose;
    default: break;
  }
  // Top and side edges keep their resize result inside the caption's rows; other points there
  // become htCaption. Points from row FC down get the caller's default back.
  if (defaultResult == htTop || defaultResult == htTopLeft || defaultResult == htTopRight || defaultResult == htLeft ||
      defaultResult == htRight)
    return defaultResult;
  if (p.Y < 0 || p.Y >= FC) return defaultResult;
  return htCaption;
}

TSysCommand TThemeFrameLayout::CommandOf(int button) const {
  switch (button) {
    case cbiHelp: return scContextHelp;
    // A disabled button can still be hit and pressed; it is made harmless here by answering
    // scNone.
    case cbiMinimize: return MinimizeEnabled() ? scMinimize : scNone;
    case cbiMaxRestore:
      if (!MaximizeEnabled()) return scNone;
      return FForm.Maximized ? scRestore : scMaximize;
    case cbiClose: return scClose;
    default: return scNone;
  }
}

namespace {
int CornerCut(int row) {
  // Pixels cut from each end of the top five rows. At a width of 100, row 0 covers x from 5 to 94.
  // The point test and the rectangle list both use this table and so describe the same outline.
  static const int cuts[5] = {5, 3, 2, 1, 1};
  return row >= 0 && row < 5 ? cuts[row] : 0;
}
}  // namespace

bool FrameRegionContains(int width, int height, int x, int y) {
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  int cut = CornerCut(y);
  return x >= cut && x < width - cut;
}

std::vector<TRect> FrameRegionRects(int width, int height) {
  std::vector<TRect> rects;
  for (int row = 0; row < 5 && row < height; ++row) {
    int cut = CornerCut(row);
    // A row narrower than its two cuts is left out: at a width of 10, row 0 would be empty.
    if (width - 2 * cut > 0) rects.push_back({cut, row, width - cut, row + 1});
  }
  if (height > 5) rects.push_back({0, 5, width, height});
  return rects;
}

int ThemedFormHeight(int height, int captionHeight, int systemCaptionHeight, int frameWidth) {
  // The incoming height counts a frame at top and bottom, but the themed form has only the bottom
  // one, so one frame width goes along with the system caption.
  return captionHeight + height - systemCaptionHeight - frameWidth;
}

bool TCaptionButtonTracker::SetHot(int button) {
  if (button == FHot) return false;
  FHot = button;
  return true;
}

bool TCaptionButtonTracker::SetPressed(int button) {
  if (button == FPressed) return false;
  FPressed = button;
  return true;
}

bool TCaptionButtonTracker::Press(int button, bool& repaint) {
  repaint = SetPressed(button);
  if (button == cbiNone) return false;
  FCaptured = button;
  return true;
}

bool TCaptionButtonTracker::CapturedMove(int buttonUnderCursor) {
  if (!FCaptured) return false;
  // Moving off the held button to no button lifts it, and coming back presses it again.
  if (buttonUnderCursor == cbiNone || buttonUnderCursor == FCaptured) return SetPressed(buttonUnderCursor);
  return false;
}

int TCaptionButtonTracker::Release() {
  // The result must be worked out before CaptureLost clears both fields it depends on.
  int result = (FCaptured && FPressed == FCaptured) ? FCaptured : 0;
  CaptureLost();
  return result;
}

void TCaptionButtonTracker::CaptureLost() {
  SetPressed(cbiNone);
  FCaptured = 0;
}

}  // namespace controls
