#pragma once
// The property inspector without a window: rows of a few kinds under category rows, each with a caption,
// a hint and a value text, read-only or not, and the editing that a view drives: starting an in-place edit
// (refused on categories and read-only rows), posting its text into the row, the edit buttons, a pick
// row's choice and a check row's toggle. A read-only check row shows a greyed check box and does not
// toggle. Row events are the row's own, so that whoever fills a row (an observer) takes them. No Qt here.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace controls {

enum TInspectorRowKind { irkCategory, irkText, irkMemo, irkPick, irkCheck, irkPopup, irkSpin };

class TInspectorModel;

class TInspectorRow {
 public:
  TInspectorRowKind Kind() const { return FKind; }
  TInspectorRow* Parent() const { return FParent; }
  int Count() const { return static_cast<int>(FChildren.size()); }
  TInspectorRow* Child(int i) const { return FChildren.at(static_cast<size_t>(i)).get(); }
  bool IsCategory() const { return FKind == irkCategory; }

  std::string Caption;
  std::string Hint;
  bool ShowHint = false;
  const std::string& Text() const { return FText; }
  void SetText(const std::string& text);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  bool Expanded = false;

  // Text rows: the edit buttons (0: none, the simple style).
  int ButtonCount = 0;
  // Memo rows: the height as a multiple of the default row height, and the scroll bars.
  int HeightMultiple = 1;
  bool HorizontalScrollBar = false, VerticalScrollBar = false;
  // Memo rows: the whole text shown, wrapped at the value's width (inside a word where the word is wider),
  // never cut short with "..."; the row grows past its height where the text needs more lines.
  bool WrapText = false;
  // Pick rows: the items; only they can be chosen (a drop-down list).
  std::vector<std::string> Items;
  // Check rows: the texts that stand for checked and unchecked.
  std::string CheckedText = "True", UncheckedText = "False";
  bool Checked() const { return FText == CheckedText; }
  bool CheckBoxEnabled() const { return !FReadOnly; }
  // Popup rows: the control that pops up (not owned), its minimum width.
  void* PopupControl = nullptr;
  int PopupMinWidth = 0;
  // Spin rows: whole numbers from SpinMin to SpinMax; both 0 (the grid's rule): any whole number.
  int64_t SpinMin = 0, SpinMax = 0;
  // Whether an edit may put the text into the row (spin rows: a whole number within the limits).
  bool TakesText(const std::string& text) const;

  // ---- the row's events ----
  std::function<void(TInspectorRow& row, int button)> OnButtonClick;
  std::function<void(TInspectorRow& row, const std::string& text)> OnValueChange;  // a pick row's choice
  std::function<void(TInspectorRow& row, bool checked)> OnToggle;                  // a check row's new state

 private:
  friend class TInspectorModel;
  TInspectorRowKind FKind = irkText;
  TInspectorRow* FParent = nullptr;
  TInspectorModel* FOwner = nullptr;
  std::string FText;
  bool FReadOnly = false;
  std::vector<std::unique_ptr<TInspectorRow>> FChildren;
};

class TInspectorModel {
 public:
  // ---- rows ----
  // A row at the top level (parent nil) or under parent, last.
  TInspectorRow* AddRow(TInspectorRow* parent, TInspectorRowKind kind, const std::string& caption);
  void DeleteRow(TInspectorRow* row);
  void Clear();
  int Count() const { return static_cast<int>(FRows.size()); }
  TInspectorRow* Row(int i) const { return FRows.at(static_cast<size_t>(i)).get(); }
  // The rows shown, each before its children, children only under an expanded row.
  std::vector<TInspectorRow*> DisplayedRows() const;
  // Every row.
  std::vector<TInspectorRow*> AllRows() const;

  bool Enabled = true;
  int DividerPos = 120;

  // ---- updates: changes inside one update are told once, at its end ----
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  std::function<void()> OnChanged;
  // Counts the changes of the rows themselves (added, deleted, cleared), so that a view knows when to rebuild.
  int StructureSerial() const { return FStructureSerial; }

  // ---- editing ----
  std::function<void(TInspectorRow& row)> OnEditing;  // an in-place edit starts
  std::function<void(TInspectorRow& row)> OnEdited;   // its text went into the row
  // A popup row's control is about to show, and has gone.
  std::function<void(TInspectorRow&row)> OnPopup, OnPopupClosed;
  // Starts editing the row with its text; false on a category, a read-only row or a disabled inspector.
  bool BeginEdit(TInspectorRow* row);
  TInspectorRow* EditingRow() const { return FEditing; }
  std::string EditText;
  // The edit's text into the row (OnEdited), or dropped when the row does not take it; the edit ends
  // either way.
  void PostEdit();
  void CancelEdit() { FEditing = nullptr; }
  // The edit button number button of a text row (the row's OnButtonClick); refused when read-only.
  bool ClickButton(TInspectorRow* row, int button);
  // A pick row's choice of an item: the edit's text and the row's OnValueChange; refused for a text that
  // is no item or a read-only row.
  bool ChoosePickItem(TInspectorRow* row, const std::string& item);
  // A check row's toggle: OnToggle with the new state (the row's owner sets its text); refused when the
  // check box is greyed.
  bool ToggleCheck(TInspectorRow* row);

 private:
  friend class TInspectorRow;
  void Changed();
  std::vector<std::unique_ptr<TInspectorRow>> FRows;
  TInspectorRow* FEditing = nullptr;
  int FUpdateCount = 0;
  bool FChangedInUpdate = false;
  int FStructureSerial = 0;
};

}  // namespace controls
