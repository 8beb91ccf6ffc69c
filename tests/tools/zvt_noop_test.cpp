// A build that found nothing to make leaves a note of what it looked at (.zvt_noop), and the next build
// with the same options ends at once when all of it is as it was. Whatever zvt would have looked at and
// decided by still makes the target again: a source, a file the command read, the makefile, the command
// record, a value the makefile takes from the environment, a file "$(exist ...)" asks about, the target
// itself, the target named; and a note that is not zvt's own is never followed or waited on.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/tools/zvt_support.h"
#include "zvt/noop_record.h"

namespace fs = std::filesystem;

namespace {

using zvttest::Lines;
using zvttest::ReadText;
using zvttest::RunZvt;
using zvttest::TempFolder;
using zvttest::TRun;

const std::string kNothingToDo = "zvt: Nothing to be done for 'app'.\n";

// app is made from main.c by a command that also reads extra.h (as it says in its dependency file) and
// takes VALUE from the environment; "$(exist flag ...)" adds a word while the file flag is there. Each
// build of app adds a line to "made".
class ZvtNoop : public ::testing::Test {
 protected:
  void SetUp() override {
    Write("m.mak", "app : main.c\n    sh step.sh $(VALUE)$(exist flag  flagged)\n");
    Write("step.sh",
          "cat main.c extra.h > app\necho \"$*\" >> made\nprintf 'app: extra.h\\n' > \"$DEPENDENCIES_OUTPUT\"\n"
          "echo \"[${ZVT_NOTE_ASKED-}]\" > asked\n");
    Write("main.c", "int main;\n");
    Write("extra.h", "#define A 1\n");
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(FDir / name) << text; }
  TRun Build(const std::string& value = "v1", std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"-f", "m.mak"};
    args.insert(args.end(), more.begin(), more.end());
    return RunZvt(FDir.Path(), args, {"VALUE=" + value, "UNUSED_BY_MAKEFILE=" + std::to_string(++FRuns)});
  }
  size_t Made() const { return Lines(ReadText(FDir / "made")).size(); }
  // A file's text changed to text of the same size, its time of change put back as it was.
  void Rewrite(const std::string& name, const std::string& text) {
    fs::path p = FDir.Path() + "/" + name;
    auto time = fs::last_write_time(p);
    ASSERT_EQ(fs::file_size(p), text.size());
    Write(name, text);
    fs::last_write_time(p, time);
  }

  TempFolder FDir;
  int FRuns = 0;
};

TEST_F(ZvtNoop, ANoOpNotesWhatItLookedAtAndTheNextOneHoldsWhileNothingChanged) {
  ASSERT_EQ(Build().Code, 0);
  EXPECT_FALSE(fs::exists(FDir / ".zvt_noop")) << "a build that made something keeps no note";
  TRun run = Build();
  EXPECT_EQ(run.Code, 0);
  EXPECT_EQ(run.Output, kNothingToDo);
  // What it looked at, each once, by kind: files by stat, the record by lstat, texts, the variable.
  std::vector<std::string> lines = Lines(ReadText(FDir / ".zvt_noop"));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "# zvt no-op 2");
  EXPECT_EQ(lines[1].substr(16), " " + kNothingToDo.substr(0, kNothingToDo.size() - 1));
  EXPECT_EQ(lines.back(), "# end 9") << "the number of notes, last";
  std::vector<std::string> notes;
  for (size_t i = 2; i + 1 < lines.size(); ++i) {
    ASSERT_GT(lines[i].size(), 19u) << lines[i];
    EXPECT_EQ(lines[i].find_first_not_of("0123456789abcdef", 2), 18u) << lines[i];
    std::string name = lines[i].substr(19);
    if (name[0] == '/') name = "(program)";
    notes.push_back(lines[i].substr(0, 1) + " " + name);
  }
  std::sort(notes.begin(), notes.end());
  EXPECT_EQ(notes, (std::vector<std::string>{"e VALUE", "f (program)", "f app", "f extra.h", "f flag", "f main.c",
                                             "h .zvt_log", "h m.mak", "l .zvt_log"}));
  // Again and again, with an environment that differs only where the makefile does not look.
  for (int i = 0; i < 2; ++i) {
    run = Build();
    EXPECT_EQ(run.Code, 0);
    EXPECT_EQ(run.Output, kNothingToDo);
  }
  run = Build("v1", {"-s"});
  EXPECT_EQ(run.Output, "") << "silent, another note";
  EXPECT_EQ(Build().Output, kNothingToDo);
  EXPECT_EQ(Made(), 1u);
}

