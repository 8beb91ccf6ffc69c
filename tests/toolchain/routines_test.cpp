// Path and text routines, the line writer and the tokenizer.
#include <gtest/gtest.h>

#include <filesystem>

#include "classlib/exception.h"
#include "test_support.h"
#include "toolchain/printer.h"
#include "toolchain/tokenizer.h"
#include "toolchain/toolchain_routines.h"

using namespace toolchain;
using toolchain_test::MessageRecorder;
using toolchain_test::TempDir;

// Feeds literal inputs to the path and text helpers, the tokenizer, the line writer and the file
// saver, and compares exact results. Table-driven cases stream a part of their row into the
// failure text, so a failing row can be told from its neighbours. The saving tests use real files
// in a temporary folder of their own, and tell a skipped write from a rewrite by first setting the
// file's time back an hour. Where a failure may be reported to the user, a recorder set up before
// the call collects the message boxes.
TEST(NextToken, ValuesAndSeparatorsAlternate) {
  std::string text = " a , b";
  std::string token;
  const char* expected[] = {"a", ",", "b", ""};
  for (const char* e : expected) {
    NextToken(text, ",", token);
    EXPECT_EQ(token, e);
  }
  EXPECT_EQ(text, "");
}

TEST(NextToken, RestKeepsTheSeparator) {
  std::string text = "x;y";
  std::string token;
  // The second argument is a set of separator characters, not one separator string: either of them
  // ends the value.
  NextToken(text, ";,", token);
  EXPECT_EQ(token, "x");
  EXPECT_EQ(text, ";y");
}

// An empty item stands for two neighbouring separators, so a single separator at either end adds
// nothing. ",,a" holds one such pair and gives one empty item before "a".
TEST(Tokenizer, EmptyItemsOnlyBetweenSeparators) {
  struct Case {
    const char* text;
    std::vector<std::string> items;
  } cases[] = {
      {"a,,b", {"a", "", "b"}},
      {",a", {"a"}},
      {"a,", {"a"}},
      {" a , b ", {"a", "b"}},
      {",,a", {"", "a"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    // A new tokenizer for each row keeps the items of one row out of the next.
    TTokenizer t;
    t.Tokenize(c.text);
    EXPECT_EQ(t.ToVector(), c.items) << c.text;
  }
}

TEST(Tokenizer, JoinUsesTheSeparator) {
  TTokenizer t;
  // The separator has to be set before the text is split. The text then gives "a", "b", an empty
  // item and "c", and the empty item is what brings the doubled semicolon back in Join.
  t.SetSeparator(';');
  t.Tokenize("a;b;;c");
  EXPECT_EQ(t.Join(), "a;b;;c");
}

// A parent reference removes the folder before it. With no folder left, it is dropped from a
// rooted path but kept in a relative one: in "a/../../b" the first reference takes "a" and the
// second stays, giving "../b". Single dots are left in place, and a closing separator goes unless
// it is the root itself.
TEST(PathRoutines, CollapseParentRefs) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"/x/../y", "/y"},  {"/../y", "/y"},       {"../y", "../y"}, {"a/../../b", "../b"},
      {"", ""},           {"a/./b", "a/./b"},    {"a/b/", "a/b"},  {"a\\..\\b", "b"},
      {"/a/b/../../..", "/"}, {"../../x", "../../x"},
  };
  for (const auto& c : cases) EXPECT_EQ(CollapseParentRefs(c.in), c.out) << c.in;
}

TEST(PathRoutines, NormalizePathTurnsSeparatorsTrimsAndFolds) {
  EXPECT_EQ(NormalizePath("  Src\\Lib\\..\\Main.c "), "Src/Main.c");
  // Only parent references are folded, so the "." component survives normalizing.
  EXPECT_EQ(NormalizePath("/Work/Proj/./out"), "/Work/Proj/./out");
}

TEST(PathRoutines, DirAndFileParts) {
  // The folder part keeps its closing slash, so folder and file part can be put together again
  // without adding a separator. A bare file name has an empty folder part, not "./".
  EXPECT_EQ(ExtractDirPart("a\\b/c.txt"), "a/b/");
  EXPECT_EQ(ExtractFileNamePart("a\\b/c.txt"), "c.txt");
  EXPECT_EQ(ExtractDirPart("c.txt"), "");
  EXPECT_EQ(ExtractFileNamePart("c.txt"), "c.txt");
}

