/*
 * Pins down the results of the rtl string routines, mostly through tables of inputs and expected
 * outputs. The tables cover comparison and hashing, trimming and padding, quoting, splitting into
 * tokens, replacement by a control string, counting up in letters, and helpers for string lists.
 * Many routines change an argument in place, so the tests work on local copies and check what is
 * left over as well as the result. Several checks depend on the line before, because the same
 * string or list is carried on from call to call.
 */
#include "rtl/string_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "classlib/string_list.h"

using namespace rtl;

TEST(StringRoutines, Comparisons) {
  EXPECT_TRUE(StringsEqual("Abc", "aBC"));
  // These bytes are a capital and a small letter in Latin-1; case is ignored for ASCII letters but
  // not for them.
  EXPECT_FALSE(StringsEqual("\xC4", "\xE4"));
  EXPECT_TRUE(SameString("a", "A", false));
  EXPECT_FALSE(SameString("a", "A", true));
  EXPECT_TRUE(TokenEqual(" Abc ", "abc"));
  EXPECT_FALSE(TokenEqual("a b", "ab"));

  struct Case {
    const char* A;
    const char* B;
    // The columns part where case matters: "Z" (90) sorts before "a" (97) by code, but after it
    // once case is ignored. Digit runs compare as numbers in both, so "item2" comes before
    // "item10".
    int Sensitive;  // SortedListBoxCompareCaseSensitive
    int Ignored;    // NaturalCompare, case ignored
  } cases[] = {
      {"item2", "item10", -1, -1},
      {"x10", "x9", 1, 1},
      {"abc", "abc", 0, 0},
      {"abc", "ABC", 1, 0},
      {"Z", "a", -1, 1},
      {"a", "ab", -1, -1},
      {"", "a", -1, -1},
      {"b", "a1", 1, 1},
      {"007", "7", -1, -1},   // equal numbers: the plain comparison decides
      {"a 1", "a1", -1, -1},  // the blank is skipped, then the plain comparison decides
      {"  b", "a", 1, 1},     // leading blanks skipped
      {"R2C10", "R2C9", 1, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SortedListBoxCompareCaseSensitive(c.A, c.B), c.Sensitive) << c.A << " / " << c.B;
    // Swapping the arguments must flip the sign, or a sort using this comparison would have no
    // consistent order.
    EXPECT_EQ(SortedListBoxCompareCaseSensitive(c.B, c.A), -c.Sensitive) << c.B << " / " << c.A;
    EXPECT_EQ(NaturalCompare(c.A, c.B, false), c.Ignored) << c.A << " / " << c.B;
  }

  // 1*97 + 2*98 + 3*99 = 590; the sum wraps in 32 bits.
  EXPECT_EQ(GetHashID_ForString("abc"), 590);
  EXPECT_EQ(GetHashID_ForString(""), 0);
  // Bytes count as unsigned: 1 * 255, where a signed char would give -1.
  EXPECT_EQ(GetHashID_ForString("\xFF"), 255);
}

