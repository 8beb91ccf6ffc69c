#pragma once
// A hash map from word-sized keys to word-sized values over a power-of-two number of flat buckets (8 to
// 4,096), with an iterator. The last item of every bucket links to the first item of the next non-empty
// one, so that a walk steps from item to item without visiting the buckets. Keys and values are plain
// numbers to the table; a descendant whose keys or values stand for objects releases them through the two
// release hooks. Every operation is virtual so that the layer hashes can take over the ones they need
// (HashKey among them).

#include <cstdint>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "classlib/exception.h"

namespace design {

using classlib::Exception;
QL_EXCEPTION_CLASS(EEOFException, Exception)

struct TBucketItem {
  uintptr_t Key = 0;
  uintptr_t Value = 0;
  // Kept by the table: nullptr inside a bucket (the walk goes on with the following item), on a bucket's
  // last item the first item of the next non-empty bucket, or the item itself when it is the last of all.
  TBucketItem* Next = nullptr;
};
// A bucket's items: the first two live in the bucket itself, so the short buckets of a small table cost no
// allocation; longer ones move to the heap. Only what the table needs of a dynamic array.
class TBucketItemArray {
 public:
  TBucketItemArray() = default;
  TBucketItemArray(const TBucketItemArray&) = delete;
  TBucketItemArray& operator=(const TBucketItemArray&) = delete;
  TBucketItemArray(TBucketItemArray&& Other) noexcept { *this = std::move(Other); }
  TBucketItemArray& operator=(TBucketItemArray&& Other) noexcept {
    if (this == &Other) return *this;
    FHeap = std::move(Other.FHeap);
    FInline[0] = Other.FInline[0];
    FInline[1] = Other.FInline[1];
    FSize = Other.FSize;
    Other.FSize = 0;
    return *this;
  }

  size_t size() const { return FSize; }
  TBucketItem* data() { return FHeap ? FHeap.get() : FInline; }
  const TBucketItem* data() const { return FHeap ? FHeap.get() : FInline; }
  TBucketItem& operator[](size_t I) { return data()[I]; }
  const TBucketItem& operator[](size_t I) const { return data()[I]; }
  // Grows or shrinks to N items; new items are zero.
  void resize(size_t N) {
    if (N > cInline || FHeap) {
      if (N > FSize || !FHeap) {
        std::unique_ptr<TBucketItem[]> heap(new TBucketItem[N]());
        const TBucketItem* from = data();
        for (size_t i = 0; i < std::min(N, FSize); ++i) heap[i] = from[i];
        FHeap = std::move(heap);
      }
    } else {
      for (size_t i = FSize; i < N; ++i) FInline[i] = TBucketItem{};
    }
    FSize = N;
  }
  // Removes item I, moving the later ones down; the length stays.
  void EraseAt(size_t I) {
    TBucketItem* items = data();
    for (size_t i = I; i + 1 < FSize; ++i) items[i] = items[i + 1];
    items[FSize - 1] = TBucketItem{};
  }
  void clear() {
    FHeap.reset();
    FSize = 0;
  }

 private:
  static constexpr size_t cInline = 2;
  std::unique_ptr<TBucketItem[]> FHeap;
  TBucketItem FInline[cInline];
  size_t FSize = 0;
};

struct TBucket {
  int32_t Count = 0;  // used items; Items may be longer
  TBucketItemArray Items;
};
using TBucketArray = std::vector<TBucket>;

class TCustomPointerBucketList;

// The abstract iterator: a start-over flag, set at creation.
class THashTableIterator {
 public:
  virtual ~THashTableIterator() = default;
  virtual uintptr_t GetData() = 0;
  virtual void SetData(uintptr_t Value) = 0;
  virtual uintptr_t GetKey() = 0;
  virtual bool MoveNext() = 0;
  void Restart();

 protected:
  bool FStartOver = true;
};

// Visits the items bucket by bucket, each bucket in insertion order. A table whose entries are added or
// removed during a walk ends the walk with EListError instead of reading a stale place.
class TBucketListIterator final : public THashTableIterator {
 public:
  explicit TBucketListIterator(TCustomPointerBucketList* List);
  uintptr_t GetData() override;
  void SetData(uintptr_t Value) override;
  uintptr_t GetKey() override;
  bool MoveNext() override;

