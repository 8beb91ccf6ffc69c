#include "manager/option_page_rows.h"

#include <algorithm>

#include "classlib/sysutils.h"
#include "manager/option_page.h"
#include "toolchain/emb_options_scriptor.h"
#include "toolchain/option_variable.h"
#include "toolchain/tool_chain.h"

namespace manager {

using controls::TInspectorRow;
using toolchain::TOption;
using toolchain::TOptionChoice;
using toolchain::TOptionChoices;

namespace {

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

bool TObserver::IsModified(const controls::TInspectorRow& row, bool& modified) {
  if (&row != Row) return false;
  modified = row.Text() != Page.ReferenceValue(*Option);
  return true;
}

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

bool TObserver::StoreState(const std::string& id, const std::string& text) {
  toolchain::TOptionVariable* v = Page.Scriptor ? Page.Scriptor->GetOrCreateVariable(id) : nullptr;
  if (!v) return false;
  const bool changed = toolchain::VarText(v->GetState()) != text;
  v->SetState(script::Variant(text));
  return changed;
}

// ---- kinds ----

bool TObserverText::StoreValue() { return StoreState(Option->Id, Row->Text()); }
void TObserverText::ShowValue(const std::string& text) { Row->SetText(text); }

void TObserverCmdOptions::ShowValue(const std::string& text) { Row->SetText(text); }

// The command line is shown, never edited.
void TObserverCmdOptions::SetReadOnly(bool) { Row->SetReadOnly(true); }

TObserverButton::TObserverButton(TOptionPage& page, toolchain::TOption* option, controls::TInspectorRow* row)
    : TObserver(page, option, row) {
  row->OnButtonClick = [this](TInspectorRow&, int n) {
    if (ButtonsDisabled) return;
    int index = 0;
    for (TOption* c : Option->Children) {
      if (!dynamic_cast<toolchain::TOptionButton*>(c)) continue;
      if (index++ == n) {
        Page.RunScript(c->OnClick.get());
        return;
      }
    }
  };
}

void TObserverButton::SetReadOnly(bool readOnly) {
  TObserver::SetReadOnly(readOnly);
  ButtonsDisabled = readOnly;
}

TObserverChoicesSingle::TObserverChoicesSingle(TOptionPage& page, toolchain::TOptionChoices* option,
                                               controls::TInspectorRow* row)
    : TObserver(page, option, row) {
  row->OnValueChange = [this](TInspectorRow& r, const std::string& text) {
    r.SetText(text);
    if (StoreChoice(text)) Changed();
  };
}

bool TObserverChoicesSingle::StoreValue() { return StoreChoice(Row->Text()); }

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
  modified = static_cast<TOptionChoices*>(Option)->GetChoiceId(row.Text()) != Page.ReferenceValue(*Option);
  return true;
}

void TObserverChoiceSingle::SetReadOnly(bool readOnly) {
  if (Row->ReadOnly()) return;
  std::vector<std::string>& items = Row->Items;
  const auto listed = std::find(items.begin(), items.end(), Option->Caption);
  if (!readOnly) {
    if (listed != items.end()) return;
    // Before the first listed caption of a later choice, else at the end.
    const std::vector<TOptionChoice*> all = ChoicesOf(Option->Parent);
    auto self = std::find(all.begin(), all.end(), Option);
    auto at = items.end();
    for (auto later = self == all.end() ? all.end() : self + 1; later != all.end() && at == items.end(); ++later)
      at = std::find(items.begin(), items.end(), (*later)->Caption);
    items.insert(at, Option->Caption);
    return;
  }
  if (listed == items.end()) return;
  items.erase(listed);
  if (Row->Text() == Option->Caption) Row->SetText(items.empty() ? "" : items.front());
}

void TObserverChoiceSingle::ShowToolTip(controls::TInspectorRow& row) {
  if (Option->Parent && Option->Parent->ToolTip.empty() && Option->Parent->ToolTipRef.empty())
    TObserver::ShowToolTip(row);
}

TObserverChoiceCheck::TObserverChoiceCheck(TOptionPage& page, toolchain::TOptionChoice* option,
                                           controls::TInspectorRow* row)
    : TObserver(page, option, row) {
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
  modified = parent && Option->IsSelectedBy(Page.ReferenceValue(*parent)) != row.Checked();
  return true;
}

void TObserverChoiceCheck::Changed() {
  if (TOptionChoices* parent = ParentChoices()) Page.RunScript(parent->OnChange.get());
  Page.RefreshStates();
}

void TObserverChoiceCheck::ValueChanged(const std::string& id, const std::string& text) {
  if (TOptionChoices* parent = ParentChoices(); parent && id == parent->Id) ShowValue(text);
}

void TObserverChoiceCheck::ReadOnlyChanged(const std::string& id, bool readOnly) {
  TOptionChoices* parent = ParentChoices();
  if (parent && id == parent->Id) {
    SetReadOnly(readOnly);
    ParentFrozen = readOnly;
  } else if (id == Option->Id) {
    SetReadOnly(readOnly || ParentFrozen);
  }
}

// ---- building the rows ----

TCreateInspectorVisitor::TCreateInspectorVisitor(TOptionPage& page, toolchain::TOptionGroup* group)
    : TOptionVisitor(page.Scriptor, page.Toolchain), FPage(page), FGroup(group) {
  page.Inspector.Clear();
  page.MutableRowObservers().clear();
  FGeneralRow = page.Inspector.AddRow(nullptr, controls::irkCategory, "General");
}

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
  return !(group && group != FGroup) && option->Visible;
}

