/*
 * Exercises the local socket transport from the bytes of one frame up to a whole message sent by
 * server name. Frames are encoded and cut apart in memory first, then the private folder and the
 * rendezvous files in it are checked, and last listeners and clients talk over real sockets. Both
 * ends run in the test's own thread: a client connects and sends, the kernel holds the bytes, and
 * a later Poll hands the frames to the handler. The fixtures give each test a fresh temporary
 * folder, so sockets and rendezvous files of one test never meet those of another.
 */
#include "platform/local_ipc.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "classlib/exception.h"
#include "helper/raw_socket.h"
#include "helper/child_probe.h"
#include "tests/support/gone_pid.h"
#include "tests/support/wait_until.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Builds binary text from numbers. Zero bytes are kept, where a string made from a plain literal
// would end at the first one.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// Sets an environment variable for one test and puts the old value back.
class TEnvVar {
 public:
  // A null value removes the variable. The old value is copied before the change, because the
  // pointer from getenv may not outlive a setenv.
  TEnvVar(const char* name, const char* value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~TEnvVar() {
    if (FOld)
      ::setenv(FName.c_str(), FOld->c_str(), 1);
    else
      ::unsetenv(FName.c_str());
  }

 private:
  std::string FName;
  // Empty when the variable was not set at all, which differs from set to an empty text: the
  // destructor then removes it.
  std::optional<std::string> FOld;
};

// ---- Frames ---------------------------------------------------------------------------------------------

TEST(IpcFrameTest, WireLayout) {
  // The explicit length 2 keeps the zero byte as data, so the data length on the wire is 2. The
  // value 0x01020304 goes out lowest byte first, as 4, 3, 2, 1.
  TIpcFrame f{3, "ab", 0x01020304, std::string("x\0", 2)};
  // kind, channel length, value (little-endian), data length (little-endian), channel, data
  EXPECT_EQ(EncodeFrame(f), Bytes({3, 2, 4, 3, 2, 1, 2, 0, 0, 0, 'a', 'b', 'x', 0}));
  // With no channel and no data only the header is left: 1 + 1 + 4 + 4 = 10 bytes.
  EXPECT_EQ(EncodeFrame({1, "", 0, ""}), Bytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // The channel length has a single byte on the wire, so 255 is the most it can tell; 256 would be
  // written as 0.
  EXPECT_THROW(EncodeFrame({3, std::string(256, 'c'), 0, ""}), classlib::EInvalidOperation);
  EXPECT_THROW(EncodeFrame({3, "", 0, std::string(cMaxIpcData + 1, 'd')}), classlib::EInvalidOperation);
}

TEST(IpcFrameTest, FramesAreCutAtTheirLengths) {
  std::string first = Bytes({3, 1, 7, 0, 0, 0, 3, 0, 0, 0, 's', 'a', 'b', 'c'});
  std::string second = Bytes({4, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'z'});
  std::string stream = first + second;

  TIpcFrameReader r;
  // Byte by byte: nothing comes out before a frame is whole.
  for (size_t i = 0; i < first.size() - 1; ++i) {
    // The first frame has 14 bytes (10 of header, 1 of channel, 3 of data); the loop feeds 13 of
    // them, so it stops inside the data.
    r.Feed(&stream[i], 1);
    EXPECT_FALSE(r.Next()) << "after byte " << i;
    EXPECT_TRUE(r.Partial());
  }
  r.Feed(&stream[first.size() - 1], 1);
  auto f = r.Next();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Kind, 3);
  EXPECT_EQ(f->Channel, "s");
  EXPECT_EQ(f->Value, 7u);
  EXPECT_EQ(f->Data, "abc");  // the next frame's bytes are not part of it
  EXPECT_FALSE(r.Partial());

  r.Feed(second.data(), second.size());
  f = r.Next();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Kind, 4);
  EXPECT_EQ(f->Data, "z");
  EXPECT_FALSE(r.Next());
}

