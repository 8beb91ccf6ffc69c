#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/variant.h"

using namespace script;

namespace {

Variant Op(Variant a, const Variant& b, TVarOp op) {
  VarBinaryOp(a, b, op);
  return a;
}

TEST(Variant, TextsShareAndAppendWithoutDisturbingEachOther) {
  Variant a("ab");
  Variant b = a;
  b.AppendText("c");  // b is the buffer's tip: appended in place
  EXPECT_EQ(a.AsString(), "ab");
  EXPECT_EQ(b.AsString(), "abc");
  a.AppendText("x");  // a is no longer the tip: it gets its own copy
  EXPECT_EQ(a.AsString(), "abx");
  EXPECT_EQ(b.AsString(), "abc");
  Variant c = b;
  char* p = c.MutableText();
  p[0] = 'Z';
  EXPECT_EQ(b.AsString(), "abc");
  EXPECT_EQ(c.AsString(), "Zbc");
  Variant self("ha");
  VarBinaryOp(self, self, TVarOp::Add);
  EXPECT_EQ(self.AsString(), "haha");
}

TEST(Variant, TextsGrowingOutOfTheirFirstBufferKeepWhatOthersShare) {
  Variant a("0123456789abcdef");  // exactly fills a text's first buffer
  Variant b = a;
  b.AppendText("XYZ");  // the tip grows: its bytes move
  EXPECT_EQ(a.AsString(), "0123456789abcdef");
  EXPECT_EQ(b.AsString(), "0123456789abcdefXYZ");
  Variant c = b;
  c.AppendText(c.TextView());  // appends its own bytes while they move
  EXPECT_EQ(c.AsString(), "0123456789abcdefXYZ0123456789abcdefXYZ");
  EXPECT_EQ(b.AsString(), "0123456789abcdefXYZ");
  Variant s("");
  Variant early;
  std::string expected;
  for (int i = 0; i < 300; ++i) {
    const std::string part(1, static_cast<char>('a' + i % 26));
    s.AppendText(part);
    expected += part;
    if (i == 9) early = s;  // a prefix kept while the buffer moves several times
  }
  EXPECT_EQ(s.AsString(), expected);
  EXPECT_EQ(early.AsString(), "abcdefghij");
}

// Texts of every length around the sizes of the first buffers, made, kept or let go, and made again in the memory
// of those let go: the kept ones stay as they were, also when one grows on from a shared prefix.
TEST(Variant, TextsMadeAgainAfterOthersWentLeaveTheKeptOnesAlone) {
  auto text = [](size_t n, char first) {
    std::string s(n, ' ');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(first + i % 23);
    return s;
  };
  std::vector<Variant> kept;
  std::vector<std::string> expected;
  for (int round = 0; round < 3; ++round)
    for (size_t n = 2; n <= 80; ++n) {
      Variant v(text(n, static_cast<char>('a' + round)));
      if (n % 3 == 0) {
        kept.push_back(v);
        expected.push_back(text(n, static_cast<char>('a' + round)));
      }
      Variant grown = v;
      grown.AppendText("+");  // the tip with room, or a buffer of its own
      EXPECT_EQ(grown.AsString(), text(n, static_cast<char>('a' + round)) + "+");
    }
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].AsString(), expected[i]) << i;
  Variant a("abc");
  Variant b = a;
  b.AppendText(a.TextView());  // the tip appends bytes that lie before it in its own buffer
  EXPECT_EQ(a.AsString(), "abc");
  EXPECT_EQ(b.AsString(), "abcabc");
}

