#include "rtl/line_text.h"

namespace rtl {

std::string EscapeLineText(std::string_view S) {
  std::string out;
  out.reserve(S.size());
  for (char c : S) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

std::string UnescapeLineText(std::string_view S) {
  // Most keys and values hold no backslash: a project's thousands of document lines among them.
  if (S.find('\\') == std::string_view::npos) return std::string(S);
  std::string out;
  out.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == '\\' && i + 1 < S.size()) {
      const char next = S[i + 1];
      if (next == '\\' || next == 'n' || next == 'r') {
        out += next == '\\' ? '\\' : next == 'n' ? '\n' : '\r';
        ++i;
        continue;
      }
    }
    out += S[i];
  }
  return out;
}

}  // namespace rtl
