// Option sets: the definition reader, filters, conditions, script choice, generated command files (checked
// by tclsh where they are Tcl) and the project storage.

#include "fpga/fpga_options.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include "fpga_test_support.h"
#include "host/stub/project_file.h"
#include "host/stub/workspace.h"

namespace {

using namespace fpga;
using classlib::HRESULT;
using classlib::IPtr;
using classlib::MakeInterfaced;
using fpgatest::DataPath;
using fpgatest::ReadText;
using fpgatest::WriteText;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// Takes a method's name and its parenthesised parameter list and produces an override that ignores
// the arguments and answers E_NOTIMPL. The parameters keep their names but go unused, which is why
// the unused-parameter warning is switched off around the class below.
#define QF_NOT_IMPLEMENTED(Name, Params) \
  HRESULT Name Params override { return classlib::E_NOTIMPL; }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
// Gives the interface's listed methods a refusing body, so that a test double derived from it
// overrides just the ones its test needs. A call to one that was not overridden fails with
// E_NOTIMPL instead of returning made-up data.
class TInfoBase : public rtl::IDeviceInformation {
 public:
  // The macro's name is handed over without arguments; the interface's method list then applies it
  // to its entries. A method added to that list therefore gets a stub here without an edit.
  QL_IDeviceInformation_METHODS(QF_NOT_IMPLEMENTED)
};
#pragma GCC diagnostic pop

// A device as the host would describe it. Only the family is chosen by the caller; base, package
// and speed are fixed, so tests built on it tell devices apart by family alone.
class TDeviceInfo : public classlib::TInterfacedObject, public TInfoBase {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IDeviceInformation)
 public:
  explicit TDeviceInfo(std::string AFamily) : Family(std::move(AFamily)) {}
  std::string Family, Base = "XC3S200", Package = "FT256", Speed = "-4";
  // The comma operator assigns the out parameter first and then yields S_OK as the result; the
  // three getters below work the same way.
  HRESULT GetFamilyName(std::string& R) override { return R = Family, classlib::S_OK; }
  HRESULT GetBaseName(std::string& R) override { return R = Base, classlib::S_OK; }
  HRESULT GetPackageName(std::string& R) override { return R = Package, classlib::S_OK; }
  HRESULT GetSpeedGradeName(std::string& R) override { return R = Speed, classlib::S_OK; }
};

// Googletest builds a new fixture object for each test, so every test starts from a freshly loaded
// option set and may change values, markers and conditions freely. The device lookup is not part
// of the object and has to be undone in TearDown.
class FPGAOptions : public fpgatest::BoxesTest {
 protected:
  void SetUp() override {
    // The base goes first: it creates the scratch folder and hooks the message boxes, so a box
    // raised while the definitions load is recorded too.
    BoxesTest::SetUp();
    // Stands in for the host's device list. Two names are known, one in family Spartan3 and one in
    // Virtex; any other name gives an empty pointer, which is how the tests express a device the
    // host does not know.
    SetDeviceLookup([](const std::string& name) -> IPtr<rtl::IDeviceInformation> {
      if (name == "xc3s200-ft256") return MakeInterfaced<TDeviceInfo>("Spartan3");
      if (name == "xcv300") return MakeInterfaced<TDeviceInfo>("Virtex");
      return {};
    });
    Options.LoadFromXmlFile(DataPath("fpga/DefaultOptions_Test.xml"));
  }
  void TearDown() override {
    // The lookup was installed through a free function and would outlive this fixture, so it is
    // removed before the base cleans up.
    SetDeviceLookup(nullptr);
    BoxesTest::TearDown();
  }
  // The id must exist in the fixture's definitions. A wrong one is reported by name with
  // EXPECT_NE, because the ASSERT macros return without a value and cannot be used in a function
  // that returns a reference.
  TFPGAOption_Abstract& Opt(const char* Id) {
    TFPGAOption_Abstract* o = Options.FindById(Id);
    EXPECT_NE(o, nullptr) << Id;
    return *o;
  }
  // Runs the file through tclsh: a complete script, sourced in a safe interpreter where every command is
  // unknown and prints its words, one "<word>" a line.
  std::string RunTcl(const std::string& File) {
    fs::path checker = Dir / "check.tcl";
    // "info complete" catches an open brace, bracket or quote before anything is evaluated.
    // Commands such as exec are hidden in a safe interpreter, so a bracket that was left unescaped
    // reaches the logger and shows up as additional words in the output instead of starting a
    // program.
    WriteText(checker,
              "set f [open [lindex $argv 0]]\n"
              "set data [read $f]\n"
              "close $f\n"
              "if {![info complete $data]} { puts INCOMPLETE; exit 1 }\n"
              "proc logcall {args} { foreach a $args { puts \"<$a>\" } }\n"
              "set i [interp create -safe]\n"
              "interp alias $i unknown {} logcall\n"
              "$i eval $data\n");
    // The single quotes keep blanks in the paths away from the shell, so neither path may hold a
    // single quote itself. Standard error is merged in so that a Tcl error message appears in the
    // failure text.
    std::string command = "tclsh '" + checker.string() + "' '" + File + "' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    // The exit status is the verdict on the script: the INCOMPLETE branch exits with 1, and an
    // uncaught Tcl error also ends tclsh with a nonzero status.
    EXPECT_EQ(pclose(p), 0) << out;
    return out;
  }
  TFPGAOptions Options;
};

