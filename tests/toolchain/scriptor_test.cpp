// The script context over the engine's scripter. A small stand-in runner plays the language here, so that
// what the context does (the scratch text, user variables, error reports, cached calls) is seen exactly.
#include <gtest/gtest.h>

#include "classlib/exception.h"
#include "classlib/sysutils.h"
#include "script/registry.h"
#include "script/script_runner.h"
#include "test_support.h"
#include "toolchain/delphi_scriptor.h"
#include "toolchain/option_script.h"

using namespace toolchain;
using script::Variant;
using toolchain_test::MessageRecorder;
using toolchain_test::TempDir;

namespace {

// Statements, one per line: "X := 5;", "X := Y;", "Result := X;", "fail why;" (an error at that line),
// "raise why;" (an exception), "abort;". Routines are "Procedure N;" or "Function N;" then Begin ... End;.
// A line of the program beginning with "bad" is a compile error at that line.
class TStandInRunner : public script::TScriptRunner {
  QL_DECLARE_CLASS(TStandInRunner)
 public:
  using TScriptRunner::TScriptRunner;

  // Keeps the lines as the program and checks nothing but the "bad" prefix. Errors go out through
  // Report with the index counted from 0, while the return value stays true.
  bool Compile(const classlib::TStrings& source, const std::string&) override {
    FLines = source.ToVector();
    for (size_t i = 0; i < FLines.size(); ++i)
      if (FLines[i].rfind("bad", 0) == 0) Report("bad line", static_cast<int>(i));
    return true;
  }
  void GetVariableNames(classlib::TStrings&) override {}
  // Finds the routine by its heading line, ignoring case. An unknown name leaves the result empty,
  // which Evaluate relies on to try a variable next.
  void CallByName(const std::string& name, int32_t, Variant& result, Variant*) override {
    result.Clear();
    for (size_t i = 0; i < FLines.size(); ++i) {
      std::string l = classlib::Trim(FLines[i]);
      if (classlib::SameText(l, "Procedure " + name + ";") || classlib::SameText(l, "Function " + name + ";")) {
        Run(i + 2, result);  // the line after Begin
        return;
      }
    }
  }
  // Tries an integer first, then the word "fail", then a routine, and last a user variable. With a
  // Function Value in the program, "Value" gives its result; "X" without such a routine is read as
  // a variable.
  void Evaluate(const std::string& expression, Variant& result) override {
    int32_t n = 0;
    if (classlib::TryStrToInt(expression, n)) {
      result = Variant(n);
    } else if (expression == "fail") {
      throw classlib::Exception("Can't evaluate : fail");
    } else {
      CallByName(expression, 0, result, nullptr);
      if (result.IsEmpty()) Read(expression, result);
    }
  }
  // The saved program is simply its lines, each ended by a line feed, which LoadFromStream can
  // split again.
  void SaveToStream(classlib::TStream& stream) override {
    std::string text;
    for (const auto& l : FLines) text += l + "\n";
    stream.WriteString(text);
  }
  // Replaces the program without compiling it, so routines can be called right after loading and
  // "bad" lines are not reported.
  void LoadFromStream(classlib::TStream& stream) override {
    classlib::TStringList lines;
    lines.LoadFromStream(stream);
    FLines = lines.ToVector();
  }

