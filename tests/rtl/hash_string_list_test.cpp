#include "rtl/hash_string_list.h"

#include <gtest/gtest.h>

#include <string>

using namespace rtl;

// Expected buckets: the first four are the worked values given for the list; the others were computed
// separately with the bit-at-a-time shift-register form of the same CRC (shift left, XOR 0x1021 when the
// top bit falls out), which gives the same four worked values.
TEST(THashStringList, BucketNumbers) {
  struct Case {
    std::string Text;
    bool CaseSensitive;
    int Bucket;
  } cases[] = {
      {"abc", false, 648},
      {"ABC", false, 648},
      {"abc", true, 714},
      {"", false, 496},
      {"", true, 496},
      {"Foo", false, 200},
      {"OPT_Optimize", true, 427},
      {"opt_optimize", false, 493},
      {"OPT_OPTIMIZE", false, 493},
      {"\xE4", false, 916},  // only a-z are folded
      {std::string(256, 'a'), true, 765},  // the length byte is the low byte: 0
      {"Z", true, 385},
  };
  for (const auto& c : cases) {
    THashStringList list(c.CaseSensitive);
    EXPECT_EQ(list.BucketIndexOf(c.Text), c.Bucket) << c.Text.substr(0, 12) << " " << c.CaseSensitive;
  }
}

TEST(THashStringList, FirstObjectWinsAndLookupsFollowTheCase) {
  classlib::TObject a, b;
  THashStringList list(false);
  list.AddObject("Foo", &a);
  list.AddObject("FOO", &b);
  classlib::TObject* found = nullptr;
  EXPECT_TRUE(list.Find("foo", found));
  EXPECT_EQ(found, &a);
  EXPECT_TRUE(list.Exists("fOO"));
  EXPECT_FALSE(list.Exists("fo"));

  EXPECT_TRUE(list.FindObject("FOO", found, true));  // found and removed
  EXPECT_FALSE(list.Exists("Foo"));
  EXPECT_FALSE(list.FindObject("Foo", found, false));

  THashStringList exact(true);
  exact.AddObject("Foo", &a);
  exact.AddObject("FOO", &b);
  EXPECT_TRUE(exact.Find("FOO", found));
  EXPECT_EQ(found, &b);
  EXPECT_FALSE(exact.Exists("foo"));

  // Many names across the buckets, then Clear.
  for (int i = 0; i < 5000; ++i) exact.AddObject("OPT_" + std::to_string(i), nullptr);
  EXPECT_TRUE(exact.Exists("OPT_4321"));
  exact.Clear();
  EXPECT_FALSE(exact.Exists("OPT_4321"));
  EXPECT_FALSE(exact.Exists("Foo"));
}

namespace {
class TCountingHashList : public THashStringList {
 public:
  using THashStringList::THashStringList;
  int Made = 0;

 protected:
  std::unique_ptr<TFastStringList> CreateBucket() override {
    ++Made;
    return THashStringList::CreateBucket();
  }
};
}  // namespace

TEST(THashStringList, BucketsComeFromTheVirtualFactory) {
  TCountingHashList list(false);
  list.AddObject("abc", nullptr);
  list.AddObject("ABC", nullptr);  // same bucket
  list.AddObject("Foo", nullptr);
  EXPECT_EQ(list.Made, 2);
}

TEST(TFastStringList, FoldsOnlyAsciiLetters) {
  TFastStringList list;
  list.SetSorted(true);
  for (const char* s : {"b", "_", "A", "\xC4", "a"}) list.Add(s);
  // "a" equals "A" and is ignored; "_" (0x5F) sorts after the folded letters A-B (0x41, 0x42).
  EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"A", "b", "_", "\xC4"}));
  list.SetCaseSensitive(true);
  list.Add("a");
  EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"A", "_", "a", "b", "\xC4"}));
}
