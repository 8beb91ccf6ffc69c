/*
 * Holds the state and rules of a list box apart from its drawing: items with selection and check
 * state, the current item, scrolling, geometry, and the answers to keys and mouse.
 * TXPListBoxStrings keeps a TXPListItem wrapper beside each string and reports list changes to its
 * owner, whose ItemsChanged then adjusts the stored indexes and measures again.
 * RecomputeItemHeight sets the row height, RecomputeVisible derives how many rows fit, and
 * UpdateScrollBars repeats the latter until bars and room agree. Keys and mouse move the current
 * item through SetItemIndex, which calls Click unless ClickSuppression is above zero, so each
 * raise of that counter needs its matching decrement.
 */
#include "controls/list_box_model.h"

#include <algorithm>

#include "classlib/exception.h"
#include "classlib/utf16.h"
#include "controls/look.h"
#include "rtl/string_utils.h"
#include "rtl/system_utils.h"

namespace controls {

namespace {

// Folds only the ASCII letters; the bytes of a multi-byte UTF-8 character pass unchanged, so
// accented letters match only in the same case.
char FoldAZ(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithFolded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (FoldAZ(text[i]) != FoldAZ(prefix[i])) return false;
  return true;
}

// The prefix less its last character; a surrogate pair goes as one.
void DropLastChar(std::u16string& s) {
  if (s.empty()) return;
  s.pop_back();
  if (!s.empty() && s.back() >= 0xD800 && s.back() <= 0xDBFF) s.pop_back();
}

}  // namespace

// ---- TXPListItem ----

void TXPListItem::SetSelected(bool value) {
  if (value == FSelected) return;
  FSelected = value;
  if (FOwner) FOwner->NotifyChanged();
}

// ---- TXPListBoxStrings ----

TXPListBoxStrings::TXPListBoxStrings(IListBoxItemsOwner* owner) : FOwner(owner) {
  SetDuplicates(classlib::dupAccept);
  OnChange = [this](classlib::TStringList*) {
    if (FOwner) FOwner->SelectionChanged();
  };
}

TXPListBoxStrings::~TXPListBoxStrings() {
  // The handler goes first, so that nothing done to the list from here on reports to the owner.
  OnChange = nullptr;
  for (int i = 0; i < Count(); ++i) {
    if (TXPListItem* item = Item(i)) {
      // The wrapper belongs to this list and the object inside it to the caller, so the object is
      // detached before the wrapper is deleted.
      item->StdObject = nullptr;
      delete item;
    }
  }
}

TXPListItem* TXPListBoxStrings::Item(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  // The base class is named because its slot holds the wrapper, while this class's own GetObject
  // hands out the caller's object.
  return static_cast<TXPListItem*>(TStringList::GetObject(index));
}

classlib::TObject* TXPListBoxStrings::GetObject(int index) const {
  if (index < 0 || index >= Count()) return TStringList::GetObject(index);  // raises the list's index error
  TXPListItem* item = Item(index);
  return item ? item->StdObject : nullptr;
}

void TXPListBoxStrings::PutObject(int index, classlib::TObject* obj) {
  TXPListItem* item = Item(index);
  if (!item) {
    TStringList::PutObject(index, new TXPListItem(this, obj));  // raises for a bad index before anything leaks
    return;
  }
  item->StdObject = obj;
  Changed();
}

void TXPListBoxStrings::Notify(TListChange change, int index1, int index2) {
  // Changes inside an update are not passed on one by one; SetUpdateState sends a single
  // lcEndUpdate for them.
  if (UpdateCount() == 0 && FOwner) FOwner->ItemsChanged(change, index1, index2);
}

int TXPListBoxStrings::AddObject(const std::string& s, classlib::TObject* obj) {
  auto* item = new TXPListItem(this, obj);
  int index;
  try {
    // The list takes the wrapper over only when this call succeeds. If it throws, the wrapper is
    // still ours: it is detached, deleted, and the exception goes on.
    index = TStringList::AddObject(s, item);
  } catch (...) {
    item->StdObject = nullptr;
    delete item;
    throw;
  }
  Notify(lcAdded, index);
  return index;
}

void TXPListBoxStrings::Insert(int index, const std::string& s) {
  // The base inserts without an object; the wrapper follows at once, and the list reports once.
  auto onChange = std::move(OnChange);
  // A moved-from std::function may still hold something, so it is emptied by hand before the base
  // can call it.
  OnChange = nullptr;
  try {
    TStringList::Insert(index, s);
  } catch (...) {
    OnChange = std::move(onChange);
    throw;
  }
  OnChange = std::move(onChange);
  TStringList::PutObject(index, new TXPListItem(this, nullptr));
  Notify(lcInserted, index);
}

void TXPListBoxStrings::Delete(int index) {
  // Fetched while the index still names it, and deleted only after the list has dropped its slot,
  // so that the list never holds a freed wrapper.
  TXPListItem* item = Item(index);
  if (item) item->StdObject = nullptr;  // the caller's object is never freed here
  TStringList::Delete(index);
  delete item;
  Notify(lcDeleted, index);
}

void TXPListBoxStrings::Clear() {
  if (Count() == 0) return;
  // After the base's Clear no index leads to the wrappers any more, so they are collected first
  // and deleted afterwards.
  std::vector<TXPListItem*> items;
  for (int i = 0; i < Count(); ++i) {
    items.push_back(Item(i));
    if (items.back()) items.back()->StdObject = nullptr;
  }
  TStringList::Clear();
  for (TXPListItem* item : items) delete item;
  Notify(lcCleared);
}

void TXPListBoxStrings::Put(int index, const std::string& s) {
  TStringList::Put(index, s);
  Notify(lcReplaced, index);
}

void TXPListBoxStrings::Exchange(int index1, int index2) {
  TStringList::Exchange(index1, index2);  // the wrappers travel with their strings
  Notify(lcExchanged, index1, index2);
}

void TXPListBoxStrings::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  if (Sorted()) throw classlib::EStringListError("Operation not allowed on sorted list");
  // Refused before anything is taken out, so a bad target leaves the item where it was. newIndex
  // counts in the list without the moved item: moving A from 0 to 2 in A B C D gives B C A D.
  if (newIndex < 0 || newIndex >= Count()) Error("List index out of bounds (%d)", newIndex);
  // The item keeps its wrapper, and with it its check state and selection.
  std::string s = Get(curIndex);
  TXPListItem* item = Item(curIndex);
  BeginUpdate();
  // The slot is emptied so that the wrapper outlives the deletion. The base's methods are called
  // throughout, because this class's Delete would free the wrapper and its Insert would make a new
  // one.
  TStringList::PutObject(curIndex, nullptr);
  TStringList::Delete(curIndex);
  TStringList::Insert(newIndex, s);
  TStringList::PutObject(newIndex, item);
  EndUpdate();
  Notify(lcMoved, curIndex, newIndex);
}

