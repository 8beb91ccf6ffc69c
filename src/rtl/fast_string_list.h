#pragma once
// TFastStringList: a string list whose case-insensitive comparison folds only the letters a-z and then
// compares bytes; with case sensitivity on it keeps the class library's comparison. Sorting, searching and
// duplicates follow from that comparison.

#include "classlib/string_list.h"

namespace rtl {

class TFastStringList : public classlib::TStringList {
  QL_DECLARE_CLASS(TFastStringList)
 public:
  TFastStringList() = default;
  int CompareStrings(std::string_view a, std::string_view b) const override;
};

}  // namespace rtl
