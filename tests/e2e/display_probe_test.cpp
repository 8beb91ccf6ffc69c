// qhost's window verbs meet a display that cannot serve a person: one that takes the connection and never
// answers (a dead forwarding), a cookie file that is a FIFO beside a working server, Qt's platforms that draw
// where nobody sees. Each verb says why within a few seconds and ends with 2, advising only what works; a
// script without a form runs all the same, off screen.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/window_session.h"

namespace fs = std::filesystem;

namespace {

const std::string kRemedy = "set DISPLAY to a running X server";

struct TVerb {
  std::vector<std::string> Arguments;
  std::string Verb;  // as qhost names it in its message; empty: the script without a form, which runs
};

class DisplayProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string folder = std::string(P_tmpdir) + "/quill-display-probe-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder.data()));
    Root = folder;
    ASSERT_FALSE(e2e::CopyDemo(Root).empty());
    // Nothing of the caller's names a display or a platform; the per-user state lives in Root.
    for (const std::string& entry : e2e::PrivateEnvironment(Root))
      if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
          entry.rfind("QT_QPA_PLATFORM=", 0) != 0 && entry.rfind("XDG_SESSION_TYPE=", 0) != 0 &&
          entry.rfind("XAUTHORITY=", 0) != 0)
        Environment.push_back(entry);
    std::ofstream(Root / "plain.pas") << "begin\n  Writeln('no window needed');\nend.\n";
    const std::string data = QUILL_TEST_DATA;
    Verbs = {{{"options", "demo/demo.qprj"}, "options"},
             {{"project-options", "demo/demo.qprj", "--page", "CC"}, "project-options"},
             {{"flow", "demo/demo.qprj", "--edit"}, "flow --edit"},
             {{"script", data + "/script_forms/Unit1.pas"}, "script (its form " + data + "/script_forms/Unit1.dfm)"},
             {{"script", "plain.pas"}, ""}};
  }
  void TearDown() override {
    if (!Root.empty()) fs::remove_all(Root);
  }

  // Every verb at once with the variables added to the environment, all given 30 s together (the probe's own
  // wait is a few seconds): the runs, in order. One that hangs fails the test then, not ctest's time limit.
  std::vector<e2e::TRun> RunAll(const std::vector<std::string>& variables) {
    std::vector<std::unique_ptr<platform::TProcess>> processes;
    for (const TVerb& v : Verbs) {
      platform::TSpawnOptions o;
      o.Program = QUILL_BUILD_DIR "/host/qhost";
      o.Arguments = v.Arguments;
      o.Environment = Environment;
      for (const std::string& variable : variables) {
        const size_t eq = variable.find('=');
        platform::SetEnvironmentValue(*o.Environment, variable.substr(0, eq), variable.substr(eq + 1));
      }
      o.WorkingDirectory = Root.string();
      o.CaptureOutput = true;
      processes.push_back(platform::TProcess::Spawn(o));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<e2e::TRun> runs;
    for (auto& p : processes) {
      const auto left = std::chrono::duration_cast<std::chrono::seconds>(deadline - std::chrono::steady_clock::now());
      runs.push_back(e2e::Collect(*p, std::max(1, static_cast<int>(left.count()))));
      if (runs.back().ExitCode == -1) p->Stop(2000);  // one that hangs is ended: the test says so
    }
    return runs;
  }
  // Each window verb refused with its reason and the remedy alone; the script without a form runs.
  void ExpectRefused(const std::vector<e2e::TRun>& runs, const std::string& reason,
                     const std::string& remedy = kRemedy) {
    ASSERT_EQ(runs.size(), Verbs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      SCOPED_TRACE(Verbs[i].Arguments.back());
      if (Verbs[i].Verb.empty()) {
        EXPECT_EQ(runs[i].ExitCode, 0) << runs[i].Output;
        EXPECT_EQ(runs[i].Output, "no window needed\n");
      } else {
        EXPECT_EQ(runs[i].ExitCode, 2) << runs[i].Output;
        EXPECT_EQ(runs[i].Output, "qhost: " + Verbs[i].Verb + " needs a display: " + reason + "; " + remedy + "\n");
      }
    }
  }

  fs::path Root;
  std::vector<std::string> Environment;
  std::vector<TVerb> Verbs;
};

// A server that takes the connection and never answers: a TCP port of our own that listens (the kernel
// completes every connection) and reads nothing. The probe gives up after its few seconds.
TEST_F(DisplayProbe, ADisplayThatNeverAnswersIsGivenUpAfterAFewSeconds) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  int number = 0;
  for (int n = 300; n < 900 && number == 0; ++n) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(6000 + n));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) number = n;
  }
  ASSERT_NE(number, 0) << "no free port";
  ASSERT_EQ(::listen(listener, 64), 0);
  const std::string display = "127.0.0.1:" + std::to_string(number);
  ExpectRefused(RunAll({"DISPLAY=" + display}), "the X display " + display + " (DISPLAY) does not answer (waited 4 s)");
  ::close(listener);
}

// A working server, and XAUTHORITY naming a FIFO that nobody writes: reading the cookie would wait for ever.
TEST_F(DisplayProbe, ACookieFileThatIsAFifoIsRefusedAtOnce) {
  if (std::string missing = windowtest::MissingTools(); !missing.empty()) GTEST_SKIP() << missing;
  windowtest::TXServer server;
  ASSERT_FALSE(server.Display().empty()) << "the X server did not start";
  const std::string display = server.Display().substr(0, server.Display().find(' '));
  const std::string fifo = (Root / "cookies").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ExpectRefused(RunAll({"DISPLAY=" + display, "XAUTHORITY=" + fifo}),
                "XAUTHORITY names " + fifo + ", which is no regular file");
}

// Qt's platforms that show nothing: a window there would wait for an answer nobody can give. The verbs
// say so; the advice names what shows a window, not the platform in the way. (flow --edit is refused the same
// way once its node is found: tests/fpga.)
TEST_F(DisplayProbe, APlatformThatShowsNothingIsRefusedForWindows) {
  std::erase_if(Verbs, [](const TVerb& v) { return v.Verb == "flow --edit"; });
  for (const std::string shown : {"offscreen", "minimal"}) {
    SCOPED_TRACE(shown);
    ExpectRefused(RunAll({"QT_QPA_PLATFORM=" + shown}),
                  "Qt's " + shown + " platform (QT_QPA_PLATFORM) shows its windows to nobody, and this one waits "
                  "for an answer",
                  "unset QT_QPA_PLATFORM and " + kRemedy);
  }
}

}  // namespace
