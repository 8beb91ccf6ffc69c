/*
 * Computes where the tabs, the page area and the scroll buttons lie, and which tab is current,
 * using callbacks for the tab data. Layout sets the rectangles that TabRect and TabAt read, so it
 * has to run after a change of size or tabs and before hit tests or painting. Selections by mouse,
 * keys or index end in SetCurrentTab, which may ask for permission, updates the page, scrolls the
 * tab into view and reports the change. Hidden tabs keep their raw index but have width 0.
 */
#include "controls/tab_control_model.h"

#include <algorithm>

#include "controls/edit_model.h"

namespace controls {

// ---- metrics ----

int TTabControlModel::TabWidth(int i) const {
  if (i < 0 || i >= Count() || !IsTabVisible(i)) return 0;
  int w = CaptionWidth(i);
  if (HasImages && HasImage(i)) w += ImageWidth + 2;
  // Narrow tabs get a fixed 42 and others 12 of padding: a caption of 20 gives 42; with a 16-pixel
  // image it is 20 + 18 = 38 and gives 50.
  return w < 30 ? 42 : w + 12;
}

int TTabControlModel::TabHeight(int i) const {
  int h = std::max(TextHeight, HasImages ? ImageHeight : 0);
  // The current tab is 2 pixels taller. With tabs on top TabTop moves the others down by 2, so
  // with text height 13 both 0 + 21 and 2 + 19 end at 21.
  return h + (i == FCurrent ? 8 : 6);
}

int TTabControlModel::TabTop(int i, int stripTop) const {
  bool raised = i != FCurrent && IsTabVisible(i) && TabPosition == tpTop;
  return stripTop + (raised ? 2 : 0);
}

int TTabControlModel::TabOffset(int i) const {
  int offset = 0;
  for (int k = 0; k < i; ++k) offset += TabWidth(k);
  return offset;
}

TRect TTabControlModel::TabRect(int i) const {
  if (i < FFirstVisible || i < 0 || i >= Count()) return {};
  const bool current = i == FCurrent;
  TRect r;
  // The current tab overlaps its neighbours. With three tabs of width 42 and the middle one
  // current, the spans are 2..44, 42..90 and 86..128.
  r.Left = TabOffset(i) - TabOffset(FFirstVisible) + (current ? 0 : 2);
  r.Right = r.Left + TabWidth(i) + (current ? 6 : 0);
  r.Top = TabTop(i, FStripRect.Top);
  r.Bottom = FStripRect.Bottom;
  if (!current) {
    if (TabPosition == tpTop) {
      r.Bottom = FPageRect.Top;
    } else {
      r.Top = FPageRect.Bottom;
      r.Bottom = FStripRect.Bottom - 2;
    }
  }
  return r;
}

int TTabControlModel::StripHeight() const {
  const int n = Count();
  // Without tabs a strip of 2 pixels remains.
  if (n == 0) return 2;
  int h = 0;
  for (int i = 0; i < n; ++i) h = std::max(h, TabTop(i, 0) + TabHeight(i));
  return h;
}

// ---- layout ----

void TTabControlModel::Layout() {
  FPageRect = {0, 0, Width, Height};
  const int strip = StripHeight();
  if (TabPosition == tpTop) {
    FStripRect = {0, 0, Width, strip};
    FPageRect.Top = FStripRect.Bottom - TopOverlap;
  } else {
    FStripRect = {0, Height - strip - 1, Width, Height};
    FPageRect.Bottom = FStripRect.Top + BottomOverlap;
  }
  const int side = strip - 4;
  // Two square buttons side by side at the right edge: a strip of 21 gives side 17, so a control
  // 289 wide has them from 255 to 289.
  FUpDownRect = {Width - 2 * side, FStripRect.Top + 1, Width, FStripRect.Top + 1 + side};
  // During an update the visibility of the buttons stays as it was; EndUpdate runs Layout again
  // when the outermost update ends.
  if (!Updating()) {
    const int n = Count();
    bool show = n > 0 && TabRect(n - 1).Right > Width - 6;
    if (!show && FFirstVisible > 0) {
      // Hidden again: the tabs scroll back to the first, and the last tab is measured from there.
      FFirstVisible = 0;
      show = n > 0 && TabRect(n - 1).Right > Width - 6;
    }
    FUpDownVisible = show;
    if (!show) FFirstVisible = 0;
  }
  // Comes last because scrolling reads the rectangles and the button visibility set above.
  ScrollTabs(FFirstVisible, true);
}

void TTabControlModel::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate does nothing.
  if (FUpdateCount > 0 && --FUpdateCount == 0) Layout();
}

