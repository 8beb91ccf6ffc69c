// The toolchain model and the option tree: the visiting protocol, option kinds, selection tests, table
// options and the option-id index.
#include <gtest/gtest.h>

#include "classlib/exception.h"
#include "test_support.h"
#include "toolchain/tool_chain.h"

using namespace toolchain;
using toolchain_test::MessageRecorder;

namespace {

// Writes down every call it gets, naming options and tools by id.
class RecordingVisitor : public TSimpleVisitor {
 public:
  // Kept in call order, so a test compares the whole walk, nesting included, with one flat list.
  std::vector<std::string> Calls;
  // The default has to be an id that no option here uses. An empty string would not do, because a
  // root made without an id has the empty id and would itself be declined.
  std::string Skip = "-";  // an option id whose subtree is declined

  // The question is logged before it is answered, so a declined option leaves a "can" entry with
  // no "visit" after it.
  bool CanVisit(TVisitable& node) override {
    auto* o = dynamic_cast<TOption*>(&node);
    Calls.push_back("can " + (o ? o->Id : std::string("?")));
    return !(o && o->Id == Skip);
  }
  // Options, tools and macros are logged by their own id or name. Any other node falls through to
  // its class name, which is how the toolchain, its tool list and a tool action show up.
  void Visit(TVisitable& node) override {
    if (auto* o = dynamic_cast<TOption*>(&node))
      Calls.push_back("visit " + o->Id);
    else if (auto* t = dynamic_cast<TTool*>(&node))
      Calls.push_back("visit tool " + t->Id);
    else if (auto* m = dynamic_cast<TMacroDef*>(&node))
      Calls.push_back("visit macro " + m->Name);
    else
      Calls.push_back("visit " + node.ClassName());
  }
  // The base method runs first because it keeps Depth. Without that call the check for a Depth of
  // 0 at the end of a walk would prove nothing.
  void EnterChildren() override {
    TSimpleVisitor::EnterChildren();
    Calls.push_back("enter");
  }
  void LeaveChildren() override {
    TSimpleVisitor::LeaveChildren();
    Calls.push_back("leave");
  }
};

// The id is set after the child has been created and attached, so the option hangs in the tree
// with an empty id until then.
TOption* AddOption(TOption& parent, int kind, const std::string& id) {
  TOption* o = parent.AddChild(kind);
  o->Id = id;
  return o;
}

}  // namespace

TEST(Visiting, ToolchainWalksToolsThenOptions) {
  TToolChain tc;
  TTool* cc = tc.Tools->AddTool();
  cc->Id = "CC";
  cc->AddAction()->ActionText = "gcc";
  // The macro goes into both lists, yet the expected walk names it once: a macro present in both
  // must not be visited twice.
  tc.Tools->OwnMacros.Add(new TMacroDef("M", nullptr));
  tc.Tools->AllMacros.Add(tc.Tools->OwnMacros[0]);
  TOption* g = AddOption(*tc.Options->OwnRoot, okGroup, "g");
  AddOption(*g, okText, "t");
  // The group already hangs under OwnRoot and is listed again here. The walk is still expected to
  // pass one root, logged with an empty id, and to reach g once.
  tc.Options->VisitRoot->Children.Add(g);

  RecordingVisitor v;
  tc.Accept(v);
  // Each "enter" has its "leave", seven of each. An option without children, such as t, still gets
  // the pair, while the tool action gets none. The "can" question is put for options but not for
  // the toolchain, tools or macros.
  std::vector<std::string> expected = {
      "visit TToolChain", "enter",
      "visit TTools", "enter", "visit macro M", "visit tool CC", "enter", "visit TToolAction", "leave", "leave",
      "visit TOptionsDefinition", "enter",
      "can ", "visit ", "enter", "can g", "visit g", "enter", "can t", "visit t", "enter", "leave", "leave",
      "leave", "leave",
      "leave"};
  EXPECT_EQ(v.Calls, expected);
  EXPECT_EQ(v.Depth, 0);
}

TEST(Visiting, DecliningAnOptionSkipsItsSubtree) {
  TOptionGroup root;
  TOption* a = AddOption(root, okGroup, "a");
  AddOption(*a, okText, "a1");
  AddOption(root, okText, "b");
  RecordingVisitor v;
  v.Skip = "a";
  root.Accept(v);
  // Declining a suppresses its visit, its enter and leave pair and even the question for a1. The
  // walk then goes on with the sibling b.
  std::vector<std::string> expected = {"can ", "visit ", "enter", "can a", "can b", "visit b", "enter", "leave",
                                       "leave"};
  EXPECT_EQ(v.Calls, expected);
}

