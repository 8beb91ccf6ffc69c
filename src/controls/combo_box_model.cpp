/*
 * Joins an edit, a popup list and the keyboard into one combo box. The list's current item and the
 * edit's text are two separate states: SetItemIndex writes the text from the item,
 * SelectListItemByText finds the item from the text, and the other methods build on these two.
 * Dropping down measures and shows the popup and then sets FDropped, on which CloseUp, ListClicked
 * and the mouse hook depend. ChangeLock and ClickSuppression are counters raised around internal
 * updates, and FireChange reports a change by hand where one is due.
 */
#include "controls/combo_box_model.h"

#include <algorithm>

#include "controls/form_placement.h"
#include "controls/look.h"
#include "rtl/system_utils.h"

namespace controls {

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

TXPComboBoxModel::TXPComboBoxModel(TXPEditModel& edit, IComboPopup& popup, TComboBoxVariant variant)
    : FEdit(edit), FPopup(popup), FVariant(variant) {
  MonitorRect = [](TPoint p) { return GetMonitorRectAt(p); };
  Clock = [] { return rtl::GetMilliSecondTime(); };
  ScrollBarSize = XPColors().ScrollBarSize;
  // The list holds the items; its own current item starts empty and never scrolls by itself while hidden.
  List().SetItemIndex(-1);
  // every paste (keys, the edit's menu) replaces the current item's text: there is no current item after it
  FEdit.BeforePaste = [this] { SetItemIndex(-1); };
}

int TXPComboBoxModel::Look() const { return LookMode ? LookMode() : GetLookMode(); }

void TXPComboBoxModel::SetEditText(const std::u16string& text) {
  FEdit.SetTextW(text);
  // The drop-down-list style has no caret of its own: its text always shows from the start.
  if (FStyle == csDropDownList) FEdit.SetSelStart(0);
}

void TXPComboBoxModel::FireChange() {
  if (!Loading && FEdit.OnChange) FEdit.OnChange();
}

// ---- properties ----

void TXPComboBoxModel::SetStyle(TXPComboBoxStyle value) {
  if (value == csSimple) value = csDropDown;
  if (value == FStyle) return;
  FStyle = value;
  List().SetStyle(value == csOwnerDrawFixed ? lbOwnerDrawFixed : lbStandard);
  if (IsListStyle()) {
    SelectListItemByText();
    if (List().ItemIndex() < 0) SetEditText(u"");
  }
  if (Repaint) Repaint();
}

void TXPComboBoxModel::SetCaseSensitive(bool value) {
  if (value == FCaseSensitive) return;
  FCaseSensitive = value;
  Items().SetCaseSensitive(value);
}

void TXPComboBoxModel::SetListIndexQuietly(int index) {
  ++List().ClickSuppression;
  List().SetItemIndex(index);
  --List().ClickSuppression;
}

void TXPComboBoxModel::SelectListItemByText() { SetListIndexQuietly(Items().IndexOf(Utf16ToUtf8(FEdit.Text()))); }

void TXPComboBoxModel::SetItemIndex(int value) {
  SetListIndexQuietly(value);
  // Reads the index back, so the text follows what the list made of the value; the key and wheel
  // code may pass one past the last item.
  const int i = List().ItemIndex();
  SetEditText(i >= 0 ? Utf8ToUtf16(Items().Get(i)) : std::u16string());
}

void TXPComboBoxModel::SetText(const std::u16string& value) {
  if (FStyle == csDropDownList) {
    SetItemIndex(Items().IndexOf(Utf16ToUtf8(value)));
    return;
  }
  SetTextMessage(value);
}

// False means refused: outside loading, a style other than csDropDown takes only an item's text or
// an empty one. A call that arrives while the list is being matched to the text answers true and
// changes nothing, which stops recursion.
bool TXPComboBoxModel::SetTextMessage(const std::u16string& value) {
  if (FSetTextGuard > 0) return true;
  if (!(Loading || FStyle == csDropDown || value.empty()) && Items().IndexOf(Utf16ToUtf8(value)) < 0) return false;
  SetEditText(value);
  if (FEdit.ChangeLock == 0) {
    ++FSetTextGuard;
    SelectListItemByText();
    --FSetTextGuard;
  }
  return true;
}

void TXPComboBoxModel::Clear() {
  SetEditText(u"");
  Items().Clear();
}

// ---- drop-down ----

void TXPComboBoxModel::ClickDropButton() {
  if (OnButtonClick)
    OnButtonClick();
  else
    DropDownRequest();
}

void TXPComboBoxModel::ClickButton2() {
  if (OnButton2Click)
    OnButton2Click();
  else if (Button2Action)
    Button2Action();
}

TRect TXPComboBoxModel::DropDownBounds() {
  const bool classic = Look() == 0;
  const TRect combo = ComboScreenRect ? ComboScreenRect() : TRect{};
  TPoint pos{combo.Left, combo.Bottom};
  if (!FVariant.ClassicEdgeOffsetOnly) {
    pos.Y -= SystemEdgeWidth + 1;
  } else if (classic) {
    pos.X -= SystemEdgeWidth;
    pos.Y -= SystemEdgeWidth;
  }
  const int count = Items().Count();
  int width = combo.Width();
  if (AutoDropWidth) {
    int widest = 0;
    for (int i = 0; i < count; ++i) widest = std::max(widest, ItemWidth ? ItemWidth(i) : 0);
    if (count > FDropDownCount) widest += ScrollBarSize;
    const int perSide = SystemBorderWidth + FVariant.WidthBorderAllowance - (classic && FVariant.ClassicWidthLessOne ? 1 : 0);
    // The 400 limits the items' width, not the combo's: 450 pixels of items and borders over a
    // 120-pixel combo give 400, over a 500-pixel combo 500. WidthExtra comes on top of either.
    width = std::max(std::min(widest + 2 * perSide, 400), combo.Width()) + FVariant.WidthExtra;
  }
  // An empty list still gets one row; 3 items with FDropDownCount 8 get 3.
  const int rows = std::max(1, std::min(FDropDownCount, count));
  const int frame = SystemBorderWidth + (FVariant.XPLooksTallerFrame && !classic ? 1 : 0);
  int height = rows * List().ItemHeight() + 2 * frame;
  // The list's own horizontal bar, when its items are wider than it.
  List().SetAreaSize(width - 2 * frame, rows * List().ItemHeight());
  // Read only after SetAreaSize has given the list its new width; calling this method therefore
  // changes the list as well as measuring it.
  if (List().HorizontalBar().Visible) height += ScrollBarSize;
  const TRect monitor = MonitorRect ? MonitorRect(pos) : TRect{};
  if (!monitor.IsEmpty()) {
    // Shifts the popup left and up just enough: X 900 with width 200 and a right edge of 1000
    // becomes 800.
    if (pos.X + width > monitor.Right) pos.X -= pos.X + width - monitor.Right;
    if (pos.Y + height > monitor.Bottom) pos.Y -= pos.Y + height - monitor.Bottom;
  }
  return Bounds(pos.X, pos.Y, width, height);
}

void TXPComboBoxModel::DropDownRequest() {
  if (Loading || FEdit.ReadOnly) return;
  // A click on the combo itself closed the list through MouseHookButton. The next request is
  // refused once, or that same click on the drop button would open the list again.
  if (FClosedByClick) {
    FClosedByClick = false;
    FRefuseNext = true;
  }
  if (HotTrackOff) HotTrackOff();
  if (FRefuseNext) {
    FRefuseNext = false;
    CloseUp(false);  // nothing when already closed
    return;
  }
  if (FDropped) return;
  // Runs before the bounds are measured, so items the handler adds count towards the size.
  if (OnDropDown) OnDropDown();
  if (TakeFocus) TakeFocus();
  if (FVariant.SwitchHintsOff && SwitchHints) SwitchHints(true);
  FPopup.PrepareShow();
  const TRect bounds = DropDownBounds();
  FPopup.ShowAt(bounds);
  // The current item is the top row, and the item with the combo's text is current.
  List().SetTopIndex(std::max(0, List().ItemIndex()));
  SelectListItemByText();
  FDropped = true;
  if (SetHooks) SetHooks(true);
  if (Repaint) Repaint();
}

void TXPComboBoxModel::CloseUp(bool accept) {
  if (!FDropped) return;
  if (SetHooks) SetHooks(false);
  FPopup.HidePopup();
  // Cleared before the focus moves and OnCloseUp runs, so a CloseUp they cause returns at the
  // guard above.
  FDropped = false;
  ++FEdit.ChangeLock;
  SelectListItemByText();
  --FEdit.ChangeLock;
  if (TakeFocus) TakeFocus();
  if (Repaint) Repaint();
  if (OnCloseUp) OnCloseUp();
  if (accept) {
    // Read only now, after OnCloseUp, so an item the handler chose is the one accepted. Typed text
    // that is no item gives -1 and stays as typed.
    const int i = List().ItemIndex();
    if (i >= 0) SetEditText(Utf8ToUtf16(Items().Get(i)));
    if (FStyle == csDropDown) FEdit.SelectAll();
  } else {
    ++FEdit.ChangeLock;
    SelectListItemByText();
    --FEdit.ChangeLock;
  }
  if (FVariant.SwitchHintsOff && SwitchHints) SwitchHints(false);
}

void TXPComboBoxModel::ListClicked() {
  const int i = List().ItemIndex();
  if (!FDropped || i < 0) return;
  ++FEdit.ChangeLock;
  SetEditText(Utf8ToUtf16(Items().Get(i)));
  --FEdit.ChangeLock;
  FireChange();
  if (OnSelect) OnSelect();
}

bool TXPComboBoxModel::MouseHookButton(TPoint screen) {
  if (!FDropped || FPopup.ScreenRect().Contains(screen)) return false;
  const bool inCombo = ComboScreenRect && ComboScreenRect().Contains(screen);
  CloseUp(false);
  FClosedByClick = inCombo;
  FRefuseNext = false;
  return false;
}

// ---- keys ----

bool TXPComboBoxModel::KeyDown(int key, TShiftState shift) {
  if (FEdit.ReadOnly) {
    // True means the key is used up. A read-only combo swallows every key except the caret keys,
    // and lets those through in the csDropDown style only.
    const bool editKey = key == vkEnd || key == vkHome || key == vkLeft || key == vkRight || key == vkInsert;
    return !(FStyle == csDropDown && editKey);
  }
  if ((key == vkUp || key == vkDown) && (shift & ssAlt)) {
    ClickDropButton();
    return true;
  }
  const int index = ItemIndex();
  int target;
  if (FStyle == csDropDown) {
    // From no current item (-1) both arrows aim at item 0: Up by the lower bound, Down by adding
    // 1.
    if (key == vkUp)
      target = std::max(index - 1, 0);
    else if (key == vkDown)
      target = index + 1;
    else
      return false;
    SetItemIndex(target);
    FEdit.SelectAll();
    return true;
  }
  switch (key) {
    case vkEnd: target = Items().Count() - 1; break;
    case vkHome: target = 0; break;
    case vkLeft:
    case vkUp: target = std::max(index - 1, 0); break;
    case vkRight:
    case vkDown: target = index + 1; break;
    default: return false;
  }
  SetItemIndex(target);
  return true;
}

bool TXPComboBoxModel::ListKeyDown(int key, TShiftState shift) {
  // Return and Escape close only without a modifier; otherwise the list gets them in the switch
  // below.
  if ((key == vkReturn || key == vkEscape) && shift == 0) {
    CloseUp(key == vkReturn);
    return true;
  }
  if ((key == vkUp || key == vkDown) && (shift & ssAlt)) {
    CloseUp(true);
    return true;
  }
  switch (key) {
    case vkReturn:
    case vkEscape:
    case vkPrior:
    case vkNext:
    case vkEnd:
    case vkHome:
    case vkUp:
    case vkDown: List().KeyDown(key, shift); return true;
    default: return KeyDown(key, shift);
  }
}

bool TXPComboBoxModel::MouseWheel(int delta) {
  if (FEdit.ReadOnly || delta == 0) return false;
  const int index = ItemIndex();
  SetItemIndex(delta < 0 ? index + 1 : std::max(index - 1, 0));
  if (FStyle == csDropDown) FEdit.SelectAll();
  return true;
}

// ---- type-ahead ----

void TXPComboBoxModel::EditInsert(std::u16string_view chars) {
  for (char16_t c : chars) FEdit.KeyPress(c);
}

bool TXPComboBoxModel::KeyPress(std::u16string_view chars) {
  if (chars.empty() || FEdit.ReadOnly) return false;
  if (!AutoComplete) {
    if (IsListStyle()) return true;  // a list style shows items only
    EditInsert(chars);
    return true;
  }
  const char16_t ch = chars.front();
  if (IsListStyle()) {
    const uint64_t now = Clock();
    // List styles collect letters across calls, and a pause of AutoCompleteDelay or more starts a
    // new prefix; csDropDown takes the edit's whole text as the prefix instead.
    if (!FHaveLastKey || now - FLastKeyTime >= AutoCompleteDelay) FTyped.clear();
    FLastKeyTime = now;
    FHaveLastKey = true;
  } else {
    FTyped = FEdit.Text();
  }
  const int textLength = static_cast<int>(FEdit.Text().size());
  // Completion works only at the end of the text: in "Berlin" with the caret at 2 and no
  // selection, 2 is less than 6 and the letters are just inserted. A completed tail is selected up
  // to the end and passes. csDropDownList is exempt because its caret is kept at the start.
  if (FStyle != csDropDownList && FEdit.SelStart() + FEdit.SelLength() < textLength) {
    EditInsert(chars);
    return true;
  }
  if (ch == vkBack) {
    if (FEdit.SelLength() > 0) {
      FEdit.DeleteSelection();
      SetListIndexQuietly(-1);
    } else if (IsListStyle() || FEdit.Text().empty()) {
      if (!FTyped.empty()) {
        // Shortens only the remembered prefix, not the shown item; both halves of a surrogate pair
        // go together.
        FTyped.pop_back();
        if (!FTyped.empty() && IsHighSurrogate(FTyped.back())) FTyped.pop_back();
      }
    } else {
      ++FEdit.ChangeLock;
      const int caret = FEdit.Caret();
      const bool pair = caret >= 2 && IsHighSurrogate(FEdit.Text()[static_cast<size_t>(caret - 2)]);
      FEdit.DeleteBackward(pair ? 2 : 1);
      --FEdit.ChangeLock;
      SetListIndexQuietly(-1);
      FTyped = FEdit.Text();
      FireChange();
    }
    return true;
  }
  if (ch == vkTab) {
    if (AutoDropDown && FDropped) CloseUp(false);
    return false;
  }
  if (ch < 32) return false;  // Escape and the other control characters: nothing
  if (AutoDropDown && !FDropped) DropDownRequest();
  // A lead surrogate without its partner is not matched.
  const bool whole = !(chars.size() == 1 && IsHighSurrogate(ch));
  // An earlier completion is cut off first: "Berlin" with "rlin" selected, plus a typed "r", gives
  // "Ber" and not "Berlinr".
  const std::u16string candidate =
      (FEdit.SelLength() > 0 ? FTyped.substr(0, static_cast<size_t>(FEdit.SelStart())) : FTyped) + std::u16string(chars);
  if (whole && Match(candidate)) return true;
  if (FStyle != csDropDownList) EditInsert(chars);
  return true;
}

bool TXPComboBoxModel::Match(const std::u16string& candidate) {
  if (candidate.empty()) {
    SetItemIndex(-1);
    FireChange();
    return false;
  }
  int after = List().ItemIndex();
  // Item 0 being current under a different text counts as no current item for the search.
  if (after == 0 && Utf8ToUtf16(Items().Get(0)) != FEdit.Text()) after = -1;
  const int found = List().FindItemByPrefix(candidate, false, after);
  if (found < 0) return false;
  const bool changed = found != List().ItemIndex();
  SetListIndexQuietly(found);
  const std::u16string item = Utf8ToUtf16(Items().Get(found));
  if (IsListStyle()) {
    FTyped = candidate;
    SetEditText(item);
  } else {
    // Keeps the typed letters and adds the item's tail: "be" against "Berlin" shows "berlin" with
    // a selection from 2 of length 4. The min keeps substr from throwing if the item is shorter
    // than the candidate.
    SetEditText(candidate + item.substr(std::min(candidate.size(), item.size())));
    FEdit.SetSelStart(static_cast<int>(candidate.size()));
    FEdit.SetSelLength(static_cast<int>(item.size()) - static_cast<int>(candidate.size()));
  }
  if (changed && OnClick) OnClick();
  return true;
}

}  // namespace controls
