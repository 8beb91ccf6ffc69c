/*
 * Pins the exact texts and values that the number formatting and parsing routines give, family by
 * family: digit strings, sizes, engineering notation, frequencies, integer, hex, binary and real
 * parsers, measure units and integer helpers. Formatters are compared with a literal text, mostly
 * through small tables whose input is printed when a row fails. Parsers are checked for both the
 * returned bool and the output variable, because what a failed call leaves there differs from
 * routine to routine. Those variables carry over from one call to the next, so the order of the
 * calls within a test matters.
 */
#include "rtl/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/locales.h"

using namespace rtl;

TEST(NumberFormat, DigitStrings) {
  EXPECT_EQ(HexB(0xAB), "AB");
  EXPECT_EQ(HexB(5), "05");
  EXPECT_EQ(HexW(0x1F), "001F");
  EXPECT_EQ(HexL(0xDEADBEEF), "DEADBEEF");
  EXPECT_EQ(HexL(0x1F), "0000001F");
  EXPECT_EQ(IntegerToHex(0xFFFFFFFF), "FFFFFFFF");
  // The low 16 bits come first and the high 16 bits follow the colon, so 0x12345678 gives 5678 and
  // then 1234.
  EXPECT_EQ(HexPtr(0x12345678), "5678:1234");
  // Bits above the lowest four are ignored: 0xF5 is read as 5.
  EXPECT_EQ(BinaryNibble(0xF5), "0101");
  EXPECT_EQ(BinaryB(5), "00000101");
  EXPECT_EQ(BinaryW(0x8001), "1000000000000001");
  EXPECT_EQ(BinaryL(1), std::string(31, '0') + "1");
  EXPECT_EQ(IntToBin(0x80000000), "1" + std::string(31, '0'));
  EXPECT_EQ(OctalB(255), "377");
  EXPECT_EQ(OctalB(8), "010");
  EXPECT_EQ(OctalW(0xFFFF), "177777");
  // The 32-bit octal text has twelve digits although eleven would hold the value: 0xFFFFFFFF is
  // 37777777777 and gets one leading zero.
  EXPECT_EQ(OctalL(0xFFFFFFFF), "03" + std::string(10, '7'));
}

TEST(NumberFormat, RegisterTexts) {
  struct HexCase {
    uint32_t N;
    int Width;
    const char* Text;
  } hex[] = {{255, 12, "0FF"}, {255, 8, "FF"}, {255, 1, "FF"}, {0, 0, ""}, {0, 4, "0"}, {0x1234, 32, "00001234"},
             {0x1234, 0, "1234"}};
  // The bit width sets a minimum of one digit per four bits: 12 bits make "0FF" from 255. It does
  // not cut, so 255 at width 1 still shows "FF". Width 0 asks for no digits at all, which leaves
  // zero as an empty text.
  for (const auto& c : hex) EXPECT_EQ(GetHexStringForBitWidth(c.N, c.Width), c.Text) << c.N << "/" << c.Width;

  EXPECT_EQ(IntToBinaryStr(5, 4), "0101");
  // Width 0 stands for the full 32 digits here, 29 zeros and "101", while the display form below
  // gives an empty text for it.
  EXPECT_EQ(IntToBinaryStr(5, 0), std::string(29, '0') + "101");
  EXPECT_EQ(IntToBinaryDisplayStr(5, 8), "0000-0101");
  // Groups of four are counted from the right, so with six digits the short group is the leftmost.
  EXPECT_EQ(IntToBinaryDisplayStr(5, 6), "00-0101");
  EXPECT_EQ(IntToBinaryDisplayStr(0xF, 32), "0000-0000-0000-0000-0000-0000-0000-1111");
  EXPECT_EQ(IntToBinaryDisplayStr(5, 0), "");

  EXPECT_EQ(HexStringToBinaryString("0xA5", 0), "10100101");
  // The width is a minimum: the eight digits of A5 gain two zeros to reach ten.
  EXPECT_EQ(HexStringToBinaryString("0XA5", 10), "0010100101");
  // With a smaller width, leading zeros are dropped until four digits remain.
  EXPECT_EQ(HexStringToBinaryString("05", 4), "0101");
  EXPECT_EQ(HexStringToBinaryString("85", 4), "10000101");  // stops at the leading 1
  // A character that is no hex digit counts as 0 and still fills four places.
  EXPECT_EQ(HexStringToBinaryString("g1", 0), "00000001");
  // Digits are grouped from the right, so nine of them read as 1, 1010, 0101.
  EXPECT_EQ(BinaryStringToHexString("110100101"), "1A5");
  // The x holds its place as a zero, which makes 1011, or B.
  EXPECT_EQ(BinaryStringToHexString("1x11"), "B");
  EXPECT_EQ(BinaryStringToHexString(""), "");
}

