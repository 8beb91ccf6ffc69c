/*
 * Turns numbers into text and text back into numbers, and adds unit conversion and a few integer
 * helpers. The fixed-width digit strings all come from one routine that peels bits off the low
 * end, so hexadecimal, octal and binary differ only in bits per digit and digit count. The decimal
 * readers rest on classlib::Val, where 0 means the text was accepted and another result is a
 * position counted from 1. The hexadecimal and binary readers scan the characters themselves and
 * collect into a wider unsigned value before narrowing it.
 */
#include "rtl/number_format.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "classlib/exception.h"
#include "classlib/sysutils.h"

namespace rtl {

using classlib::FloatToStrF;
using classlib::ffFixed;

namespace {

// Fills the text from the right, taking the lowest bits first, so bits beyond count digits are
// dropped. Digits(0x1F, 3, 3) takes 7, then 3, then 0, and gives "037".
std::string Digits(uint64_t value, int bitsPerDigit, int count) {
  static const char* digits = "0123456789ABCDEF";
  std::string r(static_cast<size_t>(count), '0');
  // Three bits give mask 7, four give 15. More than four would index past the 16 characters of the
  // table.
  const uint64_t mask = (1u << bitsPerDigit) - 1;
  for (int i = count - 1; i >= 0; --i) {
    r[static_cast<size_t>(i)] = digits[value & mask];
    value >>= bitsPerDigit;
  }
  return r;
}

// The -1 leaves the choice to the caller: HexStringToBinaryString takes it as zero, HexToInteger
// stops there, and ReadHex refuses the text.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool StartsWithText(std::string_view s, std::string_view prefix, bool ignoreCase) {
  if (s.size() < prefix.size()) return false;
  return ignoreCase ? classlib::SameText(s.substr(0, prefix.size()), prefix) : s.substr(0, prefix.size()) == prefix;
}

}  // namespace

// ---------------------------------------------------------------- digit strings

std::string HexB(uint8_t B) { return Digits(B, 4, 2); }
std::string HexW(uint16_t W) { return Digits(W, 4, 4); }
std::string HexL(uint32_t L) { return HexW(static_cast<uint16_t>(L >> 16)) + HexW(static_cast<uint16_t>(L)); }
std::string IntegerToHex(uint32_t L) { return Digits(L, 4, 8); }
// The halves are swapped against HexL: 0x12345678 gives "5678:1234".
std::string HexPtr(uint32_t P) { return HexW(static_cast<uint16_t>(P)) + ":" + HexW(static_cast<uint16_t>(P >> 16)); }
std::string BinaryNibble(uint8_t B) { return Digits(B & 15u, 1, 4); }
std::string BinaryB(uint8_t B) { return Digits(B, 1, 8); }
std::string BinaryW(uint16_t W) { return Digits(W, 1, 16); }
std::string BinaryL(uint32_t L) { return Digits(L, 1, 32); }
std::string IntToBin(uint32_t L) { return BinaryL(L); }
std::string OctalB(uint8_t B) { return Digits(B, 3, 3); }
std::string OctalW(uint16_t W) { return Digits(W, 3, 6); }
// A 32-bit value needs at most 11 octal digits, so the first of the 12 is always "0": 0xFFFFFFFF
// gives "037777777777".
std::string OctalL(uint32_t L) { return Digits(L, 3, 12); }

// ---------------------------------------------------------------- other formatting

std::string GetHexStringForBitWidth(uint32_t N, int BitWidth) {
  std::string s = HexL(N);
  // Rounds the width up to whole hex digits: 10 bits keep 13 / 4 = 3. This is a minimum and not a
  // cut, because only zeros are stripped: 5 in 8 bits gives "05", while 0x1234 in 8 bits still
  // gives "1234".
  size_t keep = BitWidth > 0 ? static_cast<size_t>((BitWidth + 3) / 4) : 0;
  size_t strip = 0;
  while (s.size() - strip > keep && s[strip] == '0') ++strip;
  return s.substr(strip);
}

