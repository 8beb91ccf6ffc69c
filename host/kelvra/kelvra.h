#pragma once
// The stand-in board editor: the server module "PCB" over an in-memory board (its electrical layer stack
// from top to bottom, its mechanical layers with their pairs, its objects by handle), and the
// autorouter-interface module "Routhaven", which offers its design file once started.

#include <map>
#include <utility>
#include <vector>

#include "design/pcb_interfaces.h"
#include "design/pcb_server.h"
#include "host/stub/client.h"

namespace kelvra {

using classlib::HRESULT;
using classlib::IPtr;
using design::TV7_Layer;

class TPrimitive : public classlib::TInterfacedObject, public rtl::IPCB_Primitive {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IPCB_Primitive)
 public:
  TPrimitive(rtl::TObjectId Kind, uintptr_t Handle) : FKind(Kind), FHandle(Handle) {}
  HRESULT GetState_ObjectId(rtl::TObjectId& Result) override;
  HRESULT GetState_Handle(uintptr_t& Result) override;

 private:
  rtl::TObjectId FKind;
  uintptr_t FHandle;
};

class TBoard : public classlib::TInterfacedObject, public design::IPCB_Board, public design::IPCB_MechanicalLayerPairs {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, design::IPCB_Board, design::IPCB_MechanicalLayerPairs)
 public:
  explicit TBoard(std::string FileName) : FFileName(std::move(FileName)) {}

  // IPCB_Board
  HRESULT GetFileName(std::string& Result) override;
  HRESULT ElectricalLayerIterator(IPtr<design::IPCB_LayerObjectIterator>& Result) override;
  HRESULT MechanicalLayerIterator(IPtr<design::IPCB_LayerObjectIterator>& Result) override;
  HRESULT GetMechanicalPairs(IPtr<design::IPCB_MechanicalLayerPairs>& Result) override;
  // IPCB_MechanicalLayerPairs
  HRESULT GetCount(int32_t& Result) override;
  HRESULT PairedLayer(TV7_Layer L, TV7_Layer& Other, bool& Found) override;

  // The board's make-up, as a test or a board file gives it.
  std::vector<TV7_Layer> ElectricalStack;  // top to bottom
  std::vector<TV7_Layer> MechanicalLayers;
  std::vector<std::pair<TV7_Layer, TV7_Layer>> MechanicalPairs;

  IPtr<TPrimitive> AddObject(rtl::TObjectId Kind);
  IPtr<TPrimitive> ObjectByHandle(uintptr_t Handle) const;

 private:
  std::string FFileName;
  std::map<uintptr_t, IPtr<TPrimitive>> FObjects;
  uintptr_t FNextHandle = 1;
};

class TServer : public host::TServerModule, public rtl::IPCB_ServerInterface {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IServerModule, rtl::IWSM_ServerInterface,
                          rtl::IPCB_ServerInterface)
 public:
  explicit TServer(host::TClient* Client);

  HRESULT PCBObjectFactory(rtl::TObjectId AObjectId, rtl::TDimensionKind ADimensionKind,
                           rtl::TObjectCreationMode ACreationMode, IPtr<rtl::IPCB_Primitive>& Result) override;
  HRESULT GetObjectByHandle(uintptr_t AHandle, IPtr<rtl::IPCB_Primitive>& Result) override;
  HRESULT GetCurrentPCBBoard(IPtr<classlib::IInterface>& Result) override;

  TBoard& Board() { return *FBoard; }

 private:
  IPtr<TBoard> FBoard;
};

class TRouthaven : public host::TServerModule, public design::IRouthavenDesignFile {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IServerModule, rtl::IWSM_ServerInterface,
                          design::IRouthavenDesignFile)
 public:
  explicit TRouthaven(host::TClient* Client) : TServerModule(Client, "Routhaven") {}
};

// Adds a running "PCB" module to the client and answers it.
IPtr<TServer> AddBoardEditor(host::TClient& Client);
// Installs "Routhaven" so that StartServer can start it.
void InstallRouthaven(host::TClient& Client);

}  // namespace kelvra
