// zvt run as a program on the makefiles of tests/data/zvt, each in a fresh folder of its own.

#include <gtest/gtest.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <elf.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "tests/tools/zvt_support.h"
#include "zvt/command_log.h"

namespace fs = std::filesystem;

namespace {

const std::string kData = std::string(QUILL_TEST_DATA) + "/zvt/";

using zvttest::Lines;
using zvttest::MakeFile;
using zvttest::ReadText;
using zvttest::RunZvt;
using zvttest::TempFolder;
using zvttest::TFile;
using zvttest::TRun;

// ---- one table: makefile, files before, command line, exit code, output, files after ----

struct TCase {
  const char* Name;
  const char* Makefile;
  std::vector<TFile> Files;
  std::vector<std::string> Args;  // after "-f makefile"; "%D" stands for the folder
  std::vector<std::string> Env;
  int Code;
  const char* Output;
  std::vector<std::string> Present;
  std::vector<std::string> Absent;
  // zvt made the targets before (with the same arguments), then the files got their ages: a target is up to
  // date only when zvt made it with the commands it has now.
  bool MadeBefore = false;
};

void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

const std::vector<TFile> kUnbuilt = {{"main.c", 100}, {"main.h", 100}, {"out/"}};
const std::vector<TFile> kBuilt = {{"main.c", 300}, {"main.h", 300}, {"out/main.o", 200}, {"app", 100}};

const TCase kCases[] = {
    // Up-to-date checks.
    {"MakesWhatIsMissing", "uptodate.mak", kUnbuilt, {}, {}, 0, "touch out/main.o\ntouch app\n",
     {"app", "out/main.o"}, {}},
    {"UpToDate", "uptodate.mak", kBuilt, {}, {}, 0, "zvt: Nothing to be done for 'app'.\n", {}, {}, true},
    {"TargetsNotMadeByZvtAreMade", "uptodate.mak", kBuilt, {}, {}, 0, "touch out/main.o\ntouch app\n", {}, {}},
    {"NewerHeaderRemakesTheChain", "uptodate.mak",
     {{"main.c", 300}, {"main.h", 50}, {"out/main.o", 200}, {"app", 100}}, {}, {}, 0,
     "touch out/main.o\ntouch app\n", {}, {}, true},
    {"OnlyTheOldLinkIsRemade", "uptodate.mak",
     {{"main.c", 300}, {"main.h", 300}, {"out/main.o", 100}, {"app", 200}}, {}, {}, 0, "touch app\n", {}, {}, true},
    {"AlwaysMakeRemakesAll", "uptodate.mak", kBuilt, {"-a"}, {}, 0, "touch out/main.o\ntouch app\n", {}, {}, true},
    {"DryRunPrintsAndRunsNothing", "uptodate.mak", kUnbuilt, {"-n"}, {}, 0, "touch out/main.o\ntouch app\n", {},
     {"app", "out/main.o"}},
    {"DryRunLeavesOutSilentCommands", "progress.mak", {}, {"-n"}, {}, 0, "touch a\ntouch b\n", {},
     {"a", "b", "c"}},
    {"TargetByName", "uptodate.mak", kUnbuilt, {"out/main.o"}, {}, 0, "touch out/main.o\n", {"out/main.o"},
     {"app"}},
    {"TargetByFullPath", "uptodate.mak", kUnbuilt, {"%D/out/main.o"}, {}, 0, "touch out/main.o\n", {}, {"app"}},
    // Failures.
    {"KeepGoingMakesWhatDoesNotNeedTheFailure", "keepgoing.mak", {}, {"-k"}, {}, 1,
     "false\nzvt E3: [\"keepgoing.mak\" 4] Making 'one' failed: exit code 1\ntouch three\n", {"three"},
     {"never", "two"}},
    {"StopsAtTheFirstFailure", "keepgoing.mak", {}, {}, {}, 1,
     "false\nzvt E3: [\"keepgoing.mak\" 4] Making 'one' failed: exit code 1\n", {}, {"never", "two", "three"}},
    {"DashIgnoresAFailure", "keepgoing.mak", {}, {"ignore"}, {}, 0,
     "false\nzvt I1: [\"keepgoing.mak\" 14] Making 'ignore': exit code 1 (ignored)\ntouch ignored\n", {"ignored"},
     {}},
    // Phony targets and $(exist ...).
    {"PhonyTargetIsMadeByItsPrerequisites", "phony.mak", {}, {}, {}, 0, "touch built.txt\n", {"built.txt"},
     {"all"}},
    {"PhonyTargetWithNothingToDo", "phony.mak", {{"built.txt", 10}}, {}, {}, 0,
     "zvt: Nothing to be done for 'all'.\n", {}, {"all"}, true},
    {"PhonyPrerequisiteAlwaysRemakes", "phony.mak", {{"stamp", 10}}, {"stamp"}, {}, 0, "touch stamp\n", {}, {}},
    {"ExistRunsTheCommandForAFileThatIsThere", "phony.mak", {{"built.txt", 10}}, {"clean"}, {}, 0,
     "del built.txt\n", {}, {"built.txt"}},
    {"ExistRunsNothingForAMissingFile", "phony.mak", {}, {"clean"}, {}, 0, "", {}, {}},
    // Names.
    {"QuotedNamesWithBlanksAndDollar", "names.mak", {{"src/my $x.c", 10}, {"cost$.h", 10}}, {"out dir/a b.o"}, {},
     0, "mkdir \"out dir\"\ncp \"src/my $x.c\" \"out dir/a b.o\"\n", {"out dir/a b.o"}, {}},
    {"QuoteInANameIsDoubledInQuotes", "quotes.mak", {{"src/q\"uote.c", 300}, {"inc/h\"1.h", 300}, {"out/"}}, {},
     {}, 0,
     "cp \"src/q\"\"uote.c\" \"out/a\"\"b.o\"\necho \"src/q\"\"uote.c\" \"inc/h\"\"1.h\"\nsrc/q\"uote.c inc/h\"1.h\n",
     {"out/a\"b.o"}, {}},
    {"QuoteInNamesUpToDate", "quotes.mak", {{"src/q\"uote.c", 300}, {"inc/h\"1.h", 300}, {"out/a\"b.o", 200}}, {},
     {}, 0, "zvt: Nothing to be done for 'out/a\"b.o'.\n", {}, {}, true},
    {"QuoteInANewerPrerequisiteRemakes", "quotes.mak",
     {{"src/q\"uote.c", 300}, {"inc/h\"1.h", 50}, {"out/a\"b.o", 200}}, {}, {}, 0,
     "cp \"src/q\"\"uote.c\" \"out/a\"\"b.o\"\necho \"src/q\"\"uote.c\" \"inc/h\"\"1.h\"\nsrc/q\"uote.c inc/h\"1.h\n",
     {}, {}, true},
    {"QuoteInAMissingPrerequisite", "quotes.mak", {{"src/q\"uote.c", 300}, {"out/"}}, {}, {}, 2,
     "zvt E2: [\"quotes.mak\" 2] No rule to make 'inc/h\"1.h', needed by 'out/a\"b.o'\n", {}, {"out/a\"b.o"}},
    {"MissingPrerequisiteWithoutRule", "missing.mak", {{"a.c", 10}}, {}, {}, 2,
     "zvt E2: [\"missing.mak\" 3] No rule to make 'missing.h', needed by 'a.o'\n", {}, {"a.o"}},
    {"MissingPrerequisiteWithKeepGoing", "missing.mak", {{"a.c", 10}}, {"-k"}, {}, 2,
     "zvt E2: [\"missing.mak\" 3] No rule to make 'missing.h', needed by 'a.o'\n", {}, {"a.o"}},
    {"UnknownTarget", "missing.mak", {}, {"nothere"}, {}, 2, "zvt E2: No rule to make 'nothere'\n", {}, {}},
    // Variables.
    {"Variables", "variables.mak", {}, {}, {"ZVT_TEST_VALUE=two"}, 0, "one-two tool $HOME end two  blanks a#b\n",
     {}, {}},
    // Progress.
    // A step made by commands that do not report their stage to the host says what it makes, as it starts.
    {"ProgressAfterEachStep", "progress.mak", {}, {}, {"VXQ_PROGRESS_PFX=#"}, 0,
     "#zvt:Making 'a'\ntouch a\n#3\n#zvt:Making 'b'\ntouch b\n#3\n#zvt:Making 'c'\n#3\n", {"a", "b", "c"}, {}},
    // The prefix is zvt's: a make run by a command must not report steps of its own.
    {"CommandsDoNotSeeTheProgressPrefix", "child_environment.mak", {}, {}, {"VXQ_PROGRESS_PFX=#"}, 0,
     "#zvt:Making 'all'\nsh -c \"echo [$VXQ_PROGRESS_PFX]\"\n[]\n#1\n", {}, {}},
    // Makefile and usage errors.
    {"CommandOutsideARule", "bad_command.mak", {}, {}, {}, 2,
     "zvt E1: [\"bad_command.mak\" 2] Command line outside a rule\n", {}, {"x"}},
    {"LineNeitherRuleNorVariable", "bad_line.mak", {}, {}, {}, 2,
     "zvt E1: [\"bad_line.mak\" 3] Expected a rule (targets : prerequisites) or a variable (NAME = value)\n", {},
     {}},
    {"UnterminatedReference", "bad_reference.mak", {}, {}, {}, 2,
     "zvt E1: [\"bad_reference.mak\" 1] Unterminated variable reference\n", {}, {}},
    {"UnterminatedReferenceInACommand", "bad_command_reference.mak", {}, {}, {}, 2,
     "zvt E1: [\"bad_command_reference.mak\" 2] Unterminated variable reference\n", {}, {}},
    {"ReferenceInACommentIsText", "comment_reference.mak", {}, {}, {}, 0, "echo made\nmade\n", {}, {}},
    {"VariableReferringToItself", "selfref.mak", {}, {}, {}, 2,
     "zvt E1: [\"selfref.mak\" 4] Variable 'LOOP' refers to itself\n", {}, {}},
    // Values that double at each level: too long to expand, or expanded once however often they are named.
    {"ExpansionTooLongInARule", "doubling.mak", {}, {}, {}, 2,
     "zvt E1: [\"doubling.mak\" 43] Expansion longer than 16777216 bytes\n", {}, {}},
    {"ExpansionTooLongInACommand", "doubling_command.mak", {}, {"long"}, {}, 2,
     "zvt E1: [\"doubling_command.mak\" 88] Expansion longer than 16777216 bytes\n", {}, {}},
    {"FileTestNamedOftenIsExpandedOnce", "doubling_command.mak", {}, {}, {}, 0, "echo done\ndone\n", {}, {}},
    {"ReferencesNestedTooDeep", "chain.mak", {}, {}, {}, 2,
     "zvt E1: [\"chain.mak\" 303] Variable references nested more than 256 deep\n", {}, {}},
    {"CircularDependency", "circular.mak", {}, {}, {}, 2,
     "zvt E4: [\"circular.mak\" 3] Circular dependency: 'a' -> 'b' -> 'c' -> 'a'\n", {}, {}},
    {"SecondCommandsReplaceTheFirst", "twice.mak", {}, {}, {}, 0,
     "zvt W1: [\"twice.mak\" 4] Commands for 'x' replace those of the rule in line 1\necho second\nsecond\n", {},
     {}},
    {"CrLfLines", "crlf.mak", {}, {}, {}, 0, "made\n", {}, {}},
    {"OtherMakesAssignment", "append.mak", {}, {}, {}, 2,
     "zvt E1: [\"append.mak\" 2] Variables are defined as NAME = value only\n", {}, {}},
    {"UnknownOption", "twice.mak", {}, {"-x"}, {}, 2, "zvt F1: Unknown option '-x'\n", {}, {}},
    {"BadJobCount", "twice.mak", {}, {"-j0"}, {}, 2, "zvt F1: Invalid number of jobs '0'\n", {}, {}},
};

class ZvtCase : public ::testing::TestWithParam<TCase> {};

TEST_P(ZvtCase, Runs) {
  const TCase& c = GetParam();
  TempFolder dir;
  fs::copy_file(kData + c.Makefile, dir / c.Makefile);
  for (const TFile& f : c.Files) MakeFile(dir.Path(), f);
  std::vector<std::string> args = {"-f", c.Makefile};
  for (std::string a : c.Args) {
    if (size_t p = a.find("%D"); p != std::string::npos) a.replace(p, 2, dir.Path());
    args.push_back(a);
  }
  if (c.MadeBefore) {
    ASSERT_EQ(RunZvt(dir.Path(), args, c.Env).Code, 0);
    for (const TFile& f : c.Files) MakeFile(dir.Path(), f);
  }
  TRun run = RunZvt(dir.Path(), args, c.Env);
  EXPECT_EQ(run.Output, c.Output);
  EXPECT_EQ(run.Code, c.Code);
  for (const std::string& f : c.Present) EXPECT_TRUE(fs::exists(dir / f)) << f;
  for (const std::string& f : c.Absent) EXPECT_FALSE(fs::exists(dir / f)) << f;
}

INSTANTIATE_TEST_SUITE_P(Makefiles, ZvtCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A name made of references nested 100,000 deep: an error of its line, found at once, not a stack overflow.
TEST(ZvtMakefile, DeeplyNestedReferencesAreAnError) {
  TempFolder dir;
  const size_t depth = 100000;
  std::string line = "all : ";
  for (size_t i = 0; i < depth; ++i) line += "$(";
  line += "X" + std::string(depth, ')') + "\n";
  std::ofstream(dir / "nested.mak") << line;
  TRun run = RunZvt(dir.Path(), {"-f", "nested.mak"});
  EXPECT_EQ(run.Output, "zvt E1: [\"nested.mak\" 1] Variable references nested more than 256 deep\n");
  EXPECT_EQ(run.Code, 2);
}

// ---- what made each target ----

// A target is made again when its commands change, as a changed option changes the compiler's command
// line, though it is newer than its prerequisites; and when its commands failed the last time, whatever
// file they left.
TEST(ZvtCommandLog, ATargetIsMadeAgainWhenItsCommandsChangeOrFailed) {
  TempFolder dir;
  std::ofstream(dir / "flags.mak") << "app : main.c\n    touch $@\n    echo flags $(FLAGS)\n    test -f ok\n";
  MakeFile(dir.Path(), {"main.c", 100});
  struct {
    const char* flags;
    bool ok;  // the last command succeeds
    int code;
    const char* output;
  } steps[] = {
      {"-O2", true, 0, "touch app\necho flags -O2\nflags -O2\ntest -f ok\n"},
      {"-O2", true, 0, "zvt: Nothing to be done for 'app'.\n"},
      {"-O0", true, 0, "touch app\necho flags -O0\nflags -O0\ntest -f ok\n"},
      {"-O0", true, 0, "zvt: Nothing to be done for 'app'.\n"},
      // app is gone and made again: the first command leaves a new app, the last one fails; the next build
      // makes app again though it is newer than main.c
      {"-O0", false, 1,
       "touch app\necho flags -O0\nflags -O0\ntest -f ok\nzvt E3: [\"flags.mak\" 4] Making 'app' failed: exit code 1\n"},
      {"-O0", true, 0, "touch app\necho flags -O0\nflags -O0\ntest -f ok\n"},
      {"-O0", true, 0, "zvt: Nothing to be done for 'app'.\n"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(step.flags) + (step.ok ? " ok" : " failing"));
    if (step.ok) {
      MakeFile(dir.Path(), {"ok", 100});
    } else {
      fs::remove(dir / "ok");
      fs::remove(dir / "app");
    }
    TRun run = RunZvt(dir.Path(), {"-f", "flags.mak"}, {std::string("FLAGS=") + step.flags});
    EXPECT_EQ(run.Output, step.output);
    EXPECT_EQ(run.Code, step.code);
  }
  // a dry run lists what changed and notes nothing
  TRun dry = RunZvt(dir.Path(), {"-f", "flags.mak", "-n"}, {"FLAGS=-Os"});
  EXPECT_EQ(dry.Output, "touch app\necho flags -Os\ntest -f ok\n");
  TRun after = RunZvt(dir.Path(), {"-f", "flags.mak", "-n"}, {"FLAGS=-O0"});
  EXPECT_EQ(after.Output, "zvt: Nothing to be done for 'app'.\n");
}

// A target is made again when its list of prerequisites changed, though every file on it is older than the
// target: a header found in another folder now (one copied in beside the source with its old time, one
// deleted that shadowed another), one gone, one more. What a dry run lists it notes nothing of.
TEST(ZvtCommandLog, ATargetIsMadeAgainWhenItsPrerequisitesChange) {
  TempFolder dir;
  std::ofstream(dir / "headers.mak") << "app : main.c $(HEADERS)\n    touch $@\n";
  for (const char* file : {"main.c", "inc/who.h", "src/who.h", "other.h"}) MakeFile(dir.Path(), {file, 100});
  const std::string made = "touch app\n", nothing = "zvt: Nothing to be done for 'app'.\n";
  const struct {
    const char* Headers;
    const std::string& Output;
  } steps[] = {
      {"inc/who.h", made},         {"inc/who.h", nothing},
      {"src/who.h", made},         // another file of the same name, older than app
      {"src/who.h", nothing},      {"inc/who.h", made},  // the one that shadowed it gone
      {"", made},                  // no header at all
      {"", nothing},               {"inc/who.h other.h", made},  // one more
      {"inc/who.h other.h", nothing},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Headers);
    TRun run = RunZvt(dir.Path(), {"-f", "headers.mak"}, {std::string("HEADERS=") + step.Headers});
    EXPECT_EQ(run.Output, step.Output);
    EXPECT_EQ(run.Code, 0);
  }
  EXPECT_EQ(RunZvt(dir.Path(), {"-f", "headers.mak", "-n"}, {"HEADERS=other.h"}).Output, made);
  EXPECT_EQ(RunZvt(dir.Path(), {"-f", "headers.mak"}, {"HEADERS=inc/who.h other.h"}).Output, nothing);
}

// The lines that tell the host of a build's stages (written into the makefile only while the host builds) do
// not count among a target's commands: a target made by the makefile without them is made for the one with
// them, and the other way round; the stage lines still run. Any other change of the commands counts.
TEST(ZvtCommandLog, StageLinesDoNotCount) {
  TempFolder dir;
  fs::create_directories(dir / "bin");
  std::ofstream(dir / "bin/Sollent") << "#!/bin/sh\necho \"$*\" >> stages\n";
  fs::permissions(dir / "bin/Sollent", fs::perms::owner_all);
  const std::string rule = "app : main.c\n";
  const std::string client = "    \"" + dir / "bin/Sollent\" ";
  std::ofstream(dir / "plain.mak") << rule << "    touch $@\n";
  std::ofstream(dir / "staged.mak") << rule << "    @echo QuillmarkStatus: CC app\n"
                                    << client << "START CC app\n    touch $@\n" << client << "END CC app\n";
  std::ofstream(dir / "other.mak") << rule << "    @echo QuillmarkStatus: CC app\n    touch $@\n    echo done\n";
  MakeFile(dir.Path(), {"main.c", 100});
  const std::string nothing = "zvt: Nothing to be done for 'app'.\n";
  const std::string staged = "QuillmarkStatus: CC app\n" + client.substr(4) + "START CC app\ntouch app\n" +
                             client.substr(4) + "END CC app\n";
  const struct {
    const char* Makefile;
    std::string Output;
    const char* Stages;  // what the client was told, all told
  } steps[] = {
      {"plain.mak", "touch app\n", ""},
      {"staged.mak", nothing, ""},
      {"plain.mak", nothing, ""},
      {"other.mak", "QuillmarkStatus: CC app\ntouch app\necho done\ndone\n", ""},
      {"staged.mak", staged, "START CC app\nEND CC app\n"},
      {"plain.mak", nothing, "START CC app\nEND CC app\n"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Makefile);
    TRun run = RunZvt(dir.Path(), {"-f", step.Makefile});
    EXPECT_EQ(run.Output, step.Output);
    EXPECT_EQ(run.Code, 0);
    EXPECT_EQ(ReadText(dir / "stages"), step.Stages);
  }
}

// With a progress prefix, a target whose commands tell the host of their stage is not said to be made by
// zvt as well; one whose commands do not (a makefile of one's own) is, by its name, as it starts.
TEST(ZvtCommandLog, ATargetWithoutStageLinesIsSaidToBeMade) {
  TempFolder dir;
  fs::create_directories(dir / "bin");
  std::ofstream(dir / "bin/Sollent") << "#!/bin/sh\n";
  fs::permissions(dir / "bin/Sollent", fs::perms::owner_all);
  const std::string client = "\"" + dir / "bin/Sollent\" ";
  std::ofstream(dir / "plain.mak") << "app : main.c\n    touch $@\n";
  std::ofstream(dir / "staged.mak") << "app : main.c\n    @echo QuillmarkStatus: CC app\n    " << client
                                    << "START CC app\n    touch $@\n    " << client << "END CC app\n";
  MakeFile(dir.Path(), {"main.c", 100});
  EXPECT_EQ(RunZvt(dir.Path(), {"-a", "-f", "plain.mak"}, {"VXQ_PROGRESS_PFX=#"}).Output,
            "#zvt:Making 'app'\ntouch app\n#1\n");
  EXPECT_EQ(RunZvt(dir.Path(), {"-a", "-f", "staged.mak"}, {"VXQ_PROGRESS_PFX=#"}).Output,
            "QuillmarkStatus: CC app\n" + client + "START CC app\ntouch app\n" + client + "END CC app\n#1\n");
  EXPECT_EQ(RunZvt(dir.Path(), {"-a", "-f", "plain.mak"}).Output, "touch app\n");
}

// Which command lines are the stage lines: the status line and the stage-message client's START and END,
// as the makefile writes them (and by hand), and nothing that only looks like them.
TEST(ZvtCommandLog, WhatAStageLineIs) {
  const struct {
    const char* Line;
    bool Stage;
  } cases[] = {
      {"@echo QuillmarkStatus: CC out/main.o", true},
      {"echo QuillmarkStatus: LK \"out/my app.elf\"", true},
      {"\"/opt/prod/bin/Sollent\" START CC out/main.o", true},
      {"\"/opt/my prod/bin/Sollent\" END CC \"out/a b.o\"", true},
      {"Sollent START CC x.o", true},
      {"bin/Sollent.exe\tEND CC x.o", true},
      {"etc/Sollent START CC x.o", true},
      {"@ -\"C:\\prod\\bin\\Sollent\" START CC x.o", true},
      {"echo QuillmarkStatus CC x.o", false},
      {"echo quillmarkstatus: CC x.o", false},
      {"@echo Compiling: CC x.o", false},
      {"\"/opt/prod/bin/Sollent\" STARTED CC x.o", false},
      {"\"/opt/prod/bin/Sollent\"START CC x.o", false},
      {"Sollent", false},
      {"\"/opt/prod/bin/Sollent START CC x.o", false},  // a quote never closed
      {"/opt/prod/bin/NotSollent START CC x.o", false},
      {"/opt/prod/Sollent/qgcc START CC x.o", false},
      {"qgcc -DSTART -c Sollent START", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(zvt::IsStageLine(c.Line), c.Stage) << c.Line;
}


// The log lies beside the makefile, however zvt was called; a log that has grown, or that zvt did not
// write, is written anew with one line a target; a link in its place is not followed.
TEST(ZvtCommandLog, TheLogBesideTheMakefile) {
  TempFolder dir;
  fs::create_directories(dir / "proj/out");
  fs::copy_file(kData + "uptodate.mak", dir / "proj/out/build.mak");
  MakeFile(dir / "proj", {"main.c", 100});
  MakeFile(dir / "proj", {"main.h", 100});
  std::string makefile = dir / "proj/out/build.mak";
  const std::string log = dir / "proj/out/.zvt_log";
  {
    std::ofstream grown(log);
    grown << "# zvt log 3\n";
    for (int i = 0; i < 2000; ++i) grown << "0123456789abcdef other\n";
  }
  TRun run = RunZvt("/", {"-G", dir / "proj", "-f", makefile});
  EXPECT_EQ(run.Output, "touch out/main.o\ntouch app\n");
  std::vector<std::string> lines = Lines(ReadText(log));
  ASSERT_EQ(lines.size(), 4u);  // the first line, other, out/main.o, app
  EXPECT_EQ(lines[0], "# zvt log 3");
  EXPECT_FALSE(fs::exists(dir / "proj/.zvt_log"));

  // not zvt's: counts as empty, so everything is made, and is replaced
  std::ofstream(log) << "something else\n";
  EXPECT_EQ(RunZvt("/", {"-G", dir / "proj", "-f", makefile}).Output, "touch out/main.o\ntouch app\n");
  EXPECT_EQ(Lines(ReadText(log)).size(), 3u);
  EXPECT_EQ(RunZvt("/", {"-G", dir / "proj", "-f", makefile}).Output, "zvt: Nothing to be done for 'app'.\n");

  // a link in the log's place is not used: the build stops before anything runs, names it, and the file
  // it points to stays as it was
  fs::remove(log);
  std::ofstream(dir / "elsewhere") << "keep\n";
  fs::create_symlink(dir / "elsewhere", log);
  TRun linked = RunZvt("/", {"-G", dir / "proj", "-f", makefile, "-a"});
  EXPECT_EQ(linked.Code, 2);
  EXPECT_EQ(linked.Output, "zvt F4: Cannot use the command record '" + makefile.substr(0, makefile.rfind('/')) +
                               "/.zvt_log': it is a symbolic link; remove it, and the next build makes every "
                               "target anew\n");
  EXPECT_EQ(ReadText(dir / "elsewhere"), "keep\n");
}

// The log is written anew at a build's first note when most of its lines count for nothing (notes that a
// later one of the same target replaces, with the lines of the files they read), and only then: a target
// whose commands read many files is no log grown too long. A log written anew drops the targets it names
// as not made ("- gone"), so that line tells whether it was.
TEST(ZvtCommandLog, WrittenAnewOnlyWhenMostOfItCountsForNothing) {
  const std::string note = "0123456789abcdef other\n", read = "+0123456789abcdef ";
  auto repeated = [](int times, const std::string& text) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
  };
  std::string manyRead;
  for (int i = 0; i < 1000; ++i) manyRead += read + "h" + std::to_string(i) + ".h\n";
  const struct {
    const char* What;
    std::string Lines;  // after the first line and "- gone"
    bool Anew;
  } cases[] = {
      {"one target noted 2000 times", repeated(2000, note), true},
      {"one target noted again and again with two files it read",
       repeated(300, read + "a.h\n" + read + "b.h\n" + note), true},
      {"one target whose commands read 1000 files", manyRead + note, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TempFolder dir;
    std::ofstream(dir / "m.mak") << "app : main.c\n    touch $@\n";
    MakeFile(dir.Path(), {"main.c", 100});
    std::ofstream(dir / ".zvt_log") << "# zvt log 3\n- gone\n" << c.Lines;
    TRun run = RunZvt(dir.Path(), {"-f", "m.mak"});
    ASSERT_EQ(run.Code, 0) << run.Output;
    EXPECT_EQ(run.Output, "touch app\n");
    const std::vector<std::string> lines = Lines(ReadText(dir / ".zvt_log"));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "# zvt log 3");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "- gone"), c.Anew ? 0 : 1);
    EXPECT_EQ(lines.back().substr(16), " app") << "the build's own note, last";
    if (c.Anew) {
      EXPECT_LE(lines.size(), 5u) << "other with what it read, and app";
    }
  }
}

