#pragma once
// TCollection: an owned, ordered list of items of one class (a list's columns, an inspector's rows), which
// a form file writes as `Name = <item ... end item ... end>`; each item is made through its class
// descriptor, so that its published members take the item's values. Its owner hears every change.

#include <functional>
#include <memory>
#include <vector>

#include "classlib/object.h"

namespace classlib {

class TCollection;

class TCollectionItem : public TObject {
  QL_DECLARE_CLASS(TCollectionItem)
 public:
  TCollection* Collection() const { return FCollection; }
  int Index() const;
  // Tells the collection's owner that the item changed.
  void Changed();

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
};

class TCollection : public TObject {
  QL_DECLARE_CLASS(TCollection)
 public:
  // itemClass: a descendant of TCollectionItem with a factory.
  explicit TCollection(const TClass* itemClass = TCollectionItem::StaticClass());
  ~TCollection() override;
  const TClass* ItemClass() const { return FItemClass; }
  int Count() const { return static_cast<int>(FItems.size()); }
  TCollectionItem* Items(int index) const;  // nullptr out of range
  TCollectionItem* Add();
  void Delete(int index);
  void Clear();
  // Changes inside an update are told once, at its end.
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  // The owner's view: runs after every change (an item's own change included).
  std::function<void()> OnUpdate;

 private:
  friend class TCollectionItem;
  void Update();
  const TClass* FItemClass;
  std::vector<std::unique_ptr<TCollectionItem>> FItems;
  int FUpdateCount = 0;
  bool FChanged = false;
};

}  // namespace classlib
