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
  // of them runs anything or leaves a makefile, nor the output folder of the project never built.
  void EachVerbRefuses(const std::string& message) const {
    for (const char* verb : {"build", "makefile", "dry-run"}) {
      SCOPED_TRACE(verb);
      const e2e::TRun run = Qhost(verb);
      EXPECT_EQ(run.ExitCode, verb == std::string("build") ? 1 : 2) << run.Output;
      EXPECT_TRUE(Contains(run.Output, message)) << message << "\n" << run.Output;
      EXPECT_FALSE(Contains(run.Output, "CC out/main.o")) << run.Output;
      EXPECT_FALSE(fs::exists(Root / "app" / "out")) << "a folder was made";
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

// The build settings' folder lists and the values of [Project] go through the checks of an option value: a
// "$(" that opens no whole $(NAME) is the folder's own text, a tab in a folder is part of it, and a zero
// byte, a line break or a folder longer than a command's argument can be is refused before anything is
// written, with the file, the line, the section and the key. Each row: [Directories_gnu] (from line 8), the
// output path (line 3) and the product folder's text after the product's (line 2); then what the three verbs
// that write a makefile do.
TEST_F(OptionValues, BuildSettingsAndProjectValuesAreCheckedAsOptionValuesAre) {
  const std::string limit = std::to_string(32 * ::sysconf(_SC_PAGESIZE) - 1);
  const std::string file = ProjectFile();
  // A value with a zero byte is shown by at most 40 bytes before it.
  const std::string product = kBuild + "/product";
  const std::string productShown = product.size() > 40 ? "..." + product.substr(product.size() - 40) : product;
  const std::string folders = "BinDir1=$(PRODDIR)/bin\nLibDir1=$(PRODDIR)/lib\n";
  const struct {
    const char* Name;
    std::string Directories, OutputPath, AfterProduct;
    int BuildExit, OtherExit;     // build's; makefile's and dry-run's
    std::string Says;             // in every verb's output
    std::string DryRunShows;      // on the dry run's command lines
    std::string Program;          // what the build made, relative to app/
  } cases[] = {
      {"a \"$(\" in an include folder", folders + "IncDir1=in$(c\n", "out", "", 0, 0, "", "-Iin$(c",
       "out/app.elf"},
      {"a \"$(\" in the output folder", "", "o$(x", "", 0, 0, "", "o$(x/main.o", "o$(x/app.elf"},
      {"a tab in the output folder", "", "out\tx", "", 0, 0, "", "out\tx/main.o", "out\tx/app.elf"},
      {"a tab in an include folder", folders + "IncDir1=in\tx\n", "out", "", 0, 0, "", "-Iin\tx",
       "out/app.elf"},
      {"an include folder longer than an argument", "IncDir1=" + std::string(131100, 'i') + "\n" + folders, "out", "",
       1, 2,
       "[Error] app.qprj: " + file +
           ":9: [Directories_gnu] IncDir1: the value gives a command an argument of 131102 bytes (through CC_OPTS); "
           "one argument of a command can be at most " + limit + " bytes here, so nothing is built\n",
       "", ""},
      {"a zero byte in an include folder", "IncDir1=in" + std::string(1, '\0') + "x\n" + folders, "out", "", 1, 2,
       "[Error] app.qprj: " + file +
           ":9: [Directories_gnu] IncDir1: the value holds a zero byte (NUL) after \"in\", at which it would end "
           "unseen, so nothing is built: remove it\n",
       "", ""},
      {"a line break in a library folder", "LibDir1=C:\\\\new\\nlib\n", "out", "", 1, 2,
       "[Error] app.qprj: " + file +
           ":9: [Directories_gnu] LibDir1: the value holds a line break, which no line of the makefile can carry, "
           "so nothing is built",
       "", ""},
      {"a zero byte in the output folder", "", "out" + std::string(1, '\0') + "x", "", 2, 2,
       "qhost: " + file +
           ":3: [Project] OutputPath: the value holds a zero byte (NUL) after \"out\", at which it would end unseen, "
           "so nothing is built: remove it\n",
       "", ""},
      {"an output folder longer than an argument", "", std::string(131100, 'o'), "", 2, 2,
       "qhost: " + file + ":3: [Project] OutputPath: the folder is 131100 bytes; one argument of a command can be at "
                          "most " + limit + " bytes here, so nothing is built\n",
       "", ""},
      {"a zero byte after the product folder", "", "out", std::string(1, '\0') + "x", 2, 2,
       "qhost: " + file + ":2: [Project] ProductDir: the value holds a zero byte (NUL) after \"" + productShown +
           "\", at which it would end unseen, so nothing is built: remove it\n",
       "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(Root / "app" / "out");
    std::ofstream(ProjectFile(), std::ios::binary)
        << "[Project]\nProductDir=" + kBuild + "/product" + c.AfterProduct + "\nOutputPath=" + c.OutputPath +
               "\n[Documents]\n1=src/main.c\n[DefaultOptions_gnu]\nCC_Include=include\n" +
               (c.Directories.empty() ? "" : "[Directories_gnu]\n" + c.Directories);
    for (const char* verb : {"dry-run", "makefile", "build"}) {
      SCOPED_TRACE(verb);
      const e2e::TRun run = Qhost(verb);
      EXPECT_EQ(run.ExitCode, verb == std::string("build") ? c.BuildExit : c.OtherExit) << run.Output;
      EXPECT_TRUE(Contains(run.Output, c.Says)) << c.Says << "\n" << run.Output;
      EXPECT_FALSE(Contains(run.Output, "zvt: ")) << run.Output;
      if (verb == std::string("dry-run")) {
        EXPECT_TRUE(Contains(run.Output, c.DryRunShows)) << c.DryRunShows << "\n" << run.Output;
      }
    }
    if (c.Program.empty()) {
      // Refused before anything is written, by qhost or by the module: no folder is made either.
      EXPECT_FALSE(fs::exists(Root / "app" / "out")) << "a folder was made";
    } else {
      EXPECT_TRUE(fs::exists(Root / "app" / c.Program)) << c.Program;
      fs::remove_all((Root / "app" / c.Program).parent_path());
    }
  }
}

// The make tool reads its option file up to 1 MiB: extra make options that make it longer are refused by the
// module, naming their key, before anything runs or is made; on the limit the build runs. The option file:
// -G and the project folder, -s, -r, -f and the makefile (the settings given), then the options, each line
// ended by CR LF.
TEST_F(OptionValues, MakeOptionsLongerThanTheMakeToolReadsAreRefusedByTheirKey) {
  const std::string makefile = (Root / "app" / "out" / "app_gnu.mak").string();
  const int64_t before = static_cast<int64_t>(("-G \"" + (Root / "app").string() + "\"").size() + 2 + 4 + 4 +
                                              ("-f \"" + makefile + "\"").size() + 2);
  const int64_t limit = 1 << 20;
  for (const int64_t over : {0, 1}) {
    SCOPED_TRACE(over);
    fs::remove_all(Root / "app" / "out");
    // "-k", blanks, "-k": the options line is the rest of the limit (plus `over`), its line end included.
    const std::string options = "-k" + std::string(static_cast<size_t>(limit + over - before - 2 - 4), ' ') + "-k";
    WriteProject("CC_Include=include\n",
                 "[KYV_gnu]\nStopAfterError=True\nSilentMode=True\nKeepTmpFiles=False\nUserMakefile=False\n"
                 "UseMakeOptions=True\nMakeOptions=" + options + "\n");
    if (over == 0) {
      const e2e::TRun run = Qhost("build");
      EXPECT_EQ(run.ExitCode, 0) << run.Output.substr(0, 4000);
      EXPECT_EQ(static_cast<int64_t>(fs::file_size(Root / "app" / "out" / "app_gnu.opm")), limit);
      EXPECT_EQ(Program().Output, "config of include\n");
    } else {
      EachVerbRefuses("[Error] app.qprj: " + ProjectFile() + ":14: [KYV_gnu] MakeOptions: the value makes the make "
                      "tool's option file 1048577 bytes; the make tool reads one of at most 1048576 bytes, so "
                      "nothing is built\n");
    }
  }
}

// A library folder with a blank, written in both sections as the guide says (unquoted in the option value, as
// a folder list's value is taken apart at ";"), or quoted as the window writes it: the build links with both
// folders and warns of nothing. A list that names other folders than [Directories_gnu] is warned of, with the
// folders the build uses.
TEST_F(OptionValues, AFolderWithABlankIsOneFolderInEitherSection) {
  fs::create_directories(Root / "app" / "lib");
  fs::create_directories(Root / "app" / "my libs");
  const std::string directories = "[Directories_gnu]\nLibDir1=lib\nLibDir2=my libs\n";
  const struct {
    const char* Value;  // LibDir in [DefaultOptions_gnu]
    std::string Warning;
  } cases[] = {
      {"lib;my libs", ""},
      {"lib;\"my libs\"", ""},
      {" lib ; my libs ;", ""},
      {"lib;my;libs",
       "Warning: " + ProjectFile() + ":8: [DefaultOptions_gnu] LibDir: a build reads this setting from [Directories_gnu] "
       "(LibDir1=, LibDir2=, ...), where it is \"lib;my libs\"; the value here is not used: write it there too"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    WriteProject("CC_Include=include\nLibDir=" + std::string(c.Value) + "\n", directories);
    const e2e::TRun run = Qhost("rebuild");
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    if (c.Warning.empty()) {
      EXPECT_FALSE(Contains(run.Output, "Warning")) << run.Output;
    } else {
      EXPECT_TRUE(Contains(run.Output, c.Warning)) << c.Warning << "\n" << run.Output;
    }
    EXPECT_TRUE(Contains(e2e::ReadFile(Root / "app" / "out" / "app_gnu.mak"), "LK_OPTS = -Llib \"-Lmy libs\" "))
        << e2e::ReadFile(Root / "app" / "out" / "app_gnu.mak");
    EXPECT_EQ(Program().Output, "config of include\n");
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