 private:
  // The column is fixed at 1 and the line is an index from 0. The message boxes count both from 1,
  // which is why the tests expect Char:2 throughout.
  void Report(const std::string& why, int line) {
    script::TExcepInfo info;
    info.Description = why;
    bool handled = false;
    ReportError(info, 1, line, handled);
  }
  // Both steps go through the scripter, so a name is resolved to its position by the context under
  // test and not by this runner.
  void Read(const std::string& name, Variant& value) {
    int32_t pos = Scripter()->GetUserVarID(name);
    Scripter()->GetUserVar(pos, value);
  }
  // Runs lines until "End;" or the end of the program. A reported failure does not itself stop the
  // loop; if Report returns, the next line runs.
  void Run(size_t from, Variant& result) {
    for (size_t i = from; i < FLines.size(); ++i) {
      std::string l = classlib::Trim(FLines[i]);
      if (l == "End;") return;
      // The semicolon is dropped only after the "End;" comparison, which needs it.
      if (!l.empty() && l.back() == ';') l.pop_back();
      if (l.rfind("fail ", 0) == 0) {
        Report(l.substr(5), static_cast<int>(i));
      } else if (l.rfind("raise ", 0) == 0) {
        throw classlib::Exception(l.substr(6));
      } else if (l == "abort") {
        throw classlib::EAbort("");
      } else if (size_t p = l.find(" := "); p != std::string::npos) {
        // Skips the four characters of " := ": "Y := X" gives target "Y" and source "X".
        std::string target = l.substr(0, p), source = l.substr(p + 4);
        Variant value;
        int32_t n = 0;
        if (classlib::TryStrToInt(source, n))
          value = Variant(n);
        else
          Read(source, value);
        // Result goes to the caller's variant and must not become a user variable, or it would
        // turn up in UserVarNames.
        if (target == "Result")
          result = value;
        else
          Scripter()->SetUserVar(Scripter()->GetUserVarID(target), value);
      }
    }
  }
  // The program, one line per entry, filled by either Compile or LoadFromStream.
  std::vector<std::string> FLines;
};

QL_DEFINE_CLASS(TStandInRunner, script::TScriptRunner)

class ScriptorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The registrations outlast the fixture, so the flag keeps them to one time even if the suite
    // is set up again in the same process, as with a repeated run.
    static bool registered = false;
    if (registered) return;
    registered = true;
    script::RegisterScriptRunner(TStandInRunner::StaticClass(), "tst", "StandInScript",
                                 [](script::TDCScripter* s, const std::string& unit) {
                                   return new TStandInRunner(s, unit);
                                 });
    script::RegisterScriptConstant("cStandInKnownName", Variant(1));
  }
  void SetUp() override {
    for (auto* s : {Scriptor.Scripter, Scriptor.ScratchScripter}) s->SetLanguage("StandInScript");
  }
  void SetMain(const std::vector<std::string>& lines) {
    classlib::TStringList l;
    l.AddStrings(lines);
    Scriptor.SetScript(l);
  }
  TDelphiScriptor Scriptor;
};

int32_t AsInt(const Variant& v) { return v.RawInt(); }

}  // namespace

// Without an owner the context owns its scripters; with one, they belong to that component and the
// flag is off.
TEST(Scriptor, StartsWithTwoDelphiScriptScripters) {
  TDelphiScriptor s;
  EXPECT_TRUE(s.OwnsScripters);
  EXPECT_EQ(s.Scripter->Language(), "DelphiScript");
  EXPECT_EQ(s.ScratchScripter->Language(), "DelphiScript");
  // Declared before the context, so it is destroyed after it.
  classlib::TComponent owner;
  TDelphiScriptor owned(&owner);
  EXPECT_FALSE(owned.OwnsScripters);
  EXPECT_EQ(owned.Scripter->Owner(), &owner);
  EXPECT_EQ(owned.ScratchScripter->Owner(), &owner);
}

TEST_F(ScriptorTest, StatementsRunBehindTheMainScriptInAGeneratedProcedure) {
  SetMain({"Function Two;", "Begin", "Result := 2;", "End;"});
  Scriptor.Execute("X := 7;", "", "");
  EXPECT_EQ(Scriptor.ScratchScripter->Script().Text(),
            "Function Two;\nBegin\nResult := 2;\nEnd;\n\nProcedure TempExec;\nBegin\nX := 7;\nEnd;\n");
  EXPECT_EQ(Scriptor.ExtraLineOffset, 3);
  EXPECT_FALSE(Scriptor.RunningCached);
}

// X is written by one scripter and read by the other, so the value must be held by the context
// that both of them ask.
TEST_F(ScriptorTest, UserVariablesAreSharedUntilReset) {
  Scriptor.Execute("X := 5;", "", "");
  Variant v;
  Scriptor.Evaluate("X", "", v, "");
  EXPECT_EQ(AsInt(v), 5);
  Scriptor.Execute("Y := X;", "", "");
  Scriptor.Evaluate("Y", "", v, "");
  EXPECT_EQ(AsInt(v), 5);
  // Names are kept in order of first use and the place in the list is the id. Adding "x" therefore
  // finds the existing entry 0 instead of making a third.
  EXPECT_EQ(Scriptor.UserVarNames.ToVector(), (std::vector<std::string>{"X", "Y"}));
  EXPECT_EQ(Scriptor.AddUserVar("x"), 0);  // names ignore case

  Scriptor.Reset();
  EXPECT_EQ(Scriptor.UserVarNames.Count(), 0);
  // The scripter has a cache of its own, which Reset must empty along with the names.
  EXPECT_TRUE(Scriptor.Scripter->UserVarCache().empty());
  Scriptor.Evaluate("X", "", v, "");
  EXPECT_TRUE(v.IsEmpty());
}

