/*
 * Finds the interfaces of two server modules through the host client, where a failed step yields
 * an empty pointer rather than an error.
 */
#include "design/pcb_server.h"

#include "rtl/client.h"

namespace design {

using classlib::IPtr;

namespace {

template <class I>
IPtr<I> ModuleInterface(rtl::IClient* client, const std::string& name) {
  IPtr<rtl::IServerModule> module;
  // A success code with an empty module also counts as not found.
  if (classlib::Failed(client->GetServerModuleByName(name, module)) || !module) return {};
  return classlib::Supports<I>(module);
}

}  // namespace

IPtr<rtl::IPCB_ServerInterface> PCBServer() {
  IPtr<rtl::IClient> client = rtl::Client();
  if (!client) return {};
  return ModuleInterface<rtl::IPCB_ServerInterface>(client.Get(), "PCB");
}

IPtr<IRouthavenDesignFile> RouthavenServer() {
  IPtr<rtl::IClient> client = rtl::Client();
  if (!client) return {};
  if (auto file = ModuleInterface<IRouthavenDesignFile>(client.Get(), "Routhaven")) return file;
  bool started = false;
  // Both are tested because the call can succeed with started still false.
  if (classlib::Failed(client->StartServer("Routhaven", started)) || !started) return {};
  return ModuleInterface<IRouthavenDesignFile>(client.Get(), "Routhaven");
}

}  // namespace design
