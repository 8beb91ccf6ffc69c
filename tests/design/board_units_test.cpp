/*
 * Checks the conversions between board coordinates and lengths, areas and angles, the texts
 * written and read for them, and the tables of layer, shape, unit and language names. One mil is
 * 10000 units and one millimetre is 10000 / 0.0254 units. The digits kept for each unit, the
 * source of the language and the C library's locale are shared by the whole process, so the
 * fixture sets them before each test and puts them back afterwards. Several tables run twice, the
 * second time under a decimal comma. Shown texts may take the locale's point, while texts that are
 * read back keep ".".
 */
#include "design/board_units.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "classlib/interfaces.h"
#include "host/stub/client.h"
#include "rtl/client.h"
#include "rtl/folders.h"
#include "tests/support/locales.h"

#include "error_of.h"

namespace design {
namespace {

using classlib::IPtr;
using classlib::MakeInterfaced;

using design_test::ErrorOf;

// Every test starts from the start-up digits, the English locale and the C locale's settings (LC_ALL=C), and
// leaves them so.
class BoardUnits : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string at once, because the pointer from getenv may no longer hold the old
    // value after the setenv below.
    if (const char* all = std::getenv("LC_ALL")) FSavedLcAll = all;
    ::setenv("LC_ALL", "C", 1);
    Reset();
  }
  // An LC_ALL that was not set before is removed again, not left as an empty value; FSavedLcAll is
  // optional to tell the two apart.
  void TearDown() override {
    Reset();
    std::setlocale(LC_ALL, "C");
    if (FSavedLcAll)
      ::setenv("LC_ALL", FSavedLcAll->c_str(), 1);
    else
      ::unsetenv("LC_ALL");
  }
  static void Reset() {
    SetFractionalDigits(eImperial, 3);
    SetFractionalDigits(eMetric, 5);
    SetLocaleLanguage(0x0409);
  }
  // The number is captured by value, since the source is called long after this function has
  // returned.
  static void SetLocaleLanguage(int32_t Lcid) { SetLocaleLanguageSource([Lcid] { return Lcid; }); }
  // The decimal-comma cases: the process's locale and its settings name de_DE (install-deps generates it).
  static bool DecimalComma() {
    // Changes both the C library's locale and LC_ALL, as code may look at either. It returns false
    // if the locale is not installed, and the callers then leave out their decimal-comma part.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) return false;
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    return true;
  }

 private:
  std::optional<std::string> FSavedLcAll;
};

TEST_F(BoardUnits, RoundingKeepsTheIntegerPartAndRoundsTheFractionHalfToEven) {
  // 12346 units are 1.2346 mil, which three digits make 1.235. RealToMils below does not round and
  // keeps all of 1.2345.
  EXPECT_DOUBLE_EQ(CoordToMils(12346), 1.235);
  EXPECT_DOUBLE_EQ(CoordToMils(-12346), -1.235);
  EXPECT_DOUBLE_EQ(CoordToMMs(10000), 0.0254);
  EXPECT_DOUBLE_EQ(CoordToMMs(12345), 0.03136);  // 0.0313563
  EXPECT_DOUBLE_EQ(CoordToMMs_FullPrecision(12345), 0.0313563);
  EXPECT_DOUBLE_EQ(RealToMils(12345), 1.2345);
  EXPECT_DOUBLE_EQ(RealToMMs(10000), 0.0254);
  // Exact binary halves at 3 digits.
  EXPECT_DOUBLE_EQ(RoundToFractionalDigits(2.0625, 3), 2.062);
  // 0.4375 is 437.5 thousandths and goes to the even 438, while 0.0625 is 62.5 and goes to the
  // even 62. Rounding halves up would give 63 there.
  EXPECT_DOUBLE_EQ(RoundToFractionalDigits(1.4375, 3), 1.438);
  EXPECT_DOUBLE_EQ(RoundToFractionalDigits(-1.0625, 3), -1.062);
  EXPECT_DOUBLE_EQ(RoundToFractionalDigits(-7.4375, 3), -7.438);
  // Reals become coordinates half to even.
  struct {
    double Mils;
    int32_t Coord;
  } halves[] = {{0.00025, 2}, {0.00035, 4}, {-0.00025, -2}, {2.50005, 25000}, {1.5, 15000}};
  // 0.00025 mil is 2.5 units and becomes 2; 0.00035 mil is 3.5 and becomes 4.
  for (auto& h : halves) EXPECT_EQ(MilsToCoord(h.Mils), h.Coord) << h.Mils;
  EXPECT_EQ(MMsToCoord(0.254), 100000);
  EXPECT_EQ(MMsToCoord(1), 393701);  // 393700.787
  EXPECT_DOUBLE_EQ(MilsToRealCoord(1.5), 15000);
  EXPECT_NEAR(MMsToRealCoord(1), 393700.7874015748, 1e-7);
  // Real coordinates count as equal up to a small difference: 0.0001 passes and 0.0002 does not.
  EXPECT_TRUE(CoordsEqual(1.0, 1.0001));
  EXPECT_FALSE(CoordsEqual(1.0, 1.0002));
}

