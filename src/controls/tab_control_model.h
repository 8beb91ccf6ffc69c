#pragma once
// The tab logic of the page control without a window: tab metrics from a measuring function, the layout of
// strip, pane and up-down, scrolling, changes of the current tab (with the index remembered while loading),
// the next-tab search, the arrow keys and the hit test. The widget answers the questions below and paints.
// No Qt here.

#include <functional>

#include "controls/geometry.h"

namespace controls {

enum TWinXPTabPosition { tpTop, tpBottom };

class TTabControlModel {
 public:
  // ---- what the control answers ----
  std::function<int()> Count = [] { return 0; };
  std::function<bool(int)> IsTabVisible = [](int) { return true; };
  std::function<int(int)> CaptionWidth = [](int) { return 0; };  // on the control's canvas
  std::function<bool(int)> HasImage = [](int) { return false; };  // an image index inside the image list
  int TextHeight = 13;
  bool HasImages = false;  // an image list is set
  int ImageWidth = 0, ImageHeight = 0;
  TWinXPTabPosition TabPosition = tpTop;
  // How far the pane reaches under the strip, by look (tabs on top / below).
  int TopOverlap = 1, BottomOverlap = 3;
  int Width = 289, Height = 193;
  bool HasWindow = true;
  bool Loading = false;

  // ---- what the model tells the control ----
  std::function<bool()> CanChange = [] { return true; };  // OnChanging
  std::function<void()> Change;                           // OnChange (not for the loaded index)
  std::function<void(int)> UpdateActivePage;              // the current tab became this raw index
  std::function<void()> StripChanged;                     // repaint the strip

  // ---- metrics ----
  int TabWidth(int i) const;
  int TabHeight(int i) const;
  int TabTop(int i, int stripTop) const;
  int TabOffset(int i) const;
  TRect TabRect(int i) const;

  // ---- layout ----
  void Layout();
  const TRect& PageRect() const { return FPageRect; }
  const TRect& StripRect() const { return FStripRect; }
  TRect ClientRect() const { return FPageRect.Inflated(-4, -4); }
  const TRect& UpDownRect() const { return FUpDownRect; }
  bool UpDownVisible() const { return FUpDownVisible; }
  int StripHeight() const;
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  bool Updating() const { return FUpdateCount > 0; }

  // ---- scrolling ----
  int FirstVisibleTab() const { return FFirstVisible; }
  void ScrollTabs(int request, bool keepCurrentVisible);
  void ScrollBack() { ScrollTabs(FFirstVisible - 1, false); }
  void ScrollForward() { ScrollTabs(FFirstVisible + 1, false); }

  // ---- the current tab ----
  int CurrentTab() const { return FCurrent; }
  // Selects raw tab i (limited to the tabs); asks OnChanging first unless askChange is off.
  void SetCurrentTab(int i, bool askChange = true);
  // The pages moved under the tabs: the current tab is this raw index again, with no events.
  void SetCurrentSilently(int i) { FCurrent = i; }
  // Loading ended: the remembered index applies without events (none remembered: the first visible tab).
  void Loaded();
  int LoadedTabIndex() const { return FLoadedIndex; }
  // The number of the current tab among the visible ones (-1 none); writing selects the n-th visible tab.
  int VisibleTabIndex() const;
  void SetVisibleTabIndex(int n);
  int VisibleTabCount() const;
  // The next visible tab in a direction, wrapping; -1 when none other than the current one exists.
  int NextTab(bool forward) const;
  bool SelectNextTab(bool forward);
  // A tab was shown or hidden: a missing or hidden current tab is replaced (hidden: the tab now at its old
  // index, or the next visible one), then the layout follows.
  void TabsChanged(int hiddenIndex = -1);

  // ---- hot tab, keys, mouse ----
  int HotTab() const { return FHot; }
  bool SetHotTab(int i);  // true when it changed
  // Left and Right arrows (vkLeft, vkRight); true when a tab was selected.
  bool ArrowKey(int key);
  // The tab under a point of the window, -1 for none.
  int TabAt(TPoint p) const;
  bool MouseDown(TPoint p);  // true when the current tab changed

 private:
  int LastTabRight(int first) const;
  TRect FPageRect, FStripRect, FUpDownRect;
  bool FUpDownVisible = false;
  int FCurrent = -1, FHot = -1, FFirstVisible = 0;
  int FUpdateCount = 0;
  int FLoadedIndex = -2;
  bool FChanging = false;
};

}  // namespace controls