TEST(NumberFormat, ValueTexts) {
  EXPECT_EQ(GetStringFromBoolean(true), "True");
  EXPECT_EQ(GetStringFromInteger(-12), "-12");
  // The lowest 64-bit value is written as a subtraction because 9223372036854775808 by itself does
  // not fit a signed 64-bit literal.
  EXPECT_EQ(GetStringFromHugeInt(-9223372036854775807LL - 1), "-9223372036854775808");
  EXPECT_EQ(GetStringFromDouble(2.005), "2.00");  // 2.005 is stored a little below
  EXPECT_EQ(GetStringFromDouble(-1.5), "-1.50");
  EXPECT_EQ(GetStringFromReal(0.25f), "0.25");
  EXPECT_EQ(GetStringFromPercent(0.125f), "12%");  // 12.5 rounds to even
  EXPECT_EQ(GetStringFromPercent(0.135f), "14%");

  struct SizeCase {
    int64_t Size;
    const char* Text;
  } sizes[] = {{999, "999 Bytes"},         {-999, "-999 Bytes"},     {1000, "0.98 KB"},   {1536, "1.50 KB"},
               {1023999, "1000.00 KB"},    {1024000, "0.98 MB"},     {1048576, "1.00 MB"},
               {1048576000, "0.98 GB"},    {1073741824, "1.00 GB"},  {1048576000000, "976.56 GB"},
               {5368709120LL, "5.00 GB"}};
  // The unit changes at a decimal 1000 of the smaller unit, but the division is by 1024. So 1000
  // bytes show as 1000 / 1024 = 0.98 KB, 1023999 is still under 1000 KB and rounds to "1000.00
  // KB", and 1024000 becomes 0.98 MB.
  for (const auto& c : sizes) EXPECT_EQ(ConvertDiskSizeToString(c.Size), c.Text) << c.Size;

  EXPECT_EQ(ConvertGateCountToString(12000), "12K");
  EXPECT_EQ(ConvertGateCountToString(9999), "9999");
  EXPECT_EQ(ConvertGateCountToString(1000000), "1M");
  // The shortened count is cut, not rounded: 999999 stays at 999K instead of turning into 1M.
  EXPECT_EQ(ConvertGateCountToString(999999), "999K");

  struct PartCase {
    int32_t Id;
    const char* Text;
  } parts[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {0, ""}, {-3, ""}};
  // The letters count in base 26 without a zero digit: 26 is Z, 27 is 26 + 1 or AA, and 702 is 26
  // * 26 + 26 or ZZ. Zero and negative ids have no letters and give an empty text.
  for (const auto& c : parts) EXPECT_EQ(ConvertPartIDToAlphaString(c.Id), c.Text) << c.Id;
}

