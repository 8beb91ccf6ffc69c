/*
 * Turns the options of one group into inspector rows and keeps those rows, the option variables
 * and the read-only states in step. A visitor walks the group, adds a row for an option or for a
 * choice of it, and hands the page an observer that holds a bare pointer to that row. Edits travel
 * from the row through the observer into the script context's variable; when the value changed,
 * the change script runs and the page refreshes its states. Values and read-only notices come back
 * by option id, and an observer ignores ids that are not its own. Several observers may share one
 * row, so row calls compare the row's address first.
 */
#include "manager/option_page_rows.h"

#include <algorithm>

#include "classlib/sysutils.h"
#include "manager/option_page.h"
#include "rtl/message_dialogs.h"
#include "toolchain/emb_options_scriptor.h"
#include "toolchain/option_variable.h"
#include "toolchain/tool_chain.h"

namespace manager {

using controls::TInspectorRow;
using toolchain::TOption;
using toolchain::TOptionChoice;
using toolchain::TOptionChoices;

namespace {

// Gives the choices in definition order, leaving out children of other kinds; a null parent gives
// an empty list. The pick list's item order and the re-insertion of a hidden choice both rest on
// this order.
std::vector<TOptionChoice*> ChoicesOf(const TOption* parent) {
  std::vector<TOptionChoice*> r;
  if (parent)
    for (TOption* c : parent->Children)
      if (auto* choice = dynamic_cast<TOptionChoice*>(c)) r.push_back(choice);
  return r;
}

}  // namespace

// ---- base ----

TObserver::TObserver(TOptionPage& page, toolchain::TOption* option, controls::TInspectorRow* row)
    : Page(page), Option(option), Row(row) {}

void TObserver::ShowToolTip(controls::TInspectorRow& row) {
  if (&row != Row) return;
  // A reference wins over the option's own tip text. It is looked up in the toolchain now chosen
  // on the page, and without one the description shown before stays.
  if (!Option->ToolTipRef.empty()) {
    if (toolchain::TToolChain* t = Page.GetSelectedToolchain()) Page.ShowDescription(t->GetToolTip(Option->ToolTipRef));
  } else {
    Page.ShowDescription(Option->ToolTip);
  }
}

void TObserver::SetReadOnly(bool readOnly) {
  // A text the definition marks read-only stays so whatever the states say.
  auto* text = dynamic_cast<toolchain::TOptionText*>(Option);
  Row->SetReadOnly(readOnly || (text && text->ReadOnly));
}

// The result says whether this observer judges the row, while the verdict itself goes into
// modified. For a foreign row modified is left untouched, so a caller must not read it after
// false.
bool TObserver::IsModified(const controls::TInspectorRow& row, bool& modified) {
  if (&row != Row) return false;
  modified = row.Text() != Page.ReferenceValue(*Option);
  return true;
}

// The script goes first because it may set values that the states depend on; refreshing earlier
// would show states of the old values.
void TObserver::Changed() {
  Page.RunScript(Option->OnChange.get());
  Page.RefreshStates();
}

void TObserver::RowEdited(controls::TInspectorRow& row) {
  if (&row != Row) return;
  // A value that did not change runs no change script (a list's choice has already run it).
  if (StoreValue()) Changed();
}

void TObserver::ValueChanged(const std::string& id, const std::string& text) {
  if (id == Option->Id) ShowValue(text);
}

void TObserver::ReadOnlyChanged(const std::string& id, bool readOnly) {
  if (id == Option->Id) SetReadOnly(readOnly || Page.IsNodeDisabled(Page.FocusedNode()));
}

// The new text is written even when it equals the old one; the result alone tells the two cases
// apart, and callers use it to decide whether the change script runs. Without a script context or
// a variable nothing is stored and the answer is false.
bool TObserver::StoreState(const std::string& id, const std::string& text) {
  toolchain::TOptionVariable* v = Page.Scriptor ? Page.Scriptor->GetOrCreateVariable(id) : nullptr;
  if (!v) return false;
  // Must be read before SetState, or the comparison would see the new text and report no change.
  const bool changed = toolchain::VarText(v->GetState()) != text;
  v->SetState(script::Variant(text));
  return changed;
}

// ---- kinds ----

bool TObserverText::StoreValue() { return StoreState(Option->Id, Row->Text()); }
void TObserverText::ShowValue(const std::string& text) { Row->SetText(text); }

// The row shows the whole line, wrapped; its tool tip is the line too (the caption while there is none).
void TObserverCmdOptions::ShowValue(const std::string& text) {
  Row->Hint = text.empty() ? Option->Caption : text;
  Row->SetText(text);
}

// The command line is shown, never edited.
void TObserverCmdOptions::SetReadOnly(bool) { Row->SetReadOnly(true); }

TObserverButton::TObserverButton(TOptionPage& page, toolchain::TOption* option, controls::TInspectorRow* row)
    : TObserver(page, option, row) {
  // The handler captures this observer, so the row must not fire it once the page has dropped its
  // observers.
  row->OnButtonClick = [this](TInspectorRow&, int n) {
    if (ButtonsDisabled) return;
    int index = 0;
    for (TOption* c : Option->Children) {
      if (!dynamic_cast<toolchain::TOptionButton*>(c)) continue;
      // n counts button children alone. With children text, button A, button B, a click with n = 1
      // passes over the text, counts A as 0 and runs B's script.
      if (index++ == n) {
        // What the button's script set shows, the states and the command line following it.
        Page.RunScript(c->OnClick.get());
        Page.RefreshStates();
        return;
      }
    }
  };
}

void TObserverButton::SetReadOnly(bool readOnly) {
  TObserver::SetReadOnly(readOnly);
  // Takes the state as passed in, without the definition's own read-only mark, so buttons beside a
  // text that is read-only by definition still work.
  ButtonsDisabled = readOnly;
}

TObserverChoicesSingle::TObserverChoicesSingle(TOptionPage& page, toolchain::TOptionChoices* option,
                                               controls::TInspectorRow* row)
    : TObserver(page, option, row) {
  // A pick is stored at once, not at the end of the edit. The row gets its text first because the
  // refresh that follows can lead to code that reads the row, such as the removal of a hidden
  // choice.
  row->OnValueChange = [this](TInspectorRow& r, const std::string& text) {
    r.SetText(text);
    if (StoreChoice(text)) Changed();
  };
}

bool TObserverChoicesSingle::StoreValue() { return StoreChoice(Row->Text()); }

// The row holds a caption but the variable holds the choice's id, so the caption is translated
// here. A missing variable raises, unlike in StoreState, which just answers false.
bool TObserverChoicesSingle::StoreChoice(const std::string& caption) {
  toolchain::TOptionVariable* v = Page.Scriptor ? Page.Scriptor->GetOrCreateVariable(Option->Id) : nullptr;
  if (!v)
    throw classlib::Exception("StoreState: Unable to find varable of [Id:" + Option->Id + "] [New value:" + caption +
                              "]");
  return StoreState(Option->Id, static_cast<TOptionChoices*>(Option)->GetChoiceId(caption));
}

void TObserverChoicesSingle::ShowValue(const std::string& text) {
  Row->SetText(static_cast<TOptionChoices*>(Option)->GetChoiceCaption(text));
}

bool TObserverChoicesSingle::IsModified(const controls::TInspectorRow& row, bool& modified) {
  if (&row != Row) return false;
  // The reference value is an id, so the row's caption must be translated before the two are
  // compared.
  modified = static_cast<TOptionChoices*>(Option)->GetChoiceId(row.Text()) != Page.ReferenceValue(*Option);
  return true;
}

// For one choice of a pick list, read-only means that its caption leaves the list, and writable
// that it returns; the row itself is never locked here. While the whole row is read-only the list
// stays as it is.
void TObserverChoiceSingle::SetReadOnly(bool readOnly) {
  if (Row->ReadOnly()) return;
  std::vector<std::string>& items = Row->Items;
  const auto listed = std::find(items.begin(), items.end(), Option->Caption);
  if (!readOnly) {
    if (listed != items.end()) return;
    // Before the first listed caption of a later choice, else at the end.
    const std::vector<TOptionChoice*> all = ChoicesOf(Option->Parent);
    // Keeps definition order. With choices A, B, C, D and the list holding A, D, enabling B looks
    // for C, does not find it, then finds D at index 1 and inserts there, giving A, B, D.
    auto self = std::find(all.begin(), all.end(), Option);
    auto at = items.end();
    for (auto later = self == all.end() ? all.end() : self + 1; later != all.end() && at == items.end(); ++later)
      at = std::find(items.begin(), items.end(), (*later)->Caption);
    items.insert(at, Option->Caption);
    return;
  }
  if (listed == items.end()) return;
  items.erase(listed);
  // The shown caption was just removed, so the row falls back to the first one left, or to blank.
  // The erase has to come first, or front() could be the removed caption itself.
  if (Row->Text() == Option->Caption) Row->SetText(items.empty() ? "" : items.front());
}

// The list and its choices share one row, so a choice speaks only when the list has neither a tip
// nor a reference; otherwise it would replace the list's description.
void TObserverChoiceSingle::ShowToolTip(controls::TInspectorRow& row) {
  if (Option->Parent && Option->Parent->ToolTip.empty() && Option->Parent->ToolTipRef.empty())
    TObserver::ShowToolTip(row);
}

TObserverChoiceCheck::TObserverChoiceCheck(TOptionPage& page, toolchain::TOptionChoice* option,
                                           controls::TInspectorRow* row)
    : TObserver(page, option, row) {
  // A toggle stores and runs the change step straight away, whether or not the stored text
  // changed. That is why StoreValue has nothing left to do when an edit ends.
  row->OnToggle = [this](TInspectorRow&, bool checked) {
    ShowCheck(checked);
    StoreCheck(checked);
    Changed();
  };
}

toolchain::TOptionChoices* TObserverChoiceCheck::ParentChoices() const {
  return dynamic_cast<TOptionChoices*>(Option->Parent);
}

void TObserverChoiceCheck::ShowCheck(bool checked) { Row->SetText(checked ? Row->CheckedText : Row->UncheckedText); }

// The check rows of one option share the parent's variable, whose text lists the ids of the
// checked choices. This choice's id is switched in the current text, so the other checks survive.
bool TObserverChoiceCheck::StoreCheck(bool checked) {
  TOptionChoices* parent = ParentChoices();
  toolchain::TOptionVariable* v = parent && Page.Scriptor ? Page.Scriptor->GetOrCreateVariable(parent->Id) : nullptr;
  if (!v) return false;
  return StoreState(parent->Id, toolchain::ToggleListItem(toolchain::VarText(v->GetState()), Option->Id, checked));
}

void TObserverChoiceCheck::ShowValue(const std::string& text) { ShowCheck(Option->IsSelectedBy(text)); }

bool TObserverChoiceCheck::IsModified(const controls::TInspectorRow& row, bool& modified) {
  if (&row != Row) return false;
  TOptionChoices* parent = ParentChoices();
  // Compares this one choice, not the whole list: if the reference selects A and the rows show A
  // and B checked, B's row alone is modified. Without a parent list the row counts as unmodified.
  modified = parent && Option->IsSelectedBy(Page.ReferenceValue(*parent)) != row.Checked();
  return true;
}

void TObserverChoiceCheck::Changed() {
  // The value belongs to the parent list, so its change script runs, not one of the choice.
  if (TOptionChoices* parent = ParentChoices()) Page.RunScript(parent->OnChange.get());
  Page.RefreshStates();
}

void TObserverChoiceCheck::ValueChanged(const std::string& id, const std::string& text) {
  if (TOptionChoices* parent = ParentChoices(); parent && id == parent->Id) ShowValue(text);
}

void TObserverChoiceCheck::ReadOnlyChanged(const std::string& id, bool readOnly) {
  // A disabled group (frozen, or not applying at the page's level) keeps its check rows read-only as it does
  // every other row.
  const bool groupDisabled = Page.IsNodeDisabled(Page.FocusedNode());
  TOptionChoices* parent = ParentChoices();
  if (parent && id == parent->Id) {
    SetReadOnly(readOnly || groupDisabled);
    // Remembered so that a later notice for the choice itself cannot unlock a row whose list is
    // frozen. A notice for the list sets the row outright, so a choice's own lock holds only when
    // its notice comes after the list's.
    ParentFrozen = readOnly;
  } else if (id == Option->Id) {
    SetReadOnly(readOnly || ParentFrozen || groupDisabled);
  }
}

// ---- tables ----

TObserverTable::TObserverTable(TOptionPage& page, toolchain::TOptionTableEdit* option, controls::TInspectorRow* row)
    : TObserver(page, option, row) {
  for (TOption* c : option->Children) {
    // A column without a child has nothing to edit and is left out. Of the others, the first child
    // alone decides the kind of cell.
    if (!dynamic_cast<toolchain::TOptionColumn*>(c) || c->Children.Count() == 0) continue;
    TOption* o = c->Children[0];
    TColumn column{o, ckText, {}};
    if (auto* choices = dynamic_cast<TOptionChoices*>(o)) {
      const int kind = choices->GetDisplayKind();
      column.Kind = kind == 2 ? ckCheck : ckPick;
      if (kind == 2)
        column.Items = {"True", "False"};
      else
        for (TOptionChoice* choice : ChoicesOf(choices)) column.Items.push_back(choice->Caption);
    }
    FColumns.push_back(std::move(column));
  }
  // Cells are addressed by their index in FColumns, so the tree needs exactly that many columns.
  FTree.SetColumns(static_cast<int>(FColumns.size()));
  row->SetReadOnly(true);
}

toolchain::TOptionTableEdit* TObserverTable::Table() const { return static_cast<toolchain::TOptionTableEdit*>(Option); }

// Builds the cells as the tree shows them, not as they are stored: a pick column gives the
// default's caption, and a check column gives "True" when its first choice's id equals the default
// state.
std::vector<std::string> TObserverTable::DefaultCells() const {
  std::vector<std::string> cells;
  for (const TColumn& c : FColumns) {
    if (c.Kind == ckText) {
      cells.push_back(c.Option->DefaultState);
    } else if (c.Kind == ckPick) {
      cells.push_back(static_cast<TOptionChoices*>(c.Option)->GetChoiceCaption(c.Option->DefaultState));
    } else {
      TOptionChoice* first = static_cast<TOptionChoices*>(c.Option)->GetFirstChoice();
      cells.push_back(first && first->Id == c.Option->DefaultState ? "True" : "False");
    }
  }
  return cells;
}

void TObserverTable::AddDefaultRow() { FTree.AddNode(nullptr, DefaultCells()); }

// Pick cells are not looked at, as they can hold a default caption in a row nobody filled. Text is
// not trimmed here, so a cell of spaces keeps its row, whereas ClosePopup treats it as blank.
bool TObserverTable::IsEmptyRow(const controls::TTreeListNode* node) const {
  for (size_t k = 0; k < FColumns.size(); ++k) {
    const std::string cell = node->Text(static_cast<int>(k));
    if (FColumns[k].Kind == ckText && !cell.empty()) return false;
    if (FColumns[k].Kind == ckCheck && cell == "True") return false;
  }
  return true;
}

std::string TObserverTable::State() const {
  toolchain::TOptionVariable* v = Page.Scriptor ? Page.Scriptor->GetOrCreateVariable(Option->Id) : nullptr;
  // Without a variable the text last shown stands in, so the popup can still be opened on it.
  return v ? toolchain::VarText(v->GetState()) : FShownState;
}

std::string TObserverTable::ShownText(const std::string& state) const {
  if (!Table()->IsMacroPair()) return state;
  std::string text;
  // Rows A and 1, B and nothing, nothing and 2 give "A=1,B": an empty value drops the equals sign,
  // and a row without a name is skipped.
  for (const std::vector<std::string>& cells : Table()->StateToRows(state)) {
    if (cells.empty() || cells[0].empty()) continue;
    if (!text.empty()) text += ',';
    text += cells[0];
    if (cells.size() > 1 && !cells[1].empty()) text += "=" + cells[1];
  }
  return text;
}

void TObserverTable::ShowValue(const std::string& text) {
  FShownState = text;
  Row->SetText(ShownText(text));
}

bool TObserverTable::IsModified(const controls::TInspectorRow& row, bool& modified) {
  if (&row != Row) return false;
  modified = State() != Page.ReferenceValue(*Option);
  return true;
}

void TObserverTable::OpenPopup() {
  FTree.Clear();
  for (const std::vector<std::string>& cells : Table()->StateToRows(State())) {
    std::vector<std::string> shown;
    for (size_t k = 0; k < FColumns.size(); ++k) {
      // A stored row shorter than the table is padded with empty cells, and cells beyond the last
      // column are not shown. Pick cells are stored as ids, which ClosePopup restores from the
      // captions.
      std::string cell = k < cells.size() ? cells[k] : std::string();
      if (FColumns[k].Kind == ckPick) cell = static_cast<TOptionChoices*>(FColumns[k].Option)->GetChoiceCaption(cell);
      shown.push_back(cell);
    }
    FTree.AddNode(nullptr, std::move(shown));
  }
  AddDefaultRow();
}

void TObserverTable::RowsEdited(controls::TTreeListNode* current) {
  if (FTree.Count() == 0) return;
  if (current && current == FTree.Node(FTree.Count() - 1)) AddDefaultRow();
  // Starts above the last row to spare the new one, and runs upwards so that a deletion does not
  // shift rows still to be checked. The current row stays even when empty, since the user may be
  // about to fill it.
  for (int i = FTree.Count() - 2; i >= 0; --i) {
    controls::TTreeListNode* n = FTree.Node(i);
    if (n != current && IsEmptyRow(n)) FTree.DeleteNode(n);
  }
}

void TObserverTable::DeleteRow(controls::TTreeListNode* row) {
  if (row && FTree.Count() > 0 && row != FTree.Node(FTree.Count() - 1)) FTree.DeleteNode(row);
}

void TObserverTable::ClosePopup() {
  // The new row nobody touched is no row of the table, even where the defaults are not blank (else each
  // opening would add one).
  const std::vector<std::string> defaults = DefaultCells();
  for (int i = FTree.Count() - 1; i >= 0; --i) {
    controls::TTreeListNode* n = FTree.Node(i);
    // The count falls with each deletion, so the row examined is always the last one. Several rows
    // at the end that equal the defaults therefore all go, and the first row that is neither blank
    // nor default ends the loop. Blank rows above it stay.
    bool blank = true, untouched = i == FTree.Count() - 1;
    for (size_t k = 0; k < FColumns.size(); ++k) {
      const std::string cell = n->Text(static_cast<int>(k));
      if (!classlib::Trim(cell).empty()) blank = false;
      if (cell != defaults[k]) untouched = false;
    }
    if (!blank && !untouched) break;
    FTree.DeleteNode(n);
  }
  toolchain::TTableArray table;
  for (int i = 0; i < FTree.Count(); ++i) {
    std::vector<std::string> cells;
    for (size_t k = 0; k < FColumns.size(); ++k) {
      std::string cell = FTree.Node(i)->Text(static_cast<int>(k));
      if (FColumns[k].Kind == ckPick) cell = static_cast<TOptionChoices*>(FColumns[k].Option)->GetChoiceId(cell);
      cells.push_back(cell);
    }
    table.push_back(std::move(cells));
  }
  const std::string text = Table()->RowsToState(table);
  // Shown before it is stored, so that the row and the fallback text are already current when the
  // change script and refresh run.
  ShowValue(text);
  // A changed table is a changed row: its change script, then the states and the command line again.
  if (StoreState(Option->Id, text)) Changed();
}

void TObserverTable::ColumnButtonClick(int column) {
  if (column < 0 || column >= static_cast<int>(FColumns.size())) return;
  rtl::ShowWarning("Table button click not supported: " + FColumns[column].Option->ClassName());
}

// The row's text is derived from the table and is never typed into, so the state is passed to the
// popup's tree instead.
void TObserverTable::SetReadOnly(bool readOnly) {
  Row->SetReadOnly(true);
  TreeEnabled = !readOnly;
}

// ---- building the rows ----

TCreateInspectorVisitor::TCreateInspectorVisitor(TOptionPage& page, toolchain::TOptionGroup* group)
    : TOptionVisitor(page.Scriptor, page.Toolchain), FPage(page), FGroup(group) {
  // Observers hold pointers to rows, so they go before the rows do.
  page.ClearRowObservers();
  page.Inspector.Clear();
  FGeneralRow = page.Inspector.AddRow(nullptr, controls::irkCategory, "General");
}

// The page's rows are complete only after this has run, so the visitor must be destroyed before
// they are used.
TCreateInspectorVisitor::~TCreateInspectorVisitor() {
  if (FGeneralRow->Count() > 0)
    FGeneralRow->Expanded = true;
  else
    FPage.Inspector.DeleteRow(FGeneralRow);
}

bool TCreateInspectorVisitor::CanVisit(toolchain::TVisitable& node) {
  if (!TOptionVisitor::CanVisit(node)) return false;
  auto* option = dynamic_cast<TOption*>(&node);
  auto* group = dynamic_cast<toolchain::TOptionGroup*>(option);
  // The shown group itself may be entered, but not a group nested in it, whose options would
  // otherwise be mixed into these rows.
  return !(group && group != FGroup) && option->Visible;
}

controls::TInspectorRow* TCreateInspectorVisitor::AddRow(controls::TInspectorRowKind kind, const std::string& caption) {
  // Inside a subgroup new rows go below its row. Outside one, a category goes to the top level and
  // any other row under "General".
  TInspectorRow* parent = FSubGroupRow ? FSubGroupRow : kind == controls::irkCategory ? nullptr : FGeneralRow;
  TInspectorRow* row = FPage.Inspector.AddRow(parent, kind, caption);
  row->Hint = caption;
  row->ShowHint = true;
  return row;
}

// The page owns the observer; the returned pointer is valid until the page clears its row
// observers.
template <class T, class... A>
T* TCreateInspectorVisitor::Attach(A&&... args) {
  auto observer = std::make_unique<T>(FPage, std::forward<A>(args)...);
  T* o = observer.get();
  FPage.AddRowObserver(std::move(observer));
  return o;
}

void TCreateInspectorVisitor::Visit(toolchain::TVisitable& node) {
  TOptionVisitor::Visit(node);
  auto* option = dynamic_cast<TOption*>(&node);
  if (auto* text = dynamic_cast<toolchain::TOptionText*>(option)) {
    // A column option was visited just before, so this text describes the table's cells. It uses
    // up the flag and gets no row, as the table's observer edits it in the popup.
    if (FPendingColumn) {
      FPendingColumn = false;  // a table's column
      return;
    }
    TInspectorRow* row;
    if (text->Multi) {
      row = AddRow(controls::irkMemo, text->Caption);
      row->HeightMultiple = 3;
      row->HorizontalScrollBar = row->VerticalScrollBar = true;
    } else {
      row = AddRow(controls::irkText, text->Caption);
      if (text->HasButton()) {
        for (TOption* c : text->Children)
          if (dynamic_cast<toolchain::TOptionButton*>(c)) ++row->ButtonCount;
        // Such a row has two observers: this one handles the clicks, the text observer below
        // carries the value.
        Attach<TObserverButton>(option, row);
      }
    }
    row->SetText(text->DefaultState);
    row->SetReadOnly(text->ReadOnly);
    Attach<TObserverText>(option, row);
  } else if (auto* cmd = dynamic_cast<toolchain::TOptionCmdOptions*>(option)) {
    if (FPendingColumn) return;
    TInspectorRow* row = AddRow(controls::irkMemo, cmd->Caption);
    row->HeightMultiple = 5;
    row->VerticalScrollBar = true;
    row->WrapText = true;
    row->SetReadOnly(true);
    Attach<TObserverCmdOptions>(option, row);
  } else if (auto* choices = dynamic_cast<TOptionChoices*>(option)) {
    const int kind = choices->GetDisplayKind();
    if (FPendingColumn) {
      FPendingColumn = false;
      return;
    }
    // A pick list is one row with an observer for the list and one for each choice, which hides or
    // lists its caption. Kinds 1 and 2 make a check row per choice, and other kinds make no row.
    if (kind == 0) {
      TInspectorRow* row = AddRow(controls::irkPick, choices->Caption);
      for (TOptionChoice* c : ChoicesOf(choices)) row->Items.push_back(c->Caption);
      Attach<TObserverChoicesSingle>(choices, row);
      for (TOptionChoice* c : ChoicesOf(choices)) Attach<TObserverChoiceSingle>(c, row);
    } else if (kind == 1 || kind == 2) {
      for (TOptionChoice* c : ChoicesOf(choices)) {
        TInspectorRow* row = AddRow(controls::irkCheck, c->Caption);
        Attach<TObserverChoiceCheck>(c, row);
      }
    }
  } else if (auto* table = dynamic_cast<toolchain::TOptionTableEdit*>(option)) {
    TInspectorRow* row = AddRow(controls::irkPopup, table->Caption);
    Attach<TObserverTable>(table, row);
  } else if (dynamic_cast<toolchain::TOptionColumn*>(option)) {
    FPendingColumn = true;
  } else if (dynamic_cast<toolchain::TOptionSubGroup*>(option)) {
    TInspectorRow* row = AddRow(controls::irkCategory, option->Caption);
    row->SetReadOnly(true);
    // The depth is noted so that LeaveChildren can tell when this subgroup's children are done.
    FSubGroupDepth = Depth;
    FSubGroupRow = row;
  }
}

void TCreateInspectorVisitor::LeaveChildren() {
  TOptionVisitor::LeaveChildren();
  // Compared after the base call, which does its own part of leaving first. On a match the
  // subgroup is expanded and closed, so following rows go under "General" again; -1 stands for no
  // open subgroup.
  if (Depth == FSubGroupDepth) {
    FSubGroupDepth = -1;
    if (FSubGroupRow) FSubGroupRow->Expanded = true;
    FSubGroupRow = nullptr;
  }
}

}  // namespace manager
