/*
 * Compares, pads, quotes, tokenizes and edits texts, and fills or reverses string lists, leaning
 * on classlib for case folding, trimming and searching. The functions share no state; results come
 * back by value or through reference parameters, and the token readers and CutAtSeparator shorten
 * their input so that repeated calls walk through it. Natural ordering is layered: NaturalCompare
 * cuts both texts with NextRun and ranks each pair with CompareRuns. The padding and quoting
 * variants forward to general routines that take the character to use.
 */
#include "rtl/string_utils.h"

#include <cstring>

#include "classlib/string_list.h"
#include "classlib/sysutils.h"

namespace rtl {

using classlib::SameText;
using classlib::UpCase;

// ---------------------------------------------------------------- comparison

bool StringsEqual(std::string_view S1, std::string_view S2) { return SameText(S1, S2); }

bool SameString(std::string_view S1, std::string_view S2, bool CaseSensitive) {
  return CaseSensitive ? S1 == S2 : SameText(S1, S2);
}

bool TokenEqual(std::string_view S1, std::string_view S2) {
  return S1 == S2 || SameText(classlib::Trim(S1), classlib::Trim(S2));
}

namespace {

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The next run of one class (digits or not) from pos; blanks inside are skipped and do not end it.
std::string NextRun(std::string_view s, size_t& pos) {
  std::string run;
  while (pos < s.size() && s[pos] == ' ') ++pos;
  if (pos >= s.size()) return run;
  // The first character that is not a blank fixes the class of the run. Blanks met later are
  // dropped, so "1 2" comes back as the single run "12".
  bool digits = IsDigit(s[pos]);
  while (pos < s.size()) {
    if (s[pos] == ' ') {
      ++pos;
      continue;
    }
    if (IsDigit(s[pos]) != digits) break;
    run += s[pos++];
  }
  return run;
}

int CompareRuns(std::string a, std::string b, bool caseSensitive) {
  bool numbers = !a.empty() && !b.empty() && IsDigit(a[0]) && IsDigit(b[0]);
  if (numbers) {
    // Zero-filling the shorter number makes character order equal to numeric order without a
    // conversion that could overflow: "7" against "12" becomes "07" against "12" and sorts first.
    if (a.size() < b.size()) a.insert(0, b.size() - a.size(), '0');
    if (b.size() < a.size()) b.insert(0, a.size() - b.size(), '0');
  }
  size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // A run that ends first compares as the character code 0.
    auto ca = static_cast<unsigned char>(i < a.size() ? a[i] : '\0');
    auto cb = static_cast<unsigned char>(i < b.size() ? b[i] : '\0');
    if (!caseSensitive) {
      if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca + 32);
      if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + 32);
    }
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

}  // namespace

int NaturalCompare(std::string_view S1, std::string_view S2, bool caseSensitive) {
  if (caseSensitive ? S1 == S2 : SameText(S1, S2)) return 0;
  // Two empty texts were settled above as equal, so exactly one is empty here and it sorts first.
  if (S1.empty() || S2.empty()) return S1.size() < S2.size() ? -1 : 1;
  size_t p1 = 0, p2 = 0;
  while (p1 < S1.size() || p2 < S2.size()) {
    std::string r1 = NextRun(S1, p1), r2 = NextRun(S2, p2);
    if (r1.empty() && r2.empty()) break;
    if (int c = CompareRuns(std::move(r1), std::move(r2), caseSensitive)) return c;
  }
  // Reached when the runs tie although the texts differ, as with "a01" and "a1": the zero-filled
  // numbers are equal, and the plain comparison then puts "a01" first.
  return caseSensitive ? classlib::CompareStr(S1, S2) : Sign(classlib::CompareText(S1, S2));
}

int SortedListBoxCompareCaseSensitive(std::string_view S1, std::string_view S2) {
  if (S1 == S2) return 0;
  if (int c = NaturalCompare(S1, S2, true)) return c;
  return classlib::CompareStr(S1, S2);
}

