/*
 * Supplies Pascal-style helpers for case folding, comparison, trimming, cutting, quoting, number
 * conversion and Format over byte strings, with text positions counted from 1 in the Pos, Copy,
 * Delete and Insert family. Parsing is layered: the Val overloads scan and report the position of
 * the first bad character, the Try functions turn that into a bool, and the StrTo functions throw
 * EConvertError or fall back to a default. Printing of reals runs through FloatToDecimal, which
 * rounds once into decimal digits and an exponent, and FloatToStrF, which lays those out. FormatV
 * builds on both sides, and no state is kept between calls.
 */
#include "classlib/sysutils.h"

#include <bit>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "classlib/exception.h"

namespace classlib {

// ---------------------------------------------------------------- case and comparison

// The tests written out rather than calls to UpCase/LoCase: every name lookup of the engine passes here.
std::string UpperCase(std::string_view s) {
  std::string r(s);
  // Works on single bytes and touches a to z alone, so the length stays the same and the bytes of
  // multibyte characters pass through. StringReplace depends on the equal length to use positions
  // found in the folded copy on the original text.
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

// Reduces the library's result to -1, 0 or 1. Bytes compare as unsigned values, so those from 128
// up sort after ASCII.
int CompareStr(std::string_view a, std::string_view b) {
  int r = a.compare(b);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

using textcase::LoadShort;
using textcase::UpperBytes;

// Orders as if both texts were in upper case, returning -1, 0 or 1. Folding up rather than down
// matters for the characters between Z and a: an underscore (95) sorts after every letter, since b
// counts as B (66). Sorted data and searches must agree on this order.
int CompareText(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // eight bytes at a time: equal ones need no folding, and the first byte that differs folded decides
    for (; i + 8 <= n; i += 8) {
      uint64_t x, y;
      // Copying through memcpy allows a read at any address, since the text need not be aligned to
      // eight bytes.
      std::memcpy(&x, a.data() + i, 8);
      std::memcpy(&y, b.data() + i, 8);
      if (x == y) continue;
      x = UpperBytes(x);
      y = UpperBytes(y);
      if (x != y) return textcase::WordOrder(x, y);
    }
    // the last one to seven bytes, as one word padded with zeros in both
    if (const size_t rest = n - i) {
      const uint64_t x = UpperBytes(LoadShort(a.data() + i, rest)), y = UpperBytes(LoadShort(b.data() + i, rest));
      if (x != y) return textcase::WordOrder(x, y);
      // The tail is done, so the byte loop below has nothing left; on a big-endian machine the
      // block is skipped and that loop does the whole comparison.
      i = n;
    }
  }
  for (; i < n; ++i) {
    auto ca = static_cast<unsigned char>(UpCase(a[i]));
    auto cb = static_cast<unsigned char>(UpCase(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // All bytes in the common length are equal once folded, so the shorter text sorts first: "ab"
  // comes before "ABC".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Stores the key folded to upper case as eight-byte words, the last one padded, which is the form
// CompareText works on. The words are a copy, so they must be built again if FKey changes.
void TFoldedKey::FoldLong() {
  const size_t n = FKey.size();
  // Rounds up to whole words: a key of 9 bytes takes 2. The array starts uninitialised, and the
  // loop plus the tail store below fill every word of it.
  FLong.reset(new uint64_t[(n + 7) / 8]);
  FWords = FLong.get();
  uint64_t* w = FLong.get();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x;
    std::memcpy(&x, FKey.data() + i, 8);
    *w++ = UpperBytes(x);
  }
  if (n > i) *w = UpperBytes(LoadShort(FKey.data() + i, n - i));
}

// Folding keeps the length, so texts of different sizes are refused without looking at their
// bytes.
bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }
bool SameStr(std::string_view a, std::string_view b) { return a == b; }

// An empty prefix matches every text. The size test comes first so that the cut piece has exactly
// the prefix's length.
bool StartsText(std::string_view prefix, std::string_view s) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

bool EndsText(std::string_view suffix, std::string_view s) {
  return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}

// ---------------------------------------------------------------- trimming and pieces

static bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= 32; }

// Drops characters 0 to 32 at both ends, which includes control characters, while bytes from 128
// up are kept. The result points into the caller's text and is valid just as long as that text;
// Trim makes a copy. A text of nothing but such characters gives an empty view.
std::string_view TrimmedView(std::string_view s) {
  while (!s.empty() && IsTrimmed(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsTrimmed(s.back())) s.remove_suffix(1);
  return s;
}

std::string Trim(std::string_view s) { return std::string(TrimmedView(s)); }

std::string TrimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsTrimmed(s[i])) ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && IsTrimmed(s[n - 1])) --n;
  return std::string(s.substr(0, n));
}

int Pos(std::string_view sub, std::string_view s) { return PosEx(sub, s, 1); }

// Searches from the 1-based offset and returns a 1-based position, 0 when there is no match:
// PosEx("b", "abcb", 3) gives 4. An empty sub is refused up front because find would report it as
// present at the start position.
int PosEx(std::string_view sub, std::string_view s, int offset) {
  if (sub.empty() || offset < 1 || static_cast<size_t>(offset) > s.size()) return 0;
  size_t p = s.find(sub, static_cast<size_t>(offset - 1));
  return p == std::string_view::npos ? 0 : static_cast<int>(p + 1);
}

// An index below 1 is moved to 1 without shortening count, and a range past the end is cut:
// Copy("abcdef", 5, 10) gives "ef".
std::string Copy(std::string_view s, int64_t index, int64_t count) {
  if (index < 1) index = 1;
  if (count <= 0 || index > static_cast<int64_t>(s.size())) return {};
  size_t start = static_cast<size_t>(index - 1);
  // Compares count with what remains rather than adding it to start, so a huge count meaning "to
  // the end" cannot overflow.
  size_t len = static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(s.size() - start)));
  return std::string(s.substr(start, len));
}

