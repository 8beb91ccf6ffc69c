#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/exception.h"
#include "classlib/stream.h"
#include "classlib/string_list.h"
#include "classlib/sysutils.h"

using namespace classlib;

namespace {

TEST(TStringList, SortedListKeepsOrderAndFindsCaseIgnored) {
  TStringList list;
  list.SetSorted(true);
  for (const char* s : {"pear", "Apple", "fig", "apple"}) list.Add(s);
  // dupIgnore: "apple" equals "Apple" with case ignored and is not added.
  EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"Apple", "fig", "pear"}));
  int index;
  EXPECT_TRUE(list.Find("FIG", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(list.Find("grape", index));
  EXPECT_EQ(index, 2);
  EXPECT_EQ(list.IndexOf("PEAR"), 2);
  EXPECT_THROW(list.Insert(0, "x"), EStringListError);
}

// Find answers whether the text is there and the place of its first item with case ignored, or where it would go:
// at either end, between items, among equal items, in an empty list.
TEST(TStringList, FindGivesTheFirstEqualItemOrTheInsertionPlace) {
  TStringList list;
  list.SetSorted(true);
  list.SetDuplicates(dupAccept);
  int index = -1;
  EXPECT_FALSE(list.Find("a", index));
  EXPECT_EQ(index, 0);
  for (const char* s : {"d", "B", "b", "f", "b", "h"}) list.Add(s);
  const struct {
    const char* Text;
    bool Found;
    int Index;
  } cases[] = {{"a", false, 0}, {"b", true, 0}, {"B", true, 0}, {"c", false, 3}, {"D", true, 3},
               {"e", false, 4}, {"h", true, 5}, {"hh", false, 6}, {"", false, 0}, {"z", false, 6}};
  for (const auto& c : cases) {
    EXPECT_EQ(list.Find(c.Text, index), c.Found) << c.Text;
    EXPECT_EQ(index, c.Index) << c.Text;
  }
}

// Sorting and Find order texts as CompareText does: a to z folded and nothing else (the neighbours of the letters,
// bytes from 0x80), NULs as bytes, a shorter text before a longer one it begins; keys around the eight-byte
// steps of the comparison and longer than 64 bytes.
TEST(TStringList, SortAndFindFoldOnlyAToZ) {
  using namespace std::string_literals;
  const std::string longItem = "abcdefghi" + std::string(60, 'x');
  const std::vector<std::string> sorted = {
      ""s, "\0z"s, "@", "abcdefgh", "ABCDEFGH\0"s, "abcdefgh@", "ABCDEFGHI", longItem,
      "Zebra", "[", "_x", "`", "{", "\xC1", "\xE1" "bc"};
  TStringList list;
  for (size_t i : {9, 3, 14, 0, 7, 12, 5, 1, 11, 8, 2, 13, 6, 10, 4}) list.Add(sorted[i]);
  list.SetSorted(true);
  ASSERT_EQ(list.ToVector(), sorted);
  const struct {
    std::string Key;
    bool Found;
    int Index;
  } cases[] = {
      {""s, true, 0},
      {"\0"s, false, 1},
      {"\0Z"s, true, 1},
      {"?", false, 2},
      {"@", true, 2},
      {"`", true, 11},
      {"ABCDEFGH", true, 3},
      {"abcdefgh\0"s, true, 4},
      {"ABCDEFGH\x01", false, 5},
      {"abcdefgHI", true, 6},
      {"ABCDEFGHI" + std::string(60, 'X'), true, 7},
      {"abcdefghi" + std::string(59, 'x'), false, 7},
      {"abcdefghi" + std::string(61, 'x'), false, 8},
      {"ZEBRA", true, 8},
      {"zebr", false, 8},
      {"zebraa", false, 9},
      {"^", false, 10},
      {"|", false, 13},
      {"\xC1", true, 13},
      {"\xE1", false, 14},
      {"\xE1" "BC", true, 14},
      {"\xC1" "bc", false, 14},
      {"\xE1" "bcd", false, 15},
  };
  int index = -1;
  for (const auto& c : cases) {
    EXPECT_EQ(list.Find(c.Key, index), c.Found) << c.Key;
    EXPECT_EQ(index, c.Index) << c.Key;
    EXPECT_EQ(list.IndexOf(c.Key), c.Found ? c.Index : -1) << c.Key;
  }
}

TEST(TStringList, DuplicatesPolicy) {
  TStringList accept;
  accept.SetSorted(true);
  accept.SetDuplicates(dupAccept);
  accept.Add("b");
  accept.Add("a");
  accept.Add("b");
  EXPECT_EQ(accept.ToVector(), (std::vector<std::string>{"a", "b", "b"}));

  TStringList refuse;
  refuse.SetSorted(true);
  refuse.SetDuplicates(dupError);
  refuse.Add("x");
  try {
    refuse.Add("X");
    FAIL() << "duplicate accepted";
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), "String list does not allow duplicates");
  }

  TStringList sensitive;
  sensitive.SetCaseSensitive(true);
  sensitive.SetSorted(true);
  sensitive.Add("a");
  sensitive.Add("A");
  EXPECT_EQ(sensitive.Count(), 2);
}

