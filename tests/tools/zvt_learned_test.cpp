// What a command read, as it says in the dependency file zvt gives it (DEPENDENCIES_OUTPUT): the file's
// make form read as compilers write it, and a target made again when a file its commands read changes (its
// time kept too) or goes, whatever the makefile names. A file that is not in make's form teaches nothing and
// stops nothing; the record of an older zvt, which knew nothing of what was read, makes everything once.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/gone_pid.h"
#include "tests/tools/zvt_support.h"
#include "zvt/dependency_file.h"

namespace fs = std::filesystem;

namespace {

using zvttest::Lines;
using zvttest::ReadText;
using zvttest::RunZvt;
using zvttest::TempFolder;
using zvttest::TRun;

// ---- the make form of a dependency file ----

TEST(ZvtDependencyText, NamesAsCompilersWriteThem) {
  const struct {
    const char* What;
    std::string Text;
    std::vector<std::string> Names;
  } cases[] = {
      {"one rule", "out/a.o: src/a.c inc/a.h\n", {"src/a.c", "inc/a.h"}},
      {"a blank before the colon", "out/a.o : src/a.c\n", {"src/a.c"}},
      {"lines continued", "a.o: a.c \\\n  inc/b.h \\\n c.h\n", {"a.c", "inc/b.h", "c.h"}},
      {"CR LF", "a.o: a.c \\\r\n b.h\r\nc.o: c.c\r\n", {"a.c", "b.h", "c.c"}},
      {"a blank in a name", "a.o: my\\ dir/x.h\n", {"my dir/x.h"}},
      {"a tab in a name", "a.o: my\\\tdir/x.h\n", {"my\tdir/x.h"}},
      // three backslashes and a blank: one backslash and the blank; two and a blank: one, and the name ends
      {"backslashes before a blank", "a.o: x\\\\\\ y z\\\\ w\n", {"x\\ y", "z\\", "w"}},
      {"a backslash elsewhere", "a.o: dir\\x.h\n", {"dir\\x.h"}},
      {"a hash escaped", "a.o: p\\#q.h\n", {"p#q.h"}},
      {"a hash inside a name, as GNU as writes it", "as: p#q.h r.h\n", {"p#q.h", "r.h"}},
      {"a dollar", "a.o: a$$b.h c$d.h\n", {"a$b.h", "c$d.h"}},
      {"rules appended by several compilers", "a.o: a.c\nb.o: b.c b.h\n", {"a.c", "b.c", "b.h"}},
      {"a target with a blank", "my\\ out.o: a.c\n", {"a.c"}},
      {"targets without prerequisites", "a.o: a.c a.h\na.h:\n", {"a.c", "a.h"}},
      {"comments and empty lines", "# made by hand\n\na.o: a.c # the source\n", {"a.c"}},
      {"the last line without its end", "a.o: a.c", {"a.c"}},
      {"a name twice", "a.o: a.h a.h\n", {"a.h", "a.h"}},
      {"nothing", "", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names = {"left over"};
    std::string why;
    EXPECT_TRUE(zvt::ParseDependencies(c.Text, names, why)) << c.What << ": " << why;
    EXPECT_EQ(names, c.Names) << c.What;
  }
}

TEST(ZvtDependencyText, TextNotInMakesFormIsRefused) {
  const struct {
    const char* What;
    std::string Text;
    std::string Why;
  } cases[] = {
      {"names without a rule", "a.c a.h\n", "no rule (line 1)"},
      {"a later line without a rule", "a.o: a.c \\\n b.h\nand more\n", "no rule (line 3)"},
      {"the last line without a rule", "a.o: a.c\nmore", "no rule (line 2)"},
      {"a colon inside a name only", "c:x.h\n", "no rule (line 1)"},
      {"a rule without a target", ": a.c\n", "a rule without a target (line 1)"},
      {"a NUL byte", std::string("a.o: a\0.c\n", 10), "a NUL byte (line 1)"},
      {"a name too long", "a.o: a.c\nb.o: " + std::string(4097, 'x') + "\n", "a name longer than 4096 bytes (line 2)"},
      {"too many names", "a.o:" + [] {
         std::string many;
         for (int i = 0; i <= 65536; ++i) many += " h" + std::to_string(i % 10) + ".h";
         return many;
       }() + "\n",
       "more than 65536 files"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    std::string why;
    EXPECT_FALSE(zvt::ParseDependencies(c.Text, names, why)) << c.What;
    EXPECT_EQ(why, c.Why) << c.What;
    EXPECT_TRUE(names.empty()) << c.What;
  }
  // the longest name and the most names it takes
  std::vector<std::string> names;
  std::string why;
  EXPECT_TRUE(zvt::ParseDependencies("a.o: " + std::string(4096, 'x') + "\n", names, why)) << why;
  std::string most = "a.o:";
  for (int i = 0; i < 65536; ++i) most += " h.h";
  EXPECT_TRUE(zvt::ParseDependencies(most, names, why)) << why;
  EXPECT_EQ(names.size(), 65536u);
}

// ---- what a command read makes its target out of date ----

// A target made by a "compiler" (a shell script) that reads main.c and the files named in "reads" into its
// target and tells zvt it read them, or what "said" says when it is not empty. The makefile names main.c
// alone, as the scan that misses an include would.
class ZvtLearned : public ::testing::Test {
 protected:
  void SetUp() override {
    Write("learn.mak", "app : main.c\n    sh cc.sh $@\n");
    // The file it is given is new; what it read is written as make's form once it has read it.
    Write("cc.sh",
          "[ ! -e \"$DEPENDENCIES_OUTPUT\" ] || { echo \"not fresh: $DEPENDENCIES_OUTPUT\"; exit 1; }\n"
          "cat main.c $(cat reads) > \"$1\" || exit 1\n"
          "if [ -s said ]; then cat said; else printf '%s: main.c %s\\n' \"$1\" \"$(cat reads)\"; fi "
          ">> \"$DEPENDENCIES_OUTPUT\"\n");
    Write("main.c", "main\n");
    Write("inc/one.h", "1\n");
    Write("reads", "inc/one.h");
    Write("said", "");
    OneHundredSecondsOld("main.c");
    OneHundredSecondsOld("inc/one.h");
  }
  void Write(const std::string& name, const std::string& text) const {
    fs::create_directories(fs::path(FDir / name).parent_path());
    std::ofstream(FDir / name, std::ios::binary) << text;
  }
  void OneHundredSecondsOld(const std::string& name) const {
    fs::last_write_time(FDir / name, fs::file_time_type::clock::now() - std::chrono::seconds(100));
  }
  // Writes text into the file, in place, and puts its time back as it was: as a tool that keeps times does.
  void WriteKeepingTime(const std::string& name, const std::string& text) const {
    struct stat before {};
    ASSERT_EQ(::stat((FDir / name).c_str(), &before), 0);
    std::ofstream(FDir / name, std::ios::binary | std::ios::in | std::ios::trunc) << text;
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, (FDir / name).c_str(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat((FDir / name).c_str(), &after), 0);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  }
  TRun Build(const std::vector<std::string>& more = {}, const std::vector<std::string>& env = {}) {
    std::vector<std::string> args = {"-f", "learn.mak"};
    args.insert(args.end(), more.begin(), more.end());
    return RunZvt(FDir.Path(), args, env);
  }
  // What is in the folder besides what the test wrote: zvt's record and, after a build that made nothing, its
  // note of what that build looked at; no dependency file left over.
  std::vector<std::string> ZvtsFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(FDir.Path()))
      if (entry.path().filename().string().rfind(".zvt", 0) == 0) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  const std::vector<std::string> FRecordAndNote = {".zvt_log", ".zvt_noop"};

  TempFolder FDir;
  const std::string FMade = "sh cc.sh app\n";
  const std::string FNothing = "zvt: Nothing to be done for 'app'.\n";
};

// A file the command read changes: by an edit that keeps its time and its size, by one that moves its time
// back; it is made again, once.
TEST_F(ZvtLearned, AFileReadThatChangedMakesTheTargetAgain) {
  ASSERT_EQ(Build().Output, FMade);
  EXPECT_EQ(ReadText(FDir / "app"), "main\n1\n");
  EXPECT_EQ(Build().Output, FNothing);
  WriteKeepingTime("inc/one.h", "2\n");
  EXPECT_EQ(Build().Output, FMade);
  EXPECT_EQ(ReadText(FDir / "app"), "main\n2\n");
  EXPECT_EQ(Build().Output, FNothing);
  Write("inc/one.h", "3\n");
  fs::last_write_time(FDir / "inc/one.h", fs::file_time_type::clock::now() - std::chrono::hours(48));
  EXPECT_EQ(Build().Output, FMade);
  EXPECT_EQ(ReadText(FDir / "app"), "main\n3\n");
  EXPECT_EQ(Build().Output, FNothing);
  // the source the makefile names counts as read too
  WriteKeepingTime("main.c", "MAIN\n");
  EXPECT_EQ(Build().Output, FMade);
  EXPECT_EQ(Build().Output, FNothing);
  EXPECT_EQ(ZvtsFiles(), FRecordAndNote);
}

// Names are the command's, relative to the folder it ran in (-G): a ".." after a link is the link target's
// parent, as the system resolves it.
TEST_F(ZvtLearned, ANameThroughALinkIsResolvedAsTheSystemDoes) {
  Write("vendors/v1/include/vend.h", "v\n");
  Write("vendors/v1/common/vver.h", "1\n");
  Write("common/vver.h", "not this one\n");
  fs::create_directory_symlink("vendors/v1/include", FDir / "vinc");
  Write("reads", "vinc/../common/vver.h");
  ASSERT_EQ(RunZvt("/", {"-G", FDir.Path(), "-f", "learn.mak"}).Output, FMade);
  EXPECT_EQ(ReadText(FDir / "app"), "main\n1\n");
  WriteKeepingTime("vendors/v1/common/vver.h", "2\n");
  EXPECT_EQ(RunZvt("/", {"-G", FDir.Path(), "-f", "learn.mak"}).Output, FMade);
  EXPECT_EQ(ReadText(FDir / "app"), "main\n2\n");
  WriteKeepingTime("common/vver.h", "elsewhere\n");
  EXPECT_EQ(RunZvt("/", {"-G", FDir.Path(), "-f", "learn.mak"}).Output, FNothing);
}

// A file it read that is gone makes it again; one it names that is not there, every time, until the command
// names it no more.
TEST_F(ZvtLearned, AFileReadThatIsGoneMakesTheTargetAgain) {
  Write("said", "app: main.c inc/one.h inc/two.h\n");
  Write("inc/two.h", "");
  ASSERT_EQ(Build().Output, FMade);
  EXPECT_EQ(Build().Output, FNothing);
  fs::remove(FDir / "inc/two.h");
  EXPECT_EQ(Build().Output, FMade);
  EXPECT_EQ(Build().Output, FMade);
  Write("said", "app: main.c inc/one.h\n");
  EXPECT_EQ(Build().Output, FMade);
  EXPECT_EQ(Build().Output, FNothing);
}

// A file that changes while the command runs (it writes what it reads): the stamp taken after it could
// be the changed file's, so the target is made again next time. What one command of a target wrote and a
// later one read counts as it was then.
TEST_F(ZvtLearned, AFileChangedWhileTheCommandRanMakesTheTargetAgain) {
  Write("learn.mak", "app : main.c\n    sh cc.sh $@\n    sh count.sh\n");
  // It writes once the file system's clock has ticked since it began: the change's time is later than the
  // command's start, whatever the clock's grain.
  Write("count.sh",
        ": > tick0\nuntil [ tick1 -nt tick0 ]; do : > tick1; done\n"
        "echo x >> counted.h\nprintf 'app: counted.h\\n' > \"$DEPENDENCIES_OUTPUT\"\n");
  const std::string made = "sh cc.sh app\nsh count.sh\n";
  ASSERT_EQ(Build().Output, made);
  EXPECT_EQ(Build().Output, made);

  Write("learn.mak", "app : main.c\n    sh write.sh\n    sh count.sh\n");
  Write("write.sh", "echo y >> counted.h\n");
  Write("count.sh", "cat counted.h > app\nprintf 'app: counted.h\\n' > \"$DEPENDENCIES_OUTPUT\"\n");
  EXPECT_EQ(Build().Output, "sh write.sh\nsh count.sh\n");
  EXPECT_EQ(Build().Output, FNothing);
}

// A list that cannot be read (not in make's form, something else in its place, one its command says it
// could not give) teaches nothing: zvt says so, naming the command and why, and the target is not noted as
// made, so the next build makes it again and tries to learn again, saying so again, until a list comes.
// The build goes on meanwhile.
TEST_F(ZvtLearned, AListThatCannotBeReadIsNotKnown) {
  const struct {
    const char* What;
    std::string Said;  // written as the command's dependency file
    std::string Why;
  } cases[] = {
      {"garbled", "this is not make\n", "its dependency file cannot be used: no rule (line 1)"},
      {"cut before its colon", "app: main.c inc/one.h\nout/b.o", "its dependency file cannot be used: no rule (line 2)"},
      {"a NUL byte in a name", std::string("app: main.c \\\n inc/o\0ne.h\n", 26),
       "its dependency file cannot be used: a NUL byte (line 2)"},
      {"the command could not tell", "app: main.c\n#zvt-unknown cc: the compiler wrote no list\n",
       "cc: the compiler wrote no list"},
      {"it could not tell, without a reason", "#zvt-unknown\n", "no reason given"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove(FDir / ".zvt_log");
    Write("said", c.Said);
    const std::string warning = "zvt W2: [\"learn.mak\" 2] Cannot learn what made 'app' read: " + c.Why +
                                "; it is made again by the next build\n";
    TRun run = Build();
    EXPECT_EQ(run.Code, 0);
    EXPECT_EQ(run.Output, FMade + warning);
    EXPECT_EQ(Build().Output, FMade + warning);
    Write("said", "");
    EXPECT_EQ(Build().Output, FMade);
    EXPECT_EQ(Build().Output, FNothing);
    EXPECT_EQ(ZvtsFiles(), FRecordAndNote);
  }
  // a FIFO or a folder where the file would be: nothing to read, and nothing waited on
  for (const char* make : {"mkfifo", "mkdir"}) {
    SCOPED_TRACE(make);
    fs::remove(FDir / ".zvt_log");
    Write("cc.sh", std::string(make) + " \"$DEPENDENCIES_OUTPUT\"\ncat main.c > app\n");
    const std::string warning = "zvt W2: [\"learn.mak\" 2] Cannot learn what made 'app' read: its dependency file "
                                "is no regular file; it is made again by the next build\n";
    EXPECT_EQ(Build().Output, FMade + warning);
    EXPECT_EQ(Build().Output, FMade + warning);
    EXPECT_EQ(ZvtsFiles(), std::vector<std::string>{".zvt_log"});
  }
}

// Where the record's folder has a blank, the files go among the temporary files: those of $TMPDIR, else,
// when that folder is not there, of /tmp. What the command read is learned either way.
TEST_F(ZvtLearned, ATemporaryFolderThatIsGoneIsPassedOver) {
  fs::create_directories(FDir / "out dir");
  fs::copy_file(FDir / "learn.mak", FDir / "out dir/learn.mak");
  const std::vector<std::string> gone = {"TMPDIR=" + FDir / "gone"};
  const std::vector<std::string> args = {"-f", FDir / "out dir/learn.mak"};
  TRun first = RunZvt(FDir.Path(), args, gone);
  EXPECT_EQ(first.Output, FMade);
  EXPECT_EQ(RunZvt(FDir.Path(), args, gone).Output, FNothing);
  WriteKeepingTime("inc/one.h", "2\n");
  EXPECT_EQ(RunZvt(FDir.Path(), args, gone).Output, FMade);
  EXPECT_EQ(ReadText(FDir / "app"), "main\n2\n");
  EXPECT_FALSE(fs::exists(FDir / "gone"));
}

// What runs of zvt that are gone left (a zvt killed with its command, a compiler driver killed before it
// removed its own lists, a zvt killed while it wrote its no-op note) goes when a build starts its first
// command: beside the record, whatever folder it is in, and the folders of their own among the temporary
// files. What a run that is still there has goes nowhere.
TEST_F(ZvtLearned, WhatRunsThatAreGoneLeftIsSwept) {
  const std::string dead = std::to_string(testpid::GonePid()), alive = std::to_string(::getpid());
  const std::vector<std::string> left = {".zvt_log." + dead + ".3.d", ".zvt_log." + dead + ".3.d.gcc",
                                         ".zvt_log." + dead + ".7.rsp", ".zvt_log." + dead + ".noop"};
  const std::vector<std::string> kept = {".zvt_log." + alive + ".3.d", ".zvt_log.x.3.d", ".zvt_log.12a.3.d",
                                         "mine.zvt_log." + dead + ".3.d", ".zvt_log." + alive + ".noop"};
  for (const auto* names : {&left, &kept})
    for (const std::string& name : *names) Write(name, "app: main.c\n");
  ASSERT_EQ(Build().Output, FMade);
  for (const std::string& name : left) EXPECT_FALSE(fs::exists(FDir / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(FDir / name)) << name;

  // a folder of its own among the temporary files, as a run whose record's folder has a blank makes one
  fs::create_directories(FDir / "tmp/zvt-" + dead + "-a1B2c3");
  fs::create_directories(FDir / "tmp/zvt-" + alive + "-a1B2c3");
  fs::create_directories(FDir / "tmp/zvt-" + dead + "-notes");
  for (const std::string& folder : {"zvt-" + dead + "-a1B2c3", "zvt-" + alive + "-a1B2c3", "zvt-" + dead + "-notes"})
    Write("tmp/" + folder + "/deps." + dead + ".1.d.as", "as: x.inc\n");
  fs::create_directories(FDir / "out dir");
  fs::copy_file(FDir / "learn.mak", FDir / "out dir/learn.mak");
  // beside a record whose folder has a blank, where the commands' lists go among the temporary files
  Write("out dir/.zvt_log." + dead + ".noop", "# zvt no-op 1\n");
  Write("out dir/.zvt_log." + alive + ".noop", "# zvt no-op 1\n");
  EXPECT_EQ(RunZvt(FDir.Path(), {"-f", FDir / "out dir/learn.mak"}, {"TMPDIR=" + FDir / "tmp"}).Output, FMade);
  EXPECT_FALSE(fs::exists(FDir / "out dir/.zvt_log." + dead + ".noop"));
  EXPECT_TRUE(fs::exists(FDir / "out dir/.zvt_log." + alive + ".noop"));
  std::vector<std::string> folders;
  for (const auto& entry : fs::directory_iterator(FDir / "tmp")) folders.push_back(entry.path().filename().string());
  std::sort(folders.begin(), folders.end());
  std::vector<std::string> expected = {"zvt-" + alive + "-a1B2c3", "zvt-" + dead + "-notes"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folders, expected);
}

// A file the command read that a rule of the makefile makes (a generated header) is waited for: made anew,
// it makes the target again in the same build, whose command reads it as it is now, however many jobs run.
TEST_F(ZvtLearned, AFileReadThatARuleMakesIsWaitedFor) {
  Write("learn.mak", "all : gen.h app\ngen.h : gen.txt\n    sh gen.sh\napp : main.c\n    sh cc.sh $@\n");
  Write("gen.sh", "cat gen.txt > gen.h\n");
  Write("gen.txt", "g1\n");
  Write("reads", "gen.h");
  const std::string generated = "sh gen.sh\n", made = "sh cc.sh app\n";
  for (const char* jobs : {"-j1", "-j3"}) {
    SCOPED_TRACE(jobs);
    fs::remove(FDir / ".zvt_log");
    fs::remove(FDir / "gen.h");
    fs::remove(FDir / "app");
    Write("gen.txt", "g1\n");
    // Before anything is learned, only the order of "all" puts the header first.
    ASSERT_EQ(Build().Output, generated + made);
    EXPECT_EQ(ReadText(FDir / "app"), "main\ng1\n");
    EXPECT_EQ(Build({jobs}).Output, "zvt: Nothing to be done for 'all'.\n");
    Write("gen.txt", "g2\n");
    EXPECT_EQ(Build({jobs}).Output, generated + made);
    EXPECT_EQ(ReadText(FDir / "app"), "main\ng2\n");
    EXPECT_EQ(Build({jobs}).Output, "zvt: Nothing to be done for 'all'.\n");
  }
  // The header is no prerequisite of the target's rule: $^ and the record's account of it stay as they were.
  Write("learn.mak", "all : gen.h app\ngen.h : gen.txt\n    sh gen.sh\napp : main.c\n    sh cc.sh $@ $^\n");
  Write("cc.sh", "cat main.c $(cat reads) > \"$1\"\necho \"$2\" >> \"$1\"\nprintf '%s: main.c gen.h\\n' \"$1\" >> \"$DEPENDENCIES_OUTPUT\"\n");
  EXPECT_EQ(Build().Output, "sh cc.sh app main.c\n");
  EXPECT_EQ(ReadText(FDir / "app"), "main\ng2\nmain.c\n");
  EXPECT_EQ(Build().Output, "zvt: Nothing to be done for 'all'.\n");
}

// A file read that is made from the target that read it (a command that reads what depends on it) makes no
// circular dependency: it is not waited for.
TEST_F(ZvtLearned, AFileReadThatIsMadeFromItsReaderIsNotWaitedFor) {
  Write("learn.mak", "all : app gen.h\ngen.h : app\n    sh gen.sh\napp : main.c\n    sh cc.sh $@\n");
  Write("gen.sh", "cat app > gen.h\n");
  Write("gen.h", "old\n");
  Write("reads", "gen.h");
  TRun first = Build();
  EXPECT_EQ(first.Code, 0) << first.Output;
  EXPECT_EQ(first.Output, "sh cc.sh app\nsh gen.sh\n");
  TRun second = Build();
  EXPECT_EQ(second.Code, 0) << second.Output;
  EXPECT_EQ(second.Output, "sh cc.sh app\nsh gen.sh\n");
}

// Each command has a file of its own, which is gone when it has ended, whatever the number of jobs; with the
// record's folder named with a blank (which gcc would take for the end of the file's name) it is made among
// the temporary files, in a folder that goes with the build.
TEST_F(ZvtLearned, EachCommandHasAFreshFileOfItsOwn) {
  Write("learn.mak",
        "app : one two\n    sh cc.sh $@\none : main.c\n    sh cc.sh $@\n    sh cc.sh $@\ntwo : main.c\n    sh cc.sh $@\n");
  for (const char* jobs : {"-j1", "-j3"}) {
    SCOPED_TRACE(jobs);
    TRun run = Build({"-a", jobs});
    EXPECT_EQ(run.Code, 0) << run.Output;
    EXPECT_EQ(run.Output.find("not fresh"), std::string::npos) << run.Output;
    EXPECT_EQ(ZvtsFiles(), std::vector<std::string>{".zvt_log"});
  }
  fs::create_directories(FDir / "tmp");
  fs::create_directories(FDir / "out dir");
  fs::copy_file(FDir / "learn.mak", FDir / "out dir/learn.mak");
  const std::vector<std::string> tmp = {"TMPDIR=" + FDir / "tmp"};
  ASSERT_EQ(RunZvt(FDir.Path(), {"-f", FDir / "out dir/learn.mak", "-j2"}, tmp).Code, 0);
  EXPECT_EQ(RunZvt(FDir.Path(), {"-f", FDir / "out dir/learn.mak"}, tmp).Output, FNothing);
  WriteKeepingTime("inc/one.h", "2\n");
  EXPECT_EQ(RunZvt(FDir.Path(), {"-f", FDir / "out dir/learn.mak"}, tmp).Code, 0);
  EXPECT_EQ(ReadText(FDir / "app"), "main\n2\n");
  EXPECT_TRUE(fs::is_empty(FDir / "tmp"));
  EXPECT_TRUE(fs::exists(FDir / "out dir/.zvt_log"));
}

// ---- the record ----

// The record of an older zvt, which knew nothing of what was read: every target is made once, the record is
// written anew in the new form, and nothing is made after.
TEST_F(ZvtLearned, AnOlderRecordMakesEveryTargetOnce) {
  ASSERT_EQ(Build().Output, FMade);
  std::ofstream(FDir / ".zvt_log", std::ios::trunc) << "# zvt log 2\n0123456789abcdef app\n";
  EXPECT_EQ(Build().Output, FMade);
  std::vector<std::string> lines = Lines(ReadText(FDir / ".zvt_log"));
  ASSERT_EQ(lines.size(), 4u) << ReadText(FDir / ".zvt_log");
  EXPECT_EQ(lines[0], "# zvt log 3");
  EXPECT_EQ(lines[1].substr(0, 1) + lines[1].substr(17), "+ main.c");
  EXPECT_EQ(lines[2].substr(0, 1) + lines[2].substr(17), "+ inc/one.h");
  EXPECT_EQ(lines[3].substr(16), " app");
  EXPECT_EQ(Build().Output, FNothing);
}

// Lines of files read that no note follows (a build that died writing them, after the note that the target
// was not made) count for nothing; a line of a file read that is not of the form counts as a change.
TEST_F(ZvtLearned, TheRecordsLinesOfFilesRead) {
  ASSERT_EQ(Build().Output, FMade);
  const std::string made = ReadText(FDir / ".zvt_log");
  const std::vector<std::string> lines = Lines(made);
  ASSERT_EQ(lines.size(), 4u) << made;
  const std::string note = lines.back() + "\n";
  const struct {
    const char* What;
    std::string Appended;
    const std::string& Output;
  } cases[] = {
      {"files without their note", "- app\n" + lines[1] + "\n" + lines[2] + "\n", FMade},
      {"a file without a stamp", "+ inc/one.h\n" + note, FMade},
      {"a stamp that is no number", "+0123456789abcdeg inc/one.h\n" + note, FMade},
      {"a stamp without a name", "+0123456789abcdef \n" + note, FMade},
      {"the lines as they were", lines[1] + "\n" + lines[2] + "\n" + note, FNothing},
      {"no file read", note, FNothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::ofstream(FDir / ".zvt_log", std::ios::trunc | std::ios::binary) << made << c.Appended;
    EXPECT_EQ(Build().Output, c.Output);
    EXPECT_EQ(Build().Output, FNothing);
  }
}

}  // namespace