// Unlike Copy, an index below 1 leaves the text unchanged instead of being moved to 1.
void Delete(std::string& s, int64_t index, int64_t count) {
  if (index < 1 || index > static_cast<int64_t>(s.size()) || count <= 0) return;
  size_t start = static_cast<size_t>(index - 1);
  size_t len = static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(s.size() - start)));
  s.erase(start, len);
}

// An index out of range is moved to the nearest end, so the source is put in front or appended;
// size + 1 is the place after the last character.
void Insert(std::string_view source, std::string& s, int64_t index) {
  if (index < 1) index = 1;
  if (index > static_cast<int64_t>(s.size()) + 1) index = static_cast<int64_t>(s.size()) + 1;
  s.insert(static_cast<size_t>(index - 1), source);
}

std::string StringOfChar(char c, int64_t count) { return count > 0 ? std::string(static_cast<size_t>(count), c) : ""; }

// Treats delimiters as a set of characters, not a substring, and scans from the end: for "." in
// "a.b.c" the result is 4, and 0 means none was found.
int LastDelimiter(std::string_view delimiters, std::string_view s) {
  for (size_t i = s.size(); i > 0; --i)
    if (delimiters.find(s[i - 1]) != std::string_view::npos) return static_cast<int>(i);
  return 0;
}

std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          unsigned flags) {
  // An empty pattern would match at every position without moving forward, so the text is returned
  // unchanged.
  if (oldPattern.empty()) return std::string(s);
  std::string result;
  // The search runs on folded copies when case is ignored, while the pieces kept are cut from s,
  // so text outside the matches keeps its own case.
  std::string hay = (flags & rfIgnoreCase) ? UpperCase(s) : std::string(s);
  std::string pat = (flags & rfIgnoreCase) ? UpperCase(oldPattern) : std::string(oldPattern);
  size_t from = 0;
  while (from <= s.size()) {
    size_t p = hay.find(pat, from);
    if (p == std::string::npos) break;
    result.append(s.substr(from, p - from));
    result.append(newPattern);
    // Goes on behind the match in the source, so inserted text is not searched again and matches
    // do not overlap: replacing all "aa" in "aaa" with "b" gives "ba".
    from = p + pat.size();
    if (!(flags & rfReplaceAll)) break;
  }
  if (from <= s.size()) result.append(s.substr(from));
  return result;
}

