/*
 * Holds the text, selection, caret and horizontal view of a one-line edit, and leaves measuring,
 * clipboard access, repainting and change notices to hooks. Keys, characters, input-method text
 * and mouse positions end up in InsertText, the delete methods or MoveCaret. New text goes through
 * StoreText, which keeps a single undo snapshot; caret moves go through PlaceCaret, which scrolls
 * when the caret leaves the view. An edit builds the new text in a copy, stores it, refreshes the
 * view and only then places the caret and notifies, because the visible counts describe the old
 * text until RecomputeView runs.
 */
#include "controls/edit_model.h"

namespace controls {

namespace {

// Upper and lower case of the 8-bit range the edit's code page covers (ASCII and Latin-1).
char16_t Upper(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  // In Latin-1 the cases lie 32 apart, so 0xE9 becomes 0xC9. 0xF7 is the division sign, not a
  // letter, and 0xFF has its capital outside Latin-1, so both pass unchanged.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  return c;
}
char16_t Lower(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  // 0xD7, the multiplication sign, sits among the capitals and has no lower case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  return c;
}

// Keeps the editing flag up for the length of an edit operation, also when it fails.
struct TEditingScope {
  bool& Flag;
  explicit TEditingScope(bool& flag) : Flag(flag) { Flag = true; }
  ~TEditingScope() { Flag = false; }
};

}  // namespace

TXPEditModel::TXPEditModel() { ClearUndo(); }

int TXPEditModel::Width(std::u16string_view s) const {
  // Declared outside the if because s becomes a view into it and is still read by the return.
  std::u16string masked;
  if (PasswordChar) {
    masked.assign(s.size(), PasswordChar);
    s = masked;
  }
  // Without a measuring hook each character counts as 8 wide, so "abc" gives 24.
  return MeasureWidth ? MeasureWidth(s) : 8 * static_cast<int>(s.size());
}

// Replaces characters one for one, so the length and any caret or selection positions stay valid.
std::u16string TXPEditModel::ApplyCase(std::u16string s) const {
  if (FCharCase == ecUpperCase)
    for (char16_t& c : s) c = Upper(c);
  else if (FCharCase == ecLowerCase)
    for (char16_t& c : s) c = Lower(c);
  return s;
}

void TXPEditModel::SetCharCase(TEditCharCase value) {
  if (value == FCharCase) return;
  FCharCase = value;
  SetTextW(ApplyCase(FText));
}

// Returns false and leaves undo and the modified flag alone when the text is the same. Only the
// first change after FUndoPending is raised takes a snapshot: from "ab", typing "c" and then "d"
// keeps "ab", so one undo removes both.
bool TXPEditModel::StoreText(std::u16string value) {
  if (value == FText) return false;
  if (FUndoPending) {
    FUndoText = FText;
    FUndoPending = false;
  }
  FText = std::move(value);
  FModified = true;
  return true;
}

void TXPEditModel::TextChanged() {
  // Edit operations place the caret and notify themselves. The flag is still up while their
  // OnChange runs, so a handler that sets the text there does not set off another notice.
  if (FEditing) return;
  FFirstVisible = 0;
  FAnchor = FSelEnd = static_cast<int>(FText.size());
  PlaceCaret(static_cast<int>(FText.size()));
  Change();
}

void TXPEditModel::SetTextW(const std::u16string& value) {
  if (StoreText(value)) {
    TextChanged();
    if (OnRepaint) OnRepaint();
  }
}

void TXPEditModel::SetText(const std::u16string& value) {
  SetTextW(value);
  // Has to come last, since storing the text has just taken a snapshot and raised FModified.
  ClearUndo();
}

// Empties the text without calling OnChange; the undo snapshot survives.
void TXPEditModel::Clear() {
  StoreText(std::u16string());
  FFirstVisible = 0;
  FAnchor = FSelEnd = 0;
  PlaceCaret(0);
}

void TXPEditModel::ClearUndo() {
  FUndoText.clear();
  FModified = false;
  FUndoPending = true;
}

void TXPEditModel::Undo() {
  if (!CanUndo()) return;
  // Makes StoreText save the current text as the new snapshot, so a second Undo brings it back.
  // The old snapshot is passed by value and is therefore copied before it is overwritten.
  FUndoPending = true;
  StoreText(FUndoText);
  // Raised again because StoreText lowered it; the next edit then starts a snapshot of its own.
  FUndoPending = true;
  TextChanged();
  SelectAll();
  if (OnRepaint) OnRepaint();
}

void TXPEditModel::Change() {
  if (Loading || ChangeLock > 0) return;
  if (OnChange) OnChange();
}

void TXPEditModel::SetSelStart(int value) {
  value = std::clamp(value, 0, static_cast<int>(FText.size()));
  FAnchor = FSelEnd = value;
  PlaceCaret(value);
}

// A negative length counts as 0 and the end stops at the text's end: start 7 and length 5 in a
// text of 10 selects 3 characters. The caret goes to the end of the selection.
void TXPEditModel::SetSelLength(int value) {
  int end = std::clamp(SelStart() + std::max(0, value), 0, static_cast<int>(FText.size()));
  FAnchor = SelStart();
  FSelEnd = end;
  PlaceCaret(end);
}

// Clamps the position, so callers may pass FCaret - 1 at the start or FCaret + 1 at the end.
// Without extending, the selection collapses even if the caret stays where it is.
void TXPEditModel::MoveCaret(int position, bool extend) {
  position = std::clamp(position, 0, static_cast<int>(FText.size()));
  bool extending = extend || FMouseSelecting;
  if (!extending) FAnchor = FSelEnd = position;
  if (position == FCaret) {
    PlaceCaret(position);
    return;
  }
  if (extending) {
    FSelEnd = position;
    if (OnRepaint) OnRepaint();
  }
  PlaceCaret(position);
}

// Expects a position within the text. A caret left of the view becomes the first visible
// character. One standing just after the last whole character still fits: with first 4 and 10
// fully visible, 14 stays and 15 scrolls.
void TXPEditModel::PlaceCaret(int position) {
  FCaret = position;
  if (FCaret < FFirstVisible) {
    FFirstVisible = FCaret;
    RecomputeView();
  } else if (FCaret > FFirstVisible + FFullyVisible) {
    ScrollToCaret();
    return;
  }
  if (OnRepaint) OnRepaint();
}

void TXPEditModel::SelectAll() {
  FAnchor = 0;
  FSelEnd = static_cast<int>(FText.size());
  PlaceCaret(FSelEnd);
}

// Must run after the text, the first character or the usable width changes. A character cut off by
// the right edge counts as visible but not as fully visible: 8-wide characters in a width of 20
// give 3 and 2.
void TXPEditModel::RecomputeView() {
  int n = static_cast<int>(FText.size());
  FFirstVisible = std::clamp(FFirstVisible, 0, n);
  int visible = 0, fully = 0, x = 0;
  for (int i = FFirstVisible; i < n; ++i) {
    if (x >= UsableWidth) break;
    x += Width(std::u16string_view(FText).substr(static_cast<size_t>(i), 1));
    ++visible;
    if (x <= UsableWidth) ++fully;
  }
  FVisibleCount = visible;
  FFullyVisible = fully;
}

void TXPEditModel::ScrollToCaret() {
  // The smallest first character from which the text up to the caret fits. Walking left from the caret
  // measures only what shows, however long the text: each character, then the run itself, which a font may
  // set narrower or wider than its characters one by one (kerning).
  std::u16string_view t(FText);
  auto run = [&](int from) {
    return Width(t.substr(static_cast<size_t>(from), static_cast<size_t>(FCaret - from)));
  };
  // First guess from single widths: with 8-wide characters, a width of 20 and the caret at 10, it
  // stops at 8. The two loops after it correct the guess by the width of the whole run, first
  // moving right while it is too wide, then left while one more character fits.
  int first = FCaret;
  for (int x = 0; first > 0;) {
    x += Width(t.substr(static_cast<size_t>(first - 1), 1));
    if (x > UsableWidth) break;
    --first;
  }
  while (first < FCaret && run(first) > UsableWidth) ++first;
  while (first > 0 && run(first - 1) <= UsableWidth) --first;
  FFirstVisible = first;
  RecomputeView();
  if (OnRepaint) OnRepaint();
}

int TXPEditModel::CaretX() const {
  // Keeps the length below from going negative when the caret lies left of the view; the result is
  // then just CaretOrigin.
  int from = std::min(FFirstVisible, FCaret);
  return Width(std::u16string_view(FText).substr(static_cast<size_t>(from), static_cast<size_t>(FCaret - from))) +
         CaretOrigin;
}

// Takes x from the left edge of the first visible character and returns the nearest gap between
// characters. With 8-wide characters, x = 4 stays before the first and x = 5 goes after it. A
// negative x walks into the text hidden on the left, which lets a drag scroll that way.
int TXPEditModel::CharAtX(int x) const {
  std::u16string_view t(FText);
  int i = FFirstVisible, n = static_cast<int>(FText.size());
  auto w = [&](int k) { return Width(t.substr(static_cast<size_t>(k), 1)); };
  if (x >= 0) {
    int left = x, end = std::min(n, FFirstVisible + FVisibleCount);
    while (i < end) {
      int cw = w(i);
      if (cw / 2 >= left) break;
      left -= cw;
      ++i;
    }
    return i;
  }
  int left = -x;
  while (i > 0) {
    int cw = w(i - 1);
    if (cw / 2 >= left) break;
    left -= cw;
    --i;
  }
  return i;
}

// A caret at the text's end that is also the first visible position has nothing showing after it,
// so the view scrolls back to bring in the text before it. Callers work out the flag before
// storing the new text, and set FCaret to a valid place in that text before calling.
void TXPEditModel::ReestablishView(bool caretWasFirstAtEnd) {
  if (caretWasFirstAtEnd)
    ScrollToCaret();
  else
    RecomputeView();
}

void TXPEditModel::InsertText(std::u16string text) {
  if (ReadOnly || text.empty()) return;
  TEditingScope editing(FEditing);
  std::u16string t = FText;
  int start = SelStart();
  // The selection is removed from the copy, so replacing it is one stored change and one notice.
  t.erase(static_cast<size_t>(start), static_cast<size_t>(SelLength()));
  FCaret = start;
  for (char16_t& c : text)
    if (c < 32) c = u' ';
  // The room is counted after the selection is gone: with a limit of 10 and 8 characters left,
  // only 2 of 5 go in. A MaxLength of 0 means no limit.
  if (MaxLength > 0 && static_cast<int>(t.size() + text.size()) > MaxLength)
    text.resize(static_cast<size_t>(std::max(0, MaxLength - static_cast<int>(t.size()))));
  text = ApplyCase(text);
  bool firstAtEnd = FFirstVisible == FCaret && FCaret == static_cast<int>(FText.size());
  t.insert(static_cast<size_t>(start), text);
  StoreText(std::move(t));
  ReestablishView(firstAtEnd);
  int pos = start + static_cast<int>(text.size());
  FAnchor = FSelEnd = pos;
  PlaceCaret(pos);
  Change();
}

// Removes up to count characters before the caret, stopping at the start of the text, and ignores
// the selection; KeyPress decides between this and DeleteSelection.
void TXPEditModel::DeleteBackward(int count) {
  if (ReadOnly || FCaret == 0) return;
  TEditingScope editing(FEditing);
  bool firstAtEnd = FFirstVisible == FCaret && FCaret == static_cast<int>(FText.size());
  int from = std::max(0, FCaret - count);
  std::u16string t = FText;
  t.erase(static_cast<size_t>(from), static_cast<size_t>(FCaret - from));
  StoreText(std::move(t));
  FAnchor = FSelEnd = from;
  FCaret = from;
  ReestablishView(firstAtEnd);
  PlaceCaret(from);
  Change();
}

void TXPEditModel::DeleteForward(int count) {
  if (ReadOnly) return;
  TEditingScope editing(FEditing);
  bool firstAtEnd = FFirstVisible == FCaret && FCaret == static_cast<int>(FText.size());
  std::u16string t = FText;
  // erase cuts a count that runs past the end, but throws if FCaret itself lies beyond the text.
  t.erase(static_cast<size_t>(FCaret), static_cast<size_t>(std::max(0, count)));
  StoreText(std::move(t));
  FAnchor = FSelEnd = FCaret;
  ReestablishView(firstAtEnd);
  PlaceCaret(FCaret);
  Change();
}

void TXPEditModel::DeleteSelection() {
  // Both are read before the selection collapses. The caret then has to move to the start, because
  // DeleteForward erases from the caret.
  int start = SelStart(), len = SelLength();
  FCaret = start;
  FAnchor = FSelEnd = start;
  DeleteForward(len);
}

void TXPEditModel::CopyToClipboard() {
  if (Clipboard && SelLength() > 0 && !PasswordChar) Clipboard->SetText(SelText());
}

void TXPEditModel::CutToClipboard() {
  // a password goes nowhere, and a cut that copies nothing deletes nothing either
  if (ReadOnly || PasswordChar) return;
  CopyToClipboard();
  DeleteSelection();
}

void TXPEditModel::PasteFromClipboard() {
  if (ReadOnly || !Clipboard || !Clipboard->HasText()) return;
  if (BeforePaste) BeforePaste();
  // The clipboard is read only after BeforePaste has run, so text the handler puts there is what
  // gets inserted.
  InsertText(Clipboard->GetText());
}

// Returns true when the key has been dealt with. Plain Backspace returns false because KeyPress
// handles it as character 8, while Delete is handled here.
bool TXPEditModel::KeyDown(int key, TShiftState shift) {
  const bool withShift = shift & ssShift, withCtrl = shift & ssCtrl;
  const TShiftState mods = shift & (ssShift | ssAlt | ssCtrl);
  switch (key) {
    case vkBack:
      if (mods == ssAlt) {
        Undo();
        return true;
      }
      return false;
    case vkEnd:
      MoveCaret(static_cast<int>(FText.size()), withShift);
      return true;
    case vkHome:
      MoveCaret(0, withShift);
      return true;
    case vkLeft:
      MoveCaret(withCtrl ? PrevWordStart(FCaret) : FCaret - 1, withShift);
      return true;
    case vkRight:
      MoveCaret(withCtrl ? NextWordStart(FCaret) : FCaret + 1, withShift);
      return true;
    case vkInsert:
      if (mods == ssShift) {
        PasteFromClipboard();
        return true;
      }
      if (mods == ssCtrl) {
        CopyToClipboard();
        return true;
      }
      return false;
    case vkDelete:
      if (mods == 0) {
        if (SelLength() > 0)
          DeleteSelection();
        else
          DeleteForward(1);
        return true;
      }
      if (mods == ssShift) {
        CutToClipboard();
        return true;
      }
      return false;
    default:
      return false;
  }
}

// Characters from 32 up are inserted; codes 3, 22, 24 and 26 are what Ctrl+C, Ctrl+V, Ctrl+X and
// Ctrl+Z send.
void TXPEditModel::KeyPress(char16_t ch) {
  if (KeyPressSuppression > 0) return;
  if (ch >= 32) {
    InsertText(std::u16string(1, ch));
    return;
  }
  switch (ch) {
    case 3:
      CopyToClipboard();
      break;
    case 8:
      if (SelLength() > 0)
        DeleteSelection();
      else
        DeleteBackward(1);
      break;
    case 22:
      PasteFromClipboard();
      break;
    case 24:
      CutToClipboard();
      break;
    case 26:
      Undo();
      break;
    default:
      break;  // Tab, Enter, Escape, Ctrl+A and the rest do nothing
  }
}

void TXPEditModel::InputMethodResult(const std::u16string& text) { InsertText(text); }

// Focus gained with the left button down does not select all, since the click is about to set the
// caret.
void TXPEditModel::Enter(bool leftButtonDown) {
  if (AutoSelect && !leftButtonDown)
    SelectAll();
  else
    ScrollToCaret();
}

void TXPEditModel::MouseDown(int x, bool shift) {
  // Moves before the flag goes up; otherwise MoveCaret would extend the old selection instead of
  // starting a new one.
  MoveCaret(CharAtX(x), shift);
  FMouseSelecting = true;
}

void TXPEditModel::MouseMove(int x) {
  if (!FMouseSelecting) return;
  MoveCaret(CharAtX(x), true);
}

void TXPEditModel::MouseUp() { FMouseSelecting = false; }

void TXPEditModel::DoubleClick(int x) {
  // the words of a password stay hidden: a double click takes it all
  if (PasswordChar) {
    SelectAll();
    return;
  }
  SelectWordAt(CharAtX(x));
}

// Skips blanks, then the word before them: in "one two", 7 leads to 4 and 4 leads to 0. Only the
// space separates words.
int TXPEditModel::PrevWordStart(int pos) const {
  int i = std::min(pos, static_cast<int>(FText.size()));
  while (i > 0 && FText[static_cast<size_t>(i - 1)] == u' ') --i;
  while (i > 0 && FText[static_cast<size_t>(i - 1)] != u' ') --i;
  return i;
}

// Skips the rest of the word and the blanks after it: in "one two", 0 leads to 4, and from the
// last word the result is the text's end.
int TXPEditModel::NextWordStart(int pos) const {
  int n = static_cast<int>(FText.size()), i = std::max(0, pos);
  while (i < n && FText[static_cast<size_t>(i)] != u' ') ++i;
  while (i < n && FText[static_cast<size_t>(i)] == u' ') ++i;
  return i;
}

// Selects the word at pos without its blanks. On a blank it takes the word before: position 3 in
// "ab  cd" selects "ab". Among leading blanks it takes the word after. If there are only blanks,
// or no text, the selection is left empty.
void TXPEditModel::SelectWordAt(int pos) {
  const int n = static_cast<int>(FText.size());
  auto isSpace = [this](int i) { return FText[static_cast<size_t>(i)] == u' '; };
  int at = std::clamp(pos, 0, n);
  if (at == n) {
    // The last word, trailing blanks excluded.
    int e = n;
    while (e > 0 && isSpace(e - 1)) --e;
    at = e > 0 ? e - 1 : 0;
    if (e == 0) {
      FAnchor = FSelEnd = 0;
      PlaceCaret(0);
      return;
    }
  } else if (isSpace(at)) {
    int b = at;
    while (b > 0 && isSpace(b - 1)) --b;
    if (b > 0) {
      at = b - 1;  // the word before the blanks
    } else {
      int f = at;
      while (f < n && isSpace(f)) ++f;
      if (f == n) {
        FAnchor = FSelEnd = at;
        PlaceCaret(at);
        return;
      }
      at = f;  // leading blanks: the word after
    }
  }
  int s = at, e = at;
  while (s > 0 && !isSpace(s - 1)) --s;
  while (e < n && !isSpace(e)) ++e;
  FAnchor = s;
  FSelEnd = e;
  PlaceCaret(e);
}

TXPEditModel::TMenuState TXPEditModel::MenuState() const {
  bool sel = SelLength() > 0;
  bool copies = sel && !PasswordChar;
  // The values go by position and must follow the member order of TMenuState. The last is false
  // for an empty text, where both lengths are 0.
  return {CanUndo(), copies, copies, Clipboard && Clipboard->HasText(), sel, SelLength() != static_cast<int>(FText.size())};
}

}  // namespace controls