TEST(StringRoutines, SmallRoutines) {
  std::string s = "x";
  ConvertPCharToString(nullptr, s);
  EXPECT_EQ(s, "");
  ConvertPCharToString("abc", s);
  EXPECT_EQ(s, "abc");
  // The cut comes first and the trimming second: six characters are "  abc ", which leaves "abc".
  // Trimming first would give "abc de".
  EXPECT_EQ(CropStringToLength("  abc def", 6), "abc");
  EXPECT_EQ(CropStringToLength("ab", 10), "ab");
  EXPECT_EQ(IndentString(3), "   ");
  EXPECT_EQ(IndentString(-1), "");

  // Makes an owned heap copy, since TrimPChar takes the buffer over; the extra byte holds the
  // terminator.
  auto make = [](const char* text) {
    auto p = std::make_unique<char[]>(std::strlen(text) + 1);
    std::strcpy(p.get(), text);
    return p;
  };
  EXPECT_EQ(TrimPChar(nullptr), nullptr);
  EXPECT_STREQ(TrimPChar(make("  a b \t ")).get(), "a b \t");  // only code 32 is a blank here
  EXPECT_STREQ(TrimPChar(make("   ")).get(), "");
  // Longer than 65535, so a length kept in 16 bits would show up here.
  EXPECT_STREQ(TrimPChar(make(std::string(70000, 'q').c_str())).get(), std::string(70000, 'q').c_str());

  // The ending follows the case of the text, and "R1", which ends in a digit, gets a capital S.
  struct PluralCase {
    const char* In;
    const char* Out;
  } plurals[] = {{"", ""}, {"BRANCH", "BRANCHES"}, {"branch", "branches"}, {"ENTRY", "ENTRIES"},
                 {"entry", "entries"}, {"net", "nets"}, {"NET", "NETS"}, {"R1", "R1S"}};
  for (const auto& c : plurals) EXPECT_EQ(GetPluralString(c.In), c.Out) << c.In;

  // -5 is a marker: a failing call must leave the number as it was.
  int32_t n = -5;
  EXPECT_TRUE(TryGetNumberAfterPrefix("PIN12", "pin", n));
  EXPECT_EQ(n, 12);
  n = -5;
  EXPECT_FALSE(TryGetNumberAfterPrefix("pin12", "pin", n));  // S itself is not upper-cased
  EXPECT_FALSE(TryGetNumberAfterPrefix("PIN", "pin", n));
  EXPECT_FALSE(TryGetNumberAfterPrefix("PIN1A", "pin", n));
  // Too large for 32 bits (the limit is 2147483647), so it is refused and not wrapped.
  EXPECT_FALSE(TryGetNumberAfterPrefix("PIN99999999999", "pin", n));
  EXPECT_EQ(n, -5);

  std::string rest = "a::b::c", head;
  CutAtSeparator(rest, "::", head);
  EXPECT_EQ(head, "a");
  EXPECT_EQ(rest, "b::c");
  rest = "abc";
  // Without a separator the whole text becomes the head and the rest is emptied.
  CutAtSeparator(rest, ";", head);
  EXPECT_EQ(head, "abc");
  EXPECT_EQ(rest, "");

  // Positions count from 1 and 0 means not found. The start position is included in the search,
  // and an empty search text is never found.
  EXPECT_EQ(FindTextFrom("ab", "xabab", 1), 2);
  EXPECT_EQ(FindTextFrom("ab", "xabab", 3), 4);
  EXPECT_EQ(FindTextFrom("ab", "xabab", 5), 0);
  EXPECT_EQ(FindTextFrom("", "xabab", 1), 0);
  EXPECT_EQ(FindTextFrom("ab", "", 1), 0);
}

TEST(StringRoutines, FillToWidthAndQuoting) {
  EXPECT_EQ(CharStr('-', 3), "---");
  EXPECT_EQ(CharStr('-', 0), "");
  EXPECT_EQ(PadRightCh("ab", '.', 5), "ab...");
  // A text already wider than the width is returned whole, not cut.
  EXPECT_EQ(PadRight("ab", 1), "ab");
  EXPECT_EQ(LeftJust("ab", 3), "ab ");
  EXPECT_EQ(PadLeftCh("7", '0', 3), "007");
  EXPECT_EQ(PadLeft("ab", 3), " ab");
  EXPECT_EQ(RightJust("abcd", 3), "abcd");
  // Five fill characters are needed; the odd one goes to the right.
  EXPECT_EQ(CenterCh("ab", '*', 7), "**ab***");
  EXPECT_EQ(Center("ab", 4), " ab ");
  EXPECT_EQ(Center("abc", 2), "abc");
  EXPECT_EQ(TrimLead("\t a "), "a ");
  EXPECT_EQ(TrimTrail(" a \r\n"), " a");

  // Quotes are added unless the text has them at both ends, and a single quote character does not
  // count as both. Inner quotes are not doubled: "a with an opening quote only just gets one more
  // at each end.
  struct QuoteCase {
    const char* In;
    const char* Quoted;
    const char* Unquoted;
  } cases[] = {{"", "\"\"", ""},           {"\"", "\"\"\"", "\""},     {"a", "\"a\"", "a"},
               {"\"a\"", "\"a\"", "a"},    {"\"\"", "\"\"", ""},      {"\"a", "\"\"a\"", "\"a"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Quote(c.In), c.Quoted) << c.In;
    EXPECT_EQ(UnQuote(c.In), c.Unquoted) << c.In;
  }
  EXPECT_EQ(QuoteWith("", '\''), "''");
  EXPECT_EQ(QuoteWith("x", '\''), "'x'");
  EXPECT_EQ(UnQuoteWith("'x'", '\''), "x");
  EXPECT_EQ(UnQuoteWith("'x\"", '\''), "'x\"");
}