// The surplus leave is dropped, not carried as a debt: the next enter gives 1, where a plain
// counter would go from -1 to 0.
TEST(Visiting, DepthNeverGoesBelowZero) {
  TSimpleVisitor v;
  v.LeaveChildren();
  EXPECT_EQ(v.Depth, 0);
  v.EnterChildren();
  EXPECT_EQ(v.Depth, 1);
}

TEST(OptionTree, AddChildMakesTheKindsClassWithItsValueRole) {
  // One row for each kind, with the class that AddChild must create and the role it must set. A
  // new kind needs a row here and a higher child count below.
  struct Case {
    int kind;
    const char* cls;
    int role;
  } cases[] = {
      {okGroup, "TOptionGroup", 0},         {okText, "TOptionText", 0},
      {okChoices, "TOptionChoices", 0},     {okChoice, "TOptionChoice", 1},
      {okFileExists, "TOptionFileExists", 2}, {okFileSuffixInProject, "TOptionFileSuffixInProject", 2},
      {okBitfieldTest, "TOptionBitfieldTest", 2}, {okTableEdit, "TOptionTableEdit", 0},
      {okColumn, "TOptionColumn", 1},       {okBitfieldList, "TOptionBitfieldList", 0},
      {okBitfield, "TOptionBitfield", 1},   {okButton, "TOptionButton", 0},
      {okSubGroup, "TOptionSubGroup", 0},   {okCmdOptions, "TOptionCmdOptions", 2},
  };
  TOptionGroup root;
  TOption* parent = root.AddChild(okGroup);
  for (const auto& c : cases) {
    TOption* o = parent->AddChild(c.kind);
    EXPECT_EQ(o->ClassName(), c.cls);
    EXPECT_EQ(o->Kind, c.kind);
    EXPECT_EQ(o->ValueRole, c.role) << c.cls;
    // The parent is itself a child of the root, so an option added to it sits two steps down.
    EXPECT_EQ(o->Level, 2);
    EXPECT_EQ(o->Parent, parent);
  }
  EXPECT_EQ(parent->Children.Count(), 14);
  // This adds a fifteenth child, so it has to come after the count of 14.
  EXPECT_EQ(parent->AddChild(okCmdOptions)->Caption, "Command line options");
  try {
    // The number 14 matches no kind, and AddChild must raise an assertion for it instead of
    // returning a child.
    parent->AddChild(14);
    FAIL();
  } catch (const classlib::EAssertionFailed& e) {
    // Calling rfind with position 0 tests for a prefix, so the rest of the message may change
    // without breaking the test.
    EXPECT_EQ(e.Message().rfind("forgot new type in case", 0), 0u);
  }
}

// The search for a parent group climbs past a subgroup: leaf sits in sub, but its group is g. At
// the root the search ends with null.
TEST(OptionTree, SubGroupIsNoGroup) {
  TOptionGroup root;
  TOption* g = root.AddChild(okGroup);
  TOption* sub = g->AddChild(okSubGroup);
  TOption* leaf = sub->AddChild(okText);
  EXPECT_EQ(leaf->GetParentGroup(), g);
  EXPECT_EQ(g->GetParentGroup(), &root);
  EXPECT_EQ(root.GetParentGroup(), nullptr);
}

// Neither a group nor a hidden text option counts as a visible option, so the root still reports
// none after both are added. A button counts for both questions.
TEST(OptionTree, ButtonsAndVisibleOptions) {
  TOptionGroup root;
  EXPECT_TRUE(root.HasNoVisibleOptions());
  root.AddChild(okGroup);
  TOption* hidden = root.AddChild(okText);
  hidden->Visible = false;
  EXPECT_TRUE(root.HasNoVisibleOptions());
  EXPECT_FALSE(root.HasButton());
  root.AddChild(okButton);
  EXPECT_FALSE(root.HasNoVisibleOptions());
  EXPECT_TRUE(root.HasButton());
}

