#pragma once
// The tokenizer of the option descriptions' HTML: tags with their attributes, and text runs. A text run
// never crosses a source line (the importer joins lines itself); a tag may. Lines lose their trailing
// blanks first. Comments ("<!-- ... -->") give no token; a "<" that starts no tag is text; a tag left open
// at the end of the text gives no token.

#include <string>
#include <string_view>
#include <vector>

namespace manager {

struct THtmlAttribute {
  std::string Name;
  std::string Value;  // quotes removed
};

struct THtmlToken {
  enum TKind { htText, htTag };
  TKind Kind = htText;
  int Line = 0;      // the source line (0-based) where the token starts
  std::string Text;  // a text run as written; a tag's name as written, without "<" and "/"
  bool Closing = false;
  std::vector<THtmlAttribute> Attributes;
  // The attribute's value, or nullptr; names compared with case ignored.
  const THtmlAttribute* Attribute(std::string_view name) const;
};

std::vector<THtmlToken> TokenizeHtml(std::string_view html);

}  // namespace manager
