/*
 * Turns a text into list items and back around one separator character; Tokenize adds to the items
 * already there and does not clear them.
 */
#include "toolchain/tokenizer.h"

#include "classlib/sysutils.h"
#include "toolchain/toolchain_routines.h"

namespace toolchain {

QL_DEFINE_CLASS(TTokenizer, classlib::TStringList)

std::string TTokenizer::Join() const {
  std::string out;
  for (int i = 0; i < Count(); ++i) {
    if (i) out += Separator;
    out += Get(i);
  }
  return out;
}

void TTokenizer::Tokenize(const std::string& text) {
  const std::string separators(1, Separator);
  std::string rest = text;
  std::string token;
  bool afterSeparator = false;
  while (!classlib::Trim(rest).empty()) {
    NextToken(rest, separators, token);
    if (token == separators) {
      // For "a,,b" the second comma adds the empty value; a single leading comma finds the flag
      // false and adds nothing.
      if (afterSeparator) Add("");
      afterSeparator = true;
    } else {
      Add(token);
      afterSeparator = false;
    }
  }
}

}  // namespace toolchain
