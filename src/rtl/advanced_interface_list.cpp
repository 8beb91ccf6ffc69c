/*
 * Extends an interface list with an optional sort order, which is on when a comparison routine was
 * given. Add then finds the place by binary search, which works only while the items held are
 * already in that order.
 */
#include "rtl/advanced_interface_list.h"

#include "classlib/exception.h"

namespace rtl {

QL_DEFINE_CLASS(TAdvancedInterfaceList, classlib::TInterfaceList)

classlib::IPtr<TAdvancedInterfaceList> TAdvancedInterfaceList::Create() {
  return classlib::MakeInterfaced<TAdvancedInterfaceList>();
}

classlib::IPtr<TAdvancedInterfaceList> TAdvancedInterfaceList::CreateSorted(TInterfaceCompare Compare, int /*Capacity*/,
                                                                             classlib::TDuplicates Duplicates) {
  auto list = classlib::MakeInterfaced<TAdvancedInterfaceList>();
  list->FCompare = std::move(Compare);
  list->FDuplicates = Duplicates;
  return list;
}

int TAdvancedInterfaceList::Add(classlib::IInterface* Item) {
  if (!Item) return -1;
  if (!FCompare) return TInterfaceList::Add(Item);
  int low = 0, high = Count() - 1;
  bool match = false;
  while (low <= high) {
    int middle = (low + high) / 2;
    int order = FCompare(Get(middle).Get(), Item);
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
      if (order == 0) {
        match = true;
        // One match settles dupIgnore and dupError, so the loop ends with low on it. For dupAccept
        // the search goes on to the left: adding 2 to 1, 2, 2, 3 gives index 1.
        if (FDuplicates != classlib::dupAccept) low = middle;
      }
    }
  }
  if (match) {
    if (FDuplicates == classlib::dupIgnore) return low;
    if (FDuplicates == classlib::dupError) throw classlib::EListError("Attempt to add duplicate value");
  }
  Insert(low, Item);
  return low;
}

}  // namespace rtl
