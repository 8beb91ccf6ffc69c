#pragma once
// The stand-in embedded-software editor: the server module "Halvidor", which offers its debugger through
// IDebuggable while it has one (a running editor without a debug session offers none).

#include "fpga/debugger_interfaces.h"
#include "host/stub/client.h"

namespace halvidor {

using classlib::HRESULT;
using classlib::IPtr;

class TServer : public host::TServerModule, public fpga::IDebuggable {
 public:
  explicit TServer(host::TClient* Client) : TServerModule(Client, "Halvidor") {}

  HRESULT QueryInterface(const classlib::TGUID& iid, void** obj) override;
  int32_t AddRef() override { return DoAddRef(); }
  int32_t Release() override { return DoRelease(); }
  bool GetInterface(const classlib::TGUID& iid, void** obj) override {
    return QueryInterface(iid, obj) == classlib::S_OK;
  }

  HRESULT GetDebugger(IPtr<fpga::IDebugger>& Result) override;

  // The debugger the editor offers from now on; nil withdraws IDebuggable.
  void SetDebugger(IPtr<fpga::IDebugger> Debugger) { FDebugger = std::move(Debugger); }

 private:
  IPtr<fpga::IDebugger> FDebugger;
};

// Adds a running "Halvidor" module to the client and answers it.
IPtr<TServer> AddEmbeddedEditor(host::TClient& Client, IPtr<fpga::IDebugger> Debugger = {});

}  // namespace halvidor