  void Reset();
  bool Next();
  bool First();
  bool HasCurrent() const { return FCurrent != nullptr; }
  int32_t Visited() const { return FVisited; }

 private:
  void CheckUnchanged() const;
  TBucketItem* Current() const;

  TCustomPointerBucketList* FList;
  TBucketItem* FCurrent = nullptr;  // valid while the stamp is unchanged
  bool FOver = false;               // past the last item
  int32_t FVisited = 0;
  uint64_t FStamp = 0;
};

// The abstract map: KeysEqual is identity and ReleaseKey does nothing; the rest is up to the table.
class THashTableBase {
 public:
  virtual ~THashTableBase() = default;
  virtual bool KeysEqual(uintptr_t A, uintptr_t B) { return A == B; }
  virtual void ReleaseKey(uintptr_t) {}
  virtual uintptr_t GetValue(uintptr_t Key) = 0;
  virtual void SetValue(uintptr_t Key, uintptr_t Value) = 0;
  virtual void Clear() = 0;
  virtual bool Add(uintptr_t Key, uintptr_t Value) = 0;
  virtual uintptr_t Remove(uintptr_t Key) = 0;
  virtual bool Find(uintptr_t Key, uintptr_t& Value) = 0;
  virtual std::unique_ptr<TBucketListIterator> CreateIterator() = 0;
};

// Proc(UserData, Key, Value, Continue): Value is written back into the item; clearing Continue stops.
using TBucketProc = std::function<void(intptr_t& UserData, uintptr_t Key, uintptr_t& Value, bool& Continue)>;

class TCustomPointerBucketList : public THashTableBase {
 public:
  static constexpr int32_t cMaxBuckets = 4096;

  explicit TCustomPointerBucketList(int32_t Capacity);
  ~TCustomPointerBucketList() override;
  TCustomPointerBucketList(const TCustomPointerBucketList&) = delete;
  TCustomPointerBucketList& operator=(const TCustomPointerBucketList&) = delete;

  uintptr_t GetValue(uintptr_t Key) override;
  void SetValue(uintptr_t Key, uintptr_t Value) override;
  void Clear() override;
  bool Add(uintptr_t Key, uintptr_t Value) override;
  uintptr_t Remove(uintptr_t Key) override;
  bool Find(uintptr_t Key, uintptr_t& Value) override;
  std::unique_ptr<TBucketListIterator> CreateIterator() override;
  virtual uintptr_t DefaultValue(uintptr_t Key);
  virtual int32_t HashKey(uintptr_t Key);
  virtual void ReleaseValue(uintptr_t) {}
  virtual int32_t BucketFor(uintptr_t Key);
  virtual bool FindItem(uintptr_t Key, int32_t& Bucket, int32_t& Index);
  virtual uintptr_t AddItem(int32_t Bucket, uintptr_t Key, uintptr_t Value);
  virtual uintptr_t DeleteItem(int32_t Bucket, int32_t Index);
  virtual bool OmitDefaults() { return true; }

  bool TryGetValue(uintptr_t Key, uintptr_t& Value);
  bool Exists(uintptr_t Key);
  bool ForEach(const TBucketProc& Proc, intptr_t& UserData);
  void Resize(int32_t Capacity);

  int32_t Count() const { return FCount; }
  int32_t BucketCount() const { return static_cast<int32_t>(FBuckets.size()); }
  // log2 of the bucket count, kept with the buckets so that a hash picks its bucket without working it out
  int32_t BucketBits() const { return FBucketBits; }
  bool HasDefault() const { return FHasDefault; }
  void SetHasDefault(bool Value) { FHasDefault = Value; }
  // Bumped whenever an entry comes or goes; iterators compare it.
  uint64_t Stamp() const { return FStamp; }

  static int32_t RoundBucketCount(int32_t Demand);

  // Visits the items in walk order, Visit(key, value), without an iterator; Visit must not change the table.
  template <class F>
  void VisitItems(F Visit) const {
    for (const TBucket& b : FBuckets)
      for (int32_t i = 0; i < b.Count; ++i) Visit(b.Items[static_cast<size_t>(i)].Key, b.Items[static_cast<size_t>(i)].Value);
  }

