// zvt's command record (.zvt_log) when things go wrong: commands stopped half-way (whatever stopped them,
// SIGKILL of zvt included), a record that cannot be written, a last line cut short, something else in its
// place. Whatever happened, a later build never takes a target for made that its commands did not finish.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/support/wait_until.h"
#include "tests/tools/zvt_support.h"

namespace fs = std::filesystem;

namespace {

using zvttest::Finish;
using zvttest::Lines;
using zvttest::MakeFile;
using zvttest::ReadText;
using zvttest::StartZvt;
using zvttest::TempFolder;
using zvttest::TRun;

const std::string kNothingToDo = "zvt: Nothing to be done for 'app'.\n";

// The owner and group a record of someone else gets when the tests run as root.
constexpr uid_t kOtherUser = 65534;

// A one-target project whose target holds the value its command was given (VALUE, as a define reaches
// the compiler's command line). While the file "hold" is there the command begins its target as a linker
// does (an empty file), notes its process id in "held" and waits until it is stopped: a slow link.
class ZvtRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(FDir / "value.mak") << "app : main.c\n    sh step.sh $(VALUE)\n";
    std::ofstream(FDir / "step.sh") << "if [ -e hold ]; then\n"
                                       "  : > app\n"
                                       "  echo $$ > held.tmp && mv held.tmp held\n"
                                       "  exec sleep 3600\n"
                                       "fi\n"
                                       "echo \"$1\" > app\n";
    MakeFile(FDir.Path(), {"main.c", 100});
  }
  void TearDown() override { EndHeld(); }

  std::unique_ptr<platform::TProcess> Start(const std::string& value, const std::vector<std::string>& more = {},
                                            const std::vector<std::string>& prefix = {}) {
    std::vector<std::string> args = {"-f", "value.mak"};
    args.insert(args.end(), more.begin(), more.end());
    return StartZvt(FDir.Path(), args, {"VALUE=" + value}, QUILL_ZVT, prefix);
  }
  // A build, bounded in time: one that does not end in a minute is killed and fails the test.
  TRun Build(const std::string& value, const std::vector<std::string>& more = {},
             const std::vector<std::string>& prefix = {}) {
    TRun run = Finish(*Start(value, more, prefix), std::chrono::seconds(60));
    EXPECT_NE(run.Code, -1) << "zvt did not end: " << run.Output;
    return run;
  }
  std::string App() const { return ReadText(FDir / "app"); }
  std::string Log() const { return FDir / ".zvt_log"; }

  // A build of value whose command has begun app and waits; nullptr (and a failure) if it never got there.
  std::unique_ptr<platform::TProcess> StartHeld(const std::string& value, const std::vector<std::string>& more) {
    std::ofstream(FDir / "hold").flush();
    fs::remove(FDir / "held");
    auto zvt = Start(value, more);
    bool held = testwait::WaitUntil([&] { return fs::exists(FDir / "held") || zvt->HasEnded(); });
    if (!held || !fs::exists(FDir / "held")) {
      ADD_FAILURE() << "the command did not begin: " << Finish(*zvt, std::chrono::seconds(5)).Output;
      return nullptr;
    }
    FHeld = std::stoi(ReadText(FDir / "held"));  // the command, which leads its process group
    fs::remove(FDir / "hold");
    return zvt;
  }
  // Ends what a zvt killed outright left running: the command's process group, while the command is in it.
  void EndHeld() {
    if (FHeld > 0 && ::getpgid(FHeld) == FHeld) ::kill(-FHeld, SIGKILL);
    FHeld = 0;
  }

  TempFolder FDir;
  pid_t FHeld = 0;
};

// Every line of the record is the first one or a whole note: a hash (or "-"), a blank, a name; the last
// ends the file. (The command reads nothing it tells of.)
void ExpectWholeLines(const std::string& log) {
  std::string text = ReadText(log);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n') << text;
  std::vector<std::string> lines = Lines(text);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "# zvt log 3");
  static const std::regex kNote("([0-9a-f]{16}|-) [^ ]+");
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_TRUE(std::regex_match(lines[i], kNote)) << lines[i] << "\n" << text;
}