// ---- diagnostics as the build executor reads them ----

// The expression the build executor matches output lines with.
const char* kDiagnostic =
    R"((\w+)\s(\w+):(\s\[(['"])(.+?)\4(\s(\d+)(/(\d+))?)?\])?\s(.*))";

struct TDiagnostic {
  const char* Makefile;
  std::vector<std::string> Args;
  std::string Word, File, Line, Text;
};

TEST(ZvtDiagnostics, MatchTheExecutorsExpression) {
  const TDiagnostic cases[] = {
      {"missing.mak", {}, "E2", "missing.mak", "3", "No rule to make 'missing.h', needed by 'a.o'"},
      {"keepgoing.mak", {}, "E3", "keepgoing.mak", "4", "Making 'one' failed: exit code 1"},
      {"circular.mak", {}, "E4", "circular.mak", "3", "Circular dependency: 'a' -> 'b' -> 'c' -> 'a'"},
      {"twice.mak", {"-x"}, "F1", "", "", "Unknown option '-x'"},
  };
  int error;
  PCRE2_SIZE offset;
  pcre2_code* re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kDiagnostic), PCRE2_ZERO_TERMINATED, 0, &error,
                                 &offset, nullptr);
  ASSERT_NE(re, nullptr);
  pcre2_match_data* md = pcre2_match_data_create_from_pattern(re, nullptr);
  for (const TDiagnostic& c : cases) {
    TempFolder dir;
    fs::copy_file(kData + c.Makefile, dir / c.Makefile);
    std::vector<std::string> args = {"-f", c.Makefile};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    std::string line;
    for (const std::string& l : Lines(RunZvt(dir.Path(), args).Output))
      if (l.rfind("zvt ", 0) == 0) line = l;
    ASSERT_GT(pcre2_match(re, reinterpret_cast<PCRE2_SPTR>(line.data()), line.size(), 0, 0, md, nullptr), 0)
        << line;
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    auto group = [&](int g) {
      return ov[2 * g] == PCRE2_UNSET ? std::string() : line.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]);
    };
    EXPECT_EQ(group(1), "zvt") << line;
    EXPECT_EQ(group(2), c.Word) << line;
    EXPECT_EQ(group(5), c.File) << line;
    EXPECT_EQ(group(7), c.Line) << line;
    EXPECT_EQ(group(10), c.Text) << line;
  }
  pcre2_match_data_free(md);
  pcre2_code_free(re);
}