TEST_F(ScriptorTest, RegisteredNamesAreNoUserVariables) {
  int32_t id = -1;
  Scriptor.GetUserVarId("cStandInKnownName", id);
  EXPECT_EQ(id, -1);
  Scriptor.GetUserVarId("MyOwn", id);
  EXPECT_EQ(id, 0);
  // Setting a registered name must not add an entry, so MyOwn stays the only one.
  Scriptor.SetVariable("cStandInKnownName", Variant(3));
  EXPECT_EQ(Scriptor.UserVarNames.ToVector(), (std::vector<std::string>{"MyOwn"}));
  // A value set from outside is visible to scripts under its name.
  Scriptor.SetVariable("Preset", Variant(9));
  Variant v;
  Scriptor.Evaluate("Preset", "", v, "");
  EXPECT_EQ(AsInt(v), 9);
}

// The main script's length varies, but the line shown to the user must stay that of the failing
// statement, the third.
TEST_F(ScriptorTest, AnErrorInTheStatementsCountsFromTheirFirstLine) {
  for (int mainLines : {0, 2, 5}) {
    TDelphiScriptor scriptor;
    for (auto* s : {scriptor.Scripter, scriptor.ScratchScripter}) s->SetLanguage("StandInScript");
    classlib::TStringList main;
    for (int i = 0; i < mainLines; ++i) main.Add("// line " + classlib::IntToStr(i + 1));
    scriptor.SetScript(main);
    MessageRecorder boxes;
    scriptor.Execute("X := 1;\nY := 2;\nfail no such thing;", "TCC file error location: here", "");
    ASSERT_EQ(boxes.Boxes.size(), 1u) << mainLines;
    EXPECT_EQ(boxes.Boxes[0].Caption, "Warning");
    EXPECT_EQ(boxes.Boxes[0].Text,
              "Script error\r\n\r\nLine/Char refers to inside of a scripting section in a tag within TCC.\r\n"
              "Reason:no such thing\r\nLine:3\r\nChar:2\r\nTCC file error location: here");
    // LastError keeps the line of the whole scratch text: main lines, 3 generated lines, then the
    // third statement. With 2 main lines that is 8, and the box shows 8 - 2 - 3 = 3.
    EXPECT_EQ(scriptor.LastError.LineNo, mainLines + 3 + 3);
    EXPECT_EQ(scriptor.LastError.CharNo, 2);
  }
}

// Three compilations hit the same bad line, in both scripters, and only the first may open a box.
TEST_F(ScriptorTest, AnErrorInTheGlobalScriptIsShownOnce) {
  SetMain({"bad one", "// fine"});
  MessageRecorder boxes;
  Scriptor.Execute("X := 1;", "", "");
  Scriptor.Execute("X := 2;", "", "");  // compiles the scratch text again: the same error
  Variant v;
  Scriptor.Evaluate("X", "ctx", v, "");  // and the main scripter's own compilation
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0].Text,
            "Script error\r\n\r\nLine/Char refers to inside of global scripting section in TCC.\r\n"
            "Reason:bad line\r\nLine:1\r\nChar:2");
  EXPECT_TRUE(Scriptor.GlobalErrorShown);
  // The error details remain readable after the repeats were kept from the user.
  EXPECT_EQ(Scriptor.LastError.ExcepInfo.Description, "bad line");
}

// The name alone is not enough to select the cached routine. Without a loaded cache the given text
// runs, so X becomes 2 and not the 1 that the routine would assign.
TEST_F(ScriptorTest, ACachedNameWithoutACacheRunsTheStatements) {
  SetMain({"Procedure Cached;", "Begin", "X := 1;", "End;"});
  Scriptor.Execute("X := 2;", "", "Cached");
  Variant v;
  Scriptor.Evaluate("X", "", v, "Cached");
  EXPECT_EQ(AsInt(v), 2);
  EXPECT_FALSE(Scriptor.RunningCached);
}

