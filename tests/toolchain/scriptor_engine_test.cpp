// The script context with the DelphiScript engine itself.
#include <gtest/gtest.h>

#include "classlib/exception.h"
#include "test_support.h"
#include <functional>

#include "toolchain/delphi_scriptor.h"
#include "toolchain/project.h"
#include "toolchain/toolchain_xml_parser.h"

using namespace toolchain;
using script::Variant;
using toolchain_test::MessageRecorder;

namespace {

// Splits the text into lines, because SetScript takes a string list; an empty text gives a main
// script without lines.
void SetMain(TDelphiScriptor& s, const std::string& text) {
  classlib::TStringList lines;
  lines.SetText(text);
  s.SetScript(lines);
}

}  // namespace

// Two separate Execute calls must see the same Counter: 40 from the first, plus 2 in the second,
// reads back as 42. The variable therefore lives in the context and not in one compiled snippet.
TEST(ScriptorWithTheEngine, UndeclaredNamesAreSharedUserVariablesUntilReset) {
  TDelphiScriptor s;
  MessageRecorder boxes;
  s.Execute("Counter := 40;", "", "");
  s.Execute("Counter := Counter + 2;", "", "");
  Variant v;
  s.Evaluate("Counter", "", v, "");
  EXPECT_EQ(v.RawInt(), 42);
  // The streamed message is evaluated only when the expectation fails, so Boxes[0] is not touched
  // while the list is empty.
  EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].Text;
  s.Reset();
  // v still holds 42 here, so an empty result proves that Evaluate overwrote it after Reset.
  s.Evaluate("Counter", "", v, "");
  EXPECT_TRUE(v.IsEmpty());
}

// Twice is reached by both routes: Execute stores Twice(4) = 8 in Seen, and Evaluate adds Twice(1)
// = 2 to reach 10.
TEST(ScriptorWithTheEngine, RoutinesOfTheMainScriptAreCallable) {
  TDelphiScriptor s;
  SetMain(s, "function Twice(N: Integer): Integer;\nbegin\n  Result := N * 2;\nend;\n");
  MessageRecorder boxes;
  s.Execute("Seen := Twice(4);", "", "");
  Variant v;
  s.Evaluate("Seen + Twice(1)", "", v, "");
  EXPECT_EQ(v.RawInt(), 10);
  EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].Text;
}

TEST(ScriptorWithTheEngine, RegisteredRoutinesStayTheEngines) {
  TDelphiScriptor s;
  // The lookup reports through id and leaves it alone for a registered name, so the starting -1
  // must survive.
  int32_t id = -1;
  s.GetUserVarId("Round", id);
  EXPECT_EQ(id, -1);
  MessageRecorder boxes;
  s.Execute("Rounded := Round(2.6);", "", "");
  // Only the assigned name may be listed; an entry for Round would mean that the engine's routine
  // had been taken for a variable.
  EXPECT_EQ(s.UserVarNames.ToVector(), (std::vector<std::string>{"Rounded"}));
  Variant v;
  s.Evaluate("Rounded", "", v, "");
  EXPECT_EQ(v.RawInt(), 3);
}

TEST(ScriptorWithTheEngine, AnErrorInTheThirdStatementLineIsLineThree) {
  // The main scripts differ in length (none, one and four lines), so the statements start at a
  // different line of the combined text each time. The reported line must still be 3.
  for (const char* main : {"", "var Shared: Integer;\n", "// one\n// two\n// three\n// four\n"}) {
    TDelphiScriptor s;
    SetMain(s, main);
    MessageRecorder boxes;
    s.Execute("A := 1;\nB := 2;\nC := A +* B;", "where", "");
    ASSERT_EQ(boxes.Boxes.size(), 1u) << main;
    const std::string& text = boxes.Boxes[0].Text;
    // A match at position 0 makes this a prefix test.
    EXPECT_EQ(text.rfind("Script error\r\n\r\nLine/Char refers to inside of a scripting section in a tag within TCC.\r\n"
                         "Reason:", 0),
              0u)
        << text;
    // The column is left open; only the label after the line number is checked.
    EXPECT_NE(text.find("\r\nLine:3\r\nChar:"), std::string::npos) << text;
    // The context passed to Execute closes the message: two characters of line break plus the five
    // of "where" make 7.
    EXPECT_EQ(text.substr(text.size() - 7), "\r\nwhere");
  }
}

// Both Execute calls meet the same broken main script, yet one box may appear. Its line counts
// within the main script, where the faulty assignment is the third line.
TEST(ScriptorWithTheEngine, AGlobalScriptErrorIsShownOnce) {
  TDelphiScriptor s;
  SetMain(s, "function Broken: Integer;\nbegin\n  Result := ;\nend;\n");
  MessageRecorder boxes;
  s.Execute("X := 1;", "", "");
  s.Execute("X := 2;", "", "");
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_NE(boxes.Boxes[0].Text.find("Line/Char refers to inside of global scripting section in TCC.\r\n"),
            std::string::npos)
      << boxes.Boxes[0].Text;
  EXPECT_NE(boxes.Boxes[0].Text.find("\r\nLine:3\r\n"), std::string::npos) << boxes.Boxes[0].Text;
}

