/*
 * Takes names of buses and channels apart by plain text search. AnalyseBusString is the centre: it
 * tries the bracketed form through GetBusPrefixAndRangeFromString, then a name ending in digits,
 * and marks what it cannot determine with -1 or eBusKindUndefined. GetBusPrefixFromId and
 * GetBusKindFromId run it and keep one result each. The EDIF splitter and the designator
 * formatting stand apart from it, the latter sharing the digit helpers.
 */
#include "rtl/bus_string.h"

#include <cstdint>
#include <utility>

#include "classlib/sysutils.h"

namespace rtl {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Characters below 32 off both ends; blanks stay.
std::string TrimControls(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) < 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) < 32) s.remove_suffix(1);
  return std::string(s);
}

// A non-negative decimal integer that fits 32 bits.
bool NonNegativeInteger(std::string_view s, int32_t& value) {
  if (s.empty()) return false;
  for (char c : s)
    if (!IsDigit(c)) return false;
  int32_t v;
  // On failure value is left alone, so a caller's preset such as -1 survives.
  if (classlib::Val(s, v) != 0) return false;
  value = v;
  return true;
}

}  // namespace

bool IsBusString(std::string_view S) {
  size_t open = S.find('[');
  if (open == std::string_view::npos) return false;
  // The three marks must come in this order: "D[0..7]" passes, "D[7]" does not.
  size_t dots = S.find("..", open + 1);
  return dots != std::string_view::npos && S.find(']', dots + 2) != std::string_view::npos;
}

bool GetBusPrefixAndRangeFromString(std::string_view S, std::string& Prefix, std::string& First, std::string& Last) {
  Prefix.clear();
  First.clear();
  Last.clear();
  size_t open = S.find('['), close = S.find(']');
  if (open == std::string_view::npos || close == std::string_view::npos) return false;
  Prefix = TrimControls(S.substr(0, open));
  // True means only that both brackets occur. Without ".." between them, as in "D[7]", First and
  // Last stay empty; text after the "]" is ignored.
  std::string_view range = close > open ? S.substr(open + 1, close - open - 1) : std::string_view();
  size_t dots = range.find("..");
  if (dots != std::string_view::npos) {
    First = TrimControls(range.substr(0, dots));
    Last = TrimControls(range.substr(dots + 2));
  }
  return true;
}

bool GetEdifBusPrefixAndRangeFromString(std::string_view S, std::string& Prefix, std::string& First,
                                        std::string& Last) {
  Prefix.clear();
  First.clear();
  Last.clear();
  char openCh = '[', closeCh = ']';
  // Round brackets win over angle ones, and square ones are the fallback, so one "(" anywhere in
  // the name decides the form.
  if (S.find('(') != std::string_view::npos) {
    openCh = '(';
    closeCh = ')';
  } else if (S.find('<') != std::string_view::npos) {
    openCh = '<';
    closeCh = '>';
  }
  size_t open = S.find(openCh);
  size_t close = open == std::string_view::npos ? open : S.find(closeCh, open + 1);
  if (open == std::string_view::npos || close == std::string_view::npos) return false;
  Prefix = classlib::Trim(S.substr(0, open));
  std::string range = classlib::Trim(S.substr(open + 1, close - open - 1));
  size_t colon = range.find(':');
  if (colon == std::string::npos) {
    // A single index is a range of one: "A(7)" gives 7 and 7, while "A(7:0)" gives 7 and 0.
    First = Last = range;
  } else {
    First = classlib::Trim(std::string_view(range).substr(0, colon));
    Last = classlib::Trim(std::string_view(range).substr(colon + 1));
  }
  return true;
}

// "CH12" splits into "CH" and "12". Either part may be empty, and leading zeros stay in the
// digits.
void SplitStringIntoStringAndNumber(std::string_view S, std::string& AlphaString, std::string& DigitString) {
  size_t end = S.size();
  while (end > 0 && IsDigit(S[end - 1])) --end;
  AlphaString.assign(S.substr(0, end));
  DigitString.assign(S.substr(end));
}

