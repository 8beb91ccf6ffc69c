/*
 * Tests the binary form of compiled scripts from the smallest part up: tagged values, the symbol
 * tables made of them, the container around a program, and then what loading refuses and what
 * loaded programs do. Hex, Written and StreamOf turn readable hex into bytes and streams.
 * MinimalProgram and CallingProgram build sound programs by hand, and the refusal tests spoil a
 * copy, serialize its image anew and expect the load to fail. Two pieces of state outlast a single
 * scripter: TTestRunner::NextProgram, which the next compile picks up, and the stop request that
 * TWatchdog raises and clears.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/stop_request.h"
#include "script/bin_prog.h"
#include "script/comp_wrapper.h"
#include "script/delphi_runner.h"
#include "script/program_stream.h"
#include "script/scripter.h"

using namespace script;

namespace {

// Reads two digits at a time and skips spaces between pairs only, so "02 7F" and "027F" both give
// {0x02, 0x7F}. A space inside a pair would shift the grouping. Text that is not hex makes
// std::stoi throw.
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
  // The stream is declared outside the inner scope so that it outlives the writer. Its bytes are
  // taken only after the writer's destructor has run, so output held back until then is counted
  // too.
  classlib::TMemoryStream ms;
  {
    TValueWriter w(ms);
    write(w);
  }
  return ms.Bytes();
}

std::unique_ptr<classlib::TMemoryStream> StreamOf(const std::vector<uint8_t>& bytes) {
  auto ms = std::make_unique<classlib::TMemoryStream>();
  // An empty vector's data() may be null, so nothing is written for it. The position then goes
  // back to 0 because writing leaves it at the end, where a reader would find nothing.
  if (!bytes.empty()) ms->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  ms->SetPosition(0);
  return ms;
}

struct IntCase {
  int64_t Value;
  const char* Bytes;
};

TEST(ValueFormat, IntegersTakeTheSmallestForm) {
  // The values sit on both sides of each width limit. 127 still fits a signed byte (tag 02), while
  // 128 needs the 16-bit tag 03 with its low byte first, 80 00. In the same way -129 is 0xFF7F and
  // is written 7F FF.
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
  // Floats are stored as 80-bit extended, low byte first: -2.5 is -1.25 * 2^1, so the mantissa
  // starts with A0 and sign and exponent are C000. Byte 200 exceeds a signed byte and takes 16
  // bits. Wide text that is not plain ASCII takes the shorter coding, UTF-16 on a tie: one
  // accented letter is 2 bytes either way (tag 12), with an "a" before it UTF-8 wins by 3 bytes to
  // 4 (tag 14), and the two ideographs take 4 bytes instead of 6 (tag 12).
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
      {Variant::Int64(7), "13 07 00 00 00 00 00 00 00"},  // an Int64 stays one: its steps do not wrap
      {Variant::LongWord(7), "13 07 00 00 00 00 00 00 00"},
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
  // Tag 06 has a one-byte length, so 255 is its limit: 1 + 1 + 255 = 257 bytes. One character more
  // needs tag 0C with a four-byte length: 1 + 4 + 256 = 261 bytes.
  std::vector<uint8_t> s255 = Written([](TValueWriter& w) { w.WriteString(std::string(255, 'a')); });
  ASSERT_EQ(s255.size(), 257u);
  EXPECT_EQ(s255[0], 0x06);
  EXPECT_EQ(s255[1], 0xFF);
  std::vector<uint8_t> s256 = Written([](TValueWriter& w) { w.WriteString(std::string(256, 'a')); });
  ASSERT_EQ(s256.size(), 261u);
  EXPECT_EQ(std::vector<uint8_t>(s256.begin(), s256.begin() + 5), Hex("0C 00 01 00 00"));
}

TEST(ValueFormat, ArraysCannotBeWritten) {
  // Made outside EXPECT_THROW, so that only the write can satisfy the check and not a failure to
  // create the array.
  Variant a = Variant::Array(TVarArray::Create({{0, 1}}));
  EXPECT_THROW(Written([&](TValueWriter& w) { w.WriteValue(a); }), classlib::EWriteError);
}

TEST(ValueFormat, ReadingBackKeepsTheIntegerKinds) {
  // Each call decodes one value from a stream of its own. The trip is not exact by type: the width
  // of the stored integer decides the kind that comes back, and a Single returns as a Double.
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
  // Tag 04 announces four bytes and only two follow.
  EXPECT_THROW(read("04 00 00"), classlib::EReadError);  // ends early
}

TEST(ValueFormat, ReaderLeavesTheStreamJustBehindItsPart) {
  auto ms = StreamOf(Hex("02 05 AA BB"));
  {
    // The position is checked after the reader is gone, since a reader that fetched ahead has to
    // give back AA BB by then. The 2 bytes used are the tag and the value. Parts that follow one
    // another in a stream depend on this.
    TValueReader r(*ms);
    EXPECT_EQ(r.ReadInteger(), 5);
  }
  EXPECT_EQ(ms->Position(), 2);
}

TEST(Extended, RoundTripsEveryDouble) {
  // Besides ordinary numbers these are both zeros, the subnormals -1e-308 and 5e-324 (the smallest
  // there is), the smallest normal double, the largest double and both infinities. Subnormals need
  // care because the wider format can hold them in normalized form.
  const double cases[] = {0.0, -0.0, 1.0, -1.0, 0.1, 1e308, -1e-308, 5e-324, 2.2250738585072014e-308,
                          std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 3.1415926535897932385};
  for (double d : cases) {
    uint8_t e[10];
    DoubleToExtended(d, e);
    double back = ExtendedToDouble(e);
    // Compared as bytes, because == would accept 0.0 for -0.0 and so miss a lost sign.
    EXPECT_EQ(std::memcmp(&back, &d, 8), 0) << d;
  }
  // NaN is tested apart from the others: it has to stay a NaN, but its exact bits are not
  // demanded.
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
  // The mantissa is 0x8000000000000C00. A double keeps bits 63 to 11, so the 0x400 left over is
  // exactly half a step. The last kept bit (0x800) is odd, and the tie therefore goes up to the
  // even neighbour, 0x1000, which is 2^-51.
  EXPECT_EQ(ExtendedToDouble(f.data()), 1.0 + std::ldexp(1.0, -51));
  // an exponent beyond the double's range is infinite
  std::vector<uint8_t> big = Hex("00 00 00 00 00 00 00 80 FE 7F");
  // The exponent field 0x7FFE less the bias 0x3FFF is 16383, far past the double's 1023, though it
  // is still a finite number in the extended format.
  EXPECT_TRUE(std::isinf(ExtendedToDouble(big.data())));
}

TEST(ValueFormat, TextListsSplitAtEachLineEnd) {
  struct Case {
    const char* Text;
    std::vector<std::string> Lines;
  };
  // CR LF counts as one line end but LF CR as two. A line end closes a line and does not open
  // another, so "a\r\n" gives one line while "a\r\n\n" gives a second, empty one.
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
  // The first integer tells the layouts apart: here it is 0 and is taken as the frame size,
  // whereas -1 (02 FF) is the marker that a version number follows.
  EXPECT_EQ(t.Version, 2);
  EXPECT_EQ(t.FrameSize, 0);
  ASSERT_EQ(t.Idents.size(), 1u);
  EXPECT_EQ(t.Idents[0].Name, "");
  EXPECT_EQ(t.Idents[0].Kind, 1);
  // Ending exactly at the end shows that no field was skipped or read twice, which the values
  // above could hide.
  EXPECT_EQ(ms->Position(), ms->Size());
  // saved again it is version 3
  classlib::TMemoryStream out;
  t.Write(out);
  // These are three tagged integers: the marker -1, version 3 and frame size 0.
  EXPECT_EQ(std::vector<uint8_t>(out.Bytes().begin(), out.Bytes().begin() + 6), Hex("02 FF 02 03 02 00"));
}

TEST(SymbolTables, VersionThreeReadsAnyVersionAfterTheMarker) {
  auto ms = StreamOf(Hex("02 FF 02 07 02 04  02 00 06 00  02 00 06 00  02 00 02 00 02 00"));
  TSymbolTables t;
  t.Read(*ms);
  // The number is kept as read, not limited to 3, and the rest is parsed in the version 3 layout:
  // frame size 4, then five empty lists.
  EXPECT_EQ(t.Version, 7);
  EXPECT_EQ(t.FrameSize, 4);
}

TEST(SymbolTables, RoundTripByValue) {
  TSymbolTables t;
  t.FrameSize = 3;
  t.LabelIdents = {{"L1", 0, 0, {}, {}}};
  // The addresses need different integer widths: -3 fits one byte and 0x200000 takes four. F also
  // has parallel lists of parameter names and modes, which have to come back in step.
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
  // VarCompare looks at the value only. The kind did change: 1000 was an Integer and returns as a
  // Smallint, because it was stored in 16 bits.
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
  // The instructions are held twice, in the tables and in the image, and ImageBytes is a third,
  // serialized form. None follows the others by itself, so whoever changes Image has to call
  // ToBytes again before saving.
  p.Image.Instructions = p.Tables.Instructions;
  p.Image.GlobalCount = 0;
  // Index of the second opEnter, the entry of the initialization block.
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
  // Ignores the source text and cannot fail, so tests decide through NextProgram what "compiling"
  // yields.
  bool Compile(const classlib::TStrings&, const std::string&) override {
    Program = NextProgram ? *NextProgram : MinimalProgram();
    return true;
  }
  void GetVariableNames(classlib::TStrings& names) override { names.Clear(); }
  void SaveToStream(classlib::TStream& s) override { Program.SaveToStream(s); }
  void LoadFromStream(classlib::TStream& s) override { Program.LoadFromStream(s); }
  TCompiledProgram Program;
  // Borrowed, not owned: the program has to live until the compile has copied it. Being static it
  // applies to runners of every scripter, so a test that sets it puts it back to null.
  static inline const TCompiledProgram* NextProgram = nullptr;
};
QL_DEFINE_CLASS(TTestRunner, TScriptRunner)

void RegisterTestRunner() {
  // The registration goes to a list outside the test, and several tests call this. The flag makes
  // the second and later calls do nothing.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterScriptRunner(TTestRunner::StaticClass(), "tst", "TestLang",
                       [](TDCScripter* s, const std::string& unit) { return new TTestRunner(s, unit); });
}

std::vector<uint8_t> Saved(TDCScripter& s) {
  classlib::TMemoryStream ms;
  // No explicit compile comes before this in the tests: for a scripter that has only source text,
  // saving compiles it first. A scripter that loaded a program saves that one.
  s.SaveCompiledToStream(ms);
  return ms.Bytes();
}

TEST(Container, MinimalProgramBytesAsWorkedOut) {
  RegisterTestRunner();
  TDCScripter s;
  // Differs in case from the registered "TestLang", so the lookup has to ignore case for this to
  // find the runner.
  s.SetLanguage("testlang");
  s.SetScriptText("begin end.");
  // The instructions appear in both forms: tagged fields with the opcode first in the tables, and
  // raw 20-byte records with A and B first in the image. The image length is 3 counts of 2 bytes,
  // 5 * 20 bytes of records and 2 closing integers of 2 bytes: 6 + 100 + 4 = 110.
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
  // The 300-character text takes the four-byte length and the accented one the UTF-8 tag, so both
  // long text forms go through the container.
  rich.Tables.Constants = {Variant(100), Variant(std::string(300, 'z')), Variant("\xC3\xA9"), Variant(0.5)};
  rich.Image.Constants = rich.Tables.Constants;
  rich.Image.Names = {"Writeln", "Caption"};
  rich.ImageBytes = rich.Image.ToBytes();
  TTestRunner::NextProgram = &rich;
  TDCScripter first;
  first.SetLanguage("TestLang");
  first.SetScriptText("uses A, B;");
  std::vector<uint8_t> bytes = Saved(first);
  // The compile happened inside Saved, so the pointer could not be cleared sooner. With it null, a
  // stray compile by the second scripter would yield the minimal program and the byte comparison
  // would fail.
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
  // The magic is checked before a runner is made, so a refused stream leaves no half-loaded
  // program behind.
  EXPECT_EQ(s.GetRunner(), nullptr);
  EXPECT_EQ(ms->Position(), 8);  // nothing after the magic was read
}

TEST(Container, SaveWithoutLanguageFailsBeforeWriting) {
  TDCScripter s;
  classlib::TMemoryStream ms;
  EXPECT_THROW(s.SaveCompiledToStream(ms), classlib::Exception);
  // The language has to be checked before the magic goes out, or a failed save would leave the
  // start of a file behind.
  EXPECT_EQ(ms.Size(), 0);
}

// ---------------------------------------------------------------- checks of a loaded program

struct BadCase {
  const char* What;
  // Changes the program in place. It does not touch ImageBytes, which the calling loop makes anew
  // afterwards.
  std::function<void(TCompiledProgram&)> Spoil;
};

// The spoiled program, saved, does not load back.
void ExpectRefusedAtLoad(const TCompiledProgram& p, const char* what) {
  classlib::TMemoryStream ms;
  // Stands outside the try block: saving does not judge the program, and a failure here should not
  // pass for a refusal. An exception of another class than EReadError also gets through and fails
  // the test.
  p.SaveToStream(ms);
  ms.SetPosition(0);
  TCompiledProgram back;
  try {
    back.LoadFromStream(ms);
    ADD_FAILURE() << what << " was loaded";
  } catch (const classlib::EReadError& e) {
    EXPECT_EQ(e.Message(), "Invalid stream format") << what;
  }
}

TEST(ProgramChecks, BrokenProgramsAreRefusedBeforeTheyRun) {
  // Many indexes here are valid numbers that are wrong for their place. With no globals even
  // kGlobalBase itself is out of range, jump target 4 exists but belongs to the initialization
  // block, call target 2 is no opEnter, and the call by name at 4 is the last instruction, so its
  // operand records would lie behind the end.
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
         // The global is made to exist first, so that the refusal is about keeping a reference
         // there and not about the slot number.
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
    // Without this the sound image would be saved. The instruction list in the tables stays
    // unspoiled here, so faults in instructions have to be found in the image.
    p.ImageBytes = p.Image.ToBytes();
    ExpectRefusedAtLoad(p, c.What);
  }
}

TEST(ProgramChecks, SoundProgramsPassAndUnknownOpcodesWaitForExecution) {
  TCompiledProgram p = MinimalProgram();
  p.Image.Instructions[2] = {opOut, 0, 0, 0, 0};  // refused when it runs, not when it loads
  p.Image.Names = {"raw text"};
  p.Image.Instructions.insert(p.Image.Instructions.begin() + 3, {77, 0, 0, 0, 0});
  // The insertion moved the initialization entry from 3 to 4. Left at 3, this would point at
  // opcode 77, which is no entry, and the load would fail for that reason.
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
  // The cuts give nothing at all, an end inside the tables, one halfway, and a stream short of its
  // last byte, where the tag of the initialization start has lost its value.
  for (size_t cut : {size_t{0}, size_t{5}, bytes.size() / 2, bytes.size() - 1}) {
    auto part = StreamOf(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
    TCompiledProgram back;
    EXPECT_THROW(back.LoadFromStream(*part), classlib::EReadError) << cut;
  }
}

// ---------------------------------------------------------------- loaded programs that run

// A program as dsrun saves it: the container around a DelphiScript runner's program.
std::vector<uint8_t> Container(const TCompiledProgram& p) {
  classlib::TMemoryStream ms;
  // Eight bytes without the terminating zero. The empty text after it is the list of used units,
  // in the same layout that the container test above spells out.
  ms.WriteBuffer("DOzi3.11", 8);
  const uint8_t noUnits[] = {0x06, 0x00};
  ms.WriteBuffer(noUnits, 2);
  p.SaveToStream(ms);
  return ms.Bytes();
}

// A saved program loaded into a DelphiScript scripter; errors end a run (OnError leaves them unhandled).
struct TLoaded {
  TDCScripter Scripter;
  std::vector<std::string> Errors;
  explicit TLoaded(const std::vector<uint8_t>& bytes) {
    Scripter.SetLanguage("DelphiScript");
    // The handler keeps this, so a TLoaded has to stay where it was built; the byte-flip test
    // holds it through a unique_ptr. A refused load throws out of the constructor and leaves no
    // object.
    Scripter.OnError = [this](TDCScripter*, const TExcepInfo& info, int32_t, int32_t, bool& handled) {
      Errors.push_back(info.Description);
      handled = false;
    };
    auto ms = StreamOf(bytes);
    Scripter.LoadCompiledFromStream(*ms);
  }
  // An empty name runs the main program. Arguments go in the reverse of their declared order, and
  // a by-reference one is passed as a Variant::Ref to a variable that has to outlive the call.
  Variant Call(const std::string& name, std::vector<Variant> args = {}) {
    Variant r;
    Scripter.CallFunctionEx(name, static_cast<int32_t>(args.size()), r, args.data());
    return r;
  }
  Variant Global(int32_t n) {
    auto* runner = dynamic_cast<TDelphiRunner*>(Scripter.GetRunner());
    // Globals are numbered from kGlobalBase in the order of their slots and keep their values
    // after the run. A slot that does not exist gives an empty Variant. Call this only on a loaded
    // DelphiScript program.
    Variant* v = runner->Program()->VariableSlot(kGlobalBase + n);
    return v ? *v : Variant();
  }
};

// A spoiler that puts one instruction in place of another.
std::function<void(TCompiledProgram&)> Put(size_t at, TInstrRecord r) {
  // Captures by value, because the returned function is called after Put's parameters are gone.
  return [=](TCompiledProgram& p) { p.Image.Instructions[at] = r; };
}

// main: G0 := F(5, G1) with function F(A; var B) = A + 2, which also adds its result to B; G1 starts as 100.
TCompiledProgram CallingProgram() {
  const int32_t g0 = kGlobalBase, g1 = kGlobalBase + 1;
  TCompiledProgram p;
  // A call pushes the result place, then the arguments in declared order, and the routine finds
  // them below its frame: B at -1, A at -2 and the result at -3. B holds a reference, so it is
  // reached through kByRefBase + 1 instead of -1. Without a result place, -3 would be something of
  // the caller's.
  p.Tables.Idents = {{"", 0, 1, {}, {}},
                     {"F", 10, 2, {"A", "B"}, {0, 1}},
                     {"F.RESULT", -3, 0, {}, {}},
                     {"G0", g0, 0, {}, {}},
                     {"G1", g1, 0, {}, {}}};
  // Traced: initialization sets G1 to 100, and main sets G0 to 5 and pushes the result place, 5
  // and a reference to G1. F computes 2 + 5 = 7, adds it to B (100 + 7 = 107) and stores 7 as its
  // result. The return drops the arguments and leaves the result, which one pop and a move bring
  // into G0.
  p.Image.Instructions = {
      {opJump, 1, 0, 0, 0},                                    // 0
      {opEnter, 1, -1, 1, 0},                                  // 1 main
      {opLoadInt, g0, 5, 2, 0},                                // 2
      {opPushEmpty, 0, 0, 3, 0},                               // 3 F's result place
      {opPushValue, g0, 0, 3, 0},                              // 4 A
      {opPushRef, g1, 0, 3, 0},                                // 5 var B
      {opCall, 10, 0, 3, 0},                                   // 6
      {opPopValue, 0, 0, 3, 0},                                // 7
      {opMove, g0, 0, 3, 0},                                   // 8
      {opHalt, 0, 0, 4, 0},                                    // 9
      {opEnter, 1, 1, 5, 0},                                   // 10 F
      {opLoadInt, 0, 2, 6, 0},                                 // 11 t := 2
      {opAdd, 0, -2, 6, 0},                                    // 12 t := t + A
      {opAddTo, kByRefBase + 1, 0, 7, 0},                      // 13 B := B + t
      {opMove, -3, 0, 8, 0},                                   // 14 Result := t
      {opReturn, 0, 0, 9, 0},                                  // 15
      {opEnter, 0, 0, 10, 0},                                  // 16 initialization
      {opLoadInt, g1, 100, 10, 0},                             // 17
      {opHalt, 0, 0, 10, 0}};                                  // 18
  p.Image.GlobalCount = 2;
  p.Image.InitStart = 16;
  p.Tables.Instructions = p.Image.Instructions;
  p.Tables.Labels = {{true, true, 1}, {false, false, 0}};
  p.ImageBytes = p.Image.ToBytes();
  return p;
}

TEST(LoadedPrograms, ASoundProgramRunsAsWritten) {
  TLoaded run(Container(CallingProgram()));
  run.Call("");
  EXPECT_TRUE(run.Errors.empty());
  EXPECT_EQ(run.Global(0).AsInteger(), 7);
  EXPECT_EQ(run.Global(1).AsInteger(), 107);
  // F called directly gives 40 + 2 = 42 and adds that to b, 0 + 42. The program's own globals take
  // no part in it.
  Variant b = Variant(0);
  EXPECT_EQ(run.Call("F", {Variant::Ref(&b), Variant(40)}).AsInteger(), 42);  // arguments come last first
  EXPECT_EQ(b.AsInteger(), 42);
}

// Each of these ran and crashed, or ran and gave wrong results, before the loader refused it: every field
// the machine trusts, spoiled in a way the earlier checks let through.
TEST(LoadedPrograms, SpoiledProgramsThatWouldRunWronglyAreRefused) {
  const int32_t g1 = kGlobalBase + 1;
  // The stack cases follow from the call's layout. A nop at 5 leaves the result place and A, two
  // values where F needs three; a pop at 8 comes after 7 has already taken the only value; a nop
  // at 15 lets F run on into the entry at 16.
  const BadCase cases[] = {
      // running from inside F without a frame read below the value stack
      {"initialization start inside a routine", [](TCompiledProgram& p) { p.Image.InitStart = 11; }},
      {"initialization start at the main block", [](TCompiledProgram& p) { p.Image.InitStart = 1; }},
      {"initialization start at a routine", [](TCompiledProgram& p) { p.Image.InitStart = 10; }},
      {"main block jump to a routine", [](TCompiledProgram& p) { p.Image.Instructions[0].A = 10; }},
      {"routine address at another routine", [](TCompiledProgram& p) { p.Tables.Idents[1].Address = 1; }},
      {"call without its arguments", Put(5, {opNop, 0, 0, 0, 0})},
      {"function call without a result place", Put(3, {opNop, 0, 0, 0, 0})},
      {"pop of nothing pushed", Put(8, {opPopValue, 1, 0, 0, 0})},
      {"reference popped into a global",
       [=](TCompiledProgram& p) {
         // Together these push a reference to main's local 0 and pop it into G1, where it would
         // outlive the frame it points into.
         p.Image.Instructions[7] = {opPushRef, 0, 0, 0, 0};
         p.Image.Instructions[8] = {opPopValue, g1, 0, 0, 0};
       }},
      {"by-reference parameter reached as a value", [](TCompiledProgram& p) { p.Image.Instructions[13].A = -1; }},
      {"result of a procedure",
       [](TCompiledProgram& p) {
         // With kind 1 F has no result, so the result place and its pop are taken out to keep the
         // call balanced. What stays wrong is F's store to -3, which now lies below its two
         // arguments.
         p.Tables.Idents[1].Kind = 1;
         p.Image.Instructions[3] = {opNop, 0, 0, 0, 0};
         p.Image.Instructions[7] = {opNop, 0, 0, 0, 0};
       }},
      {"return with a value left pushed", Put(14, {opPushValue, 0, 0, 0, 0})},
      {"routine running into the next one", Put(15, {opNop, 0, 0, 0, 0})},
  };
  for (const BadCase& c : cases) {
    TCompiledProgram p = CallingProgram();
    c.Spoil(p);
    // Keeps both instruction lists alike, so that a refusal comes from the spoiled field and not
    // from a difference between them.
    p.Tables.Instructions = p.Image.Instructions;
    p.ImageBytes = p.Image.ToBytes();
    try {
      TLoaded run(Container(p));
      ADD_FAILURE() << c.What << " was loaded";
    } catch (const classlib::Exception& e) {
      EXPECT_EQ(e.Message(), "Invalid stream format") << c.What;
    }
  }
}

TEST(LoadedPrograms, SkipsAndTryBlocksLandOnInstructionsWithTheStackAsAtTheirStart) {
  // Instruction 3 has pushed the result place, so anything put at 4 starts with one value on the
  // stack: a jump to 9 brings it to a place otherwise reached with none. The conditional jump at 2
  // reaches 4 with nothing pushed, while the path through 3 arrives with one value. The skip at 14
  // passes 15 and lands on the next block's entry.
  const BadCase cases[] = {
      // a skip passes one record: over an instruction with operand records it would land on an operand
      {"skip over operand records",
       [](TCompiledProgram& p) {
         // Both records are needed: the skip at 11 passes 12 and would land on 13, which opBetween
         // at 12 claims as an operand.
         p.Image.Instructions[11] = {opSkipIfGTImm, 0, 1, 0, 0};
         p.Image.Instructions[12] = {opBetween, 0, 0, 0, 0};
       }},
      {"skip past the routine's end", Put(14, {opSkipIfGTImm, 0, 1, 0, 0})},
      {"try block opened with a value pushed",
       Put(4, {opTry, 9, 1, 0, 0})},
      {"jump with a value pushed", Put(4, {opJump, 9, 0, 0, 0})},
      {"paths meeting with different stacks",
       Put(2, {opJumpIfFalse, 0, 4, 0, 0})},
  };
  for (const BadCase& c : cases) {
    TCompiledProgram p = CallingProgram();
    c.Spoil(p);
    p.Tables.Instructions = p.Image.Instructions;
    p.ImageBytes = p.Image.ToBytes();
    ExpectRefusedAtLoad(p, c.What);
  }
}

// Stops a run that takes longer than a moment: a flipped byte may well make an endless loop.
class TWatchdog {
 public:
  TWatchdog() : FThread([this] { Watch(); }) {}
  ~TWatchdog() {
    // Set before the join, or the thread would never leave its loop. The stop request is cleared
    // only after the join, when the thread can raise no new one that would end a later test's run.
    FDone = true;
    FThread.join();
    platform::ClearStopRequest();
  }
  void Begin() {
    // A stop meant for the run before may still be pending and would end the next one at once, so
    // it is cleared before the clock starts.
    platform::ClearStopRequest();
    FStarted = Now();
  }
  // Zero means that no run is being timed.
  void End() { FStarted = 0; }

 private:
  static int64_t Now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }
  void Watch() {
    while (!FDone) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      // Read once into a local: if End stored 0 between the test and the subtraction, the elapsed
      // time would come out huge and a finished run would be stopped.
      const int64_t started = FStarted;
      // The 20 milliseconds are converted to the clock's own ticks, the unit Now returns. The
      // request is repeated at each wake-up until End is called.
      if (started && Now() - started > std::chrono::steady_clock::duration(std::chrono::milliseconds(20)).count())
        platform::RequestStop();
    }
  }
  std::atomic<bool> FDone{false};
  std::atomic<int64_t> FStarted{0};
  // Declared last because members are initialized in this order: the thread reads FDone and
  // FStarted as soon as it starts.
  std::thread FThread;
};

// A saved program with routines, parameters of both kinds, a function result, loops, a case, arrays, texts
// and try blocks; every single byte of it set to a few other values gives a program that is refused or runs
// (maybe wrongly: a flip may well give another valid program), and never one that crashes.
TEST(LoadedPrograms, EveryByteFlipIsRefusedOrRuns) {
  TDCScripter compiler;
  compiler.SetLanguage("DelphiScript");
  // Traced: Fill makes A[3] = 9, so Sum gives 45 and raises T from 1 to 46. Case 45 appends S[2],
  // making 'abb'. T - 46 is then 0, the division fails and the except part sets G to -1, from
  // where the loop counts up to 3. The handled error never reaches OnError.
  compiler.SetScriptText(
      "var G, T: Integer; A: array[1..4] of Integer; S;\n"
      "function Sum(X: Integer; var Y): Integer;\n"
      "var I;\n"
      "begin\n"
      "  Result := 0;\n"
      "  for I := 1 to X do Result := Result + I;\n"
      "  Y := Y + Result;\n"
      "end;\n"
      "procedure Fill;\n"
      "var I;\n"
      "begin\n"
      "  for I := 1 to 4 do A[I] := I * I;\n"
      "end;\n"
      "begin\n"
      "  T := 1; S := 'ab';\n"
      "  Fill;\n"
      "  G := Sum(A[3], T);\n"
      "  case G of 1: S := S + 'x'; 45: S := S + S[2]; else S := ''; end;\n"
      "  try G := G div (T - 46); except G := -1; end;\n"
      "  try while G < 3 do G := G + 1; finally T := 0; end;\n"
      "end.\n");
  classlib::TMemoryStream saved;
  compiler.SaveCompiledToStream(saved);
  const std::vector<uint8_t> bytes = saved.Bytes();
  {
    TLoaded run(bytes);
    run.Call("");
    EXPECT_TRUE(run.Errors.empty());
    EXPECT_EQ(run.Global(0).AsInteger(), 3);  // G
    // The slots follow the declarations G, T, A, S, and the whole array takes one of them, so S is
    // number 3.
    EXPECT_EQ(run.Global(3).AsString(), "abb");  // S
  }
  TWatchdog watchdog;
  int loaded = 0;
  // Starts behind the eight bytes of the magic, since a change there is refused before the program
  // is looked at.
  for (size_t at = 8; at < bytes.size(); ++at) {
    // the last bytes (the initialization start) take every value
    const bool every = at + 4 >= bytes.size();
    // The lowest bit makes a near miss, the highest a large jump or a changed sign, 0x13 is the
    // tag of an eight-byte integer, which shifts all that follows, and 0xFF is -1 as a signed
    // byte.
    const std::array<uint8_t, 4> some{uint8_t(bytes[at] ^ 0x01), uint8_t(bytes[at] ^ 0x80), 0x13, 0xFF};
    for (int v = 0; v < (every ? 256 : 4); ++v) {
      const uint8_t value = every ? uint8_t(v) : some[static_cast<size_t>(v)];
      // The same value would only give the sound program again.
      if (value == bytes[at]) continue;
      std::vector<uint8_t> flipped = bytes;
      flipped[at] = value;
      // Held outside the try block, so that a refused load, which ends this round, is kept apart
      // from an error during the run, which is an accepted outcome.
      std::unique_ptr<TLoaded> run;
      try {
        run = std::make_unique<TLoaded>(flipped);
      } catch (const classlib::Exception&) {
        continue;
      }
      ++loaded;
      // Started after the load, so that only the run counts against the time limit.
      watchdog.Begin();
      try {
        run->Call("");
      } catch (const classlib::Exception&) {
      }
      watchdog.End();
    }
  }
  // Were every changed stream refused, the loop would pass without having run anything.
  EXPECT_GT(loaded, 0);
}

}  // namespace
