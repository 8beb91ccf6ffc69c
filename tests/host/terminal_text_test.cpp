// What qhost lets through to the terminal: text as it is, control characters and broken UTF-8 escaped,
// also when a character's bytes come in two writes.
#include "host/qhost/terminal_text.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(TerminalText, ControlsAndBrokenBytesAreEscaped) {
  const struct {
    const char* What;
    std::string In, Out;
  } cases[] = {
      {"plain text, TAB and LF", "a b\tc\n", "a b\tc\n"},
      {"a backslash stays", "C:\\dir", "C:\\dir"},
      {"an escape sequence", "\x1b[31mred", "\\x1B[31mred"},
      {"a title change with BEL", "\x1b]0;owned\x07", "\\x1B]0;owned\\x07"},
      {"BS and NUL", std::string("a\bc\0d", 5), "a\\x08c\\x00d"},
      // a message box's line breaks, and a line that would be written over what it showed
      {"CR alone, CR LF and CR CR", "one\rtwo\r\nthree\r\rfour\r", "one\ntwo\nthree\n\nfour\n"},
      {"CR cannot hide what came before", "safe\rEVIL", "safe\nEVIL"},
      {"DEL", "\x7f", "\\x7F"},
      {"two-, three- and four-byte characters", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a C1 control (CSI) and the first character after them", "\xC2\x9B" "2J\xC2\xA0", "\\u009B2J\xC2\xA0"},
      {"a byte no UTF-8 has", "\xFF", "\\xFF"},
      {"a lead byte without its rest", "\xC3" "a", "\\xC3a"},
      {"a cut sequence at the end", "\xE2\x82", "\\xE2\\x82"},
      {"an overlong form", "\xC0\xAF", "\\xC0\\xAF"},
      {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(qhost::TerminalText(c.In), c.Out) << c.What;
}

TEST(TerminalText, TheStreamWaitsForACharactersLastBytes) {
  std::ostringstream target;
  {
    qhost::TEscapingBuffer escaping(target.rdbuf());
    std::ostream out(&escaping);
    out << "price \xE2\x82" << std::flush;
    EXPECT_EQ(target.str(), "price ");
    out << "\xAC 5\x1b[2J\n";
    EXPECT_EQ(target.str(), "price \xE2\x82\xAC 5\\x1B[2J\n");
    out << "\xE2\x82";  // never completed: escaped when the buffer goes
  }
  EXPECT_EQ(target.str(), "price \xE2\x82\xAC 5\\x1B[2J\n\\xE2\\x82");

  // CR LF split between two writes is one line break
  std::ostringstream lines;
  {
    qhost::TEscapingBuffer escaping(lines.rdbuf());
    std::ostream out(&escaping);
    out << "first\r" << std::flush;
    out << "\nsecond\r";
  }
  EXPECT_EQ(lines.str(), "first\nsecond\n");
}

// qhost's own bar controls pass unescaped, after what was written before them.
TEST(TerminalText, OwnControlsPassAfterTheTextBeforeThem) {
  std::ostringstream target;
  qhost::TEscapingBuffer escaping(target.rdbuf());
  std::ostream out(&escaping);
  out << "[###] Build  CC \x1b" "x";
  qhost::WriteControls(out, "\r\x1b[K");
  EXPECT_EQ(target.str(), "[###] Build  CC \\x1Bx\r\x1b[K");
}

}  // namespace