// One-character texts share one record per character, whoever made them; a change of one holder never reaches
// the others, and letting go of many shares leaves the record as it was.
TEST(Variant, OneCharacterTextsAreSharedAndChangedOnlyByCopying) {
  Variant a("b");
  Variant b(std::string("abc").substr(1, 1));
  EXPECT_EQ(a.TextView().data(), b.TextView().data());  // no buffer of their own
  Variant appended = a;
  appended.AppendText("cd");
  Variant changed = b;
  changed.MutableText()[0] = 'z';
  Variant set = a;
  set.SetText("q");
  Variant over("xyz");
  Variant keep = over;
  over.SetText("y");  // a buffer another value shares: not written
  EXPECT_EQ(keep.AsString(), "xyz");
  EXPECT_EQ(over.AsString(), "y");
  {
    std::vector<Variant> many(5000, a);
    many.clear();
  }
  for (int i = 0; i < 256; ++i) {
    Variant c(std::string(1, static_cast<char>(i)));
    c.AppendText("!");  // every character's record stays as it is
  }
  EXPECT_EQ(a.AsString(), "b");
  EXPECT_EQ(b.AsString(), "b");
  EXPECT_EQ(appended.AsString(), "bcd");
  EXPECT_EQ(changed.AsString(), "z");
  EXPECT_EQ(set.AsString(), "q");
  EXPECT_EQ(Variant("b").AsString(), "b");
  EXPECT_EQ(Variant(std::string(1, '\xff')).TextView(), std::string_view("\xff", 1));
}

// A value takes a part of its own bytes (as T := Copy(T, ...) does): in place when the buffer is its alone and
// large enough, every byte read before any is written; a value that shares its buffer keeps it for the others.
TEST(Variant, SetTextWritesOnlyIntoABufferOfItsOwn) {
  const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  struct TCase {
    std::string Start;
    size_t From, Count;
    bool Shared;
    std::string Expected;
  } cases[] = {
      {"abcdefghijklmnopqrst", 1, 16, false, "bcdefghijklmnopq"},  // 8 to 16 bytes, overlapping by 15
      {"abcdefghij", 1, 8, false, "bcdefghi"},
      {"abcdefghij", 2, 5, false, "cdefg"},  // 4 to 7 bytes
      {"abcdefghij", 1, 4, false, "bcde"},
      {"abcdefghij", 7, 3, false, "hij"},  // 1 to 3 bytes
      {"abcdefghij", 1, 2, false, "bc"},
      {"abcdefghij", 9, 1, false, "j"},
      {forty, 2, 30, false, "cdefghijklmnopqrstuvwxyz012345"},  // past 16 bytes
      {"abcdef", 3, 0, false, ""},
      {"abcdefghij", 1, 4, true, "bcde"},
      {forty, 2, 30, true, "cdefghijklmnopqrstuvwxyz012345"},
  };
  for (const TCase& c : cases) {
    Variant v(c.Start);
    Variant other;
    if (c.Shared) other = v;
    const char* place = v.TextView().data();
    v.SetText(v.TextView().substr(c.From, c.Count));
    EXPECT_EQ(v.AsString(), c.Expected) << c.Start << " " << c.From << " " << c.Count;
    EXPECT_EQ(v.VType(), varString);
    if (c.Shared) {
      EXPECT_EQ(other.AsString(), c.Start);
    }
    if (!c.Shared && c.Count > 0) {
      EXPECT_EQ(v.TextView().data(), place) << "bytes moved: " << c.Expected;
    }
  }
  // a prefix of an appended buffer, a wide text, and a text longer than the buffer
  Variant a("abc");
  Variant b = a;
  b.AppendText("def");
  b.SetText("xy");
  EXPECT_EQ(a.AsString(), "abc");
  EXPECT_EQ(b.AsString(), "xy");
  Variant w = Variant::OleStr("wide");
  w.SetText("w");
  EXPECT_EQ(w.VType(), varString);
  EXPECT_EQ(w.AsString(), "w");
  Variant n(12);
  n.SetText(forty);
  n.SetText(n.TextView().substr(0, 20));
  EXPECT_EQ(n.AsString(), forty.substr(0, 20));
  Variant small("ab");
  small.SetText(forty);
  EXPECT_EQ(small.AsString(), forty);
}