namespace {
// Overwrites the digits above the lowest width bits with blanks, even where they are "1". The text
// stays 32 characters long, which the grouping in IntToBinaryDisplayStr relies on.
std::string BlankedBinary(uint32_t value, int width) {
  std::string s = BinaryL(value);
  // Worked in 64 bits so that a very negative width cannot overflow the subtraction. A width above
  // 32 makes this negative and nothing is blanked.
  int64_t blank = 32 - static_cast<int64_t>(width);
  if (blank > 32) blank = 32;
  for (int64_t i = 0; i < blank; ++i) s[static_cast<size_t>(i)] = ' ';
  return s;
}
}  // namespace

std::string IntToBinaryStr(uint32_t N, int Width) {
  // Without the test on Width, a width of 0 would blank all 32 digits and leave nothing after the
  // trim.
  return classlib::Trim(Width > 0 ? BlankedBinary(N, Width) : BinaryL(N));
}

std::string IntToBinaryDisplayStr(uint32_t Reg, int Width) {
  std::string bits = BlankedBinary(Reg, Width);
  std::string grouped;
  for (int g = 0; g < 8; ++g) {
    if (g) grouped += '-';
    grouped += bits.substr(static_cast<size_t>(g) * 4, 4);
  }
  // A hyphen beside a blank belongs to the blanked part and goes with it. For 5 in 5 bits the last
  // two groups are "   0" and "0101"; the hyphen between them touches digits on both sides and
  // stays, giving "0-0101".
  for (size_t i = 0; i < grouped.size(); ++i)
    if (grouped[i] == '-' && ((i > 0 && grouped[i - 1] == ' ') || (i + 1 < grouped.size() && grouped[i + 1] == ' ')))
      grouped[i] = ' ';
  return classlib::Trim(grouped);
}

std::string HexStringToBinaryString(std::string_view HexString, int RequiredLength) {
  if (StartsWithText(HexString, "0x", true)) HexString.remove_prefix(2);
  std::string bits;
  bits.reserve(HexString.size() * 4);  // SVF data runs to thousands of digits
  static const char* const nibbles[16] = {"0000", "0001", "0010", "0011", "0100", "0101", "0110", "0111",
                                          "1000", "1001", "1010", "1011", "1100", "1101", "1110", "1111"};
  for (char c : HexString) {
    int d = HexDigit(c);
    bits.append(nibbles[d < 0 ? 0 : d], 4);
  }
  if (RequiredLength > 0) {
    auto required = static_cast<size_t>(RequiredLength);
    if (bits.size() < required) bits.insert(0, required - bits.size(), '0');
    // Only zeros may go, so a value that needs more than RequiredLength digits stays longer: "0F"
    // at length 4 gives "1111", but "FF" at length 4 keeps all eight digits. Counting first and
    // erasing once avoids shifting a long text for each zero.
    size_t strip = 0;
    while (bits.size() - strip > required && bits[strip] == '0') ++strip;
    bits.erase(0, strip);
  }
  return bits;
}

std::string BinaryStringToHexString(std::string_view BinaryString) {
  std::string out;
  size_t end = BinaryString.size();
  while (end > 0) {
    // Cutting from the right leaves any short group at the front: "10110" is read as "0110", then
    // "1", and gives "16".
    size_t start = end >= 4 ? end - 4 : 0;
    unsigned v = 0;
    for (size_t i = start; i < end; ++i) v = v * 2 + (BinaryString[i] == '1' ? 1 : 0);
    out.insert(out.begin(), "0123456789ABCDEF"[v]);
    end = start;
  }
  return out;
}

std::string GetStringFromBoolean(bool B) { return B ? "True" : "False"; }
std::string GetStringFromInteger(int32_t N) { return classlib::IntToStr(N); }
std::string GetStringFromHugeInt(int64_t N) { return classlib::IntToStr(N); }
std::string GetStringFromDouble(double N) { return FloatToStrF(N, ffFixed, 18, 2); }
std::string GetStringFromReal(float N) { return FloatToStrF(N, ffFixed, 18, 2); }

std::string GetStringFromPercent(float N) {
  double v = static_cast<double>(N) * 100;
  // Round yields a 64-bit integer, whose limit is about 9.22e18, so infinities, not-a-number and
  // larger values are written as reals instead.
  if (!std::isfinite(v) || std::fabs(v) > 9.2e18) return FloatToStrF(v, classlib::ffGeneral, 15, 0) + "%";
  return classlib::IntToStr(classlib::Round(v)) + "%";
}

