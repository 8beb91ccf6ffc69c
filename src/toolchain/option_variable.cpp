/*
 * Works out what an option is worth from the value stored in its variable, its toolchain
 * definition and, for a choice, its parent's variable. Writing a choice edits the parent's list,
 * and reading one asks Selected, which may climb to the parent's GetState. Both depend on the
 * option that GetOption looks up through the scriptor, which also records written variables. The
 * list class holds borrowed pointers.
 */
#include "toolchain/option_variable.h"

#include <algorithm>

#include "classlib/sysutils.h"
#include "toolchain/emb_options_scriptor.h"
#include "toolchain/option.h"

namespace toolchain {

QL_DEFINE_CLASS(TOptionVariable, classlib::TObject)
QL_DEFINE_CLASS(TOptionVariableList, classlib::TObject)

std::string VarText(const script::Variant& value) {
  const script::Variant& v = value.Deref();
  if (v.IsEmpty() || v.IsNull()) return {};
  if (v.IsText()) return std::string(v.TextView());
  try {
    return v.AsString();
  } catch (const classlib::Exception&) {
    return {};
  }
}

TOptionVariable::TOptionVariable(const std::string& varName, TEmbOptionsScriptor* scriptor)
    : Scriptor(scriptor), VarName(varName) {}

TOption* TOptionVariable::GetOption() const {
  // A failed lookup is remembered too, so an unknown id is searched for once; without a Scriptor
  // nothing is remembered.
  if (!FOptionLooked && Scriptor) {
    FOption = Scriptor->FindOption(VarName);
    FOptionLooked = true;
  }
  return FOption;
}

namespace {

// The variable that holds the value of an option whose parent keeps it; nil when the parent has no id.
TOptionVariable* ParentVariable(const TOptionVariable& v, const TOption& option) {
  if (!option.Parent || option.Parent->Id.empty() || !v.Scriptor) return nullptr;
  return v.Scriptor->GetOrCreateVariable(option.Parent->Id);
}

}  // namespace

script::Variant TOptionVariable::GetState() const {
  TOption* option = GetOption();
  if (option && option->Kind == okChoice) return script::Variant(Selected() ? "1" : "0");
  return FState;
}

void TOptionVariable::SetState(const script::Variant& value) {
  // Stored before the parent's list is edited, because the toggle tests FState: "1" puts the id
  // in, any other text takes it out. ReplaceStoredState keeps the parent out of the modified list.
  FState = value.Deref();
  TOption* option = GetOption();
  if (option && option->Kind == okChoice)
    if (TOptionVariable* parent = ParentVariable(*this, *option))
      parent->ReplaceStoredState(
          script::Variant(ToggleListItem(VarText(parent->StoredState()), option->Id, VarText(FState) == "1")));
  if (Scriptor) Scriptor->AddModifedVar(this);
}

void TOptionVariable::SetFlag(const script::Variant& value) {
  FFlag = value.Deref();
  if (Scriptor) Scriptor->AddModifedVar(this);
}

bool TOptionVariable::Selected() const {
  if (!Generate) return false;
  TOption* option = GetOption();
  if (!option) return false;
  if (option->ValueRole == vrParent) {
    TOptionVariable* parent = ParentVariable(*this, *option);
    // A parent that is not generated deselects its choices, whatever its list holds.
    if (!parent || !parent->Generate) return false;
    return option->IsSelectedBy(VarText(parent->GetState()));
  }
  return option->IsSelectedBy(VarText(FState));
}

bool TOptionVariable::Changed() const {
  try {
    // For a choice this compares the derived "1" or "0", so an edit of the parent's list alone can
    // make it changed.
    return !script::VarEquals(OldState, GetState());
  } catch (const classlib::Exception&) {
    return true;  // values that cannot be compared are not the same
  }
}

TOptionVariable* TOptionVariableList::Get(int32_t index) const {
  if (index < 0 || index >= Count()) throw classlib::EListError("List index out of bounds (" + classlib::IntToStr(index) + ")");
  return Items[static_cast<size_t>(index)];
}

int32_t TOptionVariableList::IndexOf(const TOptionVariable* v) const {
  auto it = std::find(Items.begin(), Items.end(), v);
  return it == Items.end() ? -1 : static_cast<int32_t>(it - Items.begin());
}

int32_t TOptionVariableList::Add(TOptionVariable* v) {
  Items.push_back(v);
  return Count() - 1;
}

void TOptionVariableList::Remove(const TOptionVariable* v) {
  int32_t i = IndexOf(v);
  // Add accepts duplicates, and this erases just the first match; later indexes drop by one.
  if (i >= 0) Items.erase(Items.begin() + i);
}

}  // namespace toolchain
