// The stage-message client as the makefile runs it: a program of its own, against a live server; and as
// zvt does it itself for a makefile's stage lines.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ipc_test_support.h"
#include "manager/ipc_server.h"
#include "manager/stage_message.h"
#include "platform/process.h"
#include "rtl/console_app_wrapper.h"
#include "tests/support/wait_until.h"

namespace {

struct TRun {
  int ExitCode = -1;
  std::string Output;
  bool Ended = false;
};

class SollentTest : public ipctest::RuntimeFolderTest {
 protected:
  void SetUp() override {
    RuntimeFolderTest::SetUp();
    FServer.SetSessionName(platform::cToolchainSessionName);
    FServer.OnClientData = [this](const char* msg, uintptr_t value) {
      FReceived.push_back(msg);
      FValues.push_back(value);
    };
  }
  void TearDown() override {
    FServer.Close();
    RuntimeFolderTest::TearDown();
  }

  // Runs Sollent, serving messages meanwhile when serve is set (the build's polling loop); server: the
  // stage server a build names to it, if any.
  TRun Run(const std::vector<std::string>& args, bool serve = true, const char* server = nullptr) {
    platform::TSpawnOptions o;
    o.Program = QUILL_SOLLENT;
    o.Arguments = args;
    o.Environment = platform::CurrentEnvironment();
    if (server) platform::SetEnvironmentValue(*o.Environment, platform::cStageServerVariable, server);
    return Serve(o, serve);
  }
  // Runs a program, serving messages meanwhile when serve is set; pid receives its process id.
  TRun Serve(platform::TSpawnOptions o, bool serve = true, pid_t* pid = nullptr) {
    o.CaptureOutput = true;
    auto p = platform::TProcess::Spawn(o);
    if (pid) *pid = p->Pid();
    TRun r;
    char buffer[512];
    testwait::WaitUntil([&] { return p->HasEnded(); }, [&] {
      if (serve) classlib::ProcessMessages();
      while (size_t n = p->ReadOutput(buffer, sizeof buffer)) r.Output.append(buffer, n);
    });
    r.Ended = p->WaitForEnd(0);
    if (r.Ended) {
      p->Reap();
      r.ExitCode = p->ExitCode();
    }
    while (size_t n = p->ReadOutput(buffer, sizeof buffer)) r.Output.append(buffer, n);
    return r;
  }

  manager::TIPCServer FServer;
  std::vector<std::string> FReceived;
  std::vector<uintptr_t> FValues;  // the sender's value of each message
};

TEST_F(SollentTest, DeliversTheStageToTheListeningServer) {
  struct Case {
    std::vector<std::string> args;
    const char* text;
  };
  const Case cases[] = {
      {{"START", "compile", "out/main.o"}, "START,compile,out/main.o"},
      {{"END", "compile", "out/main.o"}, "END,compile,out/main.o"},
      {{"end", "link", "/p/out/app.elf"}, "end,link,/p/out/app.elf"},
      // a target with a blank arrives cut into arguments; it goes out whole, in quotes
      {{"START", "compile", "/p/My", "Project/a.o"}, "START,compile,\"/p/My Project/a.o\""},
  };
  FServer.Open();
  for (const Case& c : cases) {
    FReceived.clear();
    TRun r = Run(c.args);
    ASSERT_TRUE(r.Ended);
    EXPECT_EQ(r.ExitCode, 0) << c.text;
    EXPECT_EQ(r.Output, "") << c.text;
    ASSERT_EQ(FReceived.size(), 1u) << c.text;
    EXPECT_EQ(FReceived[0], c.text);
  }
  // What the manager makes of the quoted target.
  auto m = manager::ParseStageMessage(FReceived[0]);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->First, "compile");
  EXPECT_EQ(m->Second, "/p/My Project/a.o");
}

