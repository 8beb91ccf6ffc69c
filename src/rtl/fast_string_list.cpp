/*
 * Registers the list with a factory that creates it, and picks between two comparisons according
 * to the list's current case setting.
 */
#include "rtl/fast_string_list.h"

#include "classlib/sysutils.h"

namespace rtl {

QL_DEFINE_CLASS(TFastStringList, classlib::TStringList,
                [](classlib::TClass& c) { c.Factory = [] { return new TFastStringList; }; })

int TFastStringList::CompareStrings(std::string_view a, std::string_view b) const {
  if (CaseSensitive()) return TStringList::CompareStrings(a, b);
  return classlib::CompareText(a, b);
}

}  // namespace rtl
