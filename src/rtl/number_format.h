#pragma once
// Numbers shown and read in the module's many forms: hexadecimal, binary and octal register values,
// engineering notation, sizes, gate counts, frequencies and periods, and lengths in the board units.
// Pure functions. Texts always use "." as the decimal separator, so that what is written reads back, and
// parsing never consults the locale. No routine raises for bad text: parsers answer False, a default, or
// leave their variable as it was, as stated for each.

#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

// ---- digit strings (upper-case hex digits, fixed widths with leading zeros) ----
std::string HexB(uint8_t B);
std::string HexW(uint16_t W);
std::string HexL(uint32_t L);  // HexW of the high half, then of the low half
std::string IntegerToHex(uint32_t L);
std::string HexPtr(uint32_t P);  // low half ":" high half
std::string BinaryNibble(uint8_t B);  // the low four bits
std::string BinaryB(uint8_t B);
std::string BinaryW(uint16_t W);
std::string BinaryL(uint32_t L);
std::string IntToBin(uint32_t L);
std::string OctalB(uint8_t B);   // 3 digits
std::string OctalW(uint16_t W);  // 6 digits
std::string OctalL(uint32_t L);  // 12 digits

// ---- other formatting ----
// HexL of N without leading zeros beyond (BitWidth + 3) div 4 digits; width 0 strips every leading zero.
std::string GetHexStringForBitWidth(uint32_t N, int BitWidth);
// The 32 binary digits of N, the first 32 - Width blanked when Width > 0, trimmed.
std::string IntToBinaryStr(uint32_t N, int Width);
// The same cut into groups of four joined by "-" ("0000-0101" for 5 in 8 bits).
std::string IntToBinaryDisplayStr(uint32_t Reg, int Width);
// Four binary digits per hex digit (a leading "0x" of any case dropped; another character gives 0000),
// brought to RequiredLength when it is positive: zeros put in front, or leading zeros taken off.
std::string HexStringToBinaryString(std::string_view HexString, int RequiredLength);
// Groups of four from the right, each one hex digit; "1" counts as one, anything else as zero.
std::string BinaryStringToHexString(std::string_view BinaryString);
std::string GetStringFromBoolean(bool B);  // "True" / "False"
std::string GetStringFromInteger(int32_t N);
std::string GetStringFromHugeInt(int64_t N);
std::string GetStringFromDouble(double N);  // fixed, 2 decimals
std::string GetStringFromReal(float N);
std::string GetStringFromPercent(float N);  // N * 100 rounded (halves to even), then "%"
// "999 Bytes", "0.98 KB", "1.50 KB", then MB and GB.
std::string ConvertDiskSizeToString(int64_t Size);
std::string ConvertGateCountToString(int32_t Gates);  // "12K", "3M", "9999"
std::string ConvertPartIDToAlphaString(int32_t APartID);  // 1 A, 26 Z, 27 AA; empty below 1
// A sign character ("-" or a blank), three or four significant digits and an engineering suffix
// (" 1.500k", "-2.200m", " 47.00k").
std::string ExtendedToEng(double ExtVal);
std::string StripTrailingZeroes(std::string_view S);
void GetFrequencyStrings(double Frequency, std::string& FrequencyString, std::string& UnitsString);
void GetPeriodStrings(double Frequency, std::string& PeriodString, std::string& UnitsString);

// ---- parsing ----
bool Str2Int(std::string_view S, int32_t& I);   // empty gives 0
bool Str2Long(std::string_view S, int32_t& I);
bool Str2Cardinal(std::string_view S, uint32_t& I);  // the low 32 bits of a 64-bit integer
bool Str2Byte(std::string_view S, uint8_t& I);       // the low 8 bits of Str2Int
// On failure N receives the position of the first bad character.
bool Str2Word(std::string_view S, int32_t& N);
bool Str2Huge(std::string_view S, int64_t& I);  // a real rounded (halves to even); out of range refused
bool Str2Double(std::string_view S, double& r);  // empty gives 0
bool Str2Single(std::string_view S, float& r);   // out of the 32-bit float range refused
// The 6-byte real of the original, kept in a double: out of its range (1.7E38) refused.
bool Str2Real(std::string_view S, double& r);
bool Str2Bool(std::string_view S, bool& B);  // "TRUE" / "FALSE", case ignored
// Value receives the number read even when text follows it; True when the whole text was a number.
bool TryStrToFloatDot(std::string_view S, double& Value);
// The text up to its first blank as an integer into N; N unchanged when that is no integer.
void String2Unit(std::string_view S, int32_t& N);
int32_t HexToInteger(std::string_view S);  // leading hex digits, no prefix, wrapping in 32 bits
// "0x" (this case) and "$" dropped, blanks trimmed; every other character a hex digit, within 32 bits.
bool HexToInt(std::string_view S, int32_t& I);
int32_t HexToIntDef(std::string_view S, int32_t DefaultValue);  // "0x" of any case dropped
int64_t HexToInt64Def(std::string_view S, int64_t DefaultValue);
// One leading "B" of any case dropped; "0" and "1" accumulate, blanks and hyphens are skipped.
bool BinToInt(std::string_view S, int32_t& I);
int32_t BinToIntDef(std::string_view S, int32_t DefaultValue);
// "10k" 10000, "4.7u" 0.0000047, "1meg" 1000000, "2m" 0.002; a text that is no number gives 0.
double EngToExtended(std::string_view EngString);

// ---- board units ----
enum TMeasureUnit { cUnitMil = 0, cUnitMM = 1, cUnitIN = 2, cUnitCM = 3, cUnitQel = 4, cUnitM = 5 };
const char* MeasureUnitText(TMeasureUnit Unit);  // "mil", "mm", "in", "cm", "qel", "m"
// Deletes the first unit text found in S (tried in the order above, case-sensitive); Value is untouched.
bool StripMeasureUnits(std::string& S, double& Value, TMeasureUnit& UsedUnits);
double ConvertMeasureUnits(double AValue, TMeasureUnit FromUnit, TMeasureUnit ToUnit);

// ---- integers ----
int32_t IntMax(int32_t A, int32_t B);
int32_t IntMin(int32_t A, int32_t B);
void IntSwap(int32_t& A, int32_t& B);
int32_t LimitInt(int32_t I, int32_t MinAllowed, int32_t MaxAllowed);  // the upper bound is tested first
uint32_t ReverseBits(uint32_t N);                                      // bit i goes to bit 31 - i
// Rounded to the nearest integer (halves to even), held within the 32-bit range; not-a-number gives 0.
int32_t RoundSaturate(double X);

}  // namespace rtl
