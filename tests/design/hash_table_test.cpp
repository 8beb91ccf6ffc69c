#include "design/hash_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

namespace design {
namespace {

using classlib::EListError;

class TTable : public TCustomPointerBucketList {
 public:
  using TCustomPointerBucketList::TCustomPointerBucketList;
  using TCustomPointerBucketList::FDefaultValue;
  void ReleaseKey(uintptr_t Key) override { ReleasedKeys.push_back(Key); }
  void ReleaseValue(uintptr_t Value) override { ReleasedValues.push_back(Value); }
  std::vector<uintptr_t> ReleasedKeys, ReleasedValues;
};

TEST(PointerTable, CreateChoosesBucketCountForCapacity) {
  struct {
    int32_t Capacity, Buckets;
  } cases[] = {{0, 8}, {895, 8}, {896, 8}, {2000, 16}, {100000, 1024}};
  for (const auto& c : cases) {
    TTable t(c.Capacity);
    EXPECT_EQ(t.BucketCount(), c.Buckets) << c.Capacity;
  }
  EXPECT_EQ(TCustomPointerBucketList::RoundBucketCount(8), 8);
  EXPECT_EQ(TCustomPointerBucketList::RoundBucketCount(11), 8);
  EXPECT_EQ(TCustomPointerBucketList::RoundBucketCount(12), 16);
  EXPECT_EQ(TCustomPointerBucketList::RoundBucketCount(1000), 1024);
  EXPECT_EQ(TCustomPointerBucketList::RoundBucketCount(100000), 4096);
}

TEST(PointerTable, RebuildsWhenAverageBucketPassesLimit) {
  TTable t(0);
  // entry count at which the table must have grown: 8 x 230.4 = 1843.2, then 3686.4, 7372.8
  struct {
    int32_t Entries, Buckets;
  } steps[] = {{1843, 8}, {1844, 16}, {3686, 16}, {3687, 32}, {7372, 32}, {7373, 64}};
  uintptr_t next = 1;
  for (const auto& s : steps) {
    for (; t.Count() < s.Entries; ++next) ASSERT_TRUE(t.Add(next * 97, next));
    EXPECT_EQ(t.BucketCount(), s.Buckets) << s.Entries;
  }
  for (uintptr_t k = 1; k < next; ++k) {
    uintptr_t v = 0;
    ASSERT_TRUE(t.Find(k * 97, v)) << k;
    EXPECT_EQ(v, k);
  }
}

TEST(PointerTable, KeysShareBucketsByBitsAboveTheLowByte) {
  TTable t(2000);  // 16 buckets
  EXPECT_EQ(t.HashKey(0x00), 0);
  EXPECT_EQ(t.HashKey(0xFF), 0);
  EXPECT_EQ(t.HashKey(0x1000), t.HashKey(0x10FF));
  EXPECT_EQ(t.HashKey(0x1100), t.HashKey(0x1000) + 1);
}

TEST(PointerTable, WalksBucketByBucketInInsertionOrder) {
  TTable t(0);
  for (uintptr_t k : {0x300u, 0x100u, 0x101u, 0x200u, 0x102u}) t.Add(k, k + 1);
  t.Remove(0x101);
  std::vector<uintptr_t> keys;
  auto it = t.CreateIterator();
  while (it->MoveNext()) {
    keys.push_back(it->GetKey());
    EXPECT_EQ(it->GetData(), it->GetKey() + 1);
  }
  EXPECT_EQ(keys, (std::vector<uintptr_t>{0x100, 0x102, 0x200, 0x300}));
}

// One bucket grown past its first few items, thinned out, emptied and filled again: the walk keeps the
// insertion order of what is left and every value stays with its key.
TEST(PointerTable, BucketKeepsOrderThroughGrowthRemovalsAndReuse) {
  TTable t(0);
  for (uintptr_t k = 0x100; k <= 0x107; ++k) t.Add(k, k * 2);  // all in bucket 1
  for (uintptr_t k : {0x100u, 0x103u, 0x107u, 0x104u}) t.Remove(k);
  t.Add(0x1FF, 7);
  auto walk = [&t] {
    std::vector<std::pair<uintptr_t, uintptr_t>> items;
    auto it = t.CreateIterator();
    while (it->MoveNext()) items.emplace_back(it->GetKey(), it->GetData());
    return items;
  };
  using V = std::vector<std::pair<uintptr_t, uintptr_t>>;
  EXPECT_EQ(walk(), (V{{0x101, 0x202}, {0x102, 0x204}, {0x105, 0x20A}, {0x106, 0x20C}, {0x1FF, 7}}));
  for (uintptr_t k : {0x101u, 0x102u, 0x105u, 0x106u, 0x1FFu}) t.Remove(k);
  EXPECT_EQ(walk(), V{});
  t.Add(0x1AB, 1);
  t.Add(0x0AB, 2);
  EXPECT_EQ(walk(), (V{{0x0AB, 2}, {0x1AB, 1}}));
}

TEST(PointerTable, DefaultValueIsNeverStored) {
  TTable t(0);
  t.SetValue(5, 7);
  t.SetValue(5, 0);  // the default: removes
  EXPECT_FALSE(t.Exists(5));
  EXPECT_EQ(t.GetValue(5), 0u);
  EXPECT_EQ(t.ReleasedValues, std::vector<uintptr_t>{7});
  t.SetValue(6, 0);  // absent and default: nothing stored, both released
  EXPECT_EQ(t.Count(), 0);
  EXPECT_EQ(t.ReleasedValues, (std::vector<uintptr_t>{7, 0}));

  t.FDefaultValue = 9;
  uintptr_t v = 1;
  EXPECT_FALSE(t.TryGetValue(4, v));
  EXPECT_EQ(v, 9u);
  v = 1;
  EXPECT_FALSE(t.Find(4, v));
  EXPECT_EQ(v, 1u);
}

TEST(PointerTable, WithoutDefaultMissingKeyRaisesAndDefaultsAreStored) {
  TTable t(0);
  t.SetHasDefault(false);
  try {
    t.GetValue(3);
    FAIL() << "no exception";
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "GetValue for missing Key");
  }
  t.SetValue(3, 0);
  EXPECT_TRUE(t.Exists(3));
  EXPECT_EQ(t.GetValue(3), 0u);
}

TEST(PointerTable, AddSetRemoveAndTheirReleases) {
  TTable t(0);
  EXPECT_TRUE(t.Add(0x4000, 1));
  EXPECT_FALSE(t.Add(0x4000, 2));
  EXPECT_EQ(t.GetValue(0x4000), 1u);
  t.ReleasedKeys.clear();
  t.SetValue(0x4000, 3);  // replace: old value released, then the key
  EXPECT_EQ(t.GetValue(0x4000), 3u);
  EXPECT_EQ(t.ReleasedValues, std::vector<uintptr_t>{1});
  EXPECT_EQ(t.ReleasedKeys, (std::vector<uintptr_t>{0x4000, 0x4000}));  // SetValue, GetValue
  EXPECT_EQ(t.Remove(0x5000), 0u);
  EXPECT_EQ(t.Count(), 1);
  EXPECT_EQ(t.Remove(0x4000), 3u);
  EXPECT_EQ(t.Count(), 0);
  t.Add(1, 1);
  t.Add(2, 2);
  t.Clear();
  EXPECT_EQ(t.Count(), 0);
  EXPECT_FALSE(t.Exists(1));
  EXPECT_EQ(t.BucketCount(), 8);
}

TEST(PointerTable, ForEachWritesBackAndStops) {
  TTable t(0);
  for (uintptr_t k = 1; k <= 3; ++k) t.Add(k << 8, k);
  intptr_t visits = 0;
  EXPECT_TRUE(t.ForEach([](intptr_t& n, uintptr_t, uintptr_t& v, bool&) { ++n, v *= 10; }, visits));
  EXPECT_EQ(visits, 3);
  EXPECT_EQ(t.GetValue(2 << 8), 20u);
  visits = 0;
  EXPECT_FALSE(t.ForEach([](intptr_t& n, uintptr_t, uintptr_t&, bool& go) { ++n, go = false; }, visits));
  EXPECT_EQ(visits, 1);
}

TEST(PointerTable, IteratorOverEmptyTableAndAfterTheEnd) {
  TTable t(0);
  auto it = t.CreateIterator();
  EXPECT_FALSE(it->MoveNext());
  EXPECT_EQ(it->GetKey(), 0u);
  EXPECT_EQ(it->GetData(), 0u);
  EXPECT_THROW(it->SetData(1), EEOFException);
  t.Add(1, 1);
  it->Restart();  // starts over and finds the new entry
  EXPECT_EQ(it->GetKey(), 1u);
  EXPECT_FALSE(it->MoveNext());
  EXPECT_FALSE(it->MoveNext());
}

TEST(PointerTable, WalkOverChangedTableEndsWithListError) {
  TTable t(0);
  for (uintptr_t k = 1; k <= 4; ++k) t.Add(k, k);
  auto it = t.CreateIterator();
  ASSERT_TRUE(it->MoveNext());
  t.Remove(it->GetKey());
  EXPECT_THROW(it->GetKey(), EListError);
  EXPECT_THROW(it->MoveNext(), EListError);

  // a value replaced in place changes no position
  auto again = t.CreateIterator();
  ASSERT_TRUE(again->MoveNext());
  t.SetValue(again->GetKey(), 99);
  EXPECT_EQ(again->GetData(), 99u);
  EXPECT_TRUE(again->MoveNext());
}

using TItems = std::vector<std::pair<uintptr_t, uintptr_t>>;

TItems Walk(TCustomPointerBucketList& t) {
  TItems items;
  auto it = t.CreateIterator();
  while (it->MoveNext()) items.emplace_back(it->GetKey(), it->GetData());
  EXPECT_EQ(it->Visited(), static_cast<int32_t>(items.size()));
  EXPECT_FALSE(it->MoveNext());  // stays over
  return items;
}

// The walk order by the rules alone: per bucket ((key >> 8) and (buckets - 1)) the items in the order they
// came; a removal closes the gap.
struct TWalkModel {
  std::vector<TItems> Buckets;
  explicit TWalkModel(int32_t BucketCount) : Buckets(static_cast<size_t>(BucketCount)) {}
  TItems& BucketOf(uintptr_t Key) { return Buckets[(static_cast<uint32_t>(Key) >> 8) & (Buckets.size() - 1)]; }
  TItems::iterator Find(uintptr_t Key) {
    TItems& b = BucketOf(Key);
    return std::find_if(b.begin(), b.end(), [Key](const auto& item) { return item.first == Key; });
  }
  TItems Order() const {
    TItems all;
    for (const TItems& b : Buckets) all.insert(all.end(), b.begin(), b.end());
    return all;
  }
};

// Random adds, replacements and removals (by value 0, the default, too) over buckets that fill, grow past
// their first items, empty and fill again; after each step the walk follows the bucket rules. The wide
// table spreads its keys over buckets far apart (0, 63, 64, 1023 ...), the narrow one piles them up.
TEST(PointerTable, WalkFollowsBucketOrderThroughRandomChanges) {
  struct {
    int32_t Capacity, Buckets;
    std::vector<uint32_t> UsedBuckets;
  } tables[] = {{0, 8, {0, 1, 2, 3, 4, 5, 6, 7}}, {100000, 1024, {0, 1, 62, 63, 64, 65, 127, 128, 500, 960, 1022, 1023}}};
  for (const auto& c : tables) {
    TTable t(c.Capacity);
    ASSERT_EQ(t.BucketCount(), c.Buckets);
    TWalkModel model(c.Buckets);
    std::mt19937 random(27);
    for (int step = 0; step < 3000; ++step) {
      const uint32_t bucket = c.UsedBuckets[random() % c.UsedBuckets.size()];
      const uintptr_t key = (uintptr_t{bucket} << 8) | (random() % 24);  // up to 24 keys a bucket
      const uintptr_t value = random() % 4;                              // 0 removes
      auto found = model.Find(key);
      switch (random() % 3) {
        case 0:
          EXPECT_EQ(t.Add(key, value), found == model.BucketOf(key).end());
          if (found == model.BucketOf(key).end()) model.BucketOf(key).emplace_back(key, value);
          break;
        case 1:
          t.SetValue(key, value);
          if (found != model.BucketOf(key).end() && value != 0) found->second = value;
          else if (found != model.BucketOf(key).end()) model.BucketOf(key).erase(found);
          else if (value != 0) model.BucketOf(key).emplace_back(key, value);
          break;
        default:
          t.Remove(key);
          if (found != model.BucketOf(key).end()) model.BucketOf(key).erase(found);
      }
      ASSERT_EQ(Walk(t), model.Order()) << "table of " << c.Buckets << " buckets, step " << step;
      if (step == 2000) {
        t.Clear();
        model = TWalkModel(c.Buckets);
        ASSERT_EQ(Walk(t), TItems{});
      }
    }
  }
}

// The rebuild at the 1,844th entry puts the items into 16 buckets, each in the order the old walk met them.
TEST(PointerTable, WalkAfterRebuildFollowsTheNewBuckets) {
  TTable t(0);
  TWalkModel before(8);
  for (uintptr_t k = 1; k <= 1843; ++k) {
    t.Add(k * 97, k);
    before.BucketOf(k * 97).emplace_back(k * 97, k);
  }
  before.BucketOf(1844 * 97).emplace_back(1844 * 97, 1844);
  t.Add(1844 * 97, 1844);
  ASSERT_EQ(t.BucketCount(), 16);
  TWalkModel after(16);
  for (const auto& item : before.Order()) after.BucketOf(item.first).push_back(item);
  EXPECT_EQ(Walk(t), after.Order());
}

// A key release that fails halfway through Clear: buckets 0 and 1 are gone, bucket 2 (where it failed)
// and bucket 3 keep their items, and the walk shows exactly those.
TEST(PointerTable, WalkAfterFailedClearShowsWhatIsLeft) {
  struct TFailingTable : TCustomPointerBucketList {
    using TCustomPointerBucketList::TCustomPointerBucketList;
    void ReleaseKey(uintptr_t Key) override {
      if (Key == FailOn) throw std::runtime_error("release failed");
    }
    uintptr_t FailOn = 0;
  } t(0);
  for (uintptr_t k : {0x000u, 0x001u, 0x100u, 0x200u, 0x201u, 0x202u, 0x300u}) t.Add(k, k + 1);
  t.FailOn = 0x201;  // deleted from the last item: 0x202 first, then 0x201 fails
  EXPECT_THROW(t.Clear(), std::runtime_error);
  EXPECT_EQ(Walk(t), (TItems{{0x200, 0x201}, {0x201, 0x202}, {0x202, 0x203}, {0x300, 0x301}}));
  t.FailOn = 0;
  t.Add(0x101, 5);
  EXPECT_EQ(Walk(t), (TItems{{0x101, 5}, {0x200, 0x201}, {0x201, 0x202}, {0x202, 0x203}, {0x300, 0x301}}));
}

}  // namespace
}  // namespace design
