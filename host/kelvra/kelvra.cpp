/*
 * Answers the board editor's interfaces from plain containers in memory. TServer holds one current
 * TBoard, and a lookup by handle ends either at that board or in its object map. The board hands
 * out its own iterators: a layer iterator walks a copy of a layer list, while an object iterator
 * reads the board's map as it stands and notes its filters on the board. Objects enter through the
 * board's Add functions, which share TakeHandle so that no two objects have the same handle.
 */
#include "host/kelvra/kelvra.h"

#include <algorithm>
#include <cstdlib>

#include "classlib/sysutils.h"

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

// Owns its list, so a change to the board's layers does not disturb a walk under way. FIndex equal
// to the size means the end.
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
    // Stops at the size, so further calls past the end keep answering false. With two layers, Next
    // gives index 1 and true, then 2 and false, and stays at 2.
    if (FIndex < FLayers.size()) ++FIndex;
    Result = FIndex < FLayers.size();
    return S_OK;
  }
  HRESULT GetLayerObject(IPtr<design::IPCB_LayerObject>& Result) override {
    Result = nullptr;
    // At the end the answer is null with S_OK, so callers must test the pointer. Each call makes a
    // new layer object; compare layers by ID, not by pointer.
    if (FIndex < FLayers.size()) Result = MakeInterfaced<TLayerObject>(FLayers[FIndex]).Get();
    return S_OK;
  }

 private:
  std::vector<TV7_Layer> FLayers;
  size_t FIndex = 0;
};

// Holds the board by a plain pointer without a reference, so the board must outlive the iterator.
class TBoardIterator : public classlib::TInterfacedObject, public design::IPCB_BoardIterator {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, design::IPCB_BoardIterator)
 public:
  explicit TBoardIterator(TBoard* Board) : FBoard(Board) {}
  HRESULT AddFilter_ObjectSet(design::TObjectSet ASet) override {
    FBoard->LastObjectFilter = FObjects = ASet;
    return S_OK;
  }
  HRESULT AddFilter_LayerSet(const design::TV6_LayerSet& ASet) override {
    FBoard->LastLayerFilter = ASet;
    return S_OK;
  }
  HRESULT AddFilter_Method(design::TIterationMethod AMethod) override {
    FBoard->LastMethod = AMethod;
    return S_OK;
  }
  // Stand-in objects lie on no layer and in no component: only the kinds filter.
  HRESULT FirstPCBObject(IPtr<rtl::IPCB_Primitive>& Result) override {
    Result = nullptr;
    if (FBoard->FailIteration) return classlib::E_FAIL;
    // The map is ordered by handle, so the match with the lowest handle wins, whatever the order
    // of adding.
    for (const auto& [handle, object] : FBoard->Objects()) {
      rtl::TObjectId kind;
      object->GetState_ObjectId(kind);
      // Bit k of the set admits kind k: an embedded board, kind 21, needs bit 21 (0x200000). The
      // shift is defined only for kinds below 32.
      if (FObjects & (1u << static_cast<uint32_t>(kind))) {
        Result = object.Get();
        break;
      }
    }
    return S_OK;
  }

 private:
  TBoard* FBoard;
  // All bits set, so every kind passes until AddFilter_ObjectSet narrows it.
  design::TObjectSet FObjects = ~0u;
};

}  // namespace

// A duplicate that is skipped still answers S_OK; only GetCount shows that nothing was added.
HRESULT TWideStrings::Add(const std::string& S) {
  if (FIgnoreDuplicates)
    for (const std::string& item : Items)
      if (FSorted ? classlib::CompareText(item, S) == 0 : item == S) return S_OK;
  auto at = Items.end();
  // The search relies on Items being in CompareText order already. upper_bound puts a text after
  // its equals, which keeps them in order of adding, as the stable sort in SetSorted does.
  if (FSorted)
    at = std::upper_bound(Items.begin(), Items.end(), S,
                          [](const std::string& a, const std::string& b) { return classlib::CompareText(a, b) < 0; });
  Items.insert(at, S);
  return S_OK;
}
HRESULT TWideStrings::GetCount(int32_t& Result) {
  Result = static_cast<int32_t>(Items.size());
  return S_OK;
}
HRESULT TWideStrings::Get(int32_t Index, std::string& Result) {
  // The sign is tested before the cast to size_t, where a negative index would become huge. On
  // failure Result keeps its old value.
  if (Index < 0 || Index >= static_cast<int32_t>(Items.size())) return E_INVALIDARG;
  Result = Items[static_cast<size_t>(Index)];
  return S_OK;
}
HRESULT TWideStrings::BeginUpdate() {
  ++UpdateCount;
  ++Updates;
  return S_OK;
}
HRESULT TWideStrings::EndUpdate() {
  --UpdateCount;
  return S_OK;
}
HRESULT TWideStrings::SetSorted(bool Value) {
  FSorted = Value;
  if (FSorted)
    std::stable_sort(Items.begin(), Items.end(),
                     [](const std::string& a, const std::string& b) { return classlib::CompareText(a, b) < 0; });
  return S_OK;
}
// Affects later Add calls only; duplicates already in the list stay.
HRESULT TWideStrings::SetIgnoreDuplicates(bool Value) {
  FIgnoreDuplicates = Value;
  return S_OK;
}

