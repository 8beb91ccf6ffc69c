#pragma once
// The Pascal-style string and number routines the rest of the system is written against. Strings are
// UTF-8 bytes; "case ignored" folds ASCII a-z only. Positions are 1-based where the Pascal routine's are.
// Number texts always use "." as the decimal separator, whatever the process locale.

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace classlib {

// ---- case and comparison ----
inline char UpCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline char LoCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
int CompareStr(std::string_view a, std::string_view b);   // <0, 0, >0 by bytes
int CompareText(std::string_view a, std::string_view b);  // case ignored
bool SameText(std::string_view a, std::string_view b);
bool SameStr(std::string_view a, std::string_view b);
bool StartsText(std::string_view prefix, std::string_view s);  // case ignored
bool EndsText(std::string_view suffix, std::string_view s);    // case ignored

namespace textcase {
// The bytes a to z of eight upper-cased, the others as they are: a byte below 0x80 is at least 'a' when adding
// 0x80 - 'a' sets its high bit, and above 'z' when adding 0x80 - 'z' - 1 does (neither sum carries into the next
// byte); each letter loses 0x20, which is its high-bit mark shifted by two.
inline uint64_t UpperBytes(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = kOnes * 0x80;
  const uint64_t low = w & ~kHigh;
  const uint64_t letters = (low + kOnes * (0x80 - 'a')) & ~(low + kOnes * (0x80 - 'z' - 1)) & ~w & kHigh;
  return w - (letters >> 2);
}

// The n bytes (1 to 7) at p as the low bytes of a word, the others zero (little-endian): two loads that may
// overlap, so that nothing past p + n is read.
inline uint64_t LoadShort(const char* p, size_t n) {
  if (n >= 4) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + n - 4, 4);
    return lo | uint64_t{hi} << (8 * (n - 4));
  }
  uint64_t w = static_cast<uint8_t>(p[0]);
  if (n >= 2) w |= uint64_t{static_cast<uint8_t>(p[1])} << 8;
  if (n == 3) w |= uint64_t{static_cast<uint8_t>(p[2])} << 16;
  return w;
}

// Of two words that differ, -1 when x's first differing byte (the lowest) is the smaller, else 1: with the bytes
// turned round the first byte is the most significant.
inline int WordOrder(uint64_t x, uint64_t y) { return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1; }
}  // namespace textcase

// A text folded once as CompareText folds, then compared with many: Compare(a) is CompareText(a, key). The
// search of a sorted list compares one key with many items, and folds only the items' bytes this way.
class TFoldedKey {
 public:
  [[gnu::always_inline]] explicit TFoldedKey(std::string_view key) : FKey(key), FWords(FShort) {
    if constexpr (std::endian::native == std::endian::little) {
      if (key.size() > 8 * std::size(FShort)) {
        FoldLong();
        return;
      }
      size_t i = 0;
      uint64_t* w = FShort;
      for (; i + 8 <= key.size(); i += 8) {
        uint64_t x;
        std::memcpy(&x, key.data() + i, 8);
        *w++ = textcase::UpperBytes(x);
      }
      if (key.size() > i) *w = textcase::UpperBytes(textcase::LoadShort(key.data() + i, key.size() - i));
    }
  }
  TFoldedKey(const TFoldedKey&) = delete;
  TFoldedKey& operator=(const TFoldedKey&) = delete;
  [[gnu::always_inline]] int Compare(std::string_view a) const {
    if constexpr (std::endian::native != std::endian::little) {
      return CompareText(a, FKey);
    } else {
      const size_t len = FKey.size(), n = a.size() < len ? a.size() : len;
      const char* p = a.data();
      const uint64_t* k = FWords;
      size_t i = 0;
      for (; i + 8 <= n; i += 8, ++k) {
        uint64_t x;
        std::memcpy(&x, p + i, 8);
        x = textcase::UpperBytes(x);
        if (x != *k) return textcase::WordOrder(x, *k);
      }
      // the last bytes of the shorter as one word padded with zeros; the key's bytes past a shorter a meet zeros,
      // which order a before the key as its length would
      if (const size_t rest = n - i) {
        const uint64_t x = textcase::UpperBytes(textcase::LoadShort(p + i, rest));
        if (x != *k) return textcase::WordOrder(x, *k);
      }
      return a.size() == len ? 0 : (a.size() < len ? -1 : 1);
    }
  }

 private:
  void FoldLong();
  std::string_view FKey;
  const uint64_t* FWords;   // the key upper-cased, eight bytes a word, the last one padded with zeros
  uint64_t FShort[8];       // the words of a key of up to 64 bytes
  std::unique_ptr<uint64_t[]> FLong;  // those of a longer one
};

// ---- trimming and pieces ----
std::string Trim(std::string_view s);  // removes characters with codes 0 to 32 at both ends
std::string_view TrimmedView(std::string_view s);  // the same, as a view into s
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
int Pos(std::string_view sub, std::string_view s);  // 1-based, 0 when absent or sub is empty
int PosEx(std::string_view sub, std::string_view s, int offset = 1);
std::string Copy(std::string_view s, int64_t index, int64_t count);  // 1-based, clamped to the text
void Delete(std::string& s, int64_t index, int64_t count);
void Insert(std::string_view source, std::string& s, int64_t index);
std::string StringOfChar(char c, int64_t count);
int LastDelimiter(std::string_view delimiters, std::string_view s);  // 1-based, 0 when none

enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          unsigned flags);