std::string QuotedStr(std::string_view s) { return AnsiQuotedStr(s, '\''); }

// Wraps the text in quotes and doubles each quote inside, the form that ExtractQuotedStr reads
// back.
std::string AnsiQuotedStr(std::string_view s, char quote) {
  std::string r(1, quote);
  for (char c : s) {
    r += c;
    if (c == quote) r += c;
  }
  r += quote;
  return r;
}

// Reads one quoted item at the 0-based pos and moves pos behind its closing quote, so a caller can
// go on from there. For 'a''b',c with pos 0 it returns a'b and leaves pos at 6, the comma. Without
// an opening quote at pos the result is empty and pos stays, which tells that case from an empty
// quoted item.
std::string ExtractQuotedStr(std::string_view s, size_t& pos, char quote) {
  std::string r;
  if (pos >= s.size() || s[pos] != quote) return r;
  ++pos;
  while (pos < s.size()) {
    char c = s[pos];
    if (c == quote) {
      if (pos + 1 < s.size() && s[pos + 1] == quote) {
        r += quote;
        pos += 2;
        continue;
      }
      ++pos;
      return r;
    }
    r += c;
    ++pos;
  }
  // The text ended before a closing quote: the characters gathered so far are returned and pos
  // equals the size.
  return r;
}

std::string AnsiDequotedStr(std::string_view s, char quote) {
  if (s.empty() || s[0] != quote) return std::string(s);
  size_t pos = 0;
  // The position left behind shows whether the item filled the whole text: for 'ab'c it is 4 of 5,
  // so the text is returned with its quotes.
  std::string r = ExtractQuotedStr(s, pos, quote);
  // Only a text that is one quoted item loses its quotes.
  return pos == s.size() && s.size() >= 2 && s.back() == quote ? r : std::string(s);
}

// ---------------------------------------------------------------- integers

std::string IntToStr(int64_t value) { return std::to_string(value); }
std::string UIntToStr(uint64_t value) { return std::to_string(value); }

std::string IntToHex(int64_t value, int digits) {
  static const char* hex = "0123456789ABCDEF";
  // Unsigned, so that the shift brings in zeros and the loop ends; -1 gives sixteen F digits.
  uint64_t v = static_cast<uint64_t>(value);
  std::string r;
  // The body runs once before the test, so zero gives "0". The digits argument is a minimum: 255
  // with 4 gives "00FF", and longer values are not cut.
  do {
    r.insert(r.begin(), hex[v & 15]);
    v >>= 4;
  } while (v);
  if (static_cast<int>(r.size()) < digits) r.insert(0, static_cast<size_t>(digits) - r.size(), '0');
  return r;
}

namespace {

// Narrower than IsTrimmed: the Val scanners skip just spaces and tabs in front of a number, so a
// leading line break is an error there.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Shared integer scanner: maxPositive is the largest positive magnitude, hexLimit the largest hex value.
int ValInteger(std::string_view s, int64_t& value, uint64_t maxPositive, uint64_t hexLimit, bool is32) {
  size_t i = 0, n = s.size();
  while (i < n && IsBlank(s[i])) ++i;
  bool neg = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    ++i;
  }
  uint64_t acc = 0;
  bool any = false;
  if (i < n && s[i] == '$') {
    ++i;
    while (i < n && HexDigit(s[i]) >= 0) {
      uint64_t next = acc * 16 + static_cast<uint64_t>(HexDigit(s[i]));
      // Testing acc before the product is trusted catches a 64-bit wrap, which next alone would
      // not show. With the 32-bit limit "$100000000" stops at its ninth digit and the result is
      // position 10.
      if (acc > (hexLimit >> 4) || next > hexLimit) break;
      acc = next;
      any = true;
      ++i;
    }
    // Hex digits give a bit pattern, not a magnitude: in 32 bits "$FFFFFFFF" reads as -1.
    int64_t v = is32 ? static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(acc)))
                     : static_cast<int64_t>(acc);
    value = neg ? static_cast<int64_t>(0ULL - static_cast<uint64_t>(v)) : v;
    // Negating the lowest 32-bit value leaves the 32-bit range, so "-$80000000" is folded back to
    // -2147483648.
    if (is32) value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
  } else {
    // The negative side reaches one further, which lets "-2147483648" through while "2147483648"
    // is refused.
    uint64_t limit = neg ? maxPositive + 1 : maxPositive;
    while (i < n && s[i] >= '0' && s[i] <= '9') {
      uint64_t d = static_cast<uint64_t>(s[i] - '0');
      // Checks acc * 10 + d <= limit without computing it, as the product could wrap. For limit
      // 2147483647 and acc 214748364, digit 7 passes and digit 8 stops the scan.
      if (acc > (limit - d) / 10) break;
      acc = acc * 10 + d;
      any = true;
      ++i;
    }
    // Negated as an unsigned number, since the magnitude of the lowest 64-bit value does not fit a
    // signed one.
    value = neg ? static_cast<int64_t>(0ULL - acc) : static_cast<int64_t>(acc);
  }
  // The code is the 1-based position of the first character not accepted: "12a" gives 3 and an
  // empty text 1. The value still holds what was read before it, here 12.
  if (!any || i < n) return static_cast<int>(i + 1);
  return 0;
}

}  // namespace