TEST(TStringList, IgnoredDuplicateKeepsItsFirstObject) {
  TObject a, b;
  TStringList list;
  list.SetSorted(true);
  EXPECT_EQ(list.AddObject("Foo", &a), 0);
  EXPECT_EQ(list.AddObject("FOO", &b), 0);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Objects(0), &a);
  TStringList unsorted;
  unsorted.AddObject("x", &a);
  unsorted.AddObject("x", &b);
  EXPECT_EQ(unsorted.Objects(1), &b);
}

// Every item keeps its object, whatever moves the items: insertions at the front, in the middle and at the end of
// a long sorted list, deletions, the sort of an unsorted list, exchanges.
TEST(TStringList, ItemsKeepTheirObjectsWhenOthersMove) {
  std::vector<TObject> objects(300);
  auto name = [](int i) { return "item" + std::to_string(1000 + i); };  // one length: sorted by number
  TStringList sorted;
  sorted.SetSorted(true);
  for (int i = 0; i < 300; ++i) {
    const int k = (i * 7) % 300;  // 0, 7, 14, ... then 1, 8, ...: every place gets insertions
    sorted.AddObject(name(k), &objects[static_cast<size_t>(k)]);
  }
  ASSERT_EQ(sorted.Count(), 300);
  EXPECT_EQ(sorted.AddObject(name(42), &objects[0]), 42);  // there already: ignored
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(sorted[i], name(i));
    EXPECT_EQ(sorted.Objects(i), &objects[static_cast<size_t>(i)]);
  }
  sorted.Delete(150);
  sorted.Delete(0);
  sorted.Delete(297);
  ASSERT_EQ(sorted.Count(), 297);
  EXPECT_EQ(sorted[0], name(1));
  EXPECT_EQ(sorted.Objects(148), &objects[149]);
  EXPECT_EQ(sorted.Objects(149), &objects[151]);
  EXPECT_EQ(sorted[296], name(298));
  EXPECT_EQ(sorted.IndexOf(name(150)), -1);
  EXPECT_EQ(sorted.IndexOf(name(151)), 149);

  TStringList list;
  for (int i = 299; i >= 0; --i) list.AddObject(name(i), &objects[static_cast<size_t>(i)]);
  list.Exchange(0, 299);  // item1000 first, item1299 last
  EXPECT_EQ(list[0], name(0));
  EXPECT_EQ(list.Objects(299), &objects[299]);
  list.Sort();
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(list[i], name(i));
    EXPECT_EQ(list.Objects(i), &objects[static_cast<size_t>(i)]);
  }
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(TStringList, NamesAndValues) {
  TStringList list;
  list.SetText("Key=1\nother=two=2\nnovalue\n=empty\n");
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Values("key"), "1");               // names compare with case ignored
  EXPECT_EQ(list.Values("OTHER"), "two=2");         // the first '=' separates
  EXPECT_EQ(list.Names(2), "");
  EXPECT_EQ(list.Names(3), "");
  EXPECT_EQ(list.Values(""), "empty");
  list.SetValue("Key", "9");
  EXPECT_EQ(list[0], "Key=9");
  list.SetValue("new", "n");
  EXPECT_EQ(list[4], "new=n");
  list.SetValue("key", "");  // empty value removes the item
  EXPECT_EQ(list.IndexOfName("key"), -1);
  EXPECT_EQ(list.Count(), 4);
}

