/*
 * Stores key and value words in buckets and keeps all items chained in walk order. Lookups go
 * through FindItem, which picks the bucket and scans it; insertions and removals end in AddItem
 * and DeleteItem, which maintain the count, the occupancy bits, the links and the stamp that
 * iterators check. Links are raw pointers into the buckets' item storage, so whatever moves items
 * must relink them. Growth rebuilds the whole table, after which earlier bucket numbers, indexes
 * and item pointers no longer hold.
 */
#include "design/hash_table.h"

#include <algorithm>
#include <bit>

namespace design {

using classlib::EListError;

QL_DEFINE_CLASS(EEOFException, classlib::Exception)

// ---------------------------------------------------------------- iterator

void THashTableIterator::Restart() {
  // MoveNext lands on the first item at once and takes the table's current stamp, so a walk can
  // begin again after a change. A loop that calls MoveNext before reading would then start at the
  // second item.
  FStartOver = true;
  MoveNext();
}

// Overwriting a value leaves the stamp alone, so the walk can go on.
void TBucketListIterator::SetData(uintptr_t Value) {
  TBucketItem* item = Current();
  if (!item) throw EEOFException("");
  item->Value = Value;
}

}  // namespace design

namespace design {

// ---------------------------------------------------------------- table

TCustomPointerBucketList::TCustomPointerBucketList(int32_t Capacity) { Resize(Capacity); }

// Clearing here could only reach this class's own release hooks, which do nothing (a descendant's are gone
// by now): a descendant whose keys or values need releasing clears the table in its own destructor.
TCustomPointerBucketList::~TCustomPointerBucketList() = default;

int32_t TCustomPointerBucketList::RoundBucketCount(int32_t Demand) {
  if (Demand < 1) Demand = 1;
  int32_t p = 1;
  while (p <= Demand / 2) p *= 2;  // 2^floor(log2 Demand)
  // Rounds up once the lower power falls under 70% of the demand: 11 gives 8 (0.73), while 12
  // gives 16 (0.67).
  if (static_cast<double>(p) / Demand < 0.7) p *= 2;
  return std::min(p, cMaxBuckets);
}

void TCustomPointerBucketList::Resize(int32_t Capacity) {
  // A Capacity of -1 sizes the table by its present count. With 8 buckets the rebuild starts at
  // 1844 items: 1844 / 128 + 1 = 15, which rounds to 16 buckets.
  const int32_t a = std::max(Capacity, FCount);
  int32_t demand = a >= 896 ? a / 128 + 1 : 8;
  demand = std::min(demand, cMaxBuckets);
  const int32_t n = RoundBucketCount(demand);
  // The table never shrinks.
  if (BucketCount() >= n) return;
  TBucketArray old = std::move(FBuckets);
  const int32_t before = FCount;
  FBuckets = TBucketArray(static_cast<size_t>(n));
  FBucketBits = std::countr_zero(static_cast<uint32_t>(n));
  FOccupiedWord = 0;
  FOccupiedWords.reset(n > 64 ? new uint64_t[static_cast<size_t>(n) / 64]() : nullptr);
  FFirst = nullptr;
  // AddItem counts every item again during the refill, and the assertion below compares the
  // totals.
  FCount = 0;
  ++FStamp;
  for (TBucket& b : old)
    for (int32_t i = 0; i < b.Count; ++i) {
      const TBucketItem& item = b.Items[static_cast<size_t>(i)];
      AddItem(BucketFor(item.Key), item.Key, item.Value);
    }
  QL_ASSERT(FCount == before, "");
}


int32_t TCustomPointerBucketList::HashKey(uintptr_t Key) {
  // The low 8 bits are dropped, so neighbouring keys share a bucket: with 8 buckets, 0x1200 to
  // 0x12FF all give 0x12 & 7 = 2. The mask relies on a power-of-two bucket count.
  return static_cast<int32_t>((static_cast<uint32_t>(Key) >> 8) & static_cast<uint32_t>(BucketCount() - 1));
}

int32_t TCustomPointerBucketList::BucketFor(uintptr_t Key) {
  const int32_t b = HashKey(Key);
  // HashKey can be overridden, so its result is checked before it indexes the buckets.
  QL_ASSERT(b >= 0 && b < BucketCount(), "");
  return b;
}

uintptr_t TCustomPointerBucketList::DefaultValue(uintptr_t) { return FDefaultValue; }

bool TCustomPointerBucketList::FindItem(uintptr_t Key, int32_t& Bucket, int32_t& Index) {
  // Bucket is set on a miss too, which lets Add and SetValue insert without hashing again.
  Bucket = BucketFor(Key);
  const TBucket& b = FBuckets[static_cast<size_t>(Bucket)];
  for (int32_t i = 0; i < b.Count; ++i)
    if (KeysEqual(b.Items[static_cast<size_t>(i)].Key, Key)) {
      Index = i;
      return true;
    }
  Index = -1;
  return false;
}

// Does not look for duplicates; callers must have searched for the key first.
uintptr_t TCustomPointerBucketList::AddItem(int32_t Bucket, uintptr_t Key, uintptr_t Value) {
  TBucket& b = FBuckets[static_cast<size_t>(Bucket)];
  const size_t len = b.Items.size();
  const bool grows = static_cast<size_t>(b.Count) >= len;  // the items may move
  // Lengths run 2, 6, 10, 26, 42, 58, 74, 92, then keep growing by a quarter.
  if (grows) b.Items.resize(len == 0 ? 2 : len + (len > 64 ? len / 4 : len > 8 ? 16 : 4));
  TBucketItem& item = b.Items[static_cast<size_t>(b.Count)];
  item = {Key, Value};
  ++b.Count;
  if (b.Count == 1) Occupied()[static_cast<size_t>(Bucket) >> 6] |= uint64_t{1} << (Bucket & 63);
  // Moved storage or a newly filled bucket changes what the preceding bucket must point to.
  // Otherwise the new item just takes over the old last item's link, and a link to itself, the end
  // mark, becomes one to the new item.
  if (grows || b.Count == 1) {
    Relink(Bucket);
  } else {
    TBucketItem& last = (&item)[-1];
    item.Next = last.Next == &last ? &item : last.Next;
    last.Next = nullptr;
  }
  ++FCount;
  ++FStamp;
  CheckRebuild();
  return Value;
}

uintptr_t TCustomPointerBucketList::DeleteItem(int32_t Bucket, int32_t Index) {
  TBucket& b = FBuckets[static_cast<size_t>(Bucket)];
  // Copied because erasing overwrites the slot, while the value is still to be returned.
  const TBucketItem item = b.Items[static_cast<size_t>(Index)];
  ReleaseKey(item.Key);
  // During Clear the items stay in place, and Clear empties and relinks the buckets itself.
  if (!FClearing) {
    --b.Count;
    b.Items.EraseAt(static_cast<size_t>(Index));
    if (b.Count == 0) {
      b.Items.clear();
      Occupied()[static_cast<size_t>(Bucket) >> 6] &= ~(uint64_t{1} << (Bucket & 63));
    }
    Relink(Bucket);
  }
  --FCount;
  ++FStamp;
  CheckRebuild();
  return item.Value;
}

uintptr_t TCustomPointerBucketList::GetValue(uintptr_t Key) {
  int32_t bucket, index;
  const bool found = FindItem(Key, bucket, index);
  const uintptr_t value = found ? FBuckets[static_cast<size_t>(bucket)].Items[static_cast<size_t>(index)].Value
                                : FHasDefault ? DefaultValue(Key) : 0;
  // The key is released only after DefaultValue has used it, and before the exception, so a failed
  // lookup releases it too.
  ReleaseKey(Key);
  if (!found && !FHasDefault) throw EListError("GetValue for missing Key");
  return value;
}

bool TCustomPointerBucketList::TryGetValue(uintptr_t Key, uintptr_t& Value) {
  int32_t bucket, index;
  const bool found = FindItem(Key, bucket, index);
  // Unlike Find, which leaves Value untouched on a miss, this fills in the default, whatever
  // FHasDefault says.
  Value = found ? FBuckets[static_cast<size_t>(bucket)].Items[static_cast<size_t>(index)].Value : DefaultValue(Key);
  ReleaseKey(Key);
  return found;
}

bool TCustomPointerBucketList::Find(uintptr_t Key, uintptr_t& Value) {
  int32_t bucket, index;
  const bool found = FindItem(Key, bucket, index);
  if (found) Value = FBuckets[static_cast<size_t>(bucket)].Items[static_cast<size_t>(index)].Value;
  ReleaseKey(Key);
  return found;
}

bool TCustomPointerBucketList::Exists(uintptr_t Key) {
  int32_t bucket, index;
  const bool found = FindItem(Key, bucket, index);
  ReleaseKey(Key);
  return found;
}

bool TCustomPointerBucketList::Add(uintptr_t Key, uintptr_t Value) {
  int32_t bucket, index;
  if (FindItem(Key, bucket, index)) return false;
  AddItem(bucket, Key, Value);
  return true;
}

// The removed value is handed back unreleased. A missing key gives 0, the same answer as a stored
// 0.
uintptr_t TCustomPointerBucketList::Remove(uintptr_t Key) {
  int32_t bucket, index;
  if (!FindItem(Key, bucket, index)) {
    ReleaseKey(Key);
    return 0;
  }
  // DeleteItem releases the stored key; the caller's key is released as after every lookup
  const uintptr_t value = DeleteItem(bucket, index);
  ReleaseKey(Key);
  return value;
}

void TCustomPointerBucketList::SetValue(uintptr_t Key, uintptr_t Value) {
  // Default values are represented by absence: with a default of 0, setting 5 stores an entry and
  // setting 0 afterwards removes it.
  const bool omit = OmitDefaults() && FHasDefault && Value == DefaultValue(Key);
  int32_t bucket, index;
  if (FindItem(Key, bucket, index)) {
    if (omit) {
      ReleaseValue(Remove(Key));
      return;
    }
    TBucketItem& item = FBuckets[static_cast<size_t>(bucket)].Items[static_cast<size_t>(index)];
    ReleaseValue(item.Value);
    item.Value = Value;
    ReleaseKey(Key);
    return;
  }
  if (omit) {
    ReleaseKey(Key);
    ReleaseValue(Value);
    return;
  }
  // The table now holds Key, so it is not released here.
  AddItem(bucket, Key, Value);
}

void TCustomPointerBucketList::Clear() {
  FClearing = true;
  try {
    for (TBucket& b : FBuckets) {
      // DeleteItem is virtual and wants a bucket number, taken here from the bucket's position in
      // the array.
      for (int32_t i = b.Count - 1; i >= 0; --i) DeleteItem(static_cast<int32_t>(&b - FBuckets.data()), i);
      b.Items.clear();
      b.Count = 0;
    }
  } catch (...) {
    FClearing = false;
    RelinkAll();  // the buckets emptied so far are gone from the walk
    throw;
  }
  FClearing = false;
  RelinkAll();
}

TBucketItem* TCustomPointerBucketList::FirstItemAfter(int32_t B) {
  const auto from = static_cast<size_t>(B) + 1;
  const uint64_t* occupied = Occupied();
  const size_t words = OccupiedCount();
  size_t w = from >> 6;
  if (w >= words) return nullptr;
  // Masks off buckets up to B: for B = 5 the search starts at bit 6.
  uint64_t bits = occupied[w] & (~uint64_t{0} << (from & 63));
  while (!bits) {
    if (++w == words) return nullptr;
    bits = occupied[w];
  }
  return FBuckets[w * 64 + static_cast<size_t>(std::countr_zero(bits))].Items.data();
}

TBucketItem* TCustomPointerBucketList::LastItemBefore(int32_t B) {
  if (B == 0) return nullptr;
  const auto to = static_cast<size_t>(B) - 1;
  const uint64_t* occupied = Occupied();
  size_t w = to >> 6;
  // Keeps only the buckets below B: for B = 6 the shift is 58, leaving bits 0 to 5.
  uint64_t bits = occupied[w] & (~uint64_t{0} >> (63 - (to & 63)));
  while (!bits) {
    if (w == 0) return nullptr;
    bits = occupied[--w];
  }
  TBucket& b = FBuckets[w * 64 + 63 - static_cast<size_t>(std::countl_zero(bits))];
  return &b.Items[static_cast<size_t>(b.Count - 1)];
}

// Links a bucket's items in order and its last one to After (to itself when After is nullptr); answers the
// bucket's first item, or After when the bucket is empty.
static TBucketItem* LinkBucket(TBucket& B, TBucketItem* After) {
  if (B.Count == 0) return After;
  TBucketItem* items = B.Items.data();
  for (int32_t i = 0; i + 1 < B.Count; ++i) items[i].Next = nullptr;
  TBucketItem& last = items[B.Count - 1];
  last.Next = After ? After : &last;
  return items;
}

// B's occupancy bit must be current before this call. The preceding bucket's last item is pointed
// at B's first item, or past B when it is empty; with nothing following, it points to itself.
// Without a preceding bucket, the walk's start changes instead.
void TCustomPointerBucketList::Relink(int32_t B) {
  TBucketItem* first = LinkBucket(FBuckets[static_cast<size_t>(B)], FirstItemAfter(B));
  if (TBucketItem* last = LastItemBefore(B))
    last->Next = first ? first : last;
  else
    FFirst = first;
}

void TCustomPointerBucketList::RelinkAll() {
  uint64_t* occupied = Occupied();
  std::fill(occupied, occupied + OccupiedCount(), 0);
  TBucketItem* next = nullptr;
  // Going backwards, the first item of the next non-empty bucket is already known, so one pass
  // links everything.
  for (int32_t bucket = BucketCount() - 1; bucket >= 0; --bucket) {
    TBucket& b = FBuckets[static_cast<size_t>(bucket)];
    if (b.Count > 0) occupied[static_cast<size_t>(bucket) >> 6] |= uint64_t{1} << (bucket & 63);
    next = LinkBucket(b, next);
  }
  FFirst = next;
}

std::unique_ptr<TBucketListIterator> TCustomPointerBucketList::CreateIterator() {
  return std::make_unique<TBucketListIterator>(this);
}

bool TCustomPointerBucketList::ForEach(const TBucketProc& Proc, intptr_t& UserData) {
  std::unique_ptr<TBucketListIterator> it = CreateIterator();
  bool result = true;
  while (result && it->MoveNext()) {
    uintptr_t value = it->GetData();
    Proc(UserData, it->GetKey(), value, result);
    // The value is written back even when Proc stops the walk. If Proc added or removed an entry,
    // this raises EListError.
    it->SetData(value);
  }
  return result;
}

}  // namespace design