// The state is split at commas and the blanks around each item are dropped, so "a , b" selects a
// and b. Whole items are compared, which is why "ab" does not select a, and case matters, which is
// why B stays unselected.
TEST(Selection, ChoicesCompareIdsExactlyInACommaList) {
  TOptionGroup root;
  TOption* choices = root.AddChild(okChoices);
  TOption* a = AddOption(*choices, okChoice, "a");
  TOption* b = AddOption(*choices, okChoice, "b");
  TOption* upper = AddOption(*choices, okChoice, "B");
  EXPECT_TRUE(a->IsSelectedBy("a , b"));
  EXPECT_TRUE(b->IsSelectedBy("a , b"));
  EXPECT_FALSE(upper->IsSelectedBy("a , b"));
  EXPECT_FALSE(a->IsSelectedBy(""));
  EXPECT_FALSE(a->IsSelectedBy("ab"));
}

TEST(Selection, TextOptions) {
  TOptionGroup root;
  TOption* shown = root.AddChild(okText);
  TOption* hidden = root.AddChild(okText);
  hidden->Visible = false;
  // For a visible option any text that is not blank selects it, even the word NOTSELECTED. For a
  // hidden one that word, with surrounding blanks ignored, means unselected, as does an empty
  // state.
  struct Case {
    TOption* option;
    const char* state;
    bool selected;
  } cases[] = {
      {shown, "x", true},  {shown, "  ", false}, {shown, "NOTSELECTED", true},
      {hidden, "x", true}, {hidden, " NOTSELECTED ", false}, {hidden, "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.option->IsSelectedBy(c.state), c.selected) << c.state;
  // Once a hidden option has a GenerateIf script, the same two states that left it unselected
  // above count as selected.
  hidden->GenerateIf = std::make_unique<TOptionScript>("g", "True", "");
  EXPECT_TRUE(hidden->IsSelectedBy("NOTSELECTED"));
  EXPECT_TRUE(hidden->IsSelectedBy(""));
}

// A group is selected when the state equals its id, case included. The file test has no id here
// and is still selected by a state that is not empty.
TEST(Selection, BaseKindsCompareTheIdAndTestsCompareNonEmpty) {
  TOptionGroup root;
  TOption* group = AddOption(root, okGroup, "g");
  EXPECT_TRUE(group->IsSelectedBy("g"));
  EXPECT_FALSE(group->IsSelectedBy("G"));
  EXPECT_TRUE(root.AddChild(okFileExists)->IsSelectedBy("SELECTED"));
  EXPECT_FALSE(root.AddChild(okTableEdit)->IsSelectedBy(""));
}

// The display kind follows the number of choices until Single is set: 3 with none, 2 with one, 1
// with two, then 0 for the same two choices once Single is true. The checks therefore depend on
// the order of the steps. Lookups by id or caption respect case and give an empty string on a
// miss.
TEST(Choices, DisplayKindAndLookups) {
  TOptionGroup root;
  auto* choices = static_cast<TOptionChoices*>(root.AddChild(okChoices));
  EXPECT_EQ(choices->GetDisplayKind(), 3);
  EXPECT_EQ(choices->GetFirstChoice(), nullptr);
  TOption* a = AddOption(*choices, okChoice, "a");
  a->Caption = "Alpha";
  EXPECT_EQ(choices->GetDisplayKind(), 2);
  AddOption(*choices, okChoice, "b")->Caption = "Beta";
  EXPECT_EQ(choices->GetDisplayKind(), 1);
  choices->Single = true;
  EXPECT_EQ(choices->GetDisplayKind(), 0);
  EXPECT_EQ(choices->GetFirstChoice(), a);
  EXPECT_EQ(choices->GetChoiceCaption("b"), "Beta");
  EXPECT_EQ(choices->GetChoiceCaption("B"), "");
  EXPECT_EQ(choices->GetChoiceId("Alpha"), "a");
  EXPECT_EQ(choices->GetChoiceId("alpha"), "");
}

// Items are matched without regard to case, unlike the selection test for choices. Adding B to
// "a,b" changes nothing because b is already there, and removing A from "a,b,a" takes out the
// first match and leaves the second.
TEST(Choices, ToggleListItem) {
  EXPECT_EQ(ToggleListItem("a,b", "c", true), "a,b,c");
  EXPECT_EQ(ToggleListItem("a,b", "B", true), "a,b");
  EXPECT_EQ(ToggleListItem("a,b,a", "A", false), "b,a");
  EXPECT_EQ(ToggleListItem("a", "a", false), "");
  EXPECT_EQ(ToggleListItem("", "x", true), "x");
}

// Setting the lower bound to 5 lifts an Msb of 2 to 5, and a minimum of 20 lifts a maximum of 10
// to 20. A minimum of 4 leaves the 10 alone. The adjustment happens in the setters, so the order
// of assignments matters.
TEST(BitRanges, LowerBoundRaisesTheUpperOnlyWhenSet) {
  TOptionBitfieldTest t;
  t.Msb = 2;
  t.SetLsb(5);
  EXPECT_EQ(t.Msb, 5);
  t.Msb = 3;  // a later upper bound is kept as given
  EXPECT_EQ(t.Msb, 3);
  t.MaxValue = 10;
  t.SetMinValue(4);
  EXPECT_EQ(t.MaxValue, 10);
  t.SetMinValue(20);
  EXPECT_EQ(t.MaxValue, 20);
}

namespace {

// A table option with columns of the given ids.
TOptionTableEdit* MakeTable(TOptionGroup& root, std::vector<std::string> ids) {
  auto* table = static_cast<TOptionTableEdit*>(root.AddChild(okTableEdit));
  // The id goes on a text option inside the column and the column itself gets none, since a table
  // reads its column ids from there.
  for (const auto& id : ids) AddOption(*table->AddChild(okColumn), okText, id);
  return table;
}

}  // namespace

// A row is stored as NAME=VALUE. With an empty value the equals sign is left out, so Y is stored
// bare and reads back with an empty value. No rows give an empty state, and a blank state gives no
// rows.
TEST(Tables, MacroPairIsStoredAsNamesAndValues) {
  TOptionGroup root;
  TOptionTableEdit* t = MakeTable(root, {"CMacro", "CValue"});
  EXPECT_TRUE(t->IsMacroPair());
  EXPECT_EQ(t->RowsToState({{"X", "1"}, {"Y", ""}}), "X=1,Y");
  EXPECT_EQ(t->StateToRows("X=1,Y"), (TTableArray{{"X", "1"}, {"Y", ""}}));
  EXPECT_EQ(t->RowsToState({}), "");
  EXPECT_TRUE(t->StateToRows("  ").empty());
}

TEST(Tables, MacroPairWithAValueHoldingBlanksReadsBack) {
  TOptionGroup root;
  TOptionTableEdit* t = MakeTable(root, {"lkmacro", "LKVALUE"});
  // These values hold a comma, blanks and double quotes, the characters that split or quote items
  // in the stored text. The check is on the round trip, not on the exact stored form.
  TTableArray rows = {{"MSG", "hello, world"}, {"Q", "say \"hi\""}};
  EXPECT_EQ(t->StateToRows(t->RowsToState(rows)), rows);
}

TEST(Tables, BadMacroNamesAreReportedAndDropped) {
  TOptionGroup root;
  TOptionTableEdit* t = MakeTable(root, {"AsmMacro", "AsmValue"});
  MessageRecorder boxes;
  // Names are trimmed before they are judged and stored, so " OK " is kept as OK and a name of
  // blanks counts as empty. The message for 9x still quotes the name as typed. The recorder has to
  // exist before this call to catch the boxes.
  EXPECT_EQ(t->RowsToState({{"  ", "1"}, {" 9x ", "2"}, {" OK ", "3"}}), "OK=3");
  ASSERT_EQ(boxes.Boxes.size(), 2u);
  EXPECT_EQ(boxes.Boxes[0].Text, "Macro Error: macro name cannot be empty");
  EXPECT_EQ(boxes.Boxes[1].Text, "Macro Error: invalid macro name \" 9x \"");
}

// What of a stored macro table defines nothing that a person meant: an item whose quotes split it (the
// delimited-text rule leaves more than NAME and VALUE), a name that is no identifier, a value without a name.
TEST(Tables, MacroRowsThatDefineNothingAreNamed) {
  TOptionGroup root;
  TOptionTableEdit* t = MakeTable(root, {"CMacro", "CValue"});
  // Two stored forms are covered: NAME=VALUE items, and column ids each followed by their cells.
  // In "CMacro,9X,,CValue,1,2" the names are 9X and an empty one and the values are 1 and 2, so
  // the second row has a value without a name. In the last case the second row is empty in both
  // cells and is not reported.
  const struct {
    const char* State;
    std::vector<std::string> Problems;
  } cases[] = {
      {"LED_PIN=13,NAME,MSG=\"\"\"a\"\"\",\"TXT=\"\"\"\"\"\"a b\"\"\"\"\"\"\"", {}},
      {"A,,B", {}},  // two commas in a row: nothing was meant there
      // the item A=""x, y"" splits at "=" into A, an empty quoted part and two more
      {"\"A=\"\"\"\"x, y\"\"\"\"\",B=1", {"the item A=\"\"x, y\"\" gives no macro name"}},
      // a blank ends an item outside quotes: VENDOR="""ACME, Ltd and Bremen"""
      {"VENDOR=\"\"\"ACME Ltd, Bremen\"\"\"", {"Bremen\"\"\" is no macro name"}},
      {"=5,9X=1", {"the item =5 gives no macro name", "9X=1 is no macro name"}},
      {"CMacro,9X,,CValue,1,2", {"9X is no macro name", "the value 2 has no macro name"}},
      {"CMacro,A,,CValue,1,", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(t->MacroRowProblems(c.State), c.Problems) << c.State;
  // A table of other columns takes any text.
  EXPECT_TRUE(MakeTable(root, {"Name", "Start"})->MacroRowProblems("=5,9X=1").empty());
}

TEST(Tables, ThreeColumnsRoundTripColumnMajor) {
  TOptionGroup root;
  TOptionTableEdit* t = MakeTable(root, {"Name", "Start", "Size"});
  EXPECT_FALSE(t->IsMacroPair());
  // Each column id is followed by that column's cells, so two rows of three columns become nine
  // items. The cell 1 K is quoted because its blank would otherwise end the item.
  TTableArray rows = {{"rom", "0", "4K"}, {"ram", "0x1000", "1 K"}};
  std::string state = t->RowsToState(rows);
  EXPECT_EQ(state, "Name,rom,ram,Start,0,0x1000,Size,4K,\"1 K\"");
  EXPECT_EQ(t->StateToRows(state), rows);
}

TEST(Tables, LooseColumnsFillShortColumnsWithEmptyCells) {
  TOptionGroup root;
  TOptionTableEdit* t = MakeTable(root, {"Name", "Start", "Size"});
  // Column ids are recognised in any case. The longest column sets the number of rows: Name has
  // three cells, Start one and Size two, so three rows come out, with gaps filled by empty cells.
  EXPECT_EQ(t->StateToRows("name,a,b,c,START,1,size,x,y"),
            (TTableArray{{"a", "1", "x"}, {"b", "", "y"}, {"c", "", ""}}));
  // With no column id in the state there is nothing to assign the words to, so no rows result.
  EXPECT_TRUE(t->StateToRows("just,words").empty());
}

TEST(Tables, ColumnIdsComeFromTheOptionInsideEachColumnAndAreKept) {
  TOptionGroup root;
  TOptionTableEdit* t = MakeTable(root, {"A", "B"});
  // This option hangs directly under the table and not inside a column, so its id is not
  // collected.
  AddOption(*t, okText, "notacolumn");
  EXPECT_EQ(t->GetColumnIds().ToVector(), (std::vector<std::string>{"A", "B"}));
  // The ids are gathered at the first call and kept, so a column added afterwards is not seen and
  // the count stays 2. Columns have to be complete before the ids are first asked for.
  AddOption(*t->AddChild(okColumn), okText, "C");
  EXPECT_EQ(t->GetColumnIds().Count(), 2);
}

TEST(Tables, NoColumnsGiveNoRows) {
  TOptionGroup root;
  TOptionTableEdit* t = MakeTable(root, {});
  EXPECT_TRUE(t->StateToRows("a,b").empty());
}

TEST(OptionIndex, DuplicateIdsKeepTheFirstAndAreReportedOnce) {
  TToolChain tc;
  TOption* first = AddOption(*tc.Options->OwnRoot, okText, "Opt");
  TOption* second = AddOption(*tc.Options->OwnRoot, okText, "OPT");
  AddOption(*tc.Options->OwnRoot, okText, "");
  // The same option objects are listed under VisitRoot before the index is built, as in the other
  // tests that walk or index a toolchain.
  for (TOption* o : tc.Options->OwnRoot->Children) tc.Options->VisitRoot->Children.Add(o);
  MessageRecorder boxes;
  tc.BuildOptionIndex();
  // Ids are compared without case, so OPT collides with Opt. The one box names the later id, the
  // earlier option stays in the index, and the option with an empty id causes no message.
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0].Caption, "Error");
  EXPECT_EQ(boxes.Boxes[0].Text, "Option [id:OPT] already exists.");
  EXPECT_EQ(tc.FindOption("opt"), first);
  EXPECT_NE(tc.FindOption("opt"), second);
  EXPECT_EQ(tc.FindOption("missing"), nullptr);
}

TEST(OptionIndex, OnlyOptionsAndTheDefinitionAreExpected) {
  TToolChain tc;
  TLoadOptionIdsVisitor v(&tc);
  TTool tool;
  try {
    // The visitor is called directly because a tool is not among the nodes it accepts, and it must
    // raise an assertion instead of skipping the tool.
    v.Visit(tool);
    FAIL();
  } catch (const classlib::EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind("Unexpected Visitable type of [Class:TTool]", 0), 0u);
  }
}

TEST(ToolTips, GlobalTipWinsOverTheOptionsOwn) {
  TToolChain tc;
  TOption* o = AddOption(*tc.Options->OwnRoot, okText, "opt");
  o->ToolTip = "own";
  AddOption(*tc.Options->OwnRoot, okText, "other")->ToolTip = "other's";
  for (TOption* x : tc.Options->OwnRoot->Children) tc.Options->VisitRoot->Children.Add(x);
  tc.BuildOptionIndex();
  // The global tip is added after the index was built and still takes effect. It is found under
  // "OPT" although it was stored as "opt". Without one the option's own tip is used, and an
  // unknown id gives an empty string.
  tc.GlobalTooltips->Add("opt", "global");
  EXPECT_EQ(tc.GetToolTip("OPT"), "global");
  EXPECT_EQ(tc.GetToolTip("other"), "other's");
  EXPECT_EQ(tc.GetToolTip("none"), "");
}

TEST(Tools, LookupsAndSuffixes) {
  TToolChain tc;
  TTool* cc = tc.Tools->AddTool();
  cc->Id = "CC";
  cc->SuffixSrc = ".c";
  EXPECT_EQ(cc->Toolchain, &tc);
  // Tool ids are matched with case, unlike option ids, and an empty id finds nothing.
  EXPECT_EQ(tc.Tools->FindTool("CC"), cc);
  EXPECT_EQ(tc.Tools->FindTool("cc"), nullptr);
  EXPECT_EQ(tc.Tools->FindTool(""), nullptr);
  EXPECT_TRUE(ContainsToolId(*cc, tc.Tools->AllTools));
  // The suffix is matched without case and the rest of the path keeps its spelling. Stripping
  // raises an assertion when nothing would remain, as with ".c" alone, or when the name ends in
  // another suffix.
  EXPECT_EQ(cc->StripSourceSuffix("src/Main.C"), "src/Main");
  EXPECT_THROW(cc->StripSourceSuffix(".c"), classlib::EAssertionFailed);
  EXPECT_THROW(cc->StripSourceSuffix("main.s"), classlib::EAssertionFailed);
  // Each pair is the value given and the value expected: 0 to 4 are kept, and anything tried
  // outside that range becomes 0.
  int methods[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 0}, {-1, 0}};
  for (auto& m : methods) {
    cc->SetDependMethod(m[0]);
    EXPECT_EQ(cc->DependMethod, m[1]);
  }
}