int32_t GetHashID_ForString(std::string_view S) {
  uint32_t sum = 0;
  // The position weight makes the order of characters count: "ab" gives 1*97 + 2*98 = 293, "ba"
  // gives 292. Unsigned arithmetic keeps the wrap-around defined.
  for (size_t i = 0; i < S.size(); ++i) sum += static_cast<uint32_t>(i + 1) * static_cast<unsigned char>(S[i]);
  return static_cast<int32_t>(sum);
}

// ---------------------------------------------------------------- small routines

void ConvertPCharToString(const char* P, std::string& S) { S = P ? P : ""; }

std::string CropStringToLength(std::string_view StringToCrop, int MaximumLength) {
  // The cut comes before the trim, so leading blanks use up part of MaximumLength: "  abc" cut to
  // 3 is "  a" and ends as "a".
  return classlib::Trim(classlib::Copy(StringToCrop, 1, MaximumLength));
}

std::unique_ptr<char[]> TrimPChar(std::unique_ptr<char[]> P) {
  if (!P) return nullptr;
  std::string_view s(P.get());
  size_t first = s.find_first_not_of(' ');
  s = first == std::string_view::npos ? std::string_view() : s.substr(first);
  size_t last = s.find_last_not_of(' ');
  s = last == std::string_view::npos ? std::string_view() : s.substr(0, last + 1);
  auto result = std::make_unique<char[]>(s.size() + 1);
  // A text of blanks alone leaves an empty view, whose data pointer may be null and must not reach
  // memcpy; the result is then just the terminating NUL.
  if (!s.empty()) std::memcpy(result.get(), s.data(), s.size());
  result[s.size()] = '\0';
  return result;
}

std::string IndentString(int Indent) { return classlib::StringOfChar(' ', Indent); }

std::string GetPluralString(std::string_view S) {
  if (S.empty()) return {};
  std::string r(S);
  char last = r.back();
  switch (last) {
    case 'H': return r + "ES";
    case 'h': return r + "es";
    case 'Y': r.pop_back(); return r + "IES";
    case 'y': r.pop_back(); return r + "ies";
    default: return r + (last >= 'a' && last <= 'z' ? "s" : "S");
  }
}

bool TryGetNumberAfterPrefix(std::string_view S, std::string_view Prefix, int32_t& N) {
  std::string prefix = classlib::UpperCase(Prefix);
  // Only the prefix is upper-cased, so with prefix "u" the text "U12" gives 12 and "u12" fails.
  // Requiring S to be longer also makes rest[0] below valid.
  if (S.size() <= prefix.size() || S.substr(0, prefix.size()) != prefix) return false;
  std::string_view rest = S.substr(prefix.size());
  size_t i = (rest[0] == '-' || rest[0] == '+') ? 1 : 0;
  if (i == rest.size()) return false;
  for (size_t k = i; k < rest.size(); ++k)
    if (!IsDigit(rest[k])) return false;
  // The value is parsed into a local first, so N keeps its old value whenever the result is false.
  int32_t v;
  if (classlib::Val(rest, v) != 0) return false;  // beyond 32 bits
  N = v;
  return true;
}

void CutAtSeparator(std::string& S, std::string_view Separator, std::string& Head) {
  // An empty separator counts as absent; find would report it at position 0, and a caller's loop
  // would make no progress.
  size_t p = Separator.empty() ? std::string::npos : S.find(Separator);
  if (p == std::string::npos) {
    Head = std::move(S);
    S.clear();
    return;
  }
  Head = S.substr(0, p);
  S.erase(0, p + Separator.size());
}

int FindTextFrom(std::string_view SubStr, std::string_view S, int Offset) {
  if (SubStr.empty() || S.empty()) return 0;
  return classlib::PosEx(SubStr, S, Offset < 1 ? 1 : Offset);
}

// ---------------------------------------------------------------- fill to width

std::string CharStr(char Ch, int Len) { return classlib::StringOfChar(Ch, Len); }

std::string PadRightCh(std::string_view S, char Ch, int Len) {
  // The subtraction is done in signed 64 bits: a text longer than Len gives a negative count,
  // where an unsigned size would wrap to a huge one.
  return std::string(S) + classlib::StringOfChar(Ch, Len - static_cast<int64_t>(S.size()));
}

