#pragma once
// TAdvancedInterfaceList: an interface list that can keep its items sorted by a comparison routine, with a
// policy for items that compare equal to one already held.

#include <functional>

#include "classlib/interface_list.h"
#include "classlib/string_list.h"

namespace rtl {

// Negative when the first sorts before the second, 0 when they are equal, positive after.
using TInterfaceCompare = std::function<int(classlib::IInterface* A, classlib::IInterface* B)>;

class TAdvancedInterfaceList : public classlib::TInterfaceList {
  QL_DECLARE_CLASS(TAdvancedInterfaceList)
 public:
  // Unsorted: Add appends.
  static classlib::IPtr<TAdvancedInterfaceList> Create();
  // Sorted by compare; an equal item is left out (dupIgnore), placed before the equal ones (dupAccept) or
  // refused with EListError "Attempt to add duplicate value" (dupError).
  static classlib::IPtr<TAdvancedInterfaceList> CreateSorted(TInterfaceCompare Compare, int Capacity,
                                                              classlib::TDuplicates Duplicates);

  // The index of the item; -1 for nil. Under dupIgnore an item equal to a held one is not added and the
  // held one's index is answered.
  int Add(classlib::IInterface* Item) override;

  bool Sorted() const { return static_cast<bool>(FCompare); }
  classlib::TDuplicates Duplicates() const { return FDuplicates; }

  TAdvancedInterfaceList() = default;

 private:
  TInterfaceCompare FCompare;
  classlib::TDuplicates FDuplicates = classlib::dupIgnore;
};

}  // namespace rtl