TEST(IpcFrameTest, AFrameAnnouncingTooMuchDataRefusesTheStream) {
  struct Case {
    uint32_t length;
    bool refused;
  };
  // The limit itself is still accepted. 0xFFFFFFFF would be -1 in a signed comparison and pass
  // below the limit.
  for (Case c : {Case{cMaxIpcData, false}, Case{cMaxIpcData + 1, true}, Case{0xFFFFFFFFu, true}}) {
    TIpcFrameReader r;
    std::string header = Bytes({3, 0, 0, 0, 0, 0});
    for (int i = 0; i < 4; ++i) header.push_back(static_cast<char>((c.length >> (8 * i)) & 0xFF));
    // Only the header is fed: an excessive length must be refused before any of its data arrives,
    // or a peer could make the reader wait for and store it.
    r.Feed(header.data(), header.size());
    EXPECT_FALSE(r.Next());
    EXPECT_EQ(r.Refused(), c.refused) << c.length;
    EXPECT_EQ(r.Partial(), !c.refused) << c.length;
    // Later bytes bring no frame in either case: a refused stream stays refused, and four bytes
    // are far too few for the accepted length.
    r.Feed("more", 4);
    EXPECT_FALSE(r.Next());
  }
}

// ---- Private folder ---------------------------------------------------------------------------------------

class IpcFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    FTemp = childprobe::MakeTempFolder();
    ASSERT_FALSE(FTemp.empty());
  }
  void TearDown() override { fs::remove_all(FTemp); }
  std::string FTemp;
};

TEST_F(IpcFolderTest, FolderPathFollowsTheRuntimeFolder) {
  std::string uid = std::to_string(::geteuid());
  {
    TEnvVar runtime("XDG_RUNTIME_DIR", "/run/user/77");
    // A runtime folder belongs to one user, so the name needs no uid; the shared temporary folders
    // below get it as a suffix to keep users apart.
    EXPECT_EQ(LocalIpcFolderPath(), "/run/user/77/quillmark");
  }
  {
    TEnvVar runtime("XDG_RUNTIME_DIR", "relative/dir");  // not absolute: not taken
    TEnvVar tmp("TMPDIR", "/var/tmp");
    EXPECT_EQ(LocalIpcFolderPath(), "/var/tmp/quillmark-" + uid);
  }
  {
    TEnvVar runtime("XDG_RUNTIME_DIR", nullptr);
    TEnvVar tmp("TMPDIR", nullptr);
    EXPECT_EQ(LocalIpcFolderPath(), "/tmp/quillmark-" + uid);
  }
}

TEST_F(IpcFolderTest, AMissingFolderIsMadePrivate) {
  std::string folder = FTemp + "/quillmark";
  // Without leave to create, a missing folder is an ordinary "no" and not an exception, unlike a
  // folder that exists but is not private.
  EXPECT_FALSE(CheckPrivateFolder(folder, false));
  EXPECT_FALSE(fs::exists(folder));

  mode_t old = ::umask(0);  // a lax umask must not leak into the folder's mode
  bool made = CheckPrivateFolder(folder, true);
  ::umask(old);
  EXPECT_TRUE(made);
  struct stat st {};
  // lstat looks at the entry itself, so a symbolic link to a folder would not pass.
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(CheckPrivateFolder(folder, false));
}