std::string PadRight(std::string_view S, int Len) { return PadRightCh(S, ' ', Len); }
std::string LeftJust(std::string_view S, int Len) { return PadRightCh(S, ' ', Len); }

std::string PadLeftCh(std::string_view S, char Ch, int Len) {
  return classlib::StringOfChar(Ch, Len - static_cast<int64_t>(S.size())) + std::string(S);
}

std::string PadLeft(std::string_view S, int Len) { return PadLeftCh(S, ' ', Len); }
std::string RightJust(std::string_view S, int Len) { return PadLeftCh(S, ' ', Len); }

std::string CenterCh(std::string_view S, char Ch, int Width) {
  int64_t d = Width - static_cast<int64_t>(S.size());
  if (d <= 0) return std::string(S);
  // An odd remainder goes to the right: "abc" in width 6 leaves d = 3, one fill character before
  // and two after.
  return classlib::StringOfChar(Ch, d / 2) + std::string(S) + classlib::StringOfChar(Ch, d - d / 2);
}

std::string Center(std::string_view S, int Width) { return CenterCh(S, ' ', Width); }
std::string TrimLead(std::string_view S) { return classlib::TrimLeft(S); }
std::string TrimTrail(std::string_view S) { return classlib::TrimRight(S); }

// ---------------------------------------------------------------- quoting

std::string QuoteWith(std::string_view S, char C) {
  // Two characters are required so that a lone quote character is not taken for both the opening
  // and the closing one.
  if (S.size() >= 2 && S.front() == C && S.back() == C) return std::string(S);
  return C + std::string(S) + C;
}

std::string UnQuoteWith(std::string_view S, char C) {
  if (S.size() >= 2 && S.front() == C && S.back() == C) return std::string(S.substr(1, S.size() - 2));
  return std::string(S);
}

std::string Quote(std::string_view S) { return QuoteWith(S, '"'); }
std::string UnQuote(std::string_view S) { return UnQuoteWith(S, '"'); }

// ---------------------------------------------------------------- tokens

namespace {

bool IsSkippedDelimiter(char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '(' || c == ')' || c == ',';
}

// Reads one token from the front of s (which ends at its first NUL); returns how much it consumed.
size_t ReadToken(std::string_view s, std::string& token) {
  token.clear();
  size_t n = s.find('\0');
  if (n == std::string_view::npos) n = s.size();
  size_t i = 0;
  while (i < n && IsSkippedDelimiter(s[i])) ++i;
  if (i == n) return i;
  if (s[i] == '\'') {
    size_t close = s.find('\'', i + 1);
    // A missing closing apostrophe, or one behind the NUL, lets the token run to the end of the
    // text.
    if (close == std::string_view::npos || close > n) close = n;
    token.assign(s.substr(i + 1, close - i - 1));
    i = close < n ? close + 1 : n;
  } else {
    size_t start = i;
    while (i < n && !IsSkippedDelimiter(s[i]) && s[i] != '\'') ++i;
    token.assign(s.substr(start, i - start));
  }
  while (i < n && IsSkippedDelimiter(s[i])) ++i;
  // Quoted tokens are trimmed as well. Reading "(x, 'a b')" gives "x" with 4 characters consumed,
  // and the next call starts at the apostrophe and gives "a b".
  token = classlib::Trim(token);
  return i;
}

}  // namespace

void ReadTokenFromPChar(const char*& P, std::string& Token) {
  Token.clear();
  if (!P) return;
  P += ReadToken(P, Token);
}

void ReadTokenFromString(std::string& S, std::string& Token) { S.erase(0, ReadToken(S, Token)); }

// ---------------------------------------------------------------- replacing and incrementing

