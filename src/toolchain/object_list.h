#pragma once
// The model's two kinds of list: an owning list frees its items, a visible list only refers to items that
// another list owns. Both keep document order.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace toolchain {

template <class T>
class TObjectList {
 public:
  explicit TObjectList(bool ownsObjects = true) : FOwnsObjects(ownsObjects) {}
  TObjectList(const TObjectList&) = delete;
  TObjectList& operator=(const TObjectList&) = delete;
  ~TObjectList() { Clear(); }

  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool value) { FOwnsObjects = value; }

  int Count() const { return static_cast<int>(FItems.size()); }
  bool Empty() const { return FItems.empty(); }
  T* operator[](int index) const { return FItems[static_cast<size_t>(index)]; }
  T* Last() const { return FItems.empty() ? nullptr : FItems.back(); }
  // Takes ownership when the list owns its items.
  T* Add(T* item) {
    FItems.push_back(item);
    return item;
  }
  int IndexOf(const T* item) const {
    auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
  }
  // Frees the items when the list owns them.
  void Clear() {
    if (FOwnsObjects)
      for (T* item : FItems) delete item;
    FItems.clear();
  }

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }
  const std::vector<T*>& Items() const { return FItems; }

 private:
  std::vector<T*> FItems;
  bool FOwnsObjects;
};

}  // namespace toolchain