TEST_F(SollentTest, StagesArriveThroughTheBuildsPollingLoopBeforeTheToolEnds) {
  // A make tool's rule, run the way the build executor runs it.
  std::string sollent = std::string("'") + QUILL_SOLLENT + "'";
  std::string script = sollent + " START compile out/a.o && " + sollent + " END compile out/a.o";
  FServer.Open();
  rtl::TConsoleAppWrapper tool("/bin/sh", "-c \"" + script + "\"", "", "", {}, {}, true, true);
  EXPECT_EQ(tool.Run(30, false), 0);
  EXPECT_EQ(FReceived, (std::vector<std::string>{"START,compile,out/a.o", "END,compile,out/a.o"}));
}

TEST_F(SollentTest, AStageMessageIsAnsweredAtOnceNotAtTheLoopsPeriod) {
  // Each line of the tool reaches the handler before its next stage message is sent, and each message is
  // handled before the tool goes on: the order shows that neither waited for the 10 s period (Sollent
  // would give up after its own bound and the messages would arrive after the tool ended, or never).
  std::vector<std::string> events;
  FServer.OnClientData = [&](const char* msg, uintptr_t) { events.push_back(std::string("message ") + msg); };
  std::string sollent = std::string("'") + QUILL_SOLLENT + "'";
  std::string script = "echo before; " + sollent + " START cc main.c; echo between; " + sollent +
                       " END cc main.c; echo after";
  FServer.Open();
  rtl::TConsoleAppWrapper tool(
      "/bin/sh", "-c \"" + script + "\"", "", "",
      [&](const std::string& l) { events.push_back("line " + l); }, {}, true, true);
  tool.SetPollPeriod(10000);
  EXPECT_EQ(tool.Run(rtl::TConsoleAppWrapper::cNoTimeout, false), 0);
  EXPECT_EQ(events, (std::vector<std::string>{"line before", "message START,cc,main.c", "line between",
                                              "message END,cc,main.c", "line after", "line "}));
}

TEST_F(SollentTest, ExitsCleanlyWhenNobodyListens) {
  // no folder yet; then a rendezvous left by a server that is gone
  TRun r = Run({"START", "compile", "out/main.o"});
  ASSERT_TRUE(r.Ended);
  EXPECT_EQ(r.ExitCode, 0);
  FServer.Open();
  FServer.Close();
  r = Run({"END", "compile", "out/main.o"});
  ASSERT_TRUE(r.Ended);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Output, "");
  EXPECT_TRUE(FReceived.empty());
}

TEST_F(SollentTest, DoesNotWaitForeverOnAServerThatIsNotServed) {
  FServer.Open();
  TRun r = Run({"START", "compile", "out/main.o"}, false);
  ASSERT_TRUE(r.Ended);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_TRUE(FReceived.empty());
}

TEST_F(SollentTest, ReportsANonPrivateFolderAndStillExitsCleanly) {
  std::filesystem::create_directory(Folder());
  ::chmod(Folder().c_str(), 0777);
  TRun r = Run({"START", "compile", "out/main.o"});
  ASSERT_TRUE(r.Ended);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Output, "Sollent: Cannot use the folder \"" + Folder() + "\": it is open to other users\n");
}

TEST_F(SollentTest, UsageErrors) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"START"}, {"START", "compile"}, {"BEGIN", "compile", "out/main.o"}}) {
    TRun r = Run(args);
    ASSERT_TRUE(r.Ended);
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Output, "usage: Sollent START|END TOOL TARGET...\n");
  }
}

