#include <gtest/gtest.h>

#include <clocale>

#include "classlib/exception.h"
#include "classlib/sysutils.h"
#include "tests/support/locales.h"

using namespace classlib;

namespace {

struct ValIntCase {
  const char* text;
  int code;
  int32_t value;  // checked only when code is 0
};

TEST(Val, Integer32Table) {
  const ValIntCase cases[] = {
      {"0", 0, 0},          {"42", 0, 42},       {"  -17", 0, -17},   {"+5", 0, 5},
      {"$FF", 0, 255},      {"$ff", 0, 255},     {"-$10", 0, -16},    {"$FFFFFFFF", 0, -1},
      {"2147483647", 0, 2147483647},             {"-2147483648", 0, INT32_MIN},
      {"", 1, 0},           {"   ", 4, 0},       {"-", 2, 0},         {"12a", 3, 0},
      {"12 ", 3, 0},        {"1.5", 2, 0},       {"$", 2, 0},         {"$1G", 3, 0},
      {"2147483648", 10, 0},                     {"$100000000", 10, 0}, {"0x10", 2, 0},
  };
  for (const auto& c : cases) {
    int32_t v = 0;
    EXPECT_EQ(Val(c.text, v), c.code) << "[" << c.text << "]";
    if (c.code == 0) {
      EXPECT_EQ(v, c.value) << "[" << c.text << "]";
    }
  }
}

TEST(Val, Integer64AndReal) {
  int64_t v = 0;
  EXPECT_EQ(Val("9223372036854775807", v), 0);
  EXPECT_EQ(v, INT64_MAX);
  EXPECT_EQ(Val("9223372036854775808", v), 19);
  struct {
    const char* text;
    int code;
    double value;
  } reals[] = {
      {"1.5", 0, 1.5}, {" -2.25e2", 0, -225}, {".5", 0, 0.5}, {"5.", 0, 5}, {"1E-3", 0, 0.001},
      {"1,5", 2, 0},   {"1e", 3, 0},          {"1e+", 4, 0},  {"", 1, 0},   {"e5", 1, 0},
  };
  for (const auto& c : reals) {
    double d = 0;
    EXPECT_EQ(Val(c.text, d), c.code) << c.text;
    if (c.code == 0) {
      EXPECT_DOUBLE_EQ(d, c.value) << c.text;
    }
  }
}

TEST(Val, IgnoresTheProcessLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = old ? old : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale here";
  double d = 0;
  EXPECT_EQ(Val("3.25", d), 0);
  EXPECT_DOUBLE_EQ(d, 3.25);
  EXPECT_EQ(FloatToStr(3.25), "3.25");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

// What the formatter writes whatever the process's C locale: the digits of the value in full, "." as its
// point and "," between thousands; and "." is what the reader takes. Worked out by hand from the values.
void ExpectNumberTextsWithAPoint() {
  EXPECT_EQ(FloatToStr(123.456), "123.456");
  EXPECT_EQ(FloatToStr(-0.000125), "-0.000125");
  EXPECT_EQ(FloatToStr(1.5e20), "1.5E20");
  EXPECT_EQ(FloatToStrF(1234.5, ffNumber, 18, 2), "1,234.50");
  EXPECT_EQ(FloatToStrF(2.5, ffExponent, 4, 2), "2.500E+00");
  EXPECT_EQ(FloatToStrF(0.125, ffFixed, 18, 2), "0.13");
  EXPECT_EQ(Format("%.3f|%g", {3.14159, 0.5}), "3.142|0.5");
  const TFloatRec r = FloatToDecimal(123.456, 15, 9999);
  EXPECT_EQ(r.Digits, "123456");
  EXPECT_EQ(r.Exponent, 3);
  EXPECT_FALSE(r.Negative);
  EXPECT_EQ(StrToFloat("-1.5e3"), -1500);
}

// Under a decimal comma and under ps_AF, whose point the C library writes in two bytes.
TEST(NumberTexts, KeepThePointAndTheDigitsInEveryLocale) {
  const std::string missing = testlocale::InEveryOtherPointLocale([&](const testlocale::TLocale&) {
    ExpectNumberTextsWithAPoint();
  });
  if (!missing.empty()) GTEST_SKIP() << missing;
}

TEST(Round, HalvesGoToEven) {
  const std::pair<double, int64_t> cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0},
                                              {1.4999, 1}, {1.5001, 2}, {-0.4, 0}, {1e15 + 0.5, 1000000000000000}};
  for (auto [x, r] : cases) EXPECT_EQ(Round(x), r) << x;
  EXPECT_THROW(Round(1e19), EInvalidOp);
  EXPECT_EQ(Trunc(-2.7), -2);
}

TEST(FloatToStr, GeneralFormWithFifteenDigits) {
  const std::pair<double, const char*> cases[] = {
      {0, "0"},           {1, "1"},         {-1.5, "-1.5"},     {0.1 + 0.2, "0.3"},   {1.0 / 3, "0.333333333333333"},
      {100, "100"},       {1e15, "1E15"},   {123456789012345, "123456789012345"},     {1e20, "1E20"},
      {0.0001, "0.0001"}, {0.00001, "1E-5"}, {1.5e-7, "1.5E-7"}, {2.0 / 3, "0.666666666666667"},
  };
  for (auto [x, s] : cases) EXPECT_EQ(FloatToStr(x), s) << x;
}