TEST(Variant, ArithmeticRules) {
  EXPECT_EQ(Op(1, 2, TVarOp::Add).AsInteger(), 3);
  EXPECT_EQ(Op("a", "b", TVarOp::Add).AsString(), "ab");
  EXPECT_EQ(Op(Variant(), "b", TVarOp::Add).AsString(), "b");
  Variant mixed = Op("1", 2, TVarOp::Add);
  EXPECT_EQ(mixed.VType(), varInteger);
  EXPECT_EQ(mixed.AsInteger(), 3);
  EXPECT_EQ(Op("1.5", 1, TVarOp::Add).AsDouble(), 2.5);
  EXPECT_THROW(Op("abc", 1, TVarOp::Add), EVariantError);
  EXPECT_EQ(Op(7, 2, TVarOp::IntDivide).AsInteger(), 3);
  EXPECT_EQ(Op(-7, 2, TVarOp::IntDivide).AsInteger(), -3);
  EXPECT_EQ(Op(-7, 2, TVarOp::Modulus).AsInteger(), -1);
  EXPECT_EQ(Op(7, 2, TVarOp::Divide).AsDouble(), 3.5);
  EXPECT_THROW(Op(1, 0, TVarOp::IntDivide), classlib::EDivByZero);
  EXPECT_THROW(Op(1, 0, TVarOp::Divide), classlib::EZeroDivide);
  EXPECT_EQ(Op(-1, 28, TVarOp::ShiftRight).AsInteger(), 15);
  EXPECT_EQ(Op(true, 0, TVarOp::Add).AsInteger(), -1);  // True is -1
  EXPECT_TRUE(Op(Variant::Null(), 1, TVarOp::Add).IsNull());
  // Integers of 32 bits or fewer wrap around in 32 bits, as the interpreter's fast path does; wider kinds widen.
  struct {
    Variant A, B;
    TVarOp Op;
    int32_t Wrapped;
  } wraps[] = {{Variant(2147483647), Variant(1), TVarOp::Add, -2147483647 - 1},
               {Variant(2147483000), Variant::Smallint(1000), TVarOp::Add, -2147483296},
               {Variant::Smallint(-2), Variant(2147483647), TVarOp::Subtract, 2147483647},
               {Variant(65536), Variant::Word(65535), TVarOp::Multiply, -65536},
               {Variant(-2147483647 - 1), Variant::ShortInt(-1), TVarOp::IntDivide, -2147483647 - 1},
               {Variant(-2147483647 - 1), Variant::Smallint(-1), TVarOp::Modulus, 0}};
  for (const auto& w : wraps) {
    Variant r = Op(w.A, w.B, w.Op);
    EXPECT_EQ(r.VType(), varInteger) << w.Wrapped;
    EXPECT_EQ(r.AsInteger(), w.Wrapped);
  }
  Variant big = Op(Variant::Int64(2147483647), 1, TVarOp::Add);
  EXPECT_EQ(big.VType(), varInt64);
  EXPECT_EQ(big.AsInt64(), 2147483648LL);
  Variant unsignedSum = Op(Variant::LongWord(4294967295u), 1, TVarOp::Add);
  EXPECT_EQ(unsignedSum.AsInt64(), 4294967296LL);
  Variant lowest(-2147483647 - 1);
  VarNegate(lowest);
  EXPECT_EQ(lowest.AsInteger(), -2147483647 - 1);
  Variant logic = Op(true, false, TVarOp::Or);
  EXPECT_EQ(logic.VType(), varBoolean);
  EXPECT_TRUE(logic.AsBoolean());
  EXPECT_EQ(Op(6, 3, TVarOp::And).AsInteger(), 2);
  EXPECT_EQ(Op(Variant::Currency(15000), 2, TVarOp::Multiply).AsCurrency(), 30000);
  Variant n(5);
  VarNot(n);
  EXPECT_EQ(n.AsInteger(), -6);
  Variant t("false");
  VarNot(t);
  EXPECT_TRUE(t.AsBoolean());
  Variant neg(3);
  VarNegate(neg);
  EXPECT_EQ(neg.AsInteger(), -3);
}