controls::TInspectorRow* TCreateInspectorVisitor::AddRow(controls::TInspectorRowKind kind, const std::string& caption) {
  TInspectorRow* parent = FSubGroupRow ? FSubGroupRow : kind == controls::irkCategory ? nullptr : FGeneralRow;
  TInspectorRow* row = FPage.Inspector.AddRow(parent, kind, caption);
  row->Hint = caption;
  row->ShowHint = true;
  return row;
}

template <class T, class... A>
T* TCreateInspectorVisitor::Attach(A&&... args) {
  auto observer = std::make_unique<T>(FPage, std::forward<A>(args)...);
  T* o = observer.get();
  FPage.MutableRowObservers().push_back(std::move(observer));
  return o;
}

void TCreateInspectorVisitor::Visit(toolchain::TVisitable& node) {
  TOptionVisitor::Visit(node);
  auto* option = dynamic_cast<TOption*>(&node);
  if (auto* text = dynamic_cast<toolchain::TOptionText*>(option)) {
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
    row->SetReadOnly(true);
    Attach<TObserverCmdOptions>(option, row);
  } else if (auto* choices = dynamic_cast<TOptionChoices*>(option)) {
    const int kind = choices->GetDisplayKind();
    if (FPendingColumn) {
      FPendingColumn = false;
      return;
    }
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
  } else if (dynamic_cast<toolchain::TOptionTableEdit*>(option)) {
    TInspectorRow* row = AddRow(controls::irkPopup, option->Caption);
    row->SetReadOnly(true);
    Attach<TObserverText>(option, row);
  } else if (dynamic_cast<toolchain::TOptionColumn*>(option)) {
    FPendingColumn = true;
  } else if (dynamic_cast<toolchain::TOptionSubGroup*>(option)) {
    TInspectorRow* row = AddRow(controls::irkCategory, option->Caption);
    row->SetReadOnly(true);
    FSubGroupDepth = Depth;
    FSubGroupRow = row;
  }
}

void TCreateInspectorVisitor::LeaveChildren() {
  TOptionVisitor::LeaveChildren();
  if (Depth == FSubGroupDepth) {
    FSubGroupDepth = -1;
    if (FSubGroupRow) FSubGroupRow->Expanded = true;
    FSubGroupRow = nullptr;
  }
}

}  // namespace manager
