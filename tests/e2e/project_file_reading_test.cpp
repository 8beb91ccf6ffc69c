// A project file as a person writes it by hand, read by qhost and the module end to end: a line break written
// into a value stays in it, a byte-order mark in front is skipped, and what nothing reads (a misspelt section,
// a section for no document, an option id the toolchain lacks, a choice that is none of its option's) gets a
// warning while the build goes on with the option's default.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/e2e/e2e_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kBuild = QUILL_BUILD_DIR;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
bool HasWord(const std::string& words, const std::string& word) { return Contains(" " + words + " ", " " + word + " "); }

class ProjectFileReading : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string folder = std::string(P_tmpdir) + "/quill-reading-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder.data()));
    Root = folder;
    Demo = e2e::CopyDemo(Root);
    ASSERT_FALSE(Demo.empty());
    Environment = e2e::PrivateEnvironment(Root);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!Root.empty()) fs::remove_all(Root, ignored);
  }

  std::string ProjectFile() const { return (Root / "demo" / "demo.qprj").string(); }
  void Write(const std::string& text) const { std::ofstream(ProjectFile(), std::ios::binary) << text; }
  // The demo's text with one piece replaced.
  std::string DemoWith(const std::string& what, const std::string& by) const {
    std::string text = Demo;
    const size_t at = text.find(what);
    if (at == std::string::npos) return "<no \"" + what + "\" in the demo>";
    return text.replace(at, what.size(), by);
  }

  e2e::TRun Qhost(const std::vector<std::string>& arguments) const {
    platform::TSpawnOptions spawn;
    spawn.Program = kBuild + "/host/qhost";
    spawn.Arguments = arguments;
    spawn.Environment = Environment;
    spawn.WorkingDirectory = Root.string();
    spawn.CaptureOutput = true;
    auto process = platform::TProcess::Spawn(spawn);
    return e2e::Collect(*process, 120);
  }

  // The compiler's options as the makefile that a run wrote gives them.
  std::string CompilerOptions() const {
    const std::string makefile = e2e::ReadFile(Root / "demo" / "out" / "demo_gnu.mak");
    const size_t at = makefile.find("\nCC_OPTS = ");
    if (at == std::string::npos) return "<no CC_OPTS in the makefile>";
    return makefile.substr(at + 11, makefile.find('\n', at + 1) - at - 11);
  }

  fs::path Root;
  std::string Demo;
  std::vector<std::string> Environment;
};

// "\n" written into a value is a line break inside it: it never makes a key of its own, neither for info nor
// for the build, which refuses the value as CC_Include's (and writes no makefile that could hold -O0).
TEST_F(ProjectFileReading, ALineBreakInAValueNeverStartsAKey) {
  Write(DemoWith("CC_Include=.\n", "CC_Include=.\\nCC_Optimize=CC_O0\n"));
  const e2e::TRun info = Qhost({"info", ProjectFile()});
  EXPECT_EQ(info.ExitCode, 0) << info.Output;
  EXPECT_TRUE(Contains(info.Output, "    CC_Include=.\\nCC_Optimize=CC_O0\n")) << info.Output;
  const e2e::TRun run = Qhost({"makefile", ProjectFile()});
  EXPECT_EQ(run.ExitCode, 2) << run.Output;
  EXPECT_TRUE(Contains(run.Output, ProjectFile() + ":12: [DefaultOptions_gnu] CC_Include: the value holds a line break"))
      << run.Output;
  EXPECT_FALSE(fs::exists(Root / "demo" / "out" / "demo_gnu.mak"));
}

// A byte-order mark that an editor put in front of the file.
TEST_F(ProjectFileReading, AByteOrderMarkInFrontIsSkipped) {
  Write("\xEF\xBB\xBF" + Demo);
  const e2e::TRun info = Qhost({"info", ProjectFile()});
  EXPECT_EQ(info.ExitCode, 0) << info.Output;
  EXPECT_TRUE(Contains(info.Output, "Product folder: " + kBuild + "/product\n")) << info.Output;
  const e2e::TRun run = Qhost({"makefile", ProjectFile()});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_TRUE(HasWord(CompilerOptions(), "-O2")) << CompilerOptions();
}

