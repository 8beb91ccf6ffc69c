#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "classlib/exception.h"
#include "helper/child_probe.h"
#include "tests/support/wait_until.h"

using platform::SplitArguments;
using platform::SplitCommandLine;
using platform::TProcess;
using platform::TSpawnOptions;
using Args = std::vector<std::string>;

namespace {

struct SplitCase {
  const char* text;
  Args args;
};

TEST(SplitArguments, WindowsQuotingRules) {
  const SplitCase cases[] = {
      {"", {}},
      {"   ", {}},
      {"a b  c", {"a", "b", "c"}},
      {"  lead trail  ", {"lead", "trail"}},
      {"a\tb", {"a", "b"}},
      {"\"a b\" c", {"a b", "c"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"\"", {""}},
      {"a \"\" b", {"a", "", "b"}},
      {"\\\"x\\\"", {"\"x\""}},                 // \"x\"  -> "x"
      {"a\\\\b", {"a\\\\b"}},                   // backslashes not before a quote stay
      {"a\\\\\"b c\"", {"a\\b c"}},             // 2 backslashes + quote: one backslash, quote groups
      {"a\\\\\\\"b", {"a\\\"b"}},               // 3 backslashes + quote: one backslash, literal quote
      {"\"a\"\"b\"", {"a\"b"}},                 // "" inside quotes is one quote
      {"\"\"\"\"", {"\""}},
      {"\"unterminated x", {"unterminated x"}},
      {"$HOME ; a|b & `id` >out", {"$HOME", ";", "a|b", "&", "`id`", ">out"}},
      {"-DX=\"1 2\" -o main.o", {"-DX=1 2", "-o", "main.o"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitArguments(c.text), c.args) << "[" << c.text << "]";
    // The same arguments with the text each was read from, which reads back as that one argument.
    const std::vector<platform::TWrittenArgument> written = platform::SplitWrittenArguments(c.text);
    ASSERT_EQ(written.size(), c.args.size()) << "[" << c.text << "]";
    for (size_t i = 0; i < written.size(); ++i) {
      EXPECT_EQ(written[i].Argument, c.args[i]) << "[" << c.text << "]";
      EXPECT_EQ(SplitArguments(written[i].Written), Args{c.args[i]}) << "[" << c.text << "]";
    }
  }
  const auto written = platform::SplitWrittenArguments("cc '-DP=\"dlog> \"' -c");
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[1].Written, "'-DP=\"dlog> \"'");
  EXPECT_EQ(written[1].Argument, "'-DP=dlog> '");
}

// What a person copies from a shown command line reads back in a POSIX shell as the same words.
TEST(ShellQuote, WordsAShellReadsBack) {
  const struct {
    const char* Word;
    const char* Quoted;
  } cases[] = {
      {"-intstyle", "-intstyle"},
      {"a/b.c_d-e,f:g=h@i%j+k", "a/b.c_d-e,f:g=h@i%j+k"},
      {"", "''"},
      {"a b", "'a b'"},
      {"q\"[$x{y} w", "'q\"[$x{y} w'"},
      {"it's", "'it'\\''s'"},
      {"a\\b ~ # * ; | & `", "'a\\b ~ # * ; | & `'"},
      {"a\nb", "$'a\\x0Ab'"},
      {"it's\x1B[2J\\", "$'it\\'s\\x1B[2J\\\\'"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::ShellQuote(c.Word), c.Quoted) << c.Word;
  EXPECT_EQ(platform::ShellCommandLine({"-o", "a b", ""}), "-o 'a b' ''");
}

TEST(SplitCommandLine, ProgramNameThenArguments) {
  const SplitCase cases[] = {
      {"", {}},
      {"prog a", {"prog", "a"}},
      {"\"/opt/my tools/prog\" -a \"b c\"", {"/opt/my tools/prog", "-a", "b c"}},
      {"C:\\bin\\prog.exe x\\\\y", {"C:\\bin\\prog.exe", "x\\\\y"}},  // backslashes of the name stay
      {"  \"prog\"", {"prog"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.text), c.args) << "[" << c.text << "]";
}

TEST(Environment, ValuesAreReadAndSetByExactName) {
  std::vector<std::string> env = {"PATH=/bin", "PATHX=1", "A=b=c"};
  EXPECT_EQ(platform::EnvironmentValue(env, "PATH"), "/bin");
  EXPECT_EQ(platform::EnvironmentValue(env, "A"), "b=c");
  EXPECT_FALSE(platform::EnvironmentValue(env, "PAT"));
  EXPECT_FALSE(platform::EnvironmentValue(env, "path"));
  platform::SetEnvironmentValue(env, "PATHX", "2");
  platform::SetEnvironmentValue(env, "NEW", "");
  EXPECT_EQ(env, (std::vector<std::string>{"PATH=/bin", "PATHX=2", "A=b=c", "NEW="}));
}

class ProcessTest : public ::testing::Test {
 protected:
  // How long the tests' sleeping children sleep: longer than any wait of the tests, so that a child ends by
  // the test's stop and never by itself while a loaded machine keeps the test waiting.
  static constexpr const char* cLongSleep = "120000";
  static constexpr int cWaitMs = static_cast<int>(testwait::cDeadline.count());

  void SetUp() override {
    FTemp = childprobe::MakeTempFolder();
    ASSERT_FALSE(FTemp.empty());
  }
  void TearDown() override { std::filesystem::remove_all(FTemp); }

  // Runs the child tool to its end and returns everything it wrote.
  static std::string RunToEnd(TProcess& p, int timeoutMs = cWaitMs) {
    std::string out;
    char buf[257];
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      bool ended = p.HasEnded();
      while (size_t n = p.ReadOutput(buf, sizeof buf)) out.append(buf, n);
      if (ended || std::chrono::steady_clock::now() > end) break;
      p.WaitForEnd(20);
    }
    return out;
  }

  // Reads until the output ends with `tail` (or the tests' deadline has passed).
  // Reads until MARK has been written. It need not be the last thing written: a child and its own child
  // share the pipe, and which of them writes first is up to the scheduler.
  static std::string ReadUntil(TProcess& p, const std::string& mark) {
    std::string out;
    char buf[64];
    auto end = std::chrono::steady_clock::now() + testwait::cDeadline;
    while (std::chrono::steady_clock::now() < end && out.find(mark) == std::string::npos) {
      size_t n = p.ReadOutput(buf, sizeof buf);
      if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      out.append(buf, n);
    }
    return out;
  }

  static TSpawnOptions Tool(Args args) {
    TSpawnOptions o;
    o.Program = childprobe::ChildTool();
    o.Arguments = std::move(args);
    o.CaptureOutput = true;
    return o;
  }

  void MakeExecutable(const std::string& path) {
    std::ofstream(path) << "#!/bin/sh\n";
    ::chmod(path.c_str(), 0755);
  }

  std::string FTemp;
};

TEST_F(ProcessTest, FindProgramSearchesTheGivenPathOnly) {
  std::filesystem::create_directories(FTemp + "/a");
  std::filesystem::create_directories(FTemp + "/b");
  MakeExecutable(FTemp + "/b/tool");
  MakeExecutable(FTemp + "/a/other");
  std::ofstream(FTemp + "/a/tool") << "not executable";
  std::string path = FTemp + "/a::" + FTemp + "/b";
  EXPECT_EQ(platform::FindProgram("tool", path), FTemp + "/b/tool");
  EXPECT_EQ(platform::FindProgram("tool.exe", path), FTemp + "/b/tool");
  EXPECT_EQ(platform::FindProgram("TOOL.EXE", path), "");  // names keep their case
  EXPECT_EQ(platform::FindProgram("missing", path), "");
  EXPECT_EQ(platform::FindProgram("tool", ""), "");
  EXPECT_EQ(platform::FindProgram(FTemp + "/a/other", ""), FTemp + "/a/other");
  EXPECT_EQ(platform::FindProgram(FTemp + "\\a\\other.exe", ""), FTemp + "/a/other");

  // A relative name with a folder part is taken against our current folder; a bare name never is.
  std::string saved = std::filesystem::current_path();
  std::filesystem::current_path(FTemp);
  EXPECT_EQ(platform::FindProgram("a/other", ""), FTemp + "/a/other");
  EXPECT_EQ(platform::FindProgram("other", "/nonexistent"), "");
  std::filesystem::current_path(saved);
}

TEST_F(ProcessTest, ArgumentsReachTheChildLiterally) {
  auto p = TProcess::Spawn(Tool(SplitArguments("args \"a b\" $HOME ; x|y & `id` \"\" '*'")));
  EXPECT_EQ(RunToEnd(*p), "[a b]\n[$HOME]\n[;]\n[x|y]\n[&]\n[`id`]\n[]\n['*']\n");
  EXPECT_EQ(p->ExitCode(), 0);
}

TEST_F(ProcessTest, OneCapturedStreamForOutputAndErrors_InputIsEmpty) {
  auto err = TProcess::Spawn(Tool({"stderr", "oops\\n"}));
  EXPECT_EQ(RunToEnd(*err), "oops\n");
  auto in = TProcess::Spawn(Tool({"stdin"}));
  EXPECT_EQ(RunToEnd(*in), "read 0");
}

TEST_F(ProcessTest, EnvironmentAndFolderAreTheChildsOnly) {
  std::string ourFolder = std::filesystem::current_path();
  const char* ourPath = std::getenv("PATH");
  std::string savedPath = ourPath ? ourPath : "";

  auto o = Tool({"env", "QUILL_PROBE"});
  o.Environment = std::vector<std::string>{"QUILL_PROBE=given", "PATH=/nonexistent"};
  auto p = TProcess::Spawn(o);
  EXPECT_EQ(RunToEnd(*p), "given");

  auto inherited = TProcess::Spawn(Tool({"env", "QUILL_PROBE"}));
  EXPECT_EQ(RunToEnd(*inherited), "(unset)");

  auto w = Tool({"pwd"});
  w.WorkingDirectory = FTemp;
  auto q = TProcess::Spawn(w);
  EXPECT_EQ(RunToEnd(*q), std::filesystem::canonical(FTemp).string());

  EXPECT_EQ(std::filesystem::current_path().string(), ourFolder);
  EXPECT_EQ(std::getenv("QUILL_PROBE"), nullptr);
  EXPECT_EQ(std::string(std::getenv("PATH") ? std::getenv("PATH") : ""), savedPath);
}

TEST_F(ProcessTest, BareNameIsFoundAlongTheChildsPath) {
  std::filesystem::create_directories(FTemp + "/bin");
  std::filesystem::copy_file(childprobe::ChildTool(), FTemp + "/bin/qtool");
  TSpawnOptions o = Tool({"exit", "7"});
  o.Program = "qtool.exe";
  o.Environment = std::vector<std::string>{"PATH=" + FTemp + "/bin"};
  auto p = TProcess::Spawn(o);
  EXPECT_TRUE(p->WaitForEnd(cWaitMs));
  EXPECT_EQ(p->ExitCode(), 7);
}

TEST_F(ProcessTest, StartFailuresNameTheProgram) {
  // alike on both roads to the child: with and without a signal at the parent's end
  for (int deathSignal : {0, SIGTERM}) {
    TSpawnOptions o;
    o.Program = FTemp + "/no-such-tool";
    o.ParentDeathSignal = deathSignal;
    try {
      TProcess::Spawn(o);
      FAIL() << "no exception";
    } catch (const classlib::EOSError& e) {
      EXPECT_NE(e.Message().find("no-such-tool"), std::string::npos) << e.Message();
      EXPECT_EQ(e.ErrorCode(), ENOENT);
    }
    o = Tool({"pwd"});
    o.WorkingDirectory = FTemp + "/no-such-folder";
    o.ParentDeathSignal = deathSignal;
    try {
      TProcess::Spawn(o);
      FAIL() << "no exception";
    } catch (const classlib::EOSError& e) {
      EXPECT_NE(e.Message().find(o.Program), std::string::npos) << e.Message();
      EXPECT_EQ(e.ErrorCode(), ENOENT);
    }
  }
}

TEST_F(ProcessTest, ExitCodesAndSignals) {
  auto p = TProcess::Spawn(Tool({"exit", "3"}));
  EXPECT_TRUE(p->WaitForEnd(cWaitMs));
  EXPECT_EQ(p->ExitCode(), 3);
  auto s = TProcess::Spawn(Tool({"sleep", cLongSleep}));
  EXPECT_FALSE(s->WaitForEnd(50));
  s->SignalGroup(SIGINT);
  EXPECT_TRUE(s->WaitForEnd(cWaitMs));
  EXPECT_EQ(s->ExitCode(), 128 + SIGINT);
}

TEST_F(ProcessTest, StopKillsAChildThatIgnoresTheRequest) {
  auto p = TProcess::Spawn(Tool({"stubborn", cLongSleep}));
  ASSERT_EQ(ReadUntil(*p, "ready\n"), "ready\n");
  p->Stop(50);
  EXPECT_EQ(p->ExitCode(), 128 + SIGKILL);
  EXPECT_TRUE(childprobe::ProcessGone(p->Pid()));
}

TEST_F(ProcessTest, StopEndsTheWholeGroup) {
  for (const char* kind : {"sleep", "stubborn"}) {
    std::string file = FTemp + "/family-" + kind;
    auto p = TProcess::Spawn(Tool({"family", file, cLongSleep, kind}));
    auto [child, grandchild] = childprobe::ReadFamily(file);
    ASSERT_EQ(child, p->Pid()) << kind;
    ASSERT_GT(grandchild, 0) << kind;
    EXPECT_FALSE(childprobe::ProcessGone(grandchild)) << kind;
    if (std::string(kind) == "stubborn") {
      EXPECT_NE(ReadUntil(*p, "ready\n").find("ready\n"), std::string::npos);
    }
    p->Stop(100);
    EXPECT_TRUE(p->HasEnded()) << kind;
    EXPECT_EQ(p->ExitCode(), 128 + SIGTERM) << kind;
    EXPECT_TRUE(childprobe::ProcessGone(child)) << kind;
    EXPECT_TRUE(childprobe::ProcessGoneSoon(grandchild)) << kind;
  }
}

TEST_F(ProcessTest, DroppingARunningChildEndsIt) {
  std::string file = FTemp + "/family";
  pid_t grandchild = 0;
  {
    auto p = TProcess::Spawn(Tool({"family", file, cLongSleep}));
    grandchild = childprobe::ReadFamily(file).second;
    ASSERT_GT(grandchild, 0);
  }
  EXPECT_TRUE(childprobe::ProcessGoneSoon(grandchild));
}

TEST_F(ProcessTest, DetachedChildIsCollectedLater) {
  auto p = TProcess::Spawn(Tool({"sleep", "20"}));
  pid_t pid = p->Pid();
  p->Detach();
  p.reset();  // a detached child is not stopped
  // It ends by itself; a later start collects it, so it stays no zombie. How soon it ends depends on the
  // machine's load, so starts are made until it is gone.
  const bool gone = testwait::WaitUntil([pid] { return !std::ifstream("/proc/" + std::to_string(pid) + "/stat").good(); },
                                        [] {
                                          auto q = TProcess::Spawn(Tool({"exit", "0"}));
                                          EXPECT_TRUE(q->WaitForEnd(cWaitMs));
                                        },
                                        testwait::cDeadline, std::chrono::milliseconds(50));
  EXPECT_TRUE(gone);
}

// The start that asks for a signal at the parent's end takes another road to the child; what the child
// gets must be the same.
TEST_F(ProcessTest, AChildThatDiesWithItsParentStartsAsAnyOther) {
  auto withDeathSignal = [](TSpawnOptions o) {
    o.ParentDeathSignal = SIGTERM;
    return o;
  };
  auto args = TProcess::Spawn(withDeathSignal(Tool(SplitArguments("args \"a b\" $HOME ''"))));
  EXPECT_EQ(RunToEnd(*args), "[a b]\n[$HOME]\n['']\n");
  EXPECT_EQ(args->ExitCode(), 0);
  auto in = TProcess::Spawn(withDeathSignal(Tool({"stdin"})));
  EXPECT_EQ(RunToEnd(*in), "read 0");
  auto err = TProcess::Spawn(withDeathSignal(Tool({"stderr", "oops\\n"})));
  EXPECT_EQ(RunToEnd(*err), "oops\n");

  auto e = withDeathSignal(Tool({"env", "QUILL_PROBE"}));
  e.Environment = std::vector<std::string>{"QUILL_PROBE=given"};
  e.WorkingDirectory = FTemp;
  auto env = TProcess::Spawn(e);
  EXPECT_EQ(RunToEnd(*env), "given");
  auto w = withDeathSignal(Tool({"pwd"}));
  w.WorkingDirectory = FTemp;
  auto pwd = TProcess::Spawn(w);
  EXPECT_EQ(RunToEnd(*pwd), std::filesystem::canonical(FTemp).string());

  auto exit7 = TProcess::Spawn(withDeathSignal(Tool({"exit", "7"})));
  EXPECT_TRUE(exit7->WaitForEnd(cWaitMs));
  EXPECT_EQ(exit7->ExitCode(), 7);

  // its own group, which a stop ends as a whole
  std::string file = FTemp + "/family";
  auto family = TProcess::Spawn(withDeathSignal(Tool({"family", file, cLongSleep})));
  auto [child, grandchild] = childprobe::ReadFamily(file);
  ASSERT_EQ(child, family->Pid());
  EXPECT_EQ(::getpgid(child), child);
  family->Stop(100);
  EXPECT_EQ(family->ExitCode(), 128 + SIGTERM);
  EXPECT_TRUE(childprobe::ProcessGoneSoon(grandchild));
}

TEST_F(ProcessTest, AChildAskedToDieWithItsParentGetsTheSignalWhenTheStartingThreadEnds) {
  // The kernel ties the request to the thread that started the child: a thread of ours that ends stands
  // for a host that dies, and the child stays ours to look at.
  for (int signal : {SIGTERM, 0}) {
    std::unique_ptr<TProcess> p;
    std::thread starter([&] {
      TSpawnOptions o = Tool({"sleep", cLongSleep});
      o.ParentDeathSignal = signal;
      p = TProcess::Spawn(o);
    });
    starter.join();
    ASSERT_TRUE(p);
    if (signal) {
      EXPECT_TRUE(p->WaitForEnd(cWaitMs));
      EXPECT_EQ(p->ExitCode(), 128 + signal);
    } else {
      EXPECT_FALSE(p->WaitForEnd(300));  // without the request it runs on
      p->Stop(100);
    }
  }
}

// However the process ends (EndChildren from another thread, exit(), ending by a signal) the children it
// waits for end with everything in their groups, what ignores the request to end too.
TEST_F(ProcessTest, EveryWayOutEndsTheChildrenWithTheirGroups) {
  {
    std::string file = FTemp + "/family-stubborn";
    auto p = TProcess::Spawn(Tool({"family", file, cLongSleep, "stubborn"}));
    auto [child, grandchild] = childprobe::ReadFamily(file);
    ASSERT_GT(grandchild, 0);
    EXPECT_NE(ReadUntil(*p, "ready\n").find("ready\n"), std::string::npos);
    std::thread([] { platform::EndChildren(100); }).join();
    EXPECT_TRUE(p->WaitForEnd(cWaitMs));
    EXPECT_EQ(p->ExitCode(), 128 + SIGTERM);
    EXPECT_TRUE(childprobe::ProcessGoneSoon(grandchild));  // it ignored the request: it was killed
  }
  enum TWay { cExit, cSignal };
  for (TWay way : {cExit, cSignal}) {
    SCOPED_TRACE(way == cExit ? "exit" : "signal");
    std::string file = FTemp + "/family-" + std::to_string(way);
    pid_t ours = ::fork();
    ASSERT_GE(ours, 0);
    if (ours == 0) {
      // the process that ends: it starts a tool and leaves without stopping it
      auto p = TProcess::Spawn(Tool({"family", file, cLongSleep}));
      childprobe::ReadFamily(file);
      p.release();
      if (way == cExit) std::exit(0);
      platform::EndBySignal(SIGTERM);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(ours, &status, 0), ours);
    if (way == cExit)
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    else
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    auto [child, grandchild] = childprobe::ReadFamily(file);
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(childprobe::ProcessGoneSoon(child));
    EXPECT_TRUE(childprobe::ProcessGoneSoon(grandchild));
  }
}

}  // namespace