// The rows stand in the order of the definition file, because the loop compares row i with
// Items(i). The file is loaded by the fixture; a change to it must be matched here and in the
// golden tests below.
TEST_F(FPGAOptions, ReaderTable) {
  struct {
    const char* Id;
    TFPGAOptionKind Kind;
    int Index;
    const char* Flag;
    const char* Value;
    bool Advanced;
    const char* Values;
  } cases[] = {
      {"Effort Level", okEnum, 1, "effort", "std", false, "std,high,\"very high\""},
      {"Pack Registers", okBoolean, 2, "pr", "False", true, "off,on"},  // no kind: boolean
      {"Part", okString, 3, "part", "xc3s200", false, ""},
      {"Fanout", okInteger, 4, "", "10", false, ""},
      {"Delay", okReal, 5, "", "1.5", false, ""},
      {"Odd", okString, 6, "", "", false, ""},  // an unknown kind gives string
  };
  // ASSERT rather than EXPECT: the loop below indexes six items and must not run on a shorter
  // list.
  ASSERT_EQ(Options.Count(), 6);
  for (int i = 0; i < 6; ++i) {
    const auto& c = cases[i];
    TFPGAOption_Abstract* o = Options.Items(i);
    EXPECT_EQ(o->Id, c.Id);
    EXPECT_EQ(o->Kind, c.Kind) << c.Id;
    EXPECT_EQ(o->Index, c.Index) << c.Id;
    EXPECT_EQ(o->Flag, c.Flag) << c.Id;
    EXPECT_EQ(o->Value, c.Value) << c.Id;
    // Value and EditValue start out equal after loading. They part later: conditions look at the
    // edit value, scripts and command lines at the value.
    EXPECT_EQ(o->EditValue, c.Value) << c.Id;
    EXPECT_EQ(o->Advanced, c.Advanced) << c.Id;
    EXPECT_EQ(o->GetValues(), c.Values) << c.Id;
    EXPECT_EQ(o->SectionId, "Effort");
  }
  EXPECT_EQ(Options.CommandFileName, "run.tcl");
  EXPECT_EQ(Options.CommentMarker, "#");
  // The reader keeps the comments in the head text; they are cut only when the command lines are
  // built.
  EXPECT_EQ(Options.CommandHead, "open_project top # the project\n# only a comment");
  EXPECT_EQ(Options.CommandTail, "close_project");
  EXPECT_EQ(Options.ScriptHead, "-intstyle silent");
  EXPECT_EQ(Options.ScriptTail, "");  // pos "middle" is not read
  // Ids are found without regard to case.
  EXPECT_EQ(Opt("effort level").Tooltip, "How hard the tool tries");
  EXPECT_EQ(Opt("Fanout").GetMinValue(), "1");
  EXPECT_EQ(Opt("Fanout").GetMaxValue(), "100");
  EXPECT_EQ(Opt("Fanout").ToolVersions, (Lines{"10.1", "9.2"}));
  EXPECT_EQ(Opt("Delay").GetMinValue(), "0");
  EXPECT_EQ(Opt("Part").Conditions, (Lines{"Effort Level != std"}));
  EXPECT_EQ(Opt("Pack Registers").DeviceFamilies, (Lines{"!Spartan3", "!Virtex"}));
  ASSERT_EQ(Opt("Effort Level").Scripts.size(), 2u);
  EXPECT_TRUE(Opt("Effort Level").Scripts[1].IsDefault);

  // A missing file changes nothing; a malformed one names the file and the place.
  Options.LoadFromXmlFile((Dir / "none.xml").string());
  EXPECT_EQ(Options.Count(), 6);
  try {
    Options.LoadFromXmlText("<a>\n  <option>\n</a>", "bad.xml");
    FAIL();
  } catch (const classlib::Exception& e) {
    EXPECT_EQ(e.Message().rfind("bad.xml(3,", 0), 0u) << e.Message();
  }
  // The failed load leaves the six options of the earlier one in place.
  EXPECT_EQ(Options.Count(), 6);
}