void TXPListBoxStrings::Sort() {
  TStringList::Sort();
  Notify(lcSorted);
}

int TXPListBoxStrings::CompareStrings(std::string_view a, std::string_view b) const {
  // The owner's flag is read at each comparison, so changing it does not reorder anything by
  // itself; SetAlphaNumericSorting sorts again for that reason.
  if (FOwner && FOwner->AlphaNumericSorting()) return rtl::NaturalCompare(a, b, false);
  return TStringList::CompareStrings(a, b);
}

void TXPListBoxStrings::SetUpdateState(bool updating) {
  TStringList::SetUpdateState(updating);
  if (!updating) Notify(lcEndUpdate);
}

// ---- TXPListBoxModel ----

TXPListBoxModel::TXPListBoxModel() : FItems(this) {
  // KeyPress reads the time only through Clock, so replacing it controls the autocomplete delay.
  Clock = [] { return rtl::GetMilliSecondTime(); };
  // Needed before RecomputeItemHeight, which ends up subtracting this size for each visible bar.
  ScrollBarSize = XPColors().ScrollBarSize;
  RecomputeItemHeight();
}

TXPListBoxModel::~TXPListBoxModel() = default;

void TXPListBoxModel::SetAlphaNumericSorting(bool value) {
  if (value == FAlphaNumericSorting) return;
  FAlphaNumericSorting = value;
  if (FItems.Sorted()) FItems.Sort();
}

void TXPListBoxModel::SetColumns(int value) {
  value = std::max(0, value);
  if (value == FColumns) return;
  FColumns = value;
  // With columns the horizontal bar moves the top index instead of a pixel offset, so an offset
  // left from before is dropped.
  if (value > 0) FHorizontalOffset = 0;
  RecomputeItemHeight();
  UpdateWidestText();
  Repaint();
}

void TXPListBoxModel::SetItemHeightProperty(int value) {
  if (value == FItemHeightProperty) return;
  FItemHeightProperty = value;
  RecomputeItemHeight();
  Repaint();
}

void TXPListBoxModel::SetMultiSelect(bool value) {
  if (value == FMultiSelect) return;
  FMultiSelect = value;
  // At most the current item keeps its flag when multi-selection ends.
  if (!value) UnselectAllBut(FItemIndex);
  Repaint();
}

void TXPListBoxModel::SetScrollBars(TXPScrollStyle value) {
  FScrollBars = value;
  UpdateScrollBars();
  Repaint();
}

void TXPListBoxModel::SetSorted(bool value) {
  FItems.SetSorted(value);
  Repaint();
}