TEST_F(BoardUnits, CoordinatesBeyond32BitsRaiseRangeError) {
  // The two ends of the 32-bit range, at 10000 units to the mil, still convert.
  EXPECT_EQ(MilsToCoord(214748.3647), 2147483647);
  EXPECT_EQ(MilsToCoord(-214748.3648), -2147483647 - 1);
  // NaN compares false with every bound, so a check that only asks whether a value is too large or
  // too small would let it through.
  for (double m : {214748.4, -214748.4, 1e300, -1e300, double(INFINITY), double(NAN)})
    EXPECT_EQ(ErrorOf([&] { MilsToCoord(m); }), "ERangeError: Range check error") << m;
  EXPECT_EQ(ErrorOf([] { MMsToCoord(6000); }), "ERangeError: Range check error");  // 2.36e9 units
}

// Stored digits outside the range are moved to its nearer end: for millimetres "9" works as 5 and
// "1" as 3. A missing value gives the start-up 5.
TEST_F(BoardUnits, DigitsComeFromTheBoardEditorsOptionsAndStayInRange) {
  struct {
    const char* Stored;  // nullptr: no value
    double Want;         // CoordToMMs(12345) = 0.0313563 mm
  } cases[] = {{"3", 0.031}, {"4", 0.0314}, {"9", 0.03136}, {"1", 0.031}, {nullptr, 0.03136}};
  for (auto& c : cases) {
    IPtr<host::TClient> client = MakeInterfaced<host::TClient>();
    if (c.Stored) client->OptionsManager().Values("Kelvra")["SystemOptions"]["FractionalDigits_mm"] = c.Stored;
    rtl::SetClient(client.Get());
    // Moved away from 3 on purpose, so the check below shows that loading sets the mil digits too,
    // though only a millimetre value is stored.
    SetFractionalDigits(eImperial, 4);
    LoadFractionalDigits();
    rtl::SetClient(nullptr);
    EXPECT_DOUBLE_EQ(CoordToMMs(12345), c.Want) << (c.Stored ? c.Stored : "none");
    EXPECT_EQ(FractionalDigits(eImperial), 3);
  }
  // Again a value other than the start-up one, so that the return to 5 without a client can be
  // seen.
  SetFractionalDigits(eMetric, 3);
  LoadFractionalDigits();  // no client
  EXPECT_EQ(FractionalDigits(eMetric), 5);
  // The result is the setting before the call. The 9 is stored as 4, which the next call returns,
  // and its 0 is stored as 3.
  EXPECT_EQ(SetFractionalDigits(eImperial, 9), 3);
  EXPECT_EQ(SetFractionalDigits(eImperial, 0), 4);
  EXPECT_EQ(FractionalDigits(eImperial), 3);
  // rfind with position 0 asks whether the text begins so; the rest of the assertion's message is
  // left open.
  EXPECT_EQ(ErrorOf([] { SetFractionalDigits(static_cast<TUnit>(2), 3); }).rfind("EAssertionFailed: Unexpected Unit", 0),
            0u);
}