// The caption wins as display name once it is set, and the name is used until then. Relative
// include paths start from the folder of SourceFile with ".." folded, so "../Lib/X.tcc" leaves Etc
// and lands in /Prod/Lib. An absolute path is returned unchanged.
TEST(Toolchain, DisplayNameAndIncludePaths) {
  TToolChain tc;
  tc.Name = "GNU C";
  EXPECT_EQ(tc.GetDisplayName(), "GNU C");
  tc.Caption = "GNU C for the board";
  EXPECT_EQ(tc.GetDisplayName(), "GNU C for the board");
  tc.SourceFile = "/Prod/Etc/Main.tcc";
  EXPECT_EQ(tc.ResolveIncludePath("Shared/Common.tcc"), "/Prod/Etc/Shared/Common.tcc");
  EXPECT_EQ(tc.ResolveIncludePath("../Lib/X.tcc"), "/Prod/Lib/X.tcc");
  EXPECT_EQ(tc.ResolveIncludePath("/abs/Y.tcc"), "/abs/Y.tcc");
}

TEST(OptionScript, BlanksInTheNameBecomeUnderscores) {
  // The name holds three blanks, and each becomes an underscore as the script is constructed.
  TOptionScript s("my opt OnChange x", "text", "loc");
  EXPECT_EQ(s.Name, "my_opt_OnChange_x");
}