TEST_F(IpcFolderTest, FoldersThatAreNotPrivateAreRefused) {
  struct Case {
    const char* what;
    std::function<std::string(const std::string&)> make;
    const char* reason;
  };
  // Returns a maker for the given mode. The mode is set by a separate chmod because the umask
  // would take bits away from one given at creation.
  auto folderWithMode = [](mode_t mode) {
    return [mode](const std::string& p) {
      fs::create_directory(p);
      ::chmod(p.c_str(), mode);
      return p;
    };
  };
  std::vector<Case> cases = {
      {"open to the group", folderWithMode(0750), "it is open to other users"},
      {"open to all", folderWithMode(0777), "it is open to other users"},
      {"writable by others only", folderWithMode(0702), "it is open to other users"},
      {"a symbolic link to a private folder",
       [](const std::string& p) {
         fs::create_directory(p + "-target");
         ::chmod((p + "-target").c_str(), 0700);
         fs::create_directory_symlink(p + "-target", p);
         return p;
       },
       "it is not a folder"},
      {"a plain file",
       [](const std::string& p) {
         std::ofstream(p) << "x";
         return p;
       },
       "it is not a folder"},
      {"another user's",
       [](const std::string& p) -> std::string {
         // The root folder serves as the foreign one for an ordinary user. Only root can give a
         // folder away, so the chown below is left to that case.
         if (::geteuid() != 0) return "/";  // root's, and we are not root
         fs::create_directory(p);
         ::chmod(p.c_str(), 0700);
         if (::chown(p.c_str(), 65534, 65534) != 0) return "/";
         return p;
       },
       "it belongs to another user"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string folder = c.make(FTemp + "/f" + std::to_string(n++));
    // Leave to create makes no difference here: an existing entry that is not private is refused,
    // not repaired or replaced.
    for (bool create : {false, true}) {
      try {
        CheckPrivateFolder(folder, create);
        ADD_FAILURE() << c.what << ": accepted";
      } catch (const classlib::EOSError& e) {
        EXPECT_EQ(e.Message(), "Cannot use the folder \"" + folder + "\": " + c.reason) << c.what;
      }
    }
  }
}

// ---- Rendezvous -------------------------------------------------------------------------------------------

TEST_F(IpcFolderTest, RendezvousHoldsAPlainNameOfTheFolder) {
  WriteRendezvous(FTemp, "Mapping", "server-12-1");
  EXPECT_EQ(ReadRendezvous(FTemp, "Mapping"), "server-12-1");
  WriteRendezvous(FTemp, "Mapping", "server-12-2");  // the server opened last owns it
  EXPECT_EQ(ReadRendezvous(FTemp, "Mapping"), "server-12-2");
  EXPECT_EQ(ReadRendezvous(FTemp, "Other"), std::nullopt);

  // The content is taken as the name of a socket inside the folder, so anything that could lead
  // out of it is refused. The last entry shows that a trailing newline is not trimmed away.
  for (const char* bad : {"", "../elsewhere", "/run/x", "a/b", "..", "name with blank", "name\n"}) {
    std::ofstream(FTemp + "/Bad", std::ios::trunc) << bad;
    EXPECT_EQ(ReadRendezvous(FTemp, "Bad"), std::nullopt) << "[" << bad << "]";
  }
  // Its characters are all allowed; the length alone is the reason to refuse it. A socket path on
  // Linux has room for 108 bytes.
  std::ofstream(FTemp + "/Long", std::ios::trunc) << std::string(200, 'a');
  EXPECT_EQ(ReadRendezvous(FTemp, "Long"), std::nullopt);

  // A link is not followed, even to a good rendezvous.
  fs::create_symlink(FTemp + "/Mapping", FTemp + "/Link");
  // The target still holds "server-12-2", so the empty result comes from the link and not from the
  // content.
  EXPECT_EQ(ReadRendezvous(FTemp, "Link"), std::nullopt);
}

// ---- Listener and client ----------------------------------------------------------------------------------

class LocalIpcTest : public IpcFolderTest {
 protected:
  void SetUp() override {
    IpcFolderTest::SetUp();
    FFolder = FTemp + "/q";
    ASSERT_TRUE(CheckPrivateFolder(FFolder, true));
  }
  // Polls until `done` holds (the caller's check then says whether it did), and once more after that.
  void PollUntil(TLocalIpcListener& l, const std::function<bool()>& done) {
    testwait::WaitUntil(done, [&] { l.Poll(FHandler); });
    // The extra poll brings in a frame too many, if there is one, so that the callers' exact
    // counts of FSeen mean something.
    l.Poll(FHandler);
  }
  std::string FFolder;
  // Grows over all polls of a test; tests that loop over cases clear it at the start of each.
  std::vector<TIpcFrame> FSeen;
  // Answers each frame with its value plus one, which lets a client tell which frame a reply
  // belongs to: 41 gives 42, and 42 gives 43.
  TLocalIpcListener::TFrameHandler FHandler = [this](TLocalIpcConnection& c, const TIpcFrame& f) {
    FSeen.push_back(f);
    c.Send({9, "", f.Value + 1, "reply"});
  };
};

TEST_F(LocalIpcTest, FramesGoBothWays) {
  TLocalIpcListener l(FFolder, "srv");
  struct stat st {};
  ASSERT_EQ(::lstat(l.Path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));

  // This succeeds before the first Poll: the kernel queues the connection and the bytes sent on it
  // until the listener looks.
  auto client = TLocalIpcClient::Connect(l.Path());
  ASSERT_TRUE(client);
  ASSERT_TRUE(client->Send({3, "chan", 41, "one"}, 1000));
  ASSERT_TRUE(client->Send({3, "chan", 42, "two"}, 1000));
  PollUntil(l, [&] { return FSeen.size() == 2; });
  ASSERT_EQ(FSeen.size(), 2u);
  EXPECT_EQ(FSeen[0].Channel, "chan");
  EXPECT_EQ(FSeen[0].Data, "one");
  EXPECT_EQ(FSeen[1].Value, 42u);
  EXPECT_EQ(FSeen[1].Data, "two");

  auto reply = client->Receive(1000);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->Kind, 9);
  EXPECT_EQ(reply->Value, 42u);
  EXPECT_EQ(reply->Data, "reply");
  EXPECT_EQ(client->Receive(1000)->Value, 43u);

  client.reset();
  // The listener learns of the closed client only while polling, so its count falls some time
  // after the reset.
  PollUntil(l, [&] { return l.ConnectionCount() == 0; });
  EXPECT_EQ(l.ConnectionCount(), 0u);
}

