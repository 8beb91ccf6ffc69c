// The option passes: defaults, generate and freeze conditions with forward re-evaluation, the full
// evaluation with its tool ids, file and suffix tests and table rows. Every case runs with the compiled
// cache and without it: both must give the same.
#include <gtest/gtest.h>

#include "evaluation_support.h"
#include "toolchain/option_visitors.h"
#include "toolchain/script_global_variable.h"
#include "toolchain/tool_chain.h"
#include "toolchain/toolchain.h"
#include "toolchain/toolchain_routines.h"

using namespace toolchain;
using toolchain_test::EvaluateAll;
using toolchain_test::Lines;
using toolchain_test::MakeProduct;
using toolchain_test::MessageRecorder;
using toolchain_test::State;
using Strings = std::vector<std::string>;

namespace {

// The core and the cache switch are shared by the whole process, so each case starts the core
// afresh and leaves the switch on for whatever runs next.
class EvaluationTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    toolchain::Finalize();
    toolchain::Initialize();
    // The switch has to be set before a scriptor is made; Context checks that the new scriptor
    // took it over.
    SetScriptCacheEnabled(GetParam());
  }
  void TearDown() override {
    SetScriptCacheEnabled(true);
    toolchain::Finalize();
  }
  // The scriptor is given raw pointers into the product, so the product must outlive it. The tests
  // get this by declaring p before s.
  std::unique_ptr<TEmbOptionsScriptor> Context(toolchain_test::TProduct& p) {
    auto s = std::make_unique<TEmbOptionsScriptor>(nullptr, p.Toolchain(), p.Project.get(), true, "");
    EXPECT_EQ(s->UsesCache(), GetParam());
    return s;
  }
};

// The generator names the two runs by their mode, where the default would be a bare index.
INSTANTIATE_TEST_SUITE_P(CacheOnAndOff, EvaluationTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Cached" : "Compiled"; });

}  // namespace

TEST_P(EvaluationTest, AConditionReadingALaterOptionIsEvaluatedAgainAfterIt) {
  // Seen logs only after its arguments are worked out. The first A therefore shows that reading
  // B.Selected does not run B's conditions on the spot: A's condition finishes first, then B and
  // Bf run, then A again. B has no state of its own, so it is the freeze to "on" that the second
  // reading sees.
  auto p = MakeProduct(R"tcc(
    <text id="A" state="x"><generate_option if="Seen('A', B.Selected)"/></text>
    <text id="B"><generate_option if="Seen('B', True)"/><freeze_state if="Seen('Bf', True)" state="on"/></text>)tcc");
  MessageRecorder boxes;
  auto s = Context(*p);
  EvaluateAll(*s);
  // B's conditions run once, ahead of its turn; A's condition twice, the second time seeing B frozen on.
  EXPECT_EQ(Lines(*s), (Strings{"A", "B", "Bf", "A"}));
  EXPECT_TRUE(s->FindVariable("A")->Generate);
  EXPECT_EQ(State(*s, "B"), "on");
  // The streamed Boxes[0] is evaluated only when the check fails, and then there is a box to read.
  // The same pattern is used in the other cases.
  EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].Text;
}