TEST(NumberFormat, EngineeringNotation) {
  struct Case {
    double Value;
    const char* Text;
  } cases[] = {
      {1500, " 1.500k"},     {-0.0022, "-2.200m"}, {47000, " 47.00k"},   {1e-30, " 0.000"},
      {999.4, " 999.4"},     {999.5, " 1.000k"},   {0.9995, " 1.000"},   {0, " 0.000"},
      {4.7e-6, " 4.700u"},   {2.2e6, " 2.200meg"}, {1e9, " 1.000g"},     {3.3e-12, " 3.300p"},
      {1e18, " 1.000e18"},   {1.5e21, " 1.5E021"}, {-120e-9, "-120.0n"}, {5e-22, " 500.0e-24"},
  };
  // The first column holds the minus sign or a blank, and four significant digits follow. A value
  // that would round up to 1000 moves to the next prefix, so 999.5 is " 1.000k" while 999.4 keeps
  // its own scale. Millions use "meg" because "m" is already milli. Scales without a letter are
  // written as an exponent, and 1e-30 is small enough to show as zero.
  for (const auto& c : cases) EXPECT_EQ(ExtendedToEng(c.Value), c.Text) << c.Value;

  struct ReadCase {
    const char* Text;
    double Value;
  } reads[] = {{"10k", 10000},  {"4.7u", 4.7e-6}, {"1meg", 1e6}, {"2m", 0.002},  {"1e3", 1000}, {"abc", 0},
               {"", 0},         {"3.3p", 3.3e-12}, {"5G", 5e9},   {"1T", 1e12},   {"2f", 2e-15}, {"7n", 7e-9},
               {"2x", 2},       {"1.5 k", 1.5},   {"2mEg", 2e6}, {"2ma", 0.002}};
  // Parsing takes the leading number and then the suffix directly behind it, in either letter
  // case. Unknown letters leave the number unscaled ("2x" is 2), a blank cuts the suffix off ("1.5
  // k" is 1.5), and letters after a known suffix are ignored ("2ma" is 2 milli). Text without a
  // number gives 0.
  for (const auto& c : reads) EXPECT_DOUBLE_EQ(EngToExtended(c.Text), c.Value) << c.Text;
  // What ExtendedToEng writes reads back.
  EXPECT_DOUBLE_EQ(EngToExtended(ExtendedToEng(1500)), 1500);
  // The round trip is exact because the value has no more than the four significant digits that
  // are written.
  EXPECT_DOUBLE_EQ(EngToExtended(ExtendedToEng(-0.0022)), -0.0022);
}

namespace {

// Texts with "." whatever the process's C locale, and texts with "." read back.
void ExpectTextsWithAPoint() {
  EXPECT_EQ(ExtendedToEng(1500), " 1.500k");
  EXPECT_EQ(ExtendedToEng(-0.0022), "-2.200m");
  EXPECT_EQ(GetStringFromDouble(2.5), "2.50");
  EXPECT_EQ(ConvertDiskSizeToString(1536), "1.50 KB");
  std::string number, unit;
  GetFrequencyStrings(1.5e6, number, unit);
  EXPECT_EQ(number + unit, " 1.5MHz");
  EXPECT_DOUBLE_EQ(EngToExtended("4.7u"), 4.7e-6);
  double d = 0;
  EXPECT_TRUE(Str2Double("1.25", d));
  EXPECT_EQ(d, 1.25);
}

}  // namespace

// Under a decimal comma and under ps_AF, whose point takes two bytes.
TEST(NumberFormat, TextsIgnoreTheLocale) {
  const std::string missing = testlocale::InEveryOtherPointLocale([&](const testlocale::TLocale&) {
    ExpectTextsWithAPoint();
  });
  // A nonempty answer skips the test and shows that text as the reason instead of failing it.
  if (!missing.empty()) GTEST_SKIP() << missing;
}