// Mistakes a person makes in the file: each is said with the file, the line and what was expected (an option
// value with its section too); the build still runs, the misspelt choice giving way to the default -O2. A
// value of the project's section is said once, as the project's: not again for each file with options of its
// own, whose values build on the project's.
TEST_F(ProjectFileReading, MistakesGetWarningsAndTheBuildGoesOn) {
  Write(DemoWith("[DefaultOptions_gnu]\nCC_Include=.\n",
                 "[DefaultOptions_gnu]\nCC_Include=.\nCC_Optimise=CC_O0\nCC_Optimize=CC_O3\n"
                 "[Document]\n1=src/extra.c\n"
                 "[DefaultOption_gnu]\nCC_Debug=CC_Debug_On\n"
                 "[drivers/UART.c_Options_gnu]\nCC_Optimize=CC_Os\n"
                 "[src/main.c_Options_gnu]\nCC_Optimze=CC_O0\n5=drivers/add3.s\n"));
  // Lines: CC_Optimise 13, CC_Optimize 14, [Document] 15 and its document 16, [DefaultOption_gnu] 17,
  // [drivers/UART.c_Options_gnu] 19, CC_Optimze 22, the document appended at the end 23.
  const std::string file = ProjectFile();
  const e2e::TRun run = Qhost({"makefile", file});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  const std::string sections =
      "the sections are [Project], [Documents], [Flow], [KYV], [Options], [Directories], [DefaultOptions] and "
      "[FILE_Options] for a document FILE, the option sections with their toolchain's group after them (as "
      "[DefaultOptions_gnu])";
  const std::string documents = " looks like a document: documents are listed under [Documents]; here it is ignored";
  for (const std::string& warning :
       {file + ":15: warning: unknown section [Document] is ignored: " + sections,
        file + ":16: warning: 1=src/extra.c in [Document]" + documents,
        file + ":17: warning: unknown section [DefaultOption_gnu] is ignored: " + sections,
        file + ":19: warning: section [drivers/UART.c_Options_gnu] is ignored: drivers/UART.c is no document of "
               "the project (there is drivers/uart.c: names differ in case)",
        file + ":23: warning: 5=drivers/add3.s in [src/main.c_Options_gnu]" + documents,
        file + ":13: [DefaultOptions_gnu] CC_Optimise is no option of the toolchain GNU C for the host; the value is "
               "ignored",
        file + ":14: [DefaultOptions_gnu] CC_Optimize=CC_O3: CC_O3 is no choice of CC_Optimize (its choices: CC_O0, "
               "CC_O2, CC_Os); the default CC_O2 is used",
        file + ":22: [src/main.c_Options_gnu] CC_Optimze is no option of the toolchain GNU C for the host; the value "
               "is ignored",
        file + ":23: [src/main.c_Options_gnu] 5 is no option of the toolchain GNU C for the host; the value is "
               "ignored"})
    EXPECT_TRUE(Contains(run.Output, warning)) << "missing: " << warning << "\n" << run.Output;
  const std::string options = CompilerOptions();
  EXPECT_TRUE(HasWord(options, "-O2")) << options;
  EXPECT_FALSE(Contains(options, "-O0")) << options;
  EXPECT_FALSE(Contains(options, "-Os")) << options;
  // Said once, however many sources read the project's values, and never as a file's.
  EXPECT_EQ(run.Output.find("CC_Optimise is no option"), run.Output.rfind("CC_Optimise is no option")) << run.Output;
  EXPECT_EQ(run.Output.find("CC_O3 is no choice"), run.Output.rfind("CC_O3 is no choice")) << run.Output;
  EXPECT_FALSE(Contains(run.Output, "options of ")) << run.Output;
}

// A value with a line break would be text of its own in the makefile: a Windows folder typed as it is
// (its "\n" read as a line break), or a command of its own after a tab. The build is refused before anything
// runs, naming the value's line, section and key: the command never runs, no makefile is written, and a
// makefile of an earlier build is not run in its place. The makefile and dry-run commands fail likewise.
TEST_F(ProjectFileReading, AValueWithALineBreakIsRefusedBeforeAnythingRuns) {
  const fs::path marker = Root / "marker";
  const std::string command = "\\n\tsh -c \"touch " + marker.string() + "\"";
  const std::string refused =
      ": the value holds a line break, which no line of the makefile can carry, so nothing is built: write the "
      "value on one line (in the project file a line break is written \\n, a backslash \\\\)";
  const struct {
    std::string Text;   // the project file
    std::string Place;  // of the refused value, after the file's name
  } cases[] = {
      {DemoWith("CC_Include=.\n", "CC_Include=.;C:\\new\\include\n"), ":12: [DefaultOptions_gnu] CC_Include"},
      {Demo + "[src/main.c_Options_gnu]\nCC_FileOptions=-c src/main.c -o out/main.o" + command +
           "\n[Options_gnu]\nFileList=src/main.c\n",
       ":14: [src/main.c_Options_gnu] CC_FileOptions"},
      {Demo + "[Directories_gnu]\nBinDir1=$(PRODDIR)/bin\nIncDir1=$(PRODDIR)/include" + command + "\n",
       ":15: [Directories_gnu] IncDir1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Place);
    fs::remove_all(Root / "demo" / "out");
    Write(c.Text);
    for (const char* verb : {"build", "makefile", "dry-run"}) {
      SCOPED_TRACE(verb);
      const e2e::TRun run = Qhost({verb, ProjectFile()});
      EXPECT_EQ(run.ExitCode, verb == std::string("build") ? 1 : 2) << run.Output;
      EXPECT_TRUE(Contains(run.Output, "[Error] demo.qprj: " + ProjectFile() + c.Place + refused + "\n")) << run.Output;
      EXPECT_FALSE(Contains(run.Output, "CC out/main.o")) << run.Output;
      EXPECT_FALSE(fs::exists(marker));
      EXPECT_FALSE(fs::exists(Root / "demo" / "out" / "demo_gnu.mak"));
    }
  }
  // Built once as it was, then refused: the earlier makefile does not build in its place.
  Write(Demo);
  ASSERT_EQ(Qhost({"build", ProjectFile()}).ExitCode, 0);
  Write(cases[0].Text);
  const e2e::TRun run = Qhost({"build", ProjectFile()});
  EXPECT_EQ(run.ExitCode, 1) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "[Error] demo.qprj: Build Failed\n")) << run.Output;
  EXPECT_FALSE(Contains(run.Output, "zvt")) << run.Output;
}