// ---- scrolling ----

int TTabControlModel::LastTabRight(int first) const {
  // TabRect measures from FFirstVisible, so the field is changed for the call and then put back,
  // even though the method is const.
  int saved = FFirstVisible;
  auto* self = const_cast<TTabControlModel*>(this);
  self->FFirstVisible = first;
  int right = TabRect(Count() - 1).Right;
  self->FFirstVisible = saved;
  return right;
}

void TTabControlModel::ScrollTabs(int request, bool keepCurrentVisible) {
  if (!HasWindow) return;
  const int n = Count();
  const int old = FFirstVisible;
  const int usable = FUpDownVisible ? FUpDownRect.Left : Width;
  request = std::clamp(request, 0, std::max(0, n - 1));
  if (keepCurrentVisible && FCurrent >= 0 && FCurrent < FFirstVisible) {
    FFirstVisible = FCurrent;
  } else {
    int first = request;
    // Steps back while the last tab still fits, so no needless gap opens at the right. With ten
    // tabs of 42, the last not current, and 255 usable, a request for 7 ends at 4: 6 * 42 + 2 =
    // 254 fits.
    if (n > 0 && LastTabRight(first) <= usable)
      while (first > 0 && LastTabRight(first - 1) <= usable) --first;
    FFirstVisible = first;
    if (keepCurrentVisible && FCurrent >= 0) {
      // A tab as wide as the usable space or wider can't be made to fit, so it does not cause
      // scrolling.
      while (FFirstVisible < FCurrent && TabRect(FCurrent).Right > usable && TabWidth(FCurrent) < usable)
        ++FFirstVisible;
    }
  }
  if (FFirstVisible != old && StripChanged) StripChanged();
}

// ---- the current tab ----

void TTabControlModel::SetCurrentTab(int i, bool askChange) {
  if (Loading) {
    // While loading, the first index given is kept and later ones are ignored; -2 means none yet.
    if (FLoadedIndex == -2) FLoadedIndex = i;
    return;
  }
  // Blocks calls made from inside the page update or the Change handler below.
  if (FChanging) return;
  const int n = Count();
  if (i < 0) i = -1;
  if (i >= n) i = n - 1;
  if (i == FCurrent) return;
  // Holds during Loaded, which sets FLoadedIndex first; the change then raises no events. At other
  // times the field is -2, which a limited index can't equal.
  const bool loadedIndex = i == FLoadedIndex;
  if (!loadedIndex && askChange && !CanChange()) return;
  FChanging = true;
  try {
    // Set before the callbacks, so that they already see the new tab.
    FCurrent = i;
    if (UpdateActivePage) UpdateActivePage(i);
    ScrollTabs(FFirstVisible, true);
    if (!loadedIndex && Change) Change();
  } catch (...) {
    // Without this reset a throwing handler would block later tab changes for good.
    FChanging = false;
    throw;
  }
  FChanging = false;
  if (StripChanged) StripChanged();
}

void TTabControlModel::Loaded() {
  // Cleared first, since SetCurrentTab would otherwise just remember the index again.
  Loading = false;
  int index = FLoadedIndex;
  if (index == -2) {
    // Nothing was chosen while loading: the first visible tab, as showing a tab selects it.
    if (FCurrent >= 0 && IsTabVisible(FCurrent)) return;
    index = NextTab(true);
    if (index < 0) return;
  }
  // Limited the same way as in SetCurrentTab, so that the comparison there matches.
  FLoadedIndex = index < 0 ? -1 : std::min(index, Count() - 1);
  SetCurrentTab(FLoadedIndex, false);
  FLoadedIndex = -2;
  Layout();
}

int TTabControlModel::VisibleTabIndex() const {
  if (FCurrent < 0) return -1;
  // Zero-based: with tab 1 hidden and tab 2 current the result is 1.
  int number = -1;
  for (int k = 0; k <= FCurrent && k < Count(); ++k)
    if (IsTabVisible(k)) ++number;
  return number;
}

