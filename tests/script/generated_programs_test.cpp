// Generated programs, seeded, many to a file (each a procedure of its own that the main block calls inside a
// try block, after a line naming its seed), two ways of checking them:
//   - every way the engine has must print the same: fresh, run and saved, loaded, the forms kept general
//     (QUILL_SCRIPT_FORMS=general) and one general form per instruction (=plain);
//   - a second opinion: programs of the subset Free Pascal's Delphi mode shares with the engine print the same
//     under `fpc -Mdelphi` as under the engine (README.md says what the subset leaves out, and why).
// A difference names the seed and the smallest program that still shows it (statements taken out one by one).
// Programs written by hand (tests/data/scripts/ways) are checked the same two ways, against the output worked out
// for each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dsrun_support.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;
using dsrun_support::Bounded;
using dsrun_support::Dsrun;
using dsrun_support::ReadFile;
using dsrun_support::RunIn;
using dsrun_support::TRun;

// One program: its routines, its procedure's locals and set-up, and the statements a shrink may take out.
struct TProgram {
  uint32_t Seed = 0;
  std::string Routines, Locals, Setup, Finish;
  std::vector<std::string> Body;
  std::string Name() const { return "P" + std::to_string(Seed); }
  std::string Text() const {
    std::string s = Routines + "procedure " + Name() + ";\nvar " + Locals + "\nbegin\n" + Setup;
    for (const std::string& b : Body) s += b;
    return s + Finish + "end;\n\n";
  }
};

// A file of programs: each called in turn after a line with its seed; an error none of its try blocks caught ends
// that program only.
std::string FileOf(const std::vector<TProgram>& programs) {
  std::string s = "program generated;\nuses SysUtils;\n\n";
  for (const TProgram& p : programs) s += p.Text();
  s += "begin\n";
  for (const TProgram& p : programs)
    s += "  Writeln('== " + std::to_string(p.Seed) + "');\n  try\n    " + p.Name() + ";\n  except\n    Writeln('uncaught');\n  end;\n";
  return s + "end.\n";
}

// The output of each program of a file, by seed ("" before the first).
std::map<uint32_t, std::string> Sections(const std::string& out) {
  std::map<uint32_t, std::string> m;
  uint32_t seed = UINT32_MAX;
  size_t at = 0;
  while (at < out.size()) {
    size_t nl = out.find('\n', at);
    if (nl == std::string::npos) nl = out.size();
    const std::string line = out.substr(at, nl - at);
    if (line.rfind("== ", 0) == 0) seed = static_cast<uint32_t>(std::stoul(line.substr(3)));
    else m[seed] += line + "\n";
    at = nl + 1;
  }
  return m;
}

// The programs. Common: what Free Pascal's Delphi mode runs as the engine does (Integer and string variables;
// each assignment one operation, since Free Pascal works an expression out in 64 bits on this machine where the
// engine wraps every step in 32; an element index kept in its bounds, which Free Pascal does not check; no
// raise, whose forms differ). Otherwise variables without a kind that take values of every kind in turn, and
// every operation on them.
// Both: for loops whose last value is at the integer ends (going up and down, the limit a number or a variable,
// in the engine's programs a real or an Int64 too), operations that fail inside try blocks on a variable already set (which
// must keep its value), each unary and binary operation, element reads and calls as operands.
class TEdgeMaker {
 public:
  TEdgeMaker(uint32_t seed, bool common) : R(seed), Common(common) { P.Seed = seed; }