TEST_F(FPGAOptions, FiltersAndVersions) {
  struct {
    Lines List;
    const char* Name;
    bool Want;
  } cases[] = {
      {{}, "X", true},
      {{"!A", "!B"}, "C", true},   // only exclusions: everything else passes
      {{"!A", "!B"}, "b", false},
      {{"A"}, "a", true},
      {{"A"}, "B", false},         // one inclusion: only that one
      {{"A", "!B"}, "C", false},
      {{"!A", "A"}, "A", false},   // the first entry naming it decides
  };
  // Names are compared without case, so "b" hits "!B". With {"A", "!B"} the name "C" is mentioned
  // nowhere and fails, because one inclusion in the list is enough to shut out names that are not
  // listed.
  for (const auto& c : cases) EXPECT_EQ(FilterListMatches(c.List, c.Name), c.Want) << c.Name;

  EXPECT_FALSE(Opt("Pack Registers").IsAvailableForDevice("xc3s200-ft256"));
  EXPECT_FALSE(Opt("Pack Registers").IsAvailableForDevice("xcv300"));
  EXPECT_TRUE(Opt("Pack Registers").IsAvailableForDevice("unknown-part"));  // the host does not know it
  EXPECT_TRUE(Opt("Fanout").IsAvailableForDevice("xc3s200-ft256"));
  EXPECT_FALSE(Opt("Fanout").IsAvailableForDevice("xcv300"));
  // The versions are the plain inclusions "10.1" and "9.2", so "9.1" is turned away by the same
  // rule as in the filter table.
  EXPECT_TRUE(Opt("Fanout").IsAvailableForToolVersion("9.2"));
  EXPECT_FALSE(Opt("Fanout").IsAvailableForToolVersion("9.1"));
  EXPECT_TRUE(Opt("Part").IsAvailableForToolVersion("anything"));
}

