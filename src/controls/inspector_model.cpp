/*
 * Keeps the inspector's tree of rows and the single edit that can be open on it. SetText,
 * SetReadOnly and the methods that add or remove rows end in Changed, which calls OnChanged at
 * once or, inside an update, leaves one call for the outermost EndUpdate. An edit runs from
 * BeginEdit, which copies the row's text into EditText, to PostEdit, which offers EditText to the
 * row, or to CancelEdit, which drops it. Button, pick and check actions test the request and then
 * leave the outcome to the row's own handler.
 */
#include "controls/inspector_model.h"

#include <algorithm>
#include <charconv>

namespace controls {

void TInspectorRow::SetText(const std::string& text) {
  if (text == FText) return;
  FText = text;
  if (FOwner) FOwner->Changed();
}

void TInspectorRow::SetReadOnly(bool value) {
  if (value == FReadOnly) return;
  FReadOnly = value;
  if (FOwner) {
    // A row that turns read-only under its open edit loses that edit, so a later PostEdit finds no
    // row to write into.
    if (value && FOwner->FEditing == this) FOwner->CancelEdit();
    FOwner->Changed();
  }
}

TInspectorRow* TInspectorModel::AddRow(TInspectorRow* parent, TInspectorRowKind kind, const std::string& caption) {
  auto row = std::make_unique<TInspectorRow>();
  row->FKind = kind;
  row->FParent = parent;
  row->FOwner = this;
  row->Caption = caption;
  TInspectorRow* r = row.get();
  (parent ? parent->FChildren : FRows).push_back(std::move(row));
  // Raised before Changed, so that an OnChanged handler comparing serials already sees the new
  // structure.
  ++FStructureSerial;
  Changed();
  return r;
}

void TInspectorModel::DeleteRow(TInspectorRow* row) {
  if (!row) return;
  auto& siblings = row->FParent ? row->FParent->FChildren : FRows;
  auto it = std::find_if(siblings.begin(), siblings.end(), [row](const auto& r) { return r.get() == row; });
  if (it == siblings.end()) return;
  // An edit on the row or below it ends with it.
  for (TInspectorRow* r = FEditing; r; r = r->FParent)
    if (r == row) FEditing = nullptr;
  // Destroys the row with its whole subtree; pointers to any of these rows end here.
  siblings.erase(it);
  ++FStructureSerial;
  Changed();
}

void TInspectorModel::Clear() {
  FEditing = nullptr;
  FRows.clear();
  ++FStructureSerial;
  Changed();
}

std::vector<TInspectorRow*> TInspectorModel::DisplayedRows() const {
  std::vector<TInspectorRow*> out;
  std::function<void(const std::vector<std::unique_ptr<TInspectorRow>>&)> walk = [&](const auto& rows) {
    for (const auto& r : rows) {
      out.push_back(r.get());
      if (r->Expanded) walk(r->FChildren);
    }
  };
  walk(FRows);
  return out;
}

std::vector<TInspectorRow*> TInspectorModel::AllRows() const {
  std::vector<TInspectorRow*> out;
  std::function<void(const std::vector<std::unique_ptr<TInspectorRow>>&)> walk = [&](const auto& rows) {
    for (const auto& r : rows) {
      out.push_back(r.get());
      walk(r->FChildren);
    }
  };
  walk(FRows);
  return out;
}

void TInspectorModel::EndUpdate() {
  // With two nested BeginUpdate calls the first EndUpdate takes the count from 2 to 1 and stays
  // silent. An update in which nothing changed calls nothing.
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FChangedInUpdate) {
    FChangedInUpdate = false;
    if (OnChanged) OnChanged();
  }
}

void TInspectorModel::Changed() {
  if (FUpdateCount > 0) {
    FChangedInUpdate = true;
    return;
  }
  if (OnChanged) OnChanged();
}

bool TInspectorModel::BeginEdit(TInspectorRow* row) {
  if (!row || !Enabled || row->IsCategory() || row->ReadOnly()) return false;
  FEditing = row;
  EditText = row->Text();
  if (OnEditing) OnEditing(*row);
  // OnEditing may cancel the edit or start another one, so the answer is read back from FEditing.
  return FEditing == row;
}

bool TInspectorRow::TakesText(const std::string& text) const {
  if (FKind != irkSpin) return true;
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // The number must use up the whole text: "12" passes, while "12a" stops early and a value beyond
  // 64 bits reports an error.
  if (text.empty() || error != std::errc() || stop != end) return false;
  return (SpinMin == 0 && SpinMax == 0) || (value >= SpinMin && value <= SpinMax);
}

void TInspectorModel::PostEdit() {
  TInspectorRow* row = FEditing;
  // The edit ends before the row changes, so handlers called from SetText or OnEdited already find
  // no edit open.
  FEditing = nullptr;
  if (!row || !row->TakesText(EditText)) return;
  row->SetText(EditText);
  if (OnEdited) OnEdited(*row);
}

bool TInspectorModel::ClickButton(TInspectorRow* row, int button) {
  if (!row || !Enabled || row->Kind() != irkText || row->ReadOnly() || button < 0 || button >= row->ButtonCount)
    return false;
  // The handler may run a modal dialog during which the rows are rebuilt: it runs from a copy.
  if (const auto click = row->OnButtonClick) click(*row, button);
  return true;
}

bool TInspectorModel::ChoosePickItem(TInspectorRow* row, const std::string& item) {
  if (!row || !Enabled || row->Kind() != irkPick || row->ReadOnly()) return false;
  if (std::find(row->Items.begin(), row->Items.end(), item) == row->Items.end()) return false;
  if (FEditing == row) EditText = item;
  if (row->OnValueChange) row->OnValueChange(*row, item);
  return true;
}

bool TInspectorModel::ToggleCheck(TInspectorRow* row) {
  if (!row || !Enabled || row->Kind() != irkCheck || !row->CheckBoxEnabled()) return false;
  if (row->OnToggle) row->OnToggle(*row, !row->Checked());
  return true;
}

}  // namespace controls
