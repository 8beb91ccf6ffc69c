/*
 * Runs three wildcard matchers over tables of patterns and names: one ignoring case, one
 * respecting it, and an older one with rules of its own. The first two share a table, so a row
 * shows where case alone changes the answer.
 */
#include "rtl/wild_card.h"

#include <gtest/gtest.h>

#include <string>

using namespace rtl;

TEST(WildCard, CaseIgnoredAndCaseSensitive) {
  // An empty pattern matches any name here. Pieces between stars may not overlap: "a*a" needs two
  // letters, so "a" fails.
  struct Case {
    std::string Pattern, Name;
    bool Ignored, Sensitive;
  } cases[] = {
      {"*.TCC", "proj.tcc", true, false},
      {"*.tcc", "proj.tcc", true, true},
      {"a?c", "ABC", true, false},
      {"a?c", "aBc", true, true},
      {"", "anything", true, true},
      {"", "", true, true},
      {"*", "x", true, true},
      {"**x", "ax", true, true},
      {"a*", "abc", true, true},
      {"a*", "b", false, false},
      {"*c", "abc", true, true},
      {"*c", "ab", false, false},
      {"a*c", "ac", true, true},
      {"a*a", "a", false, false},
      {"*b*", "abc", true, true},
      {"*b*", "ac", false, false},
      {"a*b*c", "aXbYc", true, true},
      {"a*b*c", "acb", false, false},
      {"a?c*", "abcdef", true, true},
      {"?", "", false, false},
      {"??", "ab", true, true},
      {"abc", "abcd", false, false},
      {"*x", std::string(300, 'n') + "x", true, true},  // long names are matched whole
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckAgainstWildCard(c.Pattern, c.Name), c.Ignored) << c.Pattern << " / " << c.Name;
    EXPECT_EQ(CheckAgainstWildCard_CaseSensitive(c.Pattern, c.Name), c.Sensitive) << c.Pattern << " / " << c.Name;
  }
}

TEST(WildCard, AtMostTwentySegments) {
  // Starting from "a", 19 additions make 20 pieces and 20 make 21. The names have one letter per
  // piece, so the second fails through the limit alone.
  std::string twenty = "a", twentyOne = "a";
  for (int i = 0; i < 19; ++i) twenty += "*a";
  for (int i = 0; i < 20; ++i) twentyOne += "*a";
  EXPECT_TRUE(CheckAgainstWildCard(twenty, std::string(20, 'a')));
  EXPECT_FALSE(CheckAgainstWildCard(twentyOne, std::string(21, 'a')));
}

// Here a star takes at least one character, except that "*" matches an empty name; without a star,
// "?" stands for itself.
TEST(WildCard, OldMatcher) {
  struct Case {
    const char* Pattern;
    const char* Name;
    bool Match;
  } cases[] = {
      {"*", "", true},        {"", "", true},          {"", "a", false},        {"abc", "ABC", true},
      {"a?c", "abc", false},  {"a?c", "A?C", true},    {"A*C", "ABBC", true},   {"*.TCC", "proj.tcc", true},
      {"A*", "A", false},     {"A*", "AB", true},      {"**", "AB", true},      {"**", "A", false},
      {"*A", "BAXA", false},  {"A*C", "ABD", false},   {"A?*", "ABC", true},    {"A*?", "ABX", true},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckAgainstWildCard_Old(c.Pattern, c.Name), c.Match) << c.Pattern << " / " << c.Name;
}