void TXPListBoxModel::SetStyle(TXPListBoxStyle value) {
  if (value == FStyle) return;
  FStyle = value;
  RecomputeItemHeight();
  Repaint();
}

void TXPListBoxModel::SetUseCheckBoxes(bool value) {
  if (value == FUseCheckBoxes) return;
  FUseCheckBoxes = value;
  RecomputeItemHeight();
  UpdateWidestText();
  Repaint();
}

// ---- items ----

bool TXPListBoxModel::Selected(int index) const {
  TXPListItem* item = FItems.Item(index);
  return item && item->Selected();
}

void TXPListBoxModel::SetSelected(int index, bool value) {
  TXPListItem* item = FItems.Item(index);
  if (!item || item->Selected() == value) return;
  item->SetSelected(value);
  if (FMultiSelect) Repaint();
}

TCheckBoxState TXPListBoxModel::State(int index) const {
  TXPListItem* item = FItems.Item(index);
  return item ? item->State : cbUnchecked;
}

void TXPListBoxModel::SetState(int index, TCheckBoxState value) {
  TXPListItem* item = FItems.Item(index);
  if (!item || item->State == value) return;
  item->State = value;
  Repaint();
  // A change made from code is reported too, but setting the state an item already has returns
  // earlier and reports nothing.
  if (FUseCheckBoxes && OnClickCheck) OnClickCheck();
}

void TXPListBoxModel::ClearSelection() {
  // In single selection the flag goes with the current item, so both are given up through
  // SetItemIndex. In multi-selection only the flags go and the current item stays.
  if (!FMultiSelect) {
    SetItemIndex(-1);
    return;
  }
  UnselectAllBut(-1);
}

void TXPListBoxModel::UnselectAllBut(int index) {
  for (int i = 0; i < Count(); ++i)
    if (i != index) SetSelected(i, false);
}

void TXPListBoxModel::SelectRange(int from, int to, bool value) {
  // A negative end, such as an anchor not yet set, selects nothing; otherwise the ends may come in
  // either order.
  if (from < 0 || to < 0) return;
  if (from > to) std::swap(from, to);
  for (int i = from; i <= to && i < Count(); ++i) SetSelected(i, value);
}

std::string TXPListBoxModel::Text() const { return FItemIndex >= 0 && FItemIndex < Count() ? FItems.Get(FItemIndex) : ""; }

// A text that is not in the list gives -1, which SetItemIndex takes as no item.
void TXPListBoxModel::SetText(const std::string& text) { SetItemIndex(FItems.IndexOf(text)); }

bool TXPListBoxModel::IsVisible(int index) const {
  return index >= FTopIndex && index < FTopIndex + FVisibleCount;
}

void TXPListBoxModel::SetItemIndex(int value) {
  // While the mouse button is down a negative value means the first item, otherwise no item. In an
  // empty list both end at -1 through the next line.
  if (value < 0) value = FMouseDown ? 0 : -1;
  if (value >= Count()) value = Count() - 1;
  if (value == FItemIndex) {
    FMouseOrigin = false;
    return;
  }
  const int old = FItemIndex;
  FItemIndex = value;
  if (!FMultiSelect) {
    // Either index may be -1 here; SetSelected ignores an index without an item.
    SetSelected(old, false);
    SetSelected(value, true);
  }
  // A visible item needs no scrolling, and one reached by hot tracking (FMouseOrigin) is not
  // scrolled to even when it lies outside the visible rows.
  if (value < 0 || IsVisible(value) || FMouseOrigin) {
    if (value < 0) UpdateScrollBars();
    Repaint();
  } else if (value < FTopIndex) {
    SetTopIndex(value);
  } else {
    // Without columns this makes the item the last full row: item 9 with 5 rows visible gives top
    // index 5, showing 5 to 9.
    SetTopIndex(value - FVisibleCount + 1);
  }
  // Comes after the flags and the scroll position are set, so a click handler sees the finished
  // state.
  if (value >= 0 && ClickSuppression == 0 && !FMouseOrigin) Click();
  FMouseOrigin = false;
}

void TXPListBoxModel::SetItemIndexFromHotTrack(int value) {
  FMouseOrigin = true;
  SetItemIndex(value);
  FMouseOrigin = false;
}

void TXPListBoxModel::SetTopIndex(int value) {
  if (IsColumnMode()) {
    const int rows = std::max(1, FRowsPerColumn);
    // Columns needed, rounded up: 10 items at 4 rows give (10 - 1) / 4 + 1 = 3. With 2 columns
    // visible the top index is then at most 3 * 4 - 8 = 4, and the division below rounds it down
    // to the start of a column, so 3 becomes 0.
    const int needed = Count() > 0 ? (Count() - 1) / rows + 1 : 0;
    value = std::min(value, needed * rows - FVisibleCount);
    value = value < 0 ? 0 : value / rows * rows;
  } else {
    // Keeps the last page full: 20 items with 6 visible allow a top index of 14 at most. A list
    // shorter than the page gives a negative value, which is raised to 0 below.
    value = std::min(value, Count() - FVisibleCount);
  }
  value = std::max(0, value);
  if (value == FTopIndex) return;
  FTopIndex = value;
  UpdateScrollBars();
  Repaint();
}

