/*
 * Lets the embedded editor's server module answer to IDebuggable only while it holds a debugger,
 * and adds such a module to a client.
 */
#include "host/halvidor/halvidor.h"

namespace halvidor {

HRESULT TServer::QueryInterface(const classlib::TGUID& iid, void** obj) {
  // Has to come before QueryList, whose list contains IDebuggable.
  if (iid == fpga::IDebuggable::IID && !FDebugger) {
    if (obj) *obj = nullptr;
    return classlib::E_NOINTERFACE;
  }
  return classlib::detail::QueryList<rtl::IServerModule, rtl::IWSM_ServerInterface, fpga::IDebuggable>(this, iid, obj);
}

HRESULT TServer::GetDebugger(IPtr<fpga::IDebugger>& Result) {
  Result = FDebugger;
  return classlib::S_OK;
}

IPtr<TServer> AddEmbeddedEditor(host::TClient& Client, IPtr<fpga::IDebugger> Debugger) {
  auto server = classlib::MakeInterfaced<TServer>(&Client);
  server->SetDebugger(std::move(Debugger));
  Client.AddServerModule(IPtr<host::TServerModule>(server.Get()));
  return server;
}

}  // namespace halvidor