  TProgram Make() {
    const std::string n = P.Name();
    if (Common) {
      P.Routines = "function " + n + "F(A: Integer; B: Integer): Integer;\nbegin\n  Result := A " + OneOf(kSafeOps) +
                   " B;\n  if A > B then Result := A " + OneOf(kSafeOps) + " " + Small() + ";\nend;\n\n" +
                   "procedure " + n + "Bump(var V: Integer; N: Integer);\nbegin\n  V := V + N;\nend;\n\n" +
                   "function " + n + "R(N: Integer): Integer;\nbegin\n  if N <= 0 then Result := 1 else Result := " + n +
                   "R(N - 1) + N;\nend;\n\n";
      P.Locals = "X0, X1, X2, X3, I, J, C, N: Integer;\n  S0, S1: string;\n  E: array[0..9] of Integer;";
    } else {
      P.Routines = "function " + n + "F(A, B);\nbegin\n  Result := A;\n  Result := A " + OneOf(kAllOps) + " B;\nend;\n\n" +
                   "procedure " + n + "Bump(var V; N);\nbegin\n  V := V + N;\nend;\n\n" +
                   "function " + n + "R(N);\nbegin\n  if N <= 0 then Result := 1 else Result := " + n + "R(N - 1) + N;\nend;\n\n";
      P.Locals = "X0, X1, X2, X3, I, J, C, N, S0, S1;\n  E: array[0..9] of Integer;";
    }
    for (int k = 0; k < 4; ++k) P.Setup += "  X" + std::to_string(k) + " := " + Value() + ";\n";
    P.Setup += "  S0 := " + Text() + ";\n  S1 := " + Text() + ";\n  N := 0;\n  for J := 0 to 9 do E[J] := J * 3 - 7;\n";
    if (!Common) P.Setup += "  E[" + std::to_string(Pick(10)) + "] := " + Value() + ";\n";
    for (int k = Pick(8) + 6; k > 0; --k) P.Body.push_back(Statement("  "));
    P.Finish = "  Writeln(X0, ' ', X1, ' ', X2, ' ', X3, ' ', S0, ' ', S1);\n";
    return P;
  }