int TXPListBoxModel::FindItemByPrefix(const std::u16string& prefix, bool shorten, int after) const {
  std::u16string p = prefix;
  const int n = Count();
  while (!p.empty()) {
    // Encoded again in each round, since shortening works on UTF-16 units while the items are
    // UTF-8.
    const std::string key = Utf16ToUtf8(p);
    // With 5 items and after = 2 the order is 3, 4, 0, 1, 2: the item at after comes last and can
    // still be found.
    for (int k = 0; k < n; ++k) {
      // After the current item first, then from the first item up to the current one.
      int i = after < 0 ? k : (after + 1 + k) % n;
      if (StartsWithFolded(FItems.Get(i), key)) return i;
    }
    if (!shorten) break;
    // "abx" in a list that has only "abc" falls back to "ab" and finds it; the search gives up
    // when no character is left.
    DropLastChar(p);
  }
  return -1;
}

// ---- geometry ----

void TXPListBoxModel::SetAreaSize(int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (width == FAreaWidth && height == FAreaHeight) return;
  FAreaWidth = width;
  FAreaHeight = height;
  // Carries the new size on to the visible counts and the scroll bars, which it recomputes at its
  // end.
  RecomputeItemHeight();
  Repaint();
}

int TXPListBoxModel::CheckColumnWidth() const {
  // Zero without check boxes, so callers can add the width without asking.
  if (!FUseCheckBoxes) return 0;
  return (CheckBoxSize ? CheckBoxSize().cx : 13) + 2;
}

int TXPListBoxModel::ColumnWidth() const {
  // At least 1: a box narrower than its column count still divides.
  return std::max(1, FVisibleWidth / std::max(1, FColumns));
}

// The style or the check glyph gives a first height, AdjustItemHeight may change it, and a
// standard list with a window is raised to at least the text height. The visible counts and the
// bars depend on the result and follow in that order.
void TXPListBoxModel::RecomputeItemHeight() {
  int h;
  if (FStyle == lbOwnerDrawFixed) {
    h = FItemHeightProperty;
  } else if (!FUseCheckBoxes) {
    h = 1;
  } else if (GetLookMode() != 0) {
    h = (CheckBoxSize ? CheckBoxSize().cy : 13) + 3;
  } else {
    h = GetCheckGlyphSize().Y;
  }
  if (AdjustItemHeight) AdjustItemHeight(h);
  if (FStyle == lbStandard && WindowCreated && TextHeight) h = std::max(h, TextHeight());
  // Positions are divided by this height, so it stays at 1 or more even when the property or the
  // callback gives 0.
  FItemHeight = std::max(1, h);
  RecomputeVisible();
  UpdateScrollBars();
}

void TXPListBoxModel::RecomputeVisible() {
  // Uses the bars as they stand now, which is why UpdateScrollBars calls this again after each
  // change to them.
  FVisibleWidth = std::max(0, FAreaWidth - (FVBar.Visible ? ScrollBarSize : 0));
  FVisibleHeight = std::max(0, FAreaHeight - (FHBar.Visible ? ScrollBarSize : 0));
  // Only full rows count: 100 pixels at 30 a row give 3. A box lower than one row still counts
  // one.
  const int rows = std::max(1, FVisibleHeight / FItemHeight);
  if (IsColumnMode()) {
    FRowsPerColumn = rows;  // at least 1, so that positions divide by it
    FVisibleCount = FColumns * rows;
    FWidestText = ColumnWidth();
  } else {
    FRowsPerColumn = 0;
    FVisibleCount = rows;
  }
}

void TXPListBoxModel::UpdateWidestText() {
  if (IsColumnMode()) {
    FWidestText = ColumnWidth();
  } else {
    int widest = 0;
    // Measures every item, so the cost grows with the list; ItemsChanged avoids this call for a
    // single addition without columns.
    for (int i = 0; i < Count(); ++i) widest = std::max(widest, ItemTextWidth(i));
    FWidestText = widest + 4 + CheckColumnWidth();
  }
  UpdateScrollBars();
}

int TXPListBoxModel::ItemTextWidth(int index) const {
  const std::string s = FItems.Get(index);
  if (s.empty()) return 0;
  // Without a measuring callback each byte counts as 8 pixels, so "abc" gives 24.
  return MeasureText ? MeasureText(s) : 8 * static_cast<int>(s.size());
}