// ---- the make-option file, -G and program lookup ----

TEST(ZvtOptions, OptionFileStandsWhereMinusMIs) {
  TempFolder dir;
  fs::create_directories(dir / "proj");
  fs::copy_file(kData + "options.mak", dir / "proj/build.mak");
  // As the build executor writes it: CR LF lines, quoted paths, the user's options last.
  std::ofstream(dir / "build.opm") << "-G \"" << dir.Path() << "/proj\"\r\n-s\r\n-r\r\n-f \"" << dir.Path()
                                   << "/proj/build.mak\"\r\n-j 2\r\n";
  std::string opm = dir / "build.opm";
  TRun run = RunZvt("/", {"-a", "-m", opm, "-h"});
  EXPECT_EQ(run.Output, "making\n");  // -s: no command lines
  EXPECT_EQ(run.Code, 0);
  EXPECT_TRUE(fs::exists(dir / "proj/made.txt"));

  // An option after -m comes after the file's: the dry run prints and makes nothing.
  fs::remove(dir / "proj/made.txt");
  run = RunZvt("/", {"-m", opm, "-n"});
  EXPECT_EQ(run.Output, "echo making\ntouch made.txt\n");
  EXPECT_FALSE(fs::exists(dir / "proj/made.txt"));
}

// Names a tool could misread: the files of a folder named "-rf", and files whose names begin with "@" (gcc
// reads "@FILE" as a file of options), reach a command after "./", and an option file, a makefile and a
// folder named with a backslash that are there are taken as they stand.
TEST(ZvtOptions, NamesNoToolMisreads) {
  TempFolder dir;
  const std::string folder = dir / "a\\b";
  fs::create_directories(folder + "/-rf");
  std::ofstream(folder + "/-rf/x.c") << "x";
  std::ofstream(folder + "/dash.mak") << "OUTDIR = ./-rf\n\n$(OUTDIR)/x.o : $(OUTDIR)/x.c\n    echo $@ $< $^\n";
  std::ofstream(folder + "/dash.opm") << "-G \"" << folder << "\"\r\n-f \"" << folder << "/dash.mak\"\r\n";
  TRun run = RunZvt("/", {"-m", folder + "/dash.opm", "-h"});
  EXPECT_EQ(run.Output, "echo ./-rf/x.o ./-rf/x.c ./-rf/x.c\n./-rf/x.o ./-rf/x.c ./-rf/x.c\n");
  EXPECT_EQ(run.Code, 0);
  std::ofstream(folder + "/@x.c") << "x";
  std::ofstream(folder + "/at.mak") << "@x.o : @x.c\n    echo $@ $< $^\n";
  run = RunZvt(folder, {"-f", "at.mak"});
  EXPECT_EQ(run.Output, "echo ./@x.o ./@x.c ./@x.c\n./@x.o ./@x.c ./@x.c\n");
  EXPECT_EQ(run.Code, 0);
}