TEST_F(FPGAOptions, ValuesAndConditions) {
  struct {
    const char* Id;
    const char* Text;
    bool Valid;
  } values[] = {
      {"Fanout", "12", true},   {"Fanout", "", true},       {"Fanout", "1.5", false}, {"Fanout", "x", false},
      {"Delay", "1.5", true},   {"Delay", "", true},        {"Delay", "abc", false},
      {"Pack Registers", "true", true}, {"Pack Registers", "FALSE", true}, {"Pack Registers", "yes", false},
      {"Effort Level", "HIGH", true},   {"Effort Level", "low", false},   {"Part", "anything", true},
  };
  // The empty text is valid for both number kinds. Boolean words and enum items match in any case,
  // while "yes" is not a boolean word and "low" is not among the enum's items.
  for (const auto& v : values) EXPECT_EQ(Opt(v.Id).IsValidValue(v.Text), v.Valid) << v.Id << " " << v.Text;

  auto& pack = Opt("Pack Registers");
  // The first element is written out as a std::pair so that the type of the list can be deduced;
  // the others convert to it. An empty value counts as off.
  for (auto [value, text] : {std::pair{"True", "on"}, {"TRUE", "on"}, {"False", "off"}, {"", "off"}}) {
    pack.Value = value;
    EXPECT_EQ(pack.GetValueText(), text) << value;
  }

  struct {
    const char* Condition;
    const char* Effort;  // the edit value of "Effort Level"
    bool Holds;
  } conditions[] = {
      {"Effort Level != std", "std", false},
      {"Effort Level != std", "high", true},
      {"Effort Level != std", "Unspecified", false},  // the default, std, is compared
      {"effort level = HIGH", "high", true},
      {"Effort Level=high", "std", false},
      {"Nope = 1", "std", false},     // an unknown option
      {"Effort Level", "std", false},  // no sign
  };
  auto& part = Opt("Part");
  for (const auto& c : conditions) {
    // Each row replaces the whole condition list. Enabled is a stored result, so it follows a
    // changed condition or edit value only after EvaluateConditions has run.
    part.Conditions = {c.Condition};
    Opt("Effort Level").EditValue = c.Effort;
    Options.EvaluateConditions();
    EXPECT_EQ(part.Enabled, c.Holds) << c.Condition << " with " << c.Effort;
  }
  // The second condition holds at first because the loop above changed only the Value of "Pack
  // Registers"; its EditValue is still the loaded "False". Setting that to "True" breaks one of
  // the two conditions, and the option is disabled.
  part.Conditions = {"Effort Level = high", "Pack Registers = False"};  // all must hold
  Opt("Effort Level").EditValue = "high";
  Options.EvaluateConditions();
  EXPECT_TRUE(part.Enabled);
  pack.EditValue = "True";
  Options.EvaluateConditions();
  EXPECT_FALSE(part.Enabled);
  EXPECT_TRUE(Opt("Delay").Enabled);  // no conditions
}

// GetScript picks an item by the option's value text, but only for a value marked as stored in the
// project. Thus "high" gives "-ol std" while HasStoredValue is false and "-ol high" once it is
// true.
TEST_F(FPGAOptions, ScriptChoice) {
  struct {
    bool Stored;
    const char* Value;
    const char* Want;
  } cases[] = {
      {false, "high", "-ol std"},  // not from the project: the default item
      {true, "high", "-ol high"},
      {true, "HIGH", "-ol high"},
      {true, "very high", "-ol std"},  // no item for it: the default
      {true, "", ""},                  // nothing without a value text
  };
  auto& effort = Opt("Effort Level");
  for (const auto& c : cases) {
    effort.HasStoredValue = c.Stored;
    effort.Value = c.Value;
    EXPECT_EQ(effort.GetScript(), c.Want) << c.Stored << c.Value;
  }
  auto& pack = Opt("Pack Registers");  // chosen by the boolean's value text
  pack.HasStoredValue = true;
  pack.Value = "True";
  EXPECT_EQ(pack.GetScript(), "-pr b");
  pack.Value = "False";
  // With the value text "off" the result is empty, and BuildScript below adds no line for such an
  // option.
  EXPECT_EQ(pack.GetScript(), "");

  effort.HasStoredValue = false;
  effort.Value = "std";
  pack.HasStoredValue = true;
  pack.Value = "False";
  // The leftover entry shows that BuildScript replaces the list's content instead of appending to
  // it.
  Lines lines{"stale"};
  EXPECT_TRUE(Options.BuildScript(lines, "xc3s200-ft256"));  // Pack Registers excluded for Spartan3
  EXPECT_EQ(lines, (Lines{"-intstyle silent", "-ol std"}));
  // An unknown device passes the family exclusions, so here it is the value "False" that keeps
  // "Pack Registers" out. Changing it to "True" adds "-pr b" after the line of "Effort Level", in
  // definition order. The empty script tail adds no line.
  EXPECT_TRUE(Options.BuildScript(lines, "unknown-part"));
  EXPECT_EQ(lines, (Lines{"-intstyle silent", "-ol std"}));
  pack.Value = "True";
  EXPECT_TRUE(Options.BuildScript(lines, "unknown-part"));
  EXPECT_EQ(lines, (Lines{"-intstyle silent", "-ol std", "-pr b"}));
}