TEST(FloatToStrF, FixedNumberAndExponent) {
  EXPECT_EQ(FloatToStrF(1.5, ffFixed, 15, 2), "1.50");
  EXPECT_EQ(FloatToStrF(0.125, ffFixed, 15, 2), "0.13");  // exact half rounds away from zero
  EXPECT_EQ(FloatToStrF(-0.001, ffFixed, 15, 2), "0.00");
  EXPECT_EQ(FloatToStrF(999.996, ffFixed, 15, 2), "1000.00");
  EXPECT_EQ(FloatToStrF(1234567.891, ffNumber, 15, 2), "1,234,567.89");
  EXPECT_EQ(FloatToStrF(123, ffNumber, 15, 0), "123");
  EXPECT_EQ(FloatToStrF(1, ffExponent, 15, 3), "1.00000000000000E+000");
  EXPECT_EQ(FloatToStrF(-0.00125, ffExponent, 3, 2), "-1.25E-03");
}

TEST(Format, DirectivesTable) {
  EXPECT_EQ(Format("%s=%d", {"x", 5}), "x=5");
  EXPECT_EQ(Format("%5d|%-5d|%.3d", {42, 42, 7}), "   42|42   |007");
  EXPECT_EQ(Format("%x %.4x %X", {255, 10, 4096}), "FF 000A 1000");
  EXPECT_EQ(Format("%x", {-1}), "FFFFFFFF");
  EXPECT_EQ(Format("%u", {-1}), "4294967295");
  EXPECT_EQ(Format("%f %.1f %.0f", {1.0, 2.25, 2.5}), "1.00 2.3 3");
  EXPECT_EQ(Format("%g", {0.5}), "0.5");
  EXPECT_EQ(Format("%e", {1234.5}), "1.23450000000000E+003");
  EXPECT_EQ(Format("%n", {1234.5}), "1,234.50");
  EXPECT_EQ(Format("%.2s|%4s", {"abcdef", "ab"}), "ab|  ab");
  EXPECT_EQ(Format("%1:s %0:s %s", {"a", "b"}), "b a b");
  EXPECT_EQ(Format("%*d", {4, 1}), "   1");
  EXPECT_EQ(Format("100%%", {}), "100%");
  EXPECT_EQ(Format("Error at Line: %d  Char: %d\r\n%s", {3, 7, "msg"}), "Error at Line: 3  Char: 7\r\nmsg");
}

TEST(Format, BadDirectivesRaise) {
  try {
    Format("%d", {"text"});
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Format '%d' invalid or incompatible with argument");
  }
  try {
    Format("%s %s", {"one"});
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "No argument for format '%s %s'");
  }
  EXPECT_THROW(Format("%q", {1}), EConvertError);
  EXPECT_THROW(Format("%", {}), EConvertError);
}

