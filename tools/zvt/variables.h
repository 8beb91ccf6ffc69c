#pragma once
// Variables of a makefile and the expansion of text: $(NAME) with recursive expansion of the value (the
// environment when the makefile does not define the name), $$, the automatic variables $@ $< $^ of a
// command, $(EXE) and the function $(exist FILE COMMAND...). A "$" before any other character stays as it is,
// so file names holding a "$" need no escape.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "diagnostics.h"

namespace zvt {

// What the automatic variables of one command stand for.
struct TAutomatic {
  std::string_view Target;                           // $@
  std::vector<std::string_view> Prerequisites;       // $^ (each once, in order); $< is the first
};

// One expansion: its automatic variables (none outside commands), its place for messages, and whether the
// result depends on more than the variables (files on disk, automatic variables), so that it must not be kept.
struct TExpansion {
  const TAutomatic* Automatic = nullptr;
  TLocation Where;
  bool Volatile = false;
};

// No expansion may grow longer than this: far beyond any command line a system runs, it stops values that
// double at each level from taking all memory.
inline constexpr size_t kMaxExpansionLength = 16 * 1024 * 1024;

// References may nest this deep (a value naming a variable, a name made of references), far beyond any real
// makefile; it bounds the stack and the time of text that nests without end.
inline constexpr uint32_t kMaxReferenceDepth = 256;

class TVariables {
 public:
  // The name and the value must outlive the table (they are views into the makefile text).
  void Define(std::string_view name, std::string_view value);
  // Appends the expansion of text to out. A variable that refers to itself, or a result longer than
  // kMaxExpansionLength, raises E1 at how.Where.
  void Expand(std::string_view text, std::string& out, TExpansion& how);

 private:
  struct TVariable {
    std::string_view Value;
    std::string Cache;
    uint32_t CacheGeneration = 0;  // the cache holds the value's expansion when equal to FGeneration
    // A value that depends on files or automatic variables is kept only for the expansion under way (whose
    // number this is), so that a variable used many times in it is still expanded once.
    uint64_t CacheExpansion = 0;
    bool Expanding = false;
  };
  void ExpandText(std::string_view text, std::string& out, TExpansion& how);
  void Reference(std::string_view inner, std::string& out, TExpansion& how);
  void Exist(std::string_view arguments, std::string& out, TExpansion& how);

  std::unordered_map<std::string_view, TVariable> FVariables;
  uint32_t FGeneration = 1;  // a definition makes every kept expansion stale
  uint64_t FExpansion = 0;   // the number of the outermost expansion under way, or of the last one
  uint32_t FDepth = 0;       // nested expansions under way
};

// The position of the ")" that closes the "(" at s[open], or npos. Parentheses nest; inside double quotes
// they do not count; "$$" is skipped as a whole.
size_t FindClosingParen(std::string_view s, size_t open);
// Whether every "$(" of s is closed by the ")" that FindClosingParen gives it, inside the reference that
// holds it. References deeper than kMaxReferenceDepth are not looked into.
bool ReferencesClosed(std::string_view s);

// The blanks of the dialect: spaces and tabs (other control characters are text).
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
inline std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Splits a list of names at blanks and tabs; double quotes group (and are dropped), so a quoted name may
// hold blanks, and inside them "" stands for one double quote of the name. Each name is passed to
// each(std::string_view); scratch holds names that lost their quotes.
template <class F>
void SplitNames(std::string_view text, std::string& scratch, F&& each) {
  size_t i = 0, n = text.size();
  while (true) {
    while (i < n && IsBlank(text[i])) ++i;
    if (i >= n) return;
    size_t start = i;
    bool quoted = false;
    bool hasQuote = false;
    while (i < n && (quoted || (text[i] != ' ' && text[i] != '\t'))) {
      if (text[i] == '"') {
        hasQuote = true;
        if (quoted && i + 1 < n && text[i + 1] == '"')
          ++i;
        else
          quoted = !quoted;
      }
      ++i;
    }
    std::string_view word = text.substr(start, i - start);
    if (!hasQuote) {
      each(word);
    } else {
      scratch.clear();
      bool inQuotes = false;
      for (size_t k = 0; k < word.size(); ++k) {
        if (word[k] != '"') {
          scratch += word[k];
        } else if (inQuotes && k + 1 < word.size() && word[k + 1] == '"') {
          scratch += '"';
          ++k;
        } else {
          inQuotes = !inQuotes;
        }
      }
      each(std::string_view(scratch));
    }
  }
}

// A file name as zvt keeps it: "\" read as "/", leading "./" dropped. Returns name itself when nothing
// changes, otherwise a view into scratch.
std::string_view NormalizeName(std::string_view name, std::string& scratch);

// Appends a name as a command line needs it: in double quotes when it holds a blank, a tab or a double
// quote (written ""), and after "./" when it begins with "-" or "@", which a tool would read as an option or
// as a file of options.
void AppendCommandForm(std::string& out, std::string_view name);

}  // namespace zvt
