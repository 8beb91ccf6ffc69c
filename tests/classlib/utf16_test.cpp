#include <gtest/gtest.h>

#include "classlib/utf16.h"

using namespace classlib;

namespace {

TEST(Utf16, BothWays) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"", u""},
      {"abc", u"abc"},
      {"\xC3\xA9", u"\u00E9"},              // two bytes
      {"\xE2\x82\xAC", u"\u20AC"},          // three bytes
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},  // four bytes: a surrogate pair
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(Utf16, BrokenInputBecomesReplacementCharacters) {
  EXPECT_EQ(Utf8ToUtf16("a\xC3"), u"a\uFFFD");       // cut short
  EXPECT_EQ(Utf8ToUtf16("\xFF" "b"), u"\uFFFDb");     // no lead byte
  EXPECT_EQ(Utf8ToUtf16("\xC3(x"), u"\uFFFD(x");      // not followed by a continuation byte
  EXPECT_EQ(Utf16ToUtf8(u"\xD83D"), "\xEF\xBF\xBD");  // a lone lead surrogate
}

}  // namespace
