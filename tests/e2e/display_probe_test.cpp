// qhost's window verbs meet a display that cannot serve a person: one that takes the connection and never
// answers (a dead forwarding), one that answers its setup and then nothing, one that stops answering once
// Qt is connected, one whose server is killed while a window shows, a cookie file that is a FIFO or too big
// beside a working server, Qt's platforms that draw where nobody sees. Each verb says why within a few
// seconds and ends with 2, advising only what works; a script without a form runs all the same, off screen,
// where it can, and goes on where its display stops answering while it runs.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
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

// A TCP port of our own on the loopback for an X display number (6000 + N) that listens: the kernel
// completes every connection. -1 when none is free.
int ListenAsDisplay(int& number) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return -1;
  for (int n = 300; n < 900; ++n) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(6000 + n));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(listener, 64) == 0) {
      number = n;
      return listener;
    }
  }
  ::close(listener);
  return -1;
}

// An X server of the least kind, a forwarding that dies once connected: it completes each connection's
// setup (one screen of 640x480, 24 bits), answers the first request of a connection when that is the round
// trip of XSync (GetInputFocus) if asked to, and from then on reads everything and answers nothing.
class TSilentXServer {
 public:
  explicit TSilentXServer(bool answerFirstRoundTrip) : FAnswerFirst(answerFirstRoundTrip) {
    FListener = ListenAsDisplay(FNumber);
    if (FListener < 0 || ::pipe2(FStop, O_CLOEXEC) != 0) return;
    FAccepting = std::thread([this] { Accept(); });
  }
  ~TSilentXServer() {
    if (FStop[1] >= 0) ::close(FStop[1]);  // ends the accepting and every connection's thread
    if (FAccepting.joinable()) FAccepting.join();
    for (std::thread& t : FConnections) t.join();
    if (FStop[0] >= 0) ::close(FStop[0]);
    if (FListener >= 0) ::close(FListener);
  }
  std::string Display() const { return FListener < 0 ? "" : "127.0.0.1:" + std::to_string(FNumber); }

