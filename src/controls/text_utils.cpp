/*
 * Strips "&" markers from captions and compares strings so that numbers inside them order by
 * value. The strippers share one in-place template; those with a separate dest copy the source
 * there first. The comparison tries both strings as whole numbers, then chunk against chunk, and
 * falls back to a plain text comparison.
 */
#include "controls/text_utils.h"

#include "classlib/sysutils.h"

namespace controls {

namespace {

template <class S>
int StripInPlace(S& text) {
  int marked = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '&') {
      ++i;
      continue;
    }
    // After the erase, i stands on the character behind the marker, so i + 1 is its 1-based
    // position in the stripped text: "A&&B&C" becomes "A&BC" and answers 4.
    text.erase(i, 1);
    if (i >= text.size()) break;  // a trailing "&" marks nothing
    if (text[i] == '&')
      ++i;  // the literal of a doubled "&&"
    else
      marked = static_cast<int>(i) + 1;
  }
  return marked;
}

bool IsDigitClass(char c) { return (c >= '0' && c <= '9') || c == '.'; }

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

int CompareNumbers(double a, double b) { return a > b ? 1 : a < b ? -1 : 0; }

// Cuts the next chunk off the front of s: the longest run of digit-class characters or of others; on the
// first cut a leading sign goes with the run behind it.
std::string CutChunk(std::string& s, bool first) {
  size_t i = 0;
  if (first && !s.empty() && (s[0] == '+' || s[0] == '-')) i = 1;
  if (i < s.size()) {
    bool digits = IsDigitClass(s[i]);
    while (i < s.size() && IsDigitClass(s[i]) == digits) ++i;
  }
  std::string chunk = s.substr(0, i);
  s.erase(0, i);
  return chunk;
}

}  // namespace

int StripAccelerator(const std::string& source, std::string& dest) {
  dest = source;
  return StripInPlace(dest);
}

int StripAcceleratorW(const std::u16string& source, std::u16string& dest) {
  dest = source;
  return StripInPlace(dest);
}

int StripAcceleratorInPlaceW(std::u16string& text) { return StripInPlace(text); }

bool IsNaturalNumber(const std::string& s, double* value) {
  std::string t = s.empty() ? "0" : s;
  char c = t[0];
  if (!IsDigitClass(c) && c != '+' && c != '-') return false;
  double v = 0;
  if (classlib::Val(t, v) != 0) return false;
  if (value) *value = v;
  return true;
}

int CompareNatural(const std::string& a, const std::string& b) {
  if (a == b) return 0;
  double va = 0, vb = 0;
  if (IsNaturalNumber(a, &va) && IsNaturalNumber(b, &vb)) return CompareNumbers(va, vb);
  auto hasDigit = [](const std::string& s) {
    for (char c : s)
      if (IsDigitClass(c)) return true;
    return false;
  };
  if (hasDigit(a) && hasDigit(b)) {
    std::string ra, rb;
    for (char c : a)
      if (c != ' ') ra += c;
    for (char c : b)
      if (c != ' ') rb += c;
    bool first = true;
    for (;;) {
      std::string ca = CutChunk(ra, first), cb = CutChunk(rb, first);
      first = false;
      // Equal chunks are passed over, so the first differing pair decides: "file10" and "file9"
      // share "file", then 10 > 9 gives 1. Both chunks empty means both texts ran out together, as
      // with "a 1" and "a1"; they read as 0 and 0, which ends the loop with 0.
      if (ca != cb || (ca.empty() && cb.empty())) {
        if (IsNaturalNumber(ca, &va) && IsNaturalNumber(cb, &vb)) return CompareNumbers(va, vb);
        return Sign(classlib::CompareText(ca, cb));
      }
    }
  }
  return Sign(classlib::CompareText(a, b));
}

}  // namespace controls
