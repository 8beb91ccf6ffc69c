/*
 * Runs real child processes through the console wrapper and checks what it delivers, what exit
 * code it answers and what it leaves behind. Run blocks while the tool works, passing output to
 * the handlers and calling the process-messages hook in between. Many tests use that hook to act
 * in the middle of a run, for example to stop the tool or to start a second run. The later tests
 * time the wake-ups, using a named pipe and small files to keep the tool and the test in step.
 */
#include "rtl/console_app_wrapper.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "../platform/helper/child_probe.h"
#include "classlib/classlib.h"
#include "classlib/exception.h"
#include "classlib/message_sources.h"

using rtl::TConsoleAppWrapper;

namespace {

// Gives a test its own temporary folder and a list of deliveries. The list isn't cleared between
// runs, so several runs in one test add up in it.
class ConsoleAppWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FTemp = childprobe::MakeTempFolder();
    // With an empty name, paths such as FTemp + "/bin" would point to the root of the file system;
    // a fatal failure here keeps the test body from running.
    ASSERT_FALSE(FTemp.empty());
  }
  void TearDown() override {
    // The hooks refer to local variables of the test body, which no longer exist, so the hook must
    // go before a later run could call it.
    classlib::SetProcessMessagesHook(nullptr);
    std::filesystem::remove_all(FTemp);
  }

  // A runner of the child tool that records its deliveries as "N:" (new line) and "C:" (continuation).
  std::unique_ptr<TConsoleAppWrapper> Tool(const std::string& parameters, std::string environment = {},
                                           std::string folder = {}, std::string command = {}) {
    // The handlers keep a pointer to the fixture, so a runner must not outlive it. The two flags
    // at the end make Run wait for the tool and process messages while it waits.
    return std::make_unique<TConsoleAppWrapper>(
        command.empty() ? childprobe::ChildTool() : command, parameters, std::move(environment), std::move(folder),
        [this](const std::string& l) { FLines.push_back("N:" + l); },
        [this](const std::string& l) { FLines.push_back("C:" + l); }, true, true);
  }

  std::string FTemp;
  std::vector<std::string> FLines;
};

TEST_F(ConsoleAppWrapperTest, DeliversOutputAndTheExitCode) {
  // The line ends are passed as backslash escapes and become control characters only in the tool's
  // output. The lone CR after 50% makes 60% a continuation, and the empty piece at the end is what
  // follows the last line end.
  auto w = Tool("bytes \"a\\r\\nb\\n50%\\r60%\\r\\n\"");
  EXPECT_EQ(w->Run(TConsoleAppWrapper::cNoTimeout, false), 0);
  EXPECT_EQ(FLines, (std::vector<std::string>{"N:a", "N:b", "N:50%", "C:60%", "N:"}));
  EXPECT_FALSE(w->Running());
  EXPECT_EQ(Tool("exit 5")->Run(TConsoleAppWrapper::cNoTimeout, false), 5);
}

TEST_F(ConsoleAppWrapperTest, ParametersReachTheToolLiterally) {
  // No shell sits in between, so variables, pipes and backquotes arrive as plain text. Only the
  // double quotes have a meaning: they join "c d" into one argument and are removed.
  auto w = Tool("args $HOME ; a|b \"c d\" & `id`");
  EXPECT_EQ(w->Run(TConsoleAppWrapper::cNoTimeout, false), 0);
  EXPECT_EQ(FLines, (std::vector<std::string>{"N:[$HOME]", "N:[;]", "N:[a|b]", "N:[c d]", "N:[&]", "N:[`id`]", "N:"}));
}

// A path with a blank must not be cut at the blank when it comes without quotes, and the quotes
// must not become part of the file name when it comes with them.
TEST_F(ConsoleAppWrapperTest, CommandWithABlankRunsQuotedOrNot) {
  std::filesystem::create_directories(FTemp + "/my tools");
  std::string tool = FTemp + "/my tools/qtool";
  std::filesystem::copy_file(childprobe::ChildTool(), tool);
  EXPECT_EQ(Tool("exit 4", {}, {}, tool)->Run(10, false), 4);
  EXPECT_EQ(Tool("exit 6", {}, {}, "\"" + tool + "\"")->Run(10, false), 6);
}

