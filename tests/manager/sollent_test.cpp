// The stage-message client as the makefile runs it: a program of its own, against a live server.

#include <gtest/gtest.h>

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
    FServer.OnClientData = [this](const char* msg, uintptr_t) { FReceived.push_back(msg); };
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
    o.CaptureOutput = true;
    o.Environment = platform::CurrentEnvironment();
    if (server) platform::SetEnvironmentValue(*o.Environment, platform::cStageServerVariable, server);
    auto p = platform::TProcess::Spawn(o);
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

}  // namespace