// Extra is added to the unit's digits. 12346 units with 3 + 1 digits give "1.2346mil", and with 3
// - 3 digits "1mil". At -5 the count stops at none. Zeros at the end of a fraction are dropped,
// but those of a whole number stay, as in "100mil".
TEST_F(BoardUnits, LengthTexts) {
  struct {
    double Value;
    TUnit U;
    int32_t Extra;
    const char* Want;
  } cases[] = {
      {100000, eImperial, 0, "10mil"},     {0, eMetric, 0, "0mm"},           {125000, eImperial, 0, "12.5mil"},
      {1000000, eImperial, 0, "100mil"},   {-125000, eImperial, 0, "-12.5mil"}, {196850, eMetric, 0, "0.5mm"},
      {12346, eImperial, 0, "1.235mil"},   {12346, eImperial, 1, "1.2346mil"},  {12346, eImperial, -3, "1mil"},
      {1000000, eImperial, -3, "100mil"},  {1000000, eImperial, -5, "100mil"},  {1000000, eMetric, 2, "2.54mm"},
      {12345, eMetric, 0, "0.03136mm"},    {12345, eMetric, 2, "0.0313563mm"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(RealUnitToStringExtraDigits(c.Value, c.U, c.Extra), c.Want) << c.Value << " " << c.Extra;
    // With no extra digits the plain routine must give the same text.
    if (c.Extra == 0) {
      EXPECT_EQ(RealUnitToString(c.Value, c.U), c.Want);
    }
  }
  EXPECT_EQ(CoordUnitToString(100000, eImperial), "10mil");
  EXPECT_EQ(CoordUnitToString(0, eMetric), "0mm");
  EXPECT_EQ(CoordUnitToString(12346, eImperial), "1.235mil");
  EXPECT_EQ(CoordUnitToString(196850, eMetric), "0.5mm");  // 0.499999 mm
  // 1e300 units would take close to 300 digits; the text is cut at 255 characters, so not even the
  // unit is left.
  EXPECT_EQ(RealUnitToString(1e300, eImperial).size(), 255u);
  if (DecimalComma()) {
    EXPECT_EQ(CoordUnitToString(125000, eImperial), "12.5mil");
    EXPECT_EQ(RealUnitToStringExtraDigits(12346, eImperial, 1), "1.2346mil");
  }
}

// The routines say whether the text is in their unit and cut the unit word off it. Without a word
// the default decides, so "12" is metric only if the default is. Just the last word goes, and what
// remains is in capitals: "5milmm" leaves "5MIL".
TEST_F(BoardUnits, UnitWords) {
  struct {
    const char* In;
    bool Metric;  // MetricString or ImperialString
    TUnit Default;
    bool Want;
    const char* Left;
  } cases[] = {
      {"1.5mil", true, eMetric, false, "1.5"}, {"12", true, eMetric, true, "12"},   {"12", true, eImperial, false, "12"},
      {"3mm", true, eImperial, true, "3"},    {"5milmm", true, eImperial, true, "5MIL"},
      {"3mm", false, eImperial, false, "3"},  {"2Mil", false, eMetric, true, "2"},  {"7", false, eImperial, true, "7"},
      {"7", false, eMetric, false, "7"},      {"abc", false, eMetric, false, "ABC"},
  };
  for (auto& c : cases) {
    // A copy, because the routines change the string they are given.
    std::string s = c.In;
    EXPECT_EQ(c.Metric ? MetricString(s, c.Default) : ImperialString(s, c.Default), c.Want) << c.In;
    EXPECT_EQ(s, c.Left) << c.In;
  }
}

// Blanks are dropped, so "2 5 mil" is 25 mil or 250000 units, and the text is cut at the unit
// word, so "10mm5" is 10 mm. A text that is no number gives 0 but may still set the unit:
// "1.2.3mm" becomes metric. A text that begins with a letter leaves the unit as it was.
TEST_F(BoardUnits, ParsersReadLengthsWithAPointWhateverTheLocale) {
  struct {
    const char* Text;
    TUnit In;
    int32_t Coord;
    TUnit Out;
  } cases[] = {
      {"10mil", eMetric, 100000, eImperial},
      {"0.254 mm", eImperial, 100000, eMetric},  // 0.254 * 10000 / 0.0254
      {"1.5", eImperial, 15000, eImperial},
      {"1.5", eMetric, 590551, eMetric},         // 590551.18
      {"mm5", eImperial, 0, eImperial},          // a leading letter: nothing happens
      {"mm5", eMetric, 0, eMetric},
      {"", eMetric, 0, eMetric},
      {"   ", eImperial, 0, eImperial},
      {"2 5 mil", eMetric, 250000, eImperial},
      {"1.2.3mm", eImperial, 0, eMetric},
      {"1e2mil", eMetric, 1000000, eImperial},
      {"-3MIL", eMetric, -30000, eImperial},
      {"10mm5", eImperial, 3937008, eMetric},    // cut before the word; 3937007.87
      {"5 mil mm", eImperial, 0, eMetric},       // "5MIL" is no number
      {"1,5mil", eMetric, 0, eImperial},
      {"-214748mil", eMetric, -2147480000, eImperial},
      {"214749mil", eMetric, 0, eImperial},      // beyond 32 bits
      {"1e400mil", eMetric, 0, eImperial},       // not finite
      {"-mil", eMetric, 0, eImperial},
  };
  auto check = [&](const char* where) {
    for (auto& c : cases) {
      // 77 is the result of no case, so a parser that leaves the coordinate unset on bad input is
      // caught.
      int32_t C = 77;
      TUnit U = c.In;
      StringToCoordUnit(c.Text, C, U);
      EXPECT_EQ(C, c.Coord) << where << " '" << c.Text << "'";
      EXPECT_EQ(U, c.Out) << where << " '" << c.Text << "'";
    }
  };
  check("C locale");
  // The same table and the same results: "1.5" must still read and "1,5mil" must still give 0.
  if (DecimalComma()) check("decimal comma");

  // Reals are neither rounded nor held to 32 bits. "300000mil" is 3e9 here, whereas the coordinate
  // parser gives 0 for "214749mil".
  struct {
    const char* Text;
    TUnit In;
    double Real;
    TUnit Out;
  } reals[] = {
      {"0.254mm", eImperial, 100000, eMetric}, {"12.34567mil", eMetric, 123456.7, eImperial},
      {"1.2.3mm", eImperial, 0, eMetric},      {"q1", eMetric, 0, eMetric},
      {"1e400mil", eMetric, 0, eImperial},     {"300000mil", eMetric, 3e9, eImperial},
      {"2 5", eImperial, 250000, eImperial},
  };
  for (auto& c : reals) {
    double R = 77;
    TUnit U = c.In;
    StringToRealUnit(c.Text, R, U);
    EXPECT_NEAR(R, c.Real, 1e-6) << c.Text;
    EXPECT_EQ(U, c.Out) << c.Text;
  }
}

TEST_F(BoardUnits, AreasConvertTheAreaItself) {
  // 1 sq. mil = 10^8 units; 1 sq. mm = (10000 / 0.0254)^2 = 155000310000.62 units.
  EXPECT_EQ(SqrCoordToUnitString(2e8, eImperial, 4), "2 sq. mils");
  // 1.23456 sq. mils appear with three digits, although the last argument is 4.
  EXPECT_EQ(SqrCoordToUnitString(1.23456e8, eImperial, 4), "1.235 sq. mils");
  EXPECT_EQ(SqrCoordToUnitString(155000310000.62, eMetric, 4), "1 sq. mm");
  EXPECT_EQ(SqrCoordToUnitString(0, eMetric, 4), "0 sq. mm");
  EXPECT_DOUBLE_EQ(UnitStrToSqrCoords("2 sq. mils", eMetric), 2e8);
  EXPECT_NEAR(UnitStrToSqrCoords("1sq.mm", eImperial), 155000310000.62, 0.01);
  // With no unit in the text the second argument decides: 5 sq. mils are 5e8 units.
  EXPECT_DOUBLE_EQ(UnitStrToSqrCoords("5", eImperial), 5e8);
  EXPECT_NEAR(UnitStrToSqrCoords("0.5", eMetric), 77500155000.31, 0.01);
  EXPECT_EQ(UnitStrToSqrCoords("abc", eImperial), 0);
  // In the C locale a comma is no decimal point; under de_DE below the same text reads as 2.5.
  EXPECT_EQ(UnitStrToSqrCoords("2,5 sq. mils", eImperial), 0);
  EXPECT_EQ(UnitStrToSqrCoords("1e400", eImperial), 0);
  // Area texts are read back, on this machine or another: they keep "." under a decimal comma, and a stored
  // one reads as before; what a person typed with the comma reads too.
  if (DecimalComma()) {
    EXPECT_EQ(SqrCoordToUnitString(1.5e8, eImperial, 4), "1.5 sq. mils");
    EXPECT_DOUBLE_EQ(UnitStrToSqrCoords("1.5 sq. mils", eMetric), 1.5e8);
    EXPECT_DOUBLE_EQ(UnitStrToSqrCoords("2,5 sq. mils", eMetric), 2.5e8);
    // One comma may stand for the point, but two make the text no number.
    EXPECT_EQ(UnitStrToSqrCoords("1,5,5", eImperial), 0);
  }
}

// ps_AF's decimal point U+066B takes two bytes: a shown number carries both, a stored one keeps ".", and an
// area a person typed with it reads.
TEST_F(BoardUnits, ATwoBytePointIsShownWholeAndNeverStored) {
  testlocale::TTwoBytePointLocale ps;
  if (!ps.Locale()) GTEST_SKIP() << ps.Why();
  testlocale::TInLocale in(*ps.Locale());
  // The texts below would come out with "." if the switch of locale had failed, so the test stops
  // here.
  ASSERT_TRUE(in.Ok());
  const std::string point = testlocale::cTwoBytePoint;
  EXPECT_EQ(GetStringFromRealEx(-2.005e3), "-2005" + point + "00");
  // 10000000 units are 1000 mil or one inch. Only the number takes the locale's point; the "." of
  // the prefix stays.
  EXPECT_EQ(DistanceToFormattedString(10000000, "10 (mil)", eInches, 2, "L.", "", eMetric, rtl::eLinearDimension,
                                      false),
            "L.1" + point + "00 (in)");
  EXPECT_EQ(CoordUnitToString(125000, eImperial), "12.5mil");
  // 45.50125 degrees are 45 degrees and 30.075 minutes, and 0.075 minutes are 4.5 seconds. Angle
  // texts keep "." although they are shown.
  EXPECT_EQ(AngleToFormattedString(45.50125, "10*10*10**", eDegrees, 1, "", "", false), "45\u00B030'04.5''");
  EXPECT_EQ(SqrCoordToUnitString(2.25e8, eImperial, 4), "2.25 sq. mils");
  int32_t c = 0;
  TUnit u = eMetric;
  StringToCoordUnit("1.5mil", c, u);
  EXPECT_EQ(c, 15000);
  EXPECT_EQ(u, eImperial);
  EXPECT_DOUBLE_EQ(UnitStrToSqrCoords("2.25 sq. mils", eMetric), 2.25e8);
  EXPECT_DOUBLE_EQ(UnitStrToSqrCoords("4" + point + "0 sq. mils", eMetric), 4e8);
}

// Both 0 and 360 are possible results: 360 and 720 end at 360, while 1080 and the negative full
// turns end at 0. Code that uses the result must treat the two as the same direction.
TEST_F(BoardUnits, NormalizingEndsForEveryAngle) {
  struct {
    double In, Want;
  } cases[] = {{-90, 270}, {1000, 280}, {360, 360}, {720, 360}, {1080, 0}, {0, 0},
               {-360, 0},  {-720, 0},   {450, 90},  {-450, 270}, {721, 1}, {359.5, 359.5}};
  for (auto& c : cases) {
    double a = c.In;
    NormalizeAngle(a);
    EXPECT_DOUBLE_EQ(a, c.Want) << c.In;
    // -0.0 equals 0.0 in the check above, so the sign is looked at separately; -360 must not give
    // a negative zero.
    EXPECT_FALSE(std::signbit(a)) << c.In;
  }
  for (double huge : {1e300, -1e300}) {
    double a = huge;
    NormalizeAngle(a);  // a multiple of 8 apart from the huge value: an integral result
    EXPECT_GE(a, 0);
    EXPECT_LT(a, 360);
    EXPECT_EQ(a, std::floor(a));
  }
  for (double bad : {double(NAN), double(INFINITY), -double(INFINITY)}) {
    double a = bad;
    EXPECT_EQ(ErrorOf([&] { NormalizeAngle(a); }), "EInvalidOp: Invalid floating point operation");
    // The conversion refuses the same values as the normalizing does.
    EXPECT_EQ(ErrorOf([&] { Degrees2Radians(bad); }), "EInvalidOp: Invalid floating point operation");
  }
  const double pi = 3.14159265358979323846;
  struct {
    double In, Want;
  } radians[] = {{180, pi}, {720, 2 * pi}, {360, 2 * pi}, {450, pi / 2}, {-90, 1.5 * pi}, {0, 0}};
  // 450 degrees are first brought to 90, hence pi / 2, but a full turn stays 2 * pi and does not
  // become 0.
  for (auto& r : radians) EXPECT_NEAR(Degrees2Radians(r.In), r.Want, 1e-12) << r.In;
  EXPECT_GE(Degrees2Radians(1e300), 0);
}

// Angles turn counterclockwise and the results are rounded. For (110, 100) about (100, 100) the
// offset is (10, 0); a quarter turn makes it (0, 10), and the point lands at (100, 110).
TEST_F(BoardUnits, Rotations) {
  struct {
    int32_t x, y, Xr, Yr;
    double Angle;
    int32_t Wx, Wy;
  } cases[] = {
      {10, 0, 0, 0, 90, 0, 10},          {10, 0, 0, 0, 450, 0, 10},        {10, 0, 0, 0, 180, -10, 0},
      {10, 0, 0, 0, 270, 0, -10},        {10, 0, 0, 0, -90, 0, -10},       {10, 3, 0, 0, 0, 10, 3},
      {10, 3, 0, 0, 360, 10, 3},         {10000, 0, 0, 0, 30, 8660, 5000},  // 8660.254
      {0, 10000, 0, 0, 30, -5000, 8660}, {110, 100, 100, 100, 90, 100, 110},
      // the offset from the centre needs 33 bits, the result does not
      {2000000000, 0, -2000000000, 0, 0, 2000000000, 0},
      {2000000000, -2000000000, 0, 0, 180, -2000000000, 2000000000},
  };
  for (auto& c : cases) {
    // x and y are both input and output, so each case works on copies.
    int32_t x = c.x, y = c.y;
    RotateCoordsAroundXY(x, y, c.Xr, c.Yr, c.Angle);
    EXPECT_EQ(x, c.Wx) << c.x << "," << c.y << " by " << c.Angle;
    EXPECT_EQ(y, c.Wy) << c.x << "," << c.y << " by " << c.Angle;
  }
  // Turning the lowest value by half a turn gives 2147483648, one more than a coordinate can hold.
  int32_t x = -2147483647 - 1, y = 0;
  EXPECT_EQ(ErrorOf([&] { RotateCoordsAroundXY(x, y, 0, 0, 180); }), "ERangeError: Range check error");
  EXPECT_EQ(x, -2147483647 - 1);  // untouched
  x = 2000000000;
  // The offset is 4000000000. A quarter turn moves it to y, where it no longer fits.
  EXPECT_EQ(ErrorOf([&] { RotateCoordsAroundXY(x, y, -2000000000, 0, 90); }), "ERangeError: Range check error");
  EXPECT_EQ(ErrorOf([&] { RotateCoordsAroundXY(x, y, 0, 0, NAN); }), "EInvalidOp: Invalid floating point operation");
}

// The format chooses the parts: degrees, minutes or seconds. Only the last part shown is rounded,
// and it carries: 12.99999 degrees are 12 degrees 59 minutes 59.964 seconds, which one digit turns
// into 13 degrees and zeros. Degrees alone are cut, so 45.5 gives "45". A small negative angle
// keeps its sign when minutes follow, but plain "0" has none.
TEST_F(BoardUnits, AngleTexts) {
  struct {
    double Value;
    const char* Format;
    TDimensionUnit Unit;
    int32_t Precision;
    const char* Want;
  } cases[] = {
      {45.5, "10*10*", eDegrees, 2, "<45\u00B030'>"},
      {45.50125, "10*10*10**", eDegrees, 1, "<45\u00B030'04.5''>"},
      {45.5, "10", eDegrees, 2, "<45>"},
      {45.5, "other", eDegrees, 2, "<45\u00B0>"},
      {45.5, "", eDegrees, 2, "<>"},
      {12.7, "10*10*", eDegrees, 0, "<12\u00B042'>"},  // 761.99999 minutes in floats
      {12.99999, "10*10*10**", eDegrees, 1, "<13\u00B000'00.0''>"},
      {10.0025, "10*10*10**", eDegrees, 0, "<10\u00B000'09''>"},
      {1.5125, "10*10*10**", eDegrees, 2, "<1\u00B030'45.00''>"},
      {-45.5, "10*10*", eDegrees, 2, "<-45\u00B030'>"},
      {-45.5, "10", eDegrees, 2, "<-45>"},
      {-0.2, "10", eDegrees, 2, "<0>"},
      {-0.2, "10*10*", eDegrees, 2, "<-0\u00B012'>"},
      {180, "10", eRadians, 4, "<3.1416>"},
      {90, "x", eRadians, 2, "<1.57>"},
      {180, "", eRadians, 4, "<>"},
      {30, "10", eMils, 1, "<30>"},  // any unit but radians counts as degrees
  };
  // The "<" and ">" are the prefix and suffix; they are written even when an empty format leaves
  // out the number.
  auto check = [&](const char* where) {
    for (auto& c : cases)
      EXPECT_EQ(AngleToFormattedString(c.Value, c.Format, c.Unit, c.Precision, "<", ">", false), c.Want)
          << where << " " << c.Value << " " << c.Format;
  };
  check("C locale");
  // The wanted texts do not change, so the radians and the seconds keep their "." here too.
  if (DecimalComma()) check("decimal comma");
  SetLocaleLanguage(0x0411);
  EXPECT_EQ(AngleToFormattedString(45.5, "10*10*", eDegrees, 0, "", "", true), "45\u00B030'");
  EXPECT_EQ(ErrorOf([] { AngleToFormattedString(NAN, "10", eDegrees, 0, "", "", false); }),
            "EInvalidOp: Invalid floating point operation");
}

// The format fixes how the unit is written: " (in)" after the number, "mm" joined to it, or
// nothing. An empty or unknown format gives an empty text. 10000000 units are 1 in, 2.54 cm or
// 25.4 mm. eAutomaticUnit follows the display unit, and an angle unit gives a zero with empty
// brackets.
TEST_F(BoardUnits, DistanceTexts) {
  using rtl::eLinearDimension;
  struct {
    double Value;
    const char* Format;
    TDimensionUnit Unit;
    int32_t Precision;
    TUnit Display;
    const char* Want;
  } cases[] = {
      {10000000, "10 (mil)", eInches, 2, eMetric, "1.00 (in)"},
      {125000, "10mil", eMils, 1, eMetric, "12.5mil"},
      {125000, "10", eMils, 3, eMetric, "12.500"},
      {125000, "", eMils, 3, eMetric, ""},
      {125000, "10 mil", eMils, 3, eMetric, ""},
      {10000000, "10 (mil)", eCentimeters, 3, eImperial, "2.540 (cm)"},
      {10000000, "10mil", eMillimeters, 2, eImperial, "25.40mm"},
      {10000000, "10 (mil)", eDegrees, 2, eImperial, "0.00 ()"},
      {10000000, "10 (mil)", eRadians, 1, eImperial, "0.0 ()"},
      {10000000, "10mil", eAutomaticUnit, 0, eImperial, "1000mil"},
      {10000000, "10mil", eAutomaticUnit, 1, eMetric, "25.4mm"},
      {12346, "10", eMils, 4, eMetric, "1.2350"},  // the coordinate is rounded at the mil digits
  };
  // The dimension text is only shown: under a decimal comma each "." of the cases is a ",".
  auto check = [&](const char* where, char separator) {
    for (auto& c : cases) {
      // Replacing each "." is right because the table's texts have points only inside numbers.
      std::string want = c.Want;
      for (char& ch : want)
        if (ch == '.') ch = separator;
      EXPECT_EQ(DistanceToFormattedString(c.Value, c.Format, c.Unit, c.Precision, "", "", c.Display, eLinearDimension,
                                          false),
                want)
          << where << " " << c.Value << " " << c.Format;
    }
  };
  check("C locale", '.');
  if (DecimalComma()) {
    check("decimal comma", ',');
    EXPECT_EQ(DistanceToFormattedString(10000000, "10 (mil)", eInches, 2, "", "", eMetric, eLinearDimension, false),
              "1,00 (in)");
    // the number alone takes the separator: a prefix's or suffix's "." stays
    EXPECT_EQ(DistanceToFormattedString(125000, "10mil", eMils, 1, "L.", ".", eMetric, eLinearDimension, false),
              "L.12,5mil.");
  }
  // Back to the C locale, as the texts below are written with ".".
  std::setlocale(LC_ALL, "C");
  ::setenv("LC_ALL", "C", 1);

  // The value becomes a coordinate half to even; with four mil digits it shows.
  SetFractionalDigits(eImperial, 4);
  struct {
    double Value;
    const char* Want;
  } halves[] = {{25000.5, "2.5000"}, {25001.5, "2.5002"}, {25002.5, "2.5002"}, {-25000.5, "-2.5000"}};
  // 25001.5 goes up and 25002.5 goes down, both to the even 25002. Rounding halves up would make
  // the second 25003.
  for (auto& h : halves)
    EXPECT_EQ(DistanceToFormattedString(h.Value, "10", eMils, 4, "", "", eMetric, eLinearDimension, false), h.Want);
  // The value passes through a 32-bit coordinate, so 3e9 units raise an error even though the
  // argument is a double.
  EXPECT_EQ(ErrorOf([] { DistanceToFormattedString(3e9, "10", eMils, 0, "", "", eMetric, eLinearDimension, false); }),
            "ERangeError: Range check error");
}

// In an Asian locale with a TrueType font the first two characters of the prefix give way to the
// sign and a blank, so "abc" becomes the sign, a blank and "c". A prefix whose first character is
// above 248 is kept whole, and 248 itself is still replaced.
TEST_F(BoardUnits, DiameterPrefixes) {
  struct {
    int32_t Lcid;
    bool TT;
    const char* Prefix;
    const char* Want;
  } cases[] = {
      // outside the Asian branch the prefix is replaced by the sign and a blank, whatever it held
      {0x0409, false, "", "\u00F8 "},        {0x0409, true, "D=x", "\u00F8 "},       {0x0409, false, "ab", "\u00F8 "},
      {0x0409, false, "A", "\u00F8 "},       {0x0409, false, "ABCD", "\u00F8 "},     {0x0409, false, "\u03A6", "\u00F8 "},
      {0x0411, false, "D=x", "\u00F8 "},     // Asian without TrueType: the plain sign
      {0x0411, true, "", "\u03A6 "},         {0x0411, true, "ab", "\u03A6 "},        {0x0411, true, "abc", "\u03A6 c"},
      {0x0804, true, "\u00F8 r", "\u03A6 r"},  // #248 is rebuilt
      {0x0412, true, "\u03A6", "\u03A6"},    // above 248: kept
      {0x0412, true, "\u00F9x", "\u00F9x"},
      {0x0411, true, "\u03A6\u03A6\u03A6", "\u03A6\u03A6\u03A6"},
  };
  for (auto& c : cases) {
    SetLocaleLanguage(c.Lcid);
    // Both kinds of diameter must give the same text.
    for (auto kind : {rtl::eLinearDiameterDimension, rtl::eRadialDiameterDimension})
      EXPECT_EQ(DistanceToFormattedString(100000, "10", eMils, 0, c.Prefix, "!", eMetric, kind, c.TT),
                std::string(c.Want) + "10!")
          << c.Lcid << " '" << c.Prefix << "'";
  }
  // The last case left an Asian language set, and TrueType is true, so a diameter would have its
  // prefix rebuilt here. A radial dimension keeps "ab".
  EXPECT_EQ(DistanceToFormattedString(100000, "10", eMils, 0, "ab", "", eMetric, rtl::eRadialDimension, true), "ab10");
  // 10000000 units are 1000 mil: the prefix's characters from the third on do not survive
  SetLocaleLanguage(0x0409);
  EXPECT_EQ(DistanceToFormattedString(10000000, "10", eMils, 0, "ABCD", "", eImperial, rtl::eLinearDiameterDimension,
                                      false),
            "\u00F8 1000");
}

TEST_F(BoardUnits, NameTables) {
  const char* shapes[] = {"NoShape",    "Round",     "Rectangular", "Octagonal",   "Circle",
                          "Arc",        "Terminator", "RoundRect",  "RotatedRect", "Rounded Rectangular"};
  for (int32_t i = 0; i < 10; ++i) {
    EXPECT_EQ(ShapeToString(i), shapes[i]);
    // Reading each name back also shows that no two shapes share one.
    EXPECT_EQ(StringToShape(shapes[i]), i);
  }
  EXPECT_EQ(ShapeToString(-1), "");
  EXPECT_EQ(ShapeToString(10), "");
  // Names are matched without regard to case; a name not in the table gives the "no shape" value
  // and not an error.
  EXPECT_EQ(StringToShape("roundrect"), eRoundRectShape);
  EXPECT_EQ(StringToShape("rounded rectangular"), eRoundedRectangular);
  EXPECT_EQ(StringToShape("Square"), eNoShape);
  EXPECT_EQ(StringToShape(""), eNoShape);
  EXPECT_EQ(UnitToString(eMetric), "Metric (mm)");
  EXPECT_EQ(UnitToString(eImperial), "Imperial (mil)");
  EXPECT_EQ(UnitToString(2), "");
  EXPECT_EQ(StringToUnit("metric (mm)"), eMetric);
  EXPECT_EQ(StringToUnit("Imperial (mil)"), eImperial);
  // Only the full name counts. "Metric" alone is unknown, and an unknown unit is taken as
  // imperial.
  EXPECT_EQ(StringToUnit("Metric"), eImperial);
  EXPECT_EQ(StringToUnit(""), eImperial);
  const char* modes[] = {"Solid", "Transparent", "Wireframe", "Hidden", "Not Assigned"};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(DisplayModeToName(i), modes[i]);
  EXPECT_EQ(Layer2String(1), "Top Layer");
  EXPECT_EQ(Layer2String(59), "Mechanical Layer 3");
  EXPECT_EQ(String2Layer("Mechanical Layer 3"), 59);
  // The round trip over 0 to 82 can hold only if each layer has a name of its own.
  for (TV6_Layer L = 0; L <= 82; ++L) EXPECT_EQ(String2Layer(Layer2String(L)), L) << L;
  std::string ini = GetIniFileName();
  EXPECT_EQ(ini.rfind(rtl::SpecialFolder_QuorinApplicationData(), 0), 0u);
  // 11 is the length of "/KELVRA.INI", so this compares the end of the path.
  EXPECT_EQ(ini.substr(ini.size() - 11), "/KELVRA.INI");
}

// Going from layer to plot and back returns the same layer for 0 to 73: 55 becomes 72 and then 55
// again. The other way loses detail, since the plots 55 to 72 all belong to layer 55, so plot 60
// comes back as 72.
TEST_F(BoardUnits, LayerAndPlotMapsForEveryValue) {
  // Layers: 1..54 the same number, 55 drill guide, 56 keep-out, 57..72 mechanical, 73 drill drawing.
  for (TV6_Layer L = 0; L <= 82; ++L) {
    TV6_PlotLayer want = 0;
    if (L >= 1 && L <= 54) want = L;
    if (L == 55) want = 72;
    if (L == 56) want = 73;
    // The mechanical layers are shifted as a block: 57 becomes 74 and 72 becomes 89.
    if (L >= 57 && L <= 72) want = 74 + (L - 57);
    if (L == 73) want = 107;
    EXPECT_EQ(LayerTypeToPlot(L), want) << L;
  }
  EXPECT_EQ(LayerTypeToPlot(74), eV6_NullPlot);  // multi-layer
  // Covers the whole plot range; the numbers above 107 have no layer and give 0.
  for (TV6_PlotLayer P = 0; P < cV6_PlotLayerCount; ++P) {
    TV6_Layer want = 0;
    if (P >= 1 && P <= 54) want = P;
    if (P >= 55 && P <= 72) want = 55;
    if (P == 73) want = 56;
    if (P >= 74 && P <= 89) want = 57 + (P - 74);
    if (P >= 90 && P <= 107) want = 73;
    EXPECT_EQ(PlotTypeToLayer(P), want) << P;
  }
  EXPECT_EQ(PlotTypeToLayer(eV6_TopPadMasterPlot), 0);
  EXPECT_EQ(PlotTypeToLayer(eV6_BottomPadMasterPlot), 0);
}

// A language is recognised whatever its region. The low ten bits of a Windows locale number name
// the language, so 0x0409 and 0x0809 both hold 0x009, English.
TEST_F(BoardUnits, Locale) {
  struct {
    int32_t Lcid;
    const char* Name;
    bool Japanese, English, Asian;
  } cases[] = {
      {0x0409, "English", false, true, false}, {0x0809, "English", false, true, false},
      {0x0411, "Japanese", true, false, true}, {0x0804, "Chinese", false, false, true},
      {0x0404, "Chinese", false, false, true}, {0x0412, "Korean", false, false, true},
      {0x0407, "German", false, false, false},
  };
  for (auto& c : cases) {
    SetLocaleLanguage(c.Lcid);
    EXPECT_EQ(GetLocaleData(0x0800, LOCALE_SENGLANGUAGE), c.Name);
    // Any item other than the language name gives an empty text here, even with a language set.
    EXPECT_EQ(GetLocaleData(0x0800, 0x0002), "");
    EXPECT_EQ(IsLocaleLanguageJapanese(), c.Japanese) << c.Lcid;
    EXPECT_EQ(IsLocaleLanguageEnglish(), c.English) << c.Lcid;
    EXPECT_EQ(IsLocaleLanguageAsian(), c.Asian) << c.Lcid;
  }
  // Null brings back the default source. The result is English only because SetUp has set LC_ALL
  // to "C".
  SetLocaleLanguageSource(nullptr);  // rtl's settings: the tests run in the C locale, English
  EXPECT_TRUE(IsLocaleLanguageEnglish());
}

// The encoded form is a list of decimal numbers separated by commas. A character above 65535 may
// be given whole or as a UTF-16 pair: 55357 and 56832 together are 128512. Blanks around a number
// are allowed.
TEST_F(BoardUnits, EncodedTexts) {
  struct {
    const char* Encoded;
    const char* Wide;
  } good[] = {
      {"65,66", "AB"},           {" 65 , 66 ", "AB"},         {"", ""},
      {"248", "\u00F8"},         {"934,32", "\u03A6 "},       {"176", "\u00B0"},
      {"55357,56832", "\U0001F600"}, {"128512", "\U0001F600"}, {"1114111", "\U0010FFFF"},
  };
  for (auto& g : good) EXPECT_EQ(ConvertEncodedText2WideString(g.Encoded), g.Wide) << g.Encoded;
  EXPECT_EQ(ConvertEncodedText2WideString("0"), std::string(1, '\0'));
  // Half a pair is refused, alone, in the wrong order or before another character. So are 1114112,
  // one past the last Unicode character, and empty places between commas.
  for (const char* bad : {"55357", "56832", "55357,65", "65,56832", "1114112", "-1", "x", "65,", "6 5", "65,,66"})
    EXPECT_EQ(ErrorOf([&] { ConvertEncodedText2WideString(bad); }).rfind("EConvertError: ", 0), 0u) << bad;

  EXPECT_EQ(ConvertWideString2EncodedText("AB"), "65,66");
  // Encoding writes a character above 65535 as its two UTF-16 halves, never as one number.
  EXPECT_EQ(ConvertWideString2EncodedText("\U0001F600x"), "55357,56832,120");
  EXPECT_EQ(ConvertWideString2EncodedText("\u00F8\u03A6"), "248,934");
  // Encoding stops at a NUL, though decoding "0" above yields one, so such a text does not survive
  // the round trip.
  EXPECT_EQ(ConvertWideString2EncodedText(std::string("A\0B", 3)), "65");
  EXPECT_EQ(ConvertWideString2EncodedText(""), "");
  EXPECT_EQ(StringToWideString("\u00F8x"), "\u00F8x");
}

TEST_F(BoardUnits, ShortTextsCountCharacters) {
  std::string prefix;
  for (int i = 0; i < 300; ++i) prefix += "\u00F8";
  std::string s = AngleToFormattedString(1, "10", eDegrees, 0, prefix, "", false);
  // The limit counts characters and not bytes. The prefix alone fills it, so the number that
  // should follow is cut off.
  EXPECT_EQ(s.size(), 510u);  // 255 two-byte characters
  EXPECT_EQ(GetStringFromRealEx(3.14159), "3.14");
  if (DecimalComma()) {
    EXPECT_EQ(GetStringFromRealEx(-2.005e3), "-2005,00");  // shown, with the locale's separator
  }
}

}  // namespace
}  // namespace design