 private:
  static constexpr const char* kSafeOps[] = {"+", "-", "*", "and", "or", "xor"};
  static constexpr const char* kAllOps[] = {"+", "-", "*", "/", "div", "mod", "and", "or", "xor", "shl", "shr",
                                            "=", "<>", "<", ">", "<=", ">="};
  static constexpr const char* kCmps[] = {"=", "<>", "<", ">", "<=", ">="};
  int Pick(int n) { return static_cast<int>(R() % static_cast<uint32_t>(n)); }
  template <size_t M>
  const char* OneOf(const char* const (&a)[M]) { return a[Pick(M)]; }
  std::string Var() { return "X" + std::to_string(Pick(4)); }
  std::string Str() { return Pick(2) ? "S0" : "S1"; }
  std::string Small() {
    const int k = Pick(9) - 2;
    return k < 0 ? "(" + std::to_string(k) + ")" : std::to_string(k);
  }
  std::string Value() {
    static const char* const kInts[] = {"0", "1", "-1", "7", "-5", "2147483647", "-2147483648", "65536", "46341", "-46341"};
    static const char* const kMore[] = {"2.5", "-0.5", "'abc'", "'12'", "''", "True", "False", "2147483647.5",
                                        "StrToInt64('2147483646')", "StrToInt64('-2147483649')"};
    return Common || Pick(2) ? OneOf(kInts) : OneOf(kMore);
  }
  std::string Text() {
    static const char* const kTexts[] = {"'abc'", "'12'", "''", "'-7'", "'xYz'", "'b'"};
    return OneOf(kTexts);
  }
  // an operand: a variable, a small number, an element, a call, a text routine's result
  std::string Atom() {
    switch (Pick(10)) {
      case 0: return Small();
      case 1: return "E[" + std::to_string(Pick(10)) + "]";
      case 2: return "E[" + Var() + " and 7]";
      case 3: return P.Name() + "F(" + Var() + ", " + Var() + ")";
      case 4: return Common ? "Length(" + Str() + ")" : Pick(2) ? "Copy(" + Str() + ", 1, 2)" : "UpperCase(" + Var() + ")";
      default: return Var();
    }
  }
  // one operation, its result into a variable
  std::string Operation() {
    switch (Pick(6)) {
      case 0: return std::string(Pick(2) ? "-(" : "not (") + Atom() + ")";
      case 1:
        // a variable shifted: Free Pascal folds a shift of a number in 64 bits
        if (Common) return Var() + " " + (Pick(2) ? "shl " : "shr ") + std::to_string(Pick(32));
        [[fallthrough]];
      default: {
        // a divisor is a variable: a number 0 there would not compile
        const std::string op = Common ? OneOf(kSafeOps) : OneOf(kAllOps);
        return Atom() + " " + op + " " + (op == "/" || op == "div" || op == "mod" ? Var() : Atom());
      }
    }
  }
  // a for loop whose last value lies at an integer end (or near it, or past its first value)
  std::string EndLoop(const std::string& in) {
    const bool up = Pick(2);
    const int64_t end = up ? 2147483647 : -2147483648LL;
    const int64_t first = up ? end - Pick(4) : end + Pick(4);
    // the last value one short of the end now and then: a loop from the end itself then runs no round
    std::string s, last = std::to_string(Pick(5) == 0 ? (up ? end - 1 : end + 1) : end);
    if (Pick(2)) {
      // the limit a variable; in the engine's programs a real beyond the end, or a value of another kind
      static const char* const kOdd[] = {"2147483647.5", "-2147483648.5", "'abc'", "2.5", "True",
                                         "StrToInt64('2147483648')", "StrToInt64('-2147483649')"};
      const std::string limit = !Common && Pick(3) == 0 ? OneOf(kOdd) : last;
      s += in + "N := " + limit + ";\n";
      last = "N";
    }
    s += in + "C := 0;\n";
    if (!Common) s += in + "try\n";
    s += in + "for I := " + std::to_string(first) + (up ? " to " : " downto ") + last + " do\n" + in + "begin\n" + in +
         "  C := C + 1;\n";
    if (Pick(2)) s += in + "  " + Var() + " := " + Var() + " + I;\n";
    if (Pick(3) == 0) s += in + "  if I = " + std::to_string(first + (up ? 1 : -1)) + " then Continue;\n";
    // the engine's loops may meet limits whose rounds would not end: those break off
    if (!Common || Pick(2)) s += in + "  if C > " + std::to_string(Pick(3) + (Common ? 1 : 5)) + " then\n" + in + "  begin\n" +
                                 in + "    Writeln('break ', I);\n" + in + "    Break;\n" + in + "  end;\n";
    s += in + "end;\n";
    if (!Common) s += in + "except\n" + in + "  Writeln('loop failed');\n" + in + "end;\n" + in + "Writeln('for ', C, ' ', I);\n";
    else s += in + "Writeln('for ', C);\n";
    return s;
  }
  // a variable already set, then an operation that may fail on what it meets: the variable keeps its value
  std::string Failing(const std::string& in) {
    const std::string v = Var();
    std::string op;
    if (Common) {
      switch (Pick(3)) {
        case 0: op = Atom() + " " + (Pick(2) ? "div " : "mod ") + Var(); break;
        case 1: op = "StrToInt(" + Str() + ")"; break;
        default: op = P.Name() + "F(" + Var() + ", " + Var() + ") div " + Var(); break;
      }
    } else {
      op = Operation();
    }
    return in + v + " := " + Value() + ";\n" + in + "try\n" + in + "  " + v + " := " + op + ";\n" + in + "except\n" + in +
           "  Writeln('failed');\n" + in + "end;\n" + in + "Writeln('kept ', " + v + ");\n";
  }
  // a statement without its ";"
  std::string Simple() {
    switch (Pick(12)) {
      case 0: return "Writeln('w ', " + Atom() + ")";
      case 1: return "E[" + std::to_string(Pick(10)) + "] := " + Atom();
      case 2: return P.Name() + "Bump(" + Var() + ", " + Atom() + ")";
      case 3: return Var() + " := " + P.Name() + "R(" + std::to_string(Pick(12)) + ")";
      case 4: return Str() + " := Copy(" + Str() + ", " + Small() + ", " + Small() + ")";
      case 5: return Str() + " := UpperCase(" + Str() + ")";
      case 6: return Str() + " := " + Str() + " + " + (Pick(2) ? Str() : "IntToStr(" + Var() + ")");
      case 7: return Var() + " := Pos(" + Str() + ", " + Str() + ")";
      case 8: {
        const std::string s = Str(), k = std::to_string(Pick(3) + 1);
        return "if Length(" + s + ") >= " + k + " then " + Str() + " := " + s + "[" + k + "]";
      }
      default: return Var() + " := " + Operation();
    }
  }
  std::string Statement(const std::string& in) {
    switch (Pick(11)) {
      case 0: case 1: return EndLoop(in);
      case 2: case 3: return Failing(in);
      case 4: return in + "if " + Atom() + " " + OneOf(kCmps) + " " + Atom() + " then " + Simple() + "\n" + in + "else " + Simple() + ";\n";
      case 5:
        return in + "J := 0;\n" + in + "while (J < 3) and (" + Var() + " " + OneOf(kCmps) + " " + Var() + ") do\n" + in +
               "begin\n" + in + "  " + Simple() + ";\n" + in + "  J := J + 1;\n" + in + "end;\n";
      case 6:
        return in + "case " + Var() + " mod 4 of\n" + in + "  0: " + Simple() + ";\n" + in + "  1, 2: " + Simple() + ";\n" + in +
               "  -3..-1: " + Simple() + ";\n" + in + "else\n" + in + "  " + Simple() + ";\n" + in + "end;\n";
      case 7:
        return in + "try\n" + in + "  " + Simple() + ";\n" + in + "  " + Simple() + ";\n" + in + "finally\n" + in +
               "  Writeln('finally');\n" + in + "end;\n";
      case 8:
        return in + "J := 0;\n" + in + "repeat\n" + in + "  " + Simple() + ";\n" + in + "  J := J + 1;\n" + in + "until (J >= 2) or (" +
               Var() + " = " + Var() + ");\n";
      default: return in + Simple() + ";\n";
    }
  }

