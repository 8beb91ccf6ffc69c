#pragma once
// The combo box's behaviour without a window: style, items and current item (held by the drop-down list's
// model), type-ahead over the edit model, keys and wheel, the drop-down and close-up sequences with the
// list's placement, and what the mouse hook and the main-window hook decide while the list is down. The
// list window is behind IComboPopup and the combo's own window behind a few callbacks, so tests fake both.
// The grid pack's combo box reuses this model with its differences given as a TComboBoxVariant. No Qt here.

#include <cstdint>
#include <functional>
#include <string>

#include "controls/edit_model.h"
#include "controls/geometry.h"
#include "controls/list_box_model.h"

namespace controls {

enum TXPComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed };

// Where the grid pack's combo box differs from the form combo box.
struct TComboBoxVariant {
  bool SwitchHintsOff = true;           // hints are off while the list is down
  bool ClassicEdgeOffsetOnly = true;    // list position: left and up by the edge in the classic look only;
                                        // else up by edge + 1 in every look
  int WidthBorderAllowance = 3;         // list width adds 2 x (border width + this)
  bool ClassicWidthLessOne = true;      // ... less 1 per side in the classic look
  int WidthExtra = 0;                   // added after the 400 and combo-width limits
  bool XPLooksTallerFrame = true;       // list height adds 1 per side in the XP looks
  bool ThemedButtonWidth = true;        // the drop button takes the theme's arrow width
  bool EditKeysBeforeAltArrows = true;  // Alt+Up/Down in the drop-down style reach the edit first
  bool TransparentHoverRepaint = true;  // a transparent combo repaints on mouse enter and leave

  static TComboBoxVariant Standard() { return {}; }
  static TComboBoxVariant Grid() {
    TComboBoxVariant v;
    v.SwitchHintsOff = false;
    v.ClassicEdgeOffsetOnly = false;
    v.WidthBorderAllowance = 2;
    v.ClassicWidthLessOne = false;
    v.WidthExtra = 8;
    v.XPLooksTallerFrame = false;
    v.ThemedButtonWidth = false;
    v.EditKeysBeforeAltArrows = false;
    v.TransparentHoverRepaint = false;
    return v;
  }
};

// The drop-down list window as the combo box drives it.
class IComboPopup {
 public:
  virtual ~IComboPopup() = default;
  virtual TXPListBoxModel& List() = 0;
  virtual void PrepareShow() = 0;                      // takes the combo's font; the row height follows
  virtual void ShowAt(const TRect& screenBounds) = 0;  // on top, without activation
  virtual void HidePopup() = 0;
  virtual TRect ScreenRect() const = 0;  // the list window's rectangle on the screen
};

class TXPComboBoxModel {
 public:
  TXPComboBoxModel(TXPEditModel& edit, IComboPopup& popup, TComboBoxVariant variant = TComboBoxVariant::Standard());

  // ---- wiring: the combo's own window ----
  std::function<TRect()> ComboScreenRect;          // the combo's window rectangle on the screen
  std::function<TRect(TPoint)> MonitorRect;        // the whole monitor nearest to a point
  std::function<int(int index)> ItemWidth;         // GetItemWidth
  std::function<int()> LookMode;                   // GetLookMode by default
  std::function<void()> TakeFocus;                 // when it can
  std::function<void(bool down)> SetHooks;         // the mouse and main-window hooks, installed while down
  std::function<void(bool off)> SwitchHints;       // off (saving the settings) and restored
  std::function<void()> HotTrackOff;               // the hot-track underline goes
  std::function<void()> Repaint;
  std::function<uint64_t()> Clock;                 // rtl::GetMilliSecondTime by default
  int ScrollBarSize = 17;
  bool Loading = false;

  // ---- events ----
  std::function<void()> OnButtonClick;   // replaces dropping down
  std::function<void()> OnButton2Click;
  std::function<void()> Button2Action;   // runs when OnButton2Click is not assigned
  std::function<void()> OnDropDown, OnCloseUp, OnSelect, OnClick;

  // ---- properties ----
  const TComboBoxVariant& Variant() const { return FVariant; }
  TXPComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TXPComboBoxStyle value);
  bool IsListStyle() const { return FStyle == csDropDownList || FStyle == csOwnerDrawFixed; }
  int DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int value) { FDropDownCount = value < 1 ? 1 : value; }
  bool AutoComplete = true;
  unsigned AutoCompleteDelay = 500;
  bool AutoDropDown = false;
  bool AutoDropWidth = true;
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value);
  bool ShowButton2 = false;
  TXPListBoxStrings& Items() { return FPopup.List().Items(); }
  TXPListBoxModel& List() { return FPopup.List(); }
  int ItemIndex() { return List().ItemIndex(); }
  void SetItemIndex(int value);
  std::u16string Text() const { return FEdit.Text(); }
  void SetText(const std::u16string& value);   // the Text writer
  bool SetTextMessage(const std::u16string& value);  // the set-text message; false when refused
  void Clear();

  // ---- drop-down ----
  bool DroppedDown() const { return FDropped; }
  bool ClosedByClick() const { return FClosedByClick; }
  bool RefuseNext() const { return FRefuseNext; }
  // A click that closed the list and ended in the edit, not on the drop button, asks for nothing more.
  void ForgetClosedByClick() { FClosedByClick = false; }
  void DropDownRequest();    // the drop button's action
  void ClickDropButton();    // OnButtonClick when assigned, else the request
  void ClickButton2();       // OnButton2Click when assigned, else Button2Action
  void CloseUp(bool accept);
  TRect DropDownBounds();    // where the list goes, on the screen
  const std::u16string& TypedText() const { return FTyped; }

  // ---- input ----
  bool KeyDown(int key, TShiftState shift);         // the combo's own key processing; true when used
  bool KeyPress(std::u16string_view chars);         // type-ahead; true when the key was used
  bool ListKeyDown(int key, TShiftState shift);     // while down: keys that reach the list
  bool MouseWheel(int delta);                       // true when handled
  void ListClicked();                               // the list's click while down
  // The mouse hook: a left press or release at a screen point; true when the message is swallowed.
  bool MouseHookButton(TPoint screen);
  bool MouseHookMove(TPoint screen) const { return !FPopup.ScreenRect().Contains(screen); }
  void ApplicationActivationChanged() { CloseUp(false); }
  void FocusLost() { CloseUp(false); }

 private:
  bool Match(const std::u16string& candidate);
  void SetListIndexQuietly(int index);
  void SelectListItemByText();
  void EditInsert(std::u16string_view chars);
  int Look() const;
  void FireChange();  // the edit's change notification, where the model held it back
  void SetEditText(const std::u16string& text);

  TXPEditModel& FEdit;
  IComboPopup& FPopup;
  TComboBoxVariant FVariant;
  TXPComboBoxStyle FStyle = csDropDown;
  int FDropDownCount = 8;
  bool FCaseSensitive = true;
  bool FDropped = false, FClosedByClick = false, FRefuseNext = false;
  std::u16string FTyped;
  uint64_t FLastKeyTime = 0;
  bool FHaveLastKey = false;
  int FSetTextGuard = 0;
};

}  // namespace controls
