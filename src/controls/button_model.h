#pragma once
// The behaviour of buttons, check boxes and the up-down without a window: pressing and clicking, the bitmap
// button's kinds and glyph cells, default and cancel buttons, the check box's states and the up-down's
// repeat timer. No Qt here.

#include <functional>
#include <string>

#include "controls/geometry.h"

namespace controls {

// Pressing with the mouse and the Space key.
class TButtonPressModel {
 public:
  bool Down = false;
  bool MousePressed = false;
  bool KeyboardFlag = false;
  bool Loading = false;
  std::function<void()> OnRepaint;

  bool Busy() const { return MousePressed || KeyboardFlag || Loading; }
  void SetDown(bool value);
  void PressMouse();
  void MoveMouse(bool inside);
  // Answers whether the release clicks (the pointer is over the control).
  bool ReleaseMouse(bool inside);
  void KeyDown(int key);
  // Answers whether the key's release clicks.
  bool KeyUp(int key);
  void FocusLost() { SetDown(false); }
};

enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };

struct TBitBtnKindInfo {
  const char* Caption;
  const char* Glyph;
  int ModalResult;
  bool Default;
  bool Cancel;
};
const TBitBtnKindInfo& BitBtnKindInfo(TBitBtnKind kind);

// The bitmap button's kind, caption, modal result and glyph bookkeeping.
class TBitBtnModel {
 public:
  bool Default = false;
  bool Cancel = false;
  int ModalResult = 0;
  std::string Caption;
  bool Loading = false;
  int NumGlyphs = 1;
  bool GlyphModified = false;
  // Loads a kind's glyph by name (set by the widget); the model then sees GlyphChanged.
  std::function<void(const std::string& glyphName)> LoadKindGlyph;

  TBitBtnKind Kind();  // bkCustom once Default, Cancel, ModalResult or the glyph left the kind's values
  void SetKind(TBitBtnKind kind);
  // The glyph bitmap changed: NumGlyphs follows an exact multiple of its height; the cells are rebuilt.
  void GlyphChanged(int glyphWidth, int glyphHeight);
  int GlyphCell(bool enabled, bool down) const;
  int Margin() const { return FMargin; }
  bool SetMargin(int value);  // values below -1 are refused

 private:
  TBitBtnKind FKind = bkCustom;
  int FMargin = -1;
};

// Default and cancel: which push button acts on Enter and Escape.
class TPushButtonModel {
 public:
  bool Default = false;
  bool Cancel = false;
  bool Active = false;  // currently the form's default button
  // The focus moved: to this button, to another push button of the library, or elsewhere.
  void FocusChanged(bool toThis, bool toOtherPushButton);
  // Enter when active or Escape when cancel: the button clicks.
  bool WantsDialogKey(int key, bool enabled) const;
  // theme state: disabled 5, pressed 4, hot 3, defaulted 6, normal 2
  int DrawState(bool enabled, bool down, bool hot) const;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBoxModel {
 public:
  bool AllowGrayed = false;
  std::function<void()> OnClick;
  std::function<void()> OnRepaint;

  TCheckBoxState State() const { return FState; }
  // A programmatic change: reported through OnClick once, without toggling again (unless busy).
  void SetState(TCheckBoxState value, bool busy);
  bool Checked() const { return FState == cbChecked; }
  void SetChecked(bool value, bool busy) { SetState(value ? cbChecked : cbUnchecked, busy); }
  void Toggle();
  void Click();  // a click by mouse, Space or accelerator: toggles, then OnClick
  int DrawState(bool enabled, bool down, bool hot) const;
  bool IsValueModified() const { return FState != FSnapshot; }
  void SaveValue() { FSnapshot = FState; }

 private:
  TCheckBoxState FState = cbUnchecked;
  TCheckBoxState FSnapshot = cbUnchecked;
  bool FClicking = false;
  bool FStateSetting = false;
};

enum TUpDownKind { udkHorizontal, udkVertical };

// Two buttons with hot and pressed tracking and a repeat timer (500 ms, then every 100 ms).
class TUpDownModel {
 public:
  std::function<void()> OnUpClick, OnDownClick, OnRepaint;
  // The timer the widget runs: started with an interval, stopped.
  std::function<void(int intervalMs)> StartTimer;
  std::function<void()> StopTimer;

  TUpDownKind Kind = udkHorizontal;
  int Width = 32, Height = 16;
  void SetKind(TUpDownKind kind);  // the size follows: 32 x 16 or 16 x 32

  TRect FirstButton() const;
  TRect SecondButton() const;
  bool Hot(bool first) const { return first ? FHot[0] : FHot[1]; }
  bool Pressed(bool first) const { return first ? FPressed[0] : FPressed[1]; }
  bool TimerRunning() const { return FTimerRunning; }
  int TimerInterval() const { return FInterval; }

  void MouseMove(TPoint p, bool leftDown);
  void MouseDown(TPoint p);
  void MouseUp(TPoint p);
  void MouseLeave();
  void TimerTick();

 private:
  void Track(TPoint p, bool leftDown);
  void Start(int interval);
  void Stop();
  bool FHot[2] = {false, false}, FPressed[2] = {false, false};
  bool FMouseDown = false, FPressFirst = false, FTimerRunning = false;
  int FInterval = 0;
};

}  // namespace controls
