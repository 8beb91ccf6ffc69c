#pragma once
// The geometry and button logic of the themed dialog frame without a window: metrics, which caption
// buttons show and in which state, their rectangles, hit testing, the rounded window region and the
// caption-button press tracking. No Qt here.

#include <vector>

#include "controls/geometry.h"

namespace controls {

enum TThemeMetric {
  tmFrameWidth, tmCaptionHeight, tmCaptionTextHeight, tmButtonSpacing, tmButtonRightMargin, tmButtonTop,
  tmButtonBottomMargin, tmIconSize, tmTextIndent, tmTextGap, tmIconIndent
};

// The emulated XP frame's metrics for a caption font of the given text height.
int ThemeMetric(TThemeMetric metric, int captionTextHeight);

// Caption buttons: 0 none, 1 help, 2 minimize, 3 maximize or restore, 4 close.
enum TCaptionButtonId { cbiNone = 0, cbiHelp = 1, cbiMinimize = 2, cbiMaxRestore = 3, cbiClose = 4 };
// Button states: 0 normal, 1 hot, 2 pressed, 3 disabled.

// Hit-test results as the window system names them.
enum THitTest {
  htClient = 1, htCaption = 2, htSysMenu = 3, htMinButton = 8, htMaxButton = 9, htLeft = 10, htRight = 11,
  htTop = 12, htTopLeft = 13, htTopRight = 14, htBottom = 15, htBottomLeft = 16, htBottomRight = 17, htClose = 20,
  htHelp = 21
};

// System commands a released caption button posts.
enum TSysCommand { scNone = 0, scContextHelp, scMinimize, scMaximize, scRestore, scClose };

struct TFrameForm {
  int Width = 0, Height = 0;  // the window
  int BorderStyle = 1;        // TFormBorderStyle: 1 single, 2 sizeable, 3 dialog, ...
  unsigned BorderIcons = 1;   // TBorderIcons: 1 system menu, 2 minimize, 4 maximize, 8 help
  bool Maximized = false;
  int BorderWidth = 0;
};

class TThemeFrameLayout {
 public:
  TThemeFrameLayout(const TFrameForm& form, int captionTextHeight);

  int CaptionHeight() const { return FC; }
  int FrameWidth() const { return FF; }
  int ButtonSize() const;

  bool ShowsIcon() const;
  bool ShowsClose() const;
  bool ShowsMaximize() const;
  bool ShowsRestore() const;
  bool ShowsMinimize() const;
  bool ShowsHelp() const;
  bool MaximizeEnabled() const;
  bool MinimizeEnabled() const;

  TRect CloseRect() const;
  TRect MaxRestoreRect() const;
  TRect MinimizeRect() const;
  TRect HelpRect() const;
  TRect IconRect() const;
  TRect CaptionTextRect() const;
  TRect LeftStrip() const;
  TRect BottomStrip() const;
  TRect RightStrip() const;
  TRect ClientRect() const;

  // The caption button under a point (window coordinates): help, maximize or restore, minimize, close.
  int HitButton(TPoint p) const;
  // The hit-test answer: buttons and the icon first; the given default is kept for the top and side edges
  // and outside the caption bar; the rest of the caption bar is the caption.
  int HitTest(TPoint p, int defaultResult) const;
  // The command a click on a button posts (none for a disabled minimize or maximize).
  TSysCommand CommandOf(int button) const;

 private:
  TFrameForm FForm;
  int FC, FF, FCaptionTextHeight;
};

// The window region: the rectangle less the rounded top corners (row 0: 5 pixels, row 1: 3, row 2: 2,
// rows 3 and 4: 1, from each side).
bool FrameRegionContains(int width, int height, int x, int y);
// The region as rectangles (rows 0..4 one each, the rest in one).
std::vector<TRect> FrameRegionRects(int width, int height);

// The height a form takes when the themed frame replaces the system's caption and frame.
int ThemedFormHeight(int height, int captionHeight, int systemCaptionHeight, int frameWidth);

// Hot, pressed and captured caption buttons as the mouse moves, presses and releases.
class TCaptionButtonTracker {
 public:
  int Hot() const { return FHot; }
  int Pressed() const { return FPressed; }
  int Captured() const { return FCaptured; }
  int StateOf(int button) const { return button == FPressed ? 2 : button == FHot ? 1 : 0; }
  // Each answers whether the caption bar needs repainting.
  bool SetHot(int button);
  bool SetPressed(int button);
  // A press: on a button it is captured; false when no button was hit (the default handling runs).
  bool Press(int button, bool& repaint);
  // The mouse moves while a button is captured: pressed only while over it.
  bool CapturedMove(int buttonUnderCursor);
  // The release: the button whose command is to be posted (0 for none); the capture ends.
  int Release();
  void CaptureLost();

 private:
  int FHot = 0, FPressed = 0, FCaptured = 0;
};

}  // namespace controls