TEST(NumberFormat, FrequenciesAndPeriods) {
  struct Case {
    double Hz;
    const char* Freq;
    const char* FreqUnit;
    const char* Period;
    const char* PeriodUnit;
  } cases[] = {
      {25e6, "25", "MHz", " 0.04", "uSecs"},
      {1.5e6, " 1.5", "MHz", " 0.667", "uSecs"},
      {500000, " 0.5", "MHz", " 2", "uSecs"},
      {499999, "499.999", "KHz", " 2", "uSecs"},  // 2.000004 us
      {500, " 0.5", "KHz", " 2", "mSecs"},
      {50, "50", "Hz", "20", "mSecs"},
      {5, " 5", "Hz", " 0.2", "Secs"},
      {0, " 0", "Hz", " 0", "uSecs"},  // no period: the frequency itself, 0
  };
  // Each unit takes over at half of itself: 500000 Hz is " 0.5" MHz, but 499999 Hz is still in
  // KHz. The whole part is padded to two columns, hence the blank before one-digit numbers, and at
  // most three decimals are kept: 1 / 1.5 MHz is 0.667 us.
  for (const auto& c : cases) {
    std::string f, fu, p, pu;
    GetFrequencyStrings(c.Hz, f, fu);
    GetPeriodStrings(c.Hz, p, pu);
    EXPECT_EQ(f, c.Freq) << c.Hz;
    EXPECT_EQ(fu, c.FreqUnit) << c.Hz;
    EXPECT_EQ(p, c.Period) << c.Hz;
    EXPECT_EQ(pu, c.PeriodUnit) << c.Hz;
  }
  EXPECT_EQ(StripTrailingZeroes("1.500"), "1.5");
  EXPECT_EQ(StripTrailingZeroes("2.000"), "2");
  // Zeros are removed only behind a decimal point, so a whole number keeps its own.
  EXPECT_EQ(StripTrailingZeroes("100"), "100");
  EXPECT_EQ(StripTrailingZeroes("0.0"), "0");
}

TEST(NumberFormat, IntegerParsers) {
  struct Case {
    const char* Text;
    bool Ok;
    int32_t Value;  // the variable after the call, starting at 77
  } ints[] = {{"", true, 0}, {"12a", false, 77}, {" -5", true, -5}, {"$1F", true, 31}, {"2147483648", false, 77}};
  for (const auto& c : ints) {
    int32_t v = 77;
    EXPECT_EQ(Str2Int(c.Text, v), c.Ok) << c.Text;
    EXPECT_EQ(v, c.Value) << c.Text;
    // Reset, so that the second parser is also seen to leave 77 alone when it refuses a text.
    v = 77;
    EXPECT_EQ(Str2Long(c.Text, v), c.Ok) << c.Text;
    EXPECT_EQ(v, c.Value) << c.Text;
  }
  int32_t w = 0;
  EXPECT_FALSE(Str2Word("12a", w));
  // Unlike Str2Int, a refused text does change the variable: it receives 3, the place of the "a"
  // counted from one.
  EXPECT_EQ(w, 3);
  // The value is not held to 16 bits; the 32-bit variable takes 65536 whole.
  EXPECT_TRUE(Str2Word("65536", w));
  EXPECT_EQ(w, 65536);
  uint32_t card = 0;
  EXPECT_TRUE(Str2Cardinal("4294967295", card));
  EXPECT_EQ(card, 4294967295u);
  // A negative number is accepted and wraps to its unsigned bit pattern.
  EXPECT_TRUE(Str2Cardinal("-1", card));
  EXPECT_EQ(card, 4294967295u);
  card = 9;
  EXPECT_FALSE(Str2Cardinal("x", card));
  EXPECT_EQ(card, 9u);
  uint8_t b = 0;
  // The low eight bits are kept: 257 - 256 = 1.
  EXPECT_TRUE(Str2Byte("257", b));
  EXPECT_EQ(b, 1);
  int64_t h = 0;
  // Fractions are accepted and halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
  EXPECT_TRUE(Str2Huge("2.5", h));
  EXPECT_EQ(h, 2);
  EXPECT_TRUE(Str2Huge("3.5", h));
  EXPECT_EQ(h, 4);
  EXPECT_TRUE(Str2Huge("", h));
  EXPECT_EQ(h, 0);
  h = 5;
  EXPECT_FALSE(Str2Huge("1e30", h));  // beyond 64 bits: refused
  EXPECT_EQ(h, 5);

  int32_t n = 4;
  String2Unit("10 mil", n);
  EXPECT_EQ(n, 10);
  // Without a leading number the variable keeps the 10 from the call before.
  String2Unit("x mil", n);
  EXPECT_EQ(n, 10);
  String2Unit("-3", n);
  EXPECT_EQ(n, -3);
}