TRect TXPListBoxModel::RowRect(int index) const {
  if (index < 0 || index >= Count()) return {};
  if (IsColumnMode()) {
    const int rows = std::max(1, FRowsPerColumn), w = ColumnWidth();
    // Items run down a column and then on to the next: with 4 rows and top index 4, item 9 lies 5
    // places on, in column 1, row 1.
    const int column = (index - FTopIndex) / rows, row = (index - FTopIndex) % rows;
    return Bounds(column * w, row * FItemHeight, w, FItemHeight);
  }
  // The row is as wide as the widest text and shifted by the offset: 250 wide, scrolled by 150 in
  // a 100 pixel view, it runs from -150 to 100 and still fills the view.
  return Bounds(-FHorizontalOffset, (index - FTopIndex) * FItemHeight, std::max(FVisibleWidth, FWidestText), FItemHeight);
}

TRect TXPListBoxModel::ItemRect(int index) const {
  TRect r = RowRect(index);
  if (r.IsEmpty()) return r;
  r.Left += CheckColumnWidth();
  return r;
}

int TXPListBoxModel::ItemAtPos(TPoint p, bool outsideAllowed) const {
  if (IsColumnMode()) {
    const int rows = std::max(1, FRowsPerColumn);
    // Above the box the answer is the item before the top one, which is -1 at the start of the
    // list. Answers may also lie past the last item, so callers compare them with Count.
    if (p.Y < 0) return FTopIndex - 1;
    if (outsideAllowed || p.Y < rows * FItemHeight) return p.X / ColumnWidth() * rows + p.Y / FItemHeight + FTopIndex;
    return FTopIndex + rows * FColumns;
  }
  if (outsideAllowed) return p.Y / FItemHeight + FTopIndex;
  if (p.Y < 0) return FTopIndex - 1;
  // One row beyond the full ones still counts, for a last row that is cut off: with 3 full rows,
  // row 3 is a hit and row 4 gives -1.
  if (p.Y / FItemHeight >= std::min(Count() - FTopIndex, FVisibleCount + 1)) return -1;
  return p.Y / FItemHeight + FTopIndex;
}

bool TXPListBoxModel::InCheckArea(TPoint p) const {
  if (!FUseCheckBoxes) return false;
  if (IsColumnMode()) return p.X % ColumnWidth() < CheckColumnWidth();
  // The check strip scrolls with the text: 15 pixels wide and scrolled by 10, it leaves 5 pixels
  // to hit.
  return p.X < CheckColumnWidth() - FHorizontalOffset;
}

// ---- scroll bars ----

void TXPListBoxModel::UpdateScrollBars() {
  const TListBarParams oldV = FVBar, oldH = FHBar;
  const int count = Count();
  // The bars' visibility changes the visible size, which the other bar's rule reads: repeat until the
  // visibility settles (each bar can only appear once, so three rounds do).
  for (int pass = 0; pass < 3; ++pass) {
    TListBarParams v, h;
    if (!IsColumnMode()) {
      v.Visible = FScrollBars == pssVertical || FScrollBars == pssBoth ||
                  ((FScrollBars == pssAuto || FScrollBars == pssAutoVertical) && FVisibleCount < count);
      if (count > 0) {
        v.HasRange = true;
        v.Position = FTopIndex, v.Min = 0, v.Max = count - 1;
      }
      v.PageSize = std::min(FVisibleCount, count - 1);
      v.HasLargeChange = true;
      v.LargeChange = v.PageSize - 1;
      h.Visible = FScrollBars == pssHorizontal || FScrollBars == pssBoth ||
                  ((FScrollBars == pssAuto || FScrollBars == pssAutoHorizontal) && FVisibleWidth < FWidestText);
      if (FWidestText > 0) {
        h.HasRange = true;
        h.Position = FHorizontalOffset, h.Min = 0, h.Max = FWidestText - 1;
        h.PageSize = std::min(FVisibleWidth, FWidestText - 1);
      }
    } else {
      const int rows = std::max(1, FRowsPerColumn);
      const int needed = count > 0 ? (count - 1) / rows + 1 : 0;
      h.Visible = FScrollBars == pssHorizontal || FScrollBars == pssBoth ||
                  ((FScrollBars == pssAuto || FScrollBars == pssAutoHorizontal) && FColumns < needed);
      if (count > 0) {
        h.HasRange = true;
        h.Position = FTopIndex / rows, h.Min = 0, h.Max = needed - 1;
      }
      h.PageSize = std::min(FColumns, count - 1);
      h.HasLargeChange = true;
      h.LargeChange = h.PageSize - 1;
    }
    // Without its bar an offset could not be scrolled back, so the text returns to the left edge.
    if (!h.Visible) FHorizontalOffset = 0;
    // A vertical bar that appears narrows the view, which may call for the horizontal one in the
    // next pass. A pass therefore settles only when both bars stay as the one before left them,
    // and the first pass never does.
    const bool settled = pass > 0 && v.Visible == FVBar.Visible && h.Visible == FHBar.Visible;
    FVBar = v;
    FHBar = h;
    RecomputeVisible();
    if (settled) break;
  }
  auto same = [](const TListBarParams& a, const TListBarParams& b) {
    return a.Visible == b.Visible && a.HasRange == b.HasRange && a.Position == b.Position && a.Min == b.Min &&
           a.Max == b.Max && a.PageSize == b.PageSize && a.LargeChange == b.LargeChange;
  };
  // Told once after the passes, and only when the final bars differ from those at the start, not
  // for states in between.
  if ((!same(oldV, FVBar) || !same(oldH, FHBar)) && OnScrollBarsChanged) OnScrollBarsChanged();
}