// ---- commands stopped half-way ----

// A build stopped while a command writes its target (Ctrl-C, SIGTERM as a stopped host sends it, SIGKILL
// of zvt itself): the next build makes the target again, with its commands unchanged (a source changed)
// as after a change back to the commands it was made by before. Stopped by a signal it can take, zvt
// removes the half-made target as make does; killed outright, it leaves it, and the record alone says that
// it is not made.
TEST_F(ZvtRecord, ATargetWhoseCommandsWereStoppedIsMadeAgain) {
  const struct {
    int Signal;
    const char* Jobs;
  } cases[] = {{SIGINT, "-j1"}, {SIGTERM, "-j1"}, {SIGKILL, "-j1"}, {SIGINT, "-j2"}, {SIGTERM, "-j2"}, {SIGKILL, "-j2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(::strsignal(c.Signal)) + " " + c.Jobs);
    fs::remove(FDir / "app");
    fs::remove(Log());
    TRun first = Build("13", {c.Jobs});
    ASSERT_EQ(first.Output, "sh step.sh 13\n");
    ASSERT_EQ(App(), "13\n");

    auto stop = [&](const std::string& value) {
      auto zvt = StartHeld(value, {c.Jobs});
      if (!zvt) return;
      ASSERT_EQ(::kill(zvt->Pid(), c.Signal), 0);
      if (c.Signal == SIGKILL) {
        // its command is left running, holding zvt's output; it is ended before the output is read
        ASSERT_TRUE(zvt->WaitForEnd(30000));
        EndHeld();
      }
      TRun stopped = Finish(*zvt, std::chrono::seconds(60));
      EXPECT_EQ(stopped.Code, 128 + c.Signal) << stopped.Output;
      if (c.Signal == SIGKILL) {
        EXPECT_EQ(App(), "") << "the half-made target zvt could not remove";
      } else {
        EXPECT_NE(stopped.Output.find("zvt I2: Removed 'app': its commands were stopped\n"
                                      "zvt F3: Stopped (SIG" + std::string(sigabbrev_np(c.Signal)) + ")\n"),
                  std::string::npos)
            << stopped.Output;
        EXPECT_FALSE(fs::exists(FDir / "app"));
      }
      FHeld = 0;
    };

    // the source changed: the same command runs again, and is stopped
    fs::last_write_time(FDir / "app", fs::file_time_type::clock::now() - std::chrono::seconds(200));
    stop("13");
    TRun again = Build("13", {c.Jobs});
    EXPECT_EQ(again.Output, "sh step.sh 13\n");
    EXPECT_EQ(App(), "13\n");

    // a new value, stopped; then back to the value app was made with before
    stop("7");
    TRun back = Build("13", {c.Jobs});
    EXPECT_EQ(back.Output, "sh step.sh 13\n");
    EXPECT_EQ(App(), "13\n");
    EXPECT_EQ(Build("13", {c.Jobs}).Output, kNothingToDo);
    ExpectWholeLines(Log());
  }
}

// ---- a record that cannot be written ----

// Runs zvt as someone without the right to write another's file (root keeps its identity but loses the
// capability that lets it write anything), on a record that belongs to someone else (root) or is read-only
// (anyone else). Empty when the tests run as root and setpriv is not there.
class ZvtRecordOfAnother : public ZvtRecord {
 protected:
  void SetUp() override {
    ZvtRecord::SetUp();
    if (::geteuid() == 0) {
      std::string setpriv = platform::FindProgram("setpriv", std::getenv("PATH"));
      if (setpriv.empty()) GTEST_SKIP() << "root, and no setpriv to run zvt without the right to write any file";
      FPrefix = {setpriv, "--bounding-set=-dac_override,-dac_read_search", "--"};
    }
  }
  void TakeAway(mode_t mode) {
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(Log().c_str(), kOtherUser, kOtherUser), 0);
    }
    ASSERT_EQ(::chmod(Log().c_str(), ::geteuid() == 0 ? mode : mode & 0500), 0);
  }
  void GiveBack() {
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(Log().c_str(), 0, 0), 0);
    }
    ASSERT_EQ(::chmod(Log().c_str(), 0644), 0);
  }
  std::vector<std::string> FPrefix;
};

