// The script corpus: each script runs through dsrun twice, freshly compiled and saved then loaded, and
// must print what its .out file says (and, with an .exit file, exit with that code and message). dsrun runs in
// a folder of the test's own, where scripts may write their files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "dsrun_support.h"
#include "tests/script/address_space.h"

namespace fs = std::filesystem;

namespace {

using dsrun_support::Bounded;
using dsrun_support::Dsrun;
using dsrun_support::ReadFile;
using dsrun_support::TRun;

class Corpus : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("quill_corpus_" + std::to_string(::getpid()) + "_" + fs::path(GetParam()).filename().string());
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }
  // where the script lies, and where its expected output lies
  virtual fs::path ScriptDir() const { return fs::path(QUILL_TEST_DATA) / "scripts"; }
  virtual fs::path ExpectDir() const { return fs::path(QUILL_TEST_DATA) / "scripts"; }
  void Check(const TRun& r, const std::string& how) {
    fs::path base = ExpectDir() / GetParam();
    EXPECT_EQ(r.Out, ReadFile(base.string() + ".out")) << how;
    fs::path exitFile = base.string() + ".exit";
    if (fs::exists(exitFile)) {
      std::string expected = ReadFile(exitFile);
      size_t nl = expected.find('\n');
      EXPECT_EQ(r.Exit, std::stoi(expected.substr(0, nl))) << how;
      EXPECT_EQ(r.Err, expected.substr(nl + 1)) << how;
    } else {
      EXPECT_EQ(r.Exit, 0) << how << ": " << r.Err;
    }
  }
  fs::path Dir;

  void RunFreshAndSavedThenLoaded() {
    // the script runs by its bare name from the test's folder, so that messages naming it can be expected
    std::string script = fs::path(GetParam()).filename().string() + ".pas";
    fs::copy_file(ScriptDir() / (GetParam() + ".pas"), Dir / script);
    Check(Dsrun(script, Dir), "fresh");
    TRun save = Dsrun("--syntax --save saved.tsc " + script, Dir);
    if (save.Exit == 2) return;  // a script that does not compile has nothing to save
    ASSERT_EQ(save.Exit, 0) << save.Err;
    // the script named beside the program is where its messages' lines are
    Check(Dsrun("--load saved.tsc " + script, Dir), "loaded");
  }
};

TEST_P(Corpus, FreshAndSavedThenLoaded) { RunFreshAndSavedThenLoaded(); }

// The programs the engine is timed with against Lua print the answers worked out for them in scripts/bench.
class BenchCorpus : public Corpus {
 protected:
  fs::path ScriptDir() const override { return fs::path(QUILL_BENCH_SCRIPTS); }
  fs::path ExpectDir() const override { return fs::path(QUILL_TEST_DATA) / "scripts" / "bench"; }
};

TEST_P(BenchCorpus, FreshAndSavedThenLoaded) { RunFreshAndSavedThenLoaded(); }

