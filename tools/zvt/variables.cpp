#include "variables.h"

#include <cstdlib>
#include <sys/stat.h>

#include "command_log.h"
#include "noop_record.h"

namespace zvt {

namespace {

void CheckLength(const std::string& text, const TExpansion& how) {
  if (text.size() > kMaxExpansionLength)
    throw EZvtError(words::Syntax, "Expansion longer than " + std::to_string(kMaxExpansionLength) + " bytes",
                    how.Where);
}

}  // namespace

namespace {

// The characters of a plain reference's name, "$(NAME)": nearly every reference of a makefile, which holds
// no quote and no parenthesis, and so ends at the first character that is no name character.
struct TNameChars {
  bool In[256] = {};
  constexpr TNameChars() {
    for (int c = 'a'; c <= 'z'; ++c) In[c] = In[c - 'a' + 'A'] = true;
    for (int c = '0'; c <= '9'; ++c) In[c] = true;
    In['_'] = In['.'] = In['-'] = In['/'] = true;
  }
  bool operator[](unsigned char c) const { return In[c]; }
};
constexpr TNameChars kNameChars;

// The position of the ")" that ends the plain reference whose "(" is at s[open], or npos when the
// reference is none (its text holds more than name characters).
size_t PlainReferenceEnd(std::string_view s, size_t open) {
  size_t i = open + 1;
  while (i < s.size() && kNameChars[static_cast<unsigned char>(s[i])]) ++i;
  return i < s.size() && s[i] == ')' ? i : std::string_view::npos;
}

}  // namespace

size_t FindClosingParen(std::string_view s, size_t open) {
  if (const size_t plain = PlainReferenceEnd(s, open); plain != std::string_view::npos) return plain;
  int depth = 0;
  bool quoted = false;
  for (size_t i = open; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted) {
      continue;
    } else if (c == '$' && i + 1 < s.size() && s[i + 1] == '$') {
      ++i;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) return i;
    }
  }
  return std::string_view::npos;
}

namespace {

// What an open reference looks at; everything else is passed over.
struct TCountedChars {
  bool In[256] = {};
  constexpr TCountedChars() { In['"'] = In['$'] = In['('] = In[')'] = true; }
  bool operator[](unsigned char c) const { return In[c]; }
};
constexpr TCountedChars kCounted;

}  // namespace

bool ReferencesClosed(std::string_view s) {
  // One pass, though each reference has a view of its own: it ends at the first ")" that brings its count
  // of parentheses back to zero, counting only those outside double quotes as seen from its "(" on, and
  // it must end inside the reference that holds it. Whether a character is quoted for a reference depends
  // only on the parity of the quotes before it against that at the reference's start, so the open
  // references fall into two classes, each sharing one count; within a class the innermost ends first.
  struct TOpen {
    size_t Base;    // the class's count just after the reference's "("
    uint32_t Below; // the next open reference of the same class, or kNoneOpen
  };
  constexpr uint32_t kNoneOpen = UINT32_MAX;
  TOpen open[kMaxReferenceDepth];
  uint32_t top = 0;                           // open references; the innermost is open[top - 1]
  uint32_t topOf[2] = {kNoneOpen, kNoneOpen}; // the innermost open reference of each class
  size_t count[2] = {0, 0};                   // "(" less ")" seen while the parity was 0 or 1
  unsigned parity = 0;
  const size_t n = s.size();
  for (size_t i = 0;; ++i) {
    if (top == 0) {
      // Outside every reference only a "$" matters, and quotes only between open references: most of a
      // line is passed over in one search.
      i = s.find('$', i);
      if (i == std::string_view::npos) return true;
      parity = 0;
    } else {
      while (i < n && !kCounted[static_cast<unsigned char>(s[i])]) ++i;
      if (i >= n) return false;
    }
    char c = s[i];
    if (c == '"') {
      parity ^= 1;
    } else if (c == '$') {
      if (i + 1 >= n) return top == 0;
      if (s[i + 1] == '$') {
        ++i;
      } else if (s[i + 1] == '(' && top < kMaxReferenceDepth) {
        // A plain reference opens and closes again with nothing between that counts.
        if (const size_t plain = PlainReferenceEnd(s, i + 1); plain != std::string_view::npos) {
          i = plain;
          continue;
        }
        // Deeper than an expansion may go nothing is looked into; the expansion reports it.
        ++i;
        ++count[parity];
        open[top] = TOpen{count[parity], topOf[parity]};
        topOf[parity] = top++;
      }
    } else if (c == '(') {
      ++count[parity];
    } else {
      uint32_t k = topOf[parity];
      if (k != kNoneOpen && count[parity] == open[k].Base) {
        // Those opened after it, of the other class, are still open at its end.
        if (k != top - 1) return false;
        topOf[parity] = open[k].Below;
        --top;
      }
      --count[parity];
    }
  }
}

std::string_view NormalizeName(std::string_view name, std::string& scratch) {
  bool backslash = name.find('\\') != std::string_view::npos;
  if (!backslash && !(name.size() > 2 && name[0] == '.' && name[1] == '/')) return name;
  std::string_view s = name;
  if (backslash) {
    scratch.assign(name);
    for (char& c : scratch)
      if (c == '\\') c = '/';
    s = scratch;
  }
  while (s.size() > 2 && s[0] == '.' && s[1] == '/') {
    s.remove_prefix(2);
    while (s.size() > 1 && s[0] == '/') s.remove_prefix(1);
  }
  return s;
}