TEST(PathRoutines, CombineWithDirOf) {
  EXPECT_EQ(CombineWithDirOf("b.tcc", "/p/etc/a.tcc"), "/p/etc/b.tcc");
  // The name is appended to the folder and then folded: "/p/etc/../Inc/B.tcc" becomes
  // "/p/Inc/B.tcc".
  EXPECT_EQ(CombineWithDirOf("../Inc/B.tcc", "/p/etc/a.tcc"), "/p/Inc/B.tcc");
  EXPECT_EQ(CombineWithDirOf("b.tcc", "a.tcc"), "b.tcc");
  // An empty name breaks a precondition and raises, instead of giving back the bare folder.
  EXPECT_THROW(CombineWithDirOf("", "/p/a.tcc"), classlib::EAssertionFailed);
}

TEST(PathRoutines, SplitAndAbsolute) {
  // Doubled and closing separators make no empty components. The leading slash leaves no trace
  // either, so the list alone does not tell a rooted path from a relative one.
  EXPECT_EQ(SplitPathComponents("/a//b\\c/"), (std::vector<std::string>{"a", "b", "c"}));
}

// The last component of the base counts as a file name and is left out, so "/w/p/demo.qprj" means
// the folder "/w/p". From there "/w/lib/b.c" shares only "/w", which takes one step up:
// "../lib/b.c". Components are compared whole and with case, and a relative destination comes back
// unchanged.
TEST(PathRoutines, ExtractRelativePath) {
  struct Case {
    const char *base, *dest, *out;
  } cases[] = {
      {"/w/p/demo.qprj", "/w/p/src/a.c", "src/a.c"},
      {"/w/p/demo.qprj", "/w/lib/b.c", "../lib/b.c"},
      {"/w/demo.qprj", "/w/p/src/a.c", "p/src/a.c"},
      {"/w/p/demo.qprj", "/w/P/src/a.c", "../P/src/a.c"},
      {"/w/p/demo.qprj", "/w/p/Main.C", "Main.C"},
      {"/w/p/x/y/demo.qprj", "/w/p/a.c", "../../a.c"},
      {"/w/p/demo.qprj", "src/a.c", "src/a.c"},
      // Names that need folding first: parent references, backslashes, a folder base, blanks, doubled slashes.
      {"/w/p/demo.qprj", "/w/p/src/../lib/b.c", "lib/b.c"},
      {"\\w\\p\\demo.qprj", "/w/p/src/a.c", "src/a.c"},
      {"/w/p/", "/w/p/src/a.c", "src/a.c"},
      {" /w/p/demo.qprj ", "/w//p/a.c", "a.c"},
      {"/w/p/demo.qprj", "/w/p/..x/a.c", "..x/a.c"},
      {"/w/p/x/../demo.qprj", "/w/a.c", "../a.c"},
      // Beside the project's folder: a folder whose name begins with it, the folder itself, the root.
      {"/w/p/demo.qprj", "/w/pq/a.c", "../pq/a.c"},
      {"/w/p/demo.qprj", "/w/p", "../p"},
      {"/demo.qprj", "/w/a.c", "w/a.c"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractRelativePath(c.base, c.dest), c.out) << c.dest;
}

TEST(TextRoutines, QuoteIfBlank) {
  EXPECT_EQ(QuoteIfBlank("a b"), "\"a b\"");
  EXPECT_EQ(QuoteIfBlank("\"a b\""), "\"a b\"");
  EXPECT_EQ(QuoteIfBlank("ab"), "ab");
  EXPECT_EQ(QuoteIfBlank("a\""), "a\"");  // no blank: left alone
  // A try block is used because the message is checked too, not just the type of the exception.
  try {
    QuoteIfBlank("a b\"");
    FAIL() << "half-quoted text accepted";
  } catch (const classlib::EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind("Assertion failure", 0), 0u) << e.Message();
  }
  EXPECT_THROW(QuoteIfBlank("\"a b"), classlib::EAssertionFailed);
}

