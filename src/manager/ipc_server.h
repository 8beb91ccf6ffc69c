#pragma once
// TIPCServer: the server through which the make tool's stage-message client reaches the manager while a
// build runs. It listens on a local IPC socket of its own (what a hidden window is elsewhere), serves it
// whenever the main thread processes messages (a message source), and names itself in the rendezvous
// that clients look up; the server opened last owns the rendezvous. Only peers of our uid get through,
// and only messages addressed to its session.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "classlib/component.h"
#include "platform/local_ipc.h"

namespace manager {

// The payload of a client's message, a zero-ended text, and the user value the client sent with it.
using TOnClientData = std::function<void(const char* msgPointer, uintptr_t aHwnd)>;
// A client that asked for the connection (the connection's number).
using TOnConnect = std::function<void(uintptr_t aHwnd)>;
using TNotifyEvent = std::function<void(classlib::TObject* sender)>;

class TIPCServer : public classlib::TComponent {
  QL_DECLARE_CLASS(TIPCServer)
 public:
  explicit TIPCServer(classlib::TComponent* owner = nullptr);
  // A server still open tells its connected clients that it goes, without OnAfterClose.
  ~TIPCServer() override;

  // Starts listening and writes the rendezvous; nothing when already open. Removes the sockets of servers
  // whose process is gone. Raises "Cannot Allocate Window Handle" followed by the reason when it cannot
  // listen (the private folder is not usable, or the socket fails).
  void Open();
  // Stops listening and raises OnAfterClose; nothing when not open.
  void Close();

  bool Active() const { return FActive; }
  // The name of the socket it listens on in the private folder; empty when closed.
  std::string SocketName() const { return FWindow ? FWindow->Name() : std::string(); }
  const std::string& SessionName() const { return FSessionName; }
  void SetSessionName(const std::string& name) { FSessionName = name; }

  // Where the peers' uid comes from (the kernel's SO_PEERCRED unless set); taken at the next Open.
  void SetCredentialSource(platform::TPeerCredentialSource source) { FCredentials = std::move(source); }

  TOnClientData OnClientData;
  TOnConnect OnConnect;
  TNotifyEvent OnAfterOpen;
  TNotifyEvent OnAfterClose;

 private:
  void Poll();
  void WindowProc(platform::TLocalIpcConnection& connection, const platform::TIpcFrame& frame);
  void DestroyWindow();

  std::string FSessionName;
  bool FActive = false;
  std::unique_ptr<platform::TLocalIpcListener> FWindow;  // null when closed
  int FSourceId = 0;
  platform::TPeerCredentialSource FCredentials;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace manager