 private:
  // Waits for the socket, or the stop; false at the stop.
  bool WaitFor(int fd) const {
    pollfd fds[2] = {{fd, POLLIN, 0}, {FStop[0], POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0) {
    }
    return (fds[1].revents & (POLLIN | POLLHUP)) == 0;
  }
  bool ReadAll(int fd, char* data, size_t size) const {
    while (size > 0) {
      if (!WaitFor(fd)) return false;
      const ssize_t n = ::read(fd, data, size);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  bool Skip(int fd, size_t size) const {
    std::vector<char> ignored(size);
    return ReadAll(fd, ignored.data(), size);
  }
  void Accept() {
    while (WaitFor(FListener)) {
      const int connection = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection >= 0) FConnections.emplace_back([this, connection] { Serve(connection); });
    }
  }
  static void Put16(std::string& out, unsigned v) { out += char(v & 0xFF), out += char(v >> 8 & 0xFF); }
  static void Put32(std::string& out, uint32_t v) { Put16(out, v & 0xFFFF), Put16(out, v >> 16); }
  static unsigned Get16(const unsigned char* p) { return p[0] | p[1] << 8; }
  void Serve(int fd) {
    unsigned char prefix[12];
    // the client's setup (byte order 'l', little-endian: what every client here sends), its cookie skipped
    if (ReadAll(fd, reinterpret_cast<char*>(prefix), sizeof prefix) && prefix[0] == 'l' &&
        Skip(fd, (Get16(prefix + 6) + 3) / 4 * 4 + (Get16(prefix + 8) + 3) / 4 * 4)) {
      std::string data;
      Put32(data, 1), Put32(data, 0x00200000), Put32(data, 0x001FFFFF), Put32(data, 0);  // release, ids, motion
      Put16(data, 0), Put16(data, 0xFFFF);           // no vendor name; the longest request
      data += std::string("\x01\x01\x00\x00\x20\x20\x08\xFF", 8);  // 1 screen, 1 format, LSBFirst, keycodes
      Put32(data, 0);
      data += std::string("\x18\x20\x20\0\0\0\0\0", 8);  // depth 24 at 32 bits a pixel
      Put32(data, 0x100), Put32(data, 0x20), Put32(data, 0xFFFFFF), Put32(data, 0), Put32(data, 0);  // root...
      Put16(data, 640), Put16(data, 480), Put16(data, 169), Put16(data, 127), Put16(data, 1), Put16(data, 1);
      Put32(data, 0x21);                                     // the root's visual
      data += std::string("\x00\x00\x18\x01", 4);          // no backing store, depth 24, one depth
      data += std::string("\x18\x00\x01\x00\0\0\0\0", 8);  // depth 24 with one visual
      Put32(data, 0x21), data += std::string("\x04\x08\x00\x01", 4);  // TrueColor, 8 bits, 256 entries
      Put32(data, 0xFF0000), Put32(data, 0xFF00), Put32(data, 0xFF), Put32(data, 0);
      std::string reply = std::string("\x01\x00", 2);
      Put16(reply, 11), Put16(reply, 0), Put16(reply, static_cast<unsigned>(data.size() / 4));
      reply += data;
      bool first = true;
      if (::write(fd, reply.data(), reply.size()) == static_cast<ssize_t>(reply.size())) {
        unsigned char header[4];
        while (ReadAll(fd, reinterpret_cast<char*>(header), sizeof header) &&
               Skip(fd, Get16(header + 2) > 0 ? Get16(header + 2) * 4u - 4 : 0)) {
          if (first && FAnswerFirst && header[0] == 43) {  // GetInputFocus: focus None, its sequence 1
            std::string answer(32, '\0');
            answer[0] = 1;  // a reply
            answer[2] = 1;
            if (::write(fd, answer.data(), answer.size()) != 32) break;
          }
          first = false;
        }
      }
    }
    ::close(fd);
  }

  bool FAnswerFirst;
  int FNumber = 0;
  int FListener = -1;
  int FStop[2] = {-1, -1};
  std::thread FAccepting;
  std::vector<std::thread> FConnections;  // only the accepting thread adds to it, joined before they are
};

// A server that takes the connection and never answers: a TCP port of our own that listens (the kernel
// completes every connection) and reads nothing. The probe gives up after its few seconds.
TEST_F(DisplayProbe, ADisplayThatNeverAnswersIsGivenUpAfterAFewSeconds) {
  int number = 0;
  const int listener = ListenAsDisplay(number);
  ASSERT_GE(listener, 0) << "no free port";
  const std::string display = "127.0.0.1:" + std::to_string(number);
  ExpectRefused(RunAll({"DISPLAY=" + display}), "the X display " + display + " (DISPLAY) does not answer (waited 4 s)");
  ::close(listener);
}

// A server that completes the connection's setup and then answers nothing: the probe's request goes
// unanswered, and it gives up as for a server that never answers at all.
TEST_F(DisplayProbe, ADisplayThatAnswersOnlyItsSetupIsGivenUpAfterAFewSeconds) {
  TSilentXServer server(false);
  ASSERT_FALSE(server.Display().empty()) << "no free port";
  ExpectRefused(RunAll({"DISPLAY=" + server.Display()}),
                "the X display " + server.Display() + " (DISPLAY) does not answer (waited 4 s)");
}

// A server that answers the probe and then goes silent, as a forwarding that dies once connected: Qt's
// own requests go unanswered. Each verb, the script without a form too (its display was found answering),
// ends with 2 once the display has not answered for 10 s, saying so.
TEST_F(DisplayProbe, ADisplayThatStopsAnsweringEndsEveryVerbSayingSo) {
  TSilentXServer server(true);
  ASSERT_FALSE(server.Display().empty()) << "no free port";
  const std::vector<e2e::TRun> runs = RunAll({"DISPLAY=" + server.Display()});
  ASSERT_EQ(runs.size(), Verbs.size());
  const std::string reason = "the X display " + server.Display() + " (DISPLAY) stopped answering (waited 10 s)";
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(Verbs[i].Arguments.back());
    const std::string verb = Verbs[i].Verb.empty() ? "script" : Verbs[i].Verb;
    const std::string remedy = Verbs[i].Verb.empty()
                                   ? kRemedy + ", or set QT_QPA_PLATFORM=offscreen to run without one"
                                   : kRemedy;
    EXPECT_EQ(runs[i].ExitCode, 2) << runs[i].Output;
    EXPECT_EQ(runs[i].Output, "qhost: " + verb + " cannot use the window system: " + reason + "; " + remedy + "\n");
  }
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

// A working server, and XAUTHORITY naming a file of a gigabyte: the client library would read it whole
// before it connects, past the probe's time. Named as what is wrong, not as a display that does not answer.
TEST_F(DisplayProbe, ACookieFileThatIsTooBigIsNamedAsTheCause) {
  if (std::string missing = windowtest::MissingTools(); !missing.empty()) GTEST_SKIP() << missing;
  windowtest::TXServer server;
  ASSERT_FALSE(server.Display().empty()) << "the X server did not start";
  const std::string display = server.Display().substr(0, server.Display().find(' '));
  const fs::path cookies = Root / "cookies";
  std::ofstream(cookies).close();
  fs::resize_file(cookies, uintmax_t{1} << 30);  // sparse: it takes no room
  ExpectRefused(RunAll({"DISPLAY=" + display, "XAUTHORITY=" + cookies.string()}),
                "XAUTHORITY names " + cookies.string() + ", which is too big for a cookie file (1073741824 bytes, more "
                "than 1 MiB)");
}

// The X server of a window test (its process, found by the cookie file only it was started with), stopped
// or killed as a test needs it; one that was stopped goes on again when this ends, so that it can end.
class TServerProcess {
 public:
  explicit TServerProcess(const windowtest::TXServer& server) {
    const std::string authority = server.Display().substr(server.Display().find(' ') + 1);
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::string line = e2e::ReadFile(entry.path() / "cmdline");
      std::replace(line.begin(), line.end(), '\0', ' ');
      if (line.rfind("Xvfb ", 0) == 0 && line.find(" -auth " + authority + " ") != std::string::npos)
        FPid = std::stoi(name);
    }
  }
  ~TServerProcess() {
    if (FStopped) ::kill(FPid, SIGCONT);
  }
  TServerProcess(const TServerProcess&) = delete;
  TServerProcess& operator=(const TServerProcess&) = delete;
  bool Found() const { return FPid > 0; }
  void Stop() { FStopped = ::kill(FPid, SIGSTOP) == 0; }
  void Kill() { ::kill(FPid, SIGKILL); }

 private:
  pid_t FPid = 0;
  bool FStopped = false;
};

bool AWindowShows(const windowtest::TSnapshot& s) {
  return std::any_of(s.Windows.begin(), s.Windows.end(), [](const windowtest::TWindow& w) { return w.Has('v'); });
}

// The X server killed while each window verb shows its window: qhost says so in its own words and ends with
// 2, the code of a display it cannot use, not with Qt's 1 (the code of a Cancel).
TEST_F(DisplayProbe, AServerKilledUnderAWindowEndsItsVerbSayingSo) {
  if (std::string missing = windowtest::MissingTools(); !missing.empty()) GTEST_SKIP() << missing;
  std::erase_if(Verbs, [](const TVerb& v) { return v.Verb.empty() || v.Verb == "flow --edit"; });
  std::vector<std::unique_ptr<windowtest::TXServer>> servers;
  std::vector<std::unique_ptr<windowtest::TSession>> sessions;
  for (const TVerb& v : Verbs) {
    servers.push_back(std::make_unique<windowtest::TXServer>());
    ASSERT_FALSE(servers.back()->Display().empty()) << "the X server did not start";
    sessions.push_back(std::make_unique<windowtest::TSession>(
        *servers.back(), windowtest::TSessionOptions{v.Arguments, Environment, Root.string(), {}}));
  }
  for (size_t i = 0; i < Verbs.size(); ++i) {
    SCOPED_TRACE(Verbs[i].Verb);
    ASSERT_TRUE(sessions[i]->WaitFor(AWindowShows, 60000)) << sessions[i]->Output();
    TServerProcess process(*servers[i]);
    ASSERT_TRUE(process.Found());
    process.Kill();
  }
  for (size_t i = 0; i < Verbs.size(); ++i) {
    SCOPED_TRACE(Verbs[i].Verb);
    const std::string display = servers[i]->Display().substr(0, servers[i]->Display().find(' '));
    EXPECT_EQ(sessions[i]->WaitForExit(60000), std::optional<int>(2)) << sessions[i]->Output();
    const std::string said = "qhost: " + Verbs[i].Verb + " cannot use the window system: the X display " + display +
                             " (DISPLAY) closed the connection; " + kRemedy + "\n";
    const std::string& output = sessions[i]->Output();
    EXPECT_TRUE(output.size() >= said.size() && output.compare(output.size() - said.size(), said.size(), said) == 0)
        << output;
    EXPECT_EQ(output.find("X11 connection"), std::string::npos) << output;
  }
}

// A script without a form whose display stops answering while it runs goes on without it: a message box it
// shows then is written to the terminal, it runs to its end and saves its schematic; and where the display
// stops answering as the script ends, the script's own result stands all the same (Qt's end, which would
// wait for the display, is not waited for).
TEST_F(DisplayProbe, AScriptWithoutAFormOutlivesItsDisplay) {
  if (std::string missing = windowtest::MissingTools(); !missing.empty()) GTEST_SKIP() << missing;
  const std::string data = QUILL_TEST_DATA;
  const struct {
    const char* What;
    bool WhileItRuns;  // the test waits until qhost has found the display silent before the script goes on
  } cases[] = {{"while the script runs", true}, {"as the script ends", false}};
  struct TRunning {
    std::unique_ptr<windowtest::TXServer> Server;
    std::unique_ptr<TServerProcess> Process;
    std::unique_ptr<windowtest::TSession> Session;
    fs::path Folder;
  };
  std::vector<TRunning> runs;
  for (const auto& c : cases) {
    TRunning r;
    r.Folder = Root / (c.WhileItRuns ? "while" : "ends");
    fs::create_directories(r.Folder);
    fs::copy_file(data + "/supplier/link.qsch", r.Folder / "link.qsch");
    // Waits (boundedly) for the test's go, then changes the schematic; a box only where the display is
    // known to be gone, as one on a silent display would wait for it.
    std::ofstream(r.Folder / "outlive.pas")
        << "var Tool, U1, It, Doc;\n"
           "begin\n"
           "  Writeln('ready');\n"
           "  Tool := TConsoleAppWrapper.Create('sh', '-c \"for i in $(seq 1200); do [ -e go ] && exit; sleep 0.1; "
           "done\"', '', '', nil, nil, True, 0, True);\n"
           "  Tool.Run(2147483647, False, 0);\n"
           "  Tool.Free;\n"
           "  Doc := SchServer.GetCurrentSchDocument;\n"
           "  It := Doc.SchIterator_Create;\n"
           "  U1 := It.FirstSchObject;\n"
           "  AddDataSheetToSchComponent('https://example.com/r10k.pdf', U1);\n"
           "  Doc.SchIterator_Destroy(It);\n"
        << (c.WhileItRuns ? "  ShowInfo('done');\n" : "") << "end.\n";
    r.Server = std::make_unique<windowtest::TXServer>();
    ASSERT_FALSE(r.Server->Display().empty()) << "the X server did not start";
    r.Process = std::make_unique<TServerProcess>(*r.Server);
    ASSERT_TRUE(r.Process->Found());
    r.Session = std::make_unique<windowtest::TSession>(
        *r.Server, windowtest::TSessionOptions{{"script", "--schematic", "link.qsch", "--save", "outlive.pas"},
                                               Environment, r.Folder.string(), {}});
    runs.push_back(std::move(r));
  }
  const auto waitForOutput = [](windowtest::TSession& session, const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (session.Output().find(text) == std::string::npos && session.Alive() &&
           std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return session.Output().find(text) != std::string::npos;
  };
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(cases[i].What);
    ASSERT_TRUE(waitForOutput(*runs[i].Session, "ready\n")) << runs[i].Session->Output();
    runs[i].Process->Stop();
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(cases[i].What);
    if (cases[i].WhileItRuns) {
      ASSERT_TRUE(waitForOutput(*runs[i].Session, "qhost: script goes on without the window system: "))
          << runs[i].Session->Output();
    }
    std::ofstream(runs[i].Folder / "go").close();
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(cases[i].What);
    EXPECT_EQ(runs[i].Session->WaitForExit(60000), std::optional<int>(0)) << runs[i].Session->Output();
    if (cases[i].WhileItRuns) {
      EXPECT_NE(runs[i].Session->Output().find("\nInformation: done [OK]\n"), std::string::npos)
          << runs[i].Session->Output();
    }
    EXPECT_EQ(e2e::ReadFile(runs[i].Folder / "link.qsch"),
              "[Component:U1]\nDisplayMode=0\n"
              "\n[Parameter:U1/Value]\nText=10k\n"
              "\n[Parameter:U1/ComponentLink1URL]\nText=https://example.com/r10k.pdf\nHidden=True\n"
              "\n[Parameter:U1/ComponentLink1Description]\nText=https://example.com/r10k.pdf\nHidden=True\n");
  }
}

// Qt's platforms that show nothing: a window there would wait for an answer nobody can give. The verbs
// say so at once (minimalegl too, which would first look for an EGL display for seconds), and a script
// without a form runs; the advice names what shows a window, not the platform in the way. (flow --edit is refused the same
// way once its node is found: tests/fpga.)
TEST_F(DisplayProbe, APlatformThatShowsNothingIsRefusedForWindows) {
  std::erase_if(Verbs, [](const TVerb& v) { return v.Verb == "flow --edit"; });
  for (const std::string shown : {"offscreen", "minimal", "minimalegl"}) {
    SCOPED_TRACE(shown);
    ExpectRefused(RunAll({"QT_QPA_PLATFORM=" + shown}),
                  "Qt's " + shown + " platform (QT_QPA_PLATFORM) shows its windows to nobody, and this one waits "
                  "for an answer",
                  "unset QT_QPA_PLATFORM and " + kRemedy);
  }
}

}  // namespace
