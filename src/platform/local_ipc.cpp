/*
 * Passes framed messages between processes of one user over Unix stream sockets in a folder closed
 * to others. A server listens on a socket file and, on each Poll, accepts peers and hands their
 * complete frames to a handler. A client connects by path, and both ends cut the byte stream back
 * into frames with the same reader. A rendezvous file gives the name of the socket to connect to,
 * and SendCopyData goes the whole way: folder check, rendezvous, connection, request, data, then
 * the wait for the answer. Both ends drop a peer whose user id is not their own.
 */
#include "platform/local_ipc.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "classlib/exception.h"
#include "classlib/sysutils.h"
#include "platform/atomic_file.h"

namespace platform {

namespace {

[[noreturn]] void FolderError(const std::string& folder, const std::string& why, int error) {
  throw classlib::EOSError("Cannot use the folder \"" + folder + "\": " + why, error);
}

// Refuses a path that would leave no room for the closing zero byte: sun_path holds 108 bytes on
// Linux, so 107 is the longest path. The memset supplies that zero.
bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

// Lowest byte first, whatever the machine's own order: 300 (0x12C) goes out as 2C 01 00 00.
void PutUInt32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t GetUInt32(const char* p) {
  uint32_t v = 0;
  // The cast keeps a byte of 0x80 or more from being sign-extended and setting the higher bits.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

// A socket or rendezvous name: a plain file name of the folder, nothing that could lead out of it.
bool PlainName(std::string_view name) {
  // Without a slash and with "." and ".." refused, folder + "/" + name stays directly inside the
  // folder. This also covers names read from a rendezvous file.
  if (name.empty() || name.size() > 100 || name == "." || name == "..") return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
          c == '_'))
      return false;
  return true;
}

bool PeerIsUs(const TPeerCredentialSource& credentials, int socket) {
  // An empty source means the kernel's answer is asked for. A peer whose user cannot be found out
  // counts as a stranger.
  std::optional<uid_t> uid = credentials ? credentials(socket) : SocketPeerUid(socket);
  return uid && *uid == ::geteuid();
}

// Parts of a millisecond are cut off and a passed deadline gives 0, never a negative number, which
// poll would take as "wait without end".
int RemainingMs(std::chrono::steady_clock::time_point end) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

std::atomic<uintptr_t> gNextConnectionId{1};

}  // namespace

// ---- Private folder -------------------------------------------------------------------------------------

std::string LocalIpcFolderPath() {
  // A relative path in either variable is ignored. With neither set, user 1000 gets
  // "/tmp/quillmark-1000"; the id keeps users apart in a shared folder. Server and client meet
  // only if both arrive at the same path.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return std::string(runtime) + "/quillmark";
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
  return base + "/quillmark-" + classlib::UIntToStr(::geteuid());
}

bool CheckPrivateFolder(const std::string& folder, bool create) {
  // lstat rather than stat: a symbolic link in the folder's place is seen as a link and refused
  // below, even if it leads to a proper folder.
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) {
    if (errno != ENOENT) FolderError(folder, std::strerror(errno), errno);
    if (!create) return false;
    if (::mkdir(folder.c_str(), 0700) != 0) {
      // EEXIST means another process made it since the first look. That is no failure, but the
      // folder then has to pass the same checks as one found at the start.
      if (errno != EEXIST) FolderError(folder, std::strerror(errno), errno);
    } else {
      ::chmod(folder.c_str(), 0700);  // whatever the umask made of it
    }
    if (::lstat(folder.c_str(), &st) != 0) FolderError(folder, std::strerror(errno), errno);
  }
  if (!S_ISDIR(st.st_mode)) FolderError(folder, "it is not a folder", ENOTDIR);
  if (st.st_uid != ::geteuid()) FolderError(folder, "it belongs to another user", EPERM);
  // Any right for group or others is too much: 0750 & 077 leaves 050, so it is refused, while 0700
  // leaves 0.
  if (st.st_mode & 077) FolderError(folder, "it is open to other users", EPERM);
  return true;
}

// ---- Frames ---------------------------------------------------------------------------------------------