TEST_F(FPGAOptions, CommandFileGolden) {
  Lines lines;
  // The lines come out as head, options in definition order, tail. The head has two lines, of
  // which one survives, so the result has four lines.
  EXPECT_TRUE(Options.BuildCommandLines(lines, "xc3s200-ft256"));
  // The comment-only line goes, the trailing comments are cut, the values go in.
  EXPECT_EQ(lines, (Lines{"open_project top", "set_effort std", "set_part xc3s200", "close_project"}));

  // An empty marker turns comment cutting off: the same templates now give five lines, with their
  // comments left in.
  Options.CommentMarker = "";
  lines.clear();
  Options.BuildCommandLines(lines, "xc3s200-ft256");
  EXPECT_EQ(lines, (Lines{"open_project top # the project", "# only a comment", "set_effort std",
                          "set_part xc3s200 # the part", "close_project"}));

  // A set without definitions reports false and writes no lines, so a caller can tell that there
  // is no command file to produce.
  TFPGAOptions empty;
  lines.clear();
  EXPECT_FALSE(empty.BuildCommandLines(lines, ""));
  EXPECT_TRUE(lines.empty());
}

TEST_F(FPGAOptions, ValuesStayLiteralInTcl) {
  // Holds the characters Tcl treats specially: quote, blank, brackets, dollar, braces, semicolon,
  // hash and backslash. The backslash at the very end matters most, since unescaped it would join
  // the next line, close_project, to this command.
  const std::string hostile = "a\"b [exec rm -rf x] $env(HOME) {y} ;z # w\\";
  struct {
    std::string Value;
    const char* Line;  // as written into the file
  } cases[] = {
      {hostile, "set_part a\\\"b\\ \\[exec\\ rm\\ -rf\\ x\\]\\ \\$env(HOME)\\ \\{y\\}\\ \\;z\\ \\#\\ w\\\\"},
      {" ", "set_part \\ "},  // an empty value gives no command at all
      {"plain", "set_part plain"},
  };
  for (const auto& c : cases) {
    // Only "Part" changes, so its command stays third, after open_project and set_effort.
    Opt("Part").Value = c.Value;
    Lines lines;
    Options.BuildCommandLines(lines, "xc3s200-ft256");
    // Guards the access to lines[2] below.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], c.Line);
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    fs::path file = Dir / "run.tcl";
    WriteText(file, text);
    // The round trip: after Tcl has undone the escaping, the value must come back as a single
    // word, identical to what was set. This checks the escaping against Tcl itself and not just
    // against the expected text above.
    EXPECT_EQ(RunTcl(file.string()), "<open_project>\n<top>\n<set_effort>\n<std>\n<set_part>\n<" + c.Value +
                                         ">\n<close_project>\n");
  }

  // A comment marker inside a value is part of the value (the templates' comments were cut before).
  Options.CommandFileName = "run.cmd";
  // With a command file name that does not end in ".tcl" the value goes in without backslashes, so
  // its blanks and hash appear as they are.
  Opt("Part").Value = "x # y";
  Lines lines;
  Options.BuildCommandLines(lines, "xc3s200-ft256");
  EXPECT_EQ(lines[2], "set_part x # y");

  // A command file is read line by line, so a value with a line break would turn its remainder
  // into a command of its own. Building stops with an exception that names the option.
  Opt("Part").Value = "two\nlines";
  EXPECT_THROW(
      {
        try {
          Options.BuildCommandLines(lines, "xc3s200-ft256");
        } catch (const classlib::Exception& e) {
          EXPECT_EQ(e.Message(), "The value of option \"Part\" holds a line break");
          throw;
        }
      },
      classlib::Exception);
}