TEST_F(ConsoleAppWrapperTest, EnvironmentBlockAndFolderAreTheToolsOnly) {
  std::filesystem::create_directories(FTemp + "/bin");
  std::filesystem::copy_file(childprobe::ChildTool(), FTemp + "/bin/qtool");
  std::string savedFolder = std::filesystem::current_path();
  std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";

  // The block's PATH decides where a bare tool name is found.
  std::string block = rtl::MakeEnvironmentBlock({"QUILL_PROBE=from block", "PATH=" + FTemp + "/bin"});
  // The copy named qtool lies only in the test's folder, so the bare name can be found only if the
  // search uses the PATH of the block.
  EXPECT_EQ(Tool("env QUILL_PROBE", block, {}, "qtool")->Run(10, false), 0);
  EXPECT_EQ(Tool("pwd", {}, FTemp)->Run(10, false), 0);
  // Both runs above have added their line. The folder is compared in canonical form because the
  // temporary path may lead through a symbolic link, which the tool's answer no longer shows.
  EXPECT_EQ(FLines, (std::vector<std::string>{"N:from block", "N:" + std::filesystem::canonical(FTemp).string()}));

  // The folder and the variables belong to the child alone; changing them in the host, even for a
  // moment, would affect its other threads.
  EXPECT_EQ(std::filesystem::current_path().string(), savedFolder);
  EXPECT_EQ(std::string(std::getenv("PATH") ? std::getenv("PATH") : ""), savedPath);
  EXPECT_EQ(std::getenv("QUILL_PROBE"), nullptr);
}

TEST_F(ConsoleAppWrapperTest, EnvironmentBlockForm) {
  std::string block = rtl::MakeEnvironmentBlock({"A=1", "", "B=x=y"});
  // The explicit length is needed because the text contains zero bytes: 4 for "A=1", 6 for "B=x=y"
  // and 1 for the closing zero make 11. The empty entry is left out, since it would read as the
  // end of the block.
  EXPECT_EQ(block, std::string("A=1\0B=x=y\0\0", 11));
  EXPECT_EQ(rtl::SplitEnvironmentBlock(block), (std::vector<std::string>{"A=1", "B=x=y"}));
  // Splitting stops at the first empty entry, so "B=2" after the double zero isn't seen. The next
  // check shows that a missing terminator is accepted.
  EXPECT_EQ(rtl::SplitEnvironmentBlock(std::string("A=1\0\0B=2\0", 10)), (std::vector<std::string>{"A=1"}));
  EXPECT_EQ(rtl::SplitEnvironmentBlock("A=1"), (std::vector<std::string>{"A=1"}));
}

TEST_F(ConsoleAppWrapperTest, StartFailureRaisesAndCallsNoHandler) {
  auto w = Tool("x", {}, {}, FTemp + "/missing-tool");
  EXPECT_THROW(w->Run(10, false), classlib::EOSError);
  // Not even the closing empty piece is delivered, which a tool that starts and stays silent does
  // produce.
  EXPECT_TRUE(FLines.empty());
  EXPECT_FALSE(w->Running());
}