// `not` of a text that reads as a Boolean (case ignored, blanks and control characters around it aside) is the
// other Boolean; any other text goes the way of the numbers, and one that is no number fails.
TEST(Variant, NotOfATextThatReadsAsABooleanIsTheOtherBoolean) {
  const struct {
    const char* Text;
    bool Fails;
    uint16_t Kind;
    int32_t Value;  // a Boolean's as AsInteger gives it
  } cases[] = {
      {"True", false, varBoolean, 0},
      {"False", false, varBoolean, -1},
      {" true\t", false, varBoolean, 0},
      {"\nFALSE ", false, varBoolean, -1},
      {" 5 ", false, varInteger, -6},
      {"Truex", true, 0, 0},
      {"Tru", true, 0, 0},
      {"", true, 0, 0},
  };
  for (const auto& c : cases) {
    Variant v(c.Text);
    if (c.Fails) {
      EXPECT_THROW(VarNot(v), classlib::Exception) << "'" << c.Text << "'";
      continue;
    }
    VarNot(v);
    EXPECT_EQ(v.VType(), c.Kind) << "'" << c.Text << "'";
    EXPECT_EQ(v.AsInteger(), c.Value) << "'" << c.Text << "'";
  }
}

// The operands' kinds decide the result's, never its value: an operation on an Int64 gives an Int64 also where
// the value fits 32 bits (its next step must not wrap), a LongWord widens as Free Pascal's typed LongWord does,
// and texts, Booleans and Empty have no integer kind of their own.
TEST(Variant, AnInt64OrLongWordOperandDecidesTheResultKind) {
  const Variant i64 = Variant::Int64(2147483646), lw = Variant::LongWord(4294967295u);
  struct {
    Variant A, B;
    TVarOp Op;
    uint16_t Kind;
    int64_t Value;
  } const cases[] = {
      {i64, Variant(1), TVarOp::Add, varInt64, 2147483647},
      {Variant(1), i64, TVarOp::Add, varInt64, 2147483647},
      {Variant::Int64(-2147483647), Variant(1), TVarOp::Subtract, varInt64, -2147483647LL - 1},
      {Variant::Int64(2), Variant::Smallint(3), TVarOp::Multiply, varInt64, 6},
      {Variant::Int64(7), Variant(2), TVarOp::IntDivide, varInt64, 3},
      {Variant(-7), Variant::Int64(2), TVarOp::Modulus, varInt64, -1},
      {Variant::Int64(5), Variant(3), TVarOp::And, varInt64, 1},
      {Variant::Int64(5), Variant(3), TVarOp::Or, varInt64, 7},
      {Variant::Int64(5), Variant(3), TVarOp::Xor, varInt64, 6},
      {Variant::Int64(1), Variant(4), TVarOp::ShiftLeft, varInt64, 16},
      {Variant::Int64(-1), Variant(60), TVarOp::ShiftRight, varInt64, 15},
      {Variant(1), Variant::Int64(4), TVarOp::ShiftLeft, varInteger, 16},  // a shift's left side decides
      {Variant::Int64(3), Variant(true), TVarOp::Add, varInt64, 2},
      {Variant::Int64(3), Variant(), TVarOp::Add, varInt64, 3},
      {Variant::Int64(3), Variant("4"), TVarOp::Add, varInt64, 7},
      {Variant("3000000000"), Variant(2000000000), TVarOp::Subtract, varInteger, 1000000000},
      {Variant(true), Variant(1), TVarOp::Add, varInteger, 0},
      // typed LongWords under Free Pascal: 4294967300, -1, 4294967294, 4294967295, -4294967296, 4294967280,
      // 268435455
      {lw, Variant::LongWord(5), TVarOp::Add, varInt64, 4294967300LL},
      {Variant::LongWord(5), Variant(6), TVarOp::Subtract, varInt64, -1},
      {lw, Variant(-1), TVarOp::Add, varInt64, 4294967294LL},
      {lw, Variant(-1), TVarOp::And, varInt64, 4294967295LL},
      {lw, Variant(-1), TVarOp::Xor, varInt64, -4294967296LL},
      {lw, Variant(4), TVarOp::ShiftLeft, varLongWord, 4294967280LL},
      {lw, Variant(4), TVarOp::ShiftRight, varLongWord, 268435455},
  };
  for (const auto& c : cases) {
    const Variant r = Op(c.A, c.B, c.Op);
    EXPECT_EQ(r.VType(), c.Kind) << c.A.TypeName() << " " << static_cast<int>(c.Op) << " " << c.B.TypeName();
    EXPECT_EQ(r.AsInt64(), c.Value) << c.A.TypeName() << " " << static_cast<int>(c.Op) << " " << c.B.TypeName();
  }
  EXPECT_EQ(Op(Variant::Int64(3), 0.5, TVarOp::Add).VType(), varDouble);
  struct {
    Variant V;
    bool Negate;
    uint16_t Kind;
    int64_t Value;
  } const unary[] = {
      {Variant::Int64(-2147483647LL - 1), true, varInt64, 2147483648LL},
      {Variant::Int64(2147483648LL), true, varInt64, -2147483647LL - 1},
      {Variant::LongWord(5), true, varInt64, -5},
      {Variant::Int64(0), false, varInt64, -1},
      {Variant::LongWord(5), false, varLongWord, 4294967290LL},  // Free Pascal's not of a LongWord 5
      {Variant(5), false, varInteger, -6},
  };
  for (const auto& u : unary) {
    Variant v = u.V;
    if (u.Negate) VarNegate(v);
    else VarNot(v);
    EXPECT_EQ(v.VType(), u.Kind) << u.V.AsString() << (u.Negate ? " negated" : " not");
    EXPECT_EQ(v.AsInt64(), u.Value) << u.V.AsString() << (u.Negate ? " negated" : " not");
  }
}

