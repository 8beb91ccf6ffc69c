#pragma once
// A string list filled from, and joined into, one text with a separator character.

#include <string>

#include "classlib/string_list.h"

namespace toolchain {

class TTokenizer : public classlib::TStringList {
  QL_DECLARE_CLASS(TTokenizer)
 public:
  char Separator = ',';

  void SetSeparator(char c) { Separator = c; }
  std::string Join() const;
  // Appends the values of the text; two separators in a row stand for an empty value, a separator at either
  // end for nothing.
  void Tokenize(const std::string& text);
};

}  // namespace toolchain