// A tool's parameters become arguments: the templates' words split at blanks, the values each taken whole
// as marked, whatever they hold.
TEST(ToolArguments, TemplateWordsSplitValuesStayWhole) {
  using fpga::ArgumentLiteral;
  // Mixes blanks, quotes, brackets and a backslash with two 0x7F bytes. The hex escape ends at "i"
  // because that is no hexadecimal digit.
  const std::string odd = "a b\"c'd$e[f{g\\h\x7F\x7Fi";
  // Literals and plain text that touch form one argument: "UserID:" followed by the literal "$1 2"
  // gives "UserID:$1 2". Empty quotes standing alone give an empty argument, whereas after "c"
  // they add nothing. An empty literal likewise still counts as an argument, so "-dd" keeps its
  // value.
  struct {
    std::string Text;
    std::vector<std::string> Args;
  } cases[] = {
      {" -a  b\t c ", {"-a", "b", "c"}},
      {"\"a b\" c\"\"", {"a b", "c"}},
      {"-x \"\"", {"-x", ""}},
      {"-o " + ArgumentLiteral(odd) + " -p", {"-o", odd, "-p"}},
      {"-g UserID:" + ArgumentLiteral("$1 2") + " " + ArgumentLiteral("f") + "_map.pcf", {"-g", "UserID:$1 2", "f_map.pcf"}},
      {"-dd " + ArgumentLiteral("") + " -p", {"-dd", "", "-p"}},
      {ArgumentLiteral("\"") + ArgumentLiteral(" "), {"\" "}},
  };
  for (const auto& c : cases) EXPECT_EQ(fpga::SplitToolArguments(c.Text), c.Args) << c.Text;

  // A macro's name inside a value is the value's own text.
  std::string line = "-i .ReplaceBaseName " + ArgumentLiteral("x.ReplaceBaseName\x7F") + " .replacebasename";
  // The macro is matched without case, so both free occurrences become "top". The one inside the
  // literal is passed over, together with the 0x7F that ends that value.
  EXPECT_EQ(fpga::SplitToolArguments(fpga::ReplaceMacroText(line, ".ReplaceBaseName", ArgumentLiteral("top"))),
            (std::vector<std::string>{"-i", "top", "x.ReplaceBaseName\x7F", "top"}));
}

// Option values reach a tool's arguments whole: a blank or a quote in a value splits nothing.
TEST(ToolArguments, OptionValuesStayWhole) {
  fpga::TFPGAOptions options;
  // In the template "$out.Value" is the placeholder, named after the option's flag, and ".bit" is
  // ordinary text that follows it.
  options.LoadFromXmlText(
      "<Options><script pos=\"head\">-intstyle silent</script><Section ID=\"S\"><option id=\"Out\">"
      "<kind>string</kind><flag>out</flag><default_value>x</default_value>"
      "<script_default>-o $out.Value.bit</script_default></option></Section></Options>",
      "args.xml");
  options.FindById("Out")->Value = "very \"high\" $x";
  Lines texts;
  // The Argument form marks the inserted value, which lets the splitter keep its blanks and quotes
  // together and still attach ".bit" to it. The "$x" inside the value is not expanded.
  ASSERT_TRUE(options.BuildScript(texts, "", fpga::TValueForm::Argument));
  std::string joined;
  // The texts are joined with blanks, as for a command line; the leading blank yields no argument.
  for (const auto& t : texts) joined += " " + t;
  EXPECT_EQ(fpga::SplitToolArguments(joined),
            (std::vector<std::string>{"-intstyle", "silent", "-o", "very \"high\" $x.bit"}));
  // as text the same value goes in as it stands
  ASSERT_TRUE(options.BuildScript(texts, ""));
  EXPECT_EQ(texts.back(), "-o very \"high\" $x.bit");
}