// The scripts of a folder, and those of its sub-folder when one is named (as "sub/name").
std::vector<std::string> Scripts(const fs::path& dir, const std::string& sub = "") {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".pas") names.push_back(e.path().stem().string());
  if (!sub.empty())
    for (const auto& e : fs::directory_iterator(dir / sub))
      if (e.path().extension() == ".pas") names.push_back(sub + "/" + e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string TestName(const ::testing::TestParamInfo<std::string>& i) {
  std::string name = i.param;
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

// what scripts see of the libraries is in a folder of its own
INSTANTIATE_TEST_SUITE_P(Scripts, Corpus, ::testing::ValuesIn(Scripts(fs::path(QUILL_TEST_DATA) / "scripts", "bindings")),
                         TestName);
INSTANTIATE_TEST_SUITE_P(Bench, BenchCorpus, ::testing::ValuesIn(Scripts(fs::path(QUILL_BENCH_SCRIPTS))), TestName);

// The program's forms rewritten for the kinds they meet against the same forms kept general
// (QUILL_SCRIPT_FORMS=general) and, with plain, against one general form per instruction without the
// translation's rules (QUILL_SCRIPT_FORMS=plain): it prints the same, says the same on stderr and ends with the
// same code every way.
void ExpectFormsAgree(const fs::path& script, const fs::path& dir, bool plain) {
  // a program that never ends fails the test instead of hanging it
  const TRun fast = Dsrun("'" + script.string() + "'", dir, Bounded(20));
  EXPECT_FALSE(fast.Out.empty()) << script << ": " << fast.Err;
  for (const char* mode : {"general", "plain"}) {
    if (!plain && mode == std::string("plain")) continue;
    const TRun other = Dsrun("'" + script.string() + "'", dir, Bounded(20, std::string("QUILL_SCRIPT_FORMS=") + mode));
    EXPECT_EQ(fast.Out, other.Out) << script << " " << mode;
    EXPECT_EQ(fast.Err, other.Err) << script << " " << mode;
    EXPECT_EQ(fast.Exit, other.Exit) << script << " " << mode;
  }
}

class BenchFormsAgree : public ::testing::TestWithParam<std::string> {};

TEST_P(BenchFormsAgree, FastGeneralAndPlainFormsPrintTheSame) {
  const fs::path dir = fs::temp_directory_path() / ("quill_forms_" + std::to_string(::getpid()) + "_" + fs::path(GetParam()).filename().string());
  fs::create_directories(dir);
  ExpectFormsAgree(fs::path(QUILL_BENCH_DIR) / (GetParam() + ".pas"), dir, true);
  fs::remove_all(dir);
}

// both sets of programs timed against Lua
std::vector<std::string> BenchPrograms() {
  std::vector<std::string> names;
  for (const std::string& name : Scripts(fs::path(QUILL_BENCH_DIR) / "scripts")) names.push_back("scripts/" + name);
  for (const std::string& name : Scripts(fs::path(QUILL_BENCH_DIR) / "ordinary")) names.push_back("ordinary/" + name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Bench, BenchFormsAgree, ::testing::ValuesIn(BenchPrograms()), TestName);

// A generated program: untyped globals taking values of every kind in turn (integers and Int64s at the 32-bit
// edges, reals, texts, Booleans and integers used as conditions), a routine with locals, loops whose bodies raise and
// catch errors (wrong kinds, division by zero, raise) on some rounds. Every value ends printed. With elements,
// arrays of one and two dimensions (one whose bounds lie at the lowest integers) are read and written at
// indexes that are a value plus or minus a number, in a routine without try blocks and in the loop, and writes
// of them read a list's items by its default property (code that runs between the write's indexes and the
// write; texts that are no numbers and indexes past the list raise).
class TProgramMaker {
 public:
  explicit TProgramMaker(uint32_t seed, bool elements = false) : R(seed), Elements(elements) {}
  std::string Make() {
    std::ostringstream o;
    o << "var V0, V1, V2, V3, I, J, N: Integer;\n"
         "function Mix(A, B);\nvar L1, L2;\nbegin\n  L1 := A;\n  L2 := B;\n"
      << "  Result := " << Expr(2, {"L1", "L2", "A"}) << ";\n"
      << "  if " << Cond({"L1", "L2", "B"}) << " then Result := " << Expr(1, {"L1", "L2"}) << ";\nend;\n";
    if (Elements) {
      o << "var E: array[-9..20] of Integer;\n    F: array[-9..9, -9..9] of Integer;\n    L;\n"
           "    H: array[-2147483648..-2147483640] of Integer;\n"
           "procedure Elems(A, B);\nvar L1, L2, L3;\nbegin\n  L1 := A;\n  L2 := B;\n  L3 := 2147483640 + I;\n";
      for (int k = Pick(3) + 1; k > 0; --k) o << ElementStatement("  ", {"A", "B", "L1", "L2", "I", "J"});
      o << "end;\n";
    }
    o << "begin\n  N := 2147483600;\n";
    if (Elements) o << "  L := TStringList.Create;\n  L.Add('1');\n  L.Add('-2');\n  L.Add('x');\n  L.Add('2147483647');\n";
    for (const char* v : kVars) o << "  " << v << " := " << Value() << ";\n";
    o << "  for I := 1 to 12 do\n  begin\n    try\n";
    for (int k = Pick(4) + 4; k > 0; --k) o << Statement("      ");
    o << "    except\n      Writeln('caught ', I);\n    end;\n  end;\n"
      << "  Writeln(V0, '|', V1, '|', V2, '|', V3, '|', N);\n";
    if (Elements)
      o << "  for I := -9 to 20 do Writeln('E ', I, ' ', E[I]);\n"
           "  for I := -1 to 1 do\n    for J := -9 to 9 do Writeln('F ', I, ' ', J, ' ', F[I, J]);\n"
           "  for I := -2147483648 to -2147483640 do Writeln('H ', I, ' ', H[I]);\n";
    o << "end.\n";
    return o.str();
  }

 private:
  static constexpr const char* kVars[] = {"V0", "V1", "V2", "V3"};
  int Pick(int n) { return static_cast<int>(R() % static_cast<uint32_t>(n)); }
  template <size_t M>
  const char* OneOf(const char* const (&a)[M]) { return a[Pick(M)]; }
  std::string Var() { return kVars[Pick(4)]; }
  // a value of any kind, for an assignment
  std::string Value() {
    static const char* const kConsts[] = {"0", "1", "-1", "7", "2147483647", "(-2147483647 - 1)", "65536",
                                          "2.5", "-0.5", "'a'", "'bc'", "''", "True", "False", "I", "N",
                                          "StrToInt64('2147483647')", "StrToInt64('-2147483649')"};
    return OneOf(kConsts);
  }
  // an operand: the compiler refuses operators on constants of the wrong kinds, so the kinds come in through
  // the untyped variables
  std::string Atom(const std::vector<std::string>& more) {
    if (!more.empty() && Pick(3) == 0) return more[static_cast<size_t>(Pick(static_cast<int>(more.size())))];
    return Pick(6) ? Var() : Pick(2) ? "1" : "7";
  }
  std::string Expr(int depth, const std::vector<std::string>& more = {}) {
    static const char* const kOps[] = {"+", "-", "*", "div", "mod", "and", "or", "xor",
                                       "=", "<>", "<", ">", "<=", ">=", "+", "-"};
    const int k = depth > 0 ? Pick(6) : 0;
    if (k <= 1) return Atom(more);
    if (k == 2) return "not " + Atom(more);
    return "(" + Expr(depth - 1, more) + " " + OneOf(kOps) + " " + Expr(depth - 1, more) + ")";
  }
  // a condition: a comparison, a chain of `or` and `and` over comparisons, or a value of any kind
  std::string Cond(const std::vector<std::string>& more = {}) {
    static const char* const kCmps[] = {"=", "<>", "<", ">", "<=", ">="};
    switch (Pick(4)) {
      case 0: return Expr(1, more);
      case 1: return "(" + Atom(more) + " " + OneOf(kCmps) + " " + Atom(more) + ")";
      case 2:
        return "(" + Atom(more) + " = " + Atom(more) + ") or (" + Atom(more) + " " + OneOf(kCmps) + " " +
               Atom(more) + ") or not (" + Atom(more) + " " + OneOf(kCmps) + " " + Atom(more) + ")";
      default: return "((" + Atom(more) + " or " + Atom(more) + ") and not (" + Atom(more) + " and " + Atom(more) + "))";
    }
  }
  // an index: a value, or a value plus or minus a number (within what a two-index form keeps, past it, one
  // that wraps)
  std::string Index(const std::vector<std::string>& on) {
    static const char* const kBy[] = {"", " + 1", " - 1", " + 7", " - 8", " + 8", " - 9", " + 2147483647"};
    return on[static_cast<size_t>(Pick(static_cast<int>(on.size())))] + OneOf(kBy);
  }
  std::string Bare(const std::vector<std::string>& on) { return on[static_cast<size_t>(Pick(static_cast<int>(on.size())))]; }
  // on: the values an index may take (the first two mostly small integers); L3 (in Elems) lies just below the
  // highest integer
  std::string ElementStatement(const std::string& in, const std::vector<std::string>& on) {
    const std::string v = kVars[Pick(4)];
    const std::string h = on[0] == "A" ? std::string("L3") + OneOf({" + 1", " + 7", " + 8", ""}) : Index(on);
    switch (Pick(9)) {
      case 0: return in + "E[" + Index(on) + "] := " + Expr(1, on) + ";\n";
      case 1: return in + v + " := E[" + Index(on) + "];\n";
      case 2: return in + "F[" + Index(on) + ", " + Index(on) + "] := " + Expr(1, on) + ";\n";
      case 3: return in + v + " := F[" + Index(on) + ", " + Index(on) + "] + " + Atom(on) + ";\n";
      case 4: return in + "H[" + h + "] := " + Expr(1, on) + ";\n";
      case 5: return in + v + " := H[" + h + "];\n";
      // the write's indexes plain variables: the copies the write takes cross the reads
      case 6: return in + "E[" + Bare(on) + "] := L[" + Index(on) + "] + E[" + Index(on) + "];\n";
      case 7:
        return in + "F[" + Bare(on) + ", " + Bare(on) + "] := F[" + Index(on) + ", " + Index(on) + "] - L[" +
               Index(on) + "];\n";
      default:
        return in + "for J := -1 to 2 do\n" + in + "begin\n" + in + "  E[J + 1] := E[J - 1] + E[J + 7];\n" + in +
               "  F[J - 1, J + 1] := F[J, J - 1] - F[J + 7, J - 8];\n" + in + "end;\n";
    }
  }
  std::string Statement(const std::string& in) {
    if (Elements)
      switch (Pick(4)) {
        case 0:  // errors in Elems end only Elems
          return in + "try\n" + in + "  Elems(" + Expr(1) + ", " + Expr(1) + ");\n" + in + "except\n" + in +
                 "  Writeln('elements ', I);\n" + in + "end;\n";
        case 1: return ElementStatement(in, {"I", "J", "V0", "V1", "V2", "V3", "N"});
        default: break;
      }
    switch (Pick(10)) {
      case 7: return in + Var() + " := " + Value() + ";\n";
      case 0: return in + "if " + Cond() + " then " + Var() + " := " + Expr(1) + " else " + Var() + " := " + Expr(1) + ";\n";
      case 1: return in + "Writeln('w ', " + Expr(2) + ");\n";
      case 2: return in + Var() + " := Mix(" + Expr(1) + ", " + Expr(1) + ");\n";
      case 3:
        return in + "J := 0;\n" + in + "while (J < 3) and (" + Cond() + ") do\n" + in + "begin\n" + in + "  " + Var() +
               " := " + Expr(2) + ";\n" + in + "  J := J + 1;\n" + in + "end;\n";
      case 4:
        return in + "case I mod 4 of 0: " + Var() + " := " + Expr(1) + "; 1, 2: " + Var() + " := " + Expr(1) +
               "; else " + Var() + " := " + Expr(1) + "; end;\n";
      case 5: return in + "N := N + " + OneOf({"1", "7", "I", "1000000"}) + ";\n";  // 32-bit wrap
      case 6: return in + "if I mod 5 = " + std::to_string(Pick(5)) + " then raise('r');\n";
      default: return in + Var() + " := " + Expr(2) + ";\n";
    }
  }
  std::mt19937 R;
  bool Elements;
};

// Six generated programs of a group, each run every way.
void ExpectGeneratedAgree(int group, bool elements) {
  const std::string tag = (elements ? "e" : "") + std::to_string(group);
  const fs::path dir = fs::temp_directory_path() / ("quill_gen_" + std::to_string(::getpid()) + "_" + tag);
  fs::create_directories(dir);
  for (int k = 0; k < 6; ++k) {
    const uint32_t seed = static_cast<uint32_t>(group * 6 + k);
    const fs::path script = dir / ("gen" + std::to_string(seed) + ".pas");
    const std::string program = TProgramMaker(seed, elements).Make();
    std::ofstream(script) << program;
    SCOPED_TRACE(program);
    ExpectFormsAgree(script, dir, true);
  }
  fs::remove_all(dir);
}

class GeneratedFormsAgree : public ::testing::TestWithParam<int> {};

TEST_P(GeneratedFormsAgree, FastGeneralAndPlainFormsPrintTheSame) { ExpectGeneratedAgree(GetParam(), false); }

INSTANTIATE_TEST_SUITE_P(Programs, GeneratedFormsAgree, ::testing::Range(0, 6));

class GeneratedElementFormsAgree : public ::testing::TestWithParam<int> {};

TEST_P(GeneratedElementFormsAgree, FastGeneralAndPlainFormsPrintTheSame) { ExpectGeneratedAgree(GetParam(), true); }

INSTANTIATE_TEST_SUITE_P(Programs, GeneratedElementFormsAgree, ::testing::Range(0, 6));

TEST(Dsrun, UsageAndMissingFiles) {
  fs::path dir = fs::temp_directory_path() / ("quill_dsrun_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  EXPECT_EQ(Dsrun("", dir).Exit, 64);
  TRun missing = Dsrun((dir / "nothere.pas").string(), dir);
  EXPECT_EQ(missing.Exit, 2);
  EXPECT_NE(missing.Err.find("nothere.pas"), std::string::npos) << missing.Err;
  std::ofstream(dir / "bad.tsc") << "DOzi3.10 garbage";
  TRun bad = Dsrun("--load " + (dir / "bad.tsc").string(), dir);
  EXPECT_EQ(bad.Exit, 2);
  EXPECT_EQ(bad.Err, (dir / "bad.tsc").string() + ": Invalid stream format\n");
  fs::remove_all(dir);
}

TEST(Dsrun, SyntaxCheckListsEveryErrorOneALine) {
  fs::path dir = fs::temp_directory_path() / ("quill_dsrun_syntax_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "bad.pas") << "procedure A;\n"
                                    "begin\n"
                                    "  X := ;\n"
                                    "end;\n"
                                    "procedure B;\n"
                                    "begin\n"
                                    "  Inc V;\n"
                                    "end;\n"
                                    "procedure C;\n"  // checking goes on here after B
                                    "begin\n"
                                    "end;\n"
                                    "begin\n"
                                    "  Writeln('not run');\n"
                                    "  goto 10;\n"
                                    "end.\n";
  TRun bad = Dsrun("--syntax bad.pas", dir);
  EXPECT_EQ(bad.Exit, 2);
  EXPECT_EQ(bad.Out, "");
  EXPECT_EQ(bad.Err,
            "bad.pas:3:9: Expression expected but ; found\n"
            "bad.pas:7:8: ( expected\n"
            "bad.pas:14:10: Label name expected\n");
  // the main block is checked after a last routine with an error
  std::ofstream(dir / "main.pas") << "procedure A;\nbegin\n  X := ;\nend;\n\nbegin\n  Y := ;\nend.\n";
  TRun main = Dsrun("--syntax main.pas", dir);
  EXPECT_EQ(main.Exit, 2);
  EXPECT_EQ(main.Err, "main.pas:3:9: Expression expected but ; found\nmain.pas:7:9: Expression expected but ; found\n");
  // within a routine and within the main block only the first error is found: the check goes on at the next
  // routine, and the main block is the last
  std::ofstream(dir / "two.pas") << "procedure A;\nbegin\n  X := ;\n  Y := ;\nend;\nbegin\n  Z := ;\n  W := ;\nend.\n";
  TRun two = Dsrun("--syntax two.pas", dir);
  EXPECT_EQ(two.Exit, 2);
  EXPECT_EQ(two.Err, "two.pas:3:9: Expression expected but ; found\ntwo.pas:7:9: Expression expected but ; found\n");
  // a clean main block does not make the check pass
  std::ofstream(dir / "decl.pas") << "const K: Integer = 1;\nbegin\n  Writeln('not run');\nend.\n";
  TRun decl = Dsrun("--syntax --save decl.tsc decl.pas", dir);
  EXPECT_EQ(decl.Exit, 2);
  EXPECT_EQ(decl.Err, "decl.pas:1:9: Typed constants aren't supported\n");
  EXPECT_FALSE(fs::exists(dir / "decl.tsc"));
  std::ofstream(dir / "good.pas") << "begin\n  Writeln('not run');\nend.\n";
  TRun good = Dsrun("--syntax good.pas", dir);
  EXPECT_EQ(good.Exit, 0) << good.Err;
  EXPECT_EQ(good.Out, "");
  EXPECT_EQ(good.Err, "");
  fs::remove_all(dir);
}

// An error whose line lies in an include file names that file, nested includes too, however the error arises
// (compiler, tokenizer, a routine of the include at run time, the syntax check); the main script's own errors
// name the script. The place is the line and the character after the token the compiler stood on.
TEST(Dsrun, AnErrorInAnIncludeFileNamesThatFile) {
  fs::path dir = fs::temp_directory_path() / ("quill_dsrun_include_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "bad.pas") << "X := 1;\nX := X + ;\n";
  std::ofstream(dir / "outer.pas") << "X := 1;\n{$I inner}\n";
  std::ofstream(dir / "inner.pas") << "X := ;\n";
  std::ofstream(dir / "gone.pas") << "X := 1;\n{$I nothere}\n";
  std::ofstream(dir / "lib.pas") << "function Half(N);\nbegin\n  Result := 10 div N;\nend;\n";
  std::ofstream(dir / "included.pas") << "var X;\nbegin\n  {$I bad.pas}\nend.\n";
  std::ofstream(dir / "nested.pas") << "var X;\nbegin\n  {$I outer.pas}\nend.\n";
  std::ofstream(dir / "missing.pas") << "var X;\nbegin\n{$I gone}\nend.\n";
  std::ofstream(dir / "runtime.pas") << "var X;\n{$I lib}\nbegin\n  X := 0;\n  Writeln(Half(2));\n  Writeln(Half(X));\nend.\n";
  std::ofstream(dir / "own.pas") << "var X;\n{$I lib}\nbegin\n  X := ;\nend.\n";
  std::ofstream(dir / "ownrun.pas") << "var X;\n{$I lib}\nbegin\n  X := 0;\n  X := Half(2) div X;\nend.\n";
  const struct {
    std::string Args;
    int Exit;
    std::string Out, Err;
  } cases[] = {
      // `;` is the 10th character of bad.pas's line 2
      {"included.pas", 2, "", "bad.pas:2:11: Expression expected but ; found\n"},
      {"--syntax included.pas", 2, "", "bad.pas:2:11: Expression expected but ; found\n"},
      {"nested.pas", 2, "", "inner.pas:1:7: Expression expected but ; found\n"},
      // the directive that names the missing file is gone.pas's
      {"missing.pas", 2, "", "gone.pas:2:1: File nothere not found\n"},
      {"--syntax missing.pas", 2, "", "gone.pas:2:1: File nothere not found\n"},
      // a division of the include's routine, called from the script
      {"runtime.pas", 1, "5\n", "lib.pas:3:22: Division by zero\n"},
      {"own.pas", 2, "", "own.pas:4:9: Expression expected but ; found\n"},
      {"ownrun.pas", 1, "", "ownrun.pas:5:22: Division by zero\n"},
      {(dir / "included.pas").string(), 2, "", (dir / "bad.pas").string() + ":2:11: Expression expected but ; found\n"},
  };
  for (const auto& c : cases) {
    const TRun r = Dsrun(c.Args, dir);
    EXPECT_EQ(r.Exit, c.Exit) << c.Args;
    EXPECT_EQ(r.Out, c.Out) << c.Args;
    EXPECT_EQ(r.Err, c.Err) << c.Args;
  }
  fs::remove_all(dir);
}

// Running out of memory, whatever runs out (a text that grows, StringOfChar, SetLength, the copy an element
// write makes of a shared array), is the one error "EOutOfMemory: Out of memory", which a try block catches as
// any other; an array variable too large to make is the array's own error. The address space is bounded (256 MB
// of it the value stack reserves), so each fails at once.
TEST(Dsrun, RunningOutOfMemoryIsOneError) {
  if (kAddressSanitized) GTEST_SKIP() << "the address space of a sanitized run cannot be limited";
  fs::path dir = fs::temp_directory_path() / ("quill_dsrun_memory_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const struct {
    const char* Name;
    std::string Text;
    int Exit;
    std::string Out, Err;
  } cases[] = {
      {"grow", "var S;\nbegin\n  S := 'x';\n  while True do S := S + S;\nend.\n", 1, "",
       "grow.pas:4:28: EOutOfMemory: Out of memory\n"},
      {"chars", "var S;\nbegin\n  S := StringOfChar('x', 1000000000);\nend.\n", 1, "",
       "chars.pas:3:38: EOutOfMemory: Out of memory\n"},
      {"length", "var S;\nbegin\n  S := 'x';\n  SetLength(S, 1000000000);\nend.\n", 1, "",
       "length.pas:4:28: EOutOfMemory: Out of memory\n"},
      // 12 million elements of 16 bytes fit once, not twice
      {"copy", "var A: array[0..11999999] of Variant; B;\nbegin\n  B := A;\n  B[0] := 1;\nend.\n", 1, "",
       "copy.pas:4:13: EOutOfMemory: Out of memory\n"},
      {"caught",
       "var S;\nbegin\n  S := 'x';\n  try\n    while True do S := S + S;\n  except\n    Writeln(ExceptionMessage);\n  end;\n"
       "  try\n    S := StringOfChar('x', 1000000000);\n  except\n    Writeln(ExceptionMessage);\n  end;\n"
       "  Writeln('on');\nend.\n",
       0, "EOutOfMemory: Out of memory\nEOutOfMemory: Out of memory\non\n", ""},
      // the arrays of the unit are made by code the compiler writes after the main block's last token, the `.`
      {"made", "var A: array[0..59999999] of Variant;\nbegin\nend.\n", 1, "",
       "made.pas:3:5: Error creating variant or safe array\n"},
  };
  for (const auto& c : cases) {
    std::ofstream(dir / (std::string(c.Name) + ".pas")) << c.Text;
    const TRun r = Dsrun(std::string(c.Name) + ".pas", dir, Bounded(60, "ulimit -v 600000 &&"));
    EXPECT_EQ(r.Exit, c.Exit) << c.Name;
    EXPECT_EQ(r.Out, c.Out) << c.Name;
    EXPECT_EQ(r.Err, c.Err) << c.Name;
  }
  fs::remove_all(dir);
}

}  // namespace