std::string ConvertDiskSizeToString(int64_t Size) {
  // Worked in single precision, as the size texts always were.
  float s = static_cast<float>(Size);
  // The steps divide by 1024, but the unit changes at 1000, so no more than three digits stand
  // before the point until GB, the last unit. 1500000 becomes 1464.84, is divided again and gives
  // "1.43 MB". Below 1000 the exact integer is written, not its float copy.
  if (std::fabs(s) < 1000.0f) return classlib::IntToStr(Size) + " Bytes";
  s /= 1024.0f;
  const char* unit = " KB";
  if (std::fabs(s) >= 1000.0f) {
    s /= 1024.0f;
    unit = " MB";
    if (std::fabs(s) >= 1000.0f) {
      s /= 1024.0f;
      unit = " GB";
    }
  }
  return FloatToStrF(s, ffFixed, 18, 2) + unit;
}

std::string ConvertGateCountToString(int32_t Gates) {
  // The divisions cut and do not round: 1999999 gives "1M" and 12999 gives "12K". Negative counts
  // fall through to the plain number.
  if (Gates > 999999) return classlib::IntToStr(Gates / 1000000) + "M";
  if (Gates > 9999) return classlib::IntToStr(Gates / 1000) + "K";
  return classlib::IntToStr(Gates);
}

std::string ConvertPartIDToAlphaString(int32_t APartID) {
  std::string r;
  int64_t n = APartID;
  while (n > 0) {
    // The letters have no zero digit, so 1 is taken off before both the remainder and the
    // division. For 28, 27 % 26 = 1 gives "B", then 27 / 26 = 1 gives "A" in front of it: "AB".
    r.insert(r.begin(), static_cast<char>('A' + (n - 1) % 26));
    n = (n - 1) / 26;
  }
  return r;
}

std::string ExtendedToEng(double ExtVal) {
  std::string sign = ExtVal < 0 ? "-" : " ";
  double v = std::fabs(ExtVal);
  // From here on the largest suffix, e18, would need 1000 or more in front of it, so the general
  // format takes over.
  if (v >= 1e21) return sign + FloatToStrF(v, classlib::ffGeneral, 4, 3);
  struct Row {
    double AtLeast, Scale;
    const char* Suffix;
  };
  // The rows must run from large to small, since the first match wins. Each limit lies slightly
  // below its scale: 999.7 passes 999.5, is scaled to 0.9997 and comes out as "1.000k".
  static const Row rows[] = {
      {9.995e17, 1e18, "e18"}, {9.995e14, 1e15, "e15"},   {9.995e11, 1e12, "t"},     {9.995e8, 1e9, "g"},
      {999500, 1e6, "meg"},    {999.5, 1e3, "k"},         {0.9995, 1, ""},           {9.995e-4, 1e-3, "m"},
      {9.995e-7, 1e-6, "u"},   {9.995e-10, 1e-9, "n"},    {9.995e-13, 1e-12, "p"},   {9.995e-16, 1e-15, "e-15"},
      {9.995e-19, 1e-18, "e-18"}, {9.995e-22, 1e-21, "e-21"}, {9.995e-25, 1e-24, "e-24"},
  };
  const char* suffix = "";
  // Stays 0 when no row matches, so magnitudes below 9.995e-25 are written as zero without a
  // suffix.
  double scaled = 0;
  for (const Row& r : rows)
    if (v >= r.AtLeast) {
      scaled = v / r.Scale;
      suffix = r.Suffix;
      break;
    }
  // Keeps four significant digits: 150 gives "150.0", 47000 gives "47.00k" and 1500 gives
  // "1.500k".
  int decimals = scaled >= 100 ? 1 : (scaled >= 10 ? 2 : 3);
  return sign + FloatToStrF(scaled, ffFixed, 4, decimals) + suffix;
}

std::string StripTrailingZeroes(std::string_view S) {
  std::string r(S);
  // Without a point the zeros carry value: "100" must not become "1".
  if (r.find('.') == std::string::npos) return r;
  while (!r.empty() && r.back() == '0') r.pop_back();
  // Runs after the zeros are gone, so that "3.000" ends as "3" and not "3.".
  if (!r.empty() && r.back() == '.') r.pop_back();
  return r;
}

