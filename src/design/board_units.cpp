/*
 * Converts between integer board coordinates, 10000 to the mil, and mils, millimetres and their
 * texts, and does the same for areas, angles, shape, unit and layer names and character codes. A
 * length text loses its blanks and its unit word, is read as a number, scaled and, for a
 * coordinate, checked against 32 bits; the way back rounds, trims zeros and adds the unit. The two
 * digit settings are shared state that affects the rounding of most length output. Malformed
 * length texts give 0, while numeric arguments out of range raise. Language questions all go
 * through LocaleLanguage, which a replaceable source can answer.
 */
#include "design/board_units.h"

#include <cmath>
#include <limits>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "classlib/interfaces.h"
#include "classlib/sysutils.h"
#include "classlib/utf16.h"
#include "rtl/client.h"
#include "rtl/folders.h"
#include "rtl/system_utils.h"

namespace design {

using classlib::EConvertError;
using classlib::EInvalidOp;
using classlib::ERangeError;
using classlib::Format;

namespace {

// The millimetres of one mil.
constexpr long double cMMPerMil = 0.0254L;
constexpr double cPiOver180 = 0.017453292519943295769;

// Decimals shown for mils and for millimetres. They change only through SetFractionalDigits, which
// holds them to 3 to 4 and 3 to 5.
int32_t GMilDigits = 3;
int32_t GMMDigits = 5;

// A static inside the function is built at first use, so it exists even if another static
// initialiser asks for it early.
std::function<int32_t()>& LanguageSource() {
  static std::function<int32_t()> source;
  return source;
}

int32_t ToCoord(double v) {
  // Keeps NaN, infinities and huge values away from Round. The half unit of slack admits values
  // that may still round into range; 2147483647.4 becomes 2147483647.
  if (!std::isfinite(v) || v < -2147483648.5 || v > 2147483647.5)
    throw ERangeError("Range check error");
  int64_t r = classlib::Round(v);
  // Catches a value that passed the first test but was rounded just past the limit.
  if (r < INT32_MIN || r > INT32_MAX) throw ERangeError("Range check error");
  return static_cast<int32_t>(r);
}

int32_t Int64ToCoord(int64_t v) {
  if (v < INT32_MIN || v > INT32_MAX) throw ERangeError("Range check error");
  return static_cast<int32_t>(v);
}

// Stops NaN and infinities before fmod or the trigonometric functions could spread them into a
// result.
void CheckAngle(double a) {
  if (!std::isfinite(a)) throw EInvalidOp("Invalid floating point operation");
}

// Byte length of the UTF-8 character starting at s[i].
size_t CharLength(std::string_view s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // Only the lead byte is examined: 0xE2 shifted right by 4 is 14, so the length is 3. A stray
  // byte counts as one character, so callers stepping through the text always advance.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  // A character cut off by the end of the text is shortened to the bytes that are left.
  return i + n > s.size() ? s.size() - i : n;
}

// The text from character Index (0-based) on.
std::string_view FromChar(std::string_view s, size_t Index) {
  size_t i = 0;
  for (size_t k = 0; k < Index && i < s.size(); ++k) i += CharLength(s, i);
  return s.substr(i);
}

// Code point of the first character, 0 for an empty text. A surrogate pair is joined: D83D and
// DE00 give 0x10000 + 0xF400 + 0x200, which is 0x1F600.
uint32_t FirstCode(std::string_view s) {
  if (s.empty()) return 0;
  std::u16string w = classlib::Utf8ToUtf16(s.substr(0, CharLength(s, 0)));
  if (w.size() == 2) return 0x10000 + ((w[0] - 0xD800u) << 10) + (w[1] - 0xDC00u);
  return w.empty() ? 0 : w[0];
}

std::string RemoveBlanks(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c != ' ') r += c;
  return r;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The whole text as a finite real with ".", or false.
bool ReadReal(std::string_view s, double& v) {
  if (s.empty()) return false;
  double r = 0;
  // A nonzero code means the text was not read whole, so trailing words are refused. The caller's
  // v is written only on success.
  if (classlib::Val(s, r) != 0 || !std::isfinite(r)) return false;
  v = r;
  return true;
}

// Truncation that forgives the last bits of float error: 761.99999999999989 minutes are 762.
long double TolerantFloor(long double x) {
  long double n = std::nearbyint(x);
  // The tolerance is 1e-9 up to a magnitude of 1 and grows with the value beyond that, as the
  // float error does; at 762 it is about 7.6e-7.
  if (std::fabs(x - n) <= 1e-9L * std::max<long double>(1.0L, std::fabs(x))) return n;
  return std::floor(x);
}

// A number text written with "." as it is shown: with the locale's decimal separator.
std::string Shown(std::string s) {
  if (size_t point = s.find('.'); point != std::string::npos) {
    const std::string separator = rtl::GetLocaleDecimalSeparator();
    if (separator != ".") s.replace(point, 1, separator);
  }
  return s;
}

int64_t FieldToInt(long double v) {
  // The negated comparison also refuses NaN. The limit lies just below 2^63, above which the cast
  // would be undefined.
  if (!(v < 9.2e18L)) throw EInvalidOp("Invalid floating point operation");
  return static_cast<int64_t>(v);
}

}  // namespace

// ---------------------------------------------------------------- shared helpers

double RoundToFractionalDigits(double v, int D) {
  double i = std::trunc(v);
  double f = v - i;
  double m = std::pow(10.0, D);
  return i + static_cast<double>(std::nearbyint(f * m)) / m;
}

// Fixed notation without trailing zeros: with three decimals, 12.5 is first 12.500 and ends as
// 12.5, while 12 loses its point as well.
std::string FixedTrimmed(double v, int Decimals) {
  if (Decimals <= 0) return Format("%.0f", {v});
  std::string s = Format("%.*f", {Decimals, v});
  // Without a point the zeros may belong to the whole number, so they must not be trimmed.
  if (s.find('.') == std::string::npos) return s;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Counts characters rather than bytes, so the cut does not split a multi-byte character.
std::string CutChars(std::string s, size_t Count) {
  size_t i = 0;
  for (size_t k = 0; k < Count && i < s.size(); ++k) i += CharLength(s, i);
  s.resize(i);
  return s;
}

std::string ShortText(std::string s) { return CutChars(std::move(s), 255); }

// ---------------------------------------------------------------- settings

int32_t SetFractionalDigits(TUnit U, int32_t Digits) {
  int32_t previous;
  if (U == eImperial) {
    previous = GMilDigits;
    GMilDigits = std::clamp(Digits, 3, 4);
  } else if (U == eMetric) {
    previous = GMMDigits;
    GMMDigits = std::clamp(Digits, 3, 5);
  } else {
    QL_ASSERT(false, "Unexpected Unit");
  }
  return previous;
}

int32_t FractionalDigits(TUnit U) { return U == eImperial ? GMilDigits : GMMDigits; }

// Millimetre digits start at 5 and stay there when the client, the manager or the reader is not
// available. Mils are set to 3 whatever the options hold.
void LoadFractionalDigits() {
  int32_t mm = 5;
  if (classlib::IPtr<rtl::IClient> client = rtl::Client()) {
    classlib::IPtr<rtl::IOptionsManager> manager;
    classlib::OleCheck(client->GetOptionsManager(manager));
    if (manager) {
      classlib::IPtr<rtl::IOptionsReader> reader;
      classlib::OleCheck(manager->GetOptionsReader("Kelvra", GetIniFileName(), reader));
      // The current value goes in as the default, so an absent entry keeps 5; the setter below
      // clamps what was read.
      if (reader) classlib::OleCheck(reader->ReadInteger("SystemOptions", "FractionalDigits_mm", mm, mm));
    }
  }
  SetFractionalDigits(eImperial, 3);
  SetFractionalDigits(eMetric, mm);
}

// ---------------------------------------------------------------- conversions

double RealToMils(double C) { return C / 10000; }
double RealToMMs(double C) { return static_cast<double>(C * cMMPerMil / 10000); }
double CoordToMils(int32_t C) { return RoundToFractionalDigits(C / 10000.0, GMilDigits); }
double CoordToMMs(int32_t C) { return RoundToFractionalDigits(CoordToMMs_FullPrecision(C), GMMDigits); }
double CoordToMMs_FullPrecision(int32_t C) { return static_cast<double>(C * cMMPerMil / 10000); }
int32_t MilsToCoord(double M) { return ToCoord(M * 10000); }
// One millimetre is 10000 / 0.0254, about 393700.79, and so becomes coordinate 393701.
int32_t MMsToCoord(double M) { return ToCoord(MMsToRealCoord(M)); }
double MilsToRealCoord(double M) { return M * 10000; }
double MMsToRealCoord(double M) { return static_cast<double>(M * 10000 / cMMPerMil); }

// Brings the angle into 0 to 360 before scaling: 450 counts as 90 and -90 as 270.
double Degrees2Radians(double Angle) {
  CheckAngle(Angle);
  // The result the subtracting and adding loops reach, without looping.
  if (Angle > 360) {
    Angle = std::fmod(Angle, 360.0);
    // Positive whole turns end at 360 rather than 0, so 720 gives the radians of a full circle.
    if (Angle == 0) Angle = 360;
  } else if (Angle < 0) {
    Angle = std::fmod(Angle, 360.0);
    if (Angle < 0) Angle += 360;
    // For negative whole turns fmod leaves -0; adding 0.0 makes it a plain 0.
    Angle += 0.0;
  }
  return Angle * cPiOver180;
}

// The result lies in 0 to 360 with both ends possible: 720 becomes 360 but 1080 becomes 0. Code
// that compares the result must treat the two alike, as RotateAround does.
void NormalizeAngle(double& Angle) {
  CheckAngle(Angle);
  double a = Angle;
  if (a > 720) a = std::fmod(a, 360.0);
  if (a > 360) a -= 360;
  if (a < 0) {
    a = std::fmod(a, 360.0);
    if (a < 0) a += 360;
    a += 0.0;  // -0 becomes 0
  }
  Angle = a;
}

// Turns (x, y) counter-clockwise about (Xr, Yr), with y pointing up. Quarter turns only swap and
// negate the offsets, so they are exact: (10,0) turned by 90 about the origin is (0,10).
void RotateAround(int64_t& x, int64_t& y, int64_t Xr, int64_t Yr, double Angle) {
  NormalizeAngle(Angle);
  const int64_t dx = x - Xr, dy = y - Yr;
  int64_t rx, ry;
  if (Angle == 0 || Angle == 360) {
    rx = dx;
    ry = dy;
  } else if (Angle == 90) {
    rx = -dy;
    ry = dx;
  } else if (Angle == 180) {
    rx = -dx;
    ry = -dy;
  } else if (Angle == 270) {
    rx = dy;
    ry = -dx;
  } else {
    double a = Angle * cPiOver180;
    double c = std::cos(a), s = std::sin(a);
    // The offset is rounded before the centre is added, so the same shape turns alike wherever it
    // lies.
    rx = classlib::Round(static_cast<double>(dx) * c - static_cast<double>(dy) * s);
    ry = classlib::Round(static_cast<double>(dx) * s + static_cast<double>(dy) * c);
  }
  x = rx + Xr;
  y = ry + Yr;
}

int32_t CheckedCoord(int64_t v) { return Int64ToCoord(v); }

void RotateCoordsAroundXY(int32_t& x, int32_t& y, int32_t Xr, int32_t Yr, double Angle) {
  int64_t nx = x, ny = y;
  RotateAround(nx, ny, Xr, Yr, Angle);
  // Both results are checked before either is stored, so a range error leaves x and y as they
  // were.
  int32_t cx = Int64ToCoord(nx);
  int32_t cy = Int64ToCoord(ny);
  x = cx;
  y = cy;
}

// The tolerance is absolute, in whatever unit the caller uses; NaN equals nothing.
bool CoordsEqual(double c1, double c2) { return std::fabs(c1 - c2) <= 0.0001; }

// ---------------------------------------------------------------- text forms

std::string CoordUnitToString(int32_t C, TUnit U) {
  if (U == eImperial) return ShortText(FixedTrimmed(CoordToMils(C), GMilDigits) + "mil");
  return ShortText(FixedTrimmed(CoordToMMs(C), GMMDigits) + "mm");
}

std::string RealUnitToString(double R, TUnit U) { return RealUnitToStringExtraDigits(R, U, 0); }

// Converts without the rounding of the Coord forms, so the extra digits carry real information.
std::string RealUnitToStringExtraDigits(double R, TUnit U, int32_t ExtraDigits) {
  if (U == eImperial) return ShortText(FixedTrimmed(RealToMils(R), GMilDigits + ExtraDigits) + "mil");
  return ShortText(FixedTrimmed(RealToMMs(R), GMMDigits + ExtraDigits) + "mm");
}

namespace {
// S upper-cased; cut before First and true, else cut before Second and false, else Default.
bool UnitWord(std::string& S, std::string_view First, std::string_view Second, bool Default) {
  S = classlib::UpperCase(S);
  // First wins if both words occur. Everything from the unit word on is dropped, so 25.4mm becomes
  // 25.4.
  size_t p = S.find(First);
  if (p != std::string::npos) {
    S.resize(p);
    return true;
  }
  p = S.find(Second);
  if (p != std::string::npos) {
    S.resize(p);
    return false;
  }
  return Default;
}

// The number part of S and its unit, or false when S names no number.
bool SplitLength(std::string& S, TUnit& U, bool& Metric) {
  // On entry U is the unit for a text that names none, on exit the unit found. A text refused here
  // leaves U alone.
  S = RemoveBlanks(S);
  if (S.empty() || IsAsciiLetter(S[0])) return false;
  Metric = MetricString(S, U);
  U = Metric ? eMetric : eImperial;
  return true;
}
}  // namespace

bool MetricString(std::string& S, TUnit DefaultUnits) { return UnitWord(S, "MM", "MIL", DefaultUnits == eMetric); }

bool ImperialString(std::string& S, TUnit DefaultUnits) {
  return UnitWord(S, "MIL", "MM", DefaultUnits == eImperial);
}

// Example: "1 mil" gives 10000 and "1mm" gives 393701. C is cleared first, so each early return
// means 0.
void StringToCoordUnit(std::string S, int32_t& C, TUnit& U) {
  C = 0;
  bool metric = false;
  if (!SplitLength(S, U, metric)) return;
  double v = 0;
  if (!ReadReal(S, v)) return;
  try {
    C = metric ? MMsToCoord(v) : MilsToCoord(v);
  } catch (const ERangeError&) {
    // A length beyond the board is as malformed as no number.
  }
}

// Works like StringToCoordUnit but keeps the fraction and has no 32-bit limit; only a result that
// is not finite is turned into 0.
void StringToRealUnit(std::string S, double& R, TUnit& U) {
  R = 0;
  bool metric = false;
  if (!SplitLength(S, U, metric)) return;
  double v = 0;
  if (!ReadReal(S, v)) return;
  double r = metric ? MMsToRealCoord(v) : MilsToRealCoord(v);
  if (std::isfinite(r)) R = r;
}

std::string SqrCoordToUnitString(double Area, TUnit U, uint32_t DecDigits) {
  // The area itself is converted: squaring a rounded side loses the last digits.
  long double perUnit = U == eImperial ? 10000.0L : 10000.0L / cMMPerMil;
  // Divides by the square of the coordinates per unit, so 200000000 is 2 sq. mils. DecDigits
  // counts significant digits in the general format, not decimals.
  double v = static_cast<double>(Area / (perUnit * perUnit));
  int digits = static_cast<int>(std::clamp<uint32_t>(DecDigits, 1, 18));
  return classlib::FloatToStrF(v, classlib::ffGeneral, digits, 0) + (U == eImperial ? " sq. mils" : " sq. mm");
}

double UnitStrToSqrCoords(std::string_view S, TUnit U) {
  // Removing blanks turns the written " sq. mils" into "sq.mils", the form searched for below. The
  // search respects case, and a text without a unit is taken in U.
  std::string s = RemoveBlanks(S);
  bool imperial = U == eImperial;
  if (size_t p = s.find("sq.mils"); p != std::string::npos) {
    s.erase(p, 7);
    imperial = true;
  } else if (size_t q = s.find("sq.mm"); q != std::string::npos) {
    s.erase(q, 5);
    imperial = false;
  }
  // Stored texts have "."; one a person typed under a comma locale has the locale's separator.
  if (s.find('.') == std::string::npos) {
    const std::string separator = rtl::GetLocaleDecimalSeparator();
    if (size_t p = s.find(separator); separator != "." && p != std::string::npos) s.replace(p, separator.size(), ".");
  }
  double v = 0;
  if (!ReadReal(s, v)) return 0;
  long double perUnit = imperial ? 10000.0L : 10000.0L / cMMPerMil;
  double r = static_cast<double>(v * perUnit * perUnit);
  return std::isfinite(r) ? r : 0;
}

// TextFormat selects the fields: "10" gives bare degrees, "10*10*" adds minutes, "10*10*10**" adds
// seconds, and another non-empty format gives degrees with their sign. An empty format leaves only
// prefix and suffix. Radians are a plain decimal number.
std::string AngleToFormattedString(double TextValue, std::string_view TextFormat, TDimensionUnit TextDimensionUnit,
                                   int32_t TextPrecision, std::string_view TextPrefix,
                                   std::string_view TextSuffix, bool UseTTFonts) {
  (void)UseTTFonts;  // the degree sign is U+00B0 in either branch
  CheckAngle(TextValue);
  int precision = std::clamp(TextPrecision, 0, 18);
  std::string text;
  if (TextDimensionUnit == eRadians) {
    if (!TextFormat.empty()) text = Format("%.*f", {precision, TextValue * cPiOver180});
  } else if (!TextFormat.empty()) {
    // The fields come from the angle counted in units of the last field shown, so that float error
    // cannot drop a unit and rounded seconds carry into the minutes.
    long double a = std::fabs(static_cast<long double>(TextValue));
    int64_t deg = 0, min = 0;
    std::string seconds;
    if (TextFormat == "10*10*10**") {
      long double scale = std::pow(10.0L, precision);
      // Rounding happens once, on the smallest unit, before the split. At precision 0, 12.9999
      // degrees is 46799.64 seconds, rounds to 46800 and gives 13 degrees, 00 minutes, 00 seconds
      // instead of 60 seconds.
      long double units = std::nearbyint(a * 3600 * scale);
      long double d = std::floor(units / (3600 * scale));
      long double rest = units - d * 3600 * scale;
      long double m = std::floor(rest / (60 * scale));
      long double s = (rest - m * 60 * scale) / scale;
      deg = FieldToInt(d);
      min = FieldToInt(m);
      seconds = Format("%.*f", {precision, static_cast<double>(s)});
      size_t point = seconds.find('.');
      // Pads the whole part of the seconds to two digits, so 5.25 is shown as 05.25.
      if ((point == std::string::npos ? seconds.size() : point) == 1) seconds = "0" + seconds;
    } else if (TextFormat == "10*10*") {
      // Minutes are cut, not rounded: 12.7 degrees is 762 minutes, hence 12 degrees and 42
      // minutes.
      long double total = TolerantFloor(a * 60);
      deg = FieldToInt(std::floor(total / 60));
      min = FieldToInt(total - static_cast<long double>(deg) * 60);
    } else {
      deg = FieldToInt(TolerantFloor(a));
    }
    // The fields come from the absolute value, so the sign is added separately. It is dropped when
    // all shown digits are zero: -0.2 in whole degrees reads 0.
    bool negative = TextValue < 0 && (deg != 0 || min != 0 || seconds.find_first_of("123456789") != std::string::npos);
    std::string sign = negative ? "-" : "";
    if (TextFormat == "10")
      text = sign + Format("%d", {deg});
    else if (TextFormat == "10*10*")
      text = sign + Format("%d\u00B0%.2d'", {deg, min});
    else if (TextFormat == "10*10*10**")
      text = sign + Format("%d\u00B0%.2d'", {deg, min}) + seconds + "''";
    else
      text = sign + Format("%d\u00B0", {deg});
  }
  return ShortText(std::string(TextPrefix) + text + std::string(TextSuffix));
}

std::string DistanceToFormattedString(double TextValue, std::string_view TextFormat,
                                      TDimensionUnit TextDimensionUnit, int32_t TextPrecision,
                                      std::string_view TextPrefix, std::string_view TextSuffix, TUnit DisplayUnit,
                                      TDimensionKind DimensionKind, bool UseTTFonts) {
  // The value is first rounded to a whole coordinate, which raises if it does not fit in 32 bits.
  int32_t C = ToCoord(TextValue);
  if (TextDimensionUnit == eAutomaticUnit) TextDimensionUnit = DisplayUnit == eImperial ? eMils : eMillimeters;
  double value = 0;
  std::string word;
  switch (TextDimensionUnit) {
    case eMillimeters: value = CoordToMMs(C); word = "mm"; break;
    case eMils: value = CoordToMils(C); word = "mil"; break;
    // Inches and centimetres are derived from values already rounded to the mil or millimetre
    // setting, so that setting limits their accuracy too.
    case eInches: value = CoordToMils(C) / 1000; word = "in"; break;
    case eCentimeters: value = CoordToMMs(C) / 10; word = "cm"; break;
    default: break;
  }
  // Trailing zeros stay, unlike in CoordUnitToString, so a dimension shows exactly TextPrecision
  // decimals.
  std::string n = Shown(Format("%.*f", {std::clamp(TextPrecision, 0, 18), value}));
  std::string text;
  if (TextFormat == "10")
    text = n;
  else if (TextFormat == "10mil")
    text = n + word;
  else if (TextFormat == "10 (mil)")
    text = n + " (" + word + ")";
  std::string prefix(TextPrefix);
  if (DimensionKind == rtl::eLinearDiameterDimension || DimensionKind == rtl::eRadialDiameterDimension) {
    if (IsLocaleLanguageAsian() && UseTTFonts) {
      if (prefix.empty() || FirstCode(prefix) <= 248) prefix = "\u03A6 " + std::string(FromChar(prefix, 2));
    } else {
      prefix = "\u00F8 ";
    }
  }
  return ShortText(prefix + text + std::string(TextSuffix));
}

std::string GetStringFromRealEx(double N) { return Shown(Format("%.*f", {2, N})); }

// ---------------------------------------------------------------- names and tables

namespace {
// The index is the TShape value: StringToShape casts it back, so the order must follow the
// enumeration.
const char* const cShapeNames[] = {"NoShape",    "Round",     "Rectangular", "Octagonal",   "Circle",
                                   "Arc",        "Terminator", "RoundRect",  "RotatedRect", "Rounded Rectangular"};
}

std::string ShapeToString(int32_t S) { return S >= 0 && S <= 9 ? cShapeNames[S] : ""; }

// Ignores case; a name that is not in the table gives eNoShape.
TShape StringToShape(std::string_view S) {
  std::string u = classlib::UpperCase(S);
  for (int32_t i = 0; i <= 9; ++i)
    if (u == classlib::UpperCase(cShapeNames[i])) return static_cast<TShape>(i);
  return eNoShape;
}

std::string UnitToString(int32_t U) {
  return U == eMetric ? "Metric (mm)" : U == eImperial ? "Imperial (mil)" : "";
}

// Matches the upper-cased text that UnitToString writes for metric; any other text counts as
// imperial.
TUnit StringToUnit(std::string_view S) { return classlib::UpperCase(S) == "METRIC (MM)" ? eMetric : eImperial; }

std::string DisplayModeToName(int32_t DisplayMode) {
  return DisplayMode >= 0 && DisplayMode < 5 ? cModelDisplayModeNames[DisplayMode] : "";
}

// Layers 57 to 72 map in order onto the mechanical plots, so 60 is eV6_Mechanical1Plot + 3.
// Numbers outside 1 to 73 give the null plot.
TV6_PlotLayer LayerTypeToPlot(TV6_Layer L) {
  if (L >= 1 && L <= 54) return L;
  if (L == 55) return eV6_DrillGuide_SpecialPlot;
  if (L == 56) return eV6_KeepOutLayerPlot;
  if (L >= 57 && L <= 72) return eV6_Mechanical1Plot + (L - 57);
  if (L == 73) return eV6_DrillDrawing_SpecialPlot;
  return eV6_NullPlot;
}

// Not a full inverse, since several plots share a layer: 55 to 72 all give 55 and 90 to 107 all
// give 73. Plots 74 to 89 map one to one, so 77 gives 60. Other numbers give 0.
TV6_Layer PlotTypeToLayer(TV6_PlotLayer L) {
  if (L >= 1 && L <= 54) return L;
  if (L >= 55 && L <= 72) return 55;
  if (L == 73) return 56;
  if (L >= 74 && L <= 89) return 57 + (L - 74);
  if (L >= 90 && L <= 107) return 73;
  return 0;
}

std::string Layer2String(TV6_Layer Layer) { return ShortText(LayerName(FromV6Layer(Layer))); }

TV6_Layer String2Layer(std::string_view Layer) { return ToV6Layer(LayerFromName(Layer)); }

std::string GetIniFileName() {
  return classlib::IncludeTrailingPathDelimiter(rtl::SpecialFolder_QuorinApplicationData()) + "KELVRA.INI";
}

// ---------------------------------------------------------------- locale

void SetLocaleLanguageSource(std::function<int32_t()> Source) { LanguageSource() = std::move(Source); }

namespace {
int32_t LocaleLanguage() {
  const auto& source = LanguageSource();
  // The low ten bits hold the primary language, so regional variants fall together: 0x0409 becomes
  // 0x09, English. A source that was set takes precedence over the system locale.
  return (source ? source() : rtl::GetLocaleID()) & 0x3FF;
}

struct TLanguageName {
  int32_t Id;
  const char* Name;
};
// Keyed by primary language id. A language not listed has an empty name, so the three language
// tests answer false for it.
const TLanguageName cLanguageNames[] = {
    {0x04, "Chinese"}, {0x05, "Czech"},   {0x07, "German"},  {0x09, "English"}, {0x0A, "Spanish"},
    {0x0C, "French"},  {0x10, "Italian"}, {0x11, "Japanese"}, {0x12, "Korean"}, {0x13, "Dutch"},
    {0x15, "Polish"},  {0x16, "Portuguese"}, {0x19, "Russian"}, {0x1D, "Swedish"}};

std::string EnglishLanguageName() {
  int32_t id = LocaleLanguage();
  for (const TLanguageName& e : cLanguageNames)
    if (e.Id == id) return e.Name;
  return "";
}
}  // namespace

std::string GetLocaleData(uint32_t AID, uint32_t AFlag) {
  (void)AID;  // only the system default locale is known here
  return AFlag == LOCALE_SENGLANGUAGE ? EnglishLanguageName() : "";
}

bool IsLocaleLanguageJapanese() { return classlib::UpperCase(EnglishLanguageName()) == "JAPANESE"; }
bool IsLocaleLanguageEnglish() { return classlib::UpperCase(EnglishLanguageName()) == "ENGLISH"; }
bool IsLocaleLanguageAsian() {
  std::string n = classlib::UpperCase(EnglishLanguageName());
  return n == "JAPANESE" || n == "CHINESE" || n == "KOREAN";
}

// ---------------------------------------------------------------- wide text

std::string StringToWideString(std::string_view Str) { return std::string(Str); }

// Reads character codes separated by commas and returns UTF-8. A blank text gives an empty result,
// but an item that is not a number raises. A character above 0xFFFF may be one code or two
// surrogates: 55357,56832 is U+1F600.
std::string ConvertEncodedText2WideString(std::string_view EncodedText) {
  std::string result;
  if (classlib::Trim(EncodedText).empty()) return result;
  uint32_t pendingHigh = 0;
  size_t start = 0;
  while (true) {
    size_t comma = EncodedText.find(',', start);
    std::string item = classlib::Trim(EncodedText.substr(start, comma == std::string_view::npos
                                                                     ? std::string_view::npos
                                                                     : comma - start));
    int64_t code = 0;
    if (!classlib::TryStrToInt64(item, code) || code < 0 || code > 0x10FFFF)
      throw EConvertError(Format("'%s' is not a valid character code", {item}));
    bool high = code >= 0xD800 && code <= 0xDBFF, low = code >= 0xDC00 && code <= 0xDFFF;
    // A high surrogate waits here for the next item, which must be its low half. Zero can mean
    // that none is waiting, because no surrogate has that value.
    if (pendingHigh) {
      if (!low) throw EConvertError(Format("'%s' does not complete a surrogate pair", {item}));
      code = 0x10000 + ((pendingHigh - 0xD800) << 10) + (code - 0xDC00);
      pendingHigh = 0;
    } else if (low) {
      throw EConvertError(Format("'%s' is a lone surrogate", {item}));
    } else if (high) {
      pendingHigh = static_cast<uint32_t>(code);
    }
    if (!pendingHigh) {
      std::u16string w;
      // Codes above 0xFFFF, whether joined or given directly, are split into a pair because the
      // converter takes UTF-16.
      if (code >= 0x10000) {
        w += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
        w += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
      } else {
        w += static_cast<char16_t>(code);
      }
      result += classlib::Utf16ToUtf8(w);
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // The loop cannot notice a high surrogate in the last item, since no further item follows to
  // complete it.
  if (pendingHigh) throw EConvertError(Format("%d is a lone surrogate", {static_cast<int>(pendingHigh)}));
  return result;
}

std::string ConvertWideString2EncodedText(std::string_view WString) {
  // Stops at the first NUL; without one, find gives npos and the whole text is taken.
  std::u16string w = classlib::Utf8ToUtf16(WString.substr(0, WString.find('\0')));
  std::string result;
  // Writes UTF-16 units, not code points, so U+1F600 becomes 55357,56832, which
  // ConvertEncodedText2WideString joins again.
  for (char16_t c : w) {
    if (!result.empty()) result += ',';
    result += std::to_string(static_cast<unsigned>(c));
  }
  return result;
}

}  // namespace design
