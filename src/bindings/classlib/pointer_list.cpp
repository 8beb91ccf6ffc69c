/*
 * Turns script values into list entries and back. Storing and searching both go through EntryOf,
 * so two entries are equal when value and kind agree, while Get looks an object's handle up anew
 * at each read. An index is checked before the vector is touched, and a bad one raises EListError.
 */
#include "bindings/classlib/pointer_list.h"

#include <algorithm>
#include <string>

#include "classlib/exception.h"
#include "script/comp_wrapper.h"
#include "script/handle_table.h"
#include "script/registry.h"

namespace bindings {

QL_DEFINE_CLASS(TList, classlib::TObject)

namespace {
void CheckIndex(int32_t Index, int32_t Limit) {
  if (Index < 0 || Index >= Limit) throw classlib::EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

int32_t HandleOf(classlib::TObject* Object) {
  return Object ? script::Handles().HandleOf(script::THandleKind::hkObject, Object) : 0;
}
}  // namespace

// Integer 0 and nil stay apart: 0 gives {0, false} and nil gives {0, true}, so a search for one
// does not find the other.
TList::TEntry TList::EntryOf(const script::Variant& Item) {
  const script::Variant& v = Item.Deref();
  if (v.IsNull() || v.IsEmpty()) return {0, true};
  if (!v.IsInterface()) return {v.AsInteger(), false};
  classlib::TObject* object = script::VarToObject(v);
  // A null object alone does not tell nil from an object that cannot be resolved; the raw pointer
  // does, and only nil may be stored.
  const bool nil = v.IsDispatch() ? !v.RawDispatch() : !v.RawUnknown();
  if (!object && !nil) throw classlib::EConvertError("TList holds integers and objects that a script holds; this one is gone or no such object");
  return {HandleOf(object), true};
}

script::Variant TList::Get(int32_t Index) const {
  CheckIndex(Index, Count());
  const TEntry& e = FItems[static_cast<size_t>(Index)];
  if (!e.Object) return script::Variant(e.Value);
  script::Variant r;
  script::VarFromObject(e.Value ? script::Handles().LookupObject(e.Value) : nullptr, r);
  return r;
}

void TList::Put(int32_t Index, const script::Variant& Item) {
  CheckIndex(Index, Count());
  FItems[static_cast<size_t>(Index)] = EntryOf(Item);
}

int32_t TList::Add(const script::Variant& Item) {
  FItems.push_back(EntryOf(Item));
  return Count() - 1;
}

void TList::AddObject(classlib::TObject* Object) { FItems.push_back({HandleOf(Object), true}); }

void TList::Insert(int32_t Index, const script::Variant& Item) {
  // The limit is one higher than elsewhere so that Index may equal Count, which appends: with 3
  // entries, 3 is accepted and 4 refused.
  CheckIndex(Index, Count() + 1);
  FItems.insert(FItems.begin() + Index, EntryOf(Item));
}

void TList::Delete(int32_t Index) {
  CheckIndex(Index, Count());
  FItems.erase(FItems.begin() + Index);
}

int32_t TList::IndexOf(const script::Variant& Item) const {
  auto it = std::find(FItems.begin(), FItems.end(), EntryOf(Item));
  return it == FItems.end() ? -1 : static_cast<int32_t>(it - FItems.begin());
}

// Takes out the first match only and returns the index it had, or -1 with the list unchanged.
int32_t TList::Remove(const script::Variant& Item) {
  const int32_t i = IndexOf(Item);
  if (i >= 0) Delete(i);
  return i;
}

}  // namespace bindings