// An option file is read only when it is a regular file (a link to one is followed); in its place a folder
// or a FIFO is named, at once, and nothing is built.
TEST(ZvtOptions, OptionFileThatCannotBeRead) {
  struct TOptionFileCase {
    const char* Name;
    const char* Make;  // what -m names: "file", "no-end" (the last line without a line end), "link",
                       // "folder", "fifo", "missing"
    int Code;
    const char* Output;  // "%F" stands for the name given to -m
  };
  const TOptionFileCase cases[] = {
      {"File", "file", 0, "echo made\nmade\n"},
      {"LastLineWithoutLineEnd", "no-end", 0, "echo made\nmade\n"},
      {"LinkToAFile", "link", 0, "echo made\nmade\n"},
      {"Folder", "folder", 2, "zvt F1: Cannot read option file '%F': not a regular file\n"},
      {"Fifo", "fifo", 2, "zvt F1: Cannot read option file '%F': not a regular file\n"},
      {"Missing", "missing", 2, "zvt F1: Cannot read option file '%F': No such file or directory\n"},
  };
  for (const TOptionFileCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder dir;
    std::ofstream(dir / "x.mak") << "all :\n    echo made\n";
    std::ofstream(dir / "real.opm") << "-G \"" << dir.Path() << "\"\r\n-f x.mak\r\n";
    const std::string named = dir / "named.opm";
    const std::string make = c.Make;
    if (make == "file") std::ofstream(named) << "-G \"" << dir.Path() << "\"\r\n-f x.mak\r\n";
    if (make == "no-end") std::ofstream(named) << "-G \"" << dir.Path() << "\"\r\n-f x.mak";
    if (make == "link") fs::create_symlink(dir / "real.opm", named);
    if (make == "folder") fs::create_directory(named);
    if (make == "fifo") {
      ASSERT_EQ(::mkfifo(named.c_str(), 0600), 0);
    }
    // Bounded: a FIFO that were waited on fails the case instead of hanging the suite.
    TRun run = zvttest::Finish(*zvttest::StartZvt("/", {"-m", named, "-h"}), std::chrono::seconds(20));
    std::string expected = c.Output;
    if (size_t f = expected.find("%F"); f != std::string::npos) expected.replace(f, 2, named);
    EXPECT_EQ(run.Output, expected);
    EXPECT_EQ(run.Code, c.Code);
  }
}

