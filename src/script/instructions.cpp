/*
 * Matches by a greedy scan that remembers just the latest star, so it needs no recursion.
 */
#include "script/instructions.h"

namespace script {

bool LikeMatch(std::string_view text, std::string_view pattern) {
  auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
  // iterative matching with backtracking to the last star
  size_t t = 0, p = 0, starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || up(pattern[p]) == up(text[t]))) {
      ++p;
      ++t;
    } else if (starP != std::string_view::npos) {
      // Lets the star take one more character and retries: "aab" against "*ab" fails at the second
      // 'a', then matches from there.
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace script