void TTabControlModel::SetVisibleTabIndex(int n) {
  int number = -1;
  for (int k = 0; k < Count(); ++k) {
    if (IsTabVisible(k) && ++number == n) {
      SetCurrentTab(k);
      return;
    }
  }
  // No such visible tab: the selection is cleared.
  SetCurrentTab(-1);
}

int TTabControlModel::VisibleTabCount() const {
  int count = 0;
  for (int k = 0; k < Count(); ++k)
    if (IsTabVisible(k)) ++count;
  return count;
}

int TTabControlModel::NextTab(bool forward) const {
  const int n = Count();
  if (n == 0) return -1;
  const int start = FCurrent;
  int i = start;
  for (int step = 0; step < n; ++step) {
    // From -1, forward starts at tab 0 and backward at the last tab.
    i = forward ? (i + 1) % n : (i <= 0 ? n - 1 : i - 1);
    if (i == start) return -1;
    if (IsTabVisible(i)) return i;
  }
  return -1;
}

bool TTabControlModel::SelectNextTab(bool forward) {
  int next = NextTab(forward);
  // Permission is asked here, so the call below skips it and the handler is not asked twice.
  if (next < 0 || next == FCurrent || !CanChange()) return false;
  SetCurrentTab(next, false);
  // The change may still have been turned down, for example while loading or inside another
  // change.
  return FCurrent == next;
}

void TTabControlModel::TabsChanged(int hiddenIndex) {
  const int n = Count();
  if (!Loading && hiddenIndex >= 0 && (hiddenIndex == FCurrent || FCurrent >= n)) {
    // The current tab went: the tab now at its old index, or the next visible one, else the last visible one.
    int pick = -1;
    // With tabs 0 to 3 and tab 1 current and now hidden, this picks 2. If tab 3 was the hidden
    // one, nothing follows it and the backward loop picks 2.
    for (int k = std::min(hiddenIndex, n - 1); k >= 0 && k < n; ++k)
      if (IsTabVisible(k)) {
        pick = k;
        break;
      }
    for (int k = n - 1; pick < 0 && k >= 0; --k)
      if (IsTabVisible(k)) pick = k;
    FCurrent = -2;  // forces the change even when the same index comes back
    SetCurrentTab(pick, false);
    // Still -2 if SetCurrentTab returned early, as it does inside another change.
    if (FCurrent == -2) FCurrent = -1;
  } else if (!Loading && (FCurrent < 0 || FCurrent >= n || !IsTabVisible(FCurrent))) {
    if (FCurrent >= n) FCurrent = -1;
    int first = -1;
    for (int k = 0; k < n && first < 0; ++k)
      if (IsTabVisible(k)) first = k;
    if (first >= 0) SetCurrentTab(first, false);
  }
  if (!Updating()) Layout();
  if (StripChanged) StripChanged();
}

// ---- hot tab, keys, mouse ----

bool TTabControlModel::SetHotTab(int i) {
  if (i == FHot) return false;
  FHot = i;
  return true;
}

bool TTabControlModel::ArrowKey(int key) {
  const int number = VisibleTabIndex();
  // NextTab wraps around, so these limits keep the arrow keys from jumping between the ends.
  if (key == vkLeft && number > 0) return SelectNextTab(false);
  if (key == vkRight && number < VisibleTabCount() - 1) return SelectNextTab(true);
  return false;
}

int TTabControlModel::TabAt(TPoint p) const {
  // With tabs scrolled out to the left, the leftmost pixel column stands for the tab just before
  // the first shown one.
  if (p.X == 0 && p.Y >= FStripRect.Top && p.Y < FStripRect.Bottom && FFirstVisible > 0) return FFirstVisible - 1;
  for (int i = 0; i < Count(); ++i) {
    if (TabWidth(i) == 0) continue;
    // Where tabs overlap, the lower index wins.
    if (TabRect(i).Contains(p)) return i;
  }
  return -1;
}

bool TTabControlModel::MouseDown(TPoint p) {
  int i = TabAt(p);
  if (i < 0 || i == FCurrent) return false;
  SetCurrentTab(i);
  // False when the change was refused.
  return FCurrent == i;
}

}  // namespace controls
