/*
 * Checks the "name=value|name=value" parameter text, both through TParameterList, which parses it
 * into ordered pairs and writes it back, and through free functions that look up or edit a value
 * directly in a text. The typed adds and getters convert values on the way in and out, and the
 * tests fix what the output holds when a name is absent or a value does not convert. The char
 * buffer forms are tried at their exact size limits. A parse counter shows when a lookup reuses
 * the parse of the text before it.
 */
#include "rtl/parameter_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "classlib/exception.h"

using namespace rtl;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Copies the list in order into plain pairs, so that one comparison covers names, values, order
// and duplicates.
Pairs PairsOf(const TParameterList& list) {
  Pairs out;
  for (int i = 0; i < list.Count(); ++i) out.emplace_back(list.Items(i)->Name, list.Items(i)->Value);
  return out;
}

}  // namespace

TEST(ParameterList, Grammar) {
  struct Case {
    const char* Text;
    Pairs Expect;
  } cases[] = {
      {"A=1|B=x=y| C = 2 |D|=5", {{"A", "1"}, {"B", "x=y"}, {"C", "2"}}},
      {"", {}},
      {"|||", {}},
      {"A=1|", {{"A", "1"}}},
      {"A=", {{"A", ""}}},
      {"A= |B", {{"A", ""}}},
      {"=|=x", {}},
      {"Path=C:\\a b\\c.txt|Mode=2", {{"Path", "C:\\a b\\c.txt"}, {"Mode", "2"}}},
      {"a=1|A=2", {{"a", "1"}, {"A", "2"}}},  // names are not unique
      {"A=|=B=C", {{"A", ""}}},
  };
  // Items are split at "|" and then at their first "=", so "B=x=y" has the value "x=y". Outer
  // blanks are trimmed from names and values. An item without "=" or with an empty name is
  // dropped, as "D" and "=5" are in the first row.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    TParameterList list;
    list.SetState_FromString(c.Text);
    EXPECT_EQ(PairsOf(list), c.Expect);
  }
  TParameterList list;
  // The explicit length carries the text past the NUL into the string; built from the bare literal
  // it would end there by itself.
  list.SetState_FromString(std::string("A=1|B=2\0|C=3", 13));  // a NUL ends the text
  EXPECT_EQ(PairsOf(list), (Pairs{{"A", "1"}, {"B", "2"}}));
  // A null text empties the list, which still held two pairs.
  list.SetState(nullptr);
  EXPECT_EQ(list.Count(), 0);
}

TEST(ParameterList, WriteForm) {
  TParameterList list;
  EXPECT_EQ(list.GetState_ToString(), "");
  list.SetState_AddParameter("A", "1");
  list.SetState_AddParameter("B", "");
  // A name of blanks is skipped without an error.
  list.SetState_AddParameter("  ", "skipped");
  list.SetState_AddParameter(" C ", "  three  ");
  // An empty value is written as one blank. Reading trims it again, so the pair comes back empty.
  EXPECT_EQ(list.GetState_ToString(), "A=1|B= |C=three");
  // The written text reads back to the same pairs.
  TParameterList again;
  again.SetState_FromString(list.GetState_ToString());
  EXPECT_EQ(PairsOf(again), (Pairs{{"A", "1"}, {"B", ""}, {"C", "three"}}));

  char buf[16];
  // The text has 15 characters, so 16 bytes are exactly enough with the NUL.
  EXPECT_TRUE(list.GetState(buf, sizeof buf));
  EXPECT_STREQ(buf, "A=1|B= |C=three");
  char small[15];  // one byte short for the NUL
  // When the text does not fit, the buffer gets an empty string, not a shortened list.
  EXPECT_FALSE(list.GetState(small, sizeof small));
  EXPECT_STREQ(small, "");
}

TEST(ParameterList, TypedAdds) {
  TParameterList list;
  list.SetState_AddParameterAsBoolean("T", true);
  list.SetState_AddParameterAsBoolean("F", false);
  list.SetState_AddParameterAsInteger("I", -42);
  list.SetState_AddParameterAsDouble("D", 0.1);
  list.SetState_AddParameterAsDouble("E", 1.5e20);
  list.SetState_AddParameterAsDouble("H", 2.0 / 3.0);
  list.SetState_AddParameterAsString("S", std::string("ab\0cd", 5));
  // Doubles are written with up to 15 significant digits and an exponent without a plus sign. The
  // string value ends at its NUL, so "cd" is lost.
  EXPECT_EQ(list.GetState_ToString(), "T=True|F=False|I=-42|D=0.1|E=1.5E20|H=0.666666666666667|S=ab");
}

