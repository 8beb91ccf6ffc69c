#include <gtest/gtest.h>

#include "classlib/string_list.h"

using namespace classlib;

namespace {

struct SplitCase {
  const char* text;
  char delimiter;
  std::vector<std::string> items;
};

// In test names and failures: the text and the delimiter.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << "[" << c.text << "] by '" << c.delimiter << "'"; }

class SplitDelimitedTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitDelimitedTest, CutsByTheRule) {
  const auto& c = GetParam();
  EXPECT_EQ(SplitDelimited(c.text, c.delimiter), c.items) << "text: [" << c.text << "]";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitDelimitedTest,
    testing::Values(
        SplitCase{"", ',', {}},
        SplitCase{"a", ',', {"a"}},
        SplitCase{"a,b", ',', {"a", "b"}},
        SplitCase{"a b", ',', {"a", "b"}},                 // blanks separate too
        SplitCase{"  a  ,  b  ", ',', {"a", "b"}},         // runs of blanks skipped around items
        SplitCase{"a,,b", ',', {"a", "", "b"}},            // two delimiters: an empty item
        SplitCase{"a,", ',', {"a", ""}},                   // trailing delimiter adds an empty last item
        SplitCase{"a, ", ',', {"a"}},                      // ... only at the very end
        SplitCase{",a", ',', {"", "a"}},
        SplitCase{"\"a b\",c", ',', {"a b", "c"}},         // quoted item keeps its blank
        SplitCase{"\"say \"\"hi\"\"\"", ',', {"say \"hi\""}},  // doubled quotes stand for one
        SplitCase{"\"\"", ',', {""}},
        SplitCase{"\"open", ',', {"open"}},                // unclosed quote runs to the end
        SplitCase{"a\tb\nc", ',', {"a", "b", "c"}},        // control characters separate
        SplitCase{"x;y z", ';', {"x", "y", "z"}},
        SplitCase{"x,y", ';', {"x,y"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return "case" + std::to_string(info.index); });

TEST(JoinDelimited, QuotesWhatWouldNotReadBack) {
  EXPECT_EQ(JoinDelimited({"a", "b c", "d,e", "q\"t", "", "\tx"}, ','),
            "a,\"b c\",\"d,e\",\"q\"\"t\",,\"\tx\"");
  EXPECT_EQ(JoinDelimited({""}, ','), "\"\"");
  EXPECT_EQ(JoinDelimited({}, ','), "");
}

TEST(JoinDelimited, RoundTripsThroughSplit) {
  std::vector<std::vector<std::string>> lists = {
      {"a"}, {"a b", "c"}, {"", "x"}, {"x", ""}, {"\"q\""}, {"semi;colon", "comma,"}, {""}};
  for (const auto& items : lists) EXPECT_EQ(SplitDelimited(JoinDelimited(items, ','), ','), items);
}

TEST(TStringList, CommaAndDelimitedText) {
  TStringList list;
  list.SetCommaText("one,\"two words\",three");
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[1], "two words");
  EXPECT_EQ(list.CommaText(), "one,\"two words\",three");
  list.SetDelimiter(';');
  list.SetDelimitedText("a;b c");
  EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(list.DelimitedText(), "a;b;c");
}

}  // namespace