TEST(NumberFormat, HexAndBinaryParsers) {
  int32_t i = 5;
  EXPECT_TRUE(HexToInt("0x1F", i));
  EXPECT_EQ(i, 31);
  // This parser knows the lowercase prefix only, and a refused text sets the output to 0.
  // HexToIntDef below accepts "0X" but refuses a leading blank.
  EXPECT_FALSE(HexToInt("0X1F", i));
  EXPECT_EQ(i, 0);
  EXPECT_TRUE(HexToInt("$ff ", i));
  EXPECT_EQ(i, 255);
  EXPECT_TRUE(HexToInt("", i));
  EXPECT_EQ(i, 0);
  EXPECT_TRUE(HexToInt("FFFFFFFF", i));
  EXPECT_EQ(i, -1);
  EXPECT_FALSE(HexToInt("100000000", i));  // more than 32 bits
  EXPECT_EQ(HexToIntDef("0X1F", 7), 31);
  EXPECT_EQ(HexToIntDef("1G", 7), 7);
  EXPECT_EQ(HexToIntDef("", 7), 0);
  EXPECT_EQ(HexToIntDef(" 1", 7), 7);
  EXPECT_EQ(HexToInt64Def("0xFFFFFFFFFF", 7), 0xFFFFFFFFFFLL);
  // Seventeen digits need 65 bits, so the default comes back.
  EXPECT_EQ(HexToInt64Def("10000000000000000", 7), 7);
  // Reading stops at the first character that is no hex digit and keeps what came before; "$1"
  // stops at once and gives 0.
  EXPECT_EQ(HexToInteger("1fz2"), 0x1F);
  EXPECT_EQ(HexToInteger("$1"), 0);
  EXPECT_EQ(HexToInteger("1FFFFFFFF"), -1);  // wraps in 32 bits

  EXPECT_EQ(BinToIntDef("b1010", 9), 10);
  // Hyphens and blanks between digits are skipped, leaving 1 1110 0001.
  EXPECT_EQ(BinToIntDef("1111-0000 1", 9), 0x1E1);
  EXPECT_EQ(BinToIntDef("102", 9), 9);
  EXPECT_EQ(BinToIntDef("", 9), 0);
  EXPECT_EQ(BinToIntDef("BB1", 9), 9);
  EXPECT_TRUE(BinToInt("B11", i));
  EXPECT_EQ(i, 3);
  EXPECT_FALSE(BinToInt("12", i));
  EXPECT_EQ(i, 0);
  EXPECT_FALSE(BinToInt("1" + std::string(32, '0'), i));  // more than 32 bits
}

