// What a person writes into an option value reaches the program as written, or is refused (or warned of) where
// it stands, by file, line, section and key, on one line: a key given twice (the later stands, its earlier
// line break refuses nothing), a zero byte, a "$(" around no name, a C string that ends in a backslash, an
// argument longer than a command can take, an output folder with a line break, a shell's single quotes pasted
// from a Makefile. A small project "app" of one source that prints its VERSION, built by qhost with the
// sample product and the machine's gcc.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/e2e/e2e_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kBuild = QUILL_BUILD_DIR;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class OptionValues : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string folder = std::string(P_tmpdir) + "/quill-values-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder.data()));
    Root = folder;
    ASSERT_FALSE(platform::FindProgram("gcc", std::getenv("PATH")).empty()) << "the sample product needs gcc";
    Environment = e2e::PrivateEnvironment(Root);
    platform::SetEnvironmentValue(Environment, "LC_ALL", "C");
    fs::create_directories(Root / "app" / "src");
    fs::create_directories(Root / "app" / "include");
    std::ofstream(Root / "app" / "src" / "main.c") << "#include <stdio.h>\n#include \"config.h\"\n"
                                                       "int main(void) {\n  puts(CONFIG);\n#ifdef VERSION\n"
                                                       "  puts(VERSION);\n#endif\n  return 0;\n}\n";
    std::ofstream(Root / "app" / "include" / "config.h") << "#define CONFIG \"config of include\"\n";
  }
  void TearDown() override {
    std::error_code ignored;
    if (!Root.empty()) fs::remove_all(Root, ignored);
  }

  std::string ProjectFile() const { return (Root / "app" / "app.qprj").string(); }
  // The project: [Project] (line 1), ProductDir (2), OutputPath (3), [Documents] (4), its source (5),
  // [DefaultOptions_gnu] (6), then the given lines (from 7), then more sections.
  void WriteProject(const std::string& options, const std::string& more = "",
                    const std::string& outputPath = "out") const {
    std::ofstream(ProjectFile(), std::ios::binary)
        << "[Project]\nProductDir=" + kBuild + "/product\nOutputPath=" + outputPath +
               "\n[Documents]\n1=src/main.c\n[DefaultOptions_gnu]\n" + options + more;
  }

  e2e::TRun Qhost(const std::string& verb) const {
    platform::TSpawnOptions spawn;
    spawn.Program = kBuild + "/host/qhost";
    spawn.Arguments = {verb, ProjectFile()};
    spawn.Environment = Environment;
    spawn.WorkingDirectory = (Root / "app").string();
    spawn.CaptureOutput = true;
    return e2e::Collect(*platform::TProcess::Spawn(spawn), 120);
  }
  e2e::TRun Program() const {
    platform::TSpawnOptions spawn;
    spawn.Program = (Root / "app" / "out" / "app.elf").string();
    spawn.WorkingDirectory = (Root / "app").string();
    spawn.CaptureOutput = true;
    return e2e::Collect(*platform::TProcess::Spawn(spawn), 30);
  }
  // The makefile and dry-run refuse as a build does, with 2 for a project that cannot be built as it is; none
  // of them runs anything or leaves a makefile.
  void EachVerbRefuses(const std::string& message) const {
    for (const char* verb : {"build", "makefile", "dry-run"}) {
      SCOPED_TRACE(verb);
      const e2e::TRun run = Qhost(verb);
      EXPECT_EQ(run.ExitCode, verb == std::string("build") ? 1 : 2) << run.Output;
      EXPECT_TRUE(Contains(run.Output, message)) << message << "\n" << run.Output;
      EXPECT_FALSE(Contains(run.Output, "CC out/main.o")) << run.Output;
      EXPECT_FALSE(fs::exists(Root / "app" / "out" / "app_gnu.mak"));
    }
  }

  fs::path Root;
  std::vector<std::string> Environment;
};

// A key given twice: the later line stands everywhere, so the earlier's line break (a Windows folder typed as
// it is, its "\n") refuses nothing, and nothing says the later line holds one.
TEST_F(OptionValues, AKeyGivenTwiceStandsByItsLaterLine) {
  WriteProject("CC_Include=C:\\new\\include\nCC_Include=include\n");
  const e2e::TRun run = Qhost("build");
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_TRUE(Contains(run.Output, ProjectFile() + ":8: warning: CC_Include is given twice in [DefaultOptions_gnu] "
                                                   "(first at line 7); the value of this later line is the one used"))
      << run.Output;
  EXPECT_FALSE(Contains(run.Output, "line break")) << run.Output;
  const e2e::TRun program = Program();
  EXPECT_EQ(program.Output, "config of include\n");
}

// A zero byte in a value would end it unseen (the defines after it gone); it is refused as a line break is,
// shown by the text before it.
TEST_F(OptionValues, AZeroByteInAValueIsRefusedWhereItStands) {
  WriteProject("CC_Include=include\nCC_Defines=X=1" + std::string(1, '\0') + ",Y=2\n");
  EachVerbRefuses("[Error] app.qprj: " + ProjectFile() +
                  ":8: [DefaultOptions_gnu] CC_Defines: the value holds a zero byte (NUL) after \"X=1\", at which it "
                  "would end unseen, so nothing is built: remove it\n");
}