// What Length answers: an Integer up to the largest one, beyond it (a text of 2 GiB or more) the length as an
// Int64, never a negative number.
TEST(Variant, LengthsBeyondTheLargestIntegerStayTrue) {
  struct {
    uint64_t N;
    uint16_t Kind;
  } const cases[] = {{0, varInteger}, {3, varInteger}, {2147483647, varInteger}, {2147483648u, varInt64},
                     {4294967295u, varInt64}, {4294967296u, varInt64}};
  for (const auto& c : cases) {
    const Variant v = LengthValue(c.N);
    EXPECT_EQ(v.VType(), c.Kind) << c.N;
    EXPECT_EQ(static_cast<uint64_t>(v.AsInt64()), c.N);
  }
}

TEST(Variant, ConversionsRoundHalfToEvenAndUseADot) {
  EXPECT_EQ(Variant(2.5).AsInteger(), 2);
  EXPECT_EQ(Variant(3.5).AsInteger(), 4);
  EXPECT_EQ(Variant(0.5).AsString(), "0.5");
  EXPECT_EQ(Variant(true).AsString(), "True");
  EXPECT_EQ(Variant::Currency(12345).AsString(), "1.2345");
  EXPECT_TRUE(Variant("TRUE").AsBoolean());
  EXPECT_FALSE(Variant("0").AsBoolean());
  EXPECT_THROW(Variant::Null().AsString(), EVariantError);
  EXPECT_THROW(Variant(1e20).AsInteger(), EVariantError);
  EXPECT_EQ(Variant::Date(36526.5).AsString(), "2000-01-01 12:00:00");
}

