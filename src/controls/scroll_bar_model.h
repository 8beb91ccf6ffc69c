#pragma once
// The behaviour of the skinned scroll bar without a window: range, page and position, the part rectangles
// and the hit test, keyboard and mouse steps, the thumb drag and the auto-repeat timer (as state the widget's
// QTimer follows). No Qt here.

#include <functional>

#include "controls/edit_model.h"
#include "controls/geometry.h"

namespace controls {

enum TScrollBarKind { sbHorizontal, sbVertical };
enum TScrollCode : int {
  scLineUp = 0, scLineDown = 1, scPageUp = 2, scPageDown = 3, scPosition = 4, scTrack = 5, scTop = 6,
  scBottom = 7, scEndScroll = 8
};
// Parts along the bar, in the order they lie.
enum TScrollBarPart : int { spNone = 0, spFirstArrow = 1, spShaftBefore = 2, spThumb = 3, spShaftAfter = 4, spSecondArrow = 5 };
// Drawing states of a part.
enum TScrollPartState : int { spsNormal = 0, spsHot = 1, spsPressed = 2, spsDisabled = 3 };

class TXPScrollBarModel {
 public:
  TXPScrollBarModel();

  // ---- wiring ----
  std::function<void()> OnRepaint;
  std::function<void()> OnChange;
  std::function<void(TScrollCode code, int& position)> OnScroll;
  std::function<void()> TimerChanged;  // TimerRunning or TimerInterval changed: the widget's timer follows

  // ---- properties ----
  TScrollBarKind Kind() const { return FKind; }
  void SetKind(TScrollBarKind kind);
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  int Position() const { return FPosition; }
  int PageSize() const { return FPageSize; }
  int MaxPosition() const { return FMaxPosition; }
  int SmallChange = 1;
  int LargeChange = 1;
  void SetParams(int position, int min, int max);
  void SetPosition(int value) { SetParams(value, FMin, FMax); }
  void SetMin(int value) { SetParams(FPosition, value, FMax); }
  void SetMax(int value) { SetParams(FPosition, FMin, value); }
  void SetPageSize(int value);

  // ---- geometry (client coordinates) ----
  void SetBounds(int clientWidth, int clientHeight);  // recomputes the button size
  int ClientWidth() const { return FWidth; }
  int ClientHeight() const { return FHeight; }
  int ButtonSize() const { return FButtonSize; }
  int Length() const { return FKind == sbVertical ? FHeight : FWidth; }
  int Thickness() const { return FKind == sbVertical ? FWidth : FHeight; }
  int ThumbLength() const;
  int ThumbStart() const;
  TRect PartRect(TScrollBarPart part) const;
  TRect GripperRect() const;
  TScrollBarPart HitTest(TPoint p) const;

  // ---- state ----
  TScrollBarPart HotPart() const { return FHotPart; }
  TScrollBarPart PressedPart() const { return FPressedPart; }
  // The drawing state of a part; the classic look draws a pressed thumb hot.
  TScrollPartState PartState(TScrollBarPart part, bool enabled, bool classic) const;
  bool TimerRunning() const { return FTimerRunning; }
  int TimerInterval() const { return FTimerInterval; }

  // ---- actions ----
  void Scroll(TScrollCode code);
  bool KeyDown(int key);  // true when the key is one of the bar's
  bool KeyUp(int key);
  void MouseDown(TPoint p);
  void MouseMove(TPoint p);
  void MouseUp(TPoint p);
  void MouseDoubleClick(TPoint p) { MouseUp(p), MouseDown(p); }
  void MouseEnterLeave(TPoint p) { HitTestAt(p); }
  void TimerTick();

 private:
  TRect AlongRect(int from, int to) const;
  void HitTestAt(TPoint p);
  void SetTimer(bool running, int interval);
  void RecomputeMaxPosition() { FMaxPosition = FMax - FPageSize + 1; }

  TScrollBarKind FKind = sbHorizontal;
  int FMin = 0, FMax = 100, FPosition = 0, FPageSize = 0, FMaxPosition = 101;
  int FWidth = 121, FHeight = 17, FButtonSize = 17;
  TScrollBarPart FHotPart = spNone, FPressedPart = spNone;
  TScrollCode FTimerStep = scLineUp;
  int FDragOffset = 0;
  TPoint FLastPoint{-1, -1};
  bool FTimerRunning = false;
  int FTimerInterval = 30;
};

}  // namespace controls