  std::mt19937 R;
  bool Common;
  TProgram P;
};

// A program that still differs with fewer statements, until taking out any one of them would end the difference.
TProgram Shrink(TProgram p, const std::function<bool(const TProgram&)>& differs) {
  for (bool smaller = true; smaller;) {
    smaller = false;
    for (size_t k = p.Body.size(); k-- > 0;) {
      TProgram q = p;
      q.Body.erase(q.Body.begin() + static_cast<std::ptrdiff_t>(k));
      if (differs(q)) {
        p = q;
        smaller = true;
      }
    }
  }
  return p;
}

fs::path TestDir(const std::string& tag) {
  const fs::path dir = fs::temp_directory_path() / ("quill_generated_" + std::to_string(::getpid()) + "_" + tag);
  fs::create_directories(dir);
  return dir;
}

std::vector<TProgram> Batch(uint32_t first, int count, bool common) {
  std::vector<TProgram> programs;
  for (int k = 0; k < count; ++k) programs.push_back(TEdgeMaker(first + static_cast<uint32_t>(k), common).Make());
  return programs;
}

// ---------------------------------------------------------------- the engine's ways

// The output of a file of programs every way, by way. A program that never ends fails instead of hanging.
std::vector<std::pair<std::string, TRun>> EveryWay(const fs::path& dir) {
  std::vector<std::pair<std::string, TRun>> runs;
  runs.emplace_back("fresh", Dsrun("gen.pas", dir, Bounded(10)));
  runs.emplace_back("saved", Dsrun("--save gen.tsc gen.pas", dir, Bounded(10)));
  runs.emplace_back("loaded", Dsrun("--load gen.tsc gen.pas", dir, Bounded(10)));
  runs.emplace_back("general", Dsrun("gen.pas", dir, Bounded(10, "QUILL_SCRIPT_FORMS=general")));
  runs.emplace_back("plain", Dsrun("gen.pas", dir, Bounded(10, "QUILL_SCRIPT_FORMS=plain")));
  return runs;
}

// The first way whose output of the program differs from the fresh run's, or "".
std::string WayDiffering(const std::vector<std::pair<std::string, TRun>>& runs, uint32_t seed) {
  const TRun& fresh = runs[0].second;
  for (size_t k = 1; k < runs.size(); ++k) {
    const TRun& r = runs[k].second;
    if (r.Exit != fresh.Exit || r.Err != fresh.Err || Sections(r.Out)[seed] != Sections(fresh.Out)[seed]) return runs[k].first;
  }
  return "";
}

