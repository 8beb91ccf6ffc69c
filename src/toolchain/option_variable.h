#pragma once
// The value of one option in one script context. Scripts name an option by its id and reach this object:
// its State (the option's value), a Flag for their own use, whether the option is Selected and whether its
// value Changed since the option page remembered it. Choices keep their value in the parent's comma list.

#include <string>
#include <vector>

#include "classlib/object.h"
#include "script/variant.h"

namespace toolchain {

class TEmbOptionsScriptor;
class TOption;

class TOptionVariable : public classlib::TObject {
  QL_DECLARE_CLASS(TOptionVariable)
 public:
  TOptionVariable(const std::string& varName, TEmbOptionsScriptor* scriptor);

  TEmbOptionsScriptor* Scriptor;
  std::string VarName;  // the option id
  bool Generate = true;
  script::Variant FreezeState{false};
  script::Variant OldState;

  // A choice reads "1" when selected and "0" otherwise; every other option reads its stored value.
  script::Variant GetState() const;
  // Stores the value; a choice also adds itself to (value "1") or removes itself from its parent's list.
  void SetState(const script::Variant& value);
  const script::Variant& GetFlag() const { return FFlag; }
  void SetFlag(const script::Variant& value);
  bool Selected() const;
  bool Changed() const;
  void ClearFlag() { FFlag.Clear(); }
  // The option of the id; nil when the toolchain has none.
  TOption* GetOption() const;
  // The stored value as it stands (for a choice: its own last write, not the derived "1" or "0").
  const script::Variant& StoredState() const { return FState; }
  // The stored value replaced without the choice and modification rules (a parent's list).
  void ReplaceStoredState(const script::Variant& value) { FState = value; }

  // Kept by the scriptor: whether the variable is in its list of variables evaluated in this pass, and in
  // its list of variables written.
  bool InUpdated = false;
  bool InModified = false;

 private:
  script::Variant FState;
  script::Variant FFlag;
  mutable TOption* FOption = nullptr;
  mutable bool FOptionLooked = false;
};

// A list of option variables that does not own them; what scripts see of the scriptor's tracking lists.
class TOptionVariableList : public classlib::TObject {
  QL_DECLARE_CLASS(TOptionVariableList)
 public:
  std::vector<TOptionVariable*> Items;

  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  TOptionVariable* Get(int32_t index) const;
  int32_t IndexOf(const TOptionVariable* v) const;
  int32_t Add(TOptionVariable* v);
  void Remove(const TOptionVariable* v);
  void Clear() { Items.clear(); }
};

// The text of a value: empty for unassigned and null values and for values without a text form.
std::string VarText(const script::Variant& value);

}  // namespace toolchain