// The 32-bit conversions an ordinal parameter or an index makes: a value beyond the target's range is an
// overflow naming the value's kind and the target, never its low 32 bits.
TEST(Variant, ThirtyTwoBitConversionsRefuseWhatDoesNotFit) {
  const std::string integerOverflow = "Arithmetic overflow converting variant of type (Int64) into type (Integer)";
  const std::string longWordOverflow = "Arithmetic overflow converting variant of type (Int64) into type (LongWord)";
  struct {
    int64_t Value;
    const char* AsInteger;   // the Integer, or "" where it overflows
    const char* AsLongWord;  // the LongWord, or "" where it overflows
  } const cases[] = {
      {0, "0", "0"},
      {2147483647, "2147483647", "2147483647"},
      {2147483648, "", "2147483648"},
      {4294967295, "", "4294967295"},
      {4294967296, "", ""},
      {-1, "-1", "4294967295"},
      {-2147483648, "-2147483648", "2147483648"},
      {-2147483649, "", ""},
      {INT64_MAX, "", ""},
      {INT64_MIN, "", ""},
  };
  for (const auto& c : cases) {
    const Variant v = Variant::Int64(c.Value);
    auto outcome = [&](auto convert, const std::string& overflow) -> std::string {
      try {
        return std::to_string(convert());
      } catch (const EVariantError& e) {
        EXPECT_EQ(e.Message(), overflow) << c.Value;
        return "";
      }
    };
    EXPECT_EQ(outcome([&] { return v.AsInteger(); }, integerOverflow), c.AsInteger) << c.Value;
    EXPECT_EQ(outcome([&] { return v.AsLongWord(); }, longWordOverflow), c.AsLongWord) << c.Value;
  }
  // the other kinds name themselves; a LongWord wraps into an Integer, as it always did
  struct {
    Variant Value;
    const char* Message;
  } const others[] = {
      {Variant(3e9), "Arithmetic overflow converting variant of type (Double) into type (Integer)"},
      {Variant(1e30), "Arithmetic overflow converting variant of type (Double) into type (Integer)"},
      {Variant("4294967296"), "Arithmetic overflow converting variant of type (Int64) into type (Integer)"},
      {Variant::Null(), "Could not convert variant of type (Null) into type (Integer)"},
  };
  for (const auto& o : others) {
    try {
      o.Value.AsInteger();
      ADD_FAILURE() << o.Message;
    } catch (const EVariantError& e) {
      EXPECT_EQ(e.Message(), o.Message);
    }
  }
  EXPECT_EQ(Variant::LongWord(4294967295u).AsInteger(), -1);
  EXPECT_EQ(Variant(3e9).AsLongWord(), 3000000000u);
  EXPECT_EQ(Variant(-1).AsLongWord(), 4294967295u);
  EXPECT_THROW(Variant(5e9).AsLongWord(), EVariantError);
}

TEST(Variant, ComparisonRules) {
  EXPECT_LT(VarCompare("abc", "abd"), 0);
  EXPECT_GT(VarCompare(2, 1), 0);
  EXPECT_EQ(VarCompare("10", 10), 0);
  EXPECT_EQ(VarCompare(2.0, 2), 0);
  EXPECT_LT(VarCompare(Variant(), 0), 0);
  EXPECT_EQ(VarCompare(Variant(), Variant()), 0);
  EXPECT_TRUE(VarEquals(Variant::Null(), Variant::Null()));
  EXPECT_FALSE(VarEquals(Variant::Null(), 0));
  EXPECT_LT(VarCompare(true, false), 0);  // -1 < 0
  EXPECT_THROW(VarCompare("x", 1), EVariantError);
}

TEST(Variant, ArraysAreCopiedOnWrite) {
  Variant a = Variant::Array(TVarArray::Create({{1, 3}}));
  int32_t i = 2;
  *UniqueArray(a)->Element(&i, 1) = Variant(7);
  Variant b = a;
  *UniqueArray(b)->Element(&i, 1) = Variant(8);
  EXPECT_EQ(a.RawArray()->Element(&i, 1)->AsInteger(), 7);
  EXPECT_EQ(b.RawArray()->Element(&i, 1)->AsInteger(), 8);
  int32_t out = 4;
  EXPECT_EQ(a.RawArray()->Element(&out, 1), nullptr);
  EXPECT_THROW(TVarArray::Create({{0, 1 << 30}}), EVariantError);
  // no block is no array: the element forms take an array value's block without testing it
  EXPECT_EQ(Variant::Array(nullptr).VType(), varEmpty);
}

