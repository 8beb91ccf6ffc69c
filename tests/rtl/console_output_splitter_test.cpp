/*
 * Feeds bytes to the output splitter and compares the pieces it hands out with expected ones.
 * Split runs a whole input through a fresh splitter, and Mark writes a piece together with its two
 * flags as one string. Feed may be called with chunks of any size; Finish then delivers what is
 * left and makes the splitter ready for new output.
 */
#include "rtl/console_output_splitter.h"

#include <gtest/gtest.h>

#include <vector>

using rtl::TConsoleOutputSplitter;

namespace {

// "N:" a piece that starts a new line, "C:" one that continues the current line; "N+:" a piece cut at the
// length limit, whose line goes on in the next piece.
using Deliveries = std::vector<std::string>;

std::string Mark(const std::string& piece, bool newLine, bool cut) {
  return std::string(newLine ? "N" : "C") + (cut ? "+:" : ":") + piece;
}

Deliveries Split(const std::vector<std::string>& chunks) {
  Deliveries out;
  TConsoleOutputSplitter s([&](const std::string& piece, bool newLine, bool cut) { out.push_back(Mark(piece, newLine, cut)); });
  for (const auto& c : chunks) s.Feed(c);
  // Without Finish the last piece would be missing: text without a line end, a held line, or the
  // empty piece after a final line end.
  s.Finish();
  return out;
}

struct Case {
  const char* name;
  std::string bytes;
  Deliveries expected;
};

TEST(ConsoleOutputSplitter, BytesToDeliveries) {
  // The lengths are built around the limit of 257 characters. In the last row 2 blanks, 252
  // letters and 3 blanks fill one piece exactly, so the cut falls before "tail", and only the
  // leading blanks are trimmed. A line of exactly 257 is cut before its end is seen, which is why
  // an empty piece follows it.
  const std::string x257(257, 'x'), y257(257, 'y'), z86(86, 'z'), z252(252, 'z');
  const Case cases[] = {
      {"CR LF line ends", "first\r\nsecond\r\n", {"N:first", "N:second", "N:"}},
      {"LF line ends", "first\nsecond\n", {"N:first", "N:second", "N:"}},
      {"lone CRs rewrite the line", "one\rtwo\rthree\r\n", {"N:one", "C:two", "C:three", "N:"}},
      {"progress counter without a final LF", "50%\r60%\r", {"N:50%", "C:60%", "C:"}},
      {"empty lines are kept", "a\n\nb\r\n\r\nc", {"N:a", "N:", "N:b", "N:", "N:c"}},
      {"text without a line end", "text", {"N:text"}},
      {"no output at all", "", {"N:"}},
      {"long line cut into forced pieces", x257 + y257 + z86, {"N+:" + x257, "N+:" + y257, "C:" + z86}},
      {"long line then LF", x257 + "ab\nnext\n", {"N+:" + x257, "C:ab", "N:next", "N:"}},
      {"a line of exactly the limit ends in an empty piece", x257 + "\r\nnext\n", {"N+:" + x257, "C:", "N:next", "N:"}},
      {"File: joined with the trimmed next line", "File: a.c\r\n   undefined x  \r\n",
       {"N:File: a.c: undefined x", "N:"}},
      {"file Not found joined too", "inc.h file Not found\nerror 1\n", {"N:inc.h file Not found: error 1", "N:"}},
      {"a later held line replaces an earlier one", "File: a\nFile: b\n\t err \n", {"N:File: b: err", "N:"}},
      {"held line with nothing after it", "File: a.c\n", {"N:File: a.c"}},
      {"held line at the very end", "ok\nFile: a.c", {"N:ok", "N:File: a.c"}},
      {"marks compare exactly", "file: x\nFILE NOT FOUND\n", {"N:file: x", "N:FILE NOT FOUND", "N:"}},
      {"held line carries the new-line mark of the line that joins it", "p\rFile: q\r r\n",
       {"N:p", "C:File: q: r", "N:"}},
      // A line longer than the limit is never held back, nor is any of its pieces: joined, they are the line.
      {"a long line that begins with File:", "File:" + x257 + "\nnext\n",
       {"N+:File:" + x257.substr(5), "C:xxxxx", "N:next", "N:"}},
      {"a long line that ends with file Not found", x257 + "a file Not found\nnext\n",
       {"N+:" + x257, "C:a file Not found", "N:next", "N:"}},
      {"a piece of a long line that begins with File:", x257 + "File: a\nnext\n",
       {"N+:" + x257, "C:File: a", "N:next", "N:"}},
      {"a long line after a held one keeps the blanks inside it",
       "File: a\n  " + z252 + "   tail\n", {"N+:File: a: " + z252 + "   ", "C:tail", "N:"}},
  };
  for (const auto& c : cases) {
    // A line starting with "File:" or ending with "file Not found" is held back and joined with
    // the next one, so the splitter has to carry state from line to line.
    EXPECT_EQ(Split({c.bytes}), c.expected) << c.name << " (in one piece)";
    std::vector<std::string> bytes;
    // Single bytes put chunk borders at every position, also between CR and LF or inside a held
    // line, and the result must not change. For empty input there is no Feed at all, and Finish
    // alone gives the one empty piece.
    for (char b : c.bytes) bytes.emplace_back(1, b);
    EXPECT_EQ(Split(bytes), c.expected) << c.name << " (byte by byte)";
  }
}

TEST(ConsoleOutputSplitter, StartsAfreshAfterFinish) {
  Deliveries out;
  TConsoleOutputSplitter s([&](const std::string& piece, bool newLine, bool cut) { out.push_back(Mark(piece, newLine, cut)); });
  // The first round ends with a held line after a lone CR. Neither the held text nor the
  // continuation mark may reach the second round, so "c" is delivered as a new line.
  s.Feed("a\rFile: b\r");
  s.Finish();
  s.Feed("c\r");
  s.Finish();
  EXPECT_EQ(out, (Deliveries{"N:a", "C:File: b", "N:c", "C:"}));
}

}  // namespace