TEST(TextRoutines, StripQuotes) {
  EXPECT_EQ(StripQuotes("\"a\""), "a");
  EXPECT_EQ(StripQuotes("\"a"), "a");
  EXPECT_EQ(StripQuotes("a\""), "a");
  // A lone quote is both the first and the last character, so it may be removed only once.
  EXPECT_EQ(StripQuotes("\""), "");
}

// The value only decides the form: when it is empty, macro and separator are left out, otherwise
// the macro's text is written and not the value. Quotes go round the whole result if the value,
// the result or the name's own quoting calls for them. "/my out" therefore quotes a result that
// shows no blank itself.
TEST(TextRoutines, PrefixWithMacro) {
  struct Case {
    const char *macro, *value, *sep, *name, *out;
  } cases[] = {
      {"$(OUTDIR)", "/out", "/", "x.o", "$(OUTDIR)/x.o"},
      {"$(OUTDIR)", "/my out", "/", "x.o", "\"$(OUTDIR)/x.o\""},
      {"$(OUTDIR)", "", "/", "x.o", "x.o"},
      {"$(OUTDIR)", "", "/", "my x.o", "\"my x.o\""},
      {"$(OUTDIR)", "/out", "/", "\"x.o\"", "\"$(OUTDIR)/x.o\""},
      {"$(OUTDIR)", "/out", "/", "/x.o", "$(OUTDIR)/x.o"},
      {"$(PROJ)", "demo", "", ".hex", "$(PROJ).hex"},
      {"$(MY DIR)", "x", "/", "a.o", "\"$(MY DIR)/a.o\""},  // the blank of the result counts
      {"$(P)", "v", " ", "a", "\"$(P) a\""},
      {"$(OUTDIR)", "/out", "/", "\"", "\"$(OUTDIR)/\""},
  };
  for (const auto& c : cases) EXPECT_EQ(PrefixWithMacro(c.macro, c.value, c.sep, c.name), c.out) << c.name;
}

TEST(TextRoutines, SmallHelpers) {
  EXPECT_EQ(IndentText(0), "");
  EXPECT_EQ(IndentText(-1), "");
  // One level is eight blanks wide.
  EXPECT_EQ(IndentText(2), std::string(16, ' '));
  std::string n, v;
  // The split is at the first "=", so later ones belong to the value.
  SplitNameValue("a=b=c", n, v);
  EXPECT_EQ(n, "a");
  EXPECT_EQ(v, "b=c");
  // The value still holds "b=c" from the call before, so this also shows that it is emptied when
  // there is no "=".
  SplitNameValue("plain", n, v);
  EXPECT_EQ(n, "plain");
  EXPECT_EQ(v, "");
  EXPECT_EQ(BoolToDigit(true), "1");
  EXPECT_TRUE(DigitToBool("1"));
  EXPECT_FALSE(DigitToBool("True"));
  // Case and a closing quote are ignored when the end of the name is compared.
  EXPECT_TRUE(HasSuffix(".c", "\"My File.C\""));
  EXPECT_TRUE(HasSuffix(".c", ".c"));
  // The name is shorter than the suffix, which must give false and not a comparison before its
  // start.
  EXPECT_FALSE(HasSuffix(".c", "c"));
  EXPECT_FALSE(HasSuffix(".c", "main.cpp"));
}