TEST_F(FPGAOptions, StateAndProjectStorage) {
  // Each option contributes a bar, its id, an equals sign and its value, in definition order; an
  // option with an empty value is listed as well.
  EXPECT_EQ(Options.GetState(),
            "|Effort Level=std|Pack Registers=False|Part=xc3s200|Fanout=10|Delay=1.5|Odd=");
  const std::string longValue(300, 'v');
  // SetState accepts text without the leading bar, finds ids in any case and passes over ids it
  // does not know, here "Nobody".
  Options.SetState("Part=" + longValue + "|fanout=20|Nobody=1");
  EXPECT_EQ(Opt("Part").Value, longValue);  // whole, never cut
  // The closing bar in the search text proves that the value ends where it should, since "Fanout"
  // follows "Part".
  EXPECT_NE(Options.GetState().find("|Part=" + longValue + "|"), std::string::npos);  // and given back whole
  EXPECT_EQ(Opt("Fanout").Value, "20");

  auto project = MakeInterfaced<host::TProject>("/p/top.qprj", host::TProjectFile{});
  Opt("Part").Value = "xc3s400";
  // IsSet decides what is saved. "Fanout" has the value 20 from SetState above, yet leaves no
  // entry because the flag is false.
  Opt("Part").IsSet = true;
  Opt("Fanout").IsSet = false;
  Options.AdvancedOptionsEnabled = true;
  Options.SaveToProject(project.Get(), "SynthXst");
  std::string stored;
  project->Storage().GetExternalParameterValue("SynthXst", "Part", "", stored);
  EXPECT_EQ(stored, "xc3s400");
  // The third argument is the answer for a missing entry, so reading back "none" proves that
  // nothing was stored.
  project->Storage().GetExternalParameterValue("SynthXst", "Fanout", "none", stored);
  EXPECT_EQ(stored, "none");  // not set: not stored
  project->Storage().GetExternalParameterValue("SynthXst", "AdvancedOptionsEnabled", "", stored);
  EXPECT_EQ(stored, "True");

  TFPGAOptions again;
  again.LoadFromXmlFile(DataPath("fpga/DefaultOptions_Test.xml"));
  // A value that is neither the default nor stored in the project. Loading must replace it with
  // 10, otherwise settings of a previously loaded project would linger.
  again.FindById("Fanout")->Value = "77";
  again.LoadFromProject(project.Get(), "SynthXst");
  EXPECT_EQ(again.FindById("Part")->Value, "xc3s400");
  EXPECT_TRUE(again.FindById("Part")->HasStoredValue);
  EXPECT_EQ(again.FindById("Part")->EditValue, "xc3s400");
  EXPECT_EQ(again.FindById("Fanout")->Value, "10");  // back to its default
  EXPECT_FALSE(again.FindById("Fanout")->HasStoredValue);
  EXPECT_TRUE(again.AdvancedOptionsEnabled);

  Options.SaveToProject(nullptr, "SynthXst");  // nothing without a project
  Options.LoadFromProject(nullptr, "SynthXst");
}

// "AdvancedOptionsEnabled" is written only where reading it back would give another answer than the flag: a
// set that was never shown with its advanced options adds nothing to the project, and a person's "true"
// stays as it was written.
TEST_F(FPGAOptions, TheAdvancedFlagIsWrittenOnlyWhereItChangesWhatIsRead) {
  // A missing entry and any text other than "true", in whatever case, read as false in these rows.
  // So "yes" with a false flag already gives the right answer and stays, while "false" with a true
  // flag is replaced by "True".
  const struct {
    const char* Stored;  // before; nullptr: no entry
    bool Flag;
    const char* After;   // nullptr: no entry
  } cases[] = {
      {nullptr, false, nullptr}, {nullptr, true, "True"},   {"True", false, "False"},
      {"true", true, "true"},    {"False", false, "False"}, {"yes", false, "yes"},
      {"false", true, "True"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Stored ? c.Stored : "(none)") + (c.Flag ? " True" : " False"));
    host::TProjectFile file;
    // The entry has to be in the file before the project is made from it.
    if (c.Stored) file.Options.Set("SynthXst", "AdvancedOptionsEnabled", c.Stored);
    auto project = MakeInterfaced<host::TProject>("/p/top.qprj", file);
    Options.AdvancedOptionsEnabled = c.Flag;
    Options.SaveToProject(project.Get(), "SynthXst");
    const std::string* after = project->ToFile().Options.Value("SynthXst", "AdvancedOptionsEnabled");
    if (c.After) {
      // Stops the test before the pointer is dereferenced when the entry is missing.
      ASSERT_NE(after, nullptr);
      EXPECT_EQ(*after, c.After);
    } else {
      EXPECT_EQ(after, nullptr);
    }
  }
}

TEST_F(FPGAOptions, CloneAndAssign) {
  auto& effort = Opt("Effort Level");
  effort.Value = "high";
  auto copy = effort.Clone();
  EXPECT_EQ(copy->Kind, okEnum);
  EXPECT_EQ(copy->DefaultValue, "high");  // the current value becomes the copy's default
  // AssignTo carries over the enum's items and scripts; the number below shows the same for an
  // integer's range.
  effort.AssignTo(*copy);
  EXPECT_EQ(copy->GetValues(), "std,high,\"very high\"");
  EXPECT_EQ(copy->Scripts.size(), 2u);
  auto number = Opt("Fanout").Clone();
  Opt("Fanout").AssignTo(*number);
  EXPECT_EQ(number->GetMaxValue(), "100");
}

}  // namespace
