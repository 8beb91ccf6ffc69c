/*
 * Checks the parsing of bus names such as "D[7..0]" and the formatting of channel designators,
 * mostly through tables of input and expected parts. The parsers answer through reference
 * parameters, so the tests reuse variables or preset them with junk to show that a result is
 * written even when the input doesn't match.
 */
#include "rtl/bus_string.h"

#include <gtest/gtest.h>

using namespace rtl;

TEST(BusNames, RangeParsers) {
  EXPECT_TRUE(IsBusString("D[7..0]"));
  EXPECT_FALSE(IsBusString("D[7:0]"));
  EXPECT_FALSE(IsBusString("D..[7]"));
  EXPECT_FALSE(IsBusString("D[7..0"));

  std::string p, f, l;
  // The tab and the carriage return are dropped while the blanks around the 7 survive, so a caller
  // that wants a number has to cope with them.
  EXPECT_TRUE(GetBusPrefixAndRangeFromString("\tD[ 7 ..0\r]", p, f, l));
  EXPECT_EQ(p, "D");
  EXPECT_EQ(f, " 7 ");  // blanks stay, control characters go
  EXPECT_EQ(l, "0");
  // Brackets without ".." still succeed, but only the prefix is filled and both range ends come
  // out empty.
  EXPECT_TRUE(GetBusPrefixAndRangeFromString("A[3]", p, f, l));
  EXPECT_EQ(p, "A");
  EXPECT_EQ(f, "");
  EXPECT_EQ(l, "");
  EXPECT_FALSE(GetBusPrefixAndRangeFromString("A3", p, f, l));

  struct EdifCase {
    const char* In;
    bool Ok;
    const char* Prefix;
    const char* First;
    const char* Last;
  } cases[] = {
      {"D (7 : 0)", true, "D", "7", "0"}, {"D<3>", true, "D", "3", "3"},  {"D[1:2]", true, "D", "1", "2"},
      {"D(7:0", false, "", "", ""},       {"D<a[1]>", true, "D", "a[1]", "a[1]"},
  };
  for (const auto& c : cases) {
    // The variables still hold the previous row's parts, so the "D(7:0" row proves that a failed
    // parse empties them. A single index serves as both ends, and in "D<a[1]>" the outer pair
    // delimits while the inner brackets stay in the text.
    EXPECT_EQ(GetEdifBusPrefixAndRangeFromString(c.In, p, f, l), c.Ok) << c.In;
    EXPECT_EQ(p, c.Prefix) << c.In;
    EXPECT_EQ(f, c.First) << c.In;
    EXPECT_EQ(l, c.Last) << c.In;
  }

  std::string a, d;
  // The split takes the digits at the end; either half may be empty, as "12" and "X" show.
  SplitStringIntoStringAndNumber("ADDR12", a, d);
  EXPECT_EQ(a + "|" + d, "ADDR|12");
  SplitStringIntoStringAndNumber("12", a, d);
  EXPECT_EQ(a + "|" + d, "|12");
  SplitStringIntoStringAndNumber("X", a, d);
  EXPECT_EQ(a + "|" + d, "X|");
}

TEST(BusNames, AnalyseBusString) {
  // In the expected values -1 stands for "not given". The width counts both ends, so 7..0 gives 7
  // - 0 + 1 = 8, and equal ends as in 3..3 count as low value first with width 1.
  struct Case {
    const char* Id;
    const char* Prefix;
    int Index, Width;
    TBusKind Kind;
    int V1, V2;
  } cases[] = {
      {"D[7..0]", "D", -1, 8, eBusKindHighValueFirst, 7, 0},
      {"D[0..7]", "D", -1, 8, eBusKindLowValueFirst, 0, 7},
      {"D[3..3]", "D", -1, 1, eBusKindLowValueFirst, 3, 3},
      {"D[a..b]", "D", -1, -1, eBusKindGeneric, -1, -1},
      {"D[3..]", "D", -1, -1, eBusKindUndefined, 3, -1},
      {"ADDR12", "ADDR", 12, -1, eBusKindUndefined, -1, -1},
      {"_5", "_", 5, -1, eBusKindUndefined, -1, -1},
      {"12", "", -1, -1, eBusKindUndefined, -1, -1},
      {"NET", "", -1, -1, eBusKindUndefined, -1, -1},
  };
  for (const auto& c : cases) {
    // None of these start values is a valid answer for the rows that find nothing, so an output
    // left untouched shows up as a mismatch.
    std::string prefix = "x", r1 = "x", r2 = "x";
    int32_t index = 9, width = 9, v1 = 9, v2 = 9;
    TBusKind kind = eBusKindGeneric;
    AnalyseBusString(c.Id, prefix, index, width, kind, r1, r2, v1, v2);
    EXPECT_EQ(prefix, c.Prefix) << c.Id;
    EXPECT_EQ(index, c.Index) << c.Id;
    EXPECT_EQ(width, c.Width) << c.Id;
    EXPECT_EQ(kind, c.Kind) << c.Id;
    EXPECT_EQ(v1, c.V1) << c.Id;
    EXPECT_EQ(v2, c.V2) << c.Id;
  }
  EXPECT_EQ(GetBusPrefixFromId("D[7..0]"), "D");
  // A range with a letter in it gives no prefix here, although AnalyseBusString does report "D"
  // for "D[a..b]".
  EXPECT_EQ(GetBusPrefixFromId("D[a..0]"), "");
  EXPECT_EQ(GetBusKindFromId("D[0..7]"), eBusKindLowValueFirst);
}

// The designator is split at its first underscore, so "U1_A_2" has the channel "A_2". The channel
// number becomes a letter, 3 giving C, while 27 lies past Z and gives nothing. $Channel is also
// the start of the longer placeholders, which must still be replaced as wholes. An empty format
// leaves the designator as it is.
TEST(BusNames, DesignatorDisplayString) {
  struct Case {
    const char* Designator;
    const char* Format;
    const char* Result;
  } cases[] = {
      {"U1_CH3", "$Component$ChannelAlpha", "U1C"},
      {"U1_CH3", "$Component-$ChannelName/$ChannelNumber ($Channel)", "U1-CH/3 (CH3)"},
      {"U1_CH27", "$Component$ChannelAlpha", "U1"},
      {"U1", "$Component$ChannelAlpha", "U1"},
      {"U1_CH3", "", "U1_CH3"},
      {"U1_A_2", "$Channel", "A_2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetDesignatorDisplayStringFromDesignator(c.Designator, c.Format), c.Result) << c.Format;
}