// The limits passed keep the scanner's value within 32 bits, so the narrowing loses nothing. On an
// error value is overwritten too, with the part read so far.
int Val(std::string_view s, int32_t& value) {
  int64_t v = 0;
  int code = ValInteger(s, v, 2147483647ULL, 0xFFFFFFFFULL, true);
  value = static_cast<int32_t>(v);
  return code;
}

int Val(std::string_view s, int64_t& value) {
  return ValInteger(s, value, 9223372036854775807ULL, 0xFFFFFFFFFFFFFFFFULL, false);
}

// Finds the extent of the number by hand and leaves the conversion to from_chars. The sign is
// taken off first because from_chars does not accept a plus, and the digit check keeps words such
// as "inf" from reaching it. A digit on one side of the point is enough: ".5" and "5." are both
// read.
int Val(std::string_view s, double& value) {
  size_t i = 0, n = s.size();
  while (i < n && IsBlank(s[i])) ++i;
  bool neg = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    ++i;
  }
  size_t start = i;
  bool any = false;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i, any = true;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, any = true;
  }
  if (!any) {
    value = 0;
    return static_cast<int>(i + 1);
  }
  size_t mantissaEnd = i;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
    size_t digitsStart = j;
    while (j < n && s[j] >= '0' && s[j] <= '9') ++j;
    if (j == digitsStart) {
      // An exponent without digits: the number ends before it is accepted, the position points past it.
      std::from_chars(s.data() + start, s.data() + mantissaEnd, value);
      if (neg) value = -value;
      // "1e" gives the value 1 and code 3, "1e+" gives code 4.
      return static_cast<int>(j + 1);
    }
    i = j;
  }
  double v = 0;
  auto res = std::from_chars(s.data() + start, s.data() + i, v, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is refused at the number's start.
    if (std::fabs(v) > 1.0 || v == HUGE_VAL) {
      value = neg ? -HUGE_VAL : HUGE_VAL;
      return static_cast<int>(start + 1);
    }
    v = 0;
  }
  value = neg ? -v : v;
  if (i < n) return static_cast<int>(i + 1);
  return 0;
}

