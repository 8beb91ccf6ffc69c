/*
 * Runs the server against real Unix sockets in a private folder, checking what reaches its
 * handlers, what the client is told and what is left on disk. The server and the tests share one
 * thread: a request is handled only while that thread processes messages, through SendFromClient
 * or Serve. Clients find the socket through the rendezvous, so a server has to be open before a
 * client can reach it. Well-formed stage messages come from a client thread, while malformed ones
 * are written to a raw socket.
 */
#include "manager/ipc_server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "classlib/exception.h"
#include "../platform/helper/raw_socket.h"
#include "ipc_test_support.h"
#include "tests/support/gone_pid.h"

namespace fs = std::filesystem;
using manager::TIPCServer;
using platform::TIpcFrame;

namespace {

// Text is a copy of the message, so it stays good after the handler has returned.
struct TReceived {
  std::string Text;
  uintptr_t Hwnd;
};

// Servers made here write into a vector they hold by reference, so the vector has to outlive them.
// FReceived does, as a test's local servers are destroyed before the fixture's members.
class IPCServerTest : public ipctest::RuntimeFolderTest {
 protected:
  // A server as the manager sets it up, recording what reaches it.
  std::unique_ptr<TIPCServer> NewServer(std::vector<TReceived>& into) {
    auto s = std::make_unique<TIPCServer>();
    s->SetSessionName(platform::cToolchainSessionName);
    s->OnClientData = [&into](const char* msg, uintptr_t hwnd) { into.push_back({msg, hwnd}); };
    return s;
  }
  // The rendezvous holds a bare file name, so the folder is put in front. The result is empty when
  // there is no rendezvous, and it follows whichever server wrote there last.
  std::string ServerPath() {
    auto name = platform::ReadRendezvous(Folder(), platform::cToolchainMappingName);
    return name ? Folder() + "/" + *name : std::string();
  }
  std::vector<TReceived> FReceived;
};

TEST_F(IPCServerTest, OpenAndCloseRaiseTheirEventsOnce) {
  TIPCServer server;
  server.SetSessionName(platform::cToolchainSessionName);
  std::string log;
  // A wrong sender would log "open? " or "close? ", so the one comparison at the end checks the
  // count, the order and the sender of the events.
  server.OnAfterOpen = [&](classlib::TObject* sender) { log += sender == &server ? "open " : "open? "; };
  server.OnAfterClose = [&](classlib::TObject* sender) { log += sender == &server ? "close " : "close? "; };
  EXPECT_FALSE(server.Active());
  server.Close();  // not open: nothing
  server.Open();
  server.Open();  // already open: nothing
  EXPECT_TRUE(server.Active());

  // The private folder is made for it, and the rendezvous names its socket there.
  struct stat st {};
  // lstat does not follow links, so a link put in the folder's place would not pass for the folder
  // itself.
  ASSERT_EQ(::lstat(Folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Kept from before the close, so that the removal of this very socket can be checked afterwards.
  std::string path = ServerPath();
  ASSERT_FALSE(path.empty());
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));

  server.Close();
  server.Close();
  EXPECT_FALSE(server.Active());
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(log, "open close ");
}

TEST_F(IPCServerTest, StageMessagesReachTheHandler) {
  auto server = NewServer(FReceived);
  server->Open();
  // The handler runs on this thread while SendFromClient waits, so FReceived needs no lock and is
  // complete when the call returns.
  EXPECT_TRUE(SendFromClient("START,compile,main.c", platform::cToolchainSessionName, 4711));
  EXPECT_TRUE(SendFromClient("END,compile,main.c"));
  ASSERT_EQ(FReceived.size(), 2u);
  EXPECT_EQ(FReceived[0].Text, "START,compile,main.c");
  EXPECT_EQ(FReceived[0].Hwnd, 4711u);  // the sender's user value
  EXPECT_EQ(FReceived[1].Text, "END,compile,main.c");
}

TEST_F(IPCServerTest, MessagesOfAnotherSessionOrUserAreRefused) {
  uid_t us = ::geteuid();
  struct Case {
    const char* what;
    const char* session;
    platform::TPeerCredentialSource credentials;
  };
  // Each case departs from a good message in one point: the first two name the wrong session, the
  // last two keep the right one and change only what is learnt about the client's user.
  const Case cases[] = {
      {"another session", "QelOther-4E126C3D-9BDA-4FB2-807C-76BF30E9966F", {}},
      {"no session", "", {}},
      {"a client of another uid", platform::cToolchainSessionName,
       [us](int) { return std::optional<uid_t>(us + 1); }},
      {"a client whose uid cannot be told", platform::cToolchainSessionName,
       [](int) { return std::optional<uid_t>(); }},
  };
  for (const Case& c : cases) {
    FReceived.clear();
    auto server = NewServer(FReceived);
    server->SetCredentialSource(c.credentials);
    server->Open();
    EXPECT_FALSE(SendFromClient("START,compile,main.c", c.session)) << c.what;
    EXPECT_TRUE(FReceived.empty()) << c.what;
  }
}

TEST_F(IPCServerTest, OverLongAndUnterminatedMessagesAreRefused) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string session = platform::cToolchainSessionName;
  // Builds a frame's start by hand, so that the announced length need not match the data: kind,
  // session length, four zero bytes, the data length with its lowest byte first, then the session.
  // A length of 100 becomes the bytes 100, 0, 0, 0.
  auto header = [&](uint32_t dataLength) {
    std::string h = {static_cast<char>(platform::ikCopyData), static_cast<char>(session.size()), 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) h.push_back(static_cast<char>((dataLength >> (8 * i)) & 0xFF));
    return h + session;
  };
  // The last case announces 100 bytes but brings 20. As the sending side is then shut down, the
  // other 80 can never arrive and the server must not wait for them.
  const Case cases[] = {
      {"text without its ending zero",
       platform::EncodeFrame({platform::ikCopyData, session, 0, "START,compile,main.c"})},
      {"empty data", platform::EncodeFrame({platform::ikCopyData, session, 0, ""})},
      {"over-long", header(platform::cMaxIpcData + 1) + "START,compile,main.c"},
      {"cut short", header(100) + "START,compile,main.c"},
  };
  for (const Case& c : cases) {
    FReceived.clear();
    auto server = NewServer(FReceived);
    server->Open();
    int raw = rawsocket::Connect(ServerPath());
    ASSERT_GE(raw, 0);
    // With MSG_NOSIGNAL a connection already closed by the server makes send fail, where a SIGPIPE
    // would end the whole test program.
    ASSERT_EQ(::send(raw, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.bytes.size()));
    ::shutdown(raw, SHUT_WR);
    Serve();
    EXPECT_TRUE(FReceived.empty()) << c.what;
    char byte;
    // Zero means the server closed the connection and a negative result that it was broken off;
    // only an answer would give 1.
    EXPECT_LE(::recv(raw, &byte, 1, 0), 0) << c.what << ": closed without an answer";
    ::close(raw);
    // The server goes on serving well-formed messages.
    EXPECT_TRUE(SendFromClient("START,compile,main.c")) << c.what;
    EXPECT_EQ(FReceived.size(), 1u) << c.what;
  }
}

