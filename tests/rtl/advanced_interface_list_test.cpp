/*
 * Exercises the sorted and the unsorted form of an interface list with small reference-counted
 * items. An item's name starts with its key digit and may go on with a tag that tells equal keys
 * apart, so the resulting order can be checked as plain strings. AddAll fills a list and collects
 * what Add answered; Names reads the list back through the IItem interface.
 */
#include "rtl/advanced_interface_list.h"

#include <gtest/gtest.h>

#include "classlib/exception.h"

using classlib::IInterface;
using classlib::IPtr;
using classlib::MakeInterfaced;
using rtl::TAdvancedInterfaceList;

namespace {

// An item with a sort key and a name that tells equal keys apart.
class IItem : public IInterface {
 public:
  QL_INTERFACE_ID("{6B1E2C55-0F43-4C1A-9E2B-6A5D1B0C7F11}")
  virtual int Key() = 0;
  virtual std::string Name() = 0;
};
class TItem : public classlib::TInterfacedObject, public IItem {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IItem)
 public:
  // FKey reads FName, not the moved-from parameter; this works because FName is declared, and so
  // initialised, first. A name must begin with a digit: "3a" gives key 3.
  explicit TItem(std::string name) : FName(std::move(name)), FKey(FName[0] - '0') {}
  int Key() override { return FKey; }
  std::string Name() override { return FName; }

 private:
  std::string FName;
  int FKey;
};

int ByKey(IInterface* a, IInterface* b) {
  // Keys are single digits here, so the difference stays within -9 to 9 and can't overflow.
  return classlib::Supports<IItem>(a)->Key() - classlib::Supports<IItem>(b)->Key();
}

// Adds items named "<key><tag>" and answers the indices Add gave.
std::vector<int> AddAll(TAdvancedInterfaceList& list, const std::vector<std::string>& names) {
  std::vector<int> indices;
  // The temporary pointer is gone after this statement, so the list must hold its own reference
  // for Names to read the item later.
  for (const auto& n : names) indices.push_back(list.Add(static_cast<IItem*>(MakeInterfaced<TItem>(n).Get())));
  return indices;
}

std::vector<std::string> Names(TAdvancedInterfaceList& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(classlib::Supports<IItem>(list.Get(i))->Name());
  return names;
}

TEST(AdvancedInterfaceList, SortedInsertionAndDuplicates) {
  struct {
    const char* name;
    classlib::TDuplicates policy;
    std::vector<std::string> added;
    std::vector<int> indices;
    std::vector<std::string> order;
  } cases[] = {
      {"ignore keeps the first", classlib::dupIgnore, {"5", "1", "3a", "3b", "9", "1b"}, {0, 0, 1, 1, 3, 0},
       {"1", "3a", "5", "9"}},
      {"accept places before the equal ones", classlib::dupAccept, {"3a", "1", "3b", "3c", "4"}, {0, 0, 1, 1, 4},
       {"1", "3c", "3b", "3a", "4"}},
      {"error without equal items", classlib::dupError, {"2", "0", "7", "4"}, {0, 0, 2, 2}, {"0", "2", "4", "7"}},
  };
  // An ignored duplicate answers the index of the item already there: with 1, 3a, 5 in the list,
  // 3b gives 1 and changes nothing. An accepted one goes before its equals: with 1, 3a in the
  // list, 3b also gives 1 and moves 3a to index 2.
  for (const auto& c : cases) {
    auto list = TAdvancedInterfaceList::CreateSorted(ByKey, 16, c.policy);
    EXPECT_EQ(AddAll(*list, c.added), c.indices) << c.name;
    EXPECT_EQ(Names(*list), c.order) << c.name;
    EXPECT_EQ(list->Add(nullptr), -1) << c.name;
  }

  auto strict = TAdvancedInterfaceList::CreateSorted(ByKey, 0, classlib::dupError);
  AddAll(*strict, {"2a"});
  try {
    AddAll(*strict, {"2b"});
    FAIL() << "no exception";
  } catch (const classlib::EListError& e) {
    EXPECT_EQ(e.Message(), "Attempt to add duplicate value");
  }
  // The refused item must leave the list as it was before the exception.
  EXPECT_EQ(Names(*strict), (std::vector<std::string>{"2a"}));
}

TEST(AdvancedInterfaceList, UnsortedAppends) {
  auto list = TAdvancedInterfaceList::Create();
  EXPECT_FALSE(list->Sorted());
  EXPECT_EQ(AddAll(*list, {"3", "1", "3"}), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Names(*list), (std::vector<std::string>{"3", "1", "3"}));
  EXPECT_EQ(list->Add(nullptr), -1);
  EXPECT_EQ(list->Count(), 3);
}

}  // namespace
