#pragma once
// Wildcard matching of names: "*" any run of characters, "?" any one character.

#include <string>
#include <string_view>
#include <vector>

namespace rtl {

// A pattern cut into the texts between its stars (a leading star gives an empty first segment, a trailing
// one an empty last segment), matched segment by segment: the first must begin the name, the last must end
// what remains, each one between takes its first occurrence. A pattern of more than cMaxSegments segments
// matches nothing.
class TWildCard {
 public:
  static constexpr int cMaxSegments = 20;

  // Setting the pattern it holds already changes nothing.
  void SetPattern(std::string_view pattern);
  const std::string& Pattern() const { return FPattern; }
  bool Matches(std::string_view name, bool caseSensitive) const;

 private:
  std::string FPattern = "*";
  std::vector<std::string> FSegments{"", ""};
};

// Case ignored (letters a-z), and case-sensitive.
bool CheckAgainstWildCard(std::string_view WildCard, std::string_view Name);
bool CheckAgainstWildCard_CaseSensitive(std::string_view WildCard, std::string_view Name);
// The earlier matcher, still offered to scripts: each "*" takes at least one character and the walk never
// goes back.
bool CheckAgainstWildCard_Old(std::string_view WildCard, std::string_view Name);

}  // namespace rtl
