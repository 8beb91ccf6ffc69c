#pragma once
// The behaviour of the owner-drawn single-line edit without a window: 16-bit text, caret and selection,
// keys and characters, the one-step undo that toggles, clipboard, word rules, and the horizontal view
// (first visible character and how many fit). Widths come from a measuring function the widget supplies.
// No Qt here.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

namespace controls {

// Virtual-key codes and shift-state bits as the key handlers see them.
enum TVirtualKey : int {
  vkBack = 8, vkTab = 9, vkReturn = 13, vkEscape = 27, vkSpace = 32, vkPrior = 33, vkNext = 34, vkEnd = 35, vkHome = 36, vkLeft = 37,
  vkUp = 38, vkRight = 39, vkDown = 40, vkInsert = 45, vkDelete = 46, vkF1 = 0x70
};
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4;

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// The clipboard as the edit uses it (16-bit text).
class IEditClipboard {
 public:
  virtual ~IEditClipboard() = default;
  virtual bool HasText() const = 0;
  virtual std::u16string GetText() const = 0;
  virtual void SetText(const std::u16string& text) = 0;
};

class TXPEditModel {
 public:
  TXPEditModel();

  // ---- wiring ----
  std::function<int(std::u16string_view)> MeasureWidth;  // pixels of a run of text; 8 per character without one
  std::function<void()> OnChange;
  std::function<void()> OnRepaint;
  // Runs before a paste that inserts something, whichever way it came (keys, menu, code).
  std::function<void()> BeforePaste;
  IEditClipboard* Clipboard = nullptr;
  int UsableWidth = 1 << 30;  // the text rectangle's width less the font's overhang
  int CaretOrigin = 0;        // border width + inner margin
  bool Loading = false;

  // ---- properties ----
  bool ReadOnly = false;
  int MaxLength = 0;  // 0: no limit; limits typing and pasting only
  TEditCharCase CharCase() const { return FCharCase; }
  void SetCharCase(TEditCharCase value);  // converts the current text
  bool AutoSelect = true;
  bool HideSelection = true;
  // Shown in place of every character; while set, nothing is copied or cut to the clipboard.
  char16_t PasswordChar = 0;
  bool Modified() const { return FModified; }

  // ---- text ----
  const std::u16string& Text() const { return FText; }
  void SetTextW(const std::u16string& value);  // programmatic: repaints and notifies, keeps the undo state
  void SetText(const std::u16string& value);   // the Text property: SetTextW, then ClearUndo
  void Clear();                                // empty through the text path, without notification

  // ---- caret and selection ----
  int Caret() const { return FCaret; }
  int SelStart() const { return std::min(FAnchor, FSelEnd); }
  int SelLength() const { return std::abs(FSelEnd - FAnchor); }
  int Anchor() const { return FAnchor; }
  void SetSelStart(int value);
  void SetSelLength(int value);
  std::u16string SelText() const { return FText.substr(static_cast<size_t>(SelStart()), static_cast<size_t>(SelLength())); }
  // Moves the caret; extending (Shift held or a mouse selection running) moves the selection end.
  void MoveCaret(int position, bool extend);
  void SelectAll();

  // ---- editing ----
  void InsertText(std::u16string text);
  void DeleteBackward(int count);
  void DeleteForward(int count);
  void DeleteSelection();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  bool CanUndo() const { return FModified && !ReadOnly; }
  void Undo();
  void ClearUndo();

  // ---- keys and mouse ----
  bool KeyDown(int key, TShiftState shift);  // true when the key was used
  void KeyPress(char16_t ch);
  int KeyPressSuppression = 0;               // characters are skipped while above 0
  void InputMethodResult(const std::u16string& text);  // a composed text, inserted once
  void Enter(bool leftButtonDown);           // the edit receives the focus
  void MouseDown(int x, bool shift);         // inside the text rectangle, no double click
  void MouseMove(int x);
  void MouseUp();
  bool MouseSelecting() const { return FMouseSelecting; }
  void DoubleClick(int x);

  // ---- words ----
  int PrevWordStart(int pos) const;
  int NextWordStart(int pos) const;
  void SelectWordAt(int pos);

  // ---- view ----
  int FirstVisible() const { return FFirstVisible; }
  int VisibleCount() const { return FVisibleCount; }
  int FullyVisibleCount() const { return FFullyVisible; }
  void RecomputeView();
  void ScrollToCaret();
  int CharAtX(int x) const;  // x counted from the text's left edge
  int CaretX() const;        // x of the caret, border and margin included

  // ---- change notification and snapshot ----
  int ChangeLock = 0;
  void Change();
  bool IsValueModified() const { return FText != FSnapshot; }
  void SaveValue() { FSnapshot = FText; }

  // What the context menu offers.
  struct TMenuState {
    bool Undo, Cut, Copy, Paste, Delete, SelectAll;
  };
  TMenuState MenuState() const;

 private:
  int Width(std::u16string_view s) const;
  bool StoreText(std::u16string value);  // the single path of every change; false when nothing changed
  void TextChanged();
  void PlaceCaret(int position);
  void ReestablishView(bool caretWasFirstAtEnd);
  std::u16string ApplyCase(std::u16string s) const;

  std::u16string FText, FUndoText, FSnapshot;
  int FCaret = 0, FAnchor = 0, FSelEnd = 0;
  int FFirstVisible = 0, FVisibleCount = 0, FFullyVisible = 0;
  bool FModified = false, FUndoPending = true, FEditing = false, FMouseSelecting = false;
  TEditCharCase FCharCase = ecNormal;
};

}  // namespace controls