TEST_F(ScriptorTest, ALoadedCacheRunsRoutinesByName) {
  TempDir dir;
  SetMain({"Procedure Cached;", "Begin", "X := 1;", "fail in cache;", "End;", "Function Value;", "Begin",
           "Result := 42;", "End;"});
  // One recorder serves both contexts below, so saving must add no box before the cached run adds
  // its one.
  MessageRecorder boxes;
  Scriptor.SaveCache(dir.File("t.cache"), dir.File("t.dbg"));
  EXPECT_TRUE(boxes.Boxes.empty());
  // The debug file holds the main script's text, which lets the line numbers of cached errors be
  // looked up there.
  EXPECT_EQ(toolchain_test::ReadFile(dir.File("t.dbg")), Scriptor.Scripter->Script().Text());

  TDelphiScriptor cached;
  cached.Scripter->SetLanguage("StandInScript");
  cached.LoadCache(dir.File("t.cache"), dir.File("t.dbg"));
  EXPECT_TRUE(cached.CacheLoaded);
  // The statement text is not used here; the third argument picks the routine, and the context
  // still ends the error message.
  cached.Execute("ignored", "ctx", "Cached");
  EXPECT_TRUE(cached.RunningCached);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  // No offset is taken off for a cached routine: "fail in cache;" is the fourth line of the debug
  // file and is shown as Line:4.
  EXPECT_EQ(boxes.Boxes[0].Text, "Script error\r\n\r\nLine/Char refers to Debug File:" + dir.File("t.dbg") +
                                     "\r\nReason:in cache\r\nLine:4\r\nChar:2\r\nctx");
  Variant v;
  cached.Evaluate("ignored too", "", v, "Value");
  EXPECT_EQ(AsInt(v), 42);
}

// The folder does not exist, so the files cannot be created. SaveCache must turn that into a
// single box and let no exception out.
TEST_F(ScriptorTest, AnUnwritableCacheIsReportedNotRaised) {
  TempDir dir;
  MessageRecorder boxes;
  EXPECT_NO_THROW(Scriptor.SaveCache(dir.File("no/such/folder/t.cache"), dir.File("no/such/folder/t.dbg")));
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0].Caption, "Error");
  EXPECT_EQ(boxes.Boxes[0].Text, "Unable to save cache files");
}

// Loading behaves differently from saving: the read error reaches the caller, and CacheLoaded must
// stay false so that later calls do not rely on the failed load.
TEST_F(ScriptorTest, AWrongCacheFileRaises) {
  TempDir dir;
  dir.Write("junk.cache", "not a program");
  EXPECT_THROW(Scriptor.LoadCache(dir.File("junk.cache"), ""), classlib::EReadError);
  EXPECT_FALSE(Scriptor.CacheLoaded);
}

// An exception that passes through the context is caught by the option script, which shows one box
// with the reason, the source and the location.
TEST_F(ScriptorTest, OptionScriptsReportWhatLeavesTheScriptor) {
  MessageRecorder boxes;
  TOptionScript raising("s_1", "raise broken pipe;", "File:t.tcc\r\nXPath:/tool_chain/options/text");
  raising.Execute(Scriptor);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0].Text,
            "Script Error:broken pipe\r\nSource:raise broken pipe;\r\nFile:t.tcc\r\nXPath:/tool_chain/options/text");
  // The context is composed from the location and the source, so errors reported by the scriptor
  // itself can name the tag as well.
  EXPECT_EQ(Scriptor.Context,
            "TCC file error location: File:t.tcc\r\nXPath:/tool_chain/options/text\r\nScript Source: raise broken pipe;");

  // An abort ends the script silently: the number of boxes stays at 1.
  TOptionScript aborting("s_2", "abort;", "loc");
  aborting.Execute(Scriptor);
  EXPECT_EQ(boxes.Boxes.size(), 1u);

  TOptionScript failing("s_3", "fail", "loc");
  // Starting from 5 shows that a failed evaluation clears the variable instead of leaving the old
  // value in it.
  Variant v = Variant(5);
  failing.Evaluate(Scriptor, v);
  EXPECT_TRUE(v.IsEmpty());
  ASSERT_EQ(boxes.Boxes.size(), 2u);
  EXPECT_EQ(boxes.Boxes[1].Text, "Script Error:Can't evaluate : fail\r\nSource:fail\r\nloc");

  // The same context still works after the failures, and v goes from empty to 12.
  TOptionScript fine("s_4", "12", "loc");
  fine.Evaluate(Scriptor, v);
  EXPECT_EQ(AsInt(v), 12);
}