 protected:
  // The item of Key in a bucket by identity, for descendants whose key hooks are final; nullptr when absent.
  TBucketItem* ItemIn(int32_t Bucket, uintptr_t Key) {
    TBucket& b = FBuckets[static_cast<size_t>(Bucket)];
    TBucketItem* item = b.Items.data();
    TBucketItem* const end = item + b.Count;
    // four at a time: long buckets are the rule below the rebuild limit
    for (; end - item >= 4; item += 4) {
      if (item[0].Key == Key) return item;
      if (item[1].Key == Key) return item + 1;
      if (item[2].Key == Key) return item + 2;
      if (item[3].Key == Key) return item + 3;
    }
    for (; item < end; ++item)
      if (item->Key == Key) return item;
    return nullptr;
  }
  int32_t IndexOf(int32_t Bucket, const TBucketItem* Item) const {
    return static_cast<int32_t>(Item - FBuckets[static_cast<size_t>(Bucket)].Items.data());
  }

  uintptr_t FDefaultValue = 0;

 private:
  friend class TBucketListIterator;
  // entries / buckets > 230.4, in integers
  bool NeedsRebuild() const {
    return BucketCount() < cMaxBuckets && int64_t{FCount} * 10 > int64_t{BucketCount()} * 2304;
  }
  void CheckRebuild() {
    if (NeedsRebuild()) Resize(-1);
  }
  // The walk-order links: the first item of the first non-empty bucket after / the last item of the last
  // one before bucket B (nullptr when there is none), found through the occupancy bits.
  TBucketItem* FirstItemAfter(int32_t B);
  TBucketItem* LastItemBefore(int32_t B);
  // Links bucket B's items to each other and to their neighbours after B's items moved or changed.
  void Relink(int32_t B);
  // Rebuilds occupancy bits and links of every bucket.
  void RelinkAll();

  int32_t FCount = 0;
  TBucketArray FBuckets;
  int32_t FBucketBits = 0;
  // One bit a bucket, set while it holds items: in FOccupiedWord up to 64 buckets (no allocation for the
  // many small tables), else in FOccupiedWords.
  uint64_t* Occupied() { return FOccupiedWords ? FOccupiedWords.get() : &FOccupiedWord; }
  size_t OccupiedCount() const { return (FBuckets.size() + 63) / 64; }
  uint64_t FOccupiedWord = 0;
  std::unique_ptr<uint64_t[]> FOccupiedWords;
  TBucketItem* FFirst = nullptr;  // the first item in walk order
  bool FClearing = false;
  bool FHasDefault = true;
  uint64_t FStamp = 0;
};

// ---- the iterator's steps, inline: a walk makes one call per item ----

inline TBucketListIterator::TBucketListIterator(TCustomPointerBucketList* List) : FList(List) { Reset(); }

inline void TBucketListIterator::Reset() {
  FCurrent = nullptr;
  FOver = false;
  FVisited = 0;
  FStamp = FList->Stamp();
}

inline void TBucketListIterator::CheckUnchanged() const {
  if (FStamp != FList->Stamp()) throw classlib::EListError("Hash table changed during iteration");
}

inline TBucketItem* TBucketListIterator::Current() const {
  if (!FCurrent) return nullptr;
  CheckUnchanged();
  return FCurrent;
}

inline bool TBucketListIterator::Next() {
  CheckUnchanged();
  TBucketItem* next;
  if (FCurrent) {
    next = FCurrent->Next;
    if (!next)
      next = FCurrent + 1;
    else if (next == FCurrent)
      next = nullptr;
  } else {
    next = FOver ? nullptr : FList->FFirst;
  }
  FCurrent = next;
  if (!next) {
    FOver = true;
    return false;
  }
  ++FVisited;
  return true;
}

inline bool TBucketListIterator::First() {
  Reset();
  return Next();
}

inline bool TBucketListIterator::MoveNext() {
  if (FStartOver) {
    FStartOver = false;
    return First();
  }
  return Next();
}

inline uintptr_t TBucketListIterator::GetKey() {
  TBucketItem* item = Current();
  return item ? item->Key : 0;
}

inline uintptr_t TBucketListIterator::GetData() {
  TBucketItem* item = Current();
  return item ? item->Value : 0;
}

}  // namespace design