void TXPListBoxModel::HorizontalBarChanged(int position) {
  if (IsColumnMode()) {
    // Here the bar counts columns: position 2 at 4 rows makes item 8 the top one.
    SetTopIndex(position * std::max(1, FRowsPerColumn));
    return;
  }
  // Scrolling stops where the widest text ends at the view's edge: 250 wide in a view of 100
  // allows 150 at most.
  int offset = std::clamp(position, 0, std::max(0, FWidestText - FVisibleWidth));
  if (offset == FHorizontalOffset) return;
  FHorizontalOffset = offset;
  Repaint();
}

// ---- keyboard ----

bool TXPListBoxModel::KeyDown(int key, TShiftState shift) {
  const int index = FItemIndex;
  // Space acts on the current item without moving it: it toggles the check box, and outside
  // ExtendedSelect the selection as well.
  if (key == vkSpace) {
    if (index < 0) return true;
    if (FUseCheckBoxes) SetChecked(index, !Checked(index));
    if (!ExtendedSelect) SetSelected(index, !Selected(index));
    return true;
  }
  const int rows = FRowsPerColumn;
  int target;
  switch (key) {
    // Paging keeps one row in common: with 10 visible, item 20 goes up to 11 or down to 29.
    // Targets past the end are cut back in SetItemIndex.
    case vkPrior: target = std::max(index - FVisibleCount + 1, 0); break;
    case vkNext: target = index + FVisibleCount - 1; break;
    case vkEnd: target = Count() - 1; break;
    case vkHome: target = 0; break;
    // From no item (-1), as from items 0 and 1, this leads to item 0.
    case vkUp: target = index <= 1 ? 0 : index - 1; break;
    case vkDown: target = index + 1; break;
    case vkLeft:
      if (IsColumnMode())
        target = std::max(index - rows, 0);
      else if (index == -1)
        target = 0;
      else
        return true;
      break;
    case vkRight:
      if (!IsColumnMode()) return true;
      target = index + rows;
      break;
    default: return false;
  }
  // In multi-selection the click waits until the flags below are set; in single selection
  // SetItemIndex clicks by itself.
  if (FMultiSelect) ++ClickSuppression;
  SetItemIndex(target);
  const bool withShift = shift & ssShift;
  if (!FMultiSelect || !withShift) {
    if (ExtendedSelect) {
      UnselectAllBut(FItemIndex);
      SetSelected(FItemIndex, true);
    }
    FAnchor = FItemIndex;
  } else if (ExtendedSelect) {
    // The range up to the old position is cleared before the one from the anchor is set. With
    // anchor 2, going from 6 back to 5 clears 5 and 6, then selects 2 to 5.
    SelectRange(FLast, FItemIndex, false);
    SelectRange(FAnchor, FItemIndex, true);
  }
  FLast = FItemIndex;
  if (FMultiSelect && --ClickSuppression == 0 && FItemIndex >= 0) Click();
  return true;
}

bool TXPListBoxModel::KeyPress(std::u16string_view chars) {
  if (!AutoComplete || chars.empty() || Count() == 0) return false;
  const uint64_t now = Clock();
  // A pause of AutoCompleteDelay or longer starts a new prefix. FHaveLastKey covers the first key,
  // which has no earlier time to compare with.
  if (!FHaveLastKey || now - FLastKeyTime >= AutoCompleteDelay) FPrefix.clear();
  FLastKeyTime = now;
  FHaveLastKey = true;
  // Backspace shortens the prefix, characters from 32 up extend it, and other control characters
  // are left to the caller.
  const char16_t first = chars.front();
  if (first == vkBack)
    DropLastChar(FPrefix);
  else if (first >= 32)
    FPrefix.append(chars);  // a surrogate pair arrives whole
  else
    return false;
  if (FPrefix.empty()) {
    // An emptied prefix leads back to the first item. SetItemIndex is kept from clicking, since
    // Click follows here whether or not the item changed.
    ++ClickSuppression;
    SetItemIndex(0);
    --ClickSuppression;
    Click();
  } else {
    // The search shortens its own copy, so FPrefix keeps all that was typed even when only a
    // shorter form matched.
    int found = FindItemByPrefix(FPrefix, true);
    if (found >= 0) {
      if (FMultiSelect) UnselectAllBut(-1);
      SetItemIndex(found);
      FAnchor = FLast = found;
      if (FMultiSelect) SetSelected(found, true);
      Click();
    }
  }
  // Backspace has changed the prefix by now but still answers false, like a key that was not
  // handled.
  return first != vkBack;
}