// Names from an option file reach the messages with their control characters escaped as qhost escapes
// what it shows ("\xNN"), so that a terminal shows the name the file holds, and the diagnostic stays one line.
TEST(ZvtOptions, ControlCharactersOfNamesAreShownEscaped) {
  struct TNameCase {
    const char* Name;
    std::string Line;  // of the option file, after "-G <folder>" and "-f x.mak"
    const char* Output;
  };
  const TNameCase cases[] = {
      {"NulInATarget", std::string("a\0b", 3), "zvt E2: No rule to make 'a\\x00b'\n"},
      {"EscapeInAnOption", "-q\x1b[2J", "zvt F1: Unknown option '-q\\x1B[2J'\n"},
      {"LineBreakInAFileName", "-m \"in\rner.opm\"",
       "zvt F1: Cannot read option file 'in\\x0Dner.opm': No such file or directory\n"},
      {"DeleteAndTab", "-m \"a\x7f\tb\"", "zvt F1: Cannot read option file 'a\\x7F\tb': No such file or directory\n"},
  };
  for (const TNameCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder dir;
    std::ofstream(dir / "x.mak") << "all :\n    echo made\n";
    std::ofstream(dir / "names.opm") << "-G \"" << dir.Path() << "\"\r\n-f x.mak\r\n" << c.Line << "\r\n";
    TRun run = RunZvt(dir.Path(), {"-m", dir / "names.opm", "-h"});
    EXPECT_EQ(run.Output, c.Output);
    EXPECT_EQ(run.Code, 2);
  }
}

