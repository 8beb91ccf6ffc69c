/*
 * Owns a list of items and reports changes through OnUpdate, at once or held back while an update
 * is open. Items reach the same path through the back pointer that Add sets.
 */
#include "classlib/collection.h"

#include <algorithm>

#include "classlib/exception.h"

namespace classlib {

QL_DEFINE_CLASS(TCollectionItem, TObject)
QL_DEFINE_CLASS(TCollection, TObject, [](TClass& c) {
  c.Members = {{"Count", TMemberKind::mkProperty, "Integer",
                [](TObject* o) { return TPropValue(int64_t{static_cast<TCollection*>(o)->Count()}); }, {}}};
})

int TCollectionItem::Index() const {
  if (!FCollection) return -1;
  // Searched afresh instead of stored, so the answer stays right after Delete shifts later items
  // down.
  for (int i = 0; i < FCollection->Count(); ++i)
    if (FCollection->Items(i) == this) return i;
  return -1;
}

void TCollectionItem::Changed() {
  if (FCollection) FCollection->Update();
}

TCollection::TCollection(const TClass* itemClass) : FItemClass(itemClass) {}

TCollection::~TCollection() {
  // Emptied first, so an item that reports a change while being destroyed no longer reaches the
  // owner.
  OnUpdate = nullptr;
  FItems.clear();
}

TCollectionItem* TCollection::Items(int index) const {
  return index >= 0 && index < Count() ? FItems[static_cast<size_t>(index)].get() : nullptr;
}

TCollectionItem* TCollection::Add() {
  TObject* made = FItemClass ? FItemClass->Create() : nullptr;
  auto* item = dynamic_cast<TCollectionItem*>(made);
  // Null for a missing item class, a failed creation or an object of another class; deleting null
  // is harmless.
  if (!item) {
    delete made;
    throw EInvalidOperation("Cannot add an item to a collection of " + (FItemClass ? FItemClass->Name : std::string("nothing")));
  }
  item->FCollection = this;
  FItems.emplace_back(item);
  Update();
  return item;
}

void TCollection::Delete(int index) {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  FItems.erase(FItems.begin() + index);
  Update();
}

void TCollection::Clear() {
  if (FItems.empty()) return;
  FItems.clear();
  Update();
}

void TCollection::EndUpdate() {
  // Updates nest: after two BeginUpdate calls the first EndUpdate goes from 2 to 1 silently, the
  // second reaches 0 and reports. A surplus call leaves 0.
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FChanged) {
    // Reset before the handler runs, so a change it holds back itself is not wiped.
    FChanged = false;
    if (OnUpdate) OnUpdate();
  }
}

void TCollection::Update() {
  if (FUpdateCount > 0) {
    FChanged = true;
    return;
  }
  if (OnUpdate) OnUpdate();
}

}  // namespace classlib