TEST_P(EvaluationTest, TheLastTrueFreezeConditionWins) {
  // Both has two true conditions and ends as "two". First shows that a later false condition does
  // not undo an earlier true one, and None that without a true condition the default d stays and
  // the option is not frozen.
  auto p = MakeProduct(R"tcc(
    <text id="Both" state="d"><freeze_state if="True" state="one"/><freeze_state if="True" state="two"/></text>
    <text id="First" state="d"><freeze_state if="True" state="one"/><freeze_state if="False" state="two"/></text>
    <text id="None" state="d"><freeze_state if="False" state="one"/></text>)tcc");
  auto s = Context(*p);
  EvaluateAll(*s);
  struct {
    const char* Id;
    const char* State;
    bool Frozen;
  } cases[] = {{"Both", "two", true}, {"First", "one", false}, {"None", "d", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(State(*s, c.Id), c.State) << c.Id;
    EXPECT_EQ(s->FindVariable(c.Id)->FreezeState.AsBoolean(), c.Frozen) << c.Id;
  }
}

TEST_P(EvaluationTest, GenerateFalseKeepsTheWholeSubtreeFromRunning) {
  // The not_selected script on G is there on purpose: it would run for an option that is merely
  // unselected, so its missing line shows that a false generate condition stops both kinds of
  // script. D's own condition, which would log "D?", is not evaluated either, and the walk goes on
  // with the sibling E.
  auto p = MakeProduct(R"tcc(
    <group id="G" caption="off">
      <generate_option if="False"/>
      <makefile_generator><not_selected>Gobal.AddLineToMakeFile('G');</not_selected></makefile_generator>
      <text id="D" state="x">
        <generate_option if="Seen('D?', True)"/>
        <makefile_generator><selected>Gobal.AddLineToMakeFile('D');</selected></makefile_generator>
      </text>
    </group>
    <text id="E" state="x"><makefile_generator><selected>Gobal.AddLineToMakeFile('E');</selected></makefile_generator></text>)tcc");
  auto s = Context(*p);
  EvaluateAll(*s);
  EXPECT_EQ(Lines(*s), (Strings{"E"}));
  EXPECT_FALSE(s->FindVariable("G")->Selected());
}

TEST_P(EvaluationTest, AChoiceIsOneExactlyWhenItsIdIsInTheParentsList) {
  // Blanks around the comma are not part of the ids, so "a , b" selects a and b. B2 is compared as
  // a whole id and is not matched by b.
  auto p = MakeProduct(R"tcc(
    <choices id="CH" state="a , b"><choice id="a"/><choice id="b"/><choice id="B2"/></choices>)tcc");
  auto s = Context(*p);
  EvaluateAll(*s);
  EXPECT_EQ(State(*s, "a"), "1");
  EXPECT_EQ(State(*s, "b"), "1");
  EXPECT_EQ(State(*s, "B2"), "0");
  // The steps share one context, so each list follows from the one before. Writing 1 appends the
  // id at the end, while "yes" takes it out just as "0" does: b leaves a list of b,B2 and comes
  // back behind B2, giving B2,b.
  struct {
    const char* Id;
    const char* Write;
    const char* List;
  } steps[] = {{"B2", "1", "a,b,B2"}, {"a", "0", "b,B2"}, {"b", "yes", "B2"}, {"b", "1", "B2,b"}};
  for (const auto& step : steps) {
    s->GetOrCreateVariable(step.Id)->SetState(script::Variant(step.Write));
    EXPECT_EQ(State(*s, "CH"), step.List) << step.Id << " := " << step.Write;
  }
  // The same from a script.
  s->Execute("a.State := '1'; B2.State := '0';", "", "");
  // Starting from B2,b the first statement gives B2,b,a and the second takes B2 out.
  EXPECT_EQ(State(*s, "CH"), "b,a");
  // Assigning to the id itself changes nothing.
  s->Execute("CH := 'zzz';", "", "");
  EXPECT_EQ(State(*s, "CH"), "b,a");
}

TEST_P(EvaluationTest, TableColumnsAreEvaluatedOncePerRow) {
  // The table's state lists each column's id followed by its cells, here X with 1,2,3 and Y with
  // a,b,c, which makes three rows.
  auto p = MakeProduct(R"tcc(
    <table_edit id="T" state="X,1,2,3,Y,a,b,c">
      <makefile_generator><selected>Gobal.AddLineToMakeFile('T');</selected></makefile_generator>
      <column><text id="X"><makefile_generator><selected>Gobal.AddLineToMakeFile('X' + X.State);</selected></makefile_generator></text></column>
      <column><text id="Y"><generate_option if="Seen('gY', True)"/>
        <makefile_generator><selected>Gobal.AddLineToMakeFile('Y' + Y.State);</selected></makefile_generator></text></column>
    </table_edit>)tcc");
  auto s = Context(*p);
  EvaluateAll(*s);
  // Row one gives X1, gY, Ya: Y's condition runs when Y's turn in the row comes, after X's script,
  // and again in each later row. The table's own selected script adds no line.
  EXPECT_EQ(Lines(*s), (Strings{"X1", "gY", "Ya", "X2", "gY", "Yb", "X3", "gY", "Yc"}));
}

TEST_P(EvaluationTest, ASuffixTestRunsItsScriptsOncePerProjectFile) {
  // The files are tested in document order: a.c does not match and logs "not", then b.S matches .s
  // and logs "sel".
  auto p = MakeProduct(R"tcc(
    <file_suffix_in_project id="S"><suffix>.s</suffix>
      <makefile_generator><selected>Gobal.AddLineToMakeFile('sel');</selected>
        <not_selected>Gobal.AddLineToMakeFile('not');</not_selected></makefile_generator>
    </file_suffix_in_project>)tcc",
                       toolchain_test::kSeenScript, {"a.c", "b.S"});
  auto s = Context(*p);
  EvaluateAll(*s);
  // Case ignored.
  EXPECT_EQ(Lines(*s), (Strings{"not", "sel"}));
  // The state is the full path of the matching file, in the file's own spelling.
  EXPECT_EQ(State(*s, "S"), p->ProjectDir() + "/b.S");
}