TEST(TextRoutines, MergeNamedValuesMovesAKnownNameToTheEnd) {
  classlib::TStringList names, values, targetNames, targetValues;
  names.AddStrings(std::vector<std::string>{"a", "b"});
  values.AddStrings(std::vector<std::string>{"1", "2"});
  targetNames.AddStrings(std::vector<std::string>{"b", "c"});
  targetValues.AddStrings(std::vector<std::string>{"9", "8"});
  // "b" is taken out of the target with its value "9", then both source pairs are appended,
  // leaving "c", "a", "b". Names and values are parallel lists and have to change together.
  MergeNamedValues(names, values, targetNames, targetValues);
  EXPECT_EQ(targetNames.ToVector(), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(targetValues.ToVector(), (std::vector<std::string>{"8", "1", "2"}));
}

TEST(Printer, WriteContinuesTheLastLine) {
  TPrinter p;
  p.Write("all :");
  p.Write(" x");
  // WriteLine starts a new line and leaves it open, so the following Write lands on it.
  p.WriteLine("next");
  p.Write(" more");
  EXPECT_EQ(p.Lines().ToVector(), (std::vector<std::string>{"all : x", "next more"}));
}

TEST(SaveLinesIfChanged, CreatesFoldersAndWrites) {
  TempDir dir;
  classlib::TStringList lines;
  lines.Add("one");
  lines.Add("two");
  EXPECT_TRUE(SaveLinesIfChanged(lines, dir.File("a/b/out.mak")));
  EXPECT_EQ(toolchain_test::ReadFile(dir.File("a/b/out.mak")), "one\r\ntwo\r\n");
}

TEST(SaveLinesIfChanged, SameTextKeepsTheFileAndACaseChangeIsWritten) {
  TempDir dir;
  std::string path = dir.File("out.mak");
  dir.Write("out.mak", "Line\n");
  // An hour back, so that a rewrite shows whatever the resolution of the file system's clock.
  auto old = std::filesystem::last_write_time(path) - std::chrono::hours(1);
  std::filesystem::last_write_time(path, old);

  classlib::TStringList same;
  same.Add("Line");
  SaveLinesIfChanged(same, path);
  EXPECT_EQ(std::filesystem::last_write_time(path), old);

  classlib::TStringList cased;
  cased.Add("LINE");
  SaveLinesIfChanged(cased, path);
  EXPECT_EQ(toolchain_test::ReadFile(path), "LINE\r\n");
}

// The file on disk against the lines "one", "two": kept when it holds the same text, written otherwise.
TEST(SaveLinesIfChanged, FileOfTheSameLengthOrLongerOrShorter) {
  struct TCase {
    const char* Old;
    bool Kept;
  } cases[] = {
      {"one\r\ntwo\r\n", true},
      {"one\r\ntwX\r\n", false},      // same length, one byte differs
      {"one\r\ntwo\r\nx", false},     // something after the last line
      {"one\r\ntwo\r\n\r\n", false}, // an empty line more
      {"one\r\ntw", false},
      {"one\ntwo\n", true},           // line ends alone do not count
  };
  for (const TCase& c : cases) {
    TempDir dir;
    std::string path = dir.File("out.mak");
    dir.Write("out.mak", c.Old);
    auto old = std::filesystem::last_write_time(path) - std::chrono::hours(1);
    std::filesystem::last_write_time(path, old);
    classlib::TStringList lines;
    lines.Add("one");
    lines.Add("two");
    SaveLinesIfChanged(lines, path);
    EXPECT_EQ(std::filesystem::last_write_time(path) == old, c.Kept) << c.Old;
    // A rewritten file has CR LF line ends, while a kept one retains its own, even bare LF.
    EXPECT_EQ(toolchain_test::ReadFile(path), c.Kept ? std::string(c.Old) : "one\r\ntwo\r\n") << c.Old;
  }
}

TEST(SaveLinesIfChanged, FailureIsShownNotRaised) {
  TempDir dir;
  // A folder under the target's name makes the write fail.
  std::filesystem::create_directory(dir.File("taken"));
  MessageRecorder boxes;
  classlib::TStringList lines;
  lines.Add("x");
  // Starts as true so that the false below can only come from the call.
  bool saved = true;
  EXPECT_NO_THROW(saved = SaveLinesIfChanged(lines, dir.File("taken")));
  EXPECT_FALSE(saved);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0].Caption, "Error");
  EXPECT_EQ(boxes.Boxes[0].Text, "Unable to save file " + dir.File("taken") + ": Cannot write file \"" +
                                     dir.File("taken") + "\". Is a directory");
}

TEST(SaveLinesIfChanged, AFileHeldByAnotherIsLeftAlone) {
  TempDir dir;
  std::string path = dir.File("held.mak");
  dir.Write("held.mak", "old\n");
  // This file beside the target marks it as held, here by another computer.
  dir.Write("~$held.mak_loc", "ComputerName=elsewhere\nUserName=someone\nProcessID=1\n");
  MessageRecorder boxes;
  classlib::TStringList lines;
  lines.Add("new");
  EXPECT_FALSE(SaveLinesIfChanged(lines, path));  // the file does not hold the lines
  EXPECT_EQ(toolchain_test::ReadFile(path), "old\n");
  EXPECT_TRUE(boxes.Boxes.empty());  // reported in the messages panel, not as a failure
}