namespace {
// The width of 6 pads on the left and only the right end is stripped, so 1.5 keeps a leading
// blank: " 1.5".
std::string Fixed63(double v) { return StripTrailingZeroes(classlib::Format("%6.3f", {v})); }
}  // namespace

void GetFrequencyStrings(double Frequency, std::string& FrequencyString, std::string& UnitsString) {
  // The unit changes at half of the next one, so 750000 is shown as 0.75 MHz, while 499999 is
  // still 499.999 KHz.
  if (Frequency >= 500000) {
    FrequencyString = Fixed63(Frequency / 1e6);
    UnitsString = "MHz";
  } else if (Frequency >= 500) {
    FrequencyString = Fixed63(Frequency / 1e3);
    UnitsString = "KHz";
  } else {
    FrequencyString = Fixed63(Frequency);
    UnitsString = "Hz";
  }
}

void GetPeriodStrings(double Frequency, std::string& PeriodString, std::string& UnitsString) {
  // Zero and negative frequencies skip the division and pass through unchanged, which lands them
  // in the microsecond branch. 50 Hz gives 0.02 and so 20 mSecs; 20000 Hz gives 0.00005 and so 50
  // uSecs.
  double period = Frequency > 0 ? 1 / Frequency : Frequency;
  if (period < 0.0001) {
    PeriodString = Fixed63(period * 1e6);
    UnitsString = "uSecs";
  } else if (period < 0.1) {
    PeriodString = Fixed63(period * 1e3);
    UnitsString = "mSecs";
  } else {
    PeriodString = Fixed63(period);
    UnitsString = "Secs";
  }
}

// ---------------------------------------------------------------- parsing

namespace {
// The value conversion, where an empty text is 0; the variable changes only on success.
template <class T>
bool ValOrZero(std::string_view s, T& out) {
  T v = 0;
  if (!s.empty() && classlib::Val(s, v) != 0) return false;
  out = v;
  return true;
}
}  // namespace

bool Str2Int(std::string_view S, int32_t& I) { return ValOrZero(S, I); }

bool Str2Long(std::string_view S, int32_t& I) { return Str2Int(S, I); }

// Reading through 64 bits accepts both "4294967295" and "-1", which give the same 32 bits. Unlike
// Str2Int, it hands an empty text to Val.
bool Str2Cardinal(std::string_view S, uint32_t& I) {
  int64_t v;
  if (classlib::Val(S, v) != 0) return false;
  I = static_cast<uint32_t>(static_cast<uint64_t>(v));
  return true;
}

bool Str2Byte(std::string_view S, uint8_t& I) {
  int32_t v;
  if (!Str2Int(S, v)) return false;
  // Larger numbers wrap and are not refused: "300" gives 44 and "-1" gives 255.
  I = static_cast<uint8_t>(static_cast<uint32_t>(v));
  return true;
}

bool Str2Word(std::string_view S, int32_t& N) {
  int32_t v;
  int code = classlib::Val(S, v);
  // N is overwritten on failure too, so the caller must look at the result before using N as a
  // number.
  N = code == 0 ? v : code;
  return code == 0;
}

bool Str2Double(std::string_view S, double& r) { return ValOrZero(S, r); }

bool Str2Huge(std::string_view S, int64_t& I) {
  double v;
  if (!Str2Double(S, v)) return false;
  // The upper bound is exclusive because 2^63 is a valid double but one too many for int64_t.
  // Written as a negated condition, the test also refuses not-a-number, for which both comparisons
  // are false.
  if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) return false;
  I = classlib::Round(v);
  return true;
}

bool Str2Single(std::string_view S, float& r) {
  double v;
  // The range is checked before the cast, as converting a double beyond the float range is
  // undefined.
  if (!Str2Double(S, v) || std::fabs(v) > std::numeric_limits<float>::max()) return false;
  r = static_cast<float>(v);
  return true;
}

bool Str2Real(std::string_view S, double& r) {
  double v;
  if (!Str2Double(S, v) || std::fabs(v) > 1.7e38) return false;
  r = v;
  return true;
}

bool Str2Bool(std::string_view S, bool& B) {
  if (classlib::SameText(S, "TRUE")) {
    B = true;
    return true;
  }
  if (classlib::SameText(S, "FALSE")) {
    B = false;
    return true;
  }
  return false;
}

bool TryStrToFloatDot(std::string_view S, double& Value) { return classlib::Val(S, Value) == 0; }