// Two managers at once (two builds): each build's client reaches the server its manager named, whichever
// opened last; without a name the rendezvous decides, and a named server that is gone gets nothing.
TEST_F(SollentTest, TheServerNamedByTheBuildGetsTheStageWhoeverOpenedLast) {
  manager::TIPCServer other;
  std::vector<std::string> otherReceived;
  other.SetSessionName(platform::cToolchainSessionName);
  other.OnClientData = [&](const char* msg, uintptr_t) { otherReceived.push_back(msg); };
  FServer.Open();
  other.Open();  // the rendezvous names this one now
  ASSERT_NE(FServer.SocketName(), other.SocketName());

  TRun named = Run({"START", "compile", "a.o"}, true, FServer.SocketName().c_str());
  EXPECT_EQ(named.ExitCode, 0);
  EXPECT_EQ(FReceived, std::vector<std::string>{"START,compile,a.o"});
  EXPECT_TRUE(otherReceived.empty());

  TRun unnamed = Run({"END", "compile", "a.o"});
  EXPECT_EQ(unnamed.ExitCode, 0);
  EXPECT_EQ(otherReceived, std::vector<std::string>{"END,compile,a.o"});

  std::string gone = FServer.SocketName();
  FServer.Close();
  FReceived.clear();
  otherReceived.clear();
  for (const char* server : {gone.c_str(), "../elsewhere"}) {
    TRun r = Run({"START", "link", "app.elf"}, true, server);
    EXPECT_EQ(r.ExitCode, 0) << server;
    EXPECT_EQ(r.Output, "") << server;
  }
  EXPECT_TRUE(FReceived.empty());
  EXPECT_TRUE(otherReceived.empty());
  other.Close();
}

// zvt starts no process for a stage line that runs the product's client (the Sollent beside zvt): it sends
// the same text itself, as its own sender, in the order of the target's commands, and the build goes on as
// with the client, whether anyone listens or not. A client of that name found elsewhere first is started.
TEST_F(SollentTest, ZvtSendsAMakefilesStageMessagesItself) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(Folder()).parent_path() / "zvt-stages";
  fs::create_directories(dir / "other");
  std::ofstream(dir / "stages.mak") << "app : main.c\n"
                                       "    @Sollent START CC \"$@\"\n"
                                       "    sh -c \"cat main.c > $@\"\n"
                                       "    @Sollent END CC \"$@\"\n";
  std::ofstream(dir / "main.c") << "int main;\n";
  // Another client of that name, found first along PATH where one is set up: it only says it ran.
  std::ofstream(dir / "other/Sollent") << "#!/bin/sh\necho \"$*\" >> started\n";
  fs::permissions(dir / "other/Sollent", fs::perms::owner_all);
  // The product's bin folder holds both.
  const std::string bin = (dir / "bin").string();
  fs::create_directories(bin);
  fs::copy_file(QUILL_ZVT, bin + "/zvt");
  fs::copy_file(QUILL_SOLLENT, bin + "/Sollent");
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";

  struct Case {
    const char* name;
    bool listening;
    bool otherFirst;
    std::vector<std::string> received;
    const char* started;  // what the other client was started for
  };
  const Case cases[] = {
      {"listening", true, false, {"START,CC,app", "END,CC,app"}, ""},
      {"nobody listening", false, false, {}, ""},
      {"another client first on PATH", true, true, {}, "START CC app\nEND CC app\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / "app");
    fs::remove(dir / ".zvt_log");
    fs::remove(dir / "started");
    FReceived.clear();
    FValues.clear();
    if (c.listening) FServer.Open();
    platform::TSpawnOptions o;
    o.Program = bin + "/zvt";
    o.Arguments = {"-f", "stages.mak"};
    o.WorkingDirectory = dir.string();
    o.Environment = platform::CurrentEnvironment();
    platform::SetEnvironmentValue(*o.Environment, "PATH", (c.otherFirst ? (dir / "other").string() + ":" : "") + bin + ":" + path);
    pid_t zvt = 0;
    TRun r = Serve(o, true, &zvt);
    FServer.Close();
    ASSERT_TRUE(r.Ended);
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    EXPECT_EQ(r.Output, "sh -c \"cat main.c > app\"\n");
    EXPECT_EQ(FReceived, c.received);
    for (uintptr_t value : FValues) EXPECT_EQ(value, static_cast<uintptr_t>(zvt));
    std::ifstream started(dir / "started");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(started), {}), c.started);
    std::ifstream app(dir / "app");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(app), {}), "int main;\n");
  }
  fs::remove_all(dir);
}

}  // namespace
