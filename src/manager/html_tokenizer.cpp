/*
 * Cuts HTML into a flat list of text and tag tokens with their line numbers; it builds no tree and
 * does not match opening with closing tags. TokenizeHtml scans line by line in one of three states
 * (text, tag, comment), and the state carries over to the next line. At the end of a tag, ParseTag
 * splits the collected inside into name and attributes. Comments give no token, nor does a tag
 * still open at the end of the input.
 */
#include "manager/html_tokenizer.h"

#include "classlib/sysutils.h"

namespace manager {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The inside of a tag (between "<" and ">") as name and attributes.
void ParseTag(std::string_view raw, THtmlToken& token) {
  size_t p = 0;
  while (p < raw.size() && IsBlank(raw[p])) ++p;
  if (p < raw.size() && raw[p] == '/') {
    token.Closing = true;
    ++p;
  }
  const size_t start = p;
  while (p < raw.size() && !IsBlank(raw[p]) && raw[p] != '/') ++p;
  token.Text = std::string(raw.substr(start, p - start));
  while (p < raw.size()) {
    while (p < raw.size() && (IsBlank(raw[p]) || raw[p] == '/')) ++p;
    if (p >= raw.size()) break;
    const size_t nameStart = p;
    while (p < raw.size() && !IsBlank(raw[p]) && raw[p] != '=' && raw[p] != '/') ++p;
    THtmlAttribute a;
    a.Name = std::string(raw.substr(nameStart, p - nameStart));
    // Looks ahead over blanks, so "width = 5" is one attribute. Without an equals sign p stays put
    // and the value is empty, as for nowrap.
    size_t q = p;
    while (q < raw.size() && IsBlank(raw[q])) ++q;
    if (q < raw.size() && raw[q] == '=') {
      p = q + 1;
      while (p < raw.size() && IsBlank(raw[p])) ++p;
      if (p < raw.size() && (raw[p] == '"' || raw[p] == '\'')) {
        const char quote = raw[p++];
        const size_t end = raw.find(quote, p);
        // A quote that is never closed takes the rest of the tag as its value.
        const size_t stop = end == std::string_view::npos ? raw.size() : end;
        a.Value = std::string(raw.substr(p, stop - p));
        p = end == std::string_view::npos ? raw.size() : end + 1;
      } else {
        // Only a blank ends an unquoted value, so the slashes of a path stay in it.
        const size_t valueStart = p;
        while (p < raw.size() && !IsBlank(raw[p])) ++p;
        a.Value = std::string(raw.substr(valueStart, p - valueStart));
      }
    }
    // A stray equals sign yields no name; its value is read past and dropped.
    if (!a.Name.empty()) token.Attributes.push_back(std::move(a));
  }
}

}  // namespace

// The first of several equal names wins, whatever its case. The pointer leads into Attributes and
// lasts only while that vector is unchanged.
const THtmlAttribute* THtmlToken::Attribute(std::string_view name) const {
  for (const THtmlAttribute& a : Attributes)
    if (classlib::SameText(a.Name, name)) return &a;
  return nullptr;
}

std::vector<THtmlToken> TokenizeHtml(std::string_view html) {
  std::vector<std::string> lines;
  for (size_t start = 0;;) {
    const size_t end = html.find('\n', start);
    lines.push_back(classlib::TrimRight(html.substr(start, end == std::string_view::npos ? end : end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::vector<THtmlToken> tokens;
  enum { inText, inTag, inComment } state = inText;
  std::string tagText;  // the inside of the tag being read, lines joined by a blank
  char quote = 0;
  int tagLine = 0;
  for (size_t l = 0; l < lines.size(); ++l) {
    const std::string& line = lines[l];
    size_t p = 0, textStart = 0;
    // A line break counts as a blank, so a name and an attribute on two lines stay apart.
    if (state == inTag) tagText += ' ';
    auto flushText = [&](size_t end) {
      if (end > textStart) {
        THtmlToken t;
        t.Line = static_cast<int>(l);
        t.Text = line.substr(textStart, end - textStart);
        tokens.push_back(std::move(t));
      }
    };
    while (p < line.size()) {
      const char c = line[p];
      if (state == inComment) {
        const size_t end = line.find("-->", p);
        if (end == std::string::npos) {
          p = line.size();
        } else {
          p = end + 3;
          state = inText;
        }
        textStart = p;
        continue;
      }
      if (state == inTag) {
        // Inside quotes a ">" does not end the tag: alt="a > b" stays whole, even across lines.
        if (quote) {
          if (c == quote) quote = 0;
          tagText += c;
        } else if (c == '"' || c == '\'') {
          quote = c;
          tagText += c;
        } else if (c == '>') {
          THtmlToken t;
          t.Kind = THtmlToken::htTag;
          t.Line = tagLine;
          ParseTag(tagText, t);
          tokens.push_back(std::move(t));
          state = inText;
          textStart = p + 1;
        } else {
          tagText += c;
        }
        ++p;
        continue;
      }
      // Any other "<" is plain text, as in "a < b" or "1<2".
      if (c == '<' && p + 1 < line.size() && (IsLetter(line[p + 1]) || line[p + 1] == '/' || line[p + 1] == '!')) {
        flushText(p);
        if (line.compare(p, 4, "<!--") == 0) {
          state = inComment;
          p += 4;
          textStart = p;
          continue;
        }
        state = inTag;
        tagText.clear();
        quote = 0;
        tagLine = static_cast<int>(l);
        ++p;
        continue;
      }
      ++p;
    }
    if (state == inText) flushText(line.size());
  }
  return tokens;
}

}  // namespace manager