constexpr int kWaysBatch = 40;

void ExpectEveryWayAgrees(uint32_t first, bool common) {
  const fs::path dir = TestDir("ways_" + std::to_string(first));
  const std::vector<TProgram> programs = Batch(first, kWaysBatch, common);
  std::ofstream(dir / "gen.pas") << FileOf(programs);
  const auto runs = EveryWay(dir);
  ASSERT_EQ(runs[0].second.Exit, 0) << runs[0].second.Err;
  int agreed = 0, shrunk = 0;
  for (const TProgram& p : programs) {
    const std::string way = WayDiffering(runs, p.Seed);
    if (way.empty()) {
      ++agreed;
      continue;
    }
    // the first difference of the file is made small (a program that hangs costs its time-out each try)
    if (shrunk++) {
      ADD_FAILURE() << "seed " << p.Seed << ": " << way << " differs from fresh";
      continue;
    }
    const TProgram small = Shrink(p, [&](const TProgram& q) {
      std::ofstream(dir / "gen.pas") << FileOf({q});
      return !WayDiffering(EveryWay(dir), q.Seed).empty();
    });
    std::ofstream(dir / "gen.pas") << FileOf({small});
    const auto again = EveryWay(dir);
    ADD_FAILURE() << "seed " << p.Seed << ": " << way << " differs from fresh; smallest program:\n"
                  << FileOf({small}) << "fresh:\n" << again[0].second.Out << again[0].second.Err;
  }
  // the count of programs run and agreed, for the record
  ::testing::Test::RecordProperty("agreed", agreed);
  std::printf("%d of %d programs agreed every way\n", agreed, kWaysBatch);
  fs::remove_all(dir);
}

class EngineOnlyProgramsEveryWay : public ::testing::TestWithParam<int> {};
TEST_P(EngineOnlyProgramsEveryWay, PrintTheSameFreshSavedLoadedGeneralAndPlain) {
  ExpectEveryWayAgrees(1000000u + static_cast<uint32_t>(GetParam()) * kWaysBatch, false);
}
INSTANTIATE_TEST_SUITE_P(Seeds, EngineOnlyProgramsEveryWay, ::testing::Range(0, 8));

class CommonProgramsEveryWay : public ::testing::TestWithParam<int> {};
TEST_P(CommonProgramsEveryWay, PrintTheSameFreshSavedLoadedGeneralAndPlain) {
  ExpectEveryWayAgrees(static_cast<uint32_t>(GetParam()) * kWaysBatch, true);
}
INSTANTIATE_TEST_SUITE_P(Seeds, CommonProgramsEveryWay, ::testing::Range(0, 4));

// ---------------------------------------------------------------- the second opinion

std::string FindFpc() {
  const char* path = std::getenv("PATH");
  return platform::FindProgram("fpc", path ? path : "");
}

constexpr int kFpcBatch = 60;

// Free Pascal's output of the file gen.pas in dir (compiled there), or its compiler's complaint.
TRun FpcRun(const std::string& fpc, const fs::path& dir) {
  const TRun compiled = RunIn("'" + fpc + "' -Mdelphi -v0 -ogen gen.pas", dir);
  if (compiled.Exit != 0) return {compiled.Exit, "", "fpc: " + compiled.Out + compiled.Err};
  return RunIn("./gen", dir, Bounded(10));
}

class OutsideCompilerAgrees : public ::testing::TestWithParam<int> {};

