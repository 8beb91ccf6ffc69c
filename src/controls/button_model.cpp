/*
 * Keeps button, check-box and up-down state as plain values, so a widget has only to forward input
 * and paint the answers. The press, check-box and up-down models call OnRepaint when their look
 * changes. A press model answers on release whether a click follows, while the check box and the
 * up-down call their click handlers themselves. The up-down owns no timer: it asks for one through
 * StartTimer and StopTimer and is driven by TimerTick.
 */
#include "controls/button_model.h"

#include "controls/edit_model.h"

namespace controls {

void TButtonPressModel::SetDown(bool value) {
  if (value == Down) return;
  Down = value;
  if (OnRepaint) OnRepaint();
}

void TButtonPressModel::PressMouse() {
  MousePressed = true;
  SetDown(true);
}

void TButtonPressModel::MoveMouse(bool inside) {
  if (MousePressed) SetDown(inside);
}

bool TButtonPressModel::ReleaseMouse(bool inside) {
  bool wasPressed = MousePressed;
  MousePressed = false;
  SetDown(false);
  return wasPressed && inside;
}

// Any key but Space lets a held button up again, and KeyUp then finds Down false and does not
// click. A mouse press in progress shuts the keyboard out.
void TButtonPressModel::KeyDown(int key) {
  if (MousePressed) return;
  SetDown(key == vkSpace);
  KeyboardFlag = Down;
}

bool TButtonPressModel::KeyUp(int) {
  if (MousePressed || !Down) return false;
  SetDown(false);
  KeyboardFlag = false;
  return true;
}

// The kind is the index, so the rows must stay in the order of TBitBtnKind.
const TBitBtnKindInfo& BitBtnKindInfo(TBitBtnKind kind) {
  static const TBitBtnKindInfo table[] = {
      {"", "", 0, false, false},
      {"OK", "BBOK", 1, true, false},
      {"Cancel", "BBCANCEL", 2, false, true},
      {"&Help", "BBHELP", 0, false, false},
      {"&Yes", "BBYES", 6, true, false},
      {"&No", "BBNO", 7, false, true},
      {"&Close", "BBCLOSE", 0, false, false},
      {"Abort", "BBABORT", 3, false, false},
      {"&Retry", "BBRETRY", 4, false, false},
      {"&Ignore", "BBIGNORE", 5, false, false},
      {"&All", "BBALL", 8, false, false},
  };
  return table[kind];
}

// Compares on reading, and the drop to bkCustom is stored: bkOK with ModalResult changed to 5
// reads as bkCustom and stays so even when 1 is put back afterwards. The caption is not compared.
TBitBtnKind TBitBtnModel::Kind() {
  if (FKind != bkCustom) {
    const TBitBtnKindInfo& k = BitBtnKindInfo(FKind);
    if (Default != k.Default || Cancel != k.Cancel || ModalResult != k.ModalResult || GlyphModified) FKind = bkCustom;
  }
  return FKind;
}

void TBitBtnModel::SetKind(TBitBtnKind kind) {
  if (kind == FKind) return;
  if (kind == bkCustom) {
    FKind = bkCustom;
    return;
  }
  const TBitBtnKindInfo& k = BitBtnKindInfo(kind);
  Default = k.Default;
  Cancel = k.Cancel;
  if (!Loading || Caption.empty()) Caption = k.Caption;
  ModalResult = k.ModalResult;
  if (LoadKindGlyph) LoadKindGlyph(k.Glyph);
  // Set after the loader, because GlyphChanged may run inside it and marks the glyph as modified;
  // with that flag left on, Kind would at once answer bkCustom.
  NumGlyphs = 2;
  GlyphModified = false;
  FKind = kind;
}

// A 32 x 16 bitmap gives two glyphs; 40 x 16 is no exact multiple and leaves NumGlyphs as it was.
void TBitBtnModel::GlyphChanged(int glyphWidth, int glyphHeight) {
  if (glyphHeight > 0 && glyphWidth > 0 && glyphWidth % glyphHeight == 0) NumGlyphs = glyphWidth / glyphHeight;
  GlyphModified = true;  // the cells were rebuilt
}

// Cell 0 is normal, 1 disabled, 2 down; a bitmap without the wanted cell falls back to 0.
int TBitBtnModel::GlyphCell(bool enabled, bool down) const {
  if (!enabled) return NumGlyphs >= 2 ? 1 : 0;
  if (down) return NumGlyphs >= 3 ? 2 : 0;
  return 0;
}

bool TBitBtnModel::SetMargin(int value) {
  if (value < -1) return false;
  FMargin = value;
  return true;
}

void TPushButtonModel::FocusChanged(bool toThis, bool toOtherPushButton) {
  if (toThis)
    Active = true;
  else if (toOtherPushButton)
    Active = false;
  else
    Active = Default;
}

bool TPushButtonModel::WantsDialogKey(int key, bool enabled) const {
  if (!enabled) return false;
  return (key == vkReturn && Active) || (key == vkEscape && Cancel);
}

int TPushButtonModel::DrawState(bool enabled, bool down, bool hot) const {
  if (!enabled) return 5;
  if (down) return 4;
  if (hot) return 3;
  if (Active) return 6;
  return 2;
}

void TCheckBoxModel::SetState(TCheckBoxState value, bool busy) {
  if (value == FState) return;
  FState = value;
  if (!busy) {
    // Makes Click skip Toggle, since FState already holds the new value. Inside a running Click
    // the call returns at once, so a handler that sets the state is not called again.
    FStateSetting = true;
    try {
      Click();
    } catch (...) {
      FStateSetting = false;
      throw;
    }
    FStateSetting = false;
  }
  if (OnRepaint) OnRepaint();
}

// With AllowGrayed the cycle is unchecked, grayed, checked, unchecked; without it grayed can only
// be left, for checked.
void TCheckBoxModel::Toggle() {
  switch (FState) {
    case cbUnchecked:
      FState = AllowGrayed ? cbGrayed : cbChecked;
      break;
    case cbChecked:
      FState = cbUnchecked;
      break;
    case cbGrayed:
      FState = cbChecked;
      break;
  }
  if (OnRepaint) OnRepaint();
}

void TCheckBoxModel::Click() {
  if (FClicking) return;
  FClicking = true;
  try {
    if (!FStateSetting) Toggle();
    if (OnClick) OnClick();
  } catch (...) {
    FClicking = false;
    throw;
  }
  FClicking = false;
}

// Four states per mark, counted from 15: checked and hot gives 15 + 1 + 4 = 20.
int TCheckBoxModel::DrawState(bool enabled, bool down, bool hot) const {
  int s = !enabled ? 3 : down ? 2 : hot ? 1 : 0;
  int mark = FState == cbChecked ? 4 : FState == cbGrayed ? 8 : 0;
  return 15 + s + mark;
}

void TUpDownModel::SetKind(TUpDownKind kind) {
  Kind = kind;
  Width = kind == udkHorizontal ? 32 : 16;
  Height = kind == udkHorizontal ? 16 : 32;
}

TRect TUpDownModel::FirstButton() const {
  return Kind == udkHorizontal ? TRect{0, 0, Width / 2, Height} : TRect{0, 0, Width, Height / 2};
}

// Measured from the far edge, so an odd width of 33 leaves column 16 to neither button.
TRect TUpDownModel::SecondButton() const {
  return Kind == udkHorizontal ? TRect{Width - Width / 2, 0, Width, Height} : TRect{0, Height - Height / 2, Width, Height};
}

void TUpDownModel::Track(TPoint p, bool leftDown) {
  bool inside = TRect{0, 0, Width, Height}.Contains(p);
  bool changed = false;
  for (int i = 0; i < 2; ++i) {
    bool hot = inside && (i == 0 ? FirstButton() : SecondButton()).Contains(p);
    bool pressed = hot && leftDown;
    changed |= hot != FHot[i] || pressed != FPressed[i];
    FHot[i] = hot;
    FPressed[i] = pressed;
  }
  if (changed && OnRepaint) OnRepaint();
}

void TUpDownModel::Start(int interval) {
  FInterval = interval;
  FTimerRunning = true;
  if (StartTimer) StartTimer(interval);
}

void TUpDownModel::Stop() {
  if (!FTimerRunning) return;
  FTimerRunning = false;
  if (StopTimer) StopTimer();
}

void TUpDownModel::MouseDown(TPoint p) {
  Track(p, true);
  FMouseDown = true;
  FPressFirst = FirstButton().Contains(p);
  Start(500);
}

void TUpDownModel::MouseMove(TPoint p, bool leftDown) {
  Track(p, leftDown);
  if (!FMouseDown) return;
  bool overStart = (FPressFirst ? FirstButton() : SecondButton()).Contains(p);
  if (overStart && !FTimerRunning)
    Start(FInterval ? FInterval : 500);
  else if (!overStart)
    Stop();
}

void TUpDownModel::TimerTick() {
  if (!FTimerRunning) return;
  // The first tick comes after 500 ms and shortens the interval to 100; later ticks leave the
  // timer as it is.
  if (FInterval != 100) Start(100);
  if (FPressFirst) {
    if (OnUpClick) OnUpClick();
  } else if (OnDownClick) {
    OnDownClick();
  }
}

// Stops the timer before the release's own click. FMouseDown is cleared before the handlers run,
// and a release without a press here only updates the tracking.
void TUpDownModel::MouseUp(TPoint p) {
  Stop();
  bool wasDown = FMouseDown;
  FMouseDown = false;
  Track(p, false);
  if (!wasDown) return;
  if (FirstButton().Contains(p)) {
    if (OnUpClick) OnUpClick();
  } else if (SecondButton().Contains(p)) {
    if (OnDownClick) OnDownClick();
  }
}

void TUpDownModel::MouseLeave() { Track({-1, -1}, false); }

}  // namespace controls