// A record the build cannot write (made by another user, or read-only): the build says so, naming it, and
// runs nothing, so the record stays true; once it can be written every value is built again.
TEST_F(ZvtRecordOfAnother, ARecordThatCannotBeWrittenStopsTheBuildBeforeAnythingRuns) {
  ASSERT_EQ(Build("13").Output, "sh step.sh 13\n");
  TakeAway(0644);
  for (const char* jobs : {"-j1", "-j2"}) {
    TRun seven = Build("7", {jobs}, FPrefix);
    EXPECT_EQ(seven.Code, 2) << jobs;
    EXPECT_EQ(seven.Output,
              "zvt F4: Cannot write the command record '.zvt_log': Permission denied; the build stops\n")
        << jobs;
    EXPECT_EQ(App(), "13\n") << jobs;
  }
  // nothing ran, so what the record says is still so; a build that has nothing to make needs not write it
  EXPECT_EQ(Build("13", {}, FPrefix).Output, kNothingToDo);
  EXPECT_EQ(Build("7", {"-n"}, FPrefix).Output, "sh step.sh 7\n");

  GiveBack();
  EXPECT_EQ(Build("7", {}, FPrefix).Output, "sh step.sh 7\n");
  EXPECT_EQ(App(), "7\n");
  EXPECT_EQ(Build("13", {}, FPrefix).Output, "sh step.sh 13\n");
  EXPECT_EQ(App(), "13\n");
}

// A record that cannot even be read is no record to build on.
TEST_F(ZvtRecordOfAnother, ARecordThatCannotBeReadIsNamed) {
  ASSERT_EQ(Build("13").Output, "sh step.sh 13\n");
  TakeAway(0200);
  TRun run = Build("13", {}, FPrefix);
  EXPECT_EQ(run.Code, 2);
  EXPECT_EQ(run.Output, "zvt F4: Cannot use the command record '.zvt_log': cannot read it: Permission denied; "
                        "remove it, and the next build makes every target anew\n");
  EXPECT_EQ(App(), "13\n");
}

// A disk that fills (here: a file-size limit) while the build runs: the note before the command fits, the
// one after it does not. The build fails, saying why; the next builds make the target again, whatever value.
TEST_F(ZvtRecord, ANoteThatCannotBeWrittenFailsTheBuildAndTheTargetIsMadeAgain) {
  std::string prlimit = platform::FindProgram("prlimit", std::getenv("PATH"));
  if (prlimit.empty()) GTEST_SKIP() << "no prlimit";
  ASSERT_EQ(Build("13").Output, "sh step.sh 13\n");
  auto limited = [&](uintmax_t extra) {
    return std::vector<std::string>{prlimit, "--fsize=" + std::to_string(fs::file_size(Log()) + extra), "--"};
  };
  const std::string full = "zvt F4: Cannot write the command record '.zvt_log': File too large; the build stops\n";

  // not even the note before the command fits: nothing runs
  TRun none = Build("7", {}, limited(0));
  EXPECT_EQ(none.Code, 2);
  EXPECT_EQ(none.Output, full);
  EXPECT_EQ(App(), "13\n");

  // the note before fits ("- app"), the one after does not
  TRun half = Build("7", {}, limited(std::strlen("- app\n")));
  EXPECT_EQ(half.Code, 2);
  EXPECT_EQ(half.Output, "sh step.sh 7\n" + full);
  EXPECT_EQ(App(), "7\n");
  EXPECT_EQ(Build("13").Output, "sh step.sh 13\n");
  EXPECT_EQ(App(), "13\n");
  EXPECT_EQ(Build("7").Output, "sh step.sh 7\n");
  EXPECT_EQ(App(), "7\n");
  EXPECT_EQ(Build("7").Output, kNothingToDo);
  ExpectWholeLines(Log());
}

// ---- a last line cut short ----