std::string EncodeFrame(const TIpcFrame& frame) {
  // The channel's length must fit in one byte and the data must stay within what the reader
  // accepts. Layout: kind (1 byte), channel length (1), value (4), data length (4), channel, data.
  // Channel "ab" with data "xyz" makes 10 + 2 + 3 = 15 bytes.
  if (frame.Channel.size() > 255 || frame.Data.size() > cMaxIpcData)
    throw classlib::EInvalidOperation("IPC frame too long");
  std::string out;
  out.reserve(cIpcHeaderSize + frame.Channel.size() + frame.Data.size());
  out.push_back(static_cast<char>(frame.Kind));
  out.push_back(static_cast<char>(frame.Channel.size()));
  PutUInt32(out, frame.Value);
  PutUInt32(out, static_cast<uint32_t>(frame.Data.size()));
  out += frame.Channel;
  out += frame.Data;
  return out;
}

void TIpcFrameReader::Feed(const char* bytes, size_t count) {
  if (!FRefused) FBuffer.append(bytes, count);
}

std::optional<TIpcFrame> TIpcFrameReader::Next() {
  if (FRefused || FBuffer.size() < cIpcHeaderSize) return std::nullopt;
  size_t channelLength = static_cast<unsigned char>(FBuffer[1]);
  uint32_t dataLength = GetUInt32(FBuffer.data() + 6);
  // Checked before waiting for the rest, so that an announced length cannot make the buffer grow
  // without limit. Refusal is final: the next frame's start is unknown, and Feed ignores whatever
  // follows.
  if (dataLength > cMaxIpcData) {
    FRefused = true;
    FBuffer.clear();
    return std::nullopt;
  }
  size_t total = cIpcHeaderSize + channelLength + dataLength;
  // The header stays in the buffer and is read again at the next call, so a frame may arrive in
  // pieces of any size.
  if (FBuffer.size() < total) return std::nullopt;
  TIpcFrame frame;
  frame.Kind = static_cast<uint8_t>(FBuffer[0]);
  frame.Value = GetUInt32(FBuffer.data() + 2);
  frame.Channel.assign(FBuffer, cIpcHeaderSize, channelLength);
  frame.Data.assign(FBuffer, cIpcHeaderSize + channelLength, dataLength);
  FBuffer.erase(0, total);
  return frame;
}

// ---- Peer credentials -----------------------------------------------------------------------------------

std::optional<uid_t> SocketPeerUid(int socket) {
  // The kernel recorded these credentials when the connection was set up; the peer does not send
  // them itself.
  ucred cred {};
  socklen_t length = sizeof cred;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
    return std::nullopt;
  return cred.uid;
}

// ---- Server side ----------------------------------------------------------------------------------------

TLocalIpcConnection::TLocalIpcConnection(int socket, uintptr_t id) : FSocket(socket), FId(id) {}

TLocalIpcConnection::~TLocalIpcConnection() { Close(); }

bool TLocalIpcConnection::Send(const TIpcFrame& frame) {
  if (FSocket < 0) return false;
  std::string bytes = EncodeFrame(frame);
  // One attempt without waiting, so a slow peer cannot hold up the server. A full socket buffer or
  // a partial send therefore costs the peer its connection. MSG_NOSIGNAL turns a vanished peer
  // into an error instead of SIGPIPE.
  ssize_t n;
  do n = ::send(FSocket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(bytes.size())) return true;
  Close();  // a half-sent frame would garble the stream
  return false;
}

void TLocalIpcConnection::Close() {
  // Setting the descriptor to -1 lets Close run again, as it does from the destructor, without
  // closing a number that has since been reused.
  if (FSocket >= 0) ::close(FSocket);
  FSocket = -1;
}

