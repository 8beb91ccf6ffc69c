// zvt's check that every variable reference of a makefile line is closed, on the text alone.

#include <gtest/gtest.h>

#include <string>

#include "zvt/variables.h"

namespace {

// count references opened around mid, then count ")" after it.
std::string Nest(size_t count, const std::string& mid) {
  std::string s;
  for (size_t i = 0; i < count; ++i) s += "$(";
  return s + mid + std::string(count, ')');
}

struct TCase {
  const char* Name;
  std::string Text;
  bool Closed;
};

void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

const TCase kCases[] = {
    {"Empty", "", true},
    {"NoReference", "plain text (with) parentheses", true},
    {"Reference", "$(A)", true},
    {"Unclosed", "$(A", false},
    {"Nested", "$(A $(B))", true},
    {"InnerClosedOuterNot", "$(A $(B)", false},
    {"OuterOpenedFirstNeverCloses", "$($(A)", false},
    {"ReferenceInTheFunction", "$(exist $(OUTDIR)/a.o del $(OUTDIR)/a.o)", true},
    // "$$" is a dollar, so what follows is text; a third "$" begins a reference again.
    {"EscapedDollarBeforeParenthesis", "$$(A", true},
    {"ReferenceAfterEscapedDollar", "$$$(A)", true},
    {"UnclosedAfterEscapedDollar", "$$$(A", false},
    {"DollarAtTheEnd", "a$", true},
    {"DollarBeforeTheClosingParenthesis", "$(A$)", true},
    // Parentheses inside double quotes do not count, seen from the reference's own "(" on.
    {"QuotedClosingParenthesis", "$(A \")\")", true},
    {"ReferenceInsideQuotesIsChecked", "\"$(A\"", false},
    // A reference must close inside the one that holds it: here the outer one ends at the last ")", while
    // for the inner one the quote after B begins a quoted stretch that runs to the end.
    {"InnerCutOffByItsOwnQuote", "$(A \"$(B\" )", false},
    {"InnerClosedInsideQuotes", "$(A \"$(B)\" )", true},
    {"InnerOpenedInQuotesClosed", "$(\"$(B)\")", true},
    // The outer one sees the ")" after the second quote; the inner one, opened inside the quotes, sees
    // it quoted and is still open when the outer one ends.
    {"InnerOpenedInQuotesOutlivesOuter", "$(\"$(B\")\")", false},
    // References nested deeper than an expansion may go are not looked into (the expansion reports them):
    // the inner "$(Y" here would run into the quoted stretch that follows.
    {"TooDeepNotLookedInto", Nest(256, "\"$(Y\""), true},
    {"JustDeepEnoughLookedInto", Nest(255, "\"$(Y\""), false},
    {"DeepAndClosed", Nest(300, "X"), true},
    // A reference of name characters alone is closed by its ")", wherever it stands.
    {"PlainNameWithPathCharacters", "$(a.b-c/d_1) x", true},
    {"PlainReferencesAroundAnUnclosedOne", "$(A)$(B $(C_1.o)", false},
    {"PlainReferenceInTheQuotesOfAnUnclosedOne", "$(B \"$(C)\"", false},
    {"ParenthesisAfterAName", "$(A(B))", true},
};

class ZvtReferences : public ::testing::TestWithParam<TCase> {};

TEST_P(ZvtReferences, Closed) {
  const TCase& c = GetParam();
  EXPECT_EQ(zvt::ReferencesClosed(c.Text), c.Closed) << c.Text;
}

INSTANTIATE_TEST_SUITE_P(Lines, ZvtReferences, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