// An option file is a few lines: one of more than a megabyte is refused, naming it, also while it grows
// (where reading on would end in memory running out), and nothing is built.
TEST(ZvtOptions, AnOptionFileBeyondAMegabyteIsRefused) {
  const size_t kMegabyte = size_t{1} << 20;
  struct TSizeCase {
    const char* Name;
    size_t Size;  // of "-s" lines, after the lines that build
    bool Grows;   // a writer appends while zvt reads
    int Code;
    const char* Output;
  };
  const TSizeCase cases[] = {
      {"AMegabyte", kMegabyte, false, 0, "made\n"},
      {"AByteMore", kMegabyte + 1, false, 2, "zvt F1: Cannot read option file '%F': File too large\n"},
      {"Growing", 2 * kMegabyte, true, 2, "zvt F1: Cannot read option file '%F': File too large\n"},
  };
  for (const TSizeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder dir;
    std::ofstream(dir / "x.mak") << "all :\n    echo made\n";
    const std::string opm = dir / "big.opm";
    std::string head = "-G \"" + dir.Path() + "\"\r\n-f x.mak\r\n";
    std::string text = head;
    while (text.size() < c.Size) text += "-s\r\n";
    text.resize(c.Size, '\n');
    std::ofstream(opm, std::ios::binary) << text;
    std::atomic<bool> done{false};
    std::thread writer;
    if (c.Grows)
      writer = std::thread([&] {
        std::ofstream out(opm, std::ios::binary | std::ios::app);
        const std::string more(64 * 1024, '\n');
        // Bounded, so that a zvt that read on for ever would not fill the disk.
        for (int i = 0; i < 4096 && !done; ++i) out << more << std::flush;
      });
    TRun run = zvttest::Finish(*zvttest::StartZvt("/", {"-m", opm, "-h"}), std::chrono::seconds(60));
    done = true;
    if (writer.joinable()) writer.join();
    std::string expected = c.Output;
    if (size_t f = expected.find("%F"); f != std::string::npos) expected.replace(f, 2, opm);
    EXPECT_EQ(run.Output, expected);
    EXPECT_EQ(run.Code, c.Code);
  }
}

