// The sample product's compiler driver, qgcc, on its command line: each tool that runs is asked for the list
// of what it read whatever dependency options a person copied into the options, the person's own list is
// written where gcc would have written it, long defines move into a header, response files are read as gcc
// reads them, and the machine's own folders are told apart from the project's.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qgcc/command.h"
#include "qgcc/lists.h"
#include "tests/tools/zvt_support.h"

namespace {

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
  EXPECT_EQ(command.MoveLongDefines("defs.h"), "#define A " + value + "\n#define B 1\n#undef C\n#define F(x) x*2\n"
                                               "#define A " + value + "\n#undef D\n");
  // The header first, before any -imacros of the person's, which gcc reads after the defines.
  EXPECT_EQ(command.Arguments(), (Args{"-imacros", "defs.h", "-c", "a.c", "-I", "inc", "-imacros", "mine.h"}));
  qgcc::TCommand lineBreak({"-DA=" + value, "-DB=x\ny", "-DC=" + value, "-DD=" + value});
  ASSERT_TRUE(lineBreak.OptionsTooLong());
  EXPECT_EQ(lineBreak.MoveLongDefines("defs.h"), "");
  EXPECT_EQ(lineBreak.Arguments().size(), 4u);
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

}  // namespace
