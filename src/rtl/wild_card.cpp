/*
 * Matches names against patterns in which "*" stands for any run of characters and "?" for one.
 * SetPattern cuts the pattern at its stars, and Matches then places the pieces from left to right,
 * so the pattern has to be set first. CheckAgainstWildCard_Old uses a separate algorithm with
 * different results in some cases.
 */
#include "rtl/wild_card.h"

#include "classlib/sysutils.h"

namespace rtl {

using classlib::UpCase;

void TWildCard::SetPattern(std::string_view pattern) {
  if (pattern == FPattern) return;
  FPattern.assign(pattern);
  std::string collapsed;
  // Runs of stars shrink to one, so "a**b" gives the segments "a" and "b". A star at either end
  // leaves an empty segment there: "*x*" gives "", "x", "".
  for (char c : pattern)
    if (c != '*' || collapsed.empty() || collapsed.back() != '*') collapsed += c;
  FSegments.clear();
  size_t start = 0;
  for (;;) {
    size_t star = collapsed.find('*', start);
    FSegments.push_back(collapsed.substr(start, star == std::string::npos ? std::string::npos : star - start));
    if (star == std::string::npos) break;
    start = star + 1;
  }
}

namespace {

bool SameChar(char pattern, char name, bool caseSensitive) {
  return pattern == '?' || (caseSensitive ? pattern == name : UpCase(pattern) == UpCase(name));
}

bool SegmentAt(std::string_view segment, std::string_view text, size_t at, bool caseSensitive) {
  if (at + segment.size() > text.size()) return false;
  for (size_t i = 0; i < segment.size(); ++i)
    if (!SameChar(segment[i], text[at + i], caseSensitive)) return false;
  return true;
}

}  // namespace

bool TWildCard::Matches(std::string_view name, bool caseSensitive) const {
  if (FPattern.empty() || FPattern == "*") return true;
  if (FSegments.size() == 1) {  // no star
    return name.size() == FPattern.size() && SegmentAt(FPattern, name, 0, caseSensitive);
  }
  if (FSegments.size() > static_cast<size_t>(cMaxSegments)) return false;
  std::string_view rest = name;
  const size_t last = FSegments.size() - 1;
  for (size_t i = 0; i < FSegments.size(); ++i) {
    const std::string& seg = FSegments[i];
    // An empty segment comes from a star at the start or end and leaves that side free.
    if (seg.empty()) continue;
    if (i == 0) {
      if (!SegmentAt(seg, rest, 0, caseSensitive)) return false;
      rest.remove_prefix(seg.size());
    } else if (i == last) {
      // The last segment must fit in what the earlier ones left: "ab*ba" does not match "aba",
      // since only "a" remains after "ab".
      if (rest.size() < seg.size() || !SegmentAt(seg, rest, rest.size() - seg.size(), caseSensitive)) return false;
      rest = {};
    } else {
      // The leftmost fit is enough, as it leaves the most text for the segments that follow.
      size_t at = 0;
      while (at + seg.size() <= rest.size() && !SegmentAt(seg, rest, at, caseSensitive)) ++at;
      if (at + seg.size() > rest.size()) return false;
      rest.remove_prefix(at + seg.size());
    }
  }
  return true;
}

namespace {
// One matcher per thread, so that its remembered pattern is never shared between threads.
TWildCard& SharedWildCard() {
  thread_local TWildCard wildCard;
  return wildCard;
}
}  // namespace

bool CheckAgainstWildCard(std::string_view WildCard, std::string_view Name) {
  SharedWildCard().SetPattern(WildCard);
  return SharedWildCard().Matches(Name, false);
}

bool CheckAgainstWildCard_CaseSensitive(std::string_view WildCard, std::string_view Name) {
  SharedWildCard().SetPattern(WildCard);
  return SharedWildCard().Matches(Name, true);
}

bool CheckAgainstWildCard_Old(std::string_view WildCard, std::string_view Name) {
  std::string pattern = classlib::UpperCase(WildCard);
  std::string name = classlib::UpperCase(Name);
  if (pattern == "*") return true;
  // Length is compared with the stars counted, so "abc*" does not match "abc" here, though
  // CheckAgainstWildCard accepts it.
  if (name.size() < pattern.size()) return false;
  if (pattern.empty()) return name.empty();
  // Without a star the texts must be equal, so "?" is then an ordinary character.
  if (pattern.find('*') == std::string::npos) return pattern == name;
  size_t i = 0;
  for (;;) {
    if (i == pattern.size()) return i == name.size();
    char p = pattern[i];
    if (p == '*') {
      if (i + 1 == pattern.size()) return true;  // a final star takes the rest
      if (i >= name.size()) return false;
      ++i;  // the star takes the name's character here
      char next = pattern[i];
      // Deleting the skipped characters keeps one index valid for both texts. For "a*c" and "abbc"
      // the star takes the first b, the second is erased, and "abc" ends together with the
      // pattern.
      if (next != '*' && next != '?')
        while (i < name.size() && name[i] != next) name.erase(i, 1);
      continue;
    }
    if (i >= name.size() || (p != '?' && p != name[i])) return false;
    ++i;
  }
}

}  // namespace rtl