void AppendCommandForm(std::string& out, std::string_view name) {
  // One look at each character (asked for every $@ and $^ of every command a build hashes).
  bool blank = false, quote = false;
  for (char c : name) {
    blank |= c == ' ' || c == '\t';
    quote |= c == '"';
  }
  const bool quoted = blank || quote;
  if (quoted) out += '"';
  // Neither an option nor a response file ("@FILE") to the program that gets it.
  if (!name.empty() && (name[0] == '-' || name[0] == '@')) out += "./";
  if (!quote) {
    out += name;
  } else {
    for (char c : name) {
      out += c;
      if (c == '"') out += '"';
    }
  }
  if (quoted) out += '"';
}

void TVariables::Define(std::string_view name, std::string_view value) {
  TVariable& v = FVariables[name];
  v.Value = value;
  ++FGeneration;
}

void TVariables::Expand(std::string_view s, std::string& out, TExpansion& how) {
  if (FDepth >= kMaxReferenceDepth)
    throw EZvtError(words::Syntax,
                    "Variable references nested more than " + std::to_string(kMaxReferenceDepth) + " deep",
                    how.Where);
  if (FDepth == 0) ++FExpansion;
  ++FDepth;
  try {
    ExpandText(s, out, how);
  } catch (...) {
    --FDepth;
    throw;
  }
  --FDepth;
}

void TVariables::ExpandText(std::string_view s, std::string& out, TExpansion& how) {
  size_t i = 0;
  while (true) {
    CheckLength(out, how);
    size_t d = s.find('$', i);
    if (d == std::string_view::npos) {
      out.append(s.substr(i));
      CheckLength(out, how);
      return;
    }
    out.append(s.substr(i, d - i));
    char c = d + 1 < s.size() ? s[d + 1] : '\0';
    if (c == '$') {
      out += '$';
      i = d + 2;
    } else if (c == '(') {
      size_t close = FindClosingParen(s, d + 1);
      if (close == std::string_view::npos)
        throw EZvtError(words::Syntax, "Unterminated variable reference", how.Where);
      Reference(s.substr(d + 2, close - d - 2), out, how);
      i = close + 1;
    } else if ((c == '@' || c == '<' || c == '^') && how.Automatic) {
      const TAutomatic& a = *how.Automatic;
      how.Volatile = true;
      if (c == '@') {
        AppendCommandForm(out, a.Target);
      } else if (c == '<') {
        if (!a.Prerequisites.empty()) AppendCommandForm(out, a.Prerequisites.front());
      } else {
        for (size_t k = 0; k < a.Prerequisites.size(); ++k) {
          if (k) out += ' ';
          AppendCommandForm(out, a.Prerequisites[k]);
        }
      }
      i = d + 2;
    } else {
      // Not a reference: the "$" is an ordinary character. Outside a command $@ $< $^ stay as written, and
      // a value holding them must not be kept for a command, where they mean something.
      if (c == '@' || c == '<' || c == '^') how.Volatile = true;
      out += '$';
      i = d + 1;
    }
  }
}

void TVariables::Reference(std::string_view inner, std::string& out, TExpansion& how) {
  if (inner.size() > 5 && inner.substr(0, 5) == "exist" && IsBlank(inner[5])) {
    Exist(inner.substr(6), out, how);
    return;
  }
  std::string computed;
  std::string_view name = inner;
  if (inner.find('$') != std::string_view::npos) {
    Expand(inner, computed, how);
    name = computed;
  }
  auto it = FVariables.find(name);
  if (it == FVariables.end()) {
    // Programs have no suffix here, so $(EXE) is empty unless the makefile says otherwise.
    if (name == "EXE") return;
    const std::string variable(name);
    const char* env = std::getenv(variable.c_str());
    NoteEnvironmentRead(variable, env);
    if (env) out += env;
    return;
  }
  TVariable& v = it->second;
  if (v.CacheGeneration == FGeneration) {
    out += v.Cache;
    return;
  }
  if (v.CacheExpansion == FExpansion) {
    out += v.Cache;
    how.Volatile = true;
    return;
  }
  if (v.Expanding)
    throw EZvtError(words::Syntax, "Variable " + Quoted(name) + " refers to itself", how.Where);
  v.Expanding = true;
  bool outerVolatile = how.Volatile;
  how.Volatile = false;
  std::string value;
  try {
    Expand(v.Value, value, how);
  } catch (...) {
    v.Expanding = false;
    throw;
  }
  v.Expanding = false;
  v.Cache = value;
  v.CacheGeneration = how.Volatile ? 0 : FGeneration;
  v.CacheExpansion = how.Volatile ? FExpansion : 0;
  how.Volatile = how.Volatile || outerVolatile;
  out += value;
}

void TVariables::Exist(std::string_view arguments, std::string& out, TExpansion& how) {
  how.Volatile = true;
  std::string text;
  Expand(arguments, text, how);
  // The first word (double quotes group) names the file; the rest is the result when it exists.
  size_t i = 0, n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  std::string file;
  bool quoted = false;
  for (; i < n && (quoted || !IsBlank(text[i])); ++i) {
    if (text[i] == '"')
      quoted = !quoted;
    else
      file += text[i];
  }
  while (i < n && IsBlank(text[i])) ++i;
  std::string scratch;
  std::string_view path = NormalizeName(file, scratch);
  struct stat st;
  const bool exists = !path.empty() && ::stat(std::string(path).c_str(), &st) == 0;
  if (!path.empty()) NoteFileLookedAt(path, exists ? FileStamp(st) : kNoStamp);
  if (exists) out.append(text, i, std::string::npos);
}

}  // namespace zvt