// Defines a person's quoting slip leaves without a name, or with a name that is no macro's, are said with the
// file, line, section and item; the project's other defines are built as they were.
TEST_F(ProjectFileReading, DefinesThatDefineNothingAreSaid) {
  const std::string advice =
      "; a define is NAME or NAME=VALUE, a VALUE with a blank, a comma or a double quote in double quotes, its own "
      "double quotes doubled";
  const struct {
    const char* Defines;
    const char* Warning;     // after the file's line 13 and the section
    const char* StillThere;  // in the compiler's options
  } cases[] = {
      {"\"A=\"\"\"\"x, y\"\"\"\"\",B=1", "CC_Defines: the item A=\"\"x, y\"\" gives no macro name", "-DB=1"},
      {"VENDOR=\"\"\"ACME Ltd, Bremen\"\"\",C=2", "CC_Defines: Bremen\"\"\" is no macro name", "-DC=2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Defines);
    Write(DemoWith("CC_Include=.\n", "CC_Include=.\nCC_Defines=" + std::string(c.Defines) + "\n"));
    const e2e::TRun run = Qhost({"makefile", ProjectFile()});
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    const std::string warning = ProjectFile() + ":13: [DefaultOptions_gnu] " + c.Warning + advice;
    EXPECT_TRUE(Contains(run.Output, warning)) << warning << "\n" << run.Output;
    EXPECT_TRUE(HasWord(CompilerOptions(), c.StillThere)) << CompilerOptions();
  }
}

// More slips, each said where it stands with what to do, and none turning the makefile into something else:
// a document listed twice (one rule for it), a key given twice (the later value), a blank before "=", a
// linker option in a file's section, a build setting written among the option values only.
TEST_F(ProjectFileReading, MoreSlipsAreSaidWhereTheyStand) {
  Write(DemoWith("5=drivers/wave.s\n", "5=drivers/wave.s\n6=./src/main.c\n") +
        "CC_Optimize=CC_Os\nCC_Optimize=CC_O0\nCC_Debug = CC_Debug_On\nLibDir=mylib\n"
        "[src/main.c_Options_gnu]\nLK_Libraries=gauge\n[Options_gnu]\nFileList=src/main.c\n");
  // Lines: the document 11, CC_Optimize 14 and 15, CC_Debug 16, LibDir 17, LK_Libraries 19.
  const std::string file = ProjectFile();
  const e2e::TRun run = Qhost({"makefile", file});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  for (const std::string& warning :
       {file + ":11: warning: document ./src/main.c is listed twice in [Documents] (first at line 6); it is built once",
        file + ":15: warning: CC_Optimize is given twice in [DefaultOptions_gnu] (first at line 14); the value of this "
               "later line is the one used",
        file + ":16: [DefaultOptions_gnu] \"CC_Debug \" is no option of the toolchain GNU C for the host (a blank is "
               "part of the key: write CC_Debug=CC_Debug_On, without blanks around \"=\"); the value is ignored",
        file + ":17: [DefaultOptions_gnu] LibDir: a build reads this setting from [Directories_gnu] (LibDir1=, "
               "LibDir2=, ...), where it is \"$(PRODDIR)/lib\"; the value here is not used: write it there too",
        file + ":19: [src/main.c_Options_gnu] LK_Libraries is an option of the whole project, which a file cannot "
               "have a value of its own for; the value is ignored: set it in [DefaultOptions_gnu]"})
    EXPECT_TRUE(Contains(run.Output, warning)) << "missing: " << warning << "\n" << run.Output;
  const std::string makefile = e2e::ReadFile(Root / "demo" / "out" / "demo_gnu.mak");
  // one rule with its source (a long rule line goes on in a line of its own that names no source), one link input
  size_t rules = 0;
  for (size_t at = makefile.find("\n$(OUTDIR)/main.o : src/main.c "); at != std::string::npos;
       at = makefile.find("\n$(OUTDIR)/main.o : src/main.c ", at + 1))
    ++rules;
  EXPECT_EQ(rules, 1u) << makefile;
  EXPECT_TRUE(Contains(makefile, "\n$(OUTDIR)/$(PROJ).elf : $(OUTDIR)/main.o $(OUTDIR)/filter.o ")) << makefile;
  EXPECT_TRUE(HasWord(CompilerOptions(), "-O0")) << CompilerOptions();
  EXPECT_FALSE(Contains(CompilerOptions(), "-Os")) << CompilerOptions();
  EXPECT_FALSE(Contains(CompilerOptions(), " -g")) << CompilerOptions();
}

}  // namespace