void String2Unit(std::string_view S, int32_t& N) {
  size_t blank = S.find(' ');
  // When there is no blank, find returns npos and the whole text is taken.
  std::string_view head = S.substr(0, blank);
  int32_t v;
  if (classlib::Val(head, v) == 0) N = v;
}

int32_t HexToInteger(std::string_view S) {
  uint32_t v = 0;
  for (char c : S) {
    int d = HexDigit(c);
    // Ends at the first other character and keeps what was read: "1Fh" gives 31, and "0x10" gives
    // 0 because the "x" ends it.
    if (d < 0) break;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return static_cast<int32_t>(v);
}

namespace {
// Every character a hex digit and the value within `bits`; an empty text is 0.
bool ReadHex(std::string_view s, int bits, uint64_t& value) {
  value = 0;
  int significant = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return false;
    // Leading zeros do not count, so "0000000012" fits in 32 bits. The count is checked before the
    // digit is added, so at most 16 significant digits reach the 64-bit value and it cannot
    // overflow.
    if (significant > 0 || d != 0) ++significant;
    if (significant > bits / 4) return false;
    value = value * 16 + static_cast<uint64_t>(d);
  }
  return true;
}
}  // namespace

bool HexToInt(std::string_view S, int32_t& I) {
  // The order matters: prefixes are looked for at the very start, and blanks are trimmed only
  // afterwards. "$ 1F" is read as 31, but in " 0x10" the prefix goes unseen and the "x" is
  // refused.
  if (StartsWithText(S, "0x", false)) S.remove_prefix(2);
  if (!S.empty() && S[0] == '$') S.remove_prefix(1);
  std::string rest = classlib::Trim(S);
  uint64_t v;
  if (!ReadHex(rest, 32, v)) {
    I = 0;
    return false;
  }
  // Going through uint32_t keeps the bit pattern, so "FFFFFFFF" gives -1.
  I = static_cast<int32_t>(static_cast<uint32_t>(v));
  return true;
}

int32_t HexToIntDef(std::string_view S, int32_t DefaultValue) {
  if (StartsWithText(S, "0x", true)) S.remove_prefix(2);
  uint64_t v;
  // Nothing is trimmed here, so a blank leads to DefaultValue. Empty text, or a bare "0x", counts
  // as valid and gives 0, not the default.
  return ReadHex(S, 32, v) ? static_cast<int32_t>(static_cast<uint32_t>(v)) : DefaultValue;
}

int64_t HexToInt64Def(std::string_view S, int64_t DefaultValue) {
  if (StartsWithText(S, "0x", true)) S.remove_prefix(2);
  uint64_t v;
  return ReadHex(S, 64, v) ? static_cast<int64_t>(v) : DefaultValue;
}

namespace {
bool ReadBinary(std::string_view s, int32_t& value) {
  if (!s.empty() && (s[0] == 'B' || s[0] == 'b')) s.remove_prefix(1);
  uint64_t v = 0;
  for (char c : s) {
    if (c == ' ' || c == '-') continue;
    if (c != '0' && c != '1') return false;
    v = v * 2 + static_cast<uint64_t>(c - '0');
    // Checked after each digit, so v never grows past 33 bits however long the text is; leading
    // zeros are free.
    if (v > 0xFFFFFFFFull) return false;  // beyond 32 bits
  }
  value = static_cast<int32_t>(static_cast<uint32_t>(v));
  return true;
}
}  // namespace

bool BinToInt(std::string_view S, int32_t& I) {
  if (ReadBinary(S, I)) return true;
  // ReadBinary leaves its output alone when it refuses a text, so the zero has to be set here.
  I = 0;
  return false;
}

int32_t BinToIntDef(std::string_view S, int32_t DefaultValue) {
  int32_t v;
  return ReadBinary(S, v) ? v : DefaultValue;
}

