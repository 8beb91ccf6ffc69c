#include "host/kelvra/kelvra.h"

namespace kelvra {

using classlib::E_INVALIDARG;
using classlib::MakeInterfaced;
using classlib::S_OK;

namespace {

class TLayerObject : public classlib::TInterfacedObject, public design::IPCB_LayerObject {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, design::IPCB_LayerObject)
 public:
  explicit TLayerObject(TV7_Layer Layer) : FLayer(Layer) {}
  HRESULT GetV7_LayerID(TV7_Layer& Result) override {
    Result = FLayer;
    return S_OK;
  }

 private:
  TV7_Layer FLayer;
};

class TLayerObjectIterator : public classlib::TInterfacedObject, public design::IPCB_LayerObjectIterator {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, design::IPCB_LayerObjectIterator)
 public:
  explicit TLayerObjectIterator(std::vector<TV7_Layer> Layers) : FLayers(std::move(Layers)) {}
  HRESULT First(bool& Result) override {
    FIndex = 0;
    Result = FIndex < FLayers.size();
    return S_OK;
  }
  HRESULT Next(bool& Result) override {
    if (FIndex < FLayers.size()) ++FIndex;
    Result = FIndex < FLayers.size();
    return S_OK;
  }
  HRESULT GetLayerObject(IPtr<design::IPCB_LayerObject>& Result) override {
    Result = nullptr;
    if (FIndex < FLayers.size()) Result = MakeInterfaced<TLayerObject>(FLayers[FIndex]).Get();
    return S_OK;
  }

 private:
  std::vector<TV7_Layer> FLayers;
  size_t FIndex = 0;
};

}  // namespace

HRESULT TPrimitive::GetState_ObjectId(rtl::TObjectId& Result) {
  Result = FKind;
  return S_OK;
}
HRESULT TPrimitive::GetState_Handle(uintptr_t& Result) {
  Result = FHandle;
  return S_OK;
}

HRESULT TBoard::GetFileName(std::string& Result) {
  Result = FFileName;
  return S_OK;
}
HRESULT TBoard::ElectricalLayerIterator(IPtr<design::IPCB_LayerObjectIterator>& Result) {
  Result = MakeInterfaced<TLayerObjectIterator>(ElectricalStack).Get();
  return S_OK;
}
HRESULT TBoard::MechanicalLayerIterator(IPtr<design::IPCB_LayerObjectIterator>& Result) {
  Result = MakeInterfaced<TLayerObjectIterator>(MechanicalLayers).Get();
  return S_OK;
}
HRESULT TBoard::GetMechanicalPairs(IPtr<design::IPCB_MechanicalLayerPairs>& Result) {
  Result = static_cast<design::IPCB_MechanicalLayerPairs*>(this);
  return S_OK;
}
HRESULT TBoard::GetCount(int32_t& Result) {
  Result = static_cast<int32_t>(MechanicalPairs.size());
  return S_OK;
}
HRESULT TBoard::PairedLayer(TV7_Layer L, TV7_Layer& Other, bool& Found) {
  Found = false;
  for (const auto& [a, b] : MechanicalPairs)
    if (a == L || b == L) {
      Other = a == L ? b : a;
      Found = true;
      break;
    }
  return S_OK;
}

IPtr<TPrimitive> TBoard::AddObject(rtl::TObjectId Kind) {
  const uintptr_t handle = FNextHandle++;
  auto object = MakeInterfaced<TPrimitive>(Kind, handle);
  FObjects[handle] = object;
  return object;
}

IPtr<TPrimitive> TBoard::ObjectByHandle(uintptr_t Handle) const {
  auto it = FObjects.find(Handle);
  return it == FObjects.end() ? IPtr<TPrimitive>() : it->second;
}

TServer::TServer(host::TClient* Client) : TServerModule(Client, "PCB"), FBoard(MakeInterfaced<TBoard>("Board.qbd")) {}

HRESULT TServer::PCBObjectFactory(rtl::TObjectId AObjectId, rtl::TDimensionKind, rtl::TObjectCreationMode,
                                  IPtr<rtl::IPCB_Primitive>& Result) {
  Result = nullptr;
  if (AObjectId < rtl::eNoObject || AObjectId > rtl::eBoardOutlineObject) return E_INVALIDARG;
  Result = FBoard->AddObject(AObjectId).Get();
  return S_OK;
}

HRESULT TServer::GetObjectByHandle(uintptr_t AHandle, IPtr<rtl::IPCB_Primitive>& Result) {
  Result = FBoard->ObjectByHandle(AHandle).Get();
  return S_OK;
}

HRESULT TServer::GetCurrentPCBBoard(IPtr<classlib::IInterface>& Result) {
  Result = static_cast<design::IPCB_Board*>(FBoard.Get());
  return S_OK;
}

IPtr<TServer> AddBoardEditor(host::TClient& Client) {
  auto server = MakeInterfaced<TServer>(&Client);
  Client.AddServerModule(IPtr<host::TServerModule>(server.Get()));
  return server;
}

void InstallRouthaven(host::TClient& Client) {
  Client.InstallModule("Routhaven", [](host::TClient* client) {
    return IPtr<host::TServerModule>(MakeInterfaced<TRouthaven>(client).Get());
  });
}

}  // namespace kelvra