// Every build starts zvt: it is linked whole, so that no loader maps and relocates shared libraries first.
// It still finds and runs programs along PATH and reads the environment (the other cases here).
TEST(ZvtStart, NeedsNoLoader) {
#ifndef QUILL_ZVT_WHOLE
  GTEST_SKIP() << "zvt is linked with the shared C library in this build";
#else
  std::ifstream in(QUILL_ZVT, std::ios::binary);
  Elf64_Ehdr header{};
  ASSERT_TRUE(in.read(reinterpret_cast<char*>(&header), sizeof header));
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(header.e_ident), 4), "\177ELF");
  for (int i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr ph{};
    in.seekg(static_cast<std::streamoff>(header.e_phoff + static_cast<uint64_t>(i) * header.e_phentsize));
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(&ph), sizeof ph));
    // No interpreter: nothing is loaded before it, and it needs no shared library (it could not run).
    EXPECT_NE(ph.p_type, static_cast<uint32_t>(PT_INTERP)) << "zvt names a loader";
  }
#endif
}

TEST(ZvtOptions, ProgramsAlongPathThenTheBinFolderWithoutExe) {
  TempFolder dir;
  fs::create_directories(dir / "bin");
  fs::copy_file(QUILL_ZVT, dir / "bin/zvt");
  std::ofstream(dir / "bin/hello") << "#!/bin/sh\necho hello from bin\n";
  fs::permissions(dir / "bin/hello", fs::perms::owner_all);
  fs::copy_file(kData + "lookup.mak", dir / "lookup.mak");
  TRun run = RunZvt(dir.Path(), {"-f", "lookup.mak"}, {"PATH=/usr/bin:/bin"}, dir / "bin/zvt");
  EXPECT_EQ(run.Output,
            "hello.exe\nhello from bin\nnosuchprogram\n"
            "zvt E3: [\"lookup.mak\" 3] Making 'all' failed: program 'nosuchprogram' not found\n");
  EXPECT_EQ(run.Code, 1);
}

// ---- a command too long for the system ----

// A command whose arguments the system refuses to pass (one longer than 128 KiB here) gets them in a response
// file instead, "@FILE", written as gcc and the binutils read one: each blank, quote and backslash after a
// backslash, an argument a line, an empty one as "" (they skip an empty line). The file is gone when the
// command has ended.
TEST(ZvtResponseFile, ACommandTooLongGetsItsArgumentsInAFile) {
  TempFolder dir;
  const std::string big(200000, 'x');
  std::ofstream(dir / "long.mak") << "all :\n    ./keep.sh " << big << " \"a b\" \"q\"\"uote\" back\\slash x'y \"\" z\n";
  std::ofstream(dir / "keep.sh") << "#!/bin/sh\necho \"$#\" > count\ncase \"$1\" in @*) cp \"${1#@}\" kept ;; esac\n";
  fs::permissions(dir / "keep.sh", fs::perms::owner_all);
  TRun run = RunZvt(dir.Path(), {"-s", "-f", "long.mak"});
  EXPECT_EQ(run.Code, 0) << run.Output;
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(ReadText(dir / "count"), "1\n");
  EXPECT_EQ(ReadText(dir / "kept"), big + "\na\\ b\nq\\\"uote\nback\\\\slash\nx\\'y\n\"\"\nz\n");
  for (const auto& entry : fs::directory_iterator(dir.Path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".zvt_log.")) << entry.path();
  // A short command gets its arguments as they are.
  std::ofstream(dir / "short.mak") << "all :\n    ./keep.sh \"a b\" c\n";
  EXPECT_EQ(RunZvt(dir.Path(), {"-s", "-f", "short.mak"}).Code, 0);
  EXPECT_EQ(ReadText(dir / "count"), "2\n");
}

// gcc, reading the response file as the binutils do, takes from it the arguments the command line gives it:
// the same options, an empty one among them ("-D" and "" are two), as its own report of them (-###) shows for
// the same command short enough for the system.
TEST(ZvtResponseFile, GccTakesFromItTheArgumentsOfTheCommandLine) {
  const std::string gcc = platform::FindProgram("gcc", std::getenv("PATH"));
  if (gcc.empty()) GTEST_SKIP() << "no gcc";
  TempFolder dir;
  std::ofstream(dir / "a.c") << "Y\n";
  auto options = [&](size_t fill) {
    const std::string filler(fill, 'f');
    std::ofstream(dir / "m.mak") << "all :\n    gcc -### -E -D \"\" -DY=1 -DFILL=" << filler << " a.c\n";
    TRun run = RunZvt(dir.Path(), {"-s", "-f", "m.mak"});
    EXPECT_EQ(run.Code, 0) << run.Output.substr(0, 2000);
    for (std::string& line : Lines(run.Output))
      if (line.starts_with("COLLECT_GCC_OPTIONS=")) {
        const size_t at = line.find(filler);
        return at == std::string::npos ? line : line.replace(at, filler.size(), "FILL");
      }
    return std::string("no options shown");
  };
  const std::string shortOnes = options(8);
  EXPECT_NE(shortOnes.find("'-E' '-D' '' '-D' 'Y=1' '-D' 'FILL=FILL'"), std::string::npos) << shortOnes;
  EXPECT_EQ(options(200000), shortOnes);
}