// A define's text is the program's: a "$(" around anything but a name is no make variable and nothing runs
// it, a whole "$(NAME)" inside it is the make tool's ($(PROJ) is the project's name), and a C string that ends
// in a backslash keeps its backslashes (in the project file a backslash is written \\).
TEST_F(OptionValues, ADefineReachesTheProgramAsWritten) {
  const struct {
    const char* Version;  // CValue of VERSION, as the project file holds it
    const char* Prints;
  } cases[] = {
      {R"v("""$(shell touch made-by-make)""")v", "$(shell touch made-by-make)\n"},
      {R"v("""$(a b) $(PROJ)""")v", "$(a b) app\n"},
      {R"v("""a\\\\""")v", "a\\\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Version);
    WriteProject("CC_Include=include\nCC_Defines=CMacro,VERSION,CValue," + std::string(c.Version) + "\n");
    const e2e::TRun run = Qhost("build");
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_EQ(Program().Output, std::string("config of include\n") + c.Prints);
  }
  EXPECT_FALSE(fs::exists(Root / "app" / "made-by-make"));
  EXPECT_FALSE(fs::exists(Root / "app" / "out" / "made-by-make"));
}

// One argument of a command can hold at most 32 pages here (the system's limit, its ending zero byte
// included): a 1 MiB define is refused before anything runs, naming the value and the limit.
TEST_F(OptionValues, AnArgumentLongerThanACommandTakesIsRefused) {
  const long limit = 32 * ::sysconf(_SC_PAGESIZE) - 1;
  WriteProject("CC_Include=include\nCC_Defines=SMALL=1,BIG=" + std::string(1 << 20, 'x') + "\n");
  EachVerbRefuses("[Error] app.qprj: " + ProjectFile() +
                  ":8: [DefaultOptions_gnu] CC_Defines: the value gives a command an argument of " +
                  std::to_string((1 << 20) + 6) + " bytes (through CC_OPTS); one argument of a command can be at most " +
                  std::to_string(limit) + " bytes here, so nothing is built\n");
}

// The output folder is the makefile's: a line break in it is refused with the place, on one line.
TEST_F(OptionValues, AnOutputPathWithALineBreakIsRefusedWhereItStands) {
  WriteProject("CC_Include=include\n", "", "out\\nx");
  for (const char* verb : {"build", "makefile", "dry-run"}) {
    SCOPED_TRACE(verb);
    const e2e::TRun run = Qhost(verb);
    EXPECT_EQ(run.ExitCode, 2) << run.Output;
    EXPECT_TRUE(Contains(run.Output, "qhost: " + ProjectFile() +
                                         ":3: [Project] OutputPath: the value holds a line break, which no line of the "
                                         "makefile can carry, so nothing is built: write the value on one line (in "
                                         "the project file a line break is written \\n, a backslash \\\\)\n"))
        << run.Output;
    EXPECT_FALSE(Contains(run.Output, "CC out/main.o")) << run.Output;
    EXPECT_FALSE(fs::exists(Root / "app" / "out\nx"));
  }
}

// A generation that fails says why in makefile and dry-run as a build does: here a source whose name holds a
// double quote.
TEST_F(OptionValues, MakefileAndDryRunSayWhyTheGenerationFailed) {
  std::ofstream(Root / "app" / "src" / "a\"b.c") << "int ab;\n";
  std::ofstream(ProjectFile(), std::ios::binary)
      << "[Project]\nProductDir=" + kBuild + "/product\nOutputPath=out\n[Documents]\n1=src/main.c\n2=src/a\"b.c\n";
  for (const char* verb : {"makefile", "dry-run"}) {
    SCOPED_TRACE(verb);
    const e2e::TRun run = Qhost(verb);
    EXPECT_EQ(run.ExitCode, 2) << run.Output;
    EXPECT_TRUE(Contains(run.Output, "[Error] app.qprj: The file name " + (Root / "app" / "src" / "a\"b.c").string() +
                                         " holds a double quote or a line break, which a makefile cannot carry.\n"))
        << run.Output;
  }
}

// An option pasted from a Makefile with a shell's single quotes: no shell reads the value, so the quotes reach
// gcc, whose error can name no place; the value's place is said before the build runs.
TEST_F(OptionValues, AShellQuotedOptionIsSaidWhereItStands) {
  WriteProject("CC_Include=include\n",
               "[src/main.c_Options_gnu]\nCC_FileOptions='-DP=\"dlog> \"'\n[Options_gnu]\nFileList=src/main.c\n");
  const e2e::TRun run = Qhost("build");
  EXPECT_EQ(run.ExitCode, 1) << run.Output;
  const std::string warning =
      ProjectFile() +
      ":9: [src/main.c_Options_gnu] CC_FileOptions: the value gives CC_OPTS the argument '-DP=dlog> ', single quotes "
      "and all: no shell reads the value; the make tool splits it at blanks, double quotes group and go (\\\" stands "
      "for a double quote, and so does \"\" inside them), and the tool gets each part as it is";
  EXPECT_TRUE(Contains(run.Output, warning)) << warning << "\n" << run.Output;
  EXPECT_LT(run.Output.find(warning), run.Output.find("CC out/main.o")) << run.Output;
}

}  // namespace