// ---- mouse ----

void TXPListBoxModel::MouseDown(TPoint p, TShiftState shift) {
  FMouseDown = true;
  // A press on the check strip only marks the item as pressed; the state changes in MouseUp, at
  // the item where the button is released.
  if (InCheckArea(p)) {
    int i = ItemAtPos(p, false);
    if (i >= 0 && i < Count()) {
      FPressedItem = i;
      Repaint();
    }
    return;
  }
  const int i = ItemAtPos(p, false);
  if (i < 0 || i >= Count()) return;
  ++ClickSuppression;
  SetItemIndex(i);
  --ClickSuppression;
  const bool withShift = shift & ssShift, withCtrl = shift & ssCtrl;
  // A Shift click in multi-selection keeps the anchor, so the range runs from where it began;
  // other clicks start a new one.
  if (!FMultiSelect || !withShift) FAnchor = i;
  FLast = i;
  if ((withCtrl && !withShift) || (FMultiSelect && !ExtendedSelect)) {
    // The state given to the pressed item is remembered for dragging. With ExtendedSelect, a Ctrl
    // press on a selected item deselects it, and dragging on from there deselects too.
    FDragSelect = FMultiSelect ? !Selected(i) : true;
    SetSelected(i, FDragSelect);
  } else {
    UnselectAllBut(FItemIndex);
    FDragSelect = true;
    SetSelected(FItemIndex, true);
    if (withShift) SelectRange(FAnchor, FItemIndex, true);
  }
}

void TXPListBoxModel::SetTimerInterval(int interval) {
  // Mouse moves that ask for the same interval again do not reach TimerChanged.
  if (interval == FTimerInterval) return;
  FTimerInterval = interval;
  if (TimerChanged) TimerChanged();
}

void TXPListBoxModel::MouseMove(TPoint p, bool inClient) {
  int hot = inClient ? ItemAtPos(p, false) : -1;
  if (hot >= Count()) hot = -1;
  if (hot != FHotItem) {
    FHotItem = hot;
    Repaint();
  }
  if (!FMouseDown) return;
  // Distance above or below the box, 0 inside: in a box 200 high, y = -5 gives 5 and y = 200 gives
  // 1. The interval shrinks as the distance grows: 300 at 10 pixels, 75 at 60 and 25 at 150.
  const int d = p.Y < 0 ? -p.Y : (p.Y >= FAreaHeight ? p.Y - FAreaHeight + 1 : 0);
  SetTimerInterval(d <= 0 ? 0 : d > 100 ? 25 : d > 50 ? 75 : 300);
  ExtendSelectionTo(ItemAtPos(p, false));
}

// Positions outside the box give items beyond the visible ones, so each tick scrolls on: without
// columns, 30 pixels above rows 20 high with top index 8 gives item 7. Below the list the last
// item is the limit.
void TXPListBoxModel::TimerTick(TPoint cursor) { ExtendSelectionTo(std::min(ItemAtPos(cursor, true), Count() - 1)); }

void TXPListBoxModel::ExtendSelectionTo(int index) {
  if (index < 0 || index >= Count()) return;
  FHoverItem = index;
  if (index != FLast) {
    if (!FMultiSelect) {
      UnselectAllBut(FItemIndex);
    } else if (ExtendedSelect) {
      // Inverting the stretch just passed takes back what a shrinking drag leaves behind. With
      // anchor 2, FLast 6 and index 4, items 4 to 6 go off and 2 to 4 are set again, leaving 2 to
      // 4.
      if (FLast >= 0)
        for (int i = std::min(FLast, index); i <= std::max(FLast, index); ++i) SetSelected(i, !Selected(i));
      SelectRange(FAnchor, index, FDragSelect);
    }
    FLast = index;
  }
  SetItemIndex(index);
}

void TXPListBoxModel::MouseUp(TPoint p, bool inClient) {
  FMouseDown = false;
  const bool wasPressed = FPressedItem >= 0;
  FPressedItem = -1;
  if (wasPressed) Repaint();
  if (InCheckArea(p)) {
    int i = ItemAtPos(p, false);
    if (i >= 0 && i < Count()) {
      TXPListItem* item = FItems.Item(i);
      // With AllowGrayed the states go round from unchecked to grayed to checked; without it a
      // grayed item still becomes checked.
      switch (item->State) {
        case cbUnchecked: item->State = AllowGrayed ? cbGrayed : cbChecked; break;
        case cbChecked: item->State = cbUnchecked; break;
        case cbGrayed: item->State = cbChecked; break;
      }
      Repaint();
      if (OnClickCheck) OnClickCheck();
    }
  }
  SetTimerInterval(0);
  // MouseDown held its click back, so it comes here, and only for a release inside the box.
  if (inClient) Click();
}

