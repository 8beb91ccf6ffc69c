#pragma once
// The owner-drawn list box without a window: its items (a string list whose every string carries a
// TXPListItem with check state and selection), the current, top, hot and pressed items, selection rules for
// keys and mouse, type-ahead, geometry and hit test, and the parameters of its two scroll bars. The widget
// paints what this says and applies the bar parameters to its embedded bars. No Qt here.

#include <cstdint>
#include <functional>
#include <string>

#include "classlib/string_list.h"
#include "classlib/utf16.h"
#include "controls/button_model.h"
#include "controls/edit_model.h"
#include "controls/geometry.h"

namespace controls {

using classlib::Utf16ToUtf8;
using classlib::Utf8ToUtf16;

class TXPListBoxStrings;

class TXPListItem : public classlib::TObject {
 public:
  TXPListItem(TXPListBoxStrings* owner, classlib::TObject* stdObject) : StdObject(stdObject), FOwner(owner) {}
  ~TXPListItem() override { delete StdObject; }  // the list always detaches the caller's object first

  classlib::TObject* StdObject;
  TCheckBoxState State = cbUnchecked;
  bool Checked() const { return State == cbChecked; }
  void SetChecked(bool value) { State = value ? cbChecked : cbUnchecked; }
  bool Selected() const { return FSelected; }
  void SetSelected(bool value);

 private:
  TXPListBoxStrings* FOwner;
  bool FSelected = false;
};

// What the item list tells its box.
enum TListChange { lcAdded, lcInserted, lcDeleted, lcCleared, lcReplaced, lcExchanged, lcMoved, lcSorted, lcEndUpdate };

class IListBoxItemsOwner {
 public:
  virtual ~IListBoxItemsOwner() = default;
  virtual bool AlphaNumericSorting() const = 0;
  virtual void ItemsChanged(TListChange change, int index1, int index2) = 0;
  virtual void SelectionChanged() = 0;  // the list's change notification
};

class TXPListBoxStrings : public classlib::TStringList {
 public:
  explicit TXPListBoxStrings(IListBoxItemsOwner* owner);
  ~TXPListBoxStrings() override;

  TXPListItem* Item(int index) const;  // nullptr out of range

  classlib::TObject* GetObject(int index) const override;
  void PutObject(int index, classlib::TObject* obj) override;
  int AddObject(const std::string& s, classlib::TObject* obj) override;
  void Insert(int index, const std::string& s) override;
  void Delete(int index) override;
  void Clear() override;
  void Put(int index, const std::string& s) override;
  void Exchange(int index1, int index2) override;
  void Move(int curIndex, int newIndex) override;
  void Sort() override;
  int CompareStrings(std::string_view a, std::string_view b) const override;

  void NotifyChanged() { Changed(); }

 protected:
  void SetUpdateState(bool updating) override;

 private:
  void Notify(TListChange change, int index1 = -1, int index2 = -1);
  IListBoxItemsOwner* FOwner;
};

enum TXPScrollStyle { pssNone, pssHorizontal, pssVertical, pssBoth, pssAuto, pssAutoHorizontal, pssAutoVertical };
enum TXPListBoxStyle { lbStandard, lbOwnerDrawFixed };

// What one embedded bar should show.
struct TListBarParams {
  bool Visible = false;
  bool HasRange = false;  // Position, Min and Max apply
  int Position = 0, Min = 0, Max = 0;
  int PageSize = 0;
  bool HasLargeChange = false;
  int LargeChange = 1;
};

class TXPListBoxModel : public IListBoxItemsOwner {
 public:
  TXPListBoxModel();
  ~TXPListBoxModel() override;

  // ---- wiring ----
  std::function<int(const std::string&)> MeasureText;  // pixel width of an item's text; 8 per byte without one
  std::function<int()> TextHeight;                     // the font's text height; 0 before a window exists
  std::function<TSize()> CheckBoxSize;                 // 13 x 13 unless the theme says otherwise
  std::function<uint64_t()> Clock;                     // milliseconds; rtl::GetMilliSecondTime by default
  std::function<void()> OnRepaint;
  std::function<void()> OnScrollBarsChanged;  // the bar parameters changed
  std::function<void()> OnClick;
  std::function<void()> OnClickCheck;
  std::function<void()> OnSelectionChanged;
  std::function<void()> OnAutoSelectFirst;  // the first item added became current by itself
  std::function<void()> TimerChanged;       // the automatic-scroll timer's state changed
  int ScrollBarSize = 17;                   // thickness of the embedded bars
  bool WindowCreated = true;                // the font's height counts only once a window exists

