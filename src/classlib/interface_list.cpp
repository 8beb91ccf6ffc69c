/*
 * Keeps interface references in a vector of IPtr, so storing an item takes a reference and erasing
 * or overwriting it releases one. Methods that take an index pass it through Check before touching
 * the vector, so a bad index throws and leaves the list unchanged.
 */
#include "classlib/interface_list.h"

#include <string>

namespace classlib {

QL_DEFINE_CLASS(TInterfaceList, TInterfacedObject)

void TInterfaceList::Check(int index, int limit) const {
  if (index < 0 || index >= limit) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

IPtr<IInterface> TInterfaceList::Get(int index) {
  Check(index, Count());
  return FItems[static_cast<size_t>(index)];
}

void TInterfaceList::Put(int index, IInterface* item) {
  Check(index, Count());
  FItems[static_cast<size_t>(index)] = item;
}

int TInterfaceList::Add(IInterface* item) {
  FItems.emplace_back(item);
  return Count() - 1;
}

void TInterfaceList::Insert(int index, IInterface* item) {
  // One past the end is allowed: with 3 items, index 3 appends and 4 throws.
  Check(index, Count() + 1);
  FItems.insert(FItems.begin() + index, IPtr<IInterface>(item));
}

void TInterfaceList::Delete(int index) {
  Check(index, Count());
  FItems.erase(FItems.begin() + index);
}

void TInterfaceList::Exchange(int index1, int index2) {
  Check(index1, Count());
  Check(index2, Count());
  std::swap(FItems[static_cast<size_t>(index1)], FItems[static_cast<size_t>(index2)]);
}

int TInterfaceList::IndexOf(IInterface* item) {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].Get() == item) return static_cast<int>(i);
  return -1;
}

int TInterfaceList::Remove(IInterface* item) {
  int index = IndexOf(item);
  // Only the first of several equal entries goes.
  if (index >= 0) Delete(index);
  return index;
}

IPtr<IInterface> TInterfaceList::First() { return FItems.empty() ? IPtr<IInterface>() : FItems.front(); }
IPtr<IInterface> TInterfaceList::Last() { return FItems.empty() ? IPtr<IInterface>() : FItems.back(); }

}  // namespace classlib