double EngToExtended(std::string_view EngString) {
  if (EngString.empty()) return 0;
  double value = 0;
  int k = classlib::Val(EngString, value);
  if (k == 0) return value;
  // Reads again just the part before the bad character. For "4.7u" Val stops at position 4, "4.7"
  // is read here, and the "U" at index 3 scales it to 0.0000047.
  classlib::Val(EngString.substr(0, static_cast<size_t>(k - 1)), value);
  // A position past the end means there is no suffix character to look up.
  if (static_cast<size_t>(k) > EngString.size()) return value;
  std::string upper = classlib::UpperCase(EngString);
  switch (upper[static_cast<size_t>(k - 1)]) {
    case 'F': return value * 1e-15;
    case 'G': return value * 1e9;
    case 'K': return value * 1e3;
    // "M" means milli unless "MEG" starts at this very position. Only the first suffix character
    // counts otherwise, so "10kHz" reads as 10000.
    case 'M': return value * (upper.find("MEG") == static_cast<size_t>(k - 1) ? 1e6 : 1e-3);
    case 'N': return value * 1e-9;
    case 'P': return value * 1e-12;
    case 'T': return value * 1e12;
    case 'U': return value * 1e-6;
    default: return value;
  }
}

// ---------------------------------------------------------------- board units

const char* MeasureUnitText(TMeasureUnit Unit) {
  // The order must match the values of TMeasureUnit, as must the rows and columns of the table in
  // ConvertMeasureUnits.
  static const char* texts[] = {"mil", "mm", "in", "cm", "qel", "m"};
  return Unit >= cUnitMil && Unit <= cUnitM ? texts[Unit] : "";
}

bool StripMeasureUnits(std::string& S, double& /*Value*/, TMeasureUnit& UsedUnits) {
  // "m" has to be tried last, since it also occurs in "mil", "mm" and "cm". Only the unit text is
  // erased, so "10 mil" leaves "10 " with its blank.
  for (int u = cUnitMil; u <= cUnitM; ++u) {
    size_t p = S.find(MeasureUnitText(static_cast<TMeasureUnit>(u)));
    if (p == std::string::npos) continue;
    S.erase(p, std::char_traits<char>::length(MeasureUnitText(static_cast<TMeasureUnit>(u))));
    UsedUnits = static_cast<TMeasureUnit>(u);
    return true;
  }
  return false;
}

double ConvertMeasureUnits(double AValue, TMeasureUnit FromUnit, TMeasureUnit ToUnit) {
  if (FromUnit == ToUnit) return AValue;
  // Row: from; column: to (mil, mm, in, cm, qel, m).
  static const double factors[6][6] = {
      {1, 0.0254, 0.001, 0.00254, 0.1, 0.0000254},
      {1000 / 25.4, 1, 1 / 25.4, 0.1, 100 / 25.4, 0.001},
      {1000, 25.4, 1, 2.54, 100, 0.0254},
      {10000 / 25.4, 10, 1 / 2.54, 1, 1000 / 25.4, 0.01},
      {10, 0.254, 0.01, 0.0254, 1, 0.000254},
      {1000000 / 25.4, 1000, 1000 / 25.4, 100, 100000 / 25.4, 1},
  };
  // Keeps values outside the enumeration from indexing past the table; such a value comes back
  // unconverted.
  if (FromUnit < cUnitMil || FromUnit > cUnitM || ToUnit < cUnitMil || ToUnit > cUnitM) return AValue;
  return AValue * factors[FromUnit][ToUnit];
}

// ---------------------------------------------------------------- integers

int32_t IntMax(int32_t A, int32_t B) { return A > B ? A : B; }
int32_t IntMin(int32_t A, int32_t B) { return A < B ? A : B; }

void IntSwap(int32_t& A, int32_t& B) {
  int32_t t = A;
  A = B;
  B = t;
}

int32_t LimitInt(int32_t I, int32_t MinAllowed, int32_t MaxAllowed) {
  if (I > MaxAllowed) return MaxAllowed;
  if (I < MinAllowed) return MinAllowed;
  return I;
}

uint32_t ReverseBits(uint32_t N) {
  uint32_t r = 0;
  for (int i = 0; i < 32; ++i)
    if (N & (1u << i)) r |= 1u << (31 - i);
  return r;
}

int32_t RoundSaturate(double X) {
  // Must come first: not-a-number fails both comparisons below and would reach the cast.
  if (std::isnan(X)) return 0;
  if (X >= 2147483647.0) return 2147483647;
  // With both ends held before rounding, the rounded value always fits the cast.
  if (X < -2147483648.0) X = -2147483648.0;
  return static_cast<int32_t>(classlib::Round(X));
}

}  // namespace rtl