TEST_F(ConsoleAppWrapperTest, PumpIsCalledWhileWaitingAndAfterEveryLine) {
  std::vector<std::string> events;
  // Pumps and lines go into one list, so their order can be checked as well as their number.
  classlib::SetProcessMessagesHook([&] { events.push_back("pump"); });
  TConsoleAppWrapper w(childprobe::ChildTool(), "lines 2 250", {}, {},
                       [&](const std::string& l) { events.push_back(l); }, nullptr, true, true);
  EXPECT_EQ(w.Run(TConsoleAppWrapper::cNoTimeout, false), 0);
  // Every delivery is followed by the pump; the quiet 250 ms between the lines pump twice at least.
  ASSERT_GE(events.size(), 6u);
  int pumpsBeforeSecondLine = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i] != "pump") {
      // A line as the last event would mean that no pump followed it; stopping here also keeps the
      // next check inside the list.
      ASSERT_LT(i + 1, events.size());
      EXPECT_EQ(events[i + 1], "pump") << "after " << events[i];
    }
    if (events[i] == "line 2") break;
    if (events[i] == "pump") ++pumpsBeforeSecondLine;
  }
  EXPECT_GE(pumpsBeforeSecondLine, 3);  // one after "line 1", two or more while waiting
}

TEST_F(ConsoleAppWrapperTest, NoPumpWhenMessagesAreNotProcessed) {
  int pumps = 0;
  classlib::SetProcessMessagesHook([&] { ++pumps; });
  // The handlers are empty too, so a run has to cope with output that nobody wants.
  TConsoleAppWrapper w(childprobe::ChildTool(), "lines 2 150", {}, {}, nullptr, nullptr, true, false);
  EXPECT_EQ(w.Run(10, false), 0);
  EXPECT_EQ(pumps, 0);
}