// Arrays of 2 MB and more take their storage apart from the others: the sizes around that line, a block that
// is no whole number of 2 MB, and two dimensions; every element starts Empty, texts in them are shared and
// released, and a copy on write leaves the original as it was.
TEST(Variant, LargeArraysStartEmptyAndAreCopiedOnWrite) {
  const std::vector<std::vector<TVarBound>> shapes = {
      {{0, 131071}}, {{0, 131072}}, {{-5, 300001}}, {{1, 1000}, {0, 300}}};
  for (const auto& bounds : shapes) {
    SCOPED_TRACE(bounds.size() == 1 ? bounds[0].Count : bounds[0].Count * bounds[1].Count);
    Variant a = Variant::Array(TVarArray::Create(bounds));
    std::vector<int32_t> first, last;
    for (const auto& b : bounds) {
      first.push_back(b.Low);
      last.push_back(b.Low + b.Count - 1);
    }
    const int n = static_cast<int>(bounds.size());
    EXPECT_EQ(a.RawArray()->Element(first.data(), n)->VType(), varEmpty);
    EXPECT_EQ(a.RawArray()->Element(last.data(), n)->VType(), varEmpty);
    *UniqueArray(a)->Element(first.data(), n) = Variant(11);
    *UniqueArray(a)->Element(last.data(), n) = Variant("the last one");
    Variant b = a;
    *UniqueArray(b)->Element(first.data(), n) = Variant(12);
    EXPECT_EQ(a.RawArray()->Element(first.data(), n)->AsInteger(), 11);
    EXPECT_EQ(b.RawArray()->Element(first.data(), n)->AsInteger(), 12);
    EXPECT_EQ(b.RawArray()->Element(last.data(), n)->AsString(), "the last one");
    a = Variant();
    EXPECT_EQ(b.RawArray()->Element(last.data(), n)->AsString(), "the last one");
    last.back() += 1;
    EXPECT_EQ(b.RawArray()->Element(last.data(), n), nullptr);
  }
}

TEST(Variant, ReferencesAreFollowedAndCopiesHoldValues) {
  Variant target(5);
  Variant ref = Variant::Ref(&target);
  EXPECT_EQ(ref.AsInteger(), 5);
  Variant copy;
  copy.Assign(ref);
  EXPECT_TRUE(copy.IsFastInt());
  target.SetInt(6);
  EXPECT_EQ(copy.AsInteger(), 5);
  EXPECT_EQ(ref.AsInteger(), 6);
}

TEST(Variant, SetIntReplacesEveryKindAndReleasesOnlyWhatItOwned) {
  // what a store of 7 finds in its target; a copy taken first must keep its value
  const std::vector<Variant> before = {Variant::Empty(), Variant::Null(), Variant(true), Variant(2.5),
                                       Variant(-3), Variant::Int64(1LL << 40), Variant("abc"),
                                       Variant::OleStr("wide"), Variant::Array(TVarArray::Create({{0, 2}}))};
  for (const Variant& start : before) {
    SCOPED_TRACE(start.TypeName());
    Variant target = start;
    const Variant copy = target;  // shares a text or an array with target
    target.SetInt(7);
    EXPECT_TRUE(target.IsFastInt());
    EXPECT_EQ(target.AsInteger(), 7);
    EXPECT_EQ(copy.VType(), start.VType());
    if (copy.IsText()) {
      EXPECT_EQ(copy.AsString(), start.AsString());
    }
    if (copy.IsArray()) {
      EXPECT_EQ(copy.RawArray(), start.RawArray());
    }
  }
  // a reference is replaced, not written through
  Variant referenced(5);
  Variant ref = Variant::Ref(&referenced);
  ref.SetInt(9);
  EXPECT_TRUE(ref.IsFastInt());
  EXPECT_EQ(ref.AsInteger(), 9);
  EXPECT_EQ(referenced.AsInteger(), 5);
}

TEST(Variant, Utf16Lengths) {
  EXPECT_EQ(Utf16Length("abc"), 3);
  EXPECT_EQ(Utf16Length("\xC3\xA9"), 1);
  EXPECT_EQ(Utf16Length("\xF0\x9F\x98\x80"), 2);
  EXPECT_EQ(Utf16Length("\xFF"), 1);
}

}  // namespace
