#pragma once
// The module's string toolbox: comparisons, fill-to-width and quoting, a token reader, the find-and-replace
// driven by a control string, letter increments for designators, plural forms and string-list helpers.
// "Case ignored" folds the letters a-z only. No routine raises for malformed text.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace classlib {
class TStrings;
class TStringList;
}  // namespace classlib

namespace rtl {

// ---- comparison ----
bool StringsEqual(std::string_view S1, std::string_view S2);
bool SameString(std::string_view S1, std::string_view S2, bool CaseSensitive);
bool TokenEqual(std::string_view S1, std::string_view S2);  // equal, or equal trimmed with case ignored
// Natural order: leading blanks skipped; the texts are cut into runs of digits and of other characters
// (blanks inside a run are skipped); digit runs compare by value, other runs character by character (a run
// that ends first sorts first), letters folded unless caseSensitive; when every run is equal the plain
// comparison decides. -1, 0 or 1.
int NaturalCompare(std::string_view S1, std::string_view S2, bool caseSensitive);
// 0 for identical texts, else the case-sensitive natural order, else the byte order.
int SortedListBoxCompareCaseSensitive(std::string_view S1, std::string_view S2);
// The sum of (position from 1) times (character code), wrapping in 32 bits.
int32_t GetHashID_ForString(std::string_view S);

// ---- small routines ----
void ConvertPCharToString(const char* P, std::string& S);  // nil gives empty text
std::string CropStringToLength(std::string_view StringToCrop, int MaximumLength);
// A new text without leading and trailing blanks (code 32); the old one is released. Nil gives nil.
std::unique_ptr<char[]> TrimPChar(std::unique_ptr<char[]> P);
std::string IndentString(int Indent);
std::string GetPluralString(std::string_view S);
// True when S is Prefix (upper-cased) followed by a decimal integer, which goes to N.
bool TryGetNumberAfterPrefix(std::string_view S, std::string_view Prefix, int32_t& N);
// Head := S up to the first Separator, S := what follows it (all of S and empty without one).
void CutAtSeparator(std::string& S, std::string_view Separator, std::string& Head);
int FindTextFrom(std::string_view SubStr, std::string_view S, int Offset);  // 1-based, 0 when absent

// ---- fill to width (a width below the text's length adds nothing) ----
std::string CharStr(char Ch, int Len);
std::string PadRightCh(std::string_view S, char Ch, int Len);
std::string PadRight(std::string_view S, int Len);
std::string LeftJust(std::string_view S, int Len);
std::string PadLeftCh(std::string_view S, char Ch, int Len);
std::string PadLeft(std::string_view S, int Len);
std::string RightJust(std::string_view S, int Len);
std::string CenterCh(std::string_view S, char Ch, int Width);
std::string Center(std::string_view S, int Width);
std::string TrimLead(std::string_view S);   // characters 0-32 off the front
std::string TrimTrail(std::string_view S);  // and off the end

// ---- quoting ----
std::string Quote(std::string_view S);    // "" for empty; S when already in double quotes
std::string UnQuote(std::string_view S);  // one pair of enclosing double quotes off
std::string QuoteWith(std::string_view S, char C);
std::string UnQuoteWith(std::string_view S, char C);

// ---- tokens ----
// Delimiters: NUL, tab, LF, CR, blank, apostrophe, "(", ")" and ",". A token in apostrophes keeps the
// delimiters inside. The pointer moves past the token and the delimiters behind it.
void ReadTokenFromPChar(const char*& P, std::string& Token);
void ReadTokenFromString(std::string& S, std::string& Token);  // removes what it read from S

// ---- replacing and incrementing ----
// ControlString holding "{" and "}": groups {From=To}, "!" inside a group (or AlwaysIgnoreCase) ignoring
// case, applied in order; otherwise every SearchString (case ignored) becomes ControlString; without a
// SearchString the result is ControlString.
std::string ModifyStringByControlString(std::string_view TargetString, std::string_view ControlString,
                                        std::string_view SearchString, bool AlwaysIgnoreCase);
// Steps the last letter before a trailing run of digits, "-" and "." by the alphabet position of IncValue's
// first letter (A = 1): U1A gives U1B, Z9 gives ZA9. S is unchanged without such a letter, or when
// IncValue does not begin with a letter.
void IncrementStringAsText(std::string& S, std::string_view IncValue);

// ---- string lists ----
// AString, or AString_1, AString_2 ... : the first one the list does not hold; added when asked.
std::string GetNextUniqueString(classlib::TStringList& AStringList, std::string_view AString, bool AAddToList);
// Exactly AToCapacity items: copies of the last item (ARepeatLast) or empty texts appended, or items
// deleted from the end.
void FillListToFull(classlib::TStrings& AList, int AToCapacity, bool ARepeatLast);
// The texts in reverse order; the objects stay where they were.
void ReverseList(classlib::TStrings& AList);

}  // namespace rtl
