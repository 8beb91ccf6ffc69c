#pragma once
// Local IPC between processes of one user: what registered window messages, WM_COPYDATA, hidden windows
// and a named file mapping do elsewhere. A server listens on a Unix-domain socket in a private folder
// (mode 0700, ours) under $XDG_RUNTIME_DIR; a client finds it through a rendezvous file in that folder,
// which stands for the named mapping holding the server's window. Every peer's uid is checked. Messages
// travel as frames with explicit lengths; nothing is ever read past a frame's length, and a frame that
// announces more than the limit, or that ends before its length, is refused with its connection.
// The server side never blocks: it is polled from the thread that owns it.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// ---- Private folder -------------------------------------------------------------------------------------

// Where the channel lives: $XDG_RUNTIME_DIR/quillmark; without an absolute $XDG_RUNTIME_DIR,
// quillmark-<uid> in $TMPDIR (else /tmp).
std::string LocalIpcFolderPath();

// Checks the folder (and makes it with mode 0700 when it is missing and create is set). Returns false
// when it is missing and create is not set. Raises EOSError naming the folder when it is not a folder
// (a symbolic link counts as not one), belongs to another user or is open to group or others, or when
// it cannot be made.
bool CheckPrivateFolder(const std::string& folder, bool create);

// ---- Frames ---------------------------------------------------------------------------------------------

// A frame: a kind, the channel it is addressed to (the name a window message is registered under), one
// 32-bit parameter and data bytes. On the wire: kind (1 byte), channel length (1 byte), parameter
// (4 bytes, little-endian), data length (4 bytes, little-endian), the channel, the data.
struct TIpcFrame {
  uint8_t Kind = 0;
  std::string Channel;  // at most 255 bytes
  uint32_t Value = 0;
  std::string Data;     // at most cMaxIpcData bytes
};

constexpr size_t cIpcHeaderSize = 10;
constexpr size_t cMaxIpcData = 64 * 1024;

// Raises EInvalidOperation when the channel or the data is longer than a frame can carry.
std::string EncodeFrame(const TIpcFrame& frame);

// Cuts frames out of a byte stream as it arrives.
class TIpcFrameReader {
 public:
  void Feed(const char* bytes, size_t count);
  // The next complete frame; nullopt while less than a frame is held or once the stream is refused.
  std::optional<TIpcFrame> Next();
  // A header announced more data than a frame may carry; the stream is refused from there on.
  bool Refused() const { return FRefused; }
  // Bytes of an unfinished frame are held (at the end of the stream: an unterminated frame).
  bool Partial() const { return !FRefused && !FBuffer.empty(); }

 private:
  std::string FBuffer;
  bool FRefused = false;
};

// ---- Peer credentials -----------------------------------------------------------------------------------

// The uid of the process at the other end of a connected socket; nullopt when it cannot be told.
using TPeerCredentialSource = std::function<std::optional<uid_t>(int socket)>;
// The kernel's word on it (SO_PEERCRED), taken when the connection was made.
std::optional<uid_t> SocketPeerUid(int socket);

// ---- Server side ----------------------------------------------------------------------------------------

class TLocalIpcConnection {
 public:
  TLocalIpcConnection(int socket, uintptr_t id);
  TLocalIpcConnection(const TLocalIpcConnection&) = delete;
  TLocalIpcConnection& operator=(const TLocalIpcConnection&) = delete;
  ~TLocalIpcConnection();

  // A number of this process that names the connection (never 0).
  uintptr_t Id() const { return FId; }
  // Sends without blocking; false when the frame could not be sent whole (the peer is gone or does not
  // read: the connection is then closed).
  bool Send(const TIpcFrame& frame);
  // Ends the connection; its remaining frames are dropped.
  void Close();
  bool Closed() const { return FSocket < 0; }

 private:
  friend class TLocalIpcListener;
  int FSocket;
  uintptr_t FId;
  TIpcFrameReader FReader;
};

class TLocalIpcListener {
 public:
  using TFrameHandler = std::function<void(TLocalIpcConnection& connection, const TIpcFrame& frame)>;

  // Listens on folder/name (the folder must have passed CheckPrivateFolder; a stale socket of that name
  // is replaced). Peers whose uid differs from ours are refused; credentials: SocketPeerUid when empty.
  // Raises EOSError naming the socket when it cannot listen.
  TLocalIpcListener(const std::string& folder, const std::string& name, TPeerCredentialSource credentials = {});
  TLocalIpcListener(const TLocalIpcListener&) = delete;
  TLocalIpcListener& operator=(const TLocalIpcListener&) = delete;
  // Closes every connection and removes the socket.
  ~TLocalIpcListener();