void AnalyseBusString(std::string_view Id, std::string& BusPrefix, int32_t& BusIndex, int32_t& BusWidth,
                      TBusKind& BusKind, std::string& RangeString1, std::string& RangeString2,
                      int32_t& RangeValue1, int32_t& RangeValue2) {
  BusPrefix.clear();
  RangeString1.clear();
  RangeString2.clear();
  BusIndex = BusWidth = RangeValue1 = RangeValue2 = -1;
  BusKind = eBusKindUndefined;
  if (GetBusPrefixAndRangeFromString(Id, BusPrefix, RangeString1, RangeString2)) {
    BusKind = eBusKindGeneric;
    for (auto [text, value] : {std::pair{&RangeString1, &RangeValue1}, std::pair{&RangeString2, &RangeValue2}}) {
      // An empty bound makes the kind undefined, and nothing in the loop sets it back. A bound
      // that is text, as in "D[N..0]", keeps the value -1 and leaves the kind generic.
      if (text->empty()) {
        *value = -1;
        BusKind = eBusKindUndefined;
      } else {
        NonNegativeInteger(*text, *value);
      }
    }
    if (RangeValue1 >= 0 && RangeValue2 >= 0) {
      // Computed in 64 bits because 0..2147483647 has a width one above the int32_t maximum, which
      // is then clamped. "D[7..0]" has span -7, so width 8 with the high value first; equal bounds
      // count as low value first.
      int64_t span = static_cast<int64_t>(RangeValue2) - RangeValue1;
      int64_t width = (span < 0 ? -span : span) + 1;
      BusWidth = static_cast<int32_t>(width > INT32_MAX ? INT32_MAX : width);
      BusKind = RangeValue2 < RangeValue1 ? eBusKindHighValueFirst : eBusKindLowValueFirst;
    }
    return;
  }
  // An identifier ending in digits: its name and index.
  char first = Id.empty() ? '\0' : classlib::UpCase(Id[0]);
  // "D12" yields prefix "D" and index 12, while the kind stays undefined and the width -1. Names
  // without final digits, or with too large a number, leave all results at their defaults.
  if (!((first >= 'A' && first <= 'Z') || first == '_')) return;
  std::string alpha, digits;
  SplitStringIntoStringAndNumber(Id, alpha, digits);
  int32_t index;
  if (alpha.empty() || !NonNegativeInteger(digits, index)) return;
  BusPrefix = alpha;
  BusIndex = index;
}

std::string GetBusPrefixFromId(std::string_view Id) {
  std::string prefix, r1, r2;
  int32_t index, width, v1, v2;
  TBusKind kind;
  AnalyseBusString(Id, prefix, index, width, kind, r1, r2, v1, v2);
  // Only a numeric range yields a prefix; "D12" gives an empty string although the analysis found
  // "D".
  return v1 >= 0 && v2 >= 0 ? prefix : std::string();
}

TBusKind GetBusKindFromId(std::string_view Id) {
  std::string prefix, r1, r2;
  int32_t index, width, v1, v2;
  TBusKind kind;
  AnalyseBusString(Id, prefix, index, width, kind, r1, r2, v1, v2);
  return kind;
}

std::string GetDesignatorDisplayStringFromDesignator(std::string_view Designator,
                                                     std::string_view ChannelDesignatorFormat) {
  // The first underscore divides: "R1_CH3" gives component "R1" and channel "CH3", then name "CH",
  // number "3" and letter "C". Numbers outside 1 to 26 leave the letter empty.
  size_t underscore = Designator.find('_');
  if (underscore == std::string_view::npos) return std::string(Designator);
  std::string component(Designator.substr(0, underscore));
  std::string channel(Designator.substr(underscore + 1));
  std::string channelName, channelNumber, channelAlpha;
  SplitStringIntoStringAndNumber(channel, channelName, channelNumber);
  int32_t number;
  if (NonNegativeInteger(channelNumber, number) && number >= 1 && number <= 26)
    channelAlpha = std::string(1, static_cast<char>('A' + number - 1));
  std::string result(ChannelDesignatorFormat);
  // "$Channel" must come last because it begins the longer placeholders; replaced earlier, it
  // would turn "$ChannelName" into "CH3Name".
  for (auto [from, to] : {std::pair<const char*, const std::string*>{"$Component", &component},
                          {"$ChannelName", &channelName},
                          {"$ChannelNumber", &channelNumber},
                          {"$ChannelAlpha", &channelAlpha},
                          {"$Channel", &channel}})
    result = classlib::StringReplace(result, from, *to, classlib::rfReplaceAll);
  return result.empty() ? std::string(Designator) : result;
}

}  // namespace rtl
