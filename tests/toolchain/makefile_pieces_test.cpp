// The makefile generator's building blocks: names as the makefile writes them, padded variables, wrapped
// rule lines, the clean rule, template words in commands and the search for a tool chain.
#include <gtest/gtest.h>

#include "classlib/exception.h"
#include "test_support.h"
#include "toolchain/makefile_generator.h"
#include "toolchain/option_script.h"
#include "toolchain/printer.h"
#include "toolchain/project_dummy.h"
#include "toolchain/tool_chain.h"

using namespace toolchain;
using toolchain_test::TempDir;

namespace {

// Fixture for the generator's building blocks. Each test fills a project, a tool chain and a
// printer by hand, with no tool chain file read, then calls one generator method and compares its
// text. The generator gets pointers to all three members, so tools added or settings changed in a
// test act on the same objects it works with.
class MakefilePieces : public ::testing::Test {
 protected:
  // The project folder /w/p serves only as a prefix of names, while ProductDir lies in the
  // temporary folder because the program search needs real files below it.
  void SetUp() override {
    Project = TProjectDummy::Create();
    Project->Folder = "/w/p";
    Project->Name = "demo";
    Project->ProductDir = Dir.File("prod");
    Project->Settings.OutputDir = "out";
    Toolchain.Name = "Pieces";
    Toolchain.ObjSuffix = ".o";
  }
  // The order of calls matters: between chains of equal length, the tool added first wins. The
  // returned pointer lets a test set further fields, such as EnableScript.
  TTool* AddTool(const std::string& id, const std::string& src, const std::string& dest) {
    TTool* t = Toolchain.Tools->AddTool();
    t->Id = id;
    t->SuffixSrc = src;
    t->SuffixDest = dest;
    return t;
  }
  // Built at the first call, so a test can still change the project before it. Later calls share
  // the one generator, and the lines it prints add up in Printer.
  TMakefileGenerator& Generator() {
    if (!FGenerator) FGenerator = std::make_unique<TMakefileGenerator>(Project.get(), &Toolchain, &Printer);
    return *FGenerator;
  }
  // Reduces a chain to its ids so that a failure prints readable names; an empty chain gives an
  // empty list.
  std::vector<std::string> Ids(const std::vector<TTool*>& path) {
    std::vector<std::string> ids;
    for (TTool* t : path) ids.push_back(t->Id);
    return ids;
  }

  TempDir Dir;
  std::unique_ptr<TProjectDummy> Project;
  TToolChain Toolchain;
  TPrinter Printer;