// A response file that cannot be written (a file-size limit, a full disk, a folder that cannot be written)
// is said with its name and why; the command does not run and nothing of the file is left.
TEST(ZvtResponseFile, OneThatCannotBeWrittenIsSaidWithWhy) {
  const std::string big(200000, 'x');
  const struct {
    const char* What;
    std::optional<std::vector<std::string>> (*Prefix)(const std::string& folder);
    std::string Why;
  } cases[] = {
      {"a file-size limit", [](const std::string&) { return zvttest::FileSizeLimit(65536); },
       "cannot be written: File too large"},
      // room for the makefile, not for its command's arguments once more
      {"a full disk", [](const std::string& folder) { return zvttest::FullDiskAt(folder + "/out", 320, folder + "/m.mak"); },
       "cannot be written: No space left on device"},
      {"a folder that cannot be written", [](const std::string&) { return zvttest::WithoutOverride(); },
       "cannot be made: Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TempFolder dir;
    fs::create_directory(dir / "out");
    std::ofstream(dir / "m.mak") << "all :\n    true " << big << "\n";
    fs::copy_file(dir / "m.mak", dir / "out/m.mak");
    const std::optional<std::vector<std::string>> prefix = c.Prefix(dir.Path());
    if (!prefix) {
      std::cout << "skipped: " << c.What << ": this machine cannot make it so\n";
      continue;
    }
    const bool readOnly = c.Why.find("made") != std::string::npos;
    if (readOnly) {
      std::ofstream(dir / "out/.zvt_log").flush();  // the record may be written, no new file beside it
      fs::permissions(dir / "out", fs::perms::owner_read | fs::perms::owner_exec);
    }
    TRun run = zvttest::Finish(*zvttest::StartZvt(dir.Path(), {"-s", "-f", "out/m.mak"}, {}, QUILL_ZVT, *prefix));
    if (readOnly) fs::permissions(dir / "out", fs::perms::owner_all);
    EXPECT_EQ(run.Code, 1) << run.Output;
    const std::string said = "[\"out/m.mak\" 2] Making 'all' failed: cannot run 'true': its arguments are too long for "
                             "the system, and their response file 'out/.zvt_log.";
    EXPECT_NE(run.Output.find(said), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find(".rsp' " + c.Why + "\n"), std::string::npos) << run.Output;
    for (const auto& entry : fs::directory_iterator(dir / "out"))
      EXPECT_FALSE(entry.path().string().ends_with(".rsp")) << entry.path();
  }
}

// ---- parallel jobs ----

TEST(ZvtJobs, ProgressLinesAddUpToTheTotal) {
  TempFolder dir;
  fs::copy_file(kData + "progress.mak", dir / "progress.mak");
  TRun run = RunZvt(dir.Path(), {"-f", "progress.mak", "-j", "3"}, {"VXQ_PROGRESS_PFX=#"});
  int progress = 0, started = 0;
  for (const std::string& l : Lines(run.Output))
    if (l.starts_with("#zvt:Making ")) {
      ++started;
    } else if (l[0] == '#') {
      EXPECT_EQ(l, "#3");
      ++progress;
    }
  EXPECT_EQ(progress, 3);
  EXPECT_EQ(started, 3);
  EXPECT_EQ(run.Code, 0);
}

TEST(ZvtJobs, OutputOfParallelCommandsIsNotInterleaved) {
  TempFolder dir;
  fs::copy_file(kData + "parallel.mak", dir / "parallel.mak");
  TRun run = RunZvt(dir.Path(), {"-f", "parallel.mak", "-j2"});
  ASSERT_EQ(run.Code, 0) << run.Output;
  std::vector<std::string> lines = Lines(run.Output);
  ASSERT_EQ(lines.size(), 8u) << run.Output;
  // Each command line is followed by its own three lines, whichever command ended first.
  for (size_t block : {0u, 4u}) {
    ASSERT_EQ(lines[block].rfind("sh -c ", 0), 0u) << run.Output;
    char job = lines[block].find("echo a1") != std::string::npos ? 'a' : 'b';
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(lines[block + k], std::string(1, job) + std::to_string(k)) << run.Output;
  }
  EXPECT_NE(lines[1][0], lines[5][0]);
}

TEST(ZvtJobs, ParallelCommandsWritingMoreThanAPipeHoldsFinishWhole) {
  // 250 000 bytes each: a command blocks on its full pipe until zvt reads it, which zvt does while it
  // waits for the commands.
  TempFolder dir;
  fs::copy_file(kData + "bigoutput.mak", dir / "bigoutput.mak");
  TRun run = RunZvt(dir.Path(), {"-f", "bigoutput.mak", "-j2"});
  ASSERT_EQ(run.Code, 0) << run.Output.substr(0, 200);
  std::vector<std::string> lines = Lines(run.Output);
  ASSERT_EQ(lines.size(), 100002u);
  for (size_t block : {0u, 50001u}) {
    ASSERT_EQ(lines[block].rfind("sh -c ", 0), 0u) << lines[block];
    std::string expected = lines[block].find("yes aaaa") != std::string::npos ? "aaaa" : "bbbb";
    for (size_t k = 1; k <= 50000; ++k) ASSERT_EQ(lines[block + k], expected) << "line " << block + k;
  }
  EXPECT_NE(lines[1], lines[50002]);
}

// ---- stop by a signal ----

struct TProcInfo {
  pid_t Pid, Parent, Group;
  char State;
};

std::vector<TProcInfo> Processes() {
  std::vector<TProcInfo> list;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    TProcInfo p{};
    p.Pid = std::stoi(name);
    fields >> p.State >> p.Parent >> p.Group;
    list.push_back(p);
  }
  return list;
}

TEST(ZvtSignal, StopEndsTheCommandsProcessGroup) {
  TempFolder dir;
  fs::copy_file(kData + "signal.mak", dir / "signal.mak");
  platform::TSpawnOptions options;
  options.Program = QUILL_ZVT;
  options.Arguments = {"-f", "signal.mak"};
  options.WorkingDirectory = dir.Path();
  options.CaptureOutput = true;
  auto zvt = platform::TProcess::Spawn(options);

  // Wait for the command (sh) and the two sleeps it starts in its group.
  pid_t group = 0;
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       group == 0 && std::chrono::steady_clock::now() < end;) {
    std::vector<TProcInfo> all = Processes();
    for (const TProcInfo& p : all) {
      if (p.Parent != zvt->Pid()) continue;
      int members = 0;
      for (const TProcInfo& q : all) members += q.Group == p.Pid && q.State != 'Z';
      if (members >= 3) group = p.Pid;
    }
    if (group == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(group, 0) << "the command did not start";

  ASSERT_EQ(::kill(zvt->Pid(), SIGTERM), 0);
  ASSERT_TRUE(zvt->WaitForEnd(30000));
  zvt->Reap();
  EXPECT_EQ(zvt->ExitCode(), 128 + SIGTERM);

  // A killed process takes a moment to go on a loaded machine.
  int left = 0;
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       std::chrono::steady_clock::now() < end;) {
    left = 0;
    for (const TProcInfo& p : Processes()) left += p.Group == group && p.State != 'Z';
    if (left == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(left, 0);
  char buffer[4096];
  std::string output;
  while (size_t n = zvt->ReadOutput(buffer, sizeof buffer)) output.append(buffer, n);
  EXPECT_NE(output.find("zvt F3: Stopped (SIGTERM)\n"), std::string::npos) << output;
}

}  // namespace