TEST(NumberFormat, RealParsers) {
  double d = 8;
  EXPECT_TRUE(Str2Double("", d));
  EXPECT_EQ(d, 0);
  EXPECT_TRUE(Str2Double("-1.5e2", d));
  EXPECT_EQ(d, -150);
  d = 8;
  EXPECT_FALSE(Str2Double("1,5", d));
  EXPECT_EQ(d, 8);
  float f = 2;
  EXPECT_TRUE(Str2Single("0.5", f));
  EXPECT_EQ(f, 0.5f);
  // 1e39 is beyond the largest float, about 3.4e38, so the earlier 0.5 stays.
  EXPECT_FALSE(Str2Single("1e39", f));
  EXPECT_EQ(f, 0.5f);
  // The accepted range is narrower than that of the double it is stored in: its limit lies between
  // these two values.
  EXPECT_TRUE(Str2Real("1.6e38", d));
  EXPECT_FALSE(Str2Real("1.8e38", d));
  d = 0;
  // Here the output is written even on failure, with the number read before the bad character.
  EXPECT_FALSE(TryStrToFloatDot("12.5x", d));
  EXPECT_EQ(d, 12.5);
  EXPECT_TRUE(TryStrToFloatDot("3.25", d));
  EXPECT_EQ(d, 3.25);
  bool b = false;
  EXPECT_TRUE(Str2Bool("true", b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(Str2Bool("False", b));
  EXPECT_FALSE(b);
  b = true;
  EXPECT_FALSE(Str2Bool("yes", b));
  EXPECT_TRUE(b);
}

TEST(NumberFormat, Units) {
  struct Case {
    const char* Text;
    bool Found;
    TMeasureUnit Unit;
    const char* Rest;
  } cases[] = {{"10mil", true, cUnitMil, "10"}, {"2.5mm", true, cUnitMM, "2.5"}, {"1in", true, cUnitIN, "1"},
               {"3cm", true, cUnitCM, "3"},     {"4qel", true, cUnitQel, "4"},   {"5m", true, cUnitM, "5"},
               {"5MM", false, cUnitMil, "5MM"}, {"7", false, cUnitMil, "7"}};
  // The suffix is cut from the text and reported as a unit, while the number stays behind in the
  // text; value keeps its 42 throughout. Suffixes are case-sensitive, so "5MM" is not found and
  // stays whole.
  for (const auto& c : cases) {
    std::string s = c.Text;
    double value = 42;
    TMeasureUnit unit = cUnitMil;
    EXPECT_EQ(StripMeasureUnits(s, value, unit), c.Found) << c.Text;
    EXPECT_EQ(unit, c.Unit) << c.Text;
    EXPECT_EQ(s, c.Rest) << c.Text;
    EXPECT_EQ(value, 42);
  }
  // One qel is ten mils.
  EXPECT_EQ(ConvertMeasureUnits(10, cUnitMil, cUnitQel), 1);
  EXPECT_DOUBLE_EQ(ConvertMeasureUnits(1, cUnitMM, cUnitMil), 39.37007874015748);
  EXPECT_DOUBLE_EQ(ConvertMeasureUnits(2, cUnitIN, cUnitMM), 50.8);
  // One metre is 1000 / 25.4 inches, each of them 100 qels.
  EXPECT_DOUBLE_EQ(ConvertMeasureUnits(1, cUnitM, cUnitQel), 100000 / 25.4);
  EXPECT_DOUBLE_EQ(ConvertMeasureUnits(3, cUnitCM, cUnitM), 0.03);
  EXPECT_EQ(ConvertMeasureUnits(1.25, cUnitCM, cUnitCM), 1.25);
}

TEST(NumberFormat, IntegerRoutines) {
  EXPECT_EQ(IntMax(3, -4), 3);
  EXPECT_EQ(IntMin(3, -4), -4);
  int32_t a = 1, b = 2;
  IntSwap(a, b);
  EXPECT_EQ(a * 10 + b, 21);
  EXPECT_EQ(LimitInt(5, 0, 3), 3);
  EXPECT_EQ(LimitInt(-5, 0, 3), 0);
  EXPECT_EQ(LimitInt(5, 10, 3), 3);  // the upper bound is tested first
  EXPECT_EQ(ReverseBits(1), 0x80000000u);
  // The lowest hex digit D, 1101, turns into the highest, 1011 or B.
  EXPECT_EQ(ReverseBits(0x0000F00Du), 0xB00F0000u);
  struct RoundCase {
    double X;
    int32_t Result;
  } rounds[] = {{1e12, 2147483647}, {-1e12, -2147483647 - 1}, {2.5, 2}, {3.5, 4}, {-2.5, -2},
                {2147483646.5, 2147483646}, {-2147483648.6, -2147483647 - 1}};
  // Values beyond 32 bits stop at the nearest limit and halves go to the even neighbour. The last
  // row rounds to -2147483649, one below the range, and is held at the lowest integer.
  for (const auto& c : rounds) EXPECT_EQ(RoundSaturate(c.X), c.Result) << c.X;
  EXPECT_EQ(RoundSaturate(std::numeric_limits<double>::quiet_NaN()), 0);
}