TEST(ParameterList, LookupsFoldLettersAndFindTheFirst) {
  TParameterList list;
  list.SetState_FromString("a=1|A=2|\xC4=3");
  std::string v;
  EXPECT_TRUE(list.GetState_ParameterAsString("A", v));
  EXPECT_EQ(v, "1");
  // The bytes C4 and E4 differ by 0x20 just as "A" and "a" do, so folding by that bit alone would
  // wrongly match them.
  EXPECT_FALSE(list.GetState_ParameterAsString("\xE4", v));  // only a-z fold
  EXPECT_EQ(v, "");
  // Only the first match goes, which brings the second "A" into view for the next lookup.
  EXPECT_TRUE(list.SetState_RemoveByName("A"));
  EXPECT_TRUE(list.GetState_ParameterAsString("a", v));
  EXPECT_EQ(v, "2");
  EXPECT_FALSE(list.SetState_RemoveByName("B"));
  EXPECT_EQ(list.GetState_ParameterByName("b"), nullptr);
}

TEST(ParameterList, TypedGetters) {
  TParameterList list;
  list.SetState_FromString(
      "Dec=-12|Hex=$FF|Bad=12a|Empty=|Big=40000|Neg=-1|Max=65535|Wide=70000|Low=-40000|"
      "R=1.5e3|Comma=1,5|Huge=1e39|T=true|F=yes");
  struct IntCase {
    const char* Name;
    bool Ok;
    int32_t Value;
  } ints[] = {{"Dec", true, -12}, {"Hex", true, 255}, {"Bad", false, 7}, {"Empty", false, 7}, {"Missing", false, 7}};
  for (const auto& c : ints) {
    SCOPED_TRACE(c.Name);
    // The 7 shows that a failed getter leaves the variable alone. An empty value fails here,
    // although Str2Int reads an empty text as 0.
    int32_t v = 7;
    EXPECT_EQ(list.GetState_ParameterAsLongInt(c.Name, v), c.Ok);
    EXPECT_EQ(v, c.Value);
    v = 7;
    EXPECT_EQ(list.GetState_ParameterAsInteger(c.Name, v), c.Ok);
    EXPECT_EQ(v, c.Value);
  }
  // 16-bit outputs take any valid integer and keep its low 16 bits; a SmallInt reads them signed.
  struct ShortCase {
    const char* Name;
    bool Ok;
    int16_t Small;
    uint16_t Word;
  } shorts[] = {
      {"Big", true, -25536, 40000},  // 40000 = $9C40
      {"Neg", true, -1, 65535},
      {"Max", true, -1, 65535},
      {"Wide", true, 4464, 4464},      // 70000 = $11170
      {"Low", true, 25536, 25536},     // -40000 = $FFFF63C0
      {"Hex", true, 255, 255},
      {"Bad", false, 5, 5},
      {"Missing", false, 5, 5},
  };
  // Worked through: 40000 - 65536 = -25536 as a SmallInt, 70000 - 65536 = 4464, and -40000 + 65536
  // = 25536.
  for (const auto& c : shorts) {
    SCOPED_TRACE(c.Name);
    int16_t s = 5;
    EXPECT_EQ(list.GetState_ParameterAsSmallInt(c.Name, s), c.Ok);
    EXPECT_EQ(s, c.Small);
    uint16_t w = 5;
    EXPECT_EQ(list.GetState_ParameterAsWord(c.Name, w), c.Ok);
    EXPECT_EQ(w, c.Word);
  }

  float r = 2;
  EXPECT_TRUE(list.GetState_ParameterAsReal("R", r));
  EXPECT_EQ(r, 1500.0f);
  r = 2;
  EXPECT_FALSE(list.GetState_ParameterAsReal("Comma", r));
  EXPECT_FALSE(list.GetState_ParameterAsReal("Huge", r));
  EXPECT_EQ(r, 2.0f);

  double d = 0;
  EXPECT_TRUE(list.GetState_ParameterAsDouble("R", d));
  EXPECT_EQ(d, 1500.0);
  EXPECT_FALSE(list.GetState_ParameterAsDouble("Missing", d));
  // A value that is present but malformed throws here, while the Real getter returns false for the
  // same text. A missing name still just returns false, so callers have both outcomes to handle.
  EXPECT_THROW(list.GetState_ParameterAsDouble("Comma", d), classlib::EConvertError);

  bool b = false;
  EXPECT_TRUE(list.GetState_ParameterAsBoolean("T", b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(list.GetState_ParameterAsBoolean("F", b));  // the name exists ...
  EXPECT_FALSE(b);                                         // ... but its value is not "True"
  b = true;
  EXPECT_FALSE(list.GetState_ParameterAsBoolean("Missing", b));
  EXPECT_TRUE(b);
  int16_t wb = 3;
  EXPECT_TRUE(list.GetState_ParameterAsWordBool("T", wb));
  // True is stored as -1, all sixteen bits set.
  EXPECT_EQ(wb, -1);
  EXPECT_TRUE(list.GetState_ParameterAsWordBool("F", wb));
  EXPECT_EQ(wb, 0);
}

TEST(ParameterString, GetStateParameterKeepsTheLastParse) {
  ClearParameterCache();
  // The count is taken as a base because the checks below look at its growth, not at its absolute
  // value.
  int before = ParameterCacheParseCount();
  std::string v = "stale";
  EXPECT_FALSE(GetState_Parameter("", "A", v));
  EXPECT_EQ(v, "");
  EXPECT_TRUE(GetState_Parameter("A=1|B=2", "B", v));
  EXPECT_EQ(v, "2");
  EXPECT_TRUE(GetState_Parameter("A=1|B=2", "a", v));
  EXPECT_EQ(v, "1");
  // Three lookups cost one parse: the empty text adds none, and the second query on the same text
  // reuses the first.
  EXPECT_EQ(ParameterCacheParseCount(), before + 1);
  // A changed text is parsed again even though the name turns out to be missing.
  EXPECT_FALSE(GetState_Parameter("A=1|B=3", "C", v));
  EXPECT_EQ(ParameterCacheParseCount(), before + 2);

  char buf[4];
  // Three characters and the NUL fill the four bytes exactly.
  EXPECT_TRUE(GetState_ParameterPChar("A=1|B=abc", "B", buf, sizeof buf));
  EXPECT_STREQ(buf, "abc");
  EXPECT_FALSE(GetState_ParameterPChar("A=1|B=abcd", "B", buf, sizeof buf));  // does not fit
  EXPECT_STREQ(buf, "");
  EXPECT_FALSE(GetState_ParameterPChar("A=1", "B", buf, sizeof buf));
  EXPECT_FALSE(GetState_ParameterPChar("A=1", "A", nullptr, 0));
}

TEST(ParameterString, EditingRoutines) {
  std::string p = "A=1";
  SetState_Parameter(p, "B", " 2 ");
  EXPECT_EQ(p, "A=1|B=2");
  // The name matches in either letter case, and the entry keeps its place and its original
  // spelling.
  SetState_Parameter(p, "a", "x");
  EXPECT_EQ(p, "A=x|B=2");
  SetState_Parameter(p, "C", "");
  EXPECT_EQ(p, "A=x|B=2|C= ");
  SetState_RemoveParameter(p, "b");
  EXPECT_EQ(p, "A=x|C= ");
  SetState_RemoveParameter(p, "Z");
  EXPECT_EQ(p, "A=x|C= ");
  // Nothing named Z exists, but the text still goes through the list, which drops "junk" because
  // it has no "=".
  p = "junk|A=1";
  SetState_RemoveParameter(p, "Z");  // written back in the list's form
  EXPECT_EQ(p, "A=1");

  char buf[10] = "A=1";
  EXPECT_TRUE(SetState_ParameterPChar(buf, sizeof buf, "B", "22"));
  EXPECT_STREQ(buf, "A=1|B=22");
  // On failure the buffer keeps its old text, unlike GetState, which empties it.
  EXPECT_FALSE(SetState_ParameterPChar(buf, sizeof buf, "C", "3"));  // "A=1|B=22|C=3" needs 13 bytes
  EXPECT_STREQ(buf, "A=1|B=22");
}

TEST(ParameterString, EncodeAndDecode) {
  struct Case {
    const char* Plain;
    const char* Encoded;
  } cases[] = {
      {"a|b=c", "a[]b{}c"},
      {"==||", "{}{}[][]"},
      {"plain", "plain"},
      {"", ""},
  };
  // Each separator becomes a pair of brackets, "|" as "[]" and "=" as "{}", so the encoded value
  // holds neither character that the list splits at.
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeParameterString(c.Plain), c.Encoded);
    EXPECT_EQ(DecodeParameterString(c.Encoded), c.Plain);
  }
  // A value that held the markers already does not survive: they come back as the characters.
  EXPECT_EQ(DecodeParameterString(EncodeParameterString("x[]y{}")), "x|y=");
  // An encoded value travels inside a parameter text unharmed.
  std::string p;
  SetState_Parameter(p, "Filter", EncodeParameterString("C files|*.c"));
  EXPECT_EQ(p, "Filter=C files[]*.c");
  std::string v;
  ASSERT_TRUE(GetState_Parameter(p, "Filter", v));
  EXPECT_EQ(DecodeParameterString(v), "C files|*.c");
}