// An absent field answers 0 with S_OK, so a caller cannot tell it from a stored 0.
HRESULT TRectPrimitive::Answer(const char* Field, int32_t& Result) {
  auto it = Fields.find(Field);
  Result = it == Fields.end() ? 0 : static_cast<int32_t>(std::strtoll(it->second.c_str(), nullptr, 10));
  return S_OK;
}
HRESULT TRectPrimitive::GetState_Rotation(double& Result) {
  auto it = Fields.find("Rotation");
  Result = it == Fields.end() ? 0 : RealFromText(it->second).value_or(0);
  return S_OK;
}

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
  // The board is its own pair list, so the caller sees later changes to MechanicalPairs.
  Result = static_cast<design::IPCB_MechanicalLayerPairs*>(this);
  return S_OK;
}
HRESULT TBoard::BoardIterator_Create(IPtr<design::IPCB_BoardIterator>& Result) {
  Result = MakeInterfaced<TBoardIterator>(this).Get();
  ++IteratorsCreated;
  return S_OK;
}
HRESULT TBoard::BoardIterator_Destroy(IPtr<design::IPCB_BoardIterator>& AIterator) {
  // A null iterator is refused before the count, so IteratorsDestroyed counts only real ones. As
  // the caller's pointer is cleared, destroying through it twice fails here.
  if (!AIterator) return E_INVALIDARG;
  AIterator = nullptr;
  ++IteratorsDestroyed;
  return S_OK;
}
HRESULT TBoard::GetCount(int32_t& Result) {
  Result = static_cast<int32_t>(MechanicalPairs.size());
  return S_OK;
}
// Works from either side of a pair, and the first pair that has L wins. When none does, Other is
// left untouched and the result is still S_OK.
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

// Automatic handles stay above those already taken. On a new board, taking 5 moves the next to 6,
// taking 3 leaves it at 6, and 0 then gets 6; gaps are not refilled. A handle in use throws before
// anything changes. The caller must enter the object in FObjects itself.
uintptr_t TBoard::TakeHandle(uintptr_t Handle) {
  if (Handle == 0) Handle = FNextHandle;
  if (FObjects.count(Handle)) throw classlib::Exception("object handle " + std::to_string(Handle) + " is in use");
  FNextHandle = std::max(FNextHandle, Handle + 1);
  return Handle;
}

IPtr<TPrimitive> TBoard::AddObject(rtl::TObjectId Kind, uintptr_t Handle) {
  const uintptr_t handle = TakeHandle(Handle);
  auto object = MakeInterfaced<TPrimitive>(Kind, handle);
  FObjects[handle] = object;
  return object;
}

IPtr<TRectPrimitive> TBoard::AddRectangle(rtl::TObjectId Kind, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                                          double Rotation, uintptr_t Handle) {
  const uintptr_t handle = TakeHandle(Handle);
  auto object = MakeInterfaced<TRectPrimitive>(Kind, handle);
  // Stored under the names that the GetState methods look up, hence "X" and "Y" for the first
  // corner.
  object->Fields["X"] = std::to_string(X1);
  object->Fields["Y"] = std::to_string(Y1);
  object->Fields["X2"] = std::to_string(X2);
  object->Fields["Y2"] = std::to_string(Y2);
  object->Fields["Rotation"] = RealText(Rotation);
  FObjects[handle] = IPtr<TPrimitive>(object.Get());
  return object;
}

IPtr<TEmbeddedBoard> TBoard::AddEmbeddedBoard(uintptr_t Handle) {
  const uintptr_t handle = TakeHandle(Handle);
  auto object = MakeInterfaced<TEmbeddedBoard>(static_cast<rtl::TObjectId>(21), handle);  // eEmbeddedBoardObject
  FObjects[handle] = IPtr<TPrimitive>(object.Get());
  return object;
}

IPtr<TPrimitive> TBoard::ObjectByHandle(uintptr_t Handle) const {
  auto it = FObjects.find(Handle);
  return it == FObjects.end() ? IPtr<TPrimitive>() : it->second;
}

// Starts with an empty board, so FBoard is set from the beginning. The methods use it unchecked,
// so SetBoard must not be given null.
TServer::TServer(host::TClient* Client) : TServerModule(Client, "PCB"), FBoard(MakeInterfaced<TBoard>("Board.qbd")) {}

HRESULT TServer::PCBObjectFactory(rtl::TObjectId AObjectId, rtl::TDimensionKind, rtl::TObjectCreationMode,
                                  IPtr<rtl::IPCB_Primitive>& Result) {
  Result = nullptr;
  // Checked first, so a refused kind uses up no handle.
  if (AObjectId < rtl::eNoObject || AObjectId > rtl::eBoardOutlineObject) return E_INVALIDARG;
  // The object is on the board at once, for iterators and lookups to find. It is a plain
  // TPrimitive whatever its kind, without the rectangle or embedded-board interface.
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

HRESULT TServer::LookupObject(uintptr_t AHandle, const classlib::TGUID& AIID, IPtr<classlib::IInterface>& AObject,
                              bool& Found) {
  AObject = nullptr;
  Found = false;
  classlib::IInterface* object = nullptr;
  // The board's handle is tested first, so it wins over an object with the same number.
  if (AHandle == FBoard->Handle)
    object = static_cast<design::IPCB_Board*>(FBoard.Get());
  else if (IPtr<TPrimitive> primitive = FBoard->ObjectByHandle(AHandle))
    object = static_cast<rtl::IPCB_Primitive*>(primitive.Get());
  void* wanted = nullptr;
  if (object && object->QueryInterface(AIID, &wanted) == S_OK) {
    // QueryInterface has already counted a reference for the caller; Attach takes it over, where a
    // second count would keep the object alive forever.
    AObject = IPtr<classlib::IInterface>::Attach(static_cast<classlib::IInterface*>(wanted));
    Found = true;
  }
  return S_OK;
}

HRESULT TServer::CreatePCBWideStringList(IPtr<design::IPCB_WideStrings>& Result) {
  Result = MakeInterfaced<TWideStrings>().Get();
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
