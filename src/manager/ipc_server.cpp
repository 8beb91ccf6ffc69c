#include "manager/ipc_server.h"

#include "classlib/exception.h"
#include "classlib/message_sources.h"
#include "classlib/sysutils.h"

namespace manager {

using platform::TIpcFrame;

QL_DEFINE_CLASS(TIPCServer, classlib::TComponent, [](classlib::TClass& c) {
  c.Members.push_back({"Active", classlib::TMemberKind::mkProperty, "Boolean",
                       [](classlib::TObject* o) { return classlib::TPropValue(static_cast<TIPCServer*>(o)->Active()); },
                       {}});
  c.Members.push_back(
      {"SessionName", classlib::TMemberKind::mkProperty, "String",
       [](classlib::TObject* o) { return classlib::TPropValue(static_cast<TIPCServer*>(o)->SessionName()); },
       [](classlib::TObject* o, const classlib::TPropValue& v) {
         if (auto* s = std::get_if<std::string>(&v)) static_cast<TIPCServer*>(o)->SetSessionName(*s);
       }});
})

TIPCServer::TIPCServer(classlib::TComponent* owner) : classlib::TComponent(owner) {}

TIPCServer::~TIPCServer() {
  *FAlive = false;
  if (FWindow) FWindow->SendToAll({platform::ikDisconnect, {}, 0, FWindow->Name()});
  DestroyWindow();
}

void TIPCServer::DestroyWindow() {
  if (FSourceId) classlib::RemoveMessageSource(FSourceId);
  FSourceId = 0;
  FWindow.reset();
}

void TIPCServer::Open() {
  if (FActive) return;
  std::string folder = platform::LocalIpcFolderPath();
  try {
    platform::CheckPrivateFolder(folder, true);
    // Servers killed without closing leave their sockets; they would pile up in the folder.
    platform::RemoveDeadServerSockets(folder);
    FWindow = std::make_unique<platform::TLocalIpcListener>(folder, platform::NewServerSocketName(), FCredentials);
  } catch (const classlib::Exception& e) {
    // The reason goes with it: the user can mend a folder that is not private.
    throw classlib::Exception("Cannot Allocate Window Handle. " + e.Message());
  }
  FSourceId = classlib::AddMessageSource([this] { Poll(); });
  FActive = true;
  if (OnAfterOpen) OnAfterOpen(this);
  if (FWindow) platform::WriteRendezvous(folder, platform::cToolchainMappingName, FWindow->Name());
}

void TIPCServer::Close() {
  if (!FActive) return;
  if (FWindow) {
    DestroyWindow();
    FActive = false;
    if (OnAfterClose) OnAfterClose(this);
  }
}

void TIPCServer::Poll() {
  if (FWindow)
    FWindow->Poll([this](platform::TLocalIpcConnection& c, const TIpcFrame& f) { WindowProc(c, f); });
}

void TIPCServer::WindowProc(platform::TLocalIpcConnection& connection, const TIpcFrame& frame) {
  std::shared_ptr<bool> alive = FAlive;
  switch (frame.Kind) {
    case platform::ikCopyData:
      // Another session's message, or a text that does not end inside its frame, is refused.
      if (!classlib::SameText(frame.Channel, FSessionName) || frame.Data.empty() || frame.Data.back() != '\0') {
        connection.Close();
        return;
      }
      try {
        if (OnClientData) OnClientData(frame.Data.data(), frame.Value);
      } catch (...) {
        // A failing handler ends the handling of this message; it must not break the loop serving us.
      }
      if (*alive) connection.Send({platform::ikCopyDataHandled, {}, 0, {}});
      return;
    case platform::ikConnectRequest:
      if (!FActive || !FWindow || !classlib::SameText(frame.Channel, FSessionName)) {
        connection.Close();
        return;
      }
      connection.Send({platform::ikConnectResponse, {}, 0, FWindow->Name()});
      try {
        if (OnConnect) OnConnect(connection.Id());
      } catch (...) {
      }
      return;
    default:
      connection.Close();  // nothing else is spoken here
      return;
  }
}

}  // namespace manager