int32_t StrToInt(std::string_view s) {
  int32_t v;
  if (!TryStrToInt(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
  return v;
}

int64_t StrToInt64(std::string_view s) {
  int64_t v;
  if (!TryStrToInt64(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
  return v;
}

int32_t StrToIntDef(std::string_view s, int32_t def) {
  int32_t v;
  return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64Def(std::string_view s, int64_t def) {
  int64_t v;
  return TryStrToInt64(s, v) ? v : def;
}

// Leaves value untouched on failure by reading into a local first, as Val itself would overwrite
// it. Leading blanks are accepted, trailing ones are not.
bool TryStrToInt(std::string_view s, int32_t& value) {
  int32_t v;
  if (Val(s, v) != 0) return false;
  value = v;
  return true;
}

bool TryStrToInt64(std::string_view s, int64_t& value) {
  int64_t v;
  if (Val(s, v) != 0) return false;
  value = v;
  return true;
}

// ---------------------------------------------------------------- reals

int64_t Round(double x) {
  // Written as a negated range so that NaN, which fails every comparison, is refused as well. The
  // upper bound is 2 to the 63rd, the first value too large for the result.
  if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0))
    throw EInvalidOp("Invalid floating point operation");
  // The default rounding mode rounds halves to even.
  return static_cast<int64_t>(std::nearbyint(x));
}

int64_t Trunc(double x) {
  // The lower bound is the next double below -2 to the 63rd; excluding it still admits -2 to the
  // 63rd itself.
  if (!(x > -9223372036854777856.0 && x < 9223372036854775808.0))
    throw EInvalidOp("Invalid floating point operation");
  return static_cast<int64_t>(x);
}

// The sign follows x: Frac(-1.5) is -0.5.
double Frac(double x) { return x - std::trunc(x); }
double Int(double x) { return std::trunc(x); }

// Rounds to at most precision significant digits and at most decimals places behind the point. The
// digits read as 0.DIGITS times ten to the Exponent: 1234.5 gives "12345" with Exponent 4.
// Trailing zeros are dropped, and a value that rounds to zero has no digits, Exponent 0 and no
// minus sign; callers test for empty digits.
TFloatRec FloatToDecimal(double value, int precision, int decimals) {
  TFloatRec r;
  if (std::isnan(value)) {
    r.IsNan = true;
    return r;
  }
  r.Negative = std::signbit(value);
  if (std::isinf(value)) {
    r.IsInf = true;
    return r;
  }
  double v = std::fabs(value);
  if (v == 0) {
    r.Negative = false;
    return r;
  }
  if (precision < 1) precision = 1;
  if (precision > 18) precision = 18;
  // 41 significant digits, "d.ddd...e[+-]xx", written the same in every locale (printf would put the
  // locale's decimal point there, which takes two bytes in some).
  char buf[80];
  // One byte is held back because to_chars writes no terminator, and the scan and atoi below need
  // one.
  const auto written = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific, 40);
  *written.ptr = '\0';
  std::string digits;
  digits += buf[0];
  const char* p = buf + 2;
  while (*p && *p != 'e') digits += *p++;
  int exp10 = std::atoi(p + 1);
  r.Exponent = exp10 + 1;
  // Digits in front of the point plus the wanted decimals, capped by precision. For 1234.567 with
  // 2 decimals that is 4 + 2 = 6. A negative count means the value lies too far below the last
  // place to round up to it.
  int64_t keep = std::min<int64_t>(precision, static_cast<int64_t>(r.Exponent) + decimals);
  if (keep < 0) {
    r.Negative = false;
    r.Exponent = 0;
    return r;
  }
  // One look at the first dropped digit decides, halves going away from zero: 0.125 to 2 decimals
  // gives 0.13. With keep 0 the first digit itself decides, so 0.5 to no decimals becomes 1.
  bool roundUp = static_cast<size_t>(keep) < digits.size() && digits[static_cast<size_t>(keep)] >= '5';
  digits.resize(static_cast<size_t>(keep));
  if (roundUp) {
    int k = static_cast<int>(keep) - 1;
    while (k >= 0 && digits[static_cast<size_t>(k)] == '9') digits[static_cast<size_t>(k--)] = '0';
    if (k >= 0) {
      digits[static_cast<size_t>(k)]++;
    } else {
      // The carry ran through every kept digit. 999.5 to no decimals leaves "000", becomes "1000"
      // with Exponent 4, and is then stripped to "1".
      digits.insert(digits.begin(), '1');
      r.Exponent++;
    }
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (digits.empty()) {
    r.Negative = false;
    r.Exponent = 0;
  }
  r.Digits = digits;
  return r;
}

namespace {

std::string ExponentText(int e, int minDigits, bool plusSign) {
  std::string s = std::to_string(e < 0 ? -e : e);
  if (static_cast<int>(s.size()) < minDigits) s.insert(0, static_cast<size_t>(minDigits) - s.size(), '0');
  if (e < 0) return "-" + s;
  return plusSign ? "+" + s : s;
}

// Lays out rounded digits with a fixed number of decimals, supplying the zeros that FloatToDecimal
// dropped: "1" with Exponent 4 becomes "1000".
std::string FixedText(const TFloatRec& r, int digits, bool thousands) {
  std::string intPart;
  if (r.Exponent <= 0) {
    intPart = "0";
  } else {
    intPart = r.Digits.substr(0, std::min<size_t>(r.Digits.size(), static_cast<size_t>(r.Exponent)));
    if (static_cast<int>(intPart.size()) < r.Exponent) intPart.append(static_cast<size_t>(r.Exponent) - intPart.size(), '0');
  }
  if (thousands && intPart.size() > 3) {
    std::string g;
    // The first group takes what is left over from threes: 1234567 has lead 1 and gives
    // "1,234,567".
    size_t lead = intPart.size() % 3;
    if (lead == 0) lead = 3;
    g = intPart.substr(0, lead);
    for (size_t i = lead; i < intPart.size(); i += 3) g += "," + intPart.substr(i, 3);
    intPart = g;
  }
  std::string out = (r.Negative && !r.Digits.empty()) ? "-" + intPart : intPart;
  if (digits > 0) {
    out += '.';
    for (int i = 0; i < digits; ++i) {
      // Positions before or past the stored digits are zeros. 0.05 has digits "5" and Exponent -1,
      // so its two decimals come from index -1 and 0: "05".
      int idx = r.Exponent + i;  // index into Digits of the i-th decimal
      out += (idx >= 0 && idx < static_cast<int>(r.Digits.size())) ? r.Digits[static_cast<size_t>(idx)] : '0';
    }
  }
  return out;
}

}  // namespace

// The meaning of digits depends on the format: least number of exponent digits for ffGeneral and
// ffExponent, decimals for ffFixed and ffNumber. Precision is held to 1 to 18 significant digits;
// a longer number is filled up with zeros.
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (precision < 1) precision = 1;
  if (precision > 18) precision = 18;
  if (digits < 0) digits = 0;
  switch (format) {
    case ffGeneral: {
      // 9999 decimals is more than a double's exponent can use up, so precision alone limits the
      // digits here.
      TFloatRec r = FloatToDecimal(value, precision, 9999);
      if (r.Digits.empty()) return "0";
      std::string sign = r.Negative ? "-" : "";
      // Scientific form is used when the integer part needs more digits than precision, or below
      // 0.0001: at precision 15, 0.0001 stays as it is, 0.00001 gives "1E-5" and 1e15 gives
      // "1E15".
      if (r.Exponent > precision || r.Exponent < -3) {
        std::string m(1, r.Digits[0]);
        if (r.Digits.size() > 1) m += "." + r.Digits.substr(1);
        return sign + m + "E" + ExponentText(r.Exponent - 1, digits, false);
      }
      if (r.Exponent <= 0) return sign + "0." + std::string(static_cast<size_t>(-r.Exponent), '0') + r.Digits;
      std::string intPart = r.Digits.substr(0, std::min<size_t>(r.Digits.size(), static_cast<size_t>(r.Exponent)));
      if (static_cast<int>(intPart.size()) < r.Exponent) intPart.append(static_cast<size_t>(r.Exponent) - intPart.size(), '0');
      std::string frac = r.Digits.size() > static_cast<size_t>(r.Exponent) ? r.Digits.substr(static_cast<size_t>(r.Exponent)) : "";
      return sign + intPart + (frac.empty() ? "" : "." + frac);
    }
    case ffExponent: {
      TFloatRec r = FloatToDecimal(value, precision, 9999);
      std::string d = r.Digits;
      int e = d.empty() ? 0 : r.Exponent - 1;
      // Puts back the dropped zeros so the mantissa shows exactly precision digits; it also gives
      // zero, which has no digits, a d[0] to print.
      if (static_cast<int>(d.size()) < precision) d.append(static_cast<size_t>(precision) - d.size(), '0');
      std::string out = r.Negative ? "-" : "";
      out += d[0];
      if (precision > 1) out += "." + d.substr(1);
      return out + "E" + ExponentText(e, digits, true);
    }
    case ffFixed:
    case ffNumber: {
      TFloatRec r = FloatToDecimal(value, precision, digits);
      return FixedText(r, digits, format == ffNumber);
    }
  }
  return {};
}

// Fifteen significant digits hide binary noise, so 0.1 + 0.2 prints as 0.3, but two neighbouring
// doubles can give the same text.
std::string FloatToStr(double value) { return FloatToStrF(value, ffGeneral, 15, 0); }

bool TryStrToFloat(std::string_view s, double& value) {
  // Trimming both ends makes trailing blanks acceptable, which the integer versions refuse.
  std::string t = Trim(s);
  if (t.empty()) return false;
  double v;
  if (Val(t, v) != 0) return false;
  value = v;
  return true;
}

double StrToFloat(std::string_view s) {
  double v;
  if (!TryStrToFloat(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
  return v;
}

double StrToFloatDef(std::string_view s, double def) {
  double v;
  return TryStrToFloat(s, v) ? v : def;
}

// ---------------------------------------------------------------- Booleans

std::string BoolToStr(bool b, bool useBoolStrs) {
  if (useBoolStrs) return b ? "True" : "False";
  return b ? "-1" : "0";
}

// Accepts the two words in any case, or any number, where nonzero means true. Numbers may have
// blanks around them, the words may not. On failure value is unchanged.
bool TryStrToBool(std::string_view s, bool& value) {
  if (SameText(s, "True")) {
    value = true;
    return true;
  }
  if (SameText(s, "False")) {
    value = false;
    return true;
  }
  double d;
  if (TryStrToFloat(s, d)) {
    value = d != 0;
    return true;
  }
  return false;
}

bool StrToBool(std::string_view s) {
  bool b;
  if (!TryStrToBool(s, b)) throw EConvertError("'" + std::string(s) + "' is not a valid boolean value");
  return b;
}

// ---------------------------------------------------------------- Format

std::string Format(std::string_view format, std::initializer_list<TFormatArg> args) {
  return FormatV(format, std::vector<TFormatArg>(args));
}

// Reads each item as %[index:][-][width][.precision]type. The arguments are checked by kind, and a
// mismatch, a bad type letter or a missing argument throws EConvertError.
std::string FormatV(std::string_view format, const std::vector<TFormatArg>& args) {
  auto invalid = [&]() -> EConvertError {
    return EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
  };
  auto noArg = [&]() -> EConvertError { return EConvertError("No argument for format '" + std::string(format) + "'"); };
  std::string out;
  size_t argIndex = 0;
  size_t i = 0, n = format.size();
  auto nextArg = [&]() -> const TFormatArg& {
    if (argIndex >= args.size()) throw noArg();
    return args[argIndex++];
  };
  const auto isInteger = [](const TFormatArg& a) {
    return a.GetKind() == TFormatArg::kInt || a.GetKind() == TFormatArg::kInt64 || a.GetKind() == TFormatArg::kUInt;
  };
  // Advances i and, for "*", takes an argument, so the order of calls below fixes which argument
  // serves as width, precision and value. The limit stops the digit loop before value can
  // overflow.
  auto readNumber = [&](int& value) -> bool {  // digits or "*", at most 100000 either way
    if (i < n && format[i] == '*') {
      const TFormatArg& a = nextArg();
      if (!isInteger(a) || a.AsInt() > 100000 || a.AsInt() < INT32_MIN) throw invalid();
      value = static_cast<int>(a.AsInt());
      ++i;
      return true;
    }
    bool any = false;
    value = 0;
    while (i < n && format[i] >= '0' && format[i] <= '9') {
      value = value * 10 + (format[i] - '0');
      if (value > 100000) throw invalid();
      ++i;
      any = true;
    }
    return any;
  };
  while (i < n) {
    char c = format[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    ++i;
    if (i >= n) throw invalid();
    if (format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    int num = 0;
    bool hasNum = readNumber(num);
    if (hasNum && i < n && format[i] == ':') {
      // The first number was an index, counted from 0. Later items without an index go on from
      // here: after "%1:s" the next takes argument 2. The range is checked when the argument is
      // fetched.
      argIndex = static_cast<size_t>(num);
      ++i;
      hasNum = false;
    }
    bool left = false;
    if (i < n && format[i] == '-') {
      left = true;
      ++i;
    }
    int width = -1;
    if (hasNum) {
      width = num;
    } else if (readNumber(num)) {
      width = num;
    }
    int prec = -1;
    if (i < n && format[i] == '.') {
      ++i;
      // A point without a number means precision 0, while -1 stands for no precision given and
      // selects each type's default.
      if (!readNumber(prec)) prec = 0;
    }
    if (i >= n) throw invalid();
    char type = LoCase(format[i++]);
    std::string text;
    switch (type) {
      case 'd':
      case 'u':
      case 'x': {
        const TFormatArg& a = nextArg();
        if (!isInteger(a)) throw invalid();
        int64_t v = a.AsInt();
        bool neg = false;
        std::string digits;
        if (type == 'd' && a.GetKind() != TFormatArg::kUInt) {
          // The magnitude is formed unsigned so that the lowest 64-bit value prints correctly; the
          // minus is put on after the zero padding, so "%.3d" of -5 gives "-005".
          neg = v < 0;
          digits = UIntToStr(neg ? 0ULL - static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
        } else {
          // a negative value reads as its two's complement in the argument's own width
          uint64_t u = a.GetKind() == TFormatArg::kInt ? static_cast<uint32_t>(v) : static_cast<uint64_t>(v);
          digits = type == 'x' ? IntToHex(static_cast<int64_t>(u), 0) : UIntToStr(u);
        }
        if (prec > static_cast<int>(digits.size())) digits.insert(0, static_cast<size_t>(prec) - digits.size(), '0');
        text = neg ? "-" + digits : digits;
        break;
      }
      case 'e':
      case 'f':
      case 'g':
      case 'n':
      case 'm': {
        const TFormatArg& a = nextArg();
        double v;
        if (a.GetKind() == TFormatArg::kFloat)
          v = a.AsFloat();
        else if (a.GetKind() == TFormatArg::kInt || a.GetKind() == TFormatArg::kInt64)
          v = static_cast<double>(a.AsInt());
        else if (a.GetKind() == TFormatArg::kUInt)
          v = static_cast<double>(static_cast<uint64_t>(a.AsInt()));
        else
          throw invalid();
        if (type == 'e')
          text = FloatToStrF(v, ffExponent, prec < 0 ? 15 : prec, 3);
        else if (type == 'f')
          text = FloatToStrF(v, ffFixed, 18, prec < 0 ? 2 : prec);
        else if (type == 'g')
          text = FloatToStrF(v, ffGeneral, prec < 0 ? 15 : prec, 0);
        else
          text = FloatToStrF(v, ffNumber, 18, prec < 0 ? 2 : prec);
        break;
      }
      case 'p': {
        const TFormatArg& a = nextArg();
        if (a.GetKind() != TFormatArg::kPointer) throw invalid();
        // At least eight hex digits, more when the address needs them.
        text = IntToHex(a.AsInt(), 8);
        break;
      }
      case 's': {
        const TFormatArg& a = nextArg();
        if (a.GetKind() != TFormatArg::kString && a.GetKind() != TFormatArg::kChar) throw invalid();
        text = a.AsString();
        // Precision for text is a maximum length in bytes.
        if (prec >= 0 && static_cast<size_t>(prec) < text.size()) text.resize(static_cast<size_t>(prec));
        break;
      }
      default:
        throw invalid();
    }
    // Width is a minimum and cuts nothing; a negative one taken from "*" fails this test and adds
    // no padding.
    if (width > static_cast<int>(text.size())) {
      std::string pad(static_cast<size_t>(width) - text.size(), ' ');
      text = left ? text + pad : pad + text;
    }
    out += text;
  }
  return out;
}

}  // namespace classlib