TEST(ScriptorWithTheEngine, TheSampleProductsGlobalScriptsCompile) {
  auto doc = LoadXmlDocument(std::string(QUILL_TEST_DATA) + "/../../examples/product/etc/gnu_common.tcc");
  TToolchainXmlParser parser;
  auto tc = parser.ReadToolchain(*doc);
  TDelphiScriptor s;
  SetMain(s, tc->GlobalScripts);
  MessageRecorder boxes;
  Variant v;
  s.Evaluate("DefaultStandard", "", v, "");
  EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].Text;
  // An undeclared name would evaluate to an empty variant without any box, so the type check is
  // what shows that the name was really found in the global scripts.
  EXPECT_TRUE(v.IsText());
  EXPECT_EQ(v.AsString(), "CC_Std_C11");
}

namespace {

// Every script of an option subtree: statements and expressions apart.
void CollectScripts(TOption& o, std::vector<const TOptionScript*>& statements,
                    std::vector<const TOptionScript*>& expressions) {
  // A missing script is a null pointer and is skipped. The lists borrow the pointers, so they must
  // not outlive the options.
  for (const auto* s : {o.Selected.get(), o.NotSelected.get(), o.OnClick.get(), o.OnChange.get(), o.OnClose.get()})
    if (s) statements.push_back(s);
  if (o.GenerateIf) expressions.push_back(o.GenerateIf.get());
  for (TFreezeState* f : o.FreezeStates)
    if (f->Condition) expressions.push_back(f->Condition.get());
  for (TOption* c : o.Children) CollectScripts(*c, statements, expressions);
}

}  // namespace

// Gathers the scripts of the loaded product first, then compiles each one behind the global
// scripts without running it.
TEST(ScriptorWithTheEngine, EveryScriptOfTheSampleProductCompiles) {
  auto project = TProject::Create(nullptr, std::string(QUILL_TEST_DATA) + "/../../examples/product", "");
  ASSERT_NE(project->CurrentToolchain, nullptr);
  TToolChain& tc = *project->CurrentToolchain;
  std::vector<const TOptionScript*> statements, expressions;
  for (TOption* o : tc.Options->VisitRoot->Children) CollectScripts(*o, statements, expressions);
  for (TMacroDef* m : tc.Tools->AllMacros) expressions.push_back(m->Value.get());
  for (TTool* t : tc.Tools->AllTools) {
    for (TMacroDef* m : t->Macros) expressions.push_back(m->Value.get());
    if (t->EnableScript) expressions.push_back(t->EnableScript.get());
  }
  std::vector<std::string> defaults;
  // The lambda calls itself for the children, so it needs a named std::function that it can
  // capture by reference.
  std::function<void(TOption&)> walk = [&](TOption& o) {
    if (!o.DefaultStateScript.empty()) defaults.push_back(o.DefaultStateScript);
    for (TOption* c : o.Children) walk(*c);
  };
  for (TOption* o : tc.Options->VisitRoot->Children) walk(*o);
  // Lower bounds keep the loops below from passing merely because the walk found nothing.
  EXPECT_GT(statements.size(), 20u);
  EXPECT_GT(expressions.size(), 8u);
  EXPECT_EQ(defaults, (std::vector<std::string>{"DefaultStandard"}));

  // Compiles the body in a fresh scripter and returns the error text, or an empty string on
  // success. Marking the error as handled leaves the reporting to the caller.
  auto errorOf = [&](const std::string& body) {
    script::TDCScripter s;
    s.SetLanguage("DelphiScript");
    std::string error;
    s.OnError = [&](script::TDCScripter*, const script::TExcepInfo& info, int32_t, int32_t line, bool& handled) {
      error = info.Description + " at line " + std::to_string(line);
      handled = true;
    };
    // Names of options and of the script global object are user variables to the compiler.
    s.OnGetUserVarID = [](const std::string&, int32_t& id) { id = 0; };
    // The global scripts come first so that the body can use their routines.
    s.SetScriptText(tc.GlobalScripts + "\r\n" + body);
    // Only EAbort is swallowed; another exception type escapes and fails the test.
    try {
      s.Compile();
    } catch (const classlib::EAbort&) {  // the error was reported above
    }
    return error;
  };
  auto compiles = [&](const std::string& body, const std::string& what) { EXPECT_EQ(errorOf(body), "") << what << "\n" << body; };
  // A control case: were errors not captured, errorOf would return an empty string for broken code
  // too, and the checks below would prove nothing.
  EXPECT_NE(errorOf("Procedure TempExec;\r\nBegin\r\nX := ;\r\nEnd;"), "");
  for (const TOptionScript* st : statements)
    compiles("Procedure TempExec;\r\nBegin\r\n" + st->Text + "\r\nEnd;", st->Name);
  // Expressions are compiled as the right side of an assignment to Result, so they carry no
  // semicolon of their own, unlike the statements above.
  for (const TOptionScript* ex : expressions)
    compiles("Function TempEval: Variant;\r\nBegin\r\nResult := " + ex->Text + ";\r\nEnd;", ex->Name);
  for (const std::string& d : defaults) compiles("Function TempEval: Variant;\r\nBegin\r\nResult := " + d + ";\r\nEnd;", d);
}
