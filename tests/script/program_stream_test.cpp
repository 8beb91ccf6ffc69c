#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "script/comp_wrapper.h"
#include "script/program_stream.h"
#include "script/scripter.h"

using namespace script;

namespace {

std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

template <class F>
std::vector<uint8_t> Written(F write) {
  classlib::TMemoryStream ms;
  {
    TValueWriter w(ms);
    write(w);
  }
  return ms.Bytes();
}

std::unique_ptr<classlib::TMemoryStream> StreamOf(const std::vector<uint8_t>& bytes) {
  auto ms = std::make_unique<classlib::TMemoryStream>();
  if (!bytes.empty()) ms->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  ms->SetPosition(0);
  return ms;
}

struct IntCase {
  int64_t Value;
  const char* Bytes;
};

TEST(ValueFormat, IntegersTakeTheSmallestForm) {
  for (const IntCase& c : {IntCase{0, "02 00"}, IntCase{127, "02 7F"}, IntCase{-128, "02 80"}, IntCase{128, "03 80 00"},
                           IntCase{-129, "03 7F FF"}, IntCase{32767, "03 FF 7F"}, IntCase{-32768, "03 00 80"},
                           IntCase{32768, "04 00 80 00 00"}, IntCase{-32769, "04 FF 7F FF FF"},
                           IntCase{2147483647, "04 FF FF FF 7F"}, IntCase{-2147483648LL, "04 00 00 00 80"}}) {
    EXPECT_EQ(Written([&](TValueWriter& w) { w.WriteInteger(c.Value); }), Hex(c.Bytes)) << c.Value;
  }
}

struct ValueCase {
  Variant Value;
  const char* Bytes;
};

TEST(ValueFormat, ValuesByTheirType) {
  std::vector<ValueCase> cases{
      {Variant(), "0D"},
      {Variant::Null(), "00"},
      {Variant(true), "09"},
      {Variant(false), "08"},
      {Variant::Smallint(5), "02 05"},
      {Variant::Byte(200), "03 C8 00"},
      {Variant(1.0), "05 00 00 00 00 00 00 00 80 FF 3F"},
      {Variant(-2.5), "05 00 00 00 00 00 00 00 A0 00 C0"},
      {Variant(0.1), "05 00 D0 CC CC CC CC CC CC FB 3F"},
      {Variant::Single(1.0f), "0F 00 00 80 3F"},
      {Variant::Currency(15000), "10 98 3A 00 00 00 00 00 00"},
      {Variant::Date(2.0), "11 00 00 00 00 00 00 00 40"},
      {Variant::LongWord(2147483648u), "13 00 00 00 80 00 00 00 00"},
      {Variant::Int64(7), "02 07"},
      {Variant("ab"), "06 02 61 62"},
      {Variant("\xC3\xA9"), "14 02 00 00 00 C3 A9"},
      {Variant::OleStr("\xC3\xA9"), "12 01 00 00 00 E9 00"},
      {Variant::OleStr("a\xC3\xA9"), "14 03 00 00 00 61 C3 A9"},
      {Variant::OleStr("\xE6\x97\xA5\xE6\x9C\xAC"), "12 02 00 00 00 E5 65 2C 67"},
      {Variant::OleStr("ab"), "06 02 61 62"},
  };
  for (const ValueCase& c : cases)
    EXPECT_EQ(Written([&](TValueWriter& w) { w.WriteValue(c.Value); }), Hex(c.Bytes)) << c.Value.TypeName();
}

TEST(ValueFormat, TextLengthsAtTheTagBoundary) {
  std::vector<uint8_t> s255 = Written([](TValueWriter& w) { w.WriteString(std::string(255, 'a')); });
  ASSERT_EQ(s255.size(), 257u);
  EXPECT_EQ(s255[0], 0x06);
  EXPECT_EQ(s255[1], 0xFF);
  std::vector<uint8_t> s256 = Written([](TValueWriter& w) { w.WriteString(std::string(256, 'a')); });
  ASSERT_EQ(s256.size(), 261u);
  EXPECT_EQ(std::vector<uint8_t>(s256.begin(), s256.begin() + 5), Hex("0C 00 01 00 00"));
}

TEST(ValueFormat, ArraysCannotBeWritten) {
  Variant a = Variant::Array(TVarArray::Create({{0, 1}}));
  EXPECT_THROW(Written([&](TValueWriter& w) { w.WriteValue(a); }), classlib::EWriteError);
}

TEST(ValueFormat, ReadingBackKeepsTheIntegerKinds) {
  auto read = [](const char* hex) {
    auto ms = StreamOf(Hex(hex));
    TValueReader r(*ms);
    return r.ReadValue();
  };
  EXPECT_EQ(read("02 64").VType(), varInteger);  // 100 as int8 reads as a 32-bit Integer
  EXPECT_EQ(read("03 E8 03").VType(), varSmallint);
  EXPECT_EQ(read("03 E8 03").AsInteger(), 1000);
  Variant u = read("14 02 00 00 00 C3 A9");
  EXPECT_EQ(u.VType(), varString);
  EXPECT_EQ(u.AsString(), "\xC3\xA9");
  EXPECT_EQ(read("12 01 00 00 00 E9 00").VType(), varOleStr);
  EXPECT_EQ(read("0F 00 00 80 3F").VType(), varDouble);
  EXPECT_THROW(read("07"), classlib::EReadError);
  EXPECT_THROW(read("04 00 00"), classlib::EReadError);  // ends early
}

TEST(ValueFormat, ReaderLeavesTheStreamJustBehindItsPart) {
  auto ms = StreamOf(Hex("02 05 AA BB"));
  {
    TValueReader r(*ms);
    EXPECT_EQ(r.ReadInteger(), 5);
  }
  EXPECT_EQ(ms->Position(), 2);
}

TEST(Extended, RoundTripsEveryDouble) {
  const double cases[] = {0.0, -0.0, 1.0, -1.0, 0.1, 1e308, -1e-308, 5e-324, 2.2250738585072014e-308,
                          std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 3.1415926535897932385};
  for (double d : cases) {
    uint8_t e[10];
    DoubleToExtended(d, e);
    double back = ExtendedToDouble(e);
    EXPECT_EQ(std::memcmp(&back, &d, 8), 0) << d;
  }
  uint8_t nan[10];
  DoubleToExtended(std::nan(""), nan);
  EXPECT_TRUE(std::isnan(ExtendedToDouble(nan)));
}

TEST(Extended, WiderValuesRoundToTheNearestDouble) {
  // 1 + 2^-63: the bits below the double's 53 are dropped, half to even
  std::vector<uint8_t> e = Hex("01 00 00 00 00 00 00 80 FF 3F");
  EXPECT_EQ(ExtendedToDouble(e.data()), 1.0);
  // 1 + 2^-52 + 2^-53 rounds up to 1 + 2^-51
  std::vector<uint8_t> f = Hex("00 0C 00 00 00 00 00 80 FF 3F");
  EXPECT_EQ(ExtendedToDouble(f.data()), 1.0 + std::ldexp(1.0, -51));
  // an exponent beyond the double's range is infinite
  std::vector<uint8_t> big = Hex("00 00 00 00 00 00 00 80 FE 7F");
  EXPECT_TRUE(std::isinf(ExtendedToDouble(big.data())));
}

TEST(ValueFormat, TextListsSplitAtEachLineEnd) {
  struct Case {
    const char* Text;
    std::vector<std::string> Lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"\r\n\r\n", {"", ""}},
      {"\n\r", {"", ""}},
      {"a\r\n\n", {"a", ""}},
      {"a\n\r\nb", {"a", "", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitTextList(c.Text), c.Lines) << c.Text;
}

// ---------------------------------------------------------------- symbol tables

TEST(SymbolTables, VersionTwoHasNoMarkerAndStartsWithTheFrameSize) {
  // frame size 0, no label names, one identifier (the main block), no constants, labels or instructions
  auto ms = StreamOf(Hex("02 00  02 00 06 00  02 01 06 02 0D 0A 02 00 02 01 02 00 06 00  02 00 02 00 02 00"));
  TSymbolTables t;
  t.Read(*ms);
  EXPECT_EQ(t.Version, 2);
  EXPECT_EQ(t.FrameSize, 0);
  ASSERT_EQ(t.Idents.size(), 1u);
  EXPECT_EQ(t.Idents[0].Name, "");
  EXPECT_EQ(t.Idents[0].Kind, 1);
  EXPECT_EQ(ms->Position(), ms->Size());
  // saved again it is version 3
  classlib::TMemoryStream out;
  t.Write(out);
  EXPECT_EQ(std::vector<uint8_t>(out.Bytes().begin(), out.Bytes().begin() + 6), Hex("02 FF 02 03 02 00"));
}

TEST(SymbolTables, VersionThreeReadsAnyVersionAfterTheMarker) {
  auto ms = StreamOf(Hex("02 FF 02 07 02 04  02 00 06 00  02 00 06 00  02 00 02 00 02 00"));
  TSymbolTables t;
  t.Read(*ms);
  EXPECT_EQ(t.Version, 7);
  EXPECT_EQ(t.FrameSize, 4);
}

TEST(SymbolTables, RoundTripByValue) {
  TSymbolTables t;
  t.FrameSize = 3;
  t.LabelIdents = {{"L1", 0, 0, {}, {}}};
  t.Idents = {{"", 0, 1, {}, {}}, {"F", 3, 2, {"A", "B"}, {0, 1}}, {"F.RESULT", -3, 0, {}, {}}, {"G", 0x200000, 0, {}, {}}};
  t.Constants = {Variant(100), Variant(1000), Variant("x"), Variant(2.5), Variant(true), Variant()};
  t.Labels = {{true, true, 1}, {false, false, 0}};
  t.Instructions = {{50, 1, 0, 0, 0}, {31, 1, -1, 2, 3}};
  classlib::TMemoryStream ms;
  t.Write(ms);
  ms.SetPosition(0);
  TSymbolTables back;
  back.Read(ms);
  EXPECT_EQ(back.Idents, t.Idents);
  EXPECT_EQ(back.LabelIdents, t.LabelIdents);
  EXPECT_EQ(back.Labels, t.Labels);
  EXPECT_EQ(back.Instructions, t.Instructions);
  ASSERT_EQ(back.Constants.size(), t.Constants.size());
  for (size_t i = 0; i < t.Constants.size(); ++i) EXPECT_TRUE(VarCompare(back.Constants[i], t.Constants[i]) == 0) << i;
  EXPECT_EQ(back.Constants[1].VType(), varSmallint);
}

// ---------------------------------------------------------------- the container

// The smallest program: jump to the main block, its entry and end, the initialization block's entry and end.
TCompiledProgram MinimalProgram() {
  TCompiledProgram p;
  p.Tables.FrameSize = 0;
  p.Tables.Idents = {{"", 0, 1, {}, {}}};
  p.Tables.Labels = {{true, true, 1}, {false, false, 0}};
  p.Tables.Instructions = {{opJump, 1, 0, 0, 0}, {opEnter, 1, -1, 0, 0}, {opHalt, 0, 0, 0, 0}, {opEnter, 0, 0, 0, 0},
                           {opHalt, 0, 0, 0, 0}};
  p.Image.Instructions = p.Tables.Instructions;
  p.Image.GlobalCount = 0;
  p.Image.InitStart = 3;
  p.ImageBytes = p.Image.ToBytes();
  return p;
}

// A runner whose "compiling" yields the minimal program (or a given one); it saves and loads like the
// DelphiScript runner.
class TTestRunner : public TScriptRunner {
  QL_DECLARE_CLASS(TTestRunner)
 public:
  using TScriptRunner::TScriptRunner;
  bool Compile(const classlib::TStrings&, const std::string&) override {
    Program = NextProgram ? *NextProgram : MinimalProgram();
    return true;
  }
  void GetVariableNames(classlib::TStrings& names) override { names.Clear(); }
  void SaveToStream(classlib::TStream& s) override { Program.SaveToStream(s); }
  void LoadFromStream(classlib::TStream& s) override { Program.LoadFromStream(s); }
  TCompiledProgram Program;
  static inline const TCompiledProgram* NextProgram = nullptr;
};
QL_DEFINE_CLASS(TTestRunner, TScriptRunner)

void RegisterTestRunner() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterScriptRunner(TTestRunner::StaticClass(), "tst", "TestLang",
                       [](TDCScripter* s, const std::string& unit) { return new TTestRunner(s, unit); });
}

std::vector<uint8_t> Saved(TDCScripter& s) {
  classlib::TMemoryStream ms;
  s.SaveCompiledToStream(ms);
  return ms.Bytes();
}

TEST(Container, MinimalProgramBytesAsWorkedOut) {
  RegisterTestRunner();
  TDCScripter s;
  s.SetLanguage("testlang");
  s.SetScriptText("begin end.");
  std::vector<uint8_t> expected = Hex(
      "44 4F 7A 69 33 2E 31 31"                          // DOzi3.11
      "06 00"                                            // no used units
      "02 FF 02 03 02 00"                                // marker, version 3, main frame size 0
      "02 00 06 00"                                      // no label names
      "02 01 06 02 0D 0A 02 00 02 01 02 00 06 00"        // the main block: "", address 0, procedure, no parameters
      "02 00"                                            // no constants
      "02 02 09 09 02 01 08 08 02 00"                    // two labels
      "02 05"                                            // five instructions, tagged, opcode first
      "02 32 02 01 02 00 02 00 02 00"
      "02 1F 02 01 02 FF 02 00 02 00"
      "02 36 02 00 02 00 02 00 02 00"
      "02 1F 02 00 02 00 02 00 02 00"
      "02 36 02 00 02 00 02 00 02 00"
      "6E 00 00 00"                                      // image length 110
      "02 00 02 00 02 05"                                // no constants, no names, five instructions
      "01 00 00 00 00 00 00 00 32 00 00 00 00 00 00 00 00 00 00 00"  // raw: A, B, opcode, line, char
      "01 00 00 00 FF FF FF FF 1F 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 00 00 36 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 00 00 1F 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 00 00 36 00 00 00 00 00 00 00 00 00 00 00"
      "02 00 02 03");                                    // no globals, initialization at 3
  EXPECT_EQ(Saved(s), expected);
}

TEST(Container, LoadThenSaveGivesTheSameBytes) {
  RegisterTestRunner();
  TCompiledProgram rich = MinimalProgram();
  rich.Tables.Constants = {Variant(100), Variant(std::string(300, 'z')), Variant("\xC3\xA9"), Variant(0.5)};
  rich.Image.Constants = rich.Tables.Constants;
  rich.Image.Names = {"Writeln", "Caption"};
  rich.ImageBytes = rich.Image.ToBytes();
  TTestRunner::NextProgram = &rich;
  TDCScripter first;
  first.SetLanguage("TestLang");
  first.SetScriptText("uses A, B;");
  std::vector<uint8_t> bytes = Saved(first);
  TTestRunner::NextProgram = nullptr;

  TDCScripter second;
  second.SetLanguage("TestLang");
  auto ms = StreamOf(bytes);
  second.LoadCompiledFromStream(*ms);
  ASSERT_NE(second.GetRunner(), nullptr);
  EXPECT_EQ(second.UsedUnits().Count(), 2);
  EXPECT_EQ(Saved(second), bytes);
}

TEST(Container, WrongMagicIsRefusedAndLeavesTheScripterAsItWas) {
  RegisterTestRunner();
  TDCScripter s;
  s.SetLanguage("TestLang");
  std::vector<uint8_t> bytes = {'D', 'O', 'z', 'i', '3', '.', '1', '0', 0x06, 0x00};
  auto ms = StreamOf(bytes);
  try {
    s.LoadCompiledFromStream(*ms);
    FAIL();
  } catch (const classlib::Exception& e) {
    EXPECT_EQ(e.Message(), "Invalid stream format");
  }
  EXPECT_EQ(s.GetRunner(), nullptr);
  EXPECT_EQ(ms->Position(), 8);  // nothing after the magic was read
}

TEST(Container, SaveWithoutLanguageFailsBeforeWriting) {
  TDCScripter s;
  classlib::TMemoryStream ms;
  EXPECT_THROW(s.SaveCompiledToStream(ms), classlib::Exception);
  EXPECT_EQ(ms.Size(), 0);
}

// ---------------------------------------------------------------- checks of a loaded program

struct BadCase {
  const char* What;
  std::function<void(TCompiledProgram&)> Spoil;
};

TEST(ProgramChecks, BrokenProgramsAreRefusedBeforeTheyRun) {
  std::vector<BadCase> cases{
      {"local slot beyond the frame", [](TCompiledProgram& p) { p.Image.Instructions[2] = {opIncrement, 2, 0, 0, 0}; }},
      {"global slot beyond the globals", [](TCompiledProgram& p) { p.Image.Instructions[2] = {opIncrement, kGlobalBase, 0, 0, 0}; }},
      {"by-reference slot without parameter", [](TCompiledProgram& p) { p.Image.Instructions[2] = {opIncrement, kByRefBase + 1, 0, 0, 0}; }},
      {"jump out of the program", [](TCompiledProgram& p) { p.Image.Instructions[0].A = 99; }},
      {"jump out of its routine", [](TCompiledProgram& p) { p.Image.Instructions[2] = {opJumpDirect, 4, 0, 0, 0}; }},
      {"call of no entry", [](TCompiledProgram& p) { p.Image.Instructions[2] = {opCall, 2, 0, 0, 0}; }},
      {"constant index", [](TCompiledProgram& p) { p.Image.Instructions[2] = {opLoadConst, 0, 0, 0, 0}; }},
      {"name index", [](TCompiledProgram& p) { p.Image.Instructions[2] = {opCallByNameNoArgs, 0, 3, 0, 0}; }},
      {"identifier index", [](TCompiledProgram& p) { p.Image.Instructions[1].B = 5; }},
      {"reference kept in a global", [](TCompiledProgram& p) {
         p.Image.GlobalCount = 1;
         p.Image.Instructions[2] = {opMakeRef, kGlobalBase, 0, 0, 0};
       }},
      {"operand records past the end", [](TCompiledProgram& p) { p.Image.Instructions[4] = {opCallByName, 0, 5, 0, 0}; }},
      {"initialization start", [](TCompiledProgram& p) { p.Image.InitStart = 9; }},
      {"routine address not an entry", [](TCompiledProgram& p) { p.Tables.Idents.push_back({"F", 2, 1, {}, {}}); }},
      {"parameter modes", [](TCompiledProgram& p) { p.Tables.Idents[0] = {"", 0, 1, {"A"}, {7}}; }},
  };
  for (const BadCase& c : cases) {
    TCompiledProgram p = MinimalProgram();
    c.Spoil(p);
    p.ImageBytes = p.Image.ToBytes();
    classlib::TMemoryStream ms;
    p.SaveToStream(ms);
    ms.SetPosition(0);
    TCompiledProgram back;
    try {
      back.LoadFromStream(ms);
      ADD_FAILURE() << c.What;
    } catch (const classlib::EReadError& e) {
      EXPECT_EQ(e.Message(), "Invalid stream format") << c.What;
    }
  }
}

TEST(ProgramChecks, SoundProgramsPassAndUnknownOpcodesWaitForExecution) {
  TCompiledProgram p = MinimalProgram();
  p.Image.Instructions[2] = {opOut, 0, 0, 0, 0};  // refused when it runs, not when it loads
  p.Image.Names = {"raw text"};
  p.Image.Instructions.insert(p.Image.Instructions.begin() + 3, {77, 0, 0, 0, 0});
  p.Image.InitStart = 4;
  p.Tables.Idents[0].Address = 0;
  p.ImageBytes = p.Image.ToBytes();
  classlib::TMemoryStream ms;
  p.SaveToStream(ms);
  ms.SetPosition(0);
  TCompiledProgram back;
  EXPECT_NO_THROW(back.LoadFromStream(ms));
}

TEST(ProgramChecks, TruncatedAndDamagedStreamsAreRefused) {
  TCompiledProgram p = MinimalProgram();
  classlib::TMemoryStream ms;
  p.SaveToStream(ms);
  std::vector<uint8_t> bytes = ms.Bytes();
  for (size_t cut : {size_t{0}, size_t{5}, bytes.size() / 2, bytes.size() - 1}) {
    auto part = StreamOf(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
    TCompiledProgram back;
    EXPECT_THROW(back.LoadFromStream(*part), classlib::EReadError) << cut;
  }
}

}  // namespace