TLocalIpcListener::TLocalIpcListener(const std::string& folder, const std::string& name,
                                     TPeerCredentialSource credentials)
    : FName(name), FPath(folder + "/" + name), FCredentials(std::move(credentials)),
      FAlive(std::make_shared<bool>(true)) {
  sockaddr_un address;
  if (!PlainName(name) || !FillAddress(FPath, address))
    throw classlib::EOSError("Cannot listen on \"" + FPath + "\": the name is too long", ENAMETOOLONG);
  struct stat st {};
  // A socket file left by an earlier listener would make bind fail. Files of another kind are not
  // removed here.
  if (::lstat(FPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(FPath.c_str());
  FSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  // The mode is set before listen, since nobody can connect until then.
  if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(FPath.c_str(), 0600) != 0 || ::listen(FSocket, SOMAXCONN) != 0) {
    // Kept at once, because close and unlink may change errno.
    int error = errno;
    if (FSocket >= 0) {
      ::close(FSocket);
      ::unlink(FPath.c_str());
    }
    throw classlib::EOSError("Cannot listen on \"" + FPath + "\". " + std::strerror(error), error);
  }
}

// The flag is cleared first: a Poll further up the stack, whose handler destroyed this listener,
// reads it through its own shared copy.
TLocalIpcListener::~TLocalIpcListener() {
  *FAlive = false;
  FConnections.clear();
  ::close(FSocket);
  ::unlink(FPath.c_str());
}

void TLocalIpcListener::Accept() {
  // Takes everyone waiting. The listening socket does not block, so an empty queue ends the loop
  // through the error branch.
  for (;;) {
    int s = ::accept4(FSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (s < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // nothing more waiting (or a transient failure: the peer stays in the backlog)
    }
    if (!PeerIsUs(FCredentials, s)) {
      ::close(s);  // another user's process never gets a word in
      continue;
    }
    FConnections.push_back(std::make_unique<TLocalIpcConnection>(s, gNextConnectionId++));
  }
}

void TLocalIpcListener::Poll(const TFrameHandler& handler) {
  if (FPolling) return;  // a handler that polls again would pull the connections from under us
  // A copy of its own, so the flag can still be read after a handler has destroyed the listener.
  std::shared_ptr<bool> alive = FAlive;
  FPolling = true;
  struct TReset {
    std::shared_ptr<bool> Alive;
    bool& Flag;
    ~TReset() {
      // Flag refers to a member of the listener, so it may be touched only while that lives. As a
      // destructor, this also runs when a handler throws.
      if (*Alive) Flag = false;
    }
  } reset{alive, FPolling};
  Accept();
  char buffer[4096];
  for (size_t i = 0; i < FConnections.size(); ++i) {
    TLocalIpcConnection& c = *FConnections[i];
    while (!c.Closed()) {
      ssize_t n = ::recv(c.FSocket, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n <= 0) {
        c.Close();  // the peer is done; bytes of an unfinished frame go with it
        break;
      }
      c.FReader.Feed(buffer, static_cast<size_t>(n));
      // One recv may bring several frames. If the handler closes the connection, for instance
      // through a failed Send, the frames still buffered are not delivered.
      while (!c.Closed()) {
        std::optional<TIpcFrame> frame = c.FReader.Next();
        if (!frame) break;
        handler(c, *frame);
        // The listener is gone, and with it c and FConnections: nothing of either may be used from
        // here on.
        if (!*alive) return;
      }
      if (c.FReader.Refused()) c.Close();
    }
  }
  // Closed connections are dropped only now, so that indexes and references stay valid during the
  // loop. One closed outside Poll stays in the list until the next Poll.
  std::erase_if(FConnections, [](const auto& c) { return c->Closed(); });
}

void TLocalIpcListener::SendToAll(const TIpcFrame& frame) {
  for (auto& c : FConnections) c->Send(frame);
}

// Adds to the vector without emptying it. The set changes with each Poll, so a caller waiting on
// it should ask again afterwards.
void TLocalIpcListener::Descriptors(std::vector<int>& descriptors) const {
  descriptors.push_back(FSocket);
  for (const auto& c : FConnections)
    if (!c->Closed()) descriptors.push_back(c->FSocket);
}

// ---- Client side ----------------------------------------------------------------------------------------

std::unique_ptr<TLocalIpcClient> TLocalIpcClient::Connect(const std::string& path, TPeerCredentialSource credentials) {
  sockaddr_un address;
  if (!FillAddress(path, address)) return nullptr;
  int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return nullptr;
  int r;
  do r = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  while (r != 0 && errno == EINTR);
  if (r != 0 || !PeerIsUs(credentials, s)) {
    ::close(s);
    return nullptr;
  }
  return std::unique_ptr<TLocalIpcClient>(new TLocalIpcClient(s));
}

TLocalIpcClient::~TLocalIpcClient() { ::close(FSocket); }

// Unlike the server's Send, this waits for room until the deadline. After false, part of the frame
// may already be out, so the connection is of no further use for frames.
bool TLocalIpcClient::Send(const TIpcFrame& frame, int timeoutMs) {
  std::string bytes = EncodeFrame(frame);
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::send(FSocket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    pollfd p{FSocket, POLLOUT, 0};
    int left = RemainingMs(end);
    if (left == 0 || ::poll(&p, 1, left) <= 0) return false;
  }
  return true;
}

std::optional<TIpcFrame> TLocalIpcClient::Receive(int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[4096];
  for (;;) {
    // Frames left over from an earlier recv come first: if two arrived together, the second is
    // returned by the next call without touching the socket.
    if (std::optional<TIpcFrame> frame = FReader.Next()) return frame;
    if (FReader.Refused()) return std::nullopt;
    ssize_t n = ::recv(FSocket, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      FReader.Feed(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n == 0) return std::nullopt;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return std::nullopt;
    pollfd p{FSocket, POLLIN, 0};
    int left = RemainingMs(end);
    if (left == 0) return std::nullopt;
    int r = ::poll(&p, 1, left);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return std::nullopt;
  }
}

// ---- Server sockets ------------------------------------------------------------------------------------

namespace {

constexpr char kServerPrefix[] = "server-";

// The pid in a name of NewServerSocketName's form; 0 for any other name.
pid_t ServerPid(const std::string& name) {
  size_t prefix = sizeof kServerPrefix - 1;
  if (name.compare(0, prefix, kServerPrefix) != 0) return 0;
  size_t dash = name.find('-', prefix);
  // "server-1234-7" has its second dash at 11, which gives four pid digits. At most nine are
  // allowed, so the value fits a 32-bit pid_t.
  if (dash == std::string::npos || dash == prefix || dash + 1 == name.size() || dash - prefix > 9) return 0;
  auto digits = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
      if (name[i] < '0' || name[i] > '9') return false;
    return true;
  };
  if (!digits(prefix, dash) || !digits(dash + 1, name.size())) return 0;
  return static_cast<pid_t>(std::strtol(name.c_str() + prefix, nullptr, 10));
}

}  // namespace

// The counter tells apart several listeners of one process. ServerPid reads this form back, so the
// two must change together.
std::string NewServerSocketName() {
  static std::atomic<unsigned> counter{0};
  return kServerPrefix + classlib::IntToStr(::getpid()) + "-" + classlib::UIntToStr(++counter);
}

void RemoveDeadServerSockets(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (dirent* e = ::readdir(dir)) {
    pid_t pid = ServerPid(e->d_name);
    // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH proves it gone;
    // zero is excluded because kill would take it as the caller's own process group.
    if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to ask
    std::string path = folder + "/" + e->d_name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid()) ::unlink(path.c_str());
  }
  ::closedir(dir);
}

// ---- Rendezvous ---------------------------------------------------------------------------------------

void WriteRendezvous(const std::string& folder, const std::string& mappingName, const std::string& socketName) {
  // It lives in the runtime folder and names a socket of a running process: nothing to keep past a reboot.
  WriteFileAtomically(folder + "/" + mappingName, socketName, TDurability::Volatile);
}

std::optional<std::string> ReadRendezvous(const std::string& folder, const std::string& mappingName) {
  // O_NONBLOCK keeps a FIFO of that name from blocking the open; fstat then turns away whatever is
  // not a regular file.
  int fd = ::open((folder + "/" + mappingName).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  char buffer[128];
  ssize_t n = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  // A full buffer may hold only the start of a longer text, so it is refused rather than used cut
  // short.
  if (n <= 0 || static_cast<size_t>(n) == sizeof buffer) return std::nullopt;
  std::string name(buffer, static_cast<size_t>(n));
  if (!PlainName(name)) return std::nullopt;
  return name;
}

bool SendCopyData(const std::string& mappingName, const std::string& sessionName, uint32_t userValue,
                  std::string_view text, int timeoutMs, TPeerCredentialSource credentials,
                  const std::string& serverName) {
  // False covers a missing folder, server or answer, but a folder with the wrong owner or rights
  // raises EOSError.
  std::string folder = LocalIpcFolderPath();
  if (!CheckPrivateFolder(folder, false)) return false;
  std::optional<std::string> server = serverName.empty() ? ReadRendezvous(folder, mappingName) : serverName;
  if (!server || !PlainName(*server)) return false;
  auto client = TLocalIpcClient::Connect(folder + "/" + *server, std::move(credentials));
  if (!client) return false;
  // One deadline for both sends and the answer: if 300 of 1000 ms go on sending, 700 remain for
  // the reply.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  TIpcFrame data{ikCopyData, sessionName, userValue, std::string(text)};
  data.Data.push_back('\0');
  // The added zero byte counts towards the limit. Checking here gives false where EncodeFrame
  // would throw.
  if (data.Data.size() > cMaxIpcData || sessionName.size() > 255) return false;
  if (!client->Send({ikConnectRequest, sessionName, 0, {}}, RemainingMs(end)) ||
      !client->Send(data, RemainingMs(end)))
    return false;
  // Replies of other kinds are skipped. False does not prove the text went unhandled: the answer
  // may merely have come too late.
  while (std::optional<TIpcFrame> reply = client->Receive(RemainingMs(end)))
    if (reply->Kind == ikCopyDataHandled) return true;
  return false;
}

}  // namespace platform