TEST_F(ZvtNoop, WhateverTheBuildDecidesByMakesTheTargetAgain) {
  const struct {
    const char* What;
    std::function<void()> Change;
    std::string Value = "v1";
    std::vector<std::string> More = {};
  } cases[] = {
      {"a source changed", [this] { Write("main.c", "int mayn;\n"); }},
      {"a file the command read, its time put back", [this] { Rewrite("extra.h", "#define A 2\n"); }},
      {"the makefile's command, its time put back",
       [this] { Rewrite("m.mak", "app : main.c\n    sh step.sh $(VALUE)$(exist flag flagged)x\n"); }},
      {"a value the makefile takes from the environment", [] {}, "v2"},
      {"a file $(exist) asks about appears", [this] { Write("flag", ""); }},
      {"the target removed", [this] { fs::remove(FDir / "app"); }},
      {"the command record removed", [this] { fs::remove(FDir / ".zvt_log"); }},
      {"every target made anew", [] {}, "v1", {"-a"}},
      {"the target named on the command line", [] {}, "v1", {"app"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    SetUp();
    fs::remove(FDir / "app");
    ASSERT_EQ(Build().Code, 0);
    ASSERT_EQ(Build().Output, kNothingToDo);
    ASSERT_TRUE(fs::exists(FDir / ".zvt_noop"));
    const size_t before = Made();
    c.Change();
    TRun run = Build(c.Value, c.More);
    EXPECT_EQ(run.Code, 0) << run.Output;
    if (c.More == std::vector<std::string>{"app"}) {
      // Another target list is another question: decided in full, and still nothing to do.
      EXPECT_EQ(run.Output, kNothingToDo);
      EXPECT_EQ(Made(), before);
    } else {
      EXPECT_NE(run.Output, kNothingToDo);
      EXPECT_EQ(Made(), before + 1);
      EXPECT_FALSE(fs::exists(FDir / ".zvt_noop")) << "a build that starts commands drops the note";
    }
    fs::remove(FDir / "flag");
    fs::remove(FDir / ".zvt_noop");
  }
}

TEST_F(ZvtNoop, SomethingElseInTheNotesPlaceIsNeitherFollowedNorWaitedOn) {
  ASSERT_EQ(Build().Code, 0);
  ASSERT_EQ(Build().Output, kNothingToDo);
  const std::string note = ReadText(FDir / ".zvt_noop");
  const struct {
    const char* What;
    std::function<void()> Make;
    bool WrittenAnew;  // a regular note stands in its place afterwards
  } cases[] = {
      {"a link", [&] { fs::create_symlink(FDir / "kept", FDir / ".zvt_noop"); }, true},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo((FDir / ".zvt_noop").c_str(), 0600), 0); }, true},
      {"a folder", [&] { fs::create_directory(FDir / ".zvt_noop"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Write("kept", "someone's own file\n");
    fs::remove_all(FDir / ".zvt_noop");
    c.Make();
    TRun run = Build();
    EXPECT_EQ(run.Code, 0) << run.Output;
    EXPECT_EQ(run.Output, kNothingToDo);
    EXPECT_EQ(ReadText(FDir / "kept"), "someone's own file\n");
    const bool regular = fs::is_regular_file(fs::symlink_status(FDir / ".zvt_noop"));
    EXPECT_EQ(regular, c.WrittenAnew);
    if (regular) {
      EXPECT_EQ(ReadText(FDir / ".zvt_noop"), note);
    }
  }
  EXPECT_EQ(Made(), 1u);
}

// A caller that asked the note itself and found that it does not hold (the build executor, before it starts
// zvt) says so in ZVT_NOTE_ASKED: zvt then decides in full without asking the note again, and the commands it
// runs do not inherit the word.
TEST_F(ZvtNoop, ACallerThatAskedTheNoteIsNotAnsweredFromItAgain) {
  ASSERT_EQ(Build().Code, 0);
  ASSERT_EQ(Build().Output, kNothingToDo);
  // The note made to say something of its own: a run that asks it says that.
  std::vector<std::string> lines = Lines(ReadText(FDir / ".zvt_noop"));
  ASSERT_GE(lines.size(), 2u);
  lines[1] = lines[1].substr(0, 16) + " as noted";
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  Write(".zvt_noop", text);
  EXPECT_EQ(Build().Output, "as noted\n");
  const std::vector<std::string> asked = {"VALUE=v1", "ZVT_NOTE_ASKED=1"};
  TRun run = RunZvt(FDir.Path(), {"-f", "m.mak"}, asked);
  EXPECT_EQ(run.Code, 0);
  EXPECT_EQ(run.Output, kNothingToDo) << "decided in full";
  EXPECT_EQ(Build().Output, kNothingToDo) << "and noted anew";
  fs::remove(FDir / "asked");
  Write("main.c", "int mayn;\n");
  run = RunZvt(FDir.Path(), {"-f", "m.mak"}, asked);
  EXPECT_EQ(run.Code, 0) << run.Output;
  EXPECT_EQ(Made(), 2u);
  EXPECT_EQ(ReadText(FDir / "asked"), "[]\n") << "not handed on";
}

// A note that is not whole was being written when a run died, or was edited since: cut at any line end, or
// with any one of its notes lost, it holds for nothing, and an edit it no longer names makes the target
// again.
TEST_F(ZvtNoop, ANoteNotWholeGivesNoAnswer) {
  ASSERT_EQ(Build().Code, 0);
  ASSERT_EQ(Build().Output, kNothingToDo);
  const std::vector<std::string> lines = Lines(ReadText(FDir / ".zvt_noop"));
  ASSERT_EQ(lines.size(), 12u) << "the header, the key, nine notes and the end";
  const uint64_t key = std::stoull(lines[1].substr(0, 16), nullptr, 16);
  const int folder = ::open(FDir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  const std::vector<std::string> environment = {"VALUE=v1"};
  auto holds = [&](std::vector<std::string> kept) {
    std::string text;
    for (const std::string& line : kept) text += line + "\n";
    Write(".zvt_noop", text);
    std::string said;
    return zvt::TNoopRecord::Holds(".zvt_noop", key, said, folder, &environment);
  };
  EXPECT_TRUE(holds(lines)) << "whole, as it was written";
  for (size_t k = 1; k < lines.size(); ++k)
    EXPECT_FALSE(holds({lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(k)})) << "cut after line " << k;
  for (size_t i = 2; i + 1 < lines.size(); ++i) {
    std::vector<std::string> kept = lines;
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
    EXPECT_FALSE(holds(kept)) << "without " << lines[i];
  }
  ::close(folder);
  // As a build meets it: cut after its second line, the source's edit is still seen.
  Write(".zvt_noop", lines[0] + "\n" + lines[1] + "\n");
  Write("main.c", "int mayn;\n");
  TRun run = Build();
  EXPECT_EQ(run.Code, 0) << run.Output;
  EXPECT_NE(run.Output, kNothingToDo);
  EXPECT_EQ(Made(), 2u);
}

// The stamps another check passed on are found by the whole name they were given, however many there are
// and in whatever order they came, room made for them beforehand or not (nor enough); a name put again takes
// its new stamp, an erased one is found no more until it is put again, and a name is never found by one that
// only begins or ends like it.
TEST(ZvtKnownStamps, ANameFindsItsOwnStampAmongThousands) {
  zvt::TKnownStamps known;
  EXPECT_TRUE(known.Empty());
  EXPECT_EQ(known.Find("/p/a.c"), nullptr);
  const auto name = [](int k) { return "/p/d" + std::to_string(k % 20) + "/s" + std::to_string(k) + ".c"; };
  known.Reserve(1000, 1000 * 16);
  for (int k = 0; k < 3000; ++k) {
    if (k == 1500) known.Reserve(2000, 0);  // with names in: they are found as before
    known.Set(name(k), 1000u + static_cast<uint64_t>(k));
  }
  known.Set(name(7), 5);  // again: the new stamp
  known.Erase(name(8));
  known.Erase("/p/never.c");  // not there: nothing happens
  known.Set(name(9), 9);
  known.Erase(name(9));
  known.Set(name(9), 99);  // back, with the stamp put last
  EXPECT_FALSE(known.Empty());
  for (int k = 0; k < 3000; ++k) {
    SCOPED_TRACE(name(k));
    const uint64_t* stamp = known.Find(name(k));
    if (k == 8) {
      EXPECT_EQ(stamp, nullptr);
      continue;
    }
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(*stamp, k == 7 ? 5u : k == 9 ? 99u : 1000u + static_cast<uint64_t>(k));
  }
  for (const char* other : {"/p/d1/s1", "/p/d1/s1.c.o", "p/d1/s1.c", "/p/d1/s1.C", ""}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(known.Find(other), nullptr);
  }
  known.Clear();
  EXPECT_TRUE(known.Empty());
  EXPECT_EQ(known.Find(name(1)), nullptr);
  known.Set(name(1), 1);
  ASSERT_NE(known.Find(name(1)), nullptr);
  EXPECT_EQ(*known.Find(name(1)), 1u);
}

}  // namespace