  // ---- properties ----
  TXPListBoxStrings& Items() { return FItems; }
  const TXPListBoxStrings& Items() const { return FItems; }
  int Count() const { return FItems.Count(); }
  bool AllowGrayed = false;
  bool AlphaNumericSorting() const override { return FAlphaNumericSorting; }
  void SetAlphaNumericSorting(bool value);
  bool AutoComplete = true;
  unsigned AutoCompleteDelay = 500;
  int Columns() const { return FColumns; }
  void SetColumns(int value);
  bool ExtendedSelect = true;
  int ItemHeightProperty() const { return FItemHeightProperty; }
  void SetItemHeightProperty(int value);
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool value);
  TXPScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TXPScrollStyle value);
  bool Sorted() const { return FItems.Sorted(); }
  void SetSorted(bool value);
  TXPListBoxStyle Style() const { return FStyle; }
  void SetStyle(TXPListBoxStyle value);
  bool UseCheckBoxes() const { return FUseCheckBoxes; }
  void SetUseCheckBoxes(bool value);
  std::function<void(int& height)> AdjustItemHeight;  // may change the row height

  // ---- indexes and items ----
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int value);
  void SetItemIndexFromHotTrack(int value);  // neither scrolls nor clicks
  int TopIndex() const { return FTopIndex; }
  void SetTopIndex(int value);
  int HotItem() const { return FHotItem; }
  int HoverItem() const { return FHoverItem; }
  int PressedItem() const { return FPressedItem; }
  int Anchor() const { return FAnchor; }
  int ClickSuppression = 0;
  bool Selected(int index) const;
  void SetSelected(int index, bool value);
  bool Checked(int index) const { return State(index) == cbChecked; }
  void SetChecked(int index, bool value) { SetState(index, value ? cbChecked : cbUnchecked); }
  TCheckBoxState State(int index) const;
  void SetState(int index, TCheckBoxState value);
  void ClearSelection();
  void Clear() { FItems.Clear(); }
  std::string Text() const;  // the current item's text
  void SetText(const std::string& text);
  // The type-ahead search: the items after the current one, then from the first up to the current one,
  // whose first characters equal prefix with A-Z folded; shortening drops the prefix's last character
  // until something matches.
  int FindItemByPrefix(const std::u16string& prefix, bool shorten) const { return FindItemByPrefix(prefix, shorten, FItemIndex); }
  int FindItemByPrefix(const std::u16string& prefix, bool shorten, int after) const;  // after -1: from the first
  const std::u16string& TypedPrefix() const { return FPrefix; }

  // ---- geometry (relative to the item area) ----
  void SetAreaSize(int width, int height);  // the client inside the frame, bars included
  int AreaWidth() const { return FAreaWidth; }
  int AreaHeight() const { return FAreaHeight; }
  int ItemHeight() const { return FItemHeight; }
  int VisibleCount() const { return FVisibleCount; }
  int RowsPerColumn() const { return FRowsPerColumn; }
  int VisibleWidth() const { return FVisibleWidth; }
  int VisibleHeight() const { return FVisibleHeight; }
  int ColumnWidth() const;
  int WidestText() const { return FWidestText; }
  int HorizontalOffset() const { return FHorizontalOffset; }
  int CheckColumnWidth() const;
  TRect RowRect(int index) const;   // the whole row
  TRect ItemRect(int index) const;  // the row less the check column; empty out of range
  int ItemAtPos(TPoint p, bool outsideAllowed) const;
  bool InCheckArea(TPoint p) const;
  bool IsVisible(int index) const;
  void RecomputeItemHeight();
  void UpdateWidestText();

  // ---- scroll bars ----
  const TListBarParams& VerticalBar() const { return FVBar; }
  const TListBarParams& HorizontalBar() const { return FHBar; }
  void UpdateScrollBars();
  void VerticalBarChanged(int position) { SetTopIndex(position); }
  void HorizontalBarChanged(int position);

  // ---- input ----
  bool KeyDown(int key, TShiftState shift);   // true when used
  bool KeyPress(std::u16string_view chars);  // type-ahead; true when consumed
  void MouseDown(TPoint p, TShiftState shift);
  void MouseMove(TPoint p, bool inClient);
  void MouseUp(TPoint p, bool inClient);
  void MouseWheel(int delta, bool ctrlOnly, int wheelScrollLines, TPoint p);
  void MouseLeave();
  bool MouseIsDown() const { return FMouseDown; }
  bool TimerRunning() const { return FTimerInterval > 0; }
  int TimerInterval() const { return FTimerInterval; }
  void TimerTick(TPoint cursor);

  // ---- IListBoxItemsOwner ----
  void ItemsChanged(TListChange change, int index1, int index2) override;
  void SelectionChanged() override {
    if (OnSelectionChanged) OnSelectionChanged();
  }

 private:
  void Repaint() {
    if (OnRepaint) OnRepaint();
  }
  void Click() {
    if (OnClick) OnClick();
  }
  int ItemTextWidth(int index) const;  // 0 for an empty text
  void ExtendSelectionTo(int index);
  void SelectRange(int from, int to, bool value);
  void UnselectAllBut(int index);
  void RecomputeVisible();
  void SetTimerInterval(int interval);
  bool IsColumnMode() const { return FColumns > 0; }

  TXPListBoxStrings FItems;
  bool FAlphaNumericSorting = true;
  int FColumns = 0;
  int FItemHeightProperty = 16;
  bool FMultiSelect = false;
  TXPScrollStyle FScrollBars = pssAuto;
  TXPListBoxStyle FStyle = lbStandard;
  bool FUseCheckBoxes = false;

  int FItemIndex = -1, FTopIndex = 0, FHotItem = -1, FHoverItem = -1, FPressedItem = -1;
  int FAnchor = -1, FLast = -1;
  bool FDragSelect = true, FMouseDown = false, FMouseOrigin = false;
  int FHorizontalOffset = 0, FWidestText = 0;
  int FAreaWidth = 117, FAreaHeight = 93;
  int FVisibleWidth = 117, FVisibleHeight = 93, FItemHeight = 16, FVisibleCount = 1, FRowsPerColumn = 0;
  std::u16string FPrefix;
  uint64_t FLastKeyTime = 0;
  bool FHaveLastKey = false;
  int FTimerInterval = 0;
  TListBarParams FVBar, FHBar;
};

}  // namespace controls