TEST_F(IPCServerTest, AConnectRequestOfTheSessionIsAnswered) {
  auto server = NewServer(FReceived);
  std::vector<uintptr_t> connected;
  server->OnConnect = [&](uintptr_t hwnd) { connected.push_back(hwnd); };
  server->Open();
  std::string name = *platform::ReadRendezvous(Folder(), platform::cToolchainMappingName);

  auto client = platform::TLocalIpcClient::Connect(ServerPath());
  ASSERT_TRUE(client);
  // One thread plays both sides, so the order matters: the request waits in the socket until Serve
  // lets the server read it, and only then is there a response to receive.
  ASSERT_TRUE(client->Send({platform::ikConnectRequest, platform::cToolchainSessionName, 0, {}}, 1000));
  Serve();
  auto response = client->Receive(1000);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->Kind, platform::ikConnectResponse);
  EXPECT_EQ(response->Data, name);  // the server's "window"
  EXPECT_EQ(response->Value, 0u);
  ASSERT_EQ(connected.size(), 1u);
  EXPECT_NE(connected[0], 0u);

  auto other = platform::TLocalIpcClient::Connect(ServerPath());
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->Send({platform::ikConnectRequest, "QelSomethingElse", 0, {}}, 1000));
  Serve();
  EXPECT_FALSE(other->Receive(200));  // gets nothing
  EXPECT_EQ(connected.size(), 1u);
}

TEST_F(IPCServerTest, TheServerOpenedLastReceives) {
  std::vector<TReceived> first, second;
  auto a = NewServer(first);
  auto b = NewServer(second);
  // Both servers stay open, but the rendezvous names only one socket. Opening b replaces a's
  // entry, so clients no longer find a.
  a->Open();
  b->Open();
  EXPECT_TRUE(SendFromClient("START,compile,main.c"));
  EXPECT_TRUE(first.empty());
  ASSERT_EQ(second.size(), 1u);

  // Opened again, the first one takes the rendezvous back.
  a->Close();
  a->Open();
  EXPECT_TRUE(SendFromClient("END,compile,main.c"));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].Text, "END,compile,main.c");
  EXPECT_EQ(second.size(), 1u);
}

