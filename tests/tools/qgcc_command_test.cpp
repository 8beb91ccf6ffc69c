// The sample product's compiler driver, qgcc, on its command line: each tool that runs is asked for the list
// of what it read whatever dependency options a person copied into the options, the person's own list is
// written where gcc would have written it, long defines move into a header as far as its lines mean what
// they mean on the command line, response files are read as gcc reads them, and the machine's own folders
// are told apart from the project's. With the machine's gcc: the program long defines give, a header that
// cannot be written, and what gcc's own tools wrote for a command.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "qgcc/command.h"
#include "qgcc/lists.h"
#include "tests/tools/zvt_support.h"

namespace fs = std::filesystem;

namespace {

using zvttest::ReadText;
using Args = std::vector<std::string>;

// ---- the lists asked for ----

// What a command becomes when the make tool asks what it read: the preprocessor's list (own.gcc) in place
// of the person's, the assembler's (own.as) where it runs on one source, the linker's (own.ld) where it runs.
TEST(QgccCommand, EveryToolThatRunsIsAskedForItsList) {
  const struct {
    const char* What;
    Args Given;
    Args Run;  // before the lists asked of the assembler and the linker
    bool Assembler, Linker;
    const char* PersonsFile;  // where the person's list is written ("" : none asked)
    bool UserOnly, Phony;
  } cases[] = {
      {"a compile", {"-O2", "-c", "src/main.c", "-o", "out/main.o"},
       {"-O2", "-c", "src/main.c", "-o", "out/main.o", "-MD", "-MF", "own.gcc"}, true, false, "", false, false},
      {"-MMD -MP", {"-MMD", "-MP", "-c", "src/main.c", "-o", "out/main.o"},
       {"-MP", "-c", "src/main.c", "-o", "out/main.o", "-MD", "-MF", "own.gcc"}, true, false, "out/main.d", true,
       true},
      {"-MD -MF FILE", {"-c", "src/main.c", "-MD", "-MF", "out/my.d", "-o", "out/main.o"},
       {"-c", "src/main.c", "-o", "out/main.o", "-MD", "-MF", "own.gcc"}, true, false, "out/my.d", false, false},
      {"-MF glued", {"-MD", "-MFout/my.d", "-c", "a.c"}, {"-c", "a.c", "-MD", "-MF", "own.gcc"}, true, false,
       "out/my.d", false, false},
      {"-Wp,-MMD,FILE", {"-c", "src/main.c", "-Wp,-MMD,out/wp.d", "-o", "out/main.o"},
       {"-c", "src/main.c", "-o", "out/main.o", "-MD", "-MF", "own.gcc"}, true, false, "out/wp.d", true, false},
      {"-Wp, with more", {"-Wp,-DX,-MD,wp.d,-MP", "-c", "a.c"}, {"-Wp,-DX,-MP", "-c", "a.c", "-MD", "-MF", "own.gcc"},
       true, false, "wp.d", false, true},
      {"the long form", {"--write-user-dependencies", "-c", "a.c", "-o", "o/a.x.o"},
       {"-c", "a.c", "-o", "o/a.x.o", "-MD", "-MF", "own.gcc"}, true, false, "o/a.x.d", true, false},
      {"targets of the person's", {"-MD", "-MT", "t", "-MQ", "$q", "-c", "src/a.c"},
       {"-MT", "t", "-MQ", "$q", "-c", "src/a.c", "-MD", "-MF", "own.gcc"}, true, false, "a.d", false, false},
      {"a language given", {"-x", "c", "prog.in", "-c", "-o", "prog.o"},
       {"-x", "c", "prog.in", "-c", "-o", "prog.o", "-MD", "-MF", "own.gcc"}, true, false, "", false, false},
      {"an assembler source", {"-c", "start.s", "-o", "start.o"}, {"-c", "start.s", "-o", "start.o"}, true, false,
       "", false, false},
      {"a preprocessed assembler source", {"-c", "start.S"}, {"-c", "start.S", "-MD", "-MF", "own.gcc"}, true,
       false, "", false, false},
      {"to assembler text", {"-S", "a.c"}, {"-S", "a.c", "-MD", "-MF", "own.gcc"}, false, false, "", false, false},
      {"a link", {"-o", "out/app.elf", "out/main.o", "-T", "board.ld", "-L", "lib", "-lm"},
       {"-o", "out/app.elf", "out/main.o", "-T", "board.ld", "-L", "lib", "-lm"}, false, true, "", false, false},
      {"a link by gold", {"-fuse-ld=gold", "-o", "app", "main.o"}, {"-fuse-ld=gold", "-o", "app", "main.o"}, false,
       true, "", false, false},
      {"two sources at once", {"a.c", "b.c", "-o", "app"}, {"a.c", "b.c", "-o", "app"}, false, true, "", false,
       false},
      {"-M alone", {"-M", "a.c", "-o", "out/a.d"}, {"-M", "a.c", "-o", "out/a.d"}, false, false, "out/a.d", false,
       false},
      {"shown, not run", {"-###", "-c", "a.c"}, {"-###", "-c", "a.c"}, false, false, "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    qgcc::TCommand command(c.Given);
    command.AskPreprocessor("own.gcc");
    EXPECT_EQ(command.Arguments(), c.Run);
    EXPECT_EQ(command.RunsAssembler() && command.AssembledInputs() == 1, c.Assembler);
    EXPECT_EQ(command.RunsLinker(), c.Linker);
    const qgcc::TPersonsList& person = command.PersonsList();
    EXPECT_EQ(person.Side || person.Only ? command.PersonsListFile() : "", c.PersonsFile);
    EXPECT_EQ(person.UserOnly, c.UserOnly);
    EXPECT_EQ(person.Phony, c.Phony);
  }
  qgcc::TCommand compile({"-c", "a.c"});
  compile.AskAssembler("own.as");
  compile.AskLinker("own.ld");
  EXPECT_EQ(compile.Arguments(), (Args{"-c", "a.c", "-Xassembler", "--MD", "-Xassembler", "own.as", "-Xlinker",
                                       "--dependency-file=own.ld"}));
}

// ---- the base of the files gcc writes beside the output ----

// gcc gives its compiler the base of the files it writes beside the output (-dumpbase): the output's name
// with the source's suffix, or the source's name, without the folder. One that begins with "@" is read by
// the compiler as a file of options: it is given from its folder, the same files, and the suffix with it.
TEST(QgccCommand, AnAuxiliaryBaseThatBeginsWithAnAtIsGivenFromItsFolder) {
  const struct {
    const char* What;
    Args Given;
    Args Added;
  } cases[] = {
      {"an object beside others", {"-c", "./@new.c", "-o", "out/@new.o"}, {"-dumpbase", "out/@new.c", "-dumpbase-ext", ".c"}},
      {"no output named", {"-c", "./@new.c"}, {"-dumpbase", "./@new.c", "-dumpbase-ext", ".c"}},
      {"assembler text in the folder gcc runs in", {"-S", "src/@a.c", "-o", "@a.s"},
       {"-dumpbase", "./@a.c", "-dumpbase-ext", ".c"}},
      {"an output without a suffix", {"-c", "x.S", "-o", "o/@x"}, {"-dumpbase", "o/@x.S", "-dumpbase-ext", ".S"}},
      {"an object of another name", {"-c", "./@new.c", "-o", "out/new.o"}, {}},
      {"an ordinary compile", {"-c", "src/main.c", "-o", "out/main.o"}, {}},
      {"the person's own base", {"-c", "./@new.c", "-dumpbase", "x.c"}, {}},
      {"the person's own folder", {"-c", "./@new.c", "-dumpdir", "d/"}, {}},
      {"a link", {"./@new.c", "-o", "app"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    qgcc::TCommand command(c.Given);
    command.GuardAuxiliaryBase();
    Args expected = c.Given;
    expected.insert(expected.end(), c.Added.begin(), c.Added.end());
    EXPECT_EQ(command.Arguments(), expected);
  }
}

// ---- defines too long for gcc's own sub-commands ----

TEST(QgccCommand, LongDefinesGoIntoAHeader) {
  const std::string value(50000, '1');
  qgcc::TCommand fits({"-DA=" + value, "-c", "a.c"});
  EXPECT_FALSE(fits.OptionsTooLong());
  qgcc::TCommand command(
      {"-DA=" + value, "-c", "-D", "B", "a.c", "-UC", "--define-macro=F(x)=x*2", "-DA=" + value, "-I", "inc",
       "--undefine-macro", "D", "-imacros", "mine.h"});
  ASSERT_TRUE(command.OptionsTooLong());
  // In order, as gcc takes them: the first "=" parts the name from its text, which is 1 without one.
  EXPECT_EQ(command.DefinesHeader(), "#define A " + value + "\n#define B 1\n#undef C\n#define F(x) x*2\n"
                                     "#define A " + value + "\n#undef D\n");
  command.UseDefinesHeader("defs.h");
  // The header first, before any -imacros of the person's, which gcc reads after the defines.
  EXPECT_EQ(command.Arguments(), (Args{"-imacros", "defs.h", "-c", "a.c", "-I", "inc", "-imacros", "mine.h"}));
}

// gcc hands each option to its own commands in single quotes, a quote inside as four characters ('\''):
// 6,800 defines of a quoted character are more than it can hand on, the same without quotes are not.
TEST(QgccCommand, QuotesCountAsGccWritesThem) {
  EXPECT_TRUE(qgcc::TCommand(Args(6800, "-DQ='q'")).OptionsTooLong());
  EXPECT_FALSE(qgcc::TCommand(Args(6800, "-DQ=q")).OptionsTooLong());
}

// A define whose text a header's line would not give as the command line does stays on the command line,
// and so does every define and undefine of its name; the others go into the header.
TEST(QgccCommand, ADefineNoHeaderLineGivesStaysOnTheCommandLine) {
  const std::string ones(100000, '1');
  const struct {
    const char* What;
    Args Defines;
    std::string Header;  // after the long define's line
    Args Staying;
  } cases[] = {
      {"a backslash at the end joins the next line", {"-DSEP=a\\", "-DS20=1"}, "#define S20 1\n", {"-DSEP=a\\"}},
      {"two backslashes", {"-DSEP=c\\\\", "-DS20=1"}, "#define S20 1\n", {"-DSEP=c\\\\"}},
      {"a backslash and blanks", {"-DSEP=\"b\\ \t", "-DS20=1"}, "#define S20 1\n", {"-DSEP=\"b\\ \t"}},
      {"a backslash inside", {"-DSEP=a\\b", "-DS20=1"}, "#define SEP a\\b\n#define S20 1\n", {}},
      {"a line break", {"-DB=x\ny", "-DC=2"}, "#define C 2\n", {"-DB=x\ny"}},
      {"a carriage return", {"-DB=x\ry"}, "", {"-DB=x\ry"}},
      {"a trigraph", {"-DT=a?\?/", "-DU=b?\?=c", "-DV=d?\?e"}, "#define V d?\?e\n", {"-DT=a?\?/", "-DU=b?\?=c"}},
      {"a comment it opens", {"-DC=a/*", "-DD=b//c"}, "#define D b//c\n", {"-DC=a/*"}},
      {"quotes and a hash", {"-DQ='q'", "-DS=\"b\\ \"", "-DH=#x"}, "#define Q 'q'\n#define S \"b\\ \"\n#define H #x\n",
       {}},
      {"every define and undefine of its name", {"-USEP", "-DSEP=a\\", "-DS20=1", "--define-macro", "SEP=2"},
       "#define S20 1\n", {"-USEP", "-DSEP=a\\", "--define-macro", "SEP=2"}},
      {"a name after blanks is the name", {"-D SEP=a", "-DSEP=b\\"}, "", {"-D SEP=a", "-DSEP=b\\"}},
      {"no name", {"-D", "", "-D=1", "-DS20=1"}, "#define S20 1\n", {"-D", "", "-D=1"}},
      {"another option's value", {"-Xpreprocessor", "-DX=1", "-DS20=1"}, "#define S20 1\n", {"-Xpreprocessor", "-DX=1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Args given = {"-DLONG=" + ones};
    given.insert(given.end(), c.Defines.begin(), c.Defines.end());
    given.insert(given.end(), {"-c", "a.c"});
    qgcc::TCommand command(given);
    ASSERT_TRUE(command.OptionsTooLong());
    EXPECT_EQ(command.DefinesHeader(), "#define LONG " + ones + "\n" + c.Header);
    command.UseDefinesHeader("defs.h");
    Args expected = {"-imacros", "defs.h"};
    expected.insert(expected.end(), c.Staying.begin(), c.Staying.end());
    expected.insert(expected.end(), {"-c", "a.c"});
    EXPECT_EQ(command.Arguments(), expected);
  }
}

// ---- response files ----

TEST(QgccCommand, ResponseFilesAreReadAsGccReadsThem) {
  zvttest::TempFolder dir;
  std::ofstream(dir / "one") << "-c 'a b.c' \"q'uote\" back\\\\slash es\\ caped \\\"x\n@" + dir / "two" + "\n\n";
  std::ofstream(dir / "two") << "-DX=1\t-o out.o";
  Args args = {"-O2", "@" + dir / "one", "@" + dir / "missing", "@"};
  std::string why;
  ASSERT_TRUE(qgcc::ExpandResponseFiles(args, why)) << why;
  EXPECT_EQ(args, (Args{"-O2", "-c", "a b.c", "q'uote", "back\\slash", "es caped", "\"x", "-DX=1", "-o", "out.o",
                        "@" + dir / "missing", "@"}));
  std::ofstream(dir / "self") << "@" + dir / "self";
  Args loop = {"@" + dir / "self"};
  EXPECT_FALSE(qgcc::ExpandResponseFiles(loop, why));
}

// ---- the machine's own folders ----

TEST(QgccCommand, TheMachinesOwnFolders) {
  const struct {
    const char* Name;
    bool System;
  } cases[] = {
      {"/usr/include/stdio.h", true},
      {"/usr/include/x86_64-linux-gnu/bits/types.h", true},
      {"/usr/local/include/x.h", true},
      {"/usr/lib/gcc/x86_64-linux-gnu/12/include/stddef.h", true},
      {"/usr/lib/gcc/x86_64-linux-gnu/12/../../../x86_64-linux-gnu/Scrt1.o", true},
      {"/lib/x86_64-linux-gnu/libc.so.6", true},
      {"/lib64/ld-linux-x86-64.so.2", true},
      {"/usr/local/lib/libmine.a", false},
      {"/usr/src/app/inc.h", false},
      {"/home/me/third/lib.h", false},
      {"/usr/include/../../home/me/x.h", false},
      {"third/usr/include/x.h", false},
      {"usr/include/x.h", false},
      {"/usr", false},
  };
  for (const auto& c : cases) EXPECT_EQ(qgcc::InSystemFolder(c.Name), c.System) << c.Name;
}

// ---- lists in make's form ----

TEST(QgccLists, ReadAndWritten) {
  qgcc::TList list;
  std::string why;
  ASSERT_TRUE(qgcc::ReadList("out/m.o other: src/m.c \\\n a\\ b.h p\\#q.h d$$.h \\\r\n x.h\n\nx.h:\nld.d: top.ld\n", list, why));
  EXPECT_EQ(list.Targets, (Args{"out/m.o", "other"}));
  EXPECT_EQ(list.Files, (Args{"src/m.c", "a b.h", "p#q.h", "d$.h", "x.h", "top.ld"}));
  EXPECT_FALSE(qgcc::ReadList(std::string("a.o: a.c \\\n b\0.h\n", 17), list, why));
  EXPECT_EQ(why, "a NUL byte (line 2)");
  EXPECT_EQ(qgcc::ListText({"out/m.o"}, {"src/m.c", "a b.h", "p#q.h", "d$.h"}, true),
            "out/m.o: \\\n src/m.c \\\n a\\ b.h \\\n p\\#q.h \\\n d$$.h\n\na\\ b.h:\n\np\\#q.h:\n\nd$$.h:\n");
  EXPECT_EQ(qgcc::ListText({"a.o"}, {}, false), "a.o:\n");
}

// ---- with the machine's gcc ----

// qgcc run in a folder of its own with the machine's gcc; env adds NAME=value entries (TMPDIR is a folder of
// the test's own unless env says otherwise), prefix runs it under another program.
class QgccWithGcc : public ::testing::Test {
 protected:
  void SetUp() override {
    if (platform::FindProgram("gcc", std::getenv("PATH")).empty()) GTEST_SKIP() << "no gcc";
    fs::create_directories(FDir / "tmp");
    fs::create_directories(FDir / "out");
  }
  void Write(const std::string& name, const std::string& text) {
    fs::create_directories(fs::path(FDir / name).parent_path());
    std::ofstream(FDir / name, std::ios::binary) << text;
  }
  zvttest::TRun Qgcc(const Args& args, std::vector<std::string> env = {}, const std::vector<std::string>& prefix = {}) {
    env.insert(env.begin(), "TMPDIR=" + FDir / "tmp");
    return zvttest::Finish(*zvttest::StartZvt(FDir.Path(), args, env, QUILL_QGCC, prefix));
  }
  // What the folder holds of qgcc's headers (their names end in ".h"), which it removes once gcc has ended.
  std::vector<std::string> HeadersIn(const std::string& folder) const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(FDir / folder))
      if (entry.path().extension() == ".h") found.push_back(entry.path().string());
    return found;
  }

  zvttest::TempFolder FDir;
};

// Defines too long for gcc's own commands give the program the same defines give on a short command line:
// each stays its own, however it ends, in whatever mode the preprocessor reads files, and each name ends
// defined or not as the command says.
TEST_F(QgccWithGcc, LongDefinesGiveTheProgramShortOnesGive) {
  Write("a.c", "SEP S20 C2 B T Q H\n");
  const std::string ones(100000, '1');
  const struct {
    const char* What;
    Args Defines;
  } cases[] = {
      {"a backslash at the end", {"-DSEP=a\\", "-DS20=1"}},
      {"two backslashes", {"-DSEP=c\\\\", "-DS20=1"}},
      {"a backslash and a blank", {"-DB=b\\ ", "-DS20=1"}},
      {"a string of a backslash and a blank", {"-DB=\"b\\ \"", "-DS20=1"}},
      {"quotes, a hash and a trigraph where files have them", {"-std=c99", "-DQ='q'", "-DH=#x", "-DT=a?\?/", "-DS20=1"}},
      {"defined, undefined and defined again", {"-DC2=2", "-USEP", "-DSEP=a\\", "-UC2", "-DS20=1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Args shortCommand = {"-E", "-P"};
    shortCommand.insert(shortCommand.end(), c.Defines.begin(), c.Defines.end());
    Args longCommand = shortCommand;
    longCommand.insert(longCommand.begin() + 2, "-DLONG=" + ones);
    shortCommand.insert(shortCommand.end(), {"a.c", "-o", "short.i"});
    longCommand.insert(longCommand.end(), {"a.c", "-o", "long.i"});
    zvttest::TRun run = Qgcc(shortCommand);
    ASSERT_EQ(run.Code, 0) << run.Output;
    run = Qgcc(longCommand);
    ASSERT_EQ(run.Code, 0) << run.Output.substr(0, 2000);
    EXPECT_EQ(ReadText(FDir / "long.i"), ReadText(FDir / "short.i"));
    EXPECT_EQ(HeadersIn("tmp"), std::vector<std::string>{});
  }
}

// gcc hands its own commands each quote of an option as four characters: sets of defines of a quoted
// character, short ones, run as their length there asks.
TEST_F(QgccWithGcc, ManyQuotedDefinesRun) {
  Write("q.c", "Q\n");
  for (size_t count : {6800u, 9000u}) {
    SCOPED_TRACE(count);
    Args command = {"-E", "-P"};
    command.insert(command.end(), count, "-DQ='q'");
    command.insert(command.end(), {"q.c", "-o", "q.i"});
    zvttest::TRun run = Qgcc(command);
    EXPECT_EQ(run.Code, 0) << run.Output;
    EXPECT_EQ(ReadText(FDir / "q.i"), "'q'\n");
  }
}

// A header for long defines that cannot be written (a file-size limit, a full disk, a temporary folder that
// cannot be written) is said, naming it and why; the defines stay on the command line, which gcc takes here
// as they are not much longer than its limit, and no header is handed to gcc or left behind.
TEST_F(QgccWithGcc, AHeaderThatCannotBeWrittenIsSaidAndTheDefinesStay) {
  Write("a.c", "S20\n");
  Args command = {"-E", "-P"};
  for (int i = 0; i < 10; ++i) command.push_back("-DD" + std::to_string(i) + "=" + std::string(10000, '1'));
  command.insert(command.end(), {"-DS20=1", "a.c", "-o", "out/a.i"});
  ASSERT_TRUE(qgcc::TCommand(command).OptionsTooLong());
  const std::string deps = FDir / "deps";
  fs::create_directories(deps);
  fs::create_directories(FDir / "ro");
  const struct {
    const char* What;
    std::optional<std::vector<std::string>> Prefix;
    std::vector<std::string> Environment;
    std::string Why;
  } cases[] = {
      {"a file-size limit", zvttest::FileSizeLimit(65536), {"DEPENDENCIES_OUTPUT=" + deps + "/cmd.d"},
       "cannot write '" + deps + "/cmd.d.h': File too large"},
      {"a full disk", zvttest::FullDiskAt(deps, 64), {"DEPENDENCIES_OUTPUT=" + deps + "/cmd.d"},
       "cannot write '" + deps + "/cmd.d.h': No space left on device"},
      {"a temporary folder that cannot be written", zvttest::WithoutOverride(), {"TMPDIR=" + FDir / "ro"},
       "cannot create a file in '" + FDir / "ro" + "': Permission denied"},
  };
  fs::permissions(FDir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (!c.Prefix) {
      std::cout << "skipped: " << c.What << ": this machine cannot make it so\n";
      continue;
    }
    fs::remove(FDir / "out/a.i");
    zvttest::TRun run = Qgcc(command, c.Environment, *c.Prefix);
    EXPECT_EQ(run.Code, 0) << run.Output;
    EXPECT_EQ(run.Output, "gcc W: the defines too long for gcc's own commands stay on its command line: " + c.Why + "\n");
    EXPECT_EQ(ReadText(FDir / "out/a.i"), "1\n");
    EXPECT_EQ(HeadersIn("deps"), std::vector<std::string>{});
  }
  fs::permissions(FDir / "ro", fs::perms::owner_all);
}

// What gcc's own tools wrote for the command, and the next of them read, is no input of the command: kept
// by -save-temps (in the folder gcc runs in, or beside the object), the compiler's assembler source that
// the assembler read and the object that the linker read are not in the list qgcc gives the make tool, which
// names the source and its header alone.
TEST_F(QgccWithGcc, WhatGccsToolsWroteForTheCommandIsNoInputOfIt) {
  Write("src/main.c", "#include \"h.h\"\nint main(void) { return H; }\n");
  Write("src/h.h", "#define H 0\n");
  const struct {
    const char* What;
    Args Command;
  } cases[] = {
      {"compiled, kept where gcc runs", {"-c", "-save-temps", "src/main.c", "-o", "out/main.o"}},
      {"compiled, kept beside the object", {"-c", "-save-temps=obj", "src/main.c", "-o", "out/main.o"}},
      {"compiled and linked", {"--save-temps", "src/main.c", "-o", "out/app"}},
  };
  const std::string list = FDir / "cmd.d";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove(list);
    zvttest::TRun run = Qgcc(c.Command, {"DEPENDENCIES_OUTPUT=" + list});
    EXPECT_EQ(run.Code, 0) << run.Output;
    EXPECT_EQ(ReadText(list), "qgcc: src/main.c src/h.h\n");
  }
}

}  // namespace