// IndexOf of an unsorted list and the name lookups find the first item that is equal as the list compares: case
// ignored (a to z only) or not, NULs and bytes from 0x80 as bytes, a name ending at the item's first separator,
// also where the separator is a letter; a derived list that compares otherwise is asked.
TEST(TStringList, IndexOfAndNamesFindTheFirstEqualItem) {
  using namespace std::string_literals;
  TStringList list;
  for (const std::string& s : {"Key:1"s, "key2:2"s, "ke:y:3"s, "novalue"s, ":empty"s, "KEY:4"s, "a\0b:5"s,
                               "\xE1:6"s, "stra\xC3\x9F" "e"s, "Key:1"s})
    list.Add(s);
  list.SetNameValueSeparator(':');
  const struct {
    std::string Text;
    int Index, Name;  // IndexOf, IndexOfName
  } cases[] = {
      {"key:1", 0, -1},         {"KEY:4", 5, -1},    {"key", -1, 0},     {"KEY2", -1, 1},
      {"ke", -1, 2},            {"ke:y", -1, -1},    {"ke:y:3", 2, -1},  {"novalue", 3, -1},
      {"", -1, 4},              {":EMPTY", 4, -1},   {"A\0B"s, -1, 6},   {"a\0b:5"s, 6, -1},
      {"a", -1, -1},            {"\xC1", -1, -1},    {"\xE1", -1, 7},    {"STRA\xC3\x9F" "E", 8, -1},
      {"strasse", -1, -1},      {"Key:", -1, -1},    {"Key:10", -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(list.IndexOf(c.Text), c.Index) << c.Text;
    EXPECT_EQ(list.IndexOfName(c.Text), c.Name) << c.Text;
  }
  EXPECT_EQ(list.Values("KEY"), "1");
  EXPECT_EQ(list.Values("a\0B"s), "5");
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("key:1"), -1);
  EXPECT_EQ(list.IndexOf("Key:1"), 0);
  EXPECT_EQ(list.IndexOfName("KEY"), 5);
  EXPECT_EQ(list.IndexOfName("Ke"), -1);
  EXPECT_EQ(list.Values("key2"), "2");

  // a separator that is a letter: only that byte separates, its capital does not
  TStringList letters;
  letters.SetNameValueSeparator('x');
  for (const char* s : {"aXbxc", "AXBxd", "ax"}) letters.Add(s);
  EXPECT_EQ(letters.IndexOfName("axb"), 0);
  EXPECT_EQ(letters.IndexOfName("a"), 2);
  EXPECT_EQ(letters.IndexOfName("aXbxc"), -1);
  EXPECT_EQ(letters.Values("AxB"), "c");

  // a derived list that finds texts of one first letter equal
  struct TFirstLetterList : TStringList {
    int CompareStrings(std::string_view a, std::string_view b) const override {
      return CompareText(a.substr(0, 1), b.substr(0, 1));
    }
  } first;
  for (const char* s : {"pear=1", "apple=2", "avocado=3"}) first.Add(s);
  EXPECT_EQ(first.IndexOf("ALMOND"), 1);
  EXPECT_EQ(first.IndexOfName("Apricot"), 1);
  EXPECT_EQ(first.IndexOf("kiwi"), -1);
}

TEST(TStringList, TextSplitsAtEveryLineEnd) {
  TStringList list;
  list.SetText("a\r\nb\rc\nd");
  EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(list.Text(), "a\nb\nc\nd\n");
  list.SetText("x\n\ny\n");
  EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"x", "", "y"}));
}

TEST(TStringList, IndexErrorsAndChangeEvents) {
  TStringList list;
  int changes = 0;
  list.OnChange = [&](TStringList*) { ++changes; };
  list.Add("a");
  list.BeginUpdate();
  list.Add("b");
  list.Add("c");
  EXPECT_EQ(changes, 1);
  list.EndUpdate();
  EXPECT_EQ(changes, 2);  // one notification when the update counter returns to 0
  try {
    list.Get(3);
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (3)");
  }
  list.Move(0, 2);
  EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"b", "c", "a"}));
}

TEST(TStringList, OwnsObjectsFreesThem) {
  int destroyed = 0;
  {
    TStringList list(true);
    auto* o = new TObject;
    o->AddDestroyNotification([&](TObject*) { ++destroyed; });
    list.AddObject("x", o);
    list.AddObject("y", new TObject);
    list.Delete(0);
    EXPECT_EQ(destroyed, 1);
  }
}

TEST(Streams, MemoryAndFileRoundTrip) {
  TMemoryStream m;
  m.WriteString("hello");
  EXPECT_EQ(m.Size(), 5);
  m.SetPosition(1);
  EXPECT_EQ(m.ReadString(3), "ell");
  char c;
  m.SetPosition(5);
  EXPECT_THROW(m.ReadBuffer(&c, 1), EReadError);

  std::string path = testing::TempDir() + "/stream_test.txt";
  m.SaveToFile(path);
  TFileStream f(path, fmOpenRead);
  EXPECT_EQ(f.Size(), 5);
  EXPECT_EQ(f.ReadString(10), "hello");
  try {
    TFileStream missing(path + ".none", fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message().rfind("Cannot open file \"" + path + ".none\". ", 0), 0u) << e.Message();
  }
}

TEST(Classes, DescriptorsKnowTheirAncestors) {
  TStringList list;
  EXPECT_EQ(list.ClassName(), "TStringList");
  EXPECT_TRUE(list.InheritsFrom(TStrings::StaticClass()));
  EXPECT_TRUE(list.InheritsFromName("tstrings"));
  EStringListError e("x");
  EXPECT_EQ(e.ClassName(), "EStringListError");
  EXPECT_TRUE(e.InheritsFromName("Exception"));
  EXPECT_FALSE(e.InheritsFromName("EOleError"));
  std::unique_ptr<TObject> made(TStringList::StaticClass()->Create());
  EXPECT_EQ(made->ClassName(), "TStringList");
}

TEST(Assertions, MessageCarriesFileAndLine) {
  try {
    QL_ASSERT(1 + 1 == 3, "new tag X");
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind("new tag X (", 0), 0u);
    EXPECT_NE(e.Message().find(", line "), std::string::npos);
  }
}

}  // namespace
