/*
 * Table-driven checks of natural-order comparison, of the number test and of accelerator stripping
 * in its char, UTF-16 and in-place forms. The tables hold the contract: a change of behaviour
 * shows up as a row to edit.
 */
#include "controls/text_utils.h"

#include <gtest/gtest.h>

using namespace controls;

namespace {

TEST(CompareNatural, Table) {
  struct Case {
    const char *a, *b;
    int want;
  } cases[] = {
      {"item2", "item10", -1},  {"item10", "item2", 1}, {"10", "9.5", 1},   {"x-1", "x1", 1},
      {"a 1", "a1", 0},         {"abc1", "ABC2", 0},    {"B", "a", 1},      {"a", "B", -1},
      {"same", "same", 0},      {"-5", "3", -1},        {"1.25", "1.5", -1}, {"file9", "file10", -1},
      {"", "0", 0},             {"", "a", -1},          {"v1.2b", "v1.10b", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(CompareNatural(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

TEST(CompareNatural, Numbers) {
  double v = 0;
  EXPECT_TRUE(IsNaturalNumber("", &v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(IsNaturalNumber("-1.5e2", &v));
  EXPECT_EQ(v, -150);
  EXPECT_TRUE(IsNaturalNumber(".5"));
  EXPECT_FALSE(IsNaturalNumber(" 5"));  // a blank is not a number's first character
  EXPECT_FALSE(IsNaturalNumber("$10"));
  EXPECT_FALSE(IsNaturalNumber("1.2.3"));
}

TEST(Accelerators, Table) {
  struct Case {
    const char* in;
    const char* out;
    int pos;
  } cases[] = {
      {"&File", "File", 1},  {"A&&B", "A&B", 0}, {"Save &As", "Save As", 6}, {"End&", "End", 0},
      {"none", "none", 0},   {"&&&x", "&x", 2},  {"&a&b", "ab", 2},          {"", "", 0},
  };
  // The position counts from 1 in the stripped text, 0 meaning none: "Save &As" gives 6, the A of
  // "Save As". With two marks the last one wins.
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(StripAccelerator(c.in, out), c.pos) << c.in;
    EXPECT_EQ(out, c.out) << c.in;
    std::u16string w;
    std::u16string in16(c.in, c.in + std::char_traits<char>::length(c.in));
    EXPECT_EQ(StripAcceleratorW(in16, w), c.pos) << c.in;
    EXPECT_EQ(w, std::u16string(c.out, c.out + std::char_traits<char>::length(c.out)));
    EXPECT_EQ(StripAcceleratorInPlaceW(in16), c.pos);
    EXPECT_EQ(in16, w);
  }
}

}  // namespace
