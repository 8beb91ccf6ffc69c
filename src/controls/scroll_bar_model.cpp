/*
 * Turns a scroll range and a client size into part rectangles, and keys, mouse input and timer
 * ticks into position changes. The mouse handlers go through HitTestAt, which updates the hot part
 * and decides whether auto-repeat runs. Keys, ticks and drags reach Scroll, which lets OnScroll
 * adjust the position before SetPosition stores it through SetParams. Rectangles are worked out
 * from the current fields on each call; only the button size and MaxPosition are stored and must
 * be recomputed when the bounds, kind, range or page change.
 */
#include "controls/scroll_bar_model.h"

#include <algorithm>

#include "controls/look.h"

namespace controls {

TXPScrollBarModel::TXPScrollBarModel() : FButtonSize(XPColors().ScrollBarSize) { FHeight = FButtonSize; }

void TXPScrollBarModel::SetKind(TScrollBarKind kind) {
  FKind = kind;
  // Length and thickness swap with the kind, so the button size is worked out again: 121 x 17
  // turned vertical gives buttons of 8.
  SetBounds(FWidth, FHeight);
}

void TXPScrollBarModel::SetParams(int position, int min, int max) {
  // An inverted range is dropped without notice, so both ends must be passed together to move past
  // the old range: at 0..100, SetMin(200) does nothing.
  if (max < min || (position == FPosition && min == FMin && max == FMax)) return;
  FMin = min;
  FMax = max;
  RecomputeMaxPosition();
  // MaxPosition can fall below Min when the range shrinks under an unchanged page size. std::clamp
  // needs ordered bounds, hence the inner max.
  FPosition = std::clamp(position, FMin, std::max(FMin, FMaxPosition));
  if (OnChange) OnChange();
  if (OnRepaint) OnRepaint();
}

void TXPScrollBarModel::SetPageSize(int value) {
  // A page no larger than the range keeps MaxPosition at or above Min: 0..100 with a page of 50
  // gives 51.
  value = std::clamp(value, 0, FMax - FMin + 1);
  if (value == FPageSize) return;
  FPageSize = value;
  RecomputeMaxPosition();
  if (OnRepaint) OnRepaint();
}

void TXPScrollBarModel::SetBounds(int clientWidth, int clientHeight) {
  const int oldWidth = FWidth, oldHeight = FHeight, oldButton = FButtonSize;
  FWidth = std::max(0, clientWidth);
  FHeight = std::max(0, clientHeight);
  const int length = Length(), thickness = Thickness();
  // The two buttons never need more than the length: at length 20 and thickness 17 each gets 10
  // and the track is empty.
  FButtonSize = length < 2 * thickness ? length / 2 : thickness;
  if ((FWidth != oldWidth || FHeight != oldHeight || FButtonSize != oldButton) && OnRepaint) OnRepaint();
}

// ---- geometry ----

int TXPScrollBarModel::ThumbLength() const {
  const int track = std::max(0, Length() - 2 * FButtonSize);
  // The page's share of the range, scaled to the track but at least the bar's thickness: length
  // 121, buttons of 17, range 0..100 and page 50 give 50 * 87 / 101, so 43.
  int len = std::max(MulDiv(FPageSize, track, FMax - FMin + 1), Thickness());
  // The thumb never leaves the track, even where the track is shorter than the bar is thick.
  return std::min(len, track);
}

int TXPScrollBarModel::ThumbStart() const {
  if (FMaxPosition <= FMin) return FButtonSize;
  // The spare length is never negative and the position never past MaxPosition (the page-size writer does
  // not re-clamp it), so the thumb stays inside the track.
  const int spare = std::max(0, Length() - 2 * FButtonSize - ThumbLength());
  const int position = std::clamp(FPosition, FMin, FMaxPosition);
  // With that thumb of 43 the spare length is 44, so at MaxPosition 51 the thumb starts at 61 and
  // ends at 104, where the second arrow begins.
  return FButtonSize + MulDiv(position - FMin, spare, FMaxPosition - FMin);
}

TRect TXPScrollBarModel::AlongRect(int from, int to) const {
  if (to < from) to = from;
  return FKind == sbVertical ? TRect{0, from, FWidth, to} : TRect{from, 0, to, FHeight};
}

TRect TXPScrollBarModel::PartRect(TScrollBarPart part) const {
  const int length = Length();
  switch (part) {
    case spFirstArrow: return AlongRect(0, FButtonSize);
    case spSecondArrow: return AlongRect(length - FButtonSize, length);
    case spThumb: return AlongRect(ThumbStart(), ThumbStart() + ThumbLength());
    case spShaftBefore: return AlongRect(FButtonSize, ThumbStart());
    case spShaftAfter: return AlongRect(ThumbStart() + ThumbLength(), length - FButtonSize);
    default: return {};
  }
}

TRect TXPScrollBarModel::GripperRect() const {
  const int start = ThumbStart() + (ThumbLength() - 20) / 2;
  const int thickness = Thickness();
  const int a = thickness / 4, b = thickness * 3 / 4;
  return FKind == sbVertical ? TRect{a, start, b, start + 20} : TRect{start, a, start + 20, b};
}

TScrollBarPart TXPScrollBarModel::HitTest(TPoint p) const {
  for (TScrollBarPart part : {spFirstArrow, spSecondArrow, spShaftBefore, spShaftAfter, spThumb})
    if (PartRect(part).Contains(p)) return part;
  return spNone;
}

TScrollPartState TXPScrollBarModel::PartState(TScrollBarPart part, bool enabled, bool classic) const {
  if (!enabled) return spsDisabled;
  if (part == FPressedPart) return (classic && part == spThumb) ? spsHot : spsPressed;
  if (part == FHotPart) return spsHot;
  return spsNormal;
}

// ---- actions ----

void TXPScrollBarModel::SetTimer(bool running, int interval) {
  if (running == FTimerRunning && interval == FTimerInterval) return;
  FTimerRunning = running;
  FTimerInterval = interval;
  if (TimerChanged) TimerChanged();
}

void TXPScrollBarModel::Scroll(TScrollCode code) {
  // Each step sets the interval to 30. HitTestAt puts it back to 200 after its own step, which
  // makes the longer pause before the repeats.
  SetTimer(FTimerRunning, 30);
  int position = FPosition;
  switch (code) {
    case scLineUp: position -= SmallChange; break;
    case scLineDown: position += SmallChange; break;
    case scPageUp: position -= LargeChange; break;
    case scPageDown: position += LargeChange; break;
    case scTop: position = FMin; break;
    case scBottom: position = FMaxPosition; break;
    default: break;
  }
  position = std::clamp(position, FMin, std::max(FMin, FMaxPosition));
  if (OnScroll) OnScroll(code, position);
  SetPosition(position);
}

namespace {

int KeyCode(int key) {
  switch (key) {
    case vkPrior: return scPageUp;
    case vkNext: return scPageDown;
    case vkEnd: return scBottom;
    case vkHome: return scTop;
    case vkLeft:
    case vkUp: return scLineUp;
    case vkRight:
    case vkDown: return scLineDown;
    default: return -1;
  }
}

}  // namespace

bool TXPScrollBarModel::KeyDown(int key) {
  int code = KeyCode(key);
  if (code < 0) return false;
  Scroll(static_cast<TScrollCode>(code));
  return true;
}

bool TXPScrollBarModel::KeyUp(int key) {
  if (KeyCode(key) < 0) return false;
  Scroll(scEndScroll);
  return true;
}

void TXPScrollBarModel::HitTestAt(TPoint p) {
  FLastPoint = p;
  FHotPart = HitTest(p);
  if (OnRepaint) OnRepaint();
  // The auto-repeat rule: the timer runs while the pointer is inside the pressed arrow or shaft part as it
  // is now (a shaft part shrinks as the thumb comes towards the pointer).
  bool repeating = FPressedPart != spNone && FPressedPart != spThumb;
  bool run = repeating && PartRect(FPressedPart).Contains(p);
  if (!run) {
    SetTimer(false, FTimerInterval);
    return;
  }
  SetTimer(true, FTimerInterval);
  Scroll(FTimerStep);
  SetTimer(true, 200);
}

void TXPScrollBarModel::MouseDown(TPoint p) {
  TScrollBarPart part = HitTest(p);
  switch (part) {
    case spFirstArrow: FTimerStep = scLineUp; break;
    case spSecondArrow: FTimerStep = scLineDown; break;
    case spShaftBefore: FTimerStep = scPageUp; break;
    case spShaftAfter: FTimerStep = scPageDown; break;
    default: part = spThumb; break;
  }
  FPressedPart = part;
  // The pointer minus this offset is the thumb's distance into the track: grabbed at 50 with the
  // thumb at 30 and buttons of 17, the offset is 37, so a pointer at 60 puts the thumb 23 into the
  // track.
  if (part == spThumb) FDragOffset = FButtonSize + ((FKind == sbVertical ? p.Y : p.X) - ThumbStart());
  HitTestAt(p);
}

void TXPScrollBarModel::MouseMove(TPoint p) {
  if (FPressedPart == spThumb) {
    const int spare = Length() - (2 * FButtonSize + ThumbLength());
    const int along = FKind == sbVertical ? p.Y : p.X;
    // Without spare length (a range without room, or a track no longer than the thumb) the position is Min.
    int position = spare <= 0 ? FMin : FMin + MulDiv(along - FDragOffset, FMaxPosition - FMin, spare);
    // SetPosition clamps, so the comparison comes after it: no scTrack is sent while the pointer
    // moves on beyond either end.
    int before = FPosition;
    SetPosition(position);
    if (FPosition != before) Scroll(scTrack);
  }
  HitTestAt(p);
}

void TXPScrollBarModel::MouseUp(TPoint p) {
  if (FPressedPart == spThumb) Scroll(scPosition);
  // Cleared before HitTestAt, which would otherwise see a pressed arrow or shaft, take another
  // step and keep the timer running.
  FPressedPart = spNone;
  HitTestAt(p);
  Scroll(scEndScroll);
}

void TXPScrollBarModel::TimerTick() {
  if (!FTimerRunning) return;
  Scroll(FTimerStep);
  // A shaft part shrinks as the thumb comes: paging stops once the thumb has reached the pointer.
  if (FPressedPart == spNone || FPressedPart == spThumb || !PartRect(FPressedPart).Contains(FLastPoint))
    SetTimer(false, FTimerInterval);
}

}  // namespace controls