// A stop has to reach the whole process family, not just the tool that was started, and must do so
// even when the grandchild is a stubborn one.
TEST_F(ConsoleAppWrapperTest, StoppedRunEndsToolAndGrandchildAndFails) {
  struct {
    const char* how;
    const char* child;  // what the grandchild does
  } cases[] = {{"terminate", "sleep"}, {"close", "sleep"}, {"terminate", "stubborn"}};
  for (const auto& c : cases) {
    // A file name of its own for the case keeps the hook from reading the process ids of the case
    // before.
    std::string file = FTemp + "/family-" + c.how + "-" + c.child;
    auto w = Tool(std::string("family ") + file + " 10000 " + c.child);
    std::pair<pid_t, pid_t> family{0, 0};
    bool stopped = false;
    classlib::SetProcessMessagesHook([&] {
      // The host's stop request arrives while the runner waits.
      if (stopped || !std::filesystem::exists(file)) return;
      family = childprobe::ReadFamily(file);
      EXPECT_EQ(family.first, w->ProcessId());
      stopped = true;
      if (std::string(c.how) == "close")
        w->Close(200);
      else
        w->Terminate();
      // The stop is complete when the call returns, although Run itself is still on the stack
      // below this hook.
      EXPECT_FALSE(w->Running());
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(w->Run(TConsoleAppWrapper::cNoTimeout, false), TConsoleAppWrapper::cStoppedExitCode) << c.how;
    // The family would live for ten seconds, so a result within five shows that the stop ended it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.how;
    ASSERT_TRUE(stopped) << c.how;
    EXPECT_TRUE(childprobe::ProcessGone(family.first)) << c.how;
    // The grandchild isn't a child of this process, so its entry disappears only when whoever
    // adopted it collects it; the check therefore allows some time.
    EXPECT_TRUE(childprobe::ProcessGoneSoon(family.second)) << c.how << " " << c.child;
  }
}

// A tool may catch the stop request and exit with 0. Run must still answer the stopped code, or
// the caller would take an aborted run for a finished one.
TEST_F(ConsoleAppWrapperTest, AToolThatAnswersTheStopWithSuccessStillFails) {
  auto w = Tool("trap0 10000");
  bool stopped = false;
  classlib::SetProcessMessagesHook([&] {
    if (!stopped) w->Terminate();
    stopped = true;
  });
  EXPECT_EQ(w->Run(TConsoleAppWrapper::cNoTimeout, false), TConsoleAppWrapper::cStoppedExitCode);
}

TEST_F(ConsoleAppWrapperTest, TimeOutEndsTheToolWithItsCode) {
  auto w = Tool("sleep 10000");
  pid_t pid = 0;
  // The process id is noted at the first pump and kept, because it is needed after the run is
  // over.
  classlib::SetProcessMessagesHook([&] { pid = pid ? pid : w->ProcessId(); });
  auto start = std::chrono::steady_clock::now();
  // The time-out is given in seconds: 1 must not end the run before 1000 ms, and the upper bound
  // leaves room for ending the tool.
  EXPECT_EQ(w->Run(1, false), TConsoleAppWrapper::cTimedOutExitCode);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(1000));
  EXPECT_LT(took, std::chrono::milliseconds(3000));
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(childprobe::ProcessGone(pid));
}

TEST_F(ConsoleAppWrapperTest, NoTimeOutValueDoesNotOverflow) {
  // With 32-bit arithmetic the largest time-out would turn negative and end the run at the first poll.
  EXPECT_EQ(Tool("sleep 250")->Run(TConsoleAppWrapper::cNoTimeout, false), 0);
}

TEST_F(ConsoleAppWrapperTest, ThrowingHandlerLeavesNoToolBehind) {
  std::string file = FTemp + "/family";
  TConsoleAppWrapper w(
      childprobe::ChildTool(), "family " + file + " 10000", {}, {},
      [](const std::string& l) {
        // The exception passes through Run, which must end the tool and its child on the way out.
        // The tool has written its family file by the time it prints "started", so the ids can be
        // read afterwards.
        if (l == "started") throw std::runtime_error("handler failed");
      },
      nullptr, true, true);
  EXPECT_THROW(w.Run(TConsoleAppWrapper::cNoTimeout, false), std::runtime_error);
  EXPECT_FALSE(w.Running());
  auto [child, grandchild] = childprobe::ReadFamily(file);
  ASSERT_GT(child, 0);
  EXPECT_TRUE(childprobe::ProcessGone(child));
  EXPECT_TRUE(childprobe::ProcessGoneSoon(grandchild));
}

TEST_F(ConsoleAppWrapperTest, RunWhileRunningStartsNothing) {
  auto w = Tool("sleep 300");
  int inner = 0;
  bool asked = false;
  // The flag is set before the inner Run, so the hook can't nest further if it is called again.
  // The inner call is refused with its own code and the outer run goes on to its normal end.
  classlib::SetProcessMessagesHook([&] {
    if (asked) return;
    asked = true;
    inner = w->Run(10, false);
  });
  EXPECT_EQ(w->Run(10, false), 0);
  EXPECT_TRUE(asked);
  EXPECT_EQ(inner, TConsoleAppWrapper::cNotStartedExitCode);
}

// A message source fed through a named pipe, as the IPC server is fed through its sockets: the runner
// must wait on its descriptor.
class TFifoSource {
 public:
  // The read end must be opened first, since a non-blocking open for writing fails on a pipe
  // without a reader. The callbacks registered here hold this object's address, so it must stay in
  // place until the destructor has run.
  TFifoSource(const std::string& path, std::function<void(const std::string&)> onMessage) {
    ::mkfifo(path.c_str(), 0600);
    FRead = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Held open so that the pipe never reads as hung up between the tool's writes.
    FKeep = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    FId = classlib::AddMessageSource(
        [this, onMessage] {
          char buffer[256];
          ssize_t n;
          // The descriptor doesn't block, so the loop takes what is there and ends when the pipe
          // is empty. An unfinished message stays in FText until its line end arrives.
          while ((n = ::read(FRead, buffer, sizeof buffer)) > 0) {
            FText.append(buffer, static_cast<size_t>(n));
            for (size_t nl; (nl = FText.find('\n')) != std::string::npos; FText.erase(0, nl + 1))
              onMessage(FText.substr(0, nl));
          }
        },
        [this](std::vector<int>& d) { d.push_back(FRead); });
  }
  ~TFifoSource() {
    // The source is removed before its descriptors are closed, so nobody waits on a closed number
    // or on one that has been given out again.
    classlib::RemoveMessageSource(FId);
    ::close(FRead);
    ::close(FKeep);
  }

 private:
  int FRead, FKeep, FId;
  std::string FText;
};

// A tool written as a shell script that runs in the test's folder. AWAIT(name) waits until the test made
// that file, and gives up (exit code 3) after some seconds: far less than the runner's period in the tests
// below, far more than a prompt answer takes.
std::string ShellTool(const std::string& folder, const std::string& body) {
  std::string path = folder + "/tool.sh";
  // 400 rounds of 0.01 seconds make the tool give up after about four seconds. The stream is a
  // temporary that closes at the end of the statement, so the script is complete before its path
  // is returned.
  std::ofstream(path) << "await() { n=0; while [ ! -e \"$1\" ]; do n=$((n+1)); [ $n -gt 400 ] && exit 3; "
                         "sleep 0.01; done; }\n"
                      << body;
  return path;
}

TEST_F(ConsoleAppWrapperTest, WakesOnOutputAndOnMessagesNotOnItsPeriod) {
  std::vector<std::string> events;
  auto touch = [this](const std::string& name) { std::ofstream(FTemp + "/" + name) << ""; };
  // Answering the message creates the file the script is waiting for, so the script goes on only
  // if the runner woke up for the pipe.
  TFifoSource source(FTemp + "/fifo", [&](const std::string& m) {
    events.push_back("message " + m);
    touch("answered");
  });
  // The script can't get past an await unless the test has reacted to the step before it. The half
  // line is written in two parts with a pause, to show that the runner holds an unfinished line
  // back instead of delivering its parts.
  std::string tool = ShellTool(FTemp,
                               "echo one\n"
                               "await seen-one\n"
                               "echo ping > fifo\n"
                               "await answered\n"
                               "printf 'hal'\n"
                               "sleep 0.2\n"
                               "printf 'f line\\n'\n"
                               "await seen-half\n"
                               "echo two\n");
  TConsoleAppWrapper w(
      "/bin/sh", tool, {}, FTemp,
      [&](const std::string& l) {
        events.push_back("line " + l);
        if (l == "one") touch("seen-one");
        if (l == "half line") touch("seen-half");
      },
      [&](const std::string& l) { events.push_back("continued " + l); }, true, true);
  // Were anything waiting for the period, the tool would give up long before it ends.
  w.SetPollPeriod(10000);
  EXPECT_EQ(w.Run(TConsoleAppWrapper::cNoTimeout, false), 0);
  // The order proves that every step was answered in turn; the last entry is the empty piece after
  // the final line end.
  EXPECT_EQ(events, (std::vector<std::string>{"line one", "message ping", "line half line", "line two", "line "}));
}

TEST_F(ConsoleAppWrapperTest, AStopRequestDuringASilentToolIsSeenAtThePeriod) {
  // Nothing arrives on the tool's output or the source, yet the host's messages are processed.
  TFifoSource source(FTemp + "/fifo", [](const std::string&) {});
  auto w = Tool("sleep 20000");
  pid_t pid = 0;
  // Neither output nor a message can wake the runner here, so this hook is reached only through
  // the regular period.
  classlib::SetProcessMessagesHook([&] {
    if (pid) return;
    pid = w->ProcessId();
    w->Terminate();
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(w->Run(TConsoleAppWrapper::cNoTimeout, false), TConsoleAppWrapper::cStoppedExitCode);
  // The tool would sleep for 20 seconds, so ending within 10 means that the stop was noticed in
  // time.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(childprobe::ProcessGone(pid));
}

TEST_F(ConsoleAppWrapperTest, WithoutWaitingRunReturnsAtOnce) {
  // With the first flag off, Run answers 0 without knowing the tool's exit code. The 150 ms limit
  // lies below the tool's 200 ms of sleep, so a run that waited would fail the check.
  TConsoleAppWrapper w(childprobe::ChildTool(), "sleep 200", {}, {}, nullptr, nullptr, false, true);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(w.Run(10, false), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  EXPECT_FALSE(w.Running());
}

}  // namespace