TEST_P(OutsideCompilerAgrees, CommonSubsetPrintsTheSameUnderFreePascal) {
  const std::string fpc = FindFpc();
  if (fpc.empty()) GTEST_SKIP() << "fpc (Free Pascal) is not installed: scripts/install-deps installs it";
  const fs::path dir = TestDir("fpc_" + std::to_string(GetParam()));
  const std::vector<TProgram> programs = Batch(100000u + static_cast<uint32_t>(GetParam()) * kFpcBatch, kFpcBatch, true);
  std::ofstream(dir / "gen.pas") << FileOf(programs);
  const TRun theirs = FpcRun(fpc, dir);
  ASSERT_EQ(theirs.Exit, 0) << theirs.Err << FileOf(programs);
  const TRun ours = Dsrun("gen.pas", dir, Bounded(10));
  ASSERT_EQ(ours.Exit, 0) << ours.Err;
  const auto theirSections = Sections(theirs.Out), ourSections = Sections(ours.Out);
  int agreed = 0, shrunk = 0;
  for (const TProgram& p : programs) {
    auto t = theirSections.find(p.Seed), o = ourSections.find(p.Seed);
    if ((t == theirSections.end()) == (o == ourSections.end()) && (t == theirSections.end() || t->second == o->second)) {
      ++agreed;
      continue;
    }
    if (shrunk++) {
      ADD_FAILURE() << "seed " << p.Seed << ": the engine and fpc -Mdelphi differ";
      continue;
    }
    const auto differs = [&](const TProgram& q) {
      std::ofstream(dir / "gen.pas") << FileOf({q});
      return FpcRun(fpc, dir).Out != Dsrun("gen.pas", dir, Bounded(10)).Out;
    };
    const TProgram small = Shrink(p, differs);
    std::ofstream(dir / "gen.pas") << FileOf({small});
    ADD_FAILURE() << "seed " << p.Seed << ": the engine and fpc -Mdelphi differ; smallest program:\n"
                  << FileOf({small}) << "fpc:\n" << FpcRun(fpc, dir).Out << "engine:\n" << Dsrun("gen.pas", dir).Out;
  }
  ::testing::Test::RecordProperty("agreed", agreed);
  std::printf("%d of %d programs agreed with fpc -Mdelphi\n", agreed, kFpcBatch);
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Seeds, OutsideCompilerAgrees, ::testing::Range(0, 8));

// ---------------------------------------------------------------- written programs

// Programs written for what the generated ones do not reach (tests/data/scripts/ways), each beside the output
// worked out for it: every way prints that output, and a program of the shared subset (in shared/) prints it
// under fpc -Mdelphi too.
class WrittenProgramsAgree : public ::testing::TestWithParam<std::string> {};

TEST_P(WrittenProgramsAgree, PrintTheirOutputEveryWayAndUnderFreePascal) {
  const fs::path source = fs::path(QUILL_TEST_DATA) / "scripts" / "ways" / (GetParam() + ".pas");
  const std::string expected = ReadFile(fs::path(source).replace_extension(".out"));
  ASSERT_FALSE(expected.empty()) << source;
  std::string tag = GetParam();
  std::replace(tag.begin(), tag.end(), '/', '_');
  const fs::path dir = TestDir("written_" + tag);
  fs::copy_file(source, dir / "gen.pas");
  for (const auto& [way, run] : EveryWay(dir)) {
    EXPECT_EQ(run.Out, expected) << way << ": " << run.Err;
    EXPECT_EQ(run.Exit, 0) << way;
  }
  if (GetParam().rfind("shared/", 0) == 0) {
    const std::string fpc = FindFpc();
    if (fpc.empty()) {
      std::printf("fpc (Free Pascal) is not installed: the second opinion is left out\n");
    } else {
      const TRun theirs = FpcRun(fpc, dir);
      EXPECT_EQ(theirs.Out, expected) << "fpc -Mdelphi: " << theirs.Err;
    }
  }
  fs::remove_all(dir);
}

std::vector<std::string> WrittenPrograms() {
  std::vector<std::string> names;
  const fs::path ways = fs::path(QUILL_TEST_DATA) / "scripts" / "ways";
  for (const char* sub : {"", "shared/"})
    for (const auto& e : fs::directory_iterator(ways / sub))
      if (e.path().extension() == ".pas") names.push_back(sub + e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(Ways, WrittenProgramsAgree, ::testing::ValuesIn(WrittenPrograms()),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                           std::string name = i.param;
                           std::replace(name.begin(), name.end(), '/', '_');
                           return name;
                         });

}  // namespace