// Case ignored: a to z fold onto A to Z and nothing else does (the neighbours of the letters, bytes from 0x80),
// then bytes decide; at the start, in the middle and past the first eight bytes of a text.
TEST(Strings, CompareTextFoldsOnlyAToZ) {
  const struct {
    std::string_view A;
    std::string_view B;
    int Expected;
  } cases[] = {
      {"", "", 0},
      {"", "a", -1},
      {"abcdefghijklmnop", "ABCDEFGHIJKLMNOP", 0},
      {"abcdefghijklmnopq", "ABCDEFGHIJKLMNOP", 1},
      {"xyzXYZxyz_a", "XYZxyzXYZ_A", 0},
      {"Zebra-crossing", "zebra-CROSSING", 0},
      {"aBcDeFgX", "AbCdEfGy", -1},    // the case of the bytes before does not count
      {"abcdefgh@", "ABCDEFGH`", -1},  // '@' 0x40 and '`' 0x60 stay as they are
      {"ABCDEFG[", "abcdefg{", -1},    // '[' 0x5B, '{' 0x7B
      {"abcdefg{", "ABCDEFG[", 1},
      {"abcdefgz", "ABCDEFG~", -1},    // 'Z' 0x5A, '~' 0x7E
      {"\xE1" "bcdefgh", "\xC1" "BCDEFGH", 1},  // 0xE1 is no 'a' with its high bit
      {"abcdefgh\xE1", "ABCDEFGH\xC1", 1},
      {"stra\xC3\x9F" "e", "STRASSE", 1},  // 0xC3 against 'S'
      // shorter than eight
      {"a", "B", -1},
      {"ab", "AB", 0},
      {"ab", "AC", -1},
      {"abc{", "ABC[", 1},
      {"abcde", "ABCDF", -1},
      {"abcdefg", "ABCDEFG", 0},
      {"abcdef", "ABCDEFG", -1},
      {"\xE1", "\xC1", 1},
      {"x\xE1yz", "X\xC1YZ", 1},
      // NULs are bytes like the others
      {std::string_view("a\0b", 3), std::string_view("A\0B", 3), 0},
      {std::string_view("a\0", 2), "A", 1},
      {std::string_view("abcdefgh\0", 9), std::string_view("ABCDEFGH\x01", 9), -1},
      {std::string_view("abcdefg\0", 8), "ABCDEFG", 1},
      // longer than 64 bytes
      {"abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 0},
      {"abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678", 1},
      {"abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789a",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789[", -1},
  };
  // and the same with one side folded once, as a sorted list's search compares its key with the items
  for (const auto& c : cases) {
    EXPECT_EQ(CompareText(c.A, c.B), c.Expected) << c.A << " / " << c.B;
    EXPECT_EQ(CompareText(c.B, c.A), -c.Expected) << c.B << " / " << c.A;
    EXPECT_EQ(TFoldedKey(c.B).Compare(c.A), c.Expected) << c.A << " / " << c.B;
    EXPECT_EQ(TFoldedKey(c.A).Compare(c.B), -c.Expected) << c.B << " / " << c.A;
  }
}

// d, u and x follow the argument's width, not its value: an int shows 32 bits, a long long 64.
TEST(Format, IntegersShowTheirOwnWidth) {
  struct {
    long long Value;
    const char* Int64;    // "%d %u %x" of the value as a long long
    const char* Integer;  // and as an int, where it fits one
  } const cases[] = {
      {0, "0 0 0", "0 0 0"},
      {2147483647, "2147483647 2147483647 7FFFFFFF", "2147483647 2147483647 7FFFFFFF"},
      {2147483648LL, "2147483648 2147483648 80000000", nullptr},
      {4294967295LL, "4294967295 4294967295 FFFFFFFF", nullptr},
      {4294967296LL, "4294967296 4294967296 100000000", nullptr},
      {-1, "-1 18446744073709551615 FFFFFFFFFFFFFFFF", "-1 4294967295 FFFFFFFF"},
      {-2147483648LL, "-2147483648 18446744071562067968 FFFFFFFF80000000", "-2147483648 2147483648 80000000"},
      {-2147483649LL, "-2147483649 18446744071562067967 FFFFFFFF7FFFFFFF", nullptr},
      {INT64_MAX, "9223372036854775807 9223372036854775807 7FFFFFFFFFFFFFFF", nullptr},
      {INT64_MIN, "-9223372036854775808 9223372036854775808 8000000000000000", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Format("%d %u %x", {c.Value, c.Value, c.Value}), c.Int64) << c.Value;
    if (c.Integer) {
      const int i = static_cast<int>(c.Value);
      EXPECT_EQ(Format("%d %u %x", {i, i, i}), c.Integer) << c.Value;
    }
  }
  EXPECT_EQ(Format("%.18x|%.3f", {-1LL, 2LL}), "00FFFFFFFFFFFFFFFF|2.000");
}

// A width or precision from "*" is an integer that fits 32 bits and, as written digits, at most 100000.
TEST(Format, StarTakesAnIntegerOfBoundedSize) {
  EXPECT_EQ(Format("%*d|%.*d", {3LL, 1, 3, 2}), "  1|002");
  for (long long width : {100001LL, 4294967299LL, -4294967296LL}) {
    try {
      Format("%*d", {width, 1});
      ADD_FAILURE() << width;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "Format '%*d' invalid or incompatible with argument");
    }
  }
}

TEST(Strings, PiecesAndCase) {
  EXPECT_EQ(Trim("\t a b \n"), "a b");
  EXPECT_EQ(UpperCase("straße"), "STRAßE");  // only ASCII folds
  EXPECT_EQ(CompareText("abc", "ABD"), -1);
  EXPECT_TRUE(SameText("Make", "MAKE"));
  EXPECT_EQ(Pos("lo", "hello"), 4);
  EXPECT_EQ(Pos("", "hello"), 0);
  EXPECT_EQ(Copy("hello", 2, 3), "ell");
  EXPECT_EQ(Copy("hello", 4, 100), "lo");
  EXPECT_EQ(Copy("hello", 0, 2), "he");
  EXPECT_EQ(Copy("hello", 9, 2), "");
  std::string s = "hello";
  Delete(s, 2, 2);
  EXPECT_EQ(s, "hlo");
  Insert("XY", s, 2);
  EXPECT_EQ(s, "hXYlo");
  EXPECT_EQ(StringReplace("aAbA", "a", "-", rfReplaceAll | rfIgnoreCase), "--b-");
  EXPECT_EQ(StringReplace("aAbA", "a", "-", 0), "-AbA");
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(AnsiDequotedStr("\"a\"\"b\"", '"'), "a\"b");
  EXPECT_EQ(AnsiDequotedStr("plain", '"'), "plain");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(StrToInt("$10"), 16);
  EXPECT_THROW(StrToInt("ten"), EConvertError);
  EXPECT_EQ(StrToIntDef("x", 7), 7);
  EXPECT_EQ(LastDelimiter("/\\", "a/b\\c"), 4);
}

}  // namespace
