#include <gtest/gtest.h>

#include "classlib/utf16.h"

using namespace classlib;

namespace {

TEST(LenientUtf16, BrokenInputKeepsItsBytesAsCodePoints) {
  const struct {
    std::string utf8;
    std::u16string utf16;
    int32_t length;
  } cases[] = {
      {"abc", u"abc", 3},
      {"\xC3\xA9", u"\u00E9", 1},
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00", 2},  // a surrogate pair
      {"a\xC3", u"a\u00C3", 2},                  // cut short: the lone byte as U+00C3
      {"\xFF" "b", u"\u00FFb", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LenientUtf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(LenientUtf16Length(c.utf8), c.length) << c.utf8;
  }
  EXPECT_EQ(LenientUtf16ToUtf8(u"\xD83D"), "\xED\xA0\xBD");  // a lone surrogate keeps its three bytes
  EXPECT_EQ(LenientUtf16ToUtf8(u"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
}

}  // namespace
