#include "manager/html_tokenizer.h"

#include <gtest/gtest.h>

using namespace manager;

namespace {

// One token as text: "T:name" / "T:/name" with " attr=value" pairs, or "X:text"; each with its line.
std::vector<std::string> Dump(const std::string& html) {
  std::vector<std::string> r;
  for (const THtmlToken& t : TokenizeHtml(html)) {
    std::string s = std::to_string(t.Line) + (t.Kind == THtmlToken::htTag ? " T:" : " X:");
    if (t.Closing) s += "/";
    s += t.Text;
    for (const THtmlAttribute& a : t.Attributes) s += " " + a.Name + "=" + a.Value;
    r.push_back(s);
  }
  return r;
}

TEST(HtmlTokenizer, Tokens) {
  struct {
    const char* html;
    std::vector<std::string> tokens;
  } cases[] = {
      {"plain", {"0 X:plain"}},
      {"a  \nb\t\r\n\n c", {"0 X:a", "1 X:b", "3 X: c"}},  // trailing blanks go, runs stay in their line
      {"<b>x</B >", {"0 T:b", "0 X:x", "0 T:/B"}},
      {"<font color=\"#FF0000\" face='Courier New' size=3 nowrap>",
       {"0 T:font color=#FF0000 face=Courier New size=3 nowrap="}},
      {"<a href=\"x>y\">t</a>", {"0 T:a href=x>y", "0 X:t", "0 T:/a"}},
      {"<img\n src=\"p.png\">z", {"0 T:img src=p.png", "1 X:z"}},  // a tag may cross lines
      {"<br/>a < b <3", {"0 T:br", "0 X:a < b <3"}},
      {"x<!-- <b>\n -->y", {"0 X:x", "1 X:y"}},
      {"<!DOCTYPE html>", {"0 T:!DOCTYPE html="}},
      {"text <b", {"0 X:text "}},  // a tag left open gives nothing
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Dump(c.html), c.tokens) << c.html;
  const auto tokens = TokenizeHtml("<p ALIGN=center>");
  ASSERT_EQ(tokens.size(), 1u);
  ASSERT_NE(tokens[0].Attribute("align"), nullptr);
  EXPECT_EQ(tokens[0].Attribute("align")->Value, "center");
  EXPECT_EQ(tokens[0].Attribute("class"), nullptr);
}

}  // namespace