// A record whose last line a build that died (or a full disk) cut short: the next note starts a line of
// its own, so no note is lost and no older one counts again. A value changed and back is built each time.
TEST_F(ZvtRecord, ANoteNeverContinuesALineCutShort) {
  for (const char* cut : {"-", "- ap", "fedcba98", "fedcba9876543210", "fedcba9876543210 ap", "fedcba9876543210 app"}) {
    SCOPED_TRACE(cut);
    fs::remove(FDir / "app");
    fs::remove(Log());
    ASSERT_EQ(Build("13").Output, "sh step.sh 13\n");
    std::ofstream(Log(), std::ios::app) << cut;
    EXPECT_EQ(Build("7").Output, "sh step.sh 7\n");
    EXPECT_EQ(App(), "7\n");
    EXPECT_EQ(Build("13").Output, "sh step.sh 13\n");
    EXPECT_EQ(App(), "13\n");
    EXPECT_EQ(Build("13").Output, kNothingToDo);
    ExpectWholeLines(Log());
  }
  // the first line cut short: the file is not a record, counts as empty and is written anew
  std::ofstream(Log(), std::ios::trunc) << "# zvt lo";
  EXPECT_EQ(Build("13").Output, "sh step.sh 13\n");
  EXPECT_EQ(Build("13").Output, kNothingToDo);
  ExpectWholeLines(Log());
}

// ---- something else in the record's place ----

// A FIFO (never waited on), a file far too large to be a record (never read into memory), a folder, a link
// (never written through), a socket: the build stops at once, naming the file and what it is, and runs
// nothing; a dry run too. Once it is gone the build goes on as before.
TEST_F(ZvtRecord, SomethingElseInTheRecordsPlaceIsNamedAndNothingRuns) {
  const struct {
    const char* What;
    std::function<bool()> Make;  // false: this file system cannot have it
    const char* Why;
  } cases[] = {
      {"a FIFO", [&] { return ::mkfifo(Log().c_str(), 0644) == 0; }, "it is a FIFO"},
      {"a sparse file of 100 GB",
       [&] {
         int fd = ::open(Log().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
         bool made = fd >= 0 && ::ftruncate(fd, off_t{100} << 30) == 0;
         if (fd >= 0) ::close(fd);
         return made;
       },
       "it is larger than a command record can be (107374182400 bytes)"},
      {"a folder", [&] { return fs::create_directory(Log()); }, "it is a folder"},
      {"a link to a file",
       [&] {
         std::ofstream(FDir / "elsewhere") << "keep\n";
         fs::create_symlink(FDir / "elsewhere", Log());
         return true;
       },
       "it is a symbolic link"},
      {"a link to nothing",
       [&] {
         fs::create_symlink(FDir / "nowhere", Log());
         return true;
       },
       "it is a symbolic link"},
      {"a socket",
       [&] {
         int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::string path = Log();
         if (s < 0 || path.size() >= sizeof address.sun_path) return false;
         std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
         bool made = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         ::close(s);
         return made;
       },
       "it is a socket"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove(FDir / "app");
    fs::remove_all(Log());
    if (!c.Make()) {
      ADD_FAILURE() << "cannot make " << c.What << " here: " << std::strerror(errno);
      continue;
    }
    const std::string message = std::string("zvt F4: Cannot use the command record '.zvt_log': ") + c.Why +
                                "; remove it, and the next build makes every target anew\n";
    for (const char* how : {"-j1", "-j2", "-a", "-n"}) {
      auto start = std::chrono::steady_clock::now();
      TRun run = Build("13", {how});
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << how;
      EXPECT_EQ(run.Code, 2) << how;
      EXPECT_EQ(run.Output, message) << how;
      EXPECT_FALSE(fs::exists(FDir / "app")) << how;
    }
    EXPECT_FALSE(fs::exists(FDir / "nowhere"));
    if (fs::exists(FDir / "elsewhere")) {
      EXPECT_EQ(ReadText(FDir / "elsewhere"), "keep\n");
    }
    fs::remove_all(Log());
    EXPECT_EQ(Build("13").Output, "sh step.sh 13\n");
    EXPECT_EQ(Build("13").Output, kNothingToDo);
  }
}

}  // namespace