  const std::string& Name() const { return FName; }
  const std::string& Path() const { return FPath; }

  // Accepts waiting peers and reads what has arrived, handing each complete frame to handler in the
  // order of arrival. Returns at once when nothing is there. The handler may close the connection, send
  // on it, or destroy the listener (Poll then returns straight away); a Poll from inside the handler
  // does nothing.
  void Poll(const TFrameHandler& handler);
  // Sends a frame to every open connection.
  void SendToAll(const TIpcFrame& frame);
  size_t ConnectionCount() const { return FConnections.size(); }

 private:
  void Accept();
  std::string FName;
  std::string FPath;
  int FSocket = -1;
  TPeerCredentialSource FCredentials;
  std::vector<std::unique_ptr<TLocalIpcConnection>> FConnections;
  std::shared_ptr<bool> FAlive;
  bool FPolling = false;
};

// ---- Client side ----------------------------------------------------------------------------------------

class TLocalIpcClient {
 public:
  // Connects to the socket at path without waiting; nullptr when nobody listens there, when its backlog
  // is full or when the listener is not of our uid.
  static std::unique_ptr<TLocalIpcClient> Connect(const std::string& path, TPeerCredentialSource credentials = {});
  TLocalIpcClient(const TLocalIpcClient&) = delete;
  TLocalIpcClient& operator=(const TLocalIpcClient&) = delete;
  ~TLocalIpcClient();

  // Sends the whole frame, waiting at most timeoutMs for room; false when that failed.
  bool Send(const TIpcFrame& frame, int timeoutMs);
  // The next frame, waiting at most timeoutMs; nullopt on time-out, at the end of the stream or when the
  // stream is refused.
  std::optional<TIpcFrame> Receive(int timeoutMs);

 private:
  explicit TLocalIpcClient(int socket) : FSocket(socket) {}
  int FSocket;
  TIpcFrameReader FReader;
};

// ---- Server sockets ------------------------------------------------------------------------------------

// A name for a new server socket of this process: "server-<pid>-<n>", n counting the servers it opened.
std::string NewServerSocketName();
// Removes the server sockets in folder whose process is gone, told by the pid in their name. Only sockets
// of our own uid are touched; a name of any other form, and every other kind of file, is left alone.
void RemoveDeadServerSockets(const std::string& folder);

// ---- Rendezvous ---------------------------------------------------------------------------------------

// The rendezvous file folder/mappingName names the socket of the server opened last; it is replaced as a
// whole. Raises EFCreateError or EWriteError naming the file.
void WriteRendezvous(const std::string& folder, const std::string& mappingName, const std::string& socketName);
// The socket name it holds; nullopt when there is no such file or it does not hold a plain name of a
// file in the folder.
std::optional<std::string> ReadRendezvous(const std::string& folder, const std::string& mappingName);

// The names the toolchain's stage channel is known by: the rendezvous of the manager's IPC server and
// the session the manager opens it for.
inline constexpr char cToolchainMappingName[] = "QelToolchainMapping-4E126C3D-9BDA-4FB2-807C-76BF30E9966F";
inline constexpr char cToolchainSessionName[] = "QelToolchain-4E126C3D-9BDA-4FB2-807C-76BF30E9966F";
// The environment variable in which a manager hands the tools it starts the socket name of its own server,
// so that a tool reaches that server and not the one opened last by another manager.
inline constexpr char cStageServerVariable[] = "QUILLMARK_STAGE_SERVER";

// Message kinds of the server protocol (each stands for one window message).
enum TIpcMessageKind : uint8_t {
  ikConnectRequest = 1,   // Channel: the session; answered by ikConnectResponse
  ikConnectResponse = 2,  // Data: the server's socket name
  ikCopyData = 3,         // Channel: the session; Value: the sender's user value; Data: zero-ended text
  ikCopyDataHandled = 4,  // the server has handled the copy data (the sender may go on)
  ikDisconnect = 5,       // Data: the server's socket name; the server goes
};

// What a client does to reach the server opened last under mappingName (WM_COPYDATA sent to the window
// the mapping names): reads the rendezvous in the private folder, connects, asks for the connection of
// sessionName, sends text as copy data (zero-ended) with userValue, and waits until the server has handled
// it. A serverName (a socket name in the private folder) names the server to reach instead of the
// rendezvous. Returns false when no server listens, when it refuses, when serverName is not a plain name,
// or when it has not answered within timeoutMs. Raises EOSError naming the folder only when the folder is
// not private.
bool SendCopyData(const std::string& mappingName, const std::string& sessionName, uint32_t userValue,
                  std::string_view text, int timeoutMs, TPeerCredentialSource credentials = {},
                  const std::string& serverName = {});

}  // namespace platform