TEST_F(IPCServerTest, AServerDestroyedOpenTellsItsClientsItGoes) {
  for (bool closeFirst : {false, true}) {
    auto server = NewServer(FReceived);
    server->Open();
    std::string name = *platform::ReadRendezvous(Folder(), platform::cToolchainMappingName);
    auto client = platform::TLocalIpcClient::Connect(ServerPath());
    ASSERT_TRUE(client);
    client->Send({platform::ikConnectRequest, platform::cToolchainSessionName, 0, {}}, 1000);
    Serve();
    // Takes the connect response off the socket, so that the next Receive can only see what the
    // server sends on its way out.
    ASSERT_EQ(client->Receive(1000)->Kind, platform::ikConnectResponse);
    if (closeFirst) server->Close();
    server.reset();
    // No messages are served in between, so the farewell has to be sent by the destructor itself.
    auto last = client->Receive(1000);
    if (closeFirst) {
      EXPECT_FALSE(last);  // the manager's way: closed first, so nothing is sent
    } else {
      ASSERT_TRUE(last);
      EXPECT_EQ(last->Kind, platform::ikDisconnect);
      EXPECT_EQ(last->Data, name);
    }
  }
}

TEST_F(IPCServerTest, AFailingHandlerEndsOnlyItsOwnMessage) {
  auto server = NewServer(FReceived);
  server->OnClientData = [&](const char* msg, uintptr_t hwnd) {
    FReceived.push_back({msg, hwnd});
    // The message is noted before the throw, so the size is 1 only for the first one; the second
    // gets through and shows that the server still works.
    if (FReceived.size() == 1) throw classlib::Exception("listener failed");
  };
  server->Open();
  EXPECT_TRUE(SendFromClient("START,compile,main.c"));  // the client is released all the same
  EXPECT_TRUE(SendFromClient("END,compile,main.c"));
  EXPECT_EQ(FReceived.size(), 2u);
}

// After the handler returns, the server must not touch its own members, since they may be gone.
TEST_F(IPCServerTest, AHandlerMayFreeTheServer) {
  auto server = NewServer(FReceived);
  server->OnClientData = [&](const char* msg, uintptr_t hwnd) {
    FReceived.push_back({msg, hwnd});
    // Comes last in the handler, because destroying the server may also destroy this function
    // object and the references it captured.
    server.reset();
  };
  server->Open();
  EXPECT_FALSE(SendFromClient("START,compile,main.c"));  // handled, but nobody is left to answer
  EXPECT_FALSE(server);
  EXPECT_EQ(FReceived.size(), 1u);
  // A source left registered would now be called on a destroyed server.
  Serve(5);  // its message source is gone with it
}

TEST_F(IPCServerTest, OpenFailsWhenThePrivateFolderIsNotPrivate) {
  // Made ahead of the server, so that Open meets an existing folder. The mode is then set
  // outright, since the one given at creation depends on the umask.
  fs::create_directory(Folder());
  ::chmod(Folder().c_str(), 0755);
  TIPCServer server;
  bool opened = false;
  server.OnAfterOpen = [&](classlib::TObject*) { opened = true; };
  try {
    server.Open();
    FAIL() << "opened";
  } catch (const classlib::Exception& e) {
    // the failure as the host knows it, and why, so that the user can mend the folder
    EXPECT_EQ(e.Message(), "Cannot Allocate Window Handle. Cannot use the folder \"" + Folder() +
                               "\": it is open to other users");
  }
  EXPECT_FALSE(server.Active());
  EXPECT_FALSE(opened);
}

// A server killed with -9 leaves its socket; the next server to open clears it away, and only it.
TEST_F(IPCServerTest, OpenRemovesTheSocketsOfDeadServers) {
  const pid_t dead = testpid::GonePid();
  auto live = NewServer(FReceived);
  live->Open();  // makes the folder; a server of a live process
  std::string left = Folder() + "/server-" + std::to_string(dead) + "-1";
  // bind creates the socket's file and close does not remove it, which leaves the same trace as a
  // killed server. The process number in the name marks its owner as dead.
  int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", left.c_str());
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(s);

  auto next = NewServer(FReceived);
  next->Open();
  EXPECT_FALSE(fs::exists(fs::symlink_status(left)));
  // Both remaining servers belong to this running process, so their sockets have to survive the
  // clearing.
  EXPECT_TRUE(fs::is_socket(Folder() + "/" + live->SocketName()));
  EXPECT_TRUE(fs::is_socket(Folder() + "/" + next->SocketName()));
}

}  // namespace