 private:
  // Declared after the members it points to, so it is destroyed before them.
  std::unique_ptr<TMakefileGenerator> FGenerator;
};

TEST_F(MakefilePieces, MakefileForm) {
  const struct {
    const char* Name;
    const char* Form;
  } cases[] = {
      {"/w/p/src/main.c", "src/main.c"},
      {"\"/w/p/src/main.c\"", "src/main.c"},
      {"  /w/p/main.c  ", "main.c"},
      {" \" /w/p/main.c \" ", "main.c"},  // blanks inside the quotes go too
      {"\"", "\""},                     // a lone quote is no pair
      {"/W/P/main.c", "/W/P/main.c"},    // another folder: names tell letter case apart
      {"/w/px/main.c", "/w/px/main.c"},  // a folder that only begins like the project's
      {"/w/p/my file.c", "\"my file.c\""},
      {"\"/w/p/my file.c\"", "\"my file.c\""},
      {" a\"b c\" ", "a\"b c\""},  // a name with quotes of its own is only trimmed
      {"$(OUTDIR)/x.o", "$(OUTDIR)/x.o"},
      {"/w/p/a:b.c", "\"a:b.c\""},
      {"/w/p/x=1.c", "\"x=1.c\""},
      {"/w/p/#x.c", "\"#x.c\""},
      {"/w/p/f(1).c", "\"f(1).c\""},
      {"/w/p/tab\tx.c", "\"tab\tx.c\""},
      {"/w/p/-rf.c", "./-rf.c"},
      {"/w/p/@new.c", "./@new.c"},  // gcc would read "@new.c" as the options in the file "new.c"
      {"/w/p/a$$(OUTDIR).c", "\"a$$(OUTDIR).c\""},  // a literal "$(" is no macro: its parenthesis needs quotes
      {"/w/p/cost$.c", "cost$.c"},
      {"/w/p/a;b&c|d`e'.c", "a;b&c|d`e'.c"},  // no shell reads the makefile's commands
  };
  for (const auto& c : cases) EXPECT_EQ(Generator().MakefileForm(c.Name), c.Form) << c.Name;

  // Set after the generator has been built and used: the same generator must follow the setting at
  // its next call.
  Project->Settings.AbsolutePathNames = true;
  EXPECT_EQ(Generator().MakefileForm("/w/p/src/main.c"), "/w/p/src/main.c");
}

TEST_F(MakefilePieces, MakefileFormOfAnOutputFolderWithABlank) {
  // The name as written, $(OUTDIR)/x.o, has no blank; the quotes are needed because the variable's
  // value has one.
  Project->Settings.OutputDir = "my out";
  EXPECT_EQ(Generator().MakefileForm(Project->OutDirRelative("x.o")), "\"$(OUTDIR)/x.o\"");
}

TEST_F(MakefilePieces, LiteralName) {
  const struct {
    const char* Name;
    const char* Text;
  } cases[] = {
      {"/w/p/a$(b).c", "/w/p/a$$(b).c"}, {"x$@.c", "x$$@.c"},     {"x$<y", "x$$<y"},
      {"x$^", "x$$^"},                   {"a$$b", "a$$$b"},        {"x$", "x$"},
      {"$HOME/x", "$HOME/x"},            {"plain.c", "plain.c"},
  };
  // A dollar is doubled only where a macro would start, judged by the character after it. In
  // "a$$b" the first dollar stands before another and is doubled, the second stands before "b" and
  // is kept, which gives three.
  for (const auto& c : cases) EXPECT_EQ(TMakefileGenerator::LiteralName(c.Name), c.Text) << c.Name;
  // A double quote or a line break has no literal form here, so the name is refused rather than
  // altered.
  for (const char* bad : {"a\"b.c", "a\nb.c", "a\rb.c"})
    EXPECT_THROW(TMakefileGenerator::LiteralName(bad), classlib::Exception) << bad;
}

TEST_F(MakefilePieces, PaddedName) {
  const struct {
    const char* Name;
    size_t Blanks;
  } cases[] = {{"", 11},       {"A", 11},       {"ABC", 11},           {"PROJ", 11},
               {"PRODDIR", 8}, {"SWPLATFORM", 5}, {"SWPLATFORMDIR1", 1}, {"SWPLATFORMDIR10", 0},
               {"A_VERY_LONG_VARIABLE", 0}};
  // Names are padded to 15 columns, but with at most 11 blanks: PRODDIR has 7 characters and gets
  // 8, "A" gets 11 and ends at 12. From 15 characters on there is no padding.
  for (const auto& c : cases)
    EXPECT_EQ(TMakefileGenerator::PaddedName(c.Name), c.Name + std::string(c.Blanks, ' ')) << c.Name;
}

TEST_F(MakefilePieces, WrapRuleLine) {
  std::string line(70, 'x');
  Generator().WrapRuleLine(line, "all");
  EXPECT_EQ(line, std::string(70, 'x'));
  EXPECT_EQ(Printer.Lines().Count(), 0);
  // The 71st character takes the line over the limit: it is printed whole, and the variable starts
  // again with the target in its makefile form and a colon.
  line += "y";
  Generator().WrapRuleLine(line, "/w/p/my target.o");
  EXPECT_EQ(line, "\"my target.o\" :");
  EXPECT_EQ(Printer.Lines().ToVector(), std::vector<std::string>{std::string(70, 'x') + "y"});

  // A width of zero turns wrapping off, so 200 characters stay in the line.
  Project->LineWidth = 0;
  TPrinter other;
  TMakefileGenerator unwrapped(Project.get(), &Toolchain, &other);
  std::string longLine(200, 'z');
  unwrapped.WrapRuleLine(longLine, "all");
  EXPECT_EQ(longLine.size(), 200u);
}

TEST_F(MakefilePieces, CleanRuleOnlyForTwoNamesOrMore) {
  classlib::TStringList names;
  Generator().WriteCleanRule(names);
  names.Add("$(OUTDIR)/x.o");
  Generator().WriteCleanRule(names);
  EXPECT_EQ(Printer.Lines().Count(), 0);
  // The second name brings out the rule for both, the earlier one included; the calls with none
  // and with one printed nothing.
  names.Add("/w/p/my file.elf");
  Generator().WriteCleanRule(names);
  EXPECT_EQ(Printer.Lines().ToVector(),
            (std::vector<std::string>{"clean :", "\t$(exist $(OUTDIR)/x.o del $(OUTDIR)/x.o)",
                                      "\t$(exist \"my file.elf\" del \"my file.elf\")", ""}));
}

TEST_F(MakefilePieces, TemplateWords) {
  // Empty files will do, since the programs are only looked up and not run.
  Dir.Write("bin/cc1", "");
  Dir.Write("bin/Sollent", "");
  Dir.Write("prod/bin/as1", "");
  Project->EffBinDirs.Clear();
  Project->EffBinDirs.Add(Dir.File("bin"));
  Project->EffBinDirs.Add("$(PRODDIR)/bin");
  const std::string cc1 = '"' + Dir.File("bin/cc1") + '"';
  const struct {
    const char* Text;
    const char* File;
    std::string Result;
  } cases[] = {
      {"    %exe(cc1) -c %file", "src/a.c", "    " + cc1 + " -c src/a.c"},
      {"%exe(Sollent.exe) START", "", '"' + Dir.File("bin/Sollent") + "\" START"},
      {"%exe(as1) %file", "x.s", "\"$(PRODDIR)/bin/as1\" x.s"},  // found behind a macro: the macro is kept
      {"%exe(cc1)|%exe(cc1)", "", cc1 + "|" + cc1},
      {"%exe -p %pid %file", "x%pid%exe(y).c", "$(EXE) -p 0 x%pid%exe(y).c"},  // the name is not read again
      {"%file %file", "\"my a.c\"", "\"my a.c\" \"my a.c\""},
  };
  // Inserted text is not scanned again, so a file name holding %pid or %exe(y) comes through
  // unchanged. A bare %exe becomes $(EXE), and an ".exe" ending is dropped before the search.
  for (const auto& c : cases) EXPECT_EQ(Generator().SubstituteTemplate(c.Text, c.File), c.Result) << c.Text;
  try {
    Generator().SubstituteTemplate("%exe(nothere.exe) %file", "a.c");
    FAIL() << "a missing program was accepted";
  } catch (const classlib::Exception& e) {
    // The folders are listed in search order with $(PRODDIR) expanded, unlike in a command, where
    // the macro is kept.
    EXPECT_EQ(e.Message(), "Executable nothere not found in " + Dir.File("bin") + ", " + Dir.File("prod/bin") + ".");
  }
}

TEST_F(MakefilePieces, ToolPathIsTheShortestFoundFirst) {
  AddTool("C2S", ".c", ".s");  // compiler to assembler text: found first, but longer
  AddTool("AS", ".s", ".o");
  AddTool("CC", ".c", ".o");
  AddTool("CC2", ".c", ".o");  // as short as CC, found later
  AddTool("PP", ".cpp", ".c");
  AddTool("LK", ".o", ".elf");
  AddTool("HEX", ".elf", ".hex");
  AddTool("BACK", ".hex", ".c");  // a way back: no tool twice in a chain
  const struct {
    const char* File;
    const char* Suffix;
    std::vector<std::string> Ids;
  } cases[] = {
      {"main.c", ".o", {"CC"}},
      {"MAIN.C", ".O", {"CC"}},
      {"\"my main.c\"", ".o", {"CC"}},
      {"main.cpp", ".o", {"PP", "CC"}},
      {"boot.s", ".o", {"AS"}},
      {".o", ".hex", {"LK", "HEX"}},
      {"main.c", ".hex", {"CC", "LK", "HEX"}},
      {"notes.txt", ".o", {}},
      {"main.c", ".bin", {}},
  };
  // From main.c to .hex the chain is CC, LK, HEX: C2S and AS also lead to .o, but in two steps.
  // Suffixes match in either letter case, and an unreachable one gives an empty chain, even with
  // BACK closing a circle.
  for (const auto& c : cases)
    EXPECT_EQ(Ids(Generator().FindToolPath(c.File, c.Suffix)), c.Ids) << c.File << " to " << c.Suffix;
}

// A tool takes part when it has no enable condition or its condition is true.
TEST_F(MakefilePieces, ToolPathOnlyOverEnabledTools) {
  // OFF comes first and would win the tie if its false condition were ignored; ON then beats CC by
  // order alone.
  AddTool("OFF", ".c", ".o")->EnableScript = std::make_unique<TOptionScript>("OFF", "1 = 2", "test");
  AddTool("ON", ".c", ".o")->EnableScript = std::make_unique<TOptionScript>("ON", "1 = 1", "test");
  AddTool("CC", ".c", ".o");
  EXPECT_EQ(Ids(Generator().FindToolPath("main.c", ".o")), std::vector<std::string>{"ON"});
}

}  // namespace