TEST_F(LocalIpcTest, PeersOfAnotherUidAreRefused) {
  struct Case {
    const char* what;
    // Stands in for asking the kernel who is at the other end of a socket; an empty result means
    // that the uid could not be found out.
    TPeerCredentialSource credentials;
  };
  uid_t us = ::geteuid();
  for (const Case& c : {Case{"another uid", [us](int) { return std::optional<uid_t>(us + 1); }},
                        Case{"unknown uid", [](int) { return std::optional<uid_t>(); }}}) {
    FSeen.clear();
    TLocalIpcListener l(FFolder, "srv", c.credentials);
    auto client = TLocalIpcClient::Connect(l.Path());
    // The client gets its connection even so, because the refusal comes only when the listener
    // polls.
    ASSERT_TRUE(client) << c.what;
    client->Send({3, "chan", 1, "hello"}, 1000);
    // Connecting and sending are done when they return: one poll sees all of it.
    l.Poll(FHandler);
    EXPECT_TRUE(FSeen.empty()) << c.what;
    EXPECT_EQ(l.ConnectionCount(), 0u) << c.what;
    EXPECT_FALSE(client->Receive(1000)) << c.what;  // closed without a word
  }
}

TEST_F(LocalIpcTest, AClientDoesNotTalkToAListenerOfAnotherUid) {
  TLocalIpcListener l(FFolder, "srv");
  uid_t us = ::geteuid();
  EXPECT_FALSE(TLocalIpcClient::Connect(l.Path(), [us](int) { return std::optional<uid_t>(us + 1); }));
  // The same socket accepts a client with the usual check, so the refusal above was due to the uid
  // alone.
  EXPECT_TRUE(TLocalIpcClient::Connect(l.Path()));
  EXPECT_FALSE(TLocalIpcClient::Connect(FFolder + "/nobody"));
}

TEST_F(LocalIpcTest, OverLongAndUnterminatedFramesAreRefused) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string good = EncodeFrame({3, "chan", 5, "good"});
  std::vector<Case> cases = {
      // announces one byte more than a frame may carry
      {"over-long", Bytes({3, 4, 0, 0, 0, 0, 0x01, 0x00, 0x01, 0x00}) + "chan" + std::string(100, 'x')},
      // the stream ends three bytes short of the announced length
      {"unterminated", Bytes({3, 4, 0, 0, 0, 0, 10, 0, 0, 0}) + "chan" + "1234567"},
      {"header cut short", Bytes({3, 4, 0, 0})},
  };
  for (const Case& c : cases) {
    FSeen.clear();
    TLocalIpcListener l(FFolder, "srv");
    // A raw socket is needed, since EncodeFrame throws on data that is too long and cannot produce
    // a frame that is cut short.
    int bad = rawsocket::Connect(l.Path());
    ASSERT_GE(bad, 0);
    // MSG_NOSIGNAL turns a write to a closed socket into an error; SIGPIPE would end the whole
    // test program.
    ASSERT_EQ(::send(bad, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.bytes.size()));
    ::shutdown(bad, SHUT_WR);
    // A well-formed frame on a later connection shows that the bad one has been dealt with.
    auto client = TLocalIpcClient::Connect(l.Path());
    ASSERT_TRUE(client);
    client->Send({3, "chan", 5, "good"}, 1000);
    // One connection may remain, the good client's; the bad one must be gone.
    PollUntil(l, [&] { return !FSeen.empty() && l.ConnectionCount() <= 1; });
    ASSERT_EQ(FSeen.size(), 1u) << c.what;
    EXPECT_EQ(FSeen[0].Data, "good") << c.what;
    char byte;
    // Zero is an orderly end. An error counts too, since closing a socket with unread bytes can
    // reach the peer as a reset.
    EXPECT_LE(::recv(bad, &byte, 1, 0), 0) << c.what << ": the server closed the connection without reply";
    ::close(bad);
  }
}