TEST(StringRoutines, TokenReader) {
  const char* text = "  alpha, 'b c' (d)";
  const char* p = text;
  std::string token;
  std::vector<std::string> tokens;
  // The fourth call finds the text used up and answers an empty token.
  for (int i = 0; i < 4; ++i) {
    ReadTokenFromPChar(p, token);
    tokens.push_back(token);
  }
  EXPECT_EQ(tokens, (std::vector<std::string>{"alpha", "b c", "d", ""}));
  EXPECT_EQ(*p, '\0');

  std::string s = "'open ended";
  ReadTokenFromString(s, token);
  EXPECT_EQ(token, "open ended");
  EXPECT_EQ(s, "");
  // The separator behind the token is consumed too, so the rest starts at "two".
  s = "one\ttwo";
  ReadTokenFromString(s, token);
  EXPECT_EQ(token, "one");
  EXPECT_EQ(s, "two");
  s = "a'b";  // an apostrophe ends a token and starts the next
  ReadTokenFromString(s, token);
  EXPECT_EQ(token, "a");
  EXPECT_EQ(s, "'b");
  const char* none = nullptr;
  ReadTokenFromPChar(none, token);
  EXPECT_EQ(token, "");
}

TEST(StringRoutines, ModifyByControlString) {
  // A group {From=To} replaces each From in the target, with blanks around both parts dropped; "!"
  // or AlwaysIgnore makes it ignore case. A control without braces replaces Search, whatever its
  // case, or the whole target if Search is empty.
  struct Case {
    const char* Target;
    const char* Control;
    const char* Search;
    bool AlwaysIgnore;
    const char* Result;
  } cases[] = {
      {"aXbx", "{!x=y}", "", false, "ayby"},
      {"aXbx", "{x=y}", "", false, "aXby"},
      {"aXbx", "{x=y}", "", true, "ayby"},
      {"U1 R2", " { U = IC } {R=Res} ", "", false, "IC1 Res2"},
      {"aaa", "{a=aa}", "", false, "aaaaaa"},    // a replacement is never scanned again
      {"abc", "{b=} {c=z}", "", false, "az"},
      {"abc", "{=x} {a=z}", "", false, "abc"},   // an empty From ends the processing
      {"abc", "{a} {b=z}", "", false, "abc"},    // so does a group without "="
      {"abc", "{a=1}{b=2", "", false, "1bc"},
      {"One one", "two", "ONE", false, "two two"},
      {"abc", "new", "", false, "new"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ModifyStringByControlString(c.Target, c.Control, c.Search, c.AlwaysIgnore), c.Result) << c.Control;
}

TEST(StringRoutines, IncrementStringAsText) {
  // The step is a letter that stands for its place in the alphabet, so "b" moves c to e. Past Z
  // the old letter stays and the wrapped one follows it: "Z9" gives "ZA9", and "y" plus B gives
  // "ya". A step that is no letter changes nothing.
  struct Case {
    const char* In;
    const char* Step;
    const char* Out;
  } cases[] = {
      {"U1A", "A", "U1B"}, {"R10", "A", "S10"}, {"Z9", "A", "ZA9"},  {"12", "A", "12"},
      {"c-1.2", "b", "e-1.2"}, {"y", "B", "ya"}, {"", "A", ""},      {"A", "", "A"},
      {"A", "1", "A"},      {"U1_", "A", "U1_"},
  };
  for (const auto& c : cases) {
    std::string s = c.In;
    IncrementStringAsText(s, c.Step);
    EXPECT_EQ(s, c.Out) << c.In << " + " << c.Step;
  }
}

TEST(StringRoutines, StringLists) {
  classlib::TStringList sorted;
  sorted.SetSorted(true);
  sorted.Add("Net");
  sorted.Add("Net_1");
  // "net" and "net_1" are both taken, as case does not matter here, so 2 is the first free number.
  // The flag false leaves the list unchanged; true, as below, also adds the result.
  EXPECT_EQ(GetNextUniqueString(sorted, "net", false), "net_2");
  EXPECT_EQ(sorted.Count(), 2);
  EXPECT_EQ(GetNextUniqueString(sorted, "Bus", true), "Bus");
  EXPECT_EQ(sorted.IndexOf("Bus"), 0);

  classlib::TStringList list;
  list.AddStrings(std::vector<std::string>{"a", "b"});
  // Filling up repeats the last entry, or adds empty ones when the flag is false; a smaller count
  // shortens the list.
  FillListToFull(list, 4, true);
  EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"a", "b", "b", "b"}));
  FillListToFull(list, 5, false);
  EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"a", "b", "b", "b", ""}));
  FillListToFull(list, 1, true);
  EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"a"}));
  FillListToFull(sorted, 5, true);  // a sorted list takes no copies: it stops instead of looping
  EXPECT_EQ(sorted.Count(), 3);

  classlib::TObject o1, o3;
  classlib::TStringList rev;
  rev.AddObject("1", &o1);
  rev.Add("2");
  rev.AddObject("3", &o3);
  ReverseList(rev);
  EXPECT_EQ(rev.ToVector(), (std::vector<std::string>{"3", "2", "1"}));
  // Objects travel with their strings.
  EXPECT_EQ(rev.Objects(0), &o1);
  EXPECT_EQ(rev.Objects(2), &o3);
}