TEST_P(EvaluationTest, FileTestsTakeRelativeNamesInTheProjectFolder) {
  auto p = MakeProduct(R"tcc(
    <file_exists id="Here"><file>marker.txt</file></file_exists>
    <file_exists id="Missing"><file>missing.txt</file></file_exists>
    <file_exists id="Any"/>
    <text id="Uses" state="x"><makefile_generator><selected>Gobal.AddLineToMakeFile(Here.State + '/' + Missing.State);</selected></makefile_generator></text>)tcc");
  // The marker is written after the project has been opened, so finding it shows that the disk is
  // looked at later than the loading of the definition.
  p->Dir.Write("proj/marker.txt", "");
  auto s = Context(*p);
  EvaluateAll(*s);
  EXPECT_EQ(State(*s, "Here"), "SELECTED");
  EXPECT_EQ(State(*s, "Missing"), "");
  // A file test that names no file counts as passed.
  EXPECT_EQ(State(*s, "Any"), "SELECTED");
  EXPECT_EQ(Lines(*s), (Strings{"SELECTED/"}));
}

TEST_P(EvaluationTest, AToolIdStaysCurrentUntilTheWalkLeavesItsParentsChildren) {
  // The definition needs both tools here, as the default one has only CC. G2 is itself one of G1's
  // children, so its tool id belongs to that level and leaving G2 does not end it. By the same
  // rule CC belongs to the level of G1 and still holds for d, after G1 is done.
  auto p = MakeProduct(R"tcc(
    <group id="G1"><tool_id id_ref="CC"/>
      <text id="a" state="x"><makefile_generator><selected>Gobal.AddToolCmdOption('-a');</selected></makefile_generator></text>
      <group id="G2"><tool_id id_ref="LK"/>
        <text id="b" state="x"><makefile_generator><selected>Gobal.AddToolCmdOption('-b');</selected></makefile_generator></text>
      </group>
      <text id="c" state="x"><makefile_generator><selected>Gobal.AddToolCmdOption('-c');</selected></makefile_generator></text>
    </group>
    <text id="d" state="x"><makefile_generator><selected>Gobal.AddToolCmdOption('-d');</selected></makefile_generator></text>)tcc",
                       toolchain_test::kSeenScript, {}, R"tcc(<tool id="CC"/><tool id="LK"/>)tcc");
  auto s = Context(*p);
  EvaluateAll(*s);
  // LK was pushed inside G1's children and stays until the walk leaves them; then CC is current again.
  EXPECT_EQ(s->GlobalVar->GetToolCmdOption("CC"), "-a -d");
  // The option c stands outside G2, yet its text goes to LK because it follows G2 among the same
  // children.
  EXPECT_EQ(s->GlobalVar->GetToolCmdOption("LK"), "-b -c");
}

TEST_P(EvaluationTest, DefaultsComeFromTheStateOrTheDefaultScript) {
  // For Scripted the script's result replaces the state p. Its Suffix function comes from the
  // global scripts, so those must already be callable while defaults are loaded. Passing global
  // scripts replaces the default argument, which is why kSeenScript is put in front by hand.
  auto p = MakeProduct(R"tcc(
    <text id="Plain" state="p"/>
    <text id="Scripted" state="p" defaultState_script="'from' + Suffix"/>
    <choices id="Picks" state="two"><choice id="one"/><choice id="two"/></choices>)tcc",
                       std::string(toolchain_test::kSeenScript) + "function Suffix: String;\nbegin\n  Result := '-script';\nend;\n");
  MessageRecorder boxes;
  auto s = Context(*p);
  EvaluateAll(*s);
  EXPECT_EQ(State(*s, "Plain"), "p");
  EXPECT_EQ(State(*s, "Scripted"), "from-script");
  EXPECT_EQ(State(*s, "two"), "1");
  EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].Text;
}

