/*
 * Checks how the script parsers split Pascal text into tokens, in three layers: plain scanning and
 * keyword lookup, conditional directives, and include files read from a temporary folder. The
 * table-driven cases go through Scan, which hands a text to a parser and collects tokens up to the
 * end of text. Other tests step a parser by hand, to look at its state, positions and error
 * messages between two tokens. A parser carries its keywords, defines and open levels from token
 * to token, so the table cases each start with a new one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "script/module_parser.h"

using namespace script;

namespace {

// Equality lets whole token lists be compared in one EXPECT_EQ, and the stream operator makes a
// mismatch print as kind and text instead of raw bytes.
struct Tok {
  int Kind;
  std::string Text;
  friend bool operator==(const Tok& a, const Tok& b) { return a.Kind == b.Kind && a.Text == b.Text; }
  friend std::ostream& operator<<(std::ostream& os, const Tok& t) { return os << "{" << t.Kind << ", '" << t.Text << "'}"; }
};

// Collects the tokens of a text, without the end marker. The parser gets a bare pointer into the
// string, so the tests keep that string in a variable or member while they scan.
std::vector<Tok> Scan(TCustomDCParser& p, const std::string& text, bool skipComments) {
  p.SetSource(text.c_str());
  std::vector<Tok> out;
  // The bound turns a scanner that never reaches the end of text into a failed comparison after
  // 1000 tokens instead of a hanging test, so a case must stay below that number of tokens.
  for (int guard = 0; guard < 1000; ++guard) {
    // NextToken also delivers comments, which the token table expects to see; NextNonComment
    // passes over them, and the directive tables then compare just what is left.
    int k = skipComments ? p.NextNonComment() : p.NextToken();
    if (k == ttEndOfText) break;
    out.push_back({k, p.TokenText()});
  }
  return out;
}

struct TokenCase {
  const char* Text;
  std::vector<Tok> Expected;
};

// GoogleTest finds this overload through the argument's type and uses it to show the parameter;
// without it a failing case would be printed as a byte dump.
void PrintTo(const TokenCase& c, std::ostream* os) { *os << "[" << c.Text << "]"; }

class TokenSequence : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenSequence, ScansAsWorkedOut) {
  TModuleParser p;
  std::string text = GetParam().Text;
  EXPECT_EQ(Scan(p, text, false), GetParam().Expected) << text;
}

// Test names may hold letters, digits and underscores and must be unique, so the case's position
// stands in for its text, which is mostly punctuation.
std::string CaseIndex(const ::testing::TestParamInfo<TokenCase>& info) { return "case" + std::to_string(info.index); }

// A point belongs to a number when a digit follows: "1.5e3" is one float, but "1.e5" gives 1, a
// point and the identifier e5, and "1..5" keeps both points for a range. An exponent needs no
// digits, so "12E" and "3e+" are floats. Character codes are reduced first: #321 is 321 - 256 =
// 65, an 'A'. After asm the words come as ttAsm, and an empty ttAsm comes just before the closing
// end; "blend" and "@end" do not close the block. A brace comment over two lines gives one token
// for each line.
INSTANTIATE_TEST_SUITE_P(
    Tokens, TokenSequence,
    ::testing::Values(
        TokenCase{"", {}},
        TokenCase{"x:=1.5e3;", {{ttIdentifier, "x"}, {ttSymbol, ":"}, {ttSymbol, "="}, {ttFloat, "1.5e3"}, {ttSymbol, ";"}}},
        TokenCase{"1.e5", {{ttInteger, "1"}, {ttSymbol, "."}, {ttIdentifier, "e5"}}},
        TokenCase{"1..5", {{ttInteger, "1"}, {ttSymbol, "."}, {ttSymbol, "."}, {ttInteger, "5"}}},
        TokenCase{"12E 3e+ 7e-2", {{ttFloat, "12E"}, {ttFloat, "3e+"}, {ttFloat, "7e-2"}}},
        TokenCase{"$FF $", {{ttInteger, "$FF"}, {ttInteger, "$"}}},
        // string literals decode: quotes, doubled quotes and character codes chain into one token
        TokenCase{"#$41#66", {{ttString, "AB"}}},
        TokenCase{"'it''s'", {{ttString, "it's"}}},
        TokenCase{"#65'B'#13#10'c'", {{ttString, "AB\r\nc"}}},
        TokenCase{"'a'#321", {{ttString, "aA"}}},  // codes are taken modulo 256
        TokenCase{"{ brace } // line\n(* paren *) a",
                  {{ttComment, "{ brace }"}, {ttComment, "// line"}, {ttComment, "(* paren *)"}, {ttIdentifier, "a"}}},
        TokenCase{"a/b(c", {{ttIdentifier, "a"}, {ttSymbol, "/"}, {ttIdentifier, "b"}, {ttSymbol, "("}, {ttIdentifier, "c"}}},
        TokenCase{"_x1 \xC3\xA9", {{ttIdentifier, "_x1"}, {ttSymbol, "\xC3"}, {ttSymbol, "\xA9"}}},
        TokenCase{"asm end", {{ttKeyword, "asm"}, {ttAsm, ""}, {ttKeyword, "end"}}},
        TokenCase{"asm blend end", {{ttKeyword, "asm"}, {ttAsm, "blend"}, {ttAsm, ""}, {ttKeyword, "end"}}},
        TokenCase{"asm mov @end end", {{ttKeyword, "asm"}, {ttAsm, "mov"}, {ttAsm, "@end"}, {ttAsm, ""}, {ttKeyword, "end"}}},
        TokenCase{"a { open\nstill }b", {{ttIdentifier, "a"}, {ttComment, "{ open"}, {ttComment, "still }"}, {ttIdentifier, "b"}}}),
    CaseIndex);

TEST(Tokenizer, KindBeforeReadingIsNoneAndEmptyTextEnds) {
  TModuleParser p;
  EXPECT_EQ(p.Kind(), ttNone);
  std::string text;
  p.SetSource(text.c_str());
  EXPECT_EQ(p.NextToken(), ttEndOfText);
  EXPECT_TRUE(p.IsEndOfText());
}

// Begin2 must come out as an identifier: the whole word is looked up, not a keyword at its start.
// The id 0 of absolute is a real id, so zero cannot stand for "no keyword".
TEST(Tokenizer, KeywordsHaveFixedIdsWhateverTheCase) {
  TModuleParser p;
  std::string text = "BEGIN begin Begin2 xor absolute";
  p.SetSource(text.c_str());
  EXPECT_EQ(p.NextToken(), ttKeyword);
  EXPECT_EQ(p.KeywordId(), 8);
  EXPECT_EQ(p.NextToken(), ttKeyword);
  EXPECT_TRUE(p.IsKeyword(kwBegin));
  EXPECT_EQ(p.NextToken(), ttIdentifier);
  EXPECT_EQ(p.NextToken(), ttKeyword);
  EXPECT_EQ(p.KeywordId(), 106);
  EXPECT_EQ(p.NextToken(), ttKeyword);
  EXPECT_EQ(p.KeywordId(), 0);
}

// Every Pascal keyword is found under its own id in any case, also where several share a bucket of the
// index, and a longer word is none.
TEST(Tokenizer, EveryPascalKeywordIsFoundUnderItsId) {
  // a parser for each text: "asm" leaves its parser in the asm state
  const auto scan = [](const std::string& text) {
    TModuleParser p;
    p.SetSource(text.c_str());
    const int kind = p.NextToken();
    // KeywordId is asked for after a keyword token alone; -1 stands for the rest and can equal no
    // index of the table.
    return std::pair{kind, kind == ttKeyword ? p.KeywordId() : -1};
  };
  for (int i = 0; i < kPascalKeywordCount; ++i) {
    const std::string word = kPascalKeywords[i];
    std::string mixed = word;
    mixed[0] = classlib::UpCase(mixed[0]);
    for (const std::string& text : {word, classlib::UpperCase(word), mixed})
      EXPECT_EQ(scan(text), std::pair(ttKeyword, i)) << text;
    const auto longer = scan(word + "s");
    // A keyword with an s added could itself be listed as another keyword, so the check refuses
    // just the case where the longer word is found under the shorter one's id.
    EXPECT_TRUE(longer.first == ttIdentifier || longer.second != i) << word << "s";
  }
}

// The index is built from the last keyword to the first, trimmed, blanks left out: of two keywords that
// differ only in case the later one's id counts.
TEST(Tokenizer, AKeywordListedTwiceTakesTheLaterId) {
  TModuleParser p;
  // Trimming and ignoring case make " Alpha " and "ALPHA" the same word, so alpha must answer 4
  // and not 1; likewise beta answers 6 and not 3. Gamma, listed once, keeps its 5.
  p.SetKeywords({{" Alpha ", 1}, {"  ", 2}, {"beta", 3}, {"ALPHA", 4}, {"Gamma", 5}, {"Beta", 6}});
  struct Case {
    const char* Text;
    int Kind;
    int32_t Id;
  };
  for (const Case& c : {Case{"alpha", ttKeyword, 4}, Case{"BETA", ttKeyword, 6}, Case{"gamma", ttKeyword, 5},
                        Case{"delta", ttIdentifier, -1}}) {
    std::string text = c.Text;
    p.SetSource(text.c_str());
    EXPECT_EQ(p.NextToken(), c.Kind) << c.Text;
    // The -1 in the table is a filler for identifiers and is not compared.
    if (c.Kind == ttKeyword) {
      EXPECT_EQ(p.KeywordId(), c.Id) << c.Text;
    }
  }
}

// Parsers of the Pascal rules share one keyword index: a parser given a list of its own changes no other,
// and one made later still knows the Pascal keywords.
TEST(Tokenizer, AKeywordListOfOneParserLeavesTheOthersAlone) {
  // The order matters: one parser exists before the list is replaced and one is made after it, so
  // both a change to the shared index and a wrongly rebuilt one would show.
  TModuleParser own, other;
  own.SetKeywords({{"alpha", 1}});
  TModuleParser later;
  struct Case {
    TCustomDCParser* Parser;
    const char* Text;
    int Kind;
    int32_t Id;
  };
  for (const Case& c : {Case{&own, "alpha", ttKeyword, 1}, Case{&own, "begin", ttIdentifier, -1},
                        Case{&other, "alpha", ttIdentifier, -1}, Case{&other, "Begin", ttKeyword, 8},
                        Case{&later, "END", ttKeyword, 27}, Case{&later, "alpha", ttIdentifier, -1}}) {
    std::string text = c.Text;
    c.Parser->SetSource(text.c_str());
    EXPECT_EQ(c.Parser->NextToken(), c.Kind) << c.Text;
    if (c.Kind == ttKeyword) {
      EXPECT_EQ(c.Parser->KeywordId(), c.Id) << c.Text;
    }
  }
}

// With case sensitivity on, the same word in capitals is no longer a keyword and falls back to an
// identifier.
TEST(Tokenizer, CaseSensitiveModeNeedsTheListedSpelling) {
  TDelphiParser p;
  p.SetCaseSensitive(true);
  classlib::TStringList lines;
  lines.Add("begin BEGIN");
  p.SetStrings(&lines);
  EXPECT_EQ(p.NextToken(), ttKeyword);
  EXPECT_EQ(p.NextToken(), ttIdentifier);
}

// The literal ends at the line break, and scanning goes on with x on the next line. Line counts
// from zero, so the second line is 1, whereas TokenPosition and the error messages count from one.
TEST(Tokenizer, UnterminatedStringIsFlaggedNotAnError) {
  TModuleParser p;
  std::string text = "'abc\nx";
  p.SetSource(text.c_str());
  EXPECT_EQ(p.NextToken(), ttString);
  EXPECT_TRUE(p.Unterminated());
  EXPECT_EQ(p.NextToken(), ttIdentifier);
  EXPECT_EQ(p.Line(), 1);
}

// The comment comes as one token per line, and State says whether it is still open after that
// token: 1 after the first two, 0 once the brace closes. The x then lies on the third line, behind
// the brace and a blank, hence column 3.
TEST(Tokenizer, OpenBraceCommentSetsStateOneAcrossLines) {
  TModuleParser p;
  std::string text = "{ open\n middle\n} x";
  p.SetSource(text.c_str());
  EXPECT_EQ(p.NextToken(), ttComment);
  EXPECT_EQ(p.State(), 1);
  EXPECT_EQ(p.NextToken(), ttComment);  // middle
  EXPECT_EQ(p.State(), 1);
  EXPECT_EQ(p.NextToken(), ttComment);  // }
  EXPECT_EQ(p.State(), 0);
  EXPECT_EQ(p.NextToken(), ttIdentifier);
  TPoint pos = p.TokenPosition();
  EXPECT_EQ(pos.Y, 3);
  EXPECT_EQ(pos.X, 3);
}

TEST(Tokenizer, LookAheadRestoresPosition) {
  TModuleParser p;
  std::string text = "alpha {c} beta gamma";
  p.SetSource(text.c_str());
  p.NextToken();
  // Peeking skips the comment as well, yet leaves alpha as the current token, so the
  // NextNonCommentText below finds beta a second time.
  EXPECT_EQ(p.PeekNonCommentText(), "beta");
  EXPECT_EQ(p.TokenText(), "alpha");
  EXPECT_EQ(p.NextNonCommentText(), "beta");
  // The throw also shows that the peek above left no saved state behind.
  EXPECT_THROW(p.PopState(), classlib::Exception);  // nothing pushed: "Token list is empty"
}

TEST(Tokenizer, ErrorsCarryOneBasedPosition) {
  TModuleParser p;
  std::string text = "a\n  b";
  p.SetSource(text.c_str());
  p.NextToken();
  p.NextToken();
  try {
    // The position is that of the current token: b stands behind two blanks on the second line.
    // The message ends in a blank, which the comparison includes.
    p.ParseError("%s expected", {"Then"});
    FAIL();
  } catch (const classlib::Exception& e) {
    EXPECT_EQ(e.Message(), "Then expected at Line:2, Char:3. ");
  }
}

TEST(Tokenizer, KeywordHashFoldsLowerCase) {
  EXPECT_EQ(TCustomDCParser::KeywordHash("begin", 5), TCustomDCParser::KeywordHash("BEGIN", 5));
  // h = 4; (4 xor 'A'=65) * 2 = 138; 138 >> 1 = 69
  EXPECT_EQ(TCustomDCParser::KeywordHash("a", 1), 65u);
}

TEST(Tokenizer, LineBasedReaderWalksTheList) {
  TDelphiParser p;
  // Reading before any lines are set throws, and the same parser can still be used once SetStrings
  // has been called.
  EXPECT_THROW(p.NextToken(), classlib::Exception);  // "Strings are not specified"
  classlib::TStringList lines;
  lines.Add("function (a: Integer)");
  lines.Add(": Boolean; stdcall");
  p.SetStrings(&lines);
  std::vector<std::string> texts;
  while (p.NextNonComment() != ttEndOfText) texts.push_back(p.TokenText());
  EXPECT_EQ(texts, (std::vector<std::string>{"function", "(", "a", ":", "Integer", ")", ":", "Boolean", ";", "stdcall"}));
  // Line counts from zero, so 2 is one past the last of the two lines.
  EXPECT_EQ(p.Line(), 2);
}

// The buffer starts with one byte and is resized to the eight characters of the line, one kind per
// character: a at 0, the colon at 2, the brace at 5. The result is the state to pass in for the
// next line, here 1 for the open brace. An empty line hands its incoming state back unchanged.
TEST(Tokenizer, ColourLineFillsKindsAndReturnsEndState) {
  TModuleParser p;
  std::string colours(1, '\0');
  int32_t end = p.ColourLine("a := { x", 0, colours);
  EXPECT_EQ(end, 1);
  ASSERT_EQ(colours.size(), 8u);
  EXPECT_EQ(colours[0], static_cast<char>(ttIdentifier));
  EXPECT_EQ(colours[2], static_cast<char>(ttSymbol));
  EXPECT_EQ(colours[5], static_cast<char>(ttComment));
  EXPECT_EQ(p.ColourLine("", 2, colours), 2);
}

TEST(Tokenizer, NumbersConvertWithoutTheLocale) { EXPECT_DOUBLE_EQ(StrToFloatDot("1.5e3"), 1500.0); }

// ---------------------------------------------------------------- directives

struct DirectiveCase {
  const char* Text;
  // Texts alone are compared, so a token of the wrong kind would not be noticed here.
  std::vector<std::string> Tokens;
};

void PrintTo(const DirectiveCase& c, std::ostream* os) { *os << "[" << c.Text << "]"; }

// The instantiation's prefix makes this suite Conditionals/Directives, which keeps it apart from
// the plain tests registered under Directives.
class Directives : public ::testing::TestWithParam<DirectiveCase> {};

std::string DirectiveIndex(const ::testing::TestParamInfo<DirectiveCase>& info) {
  return "case" + std::to_string(info.index);
}

TEST_P(Directives, LeaveTheExpectedTokens) {
  TModuleParser p;
  std::string text = GetParam().Text;
  std::vector<std::string> texts;
  for (const auto& t : Scan(p, text, true)) texts.push_back(t.Text);
  EXPECT_EQ(texts, GetParam().Tokens) << text;
}

// WIN32, VER180 and MSWINDOWS are defined from the start, while LINUX, VER140 and DCPASCAL are
// not. A define inside a skipped branch has no effect: with X unknown, Y stays undefined and the a
// behind it is dropped. An unknown name such as $BOGUS is passed over like a comment.
INSTANTIATE_TEST_SUITE_P(
    Conditionals, Directives,
    ::testing::Values(
        DirectiveCase{"{$DEFINE X}{$IFDEF x}a{$ELSE}b{$ENDIF}", {"a"}},
        DirectiveCase{"{$IFDEF X}{$IFDEF Y}a{$ELSE}b{$ENDIF}{$ENDIF}", {}},
        DirectiveCase{"{$IFDEF X}a{$ELSE}b{$ENDIF}c", {"b", "c"}},
        DirectiveCase{"{$IFNDEF X}a{$ENDIF}", {"a"}},
        DirectiveCase{"{$IFDEF WIN32}a{$ENDIF}{$IFDEF VER180}b{$ENDIF}{$IF MSWINDOWS}c{$IFEND}", {"a", "b", "c"}},
        DirectiveCase{"{$IFDEF ConditionalExpressions}a{$ENDIF}{$IFDEF DCPASCAL}b{$ENDIF}", {"a"}},
        DirectiveCase{"{$DEFINE A}{$UNDEF A}{$IFDEF A}x{$ELSE}y{$ENDIF}", {"y"}},
        DirectiveCase{"{$IFOPT R+}a{$ENDIF}", {"a"}},
        DirectiveCase{"{$IF DEFINED(X)}a{$ENDIF}", {}},
        DirectiveCase{"{$DEFINE DEFINED}{$IF DEFINED(X)}a{$ENDIF}", {}},
        DirectiveCase{"{$IFDEF X}{$DEFINE Y}{$ENDIF}{$IFDEF Y}a{$ENDIF}", {}},
        DirectiveCase{"{$IF NOT (DEFINED(LINUX) AND DEFINED(VER140))}a{$ENDIF}", {"a"}},
        DirectiveCase{"{$DEFINE LINUX}{$DEFINE VER140}{$IF DEFINED(LINUX) AND DEFINED(VER140)}a{$ENDIF}", {"a"}},
        DirectiveCase{"{$IFDEF X}a\n{$ENDIF}b{ plain }{$BOGUS}c", {"b", "c"}},
        DirectiveCase{"{$define Z}{$IfDef z}a{$else}b{$EndIf}{$ifdefs Z}c{$IFDE Z}d", {"a", "c", "d"}}),
    DirectiveIndex);

TEST(Directives, UnmatchedEndsAreRefusedWithTheirName) {
  for (auto [text, message] : {std::pair<std::string, std::string>{"x {$ENDIF}", "Invalid compiler directive: \"$ENDIF\" at Line:1, Char:3. "},
                               {"{$ELSE}", "Invalid compiler directive: \"$ELSE\" at Line:1, Char:1. "},
                               {"{$IFEND}", "Invalid compiler directive: \"$IFEND\" at Line:1, Char:1. "}}) {
    TModuleParser p;
    try {
      Scan(p, text, true);
      // ADD_FAILURE lets the loop go on to the remaining texts, where FAIL would return from the
      // test at once.
      ADD_FAILURE() << text;
    } catch (const classlib::Exception& e) {
      EXPECT_EQ(e.Message(), message);
    }
  }
}

TEST(Directives, ThirtyTwoLevelsNestAndTheThirtyThirdIsRefused) {
  std::string ok, closing;
  for (int i = 0; i < 32; ++i) {
    ok += "{$IFDEF WIN32}";
    closing += "{$ENDIF}";
  }
  TModuleParser p;
  std::string text = ok + "a" + closing;
  EXPECT_EQ(Scan(p, text, true), (std::vector<Tok>{{ttIdentifier, "a"}}));

  TModuleParser q;
  // The 33 openings have 33 matching ends, so the depth is the one thing left to refuse.
  std::string deep = ok + "{$IFDEF WIN32}a" + closing + "{$ENDIF}";
  try {
    Scan(q, deep, true);
    FAIL();
  } catch (const classlib::Exception& e) {
    // each directive is 14 characters long: the 33rd starts at character 449
    EXPECT_EQ(e.Message(), "Only 32 nested levels of compiler directives are allowed at Line:1, Char:449. ");
  }
}

TEST(Directives, SkipMaskTracksTheOpenLevels) {
  TModuleParser p;
  std::string text = "{$IFDEF WIN32}{$IFDEF NOPE}{$IFDEF WIN32}";
  p.SetSource(text.c_str());
  while (p.NextToken() != ttEndOfText) {
  }
  // Levels count from zero, so three open directives give 2. Reaching the end of the text with
  // levels still open raises no error.
  EXPECT_EQ(p.Level(), 2);
  EXPECT_EQ(p.SkipMask(), 0b110u);  // level 1 is false, level 2 inherits the skip
}

// ---------------------------------------------------------------- include files

class IncludeFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's files;
    // TearDown removes the folder after each test.
    Dir = std::filesystem::temp_directory_path() / ("quill_inc_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  // The temporary stream closes at the end of the statement, so the file is complete before a
  // parser opens it. A folder in the name must already exist.
  void Write(const std::string& name, const std::string& text) { std::ofstream(Dir / name) << text; }
  std::vector<std::string> Read(const std::string& text, TDCIncludeParser& p) {
    // main.pas is never written: its text comes from memory, and the name supplies the folder for
    // includes and the stem for a star.
    p.SetMainFileName((Dir / "main.pas").string());
    // The copy lives in the fixture, so the parser's pointer into it stays good after Read
    // returns, until Text is assigned again.
    Text = text;
    std::vector<std::string> out;
    for (const auto& t : Scan(p, Text, true)) out.push_back(t.Text);
    return out;
  }
  std::filesystem::path Dir;
  std::string Text;
};

TEST_F(IncludeFiles, NameWithoutExtensionTriesItselfThenPas) {
  Write("inc.pas", "b\nc");
  TDCIncludeParser p;
  EXPECT_EQ(Read("a {$I inc} d", p), (std::vector<std::string>{"a", "b", "c", "d"}));
  // Now both files exist, and the name as written must win over the one with .pas added.
  Write("inc", "plain");
  TDCIncludeParser q;
  EXPECT_EQ(Read("{$INCLUDE inc}", q), (std::vector<std::string>{"plain"}));
}

TEST_F(IncludeFiles, QuotedNameAndStarExtension) {
  Write("main.inc", "fromstar");
  Write("two.pas", "quoted");
  TDCIncludeParser p;
  // The star takes the main file's name, so *.inc becomes main.inc. A quoted name ends at its
  // closing quote, and the word behind it is ignored.
  EXPECT_EQ(Read("{$I *.inc} {$I 'two' ignored}", p), (std::vector<std::string>{"fromstar", "quoted"}));
}

TEST_F(IncludeFiles, PositionsCountInsideTheIncludeText) {
  Write("inc.pas", "x\n  y");
  TDCIncludeParser p;
  p.SetMainFileName((Dir / "main.pas").string());
  Text = "a {$I inc} z";
  p.SetSource(Text.c_str());
  p.NextNonComment();  // a
  p.NextNonComment();  // x
  p.NextNonComment();  // y
  EXPECT_EQ(p.TokenText(), "y");
  EXPECT_EQ(p.TokenPosition().Y, 2);
  EXPECT_EQ(p.TokenPosition().X, 3);
  p.NextNonComment();
  EXPECT_EQ(p.TokenText(), "z");
  EXPECT_EQ(p.TokenPosition().Y, 1);
  // Back in the main text the count resumes there: the directive fills columns 3 to 10, a blank
  // follows, and z is at 12.
  EXPECT_EQ(p.TokenPosition().X, 12);
}

TEST_F(IncludeFiles, EachTokenKnowsTheFileItLiesIn) {
  Write("one.pas", "b {$I two} d");
  Write("two.pas", "c");
  TDCIncludeParser p;
  p.SetMainFileName((Dir / "main.pas").string());
  Text = "a {$I one} e";
  p.SetSource(Text.c_str());
  std::vector<std::string> files;
  while (p.NextNonComment() != ttEndOfText) files.push_back(p.TokenText() + " " + p.FileName(p.FileIndex()));
  const std::string d = Dir.string() + "/";
  EXPECT_EQ(files, (std::vector<std::string>{"a " + d + "main.pas", "b " + d + "one.pas", "c " + d + "two.pas",
                                             "d " + d + "one.pas", "e " + d + "main.pas"}));
}

TEST_F(IncludeFiles, MissingIncludeIsRefusedMissingResourceIsNot) {
  TDCIncludeParser p;
  try {
    Read("x {$I nothere}", p);
    FAIL();
  } catch (const classlib::Exception& e) {
    EXPECT_EQ(e.Message(), "File nothere not found at Line:1, Char:3. ");
  }
  TDCIncludeParser q;
  EXPECT_EQ(Read("{$R missing} {$I+} {$I-} a", q), (std::vector<std::string>{"a"}));
}

TEST_F(IncludeFiles, NestingStopsAtThirtyTwoOpenFiles) {
  // a chain of 32 files nests fine; a file that includes itself stops at the 33rd level, in its own text
  for (int i = 1; i < 32; ++i) Write("c" + std::to_string(i) + ".pas", "{$I c" + std::to_string(i + 1) + "}");
  Write("c32.pas", "deep");
  TDCIncludeParser chain;
  // When c32 ends, the whole chain closes and reading continues with the word behind the directive
  // in the main text.
  EXPECT_EQ(Read("{$I c1} end", chain), (std::vector<std::string>{"deep", "end"}));
  Write("self.pas", "x {$I self}");
  TDCIncludeParser p;
  try {
    Read("{$I self}", p);
    FAIL();
  } catch (const classlib::Exception& e) {
    // Char 3 is where the directive stands inside self.pas; the one in the main text is at 1.
    EXPECT_EQ(e.Message(), "Include files nested too deeply at Line:1, Char:3. ");
  }
}

TEST_F(IncludeFiles, SearchFoldersServeBareNames) {
  std::filesystem::create_directories(Dir / "lib");
  Write("lib/util.pas", "found");
  TDCIncludeParser p;
  // The file lies in lib alone, so it can be found through this folder only; .pas is tried there
  // too. The folder is given with its closing slash.
  p.SearchFolders().push_back((Dir / "lib").string() + "/");
  EXPECT_EQ(Read("{$I util}", p), (std::vector<std::string>{"found"}));
}

TEST_F(IncludeFiles, LookAheadIntoAndOutOfAnIncludeIsUndone) {
  Write("inc.pas", "b");
  TDCIncludeParser p;
  p.SetMainFileName((Dir / "main.pas").string());
  Text = "a {$I inc} c";
  p.SetSource(Text.c_str());
  EXPECT_EQ(p.NextNonCommentText(), "a");
  // The snapshot is taken in the main text, before the include is opened; the two reads go into
  // inc.pas and out again, and PopState must bring back both the position and the current token a.
  p.PushState();
  EXPECT_EQ(p.NextNonCommentText(), "b");
  EXPECT_EQ(p.NextNonCommentText(), "c");
  p.PopState();
  EXPECT_EQ(p.TokenText(), "a");
  EXPECT_EQ(p.NextNonCommentText(), "b");
  p.PushState();
  EXPECT_EQ(p.NextNonCommentText(), "c");  // leaves the include under the snapshot
  p.PopState();
  // The include had ended during the look-ahead, so restoring must make it the open one again; c
  // is then reached by leaving it a second time.
  EXPECT_EQ(p.OpenIncludeCount(), 1u);
  EXPECT_EQ(p.NextNonCommentText(), "c");
  EXPECT_EQ(p.NextNonComment(), ttEndOfText);
}

}  // namespace