std::string QuotedStr(std::string_view s);                      // 'it''s'
std::string AnsiQuotedStr(std::string_view s, char quote);
// Reads a quoted item starting at s[pos] (which must be the quote): doubled quotes stand for one; an item
// without its closing quote runs to the end. On return pos is just behind the closing quote.
std::string ExtractQuotedStr(std::string_view s, size_t& pos, char quote);
std::string AnsiDequotedStr(std::string_view s, char quote);  // s itself when it is not quoted

// ---- integers ----
std::string IntToStr(int64_t value);
std::string UIntToStr(uint64_t value);
std::string IntToHex(int64_t value, int digits);  // upper-case digits, at least `digits` of them
int32_t StrToInt(std::string_view s);             // EConvertError "'%s' is not a valid integer value"
int64_t StrToInt64(std::string_view s);
int32_t StrToIntDef(std::string_view s, int32_t def);
int64_t StrToInt64Def(std::string_view s, int64_t def);
bool TryStrToInt(std::string_view s, int32_t& value);
bool TryStrToInt64(std::string_view s, int64_t& value);

// Val: the run-time's text-to-number conversion. Leading blanks are skipped; integers take an optional
// sign and decimal digits, or "$" and hexadecimal digits; reals take an optional sign, digits with "." as
// decimal separator and an optional exponent. The result is 0 when the whole text was accepted, otherwise
// the 1-based position of the first character not accepted (an empty text gives 1). On failure `value`
// keeps the part read so far.
int Val(std::string_view s, int32_t& value);
int Val(std::string_view s, int64_t& value);
int Val(std::string_view s, double& value);

// ---- reals ----
// Rounds to the nearest integer, halves to even. Out of the 64-bit range raises EInvalidOp.
int64_t Round(double x);
int64_t Trunc(double x);
double Frac(double x);
double Int(double x);

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber };
std::string FloatToStr(double value);  // general, 15 significant digits
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits);
double StrToFloat(std::string_view s);  // EConvertError "'%s' is not a valid floating point value"
double StrToFloatDef(std::string_view s, double def);
bool TryStrToFloat(std::string_view s, double& value);  // surrounding blanks allowed

// The decimal digits of a value as the float formatter sees them: value = 0.Digits * 10^Exponent.
// At most `precision` significant digits and at most `decimals` digits after the point, rounded half
// away from zero; trailing zeros removed; an empty Digits means zero.
struct TFloatRec {
  int Exponent = 0;
  bool Negative = false;
  std::string Digits;
  bool IsNan = false;
  bool IsInf = false;
};
TFloatRec FloatToDecimal(double value, int precision, int decimals);

// ---- Booleans ----
std::string BoolToStr(bool b, bool useBoolStrs = false);  // "True"/"False", or "-1"/"0"
bool StrToBool(std::string_view s);                        // EConvertError "'%s' is not a valid boolean value"
bool TryStrToBool(std::string_view s, bool& value);

// ---- Format ----
// One argument of Format, in the manner of an array of const.
class TFormatArg {
 public:
  // kInt is a 32-bit integer, kInt64 a 64-bit one: %u and %x show a negative value in its own width
  enum Kind { kInt, kInt64, kUInt, kFloat, kString, kChar, kPointer };
  TFormatArg(int v) : FKind(kInt), FInt(v) {}
  TFormatArg(long v) : FKind(kInt64), FInt(v) {}
  TFormatArg(long long v) : FKind(kInt64), FInt(v) {}
  TFormatArg(unsigned v) : FKind(kUInt), FInt(static_cast<int64_t>(v)) {}
  TFormatArg(unsigned long v) : FKind(kUInt), FInt(static_cast<int64_t>(v)) {}
  TFormatArg(unsigned long long v) : FKind(kUInt), FInt(static_cast<int64_t>(v)) {}
  TFormatArg(double v) : FKind(kFloat), FFloat(v) {}
  TFormatArg(float v) : FKind(kFloat), FFloat(v) {}
  TFormatArg(char v) : FKind(kChar), FStr(1, v) {}
  TFormatArg(const char* v) : FKind(kString), FStr(v ? v : "") {}
  TFormatArg(std::string v) : FKind(kString), FStr(std::move(v)) {}
  TFormatArg(std::string_view v) : FKind(kString), FStr(v) {}
  TFormatArg(const void* v) : FKind(kPointer), FInt(static_cast<int64_t>(reinterpret_cast<uintptr_t>(v))) {}
  TFormatArg(bool) = delete;  // as in Pascal: a Boolean is no Format argument

  Kind GetKind() const { return FKind; }
  int64_t AsInt() const { return FInt; }
  double AsFloat() const { return FFloat; }
  const std::string& AsString() const { return FStr; }

 private:
  Kind FKind;
  int64_t FInt = 0;
  double FFloat = 0;
  std::string FStr;
};

// Pascal Format: %[index:][-][width][.precision]type with types d u x e f g n m p s and %%; "*" takes a
// width or precision from the arguments (an integer that fits 32 bits). A negative integer shows as its
// two's complement under u and x in its own width: 32 bits for an int, 64 for a long. Hex digits are upper
// case; reals use ".". A directive that does not fit its argument raises EConvertError "Format '%s' invalid
// or incompatible with argument"; a missing argument raises "No argument for format '%s'".
std::string Format(std::string_view format, std::initializer_list<TFormatArg> args);
std::string FormatV(std::string_view format, const std::vector<TFormatArg>& args);

}  // namespace classlib