void TXPListBoxModel::MouseWheel(int delta, bool ctrlOnly, int wheelScrollLines, TPoint p) {
  // Whole wheel steps only; a delta smaller than 120 either way scrolls nothing.
  const int steps = delta / 120;
  if (steps == 0) return;
  int step = ctrlOnly ? FVisibleCount - 1 : IsColumnMode() ? 1 : wheelScrollLines;
  if (IsColumnMode()) step *= std::max(1, FRowsPerColumn);
  // A positive delta goes towards the start: without columns, a delta of -240 at 3 lines a step
  // moves the top index 6 further down.
  SetTopIndex(FTopIndex - steps * step);
  // The rows have moved under a pointer that stands still, so the item below it is looked up
  // again.
  int i = ItemAtPos(p, false);
  FHoverItem = FHotItem = i < Count() ? i : -1;
  Repaint();
}

void TXPListBoxModel::MouseLeave() {
  if (FHotItem == -1 && FHoverItem == -1) return;
  FHotItem = FHoverItem = -1;
  Repaint();
}

// ---- item list changes ----

void TXPListBoxModel::ItemsChanged(TListChange change, int index1, int index2) {
  switch (change) {
    case lcAdded:
    case lcInserted:
      // An item put in at or before the current one pushes it down: inserting at 2 with item 2
      // current makes it 3, still the same item.
      if (FItemIndex >= 0 && index1 <= FItemIndex) ++FItemIndex;
      if (IsColumnMode()) {
        UpdateWidestText();
      } else {
        // Only the new item is measured: adding many items stays linear.
        FWidestText = std::max(FWidestText, ItemTextWidth(index1) + 4 + CheckColumnWidth());
        UpdateScrollBars();
      }
      // Only adding, not inserting, makes the first item current in a box without one. It happens
      // without a click; OnAutoSelectFirst tells of it instead.
      if (change == lcAdded && FItemIndex < 0) {
        ++ClickSuppression;
        SetItemIndex(0);
        --ClickSuppression;
        if (OnAutoSelectFirst) OnAutoSelectFirst();
      }
      break;
    case lcDeleted:
      // Removing an earlier item moves the index along with its item: current 5 and deleted 2 give
      // 4.
      if (FItemIndex > index1) --FItemIndex;
      for (int* i : {&FHotItem, &FHoverItem, &FPressedItem, &FAnchor, &FLast})
        if (*i >= Count()) *i = -1;
      // Passing the present value is no idle call: SetTopIndex cuts it back to what the shorter
      // list allows.
      SetTopIndex(FTopIndex);
      ++ClickSuppression;
      if (FItemIndex >= Count()) SetItemIndex(Count() - 1);
      --ClickSuppression;
      UpdateWidestText();
      break;
    case lcCleared:
      // Set directly, since no item is left to deselect or to scroll to.
      FItemIndex = -1;
      FTopIndex = 0;
      FHotItem = FHoverItem = FPressedItem = FAnchor = FLast = -1;
      UpdateWidestText();
      break;
    case lcSorted:
      // the items took their selection flags along: in single selection the current item is the one that
      // carries the flag, wherever the sort put it, and no other item keeps one
      if (!FMultiSelect) {
        for (int i = 0; i < Count(); ++i)
          if (Selected(i)) {
            FItemIndex = i;
            break;
          }
        for (int i = 0; i < Count(); ++i)
          if (i != FItemIndex && Selected(i)) SetSelected(i, false);
      }
      UpdateWidestText();
      break;
    case lcReplaced:
      UpdateWidestText();
      break;
    case lcExchanged:
    case lcMoved:
      (void)index2;
      // The same texts in another order leave the count and the widest text as they were, so the
      // repaint below is enough.
      break;
    case lcEndUpdate:
      if (Count() == 0) FHotItem = FHoverItem = FPressedItem = -1;
      // The single changes inside the update were not reported, so the top index and the current
      // item are brought into range here in one go, without a click, and the widths are measured
      // last.
      SetTopIndex(FTopIndex);
      ++ClickSuppression;
      if (FItemIndex < 0 && Count() > 0) SetItemIndex(0);
      if (FItemIndex >= Count()) SetItemIndex(Count() - 1);
      --ClickSuppression;
      UpdateWidestText();
      break;
  }
  Repaint();
}

}  // namespace controls