TEST_F(LocalIpcTest, AHandlerMayDestroyTheListener) {
  auto l = std::make_unique<TLocalIpcListener>(FFolder, "srv");
  // A copy, because the path is still needed after the listener is gone.
  std::string path = l->Path();
  auto a = TLocalIpcClient::Connect(path);
  auto b = TLocalIpcClient::Connect(path);
  // Both frames wait before the first poll, so a second connection has work pending when the
  // handler destroys the listener.
  a->Send({3, "", 1, "a"}, 1000);
  b->Send({3, "", 2, "b"}, 1000);
  int handled = 0;
  testwait::WaitUntil([&] { return !l; }, [&] {
    l->Poll([&](TLocalIpcConnection&, const TIpcFrame&) {
      ++handled;
      // Destroys the object whose Poll is still running: after the handler returns, Poll must not
      // touch its members or go on to the other connection.
      l.reset();
    });
  });
  EXPECT_FALSE(l);
  EXPECT_EQ(handled, 1);
  EXPECT_FALSE(fs::exists(path));  // the socket went with it
}

TEST_F(LocalIpcTest, AStaleSocketIsReplaced) {
  { TLocalIpcListener l(FFolder, "srv"); }
  // A socket file left behind by a process that died.
  int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", (FFolder + "/srv").c_str());
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(s);
  // The file exists, but nobody listens behind it, so connecting fails as if there were none.
  EXPECT_FALSE(TLocalIpcClient::Connect(FFolder + "/srv"));

  // Binding to a path that exists fails with EADDRINUSE, so the old file has to go first.
  TLocalIpcListener l(FFolder, "srv");
  auto client = TLocalIpcClient::Connect(l.Path());
  ASSERT_TRUE(client);
  client->Send({3, "", 0, "x"}, 1000);
  PollUntil(l, [&] { return !FSeen.empty(); });
  EXPECT_EQ(FSeen.size(), 1u);
}

// A socket file left behind, as a server killed with -9 leaves it.
void LeaveSocket(const std::string& path) {
  // Closing a bound Unix socket does not remove its file, which is what leaves the entry behind.
  int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << path;
  ::close(s);
}

TEST_F(LocalIpcTest, SocketsOfDeadServersAreRemovedByThePidInTheirName) {
  const pid_t dead = testpid::GonePid();
  const std::string d = std::to_string(dead), alive = std::to_string(::getpid());

  const std::string gone[] = {"server-" + d + "-1", "server-" + d + "-27"};
  // The first two belong to living processes. The others miss the form server-PID-NUMBER: another
  // prefix, no number, an empty one, trailing characters, no pid, or a part too many.
  const std::string kept[] = {"server-" + alive + "-1", "server-1-1" /* init: alive, not ours to ask */,
                              "other-" + d + "-1", "server-" + d, "server-" + d + "-", "server-" + d + "-1x",
                              "server--1", "server-" + d + "-1-2"};
  for (const auto& name : gone) LeaveSocket(FFolder + "/" + name);
  for (const auto& name : kept) LeaveSocket(FFolder + "/" + name);
  // The name fits and its process is dead, yet the entry must stay because it is not a socket.
  std::ofstream(FFolder + "/server-" + d + "-2") << "a file, not a socket";

  RemoveDeadServerSockets(FFolder);
  for (const auto& name : gone) EXPECT_FALSE(fs::exists(fs::symlink_status(FFolder + "/" + name))) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::is_socket(FFolder + "/" + name)) << name;
  EXPECT_TRUE(fs::is_regular_file(FFolder + "/server-" + d + "-2"));

  // names of the form the sweep knows
  std::string first = NewServerSocketName(), second = NewServerSocketName();
  EXPECT_EQ(first.rfind("server-" + alive + "-", 0), 0u) << first;
  EXPECT_NE(first, second);
}

TEST_F(LocalIpcTest, SendCopyDataWithoutAServerGivesUpAtOnce) {
  // Leads the lookup into the test's folder, so that a server running in the user's own session is
  // never reached.
  TEnvVar runtime("XDG_RUNTIME_DIR", FTemp.c_str());
  std::string folder = FTemp + "/quillmark";
  // no folder, no rendezvous, a rendezvous naming a socket nobody listens on
  EXPECT_FALSE(SendCopyData("Mapping", "Session", 0, "text", 5000));
  ASSERT_TRUE(CheckPrivateFolder(folder, true));
  EXPECT_FALSE(SendCopyData("Mapping", "Session", 0, "text", 5000));
  WriteRendezvous(folder, "Mapping", "gone");
  EXPECT_FALSE(SendCopyData("Mapping", "Session", 0, "text", 5000));

  ::chmod(folder.c_str(), 0755);
  // An open folder is an error and not just "no server": a rendezvous in it could have been
  // written by somebody else.
  EXPECT_THROW(SendCopyData("Mapping", "Session", 0, "text", 5000), classlib::EOSError);
}

}  // namespace