TEST_P(EvaluationTest, ADefaultScriptThatFailsLeavesTheDefaultText) {
  // The division by zero makes the script fail at run time, so the plain state text stands and
  // exactly one box quotes the script's source.
  auto p = MakeProduct(R"tcc(<text id="Broken" state="kept" defaultState_script="Copy(1 div 0)"/>)tcc");
  MessageRecorder boxes;
  auto s = Context(*p);
  EvaluateAll(*s);
  EXPECT_EQ(State(*s, "Broken"), "kept");
  // This has to be an ASSERT, since the next check indexes the first box.
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_NE(boxes.Boxes[0].Text.find("Copy(1 div 0)"), std::string::npos) << boxes.Boxes[0].Text;
}

TEST_P(EvaluationTest, HostScriptVariablesPresetOptionsByIdOnly) {
  auto p = MakeProduct(R"tcc(<text id="A" state="d"/>)tcc");
  // The entries are added before the context is made. No evaluation pass follows, so A reads 1
  // instead of its default d without one.
  p->Project->ScriptVariables.Add("A=1");
  p->Project->ScriptVariables.Add("Nope=2");
  auto s = Context(*p);
  EXPECT_EQ(State(*s, "A"), "1");
  EXPECT_EQ(s->FindVariable("Nope"), nullptr);
  script::Variant v;
  s->Evaluate("Nope", "", v, "");
  // An entry that matches no option id does not become a script variable either: the name gives an
  // empty value and not 2.
  EXPECT_TRUE(v.IsEmpty());
}

TEST_P(EvaluationTest, AnOptionIdWinsOverARegisteredNameOfTheSameSpelling) {
  // Copy is a routine of the language, CopyFile one that the toolchain core registers.
  auto p = MakeProduct(R"tcc(
    <text id="Copy" state="x"/><text id="CopyFile" state="y"/>
    <text id="Uses" state="z"><makefile_generator><selected>Gobal.AddLineToMakeFile(Copy.State + CopyFile.State);</selected></makefile_generator></text>)tcc");
  MessageRecorder boxes;
  auto s = Context(*p);
  EvaluateAll(*s);
  // Had either name gone to the routine, there would be no option state behind .State and the line
  // could not be "xy".
  EXPECT_EQ(Lines(*s), (Strings{"xy"}));
  EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].Text;
}

TEST_P(EvaluationTest, AConditionThatGivesNoBooleanIsReportedAndChangesNothing) {
  auto p = MakeProduct(R"tcc(<text id="A" state="x"><generate_option if="'abc'"/></text>)tcc");
  MessageRecorder boxes;
  auto s = Context(*p);
  EvaluateAll(*s);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(boxes.Boxes[0].Text.rfind("Exception happened:", 0), 0u) << boxes.Boxes[0].Text;
  EXPECT_NE(boxes.Boxes[0].Text.find("\r\nSource:'abc'\r\nFile:"), std::string::npos) << boxes.Boxes[0].Text;
  // The string cannot be taken as a Boolean, so the condition counts for nothing and Generate
  // stays true, where a result of False would have cleared it.
  EXPECT_TRUE(s->FindVariable("A")->Generate);
}

TEST_P(EvaluationTest, OptionsWithoutIdAreNamedWhenWarningsAreWanted) {
  // Neither the text nor the subgroup has an id, but only the text is reported.
  auto p = MakeProduct(R"tcc(<group id="G"><text caption="Nameless"/><subgroup caption="sub"/></group>)tcc");
  MessageRecorder boxes;
  auto s = Context(*p);
  s->ShowWarnings = true;
  EvaluateAll(*s);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0].Text, "No id for option [type:TOptionText] [caption:Nameless]");
}

namespace {

// Leaves the choice of nodes to the base class, whose bool argument picks the global or the local
// pass, and notes the id of each node handed to Visit. The cast is unchecked, so it may be walked
// over option trees only.
class TRecordingVisitor : public TOptionLGVisitor {
 public:
  using TOptionLGVisitor::TOptionLGVisitor;
  Strings Seen;
  void Visit(TVisitable& node) override { Seen.push_back(static_cast<TOption&>(node).Id); }
};

}  // namespace