std::string ModifyStringByControlString(std::string_view TargetString, std::string_view ControlString,
                                        std::string_view SearchString, bool AlwaysIgnoreCase) {
  using classlib::StringReplace;
  std::string target(TargetString);
  std::string control(ControlString);
  if (control.find('{') != std::string::npos && control.find('}') != std::string::npos) {
    for (;;) {
      // Each pass takes the first group out of control and applies it to the result of the groups
      // before: "ab" with {a=b}{b=c} becomes "bb" and then "cc".
      control = classlib::Trim(control);
      size_t open = control.find('{'), close = control.find('}');
      if (open == std::string::npos || close == std::string::npos || close < open) break;
      std::string group = classlib::Trim(std::string_view(control).substr(open, close - open + 1));
      control.erase(open, close - open + 1);
      group = group.substr(1, group.size() - 2);  // the braces
      bool ignoreCase = AlwaysIgnoreCase;
      if (size_t bang = group.find('!'); bang != std::string::npos) {
        group.erase(bang, 1);
        ignoreCase = true;
      }
      size_t eq = group.find('=');
      // A group without "=" or with an empty left side ends the loop; replacements made so far are
      // kept and later groups are not applied.
      if (eq == std::string::npos) break;
      std::string from = classlib::Trim(std::string_view(group).substr(0, eq));
      std::string to = classlib::Trim(std::string_view(group).substr(eq + 1));
      if (from.empty()) break;
      target = StringReplace(target, from, to, classlib::rfReplaceAll | (ignoreCase ? classlib::rfIgnoreCase : 0u));
    }
    return target;
  }
  if (!SearchString.empty())
    return StringReplace(target, SearchString, control, classlib::rfReplaceAll | classlib::rfIgnoreCase);
  return control;
}

void IncrementStringAsText(std::string& S, std::string_view IncValue) {
  if (IncValue.empty()) return;
  char stepLetter = UpCase(IncValue[0]);
  if (stepLetter < 'A' || stepLetter > 'Z') return;
  int step = stepLetter - 64;
  size_t end = S.size();
  while (end > 0 && (IsDigit(S[end - 1]) || S[end - 1] == '-' || S[end - 1] == '.')) --end;
  if (end == 0) return;
  char last = S[end - 1];
  bool lower = last >= 'a' && last <= 'z';
  if (!lower && !(last >= 'A' && last <= 'Z')) return;
  auto letter = [lower](int k) { return static_cast<char>((lower ? 'a' : 'A') + k); };
  int n = (UpCase(last) - 'A') + step;
  // Past Z the old letter stays and the wrapped one follows: Y stepped by C is 24 + 3 = 27, which
  // gives "YB". The sum is at most 51, so one extra letter is enough.
  std::string replacement = n < 26 ? std::string(1, letter(n)) : std::string(1, last) + letter(n % 26);
  S = S.substr(0, end - 1) + replacement + S.substr(end);
}

// ---------------------------------------------------------------- string lists

std::string GetNextUniqueString(classlib::TStringList& AStringList, std::string_view AString, bool AAddToList) {
  std::string candidate(AString);
  // Each candidate is built from AString afresh, so suffixes do not pile up as in "U_1_2".
  for (int n = 1; AStringList.IndexOf(candidate) >= 0; ++n) candidate = std::string(AString) + "_" + std::to_string(n);
  if (AAddToList) AStringList.Add(candidate);
  return candidate;
}

void FillListToFull(classlib::TStrings& AList, int AToCapacity, bool ARepeatLast) {
  if (AToCapacity < 0) AToCapacity = 0;
  while (AList.Count() > AToCapacity) AList.Delete(AList.Count() - 1);
  // Copied after the surplus is deleted, so the filler is the last item that survived; an empty
  // list is filled with empty texts either way.
  std::string filler = ARepeatLast && AList.Count() > 0 ? AList.Get(AList.Count() - 1) : std::string();
  while (AList.Count() < AToCapacity) {
    int before = AList.Count();
    AList.Add(filler);
    if (AList.Count() == before) break;  // a sorted list that ignores duplicates takes no second copy
  }
}

void ReverseList(classlib::TStrings& AList) {
  int n = AList.Count();
  for (int i = 0; i < n / 2; ++i) {
    // Both texts are read before either is written, since the first Put would overwrite one still
    // needed. With an odd count the middle item stays.
    std::string a = AList.Get(i), b = AList.Get(n - 1 - i);
    AList.Put(i, b);
    AList.Put(n - 1 - i, a);
  }
}

}  // namespace rtl