TEST_P(EvaluationTest, GlobalAndLocalPassesWalkTheirOwnOptions) {
  auto p = MakeProduct(R"tcc(
    <text id="Both"/><text id="ProjectOnly"><global/></text>
    <group id="FileGroup"><local/><text id="Inner"/></group>
    <bitfield_list id="Bits"><bitfield id="Bit"/></bitfield_list>)tcc");
  auto s = Context(*p);
  TOptionGroup& root = *p->Toolchain()->Options->VisitRoot;
  TRecordingVisitor global(s.get(), p->Toolchain(), true), local(s.get(), p->Toolchain(), false);
  root.Accept(global);
  root.Accept(local);
  // The empty first entry is the root group, which has no id. An option without a marker is in
  // both passes, <global/> keeps ProjectOnly out of the local one, and <local/> on FileGroup takes
  // Inner out of the global one with it. The bit field list and its bit show up in neither.
  EXPECT_EQ(global.Seen, (Strings{"", "Both", "ProjectOnly"}));
  EXPECT_EQ(local.Seen, (Strings{"", "Both", "FileGroup", "Inner"}));
}

TEST_P(EvaluationTest, AnUnknownRoutineOrAMisspelledOptionIdIsReportedByItsNameWithTheScriptsPlace) {
  const std::string selected = "/makefile_generator/selected", condition = "/generate_option/if";
  struct Case {
    std::string script;
    std::string where;   // the script's element below the option B
    const char* reason;  // nullptr: runs without a report
  } cases[] = {
      {"NoSuchRoutine(42);", selected, "Undeclared identifier: NoSuchRoutine"},
      {"if CC_Featurez.State = '1' then Gobal.AddToolCmdOption('-x');", selected, "Undeclared identifier: CC_Featurez"},
      {"Gobal.AddToolCmdOption(CC_Featurez.State);", selected, "Undeclared identifier: CC_Featurez"},
      {"CC_Featurez.State := '0';", selected, "Undeclared identifier: CC_Featurez"},
      {"NoSuchFunction(1) = 2", condition, "Undeclared identifier: NoSuchFunction"},
      {"CC_Featurez.State = '1'", condition, "Undeclared identifier: CC_Featurez"},
      // An unknown property of a known option stays the property's fault.
      {"if CC_Feature.Stat = '1' then Gobal.AddToolCmdOption('-x');", selected, "Undeclared identifier: Stat"},
      // Names without a declaration are variables that hold nothing until a script gives them a value.
      {"if NeverSet = 1 then Gobal.AddToolCmdOption('-x');", selected, nullptr},
      {"Shared := 'v'; Gobal.AddToolCmdOption(Shared);", selected, nullptr},
      {"if CC_Feature.State = '1' then Gobal.AddToolCmdOption('-x');", selected, nullptr},
      {"CC_Feature.State = '1'", condition, nullptr},
  };
  for (const auto& c : cases) {
    // The core is restarted so that no case can rest on what an earlier one left behind. The
    // previous turn's product and context are already gone here, as they end with the loop body.
    toolchain::Finalize();
    toolchain::Initialize();
    // The script goes into the XML as it is, so a new case must avoid < and &, and a condition
    // also double quotes, which would end the attribute.
    std::string b = c.where == selected ? "<makefile_generator><selected>" + c.script + "</selected></makefile_generator>"
                                        : "<generate_option if=\"" + c.script + "\"/>";
    auto p = MakeProduct(R"tcc(<text id="CC_Feature" state="1"/><text id="B" state="1">)tcc" + b + "</text>");
    MessageRecorder boxes;
    auto s = Context(*p);
    EvaluateAll(*s);
    if (!c.reason) {
      EXPECT_TRUE(boxes.Boxes.empty()) << c.script << ": " << boxes.Boxes[0].Text;
      continue;
    }
    ASSERT_EQ(boxes.Boxes.size(), 1u) << c.script;
    // A statement's report gives the reason after "Reason:", an expression's after "Script Error:".
    const std::string& text = boxes.Boxes[0].Text;
    // The colon and the line end fix both sides of the reason, so a report naming State would not
    // pass for the expected Stat.
    EXPECT_NE(text.find(std::string(":") + c.reason + "\r\n"), std::string::npos) << text;
    // The report must also lead to the script's element: for NoSuchRoutine the path goes on from
    // option B with /makefile_generator/selected, for a condition with /generate_option/if.
    EXPECT_NE(text.find("/t.tcc\r\nXPath:/tool_chain/options/text[@id='B']" + c.where), std::string::npos) << text;
  }
}
