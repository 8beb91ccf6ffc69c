/*
 * Keeps values per layer in a bucket table, walks such tables and layer lists, and answers layer
 * questions for callers that expect result codes. An inheriting table climbs from a layer to its
 * parents before it falls back on the default value. The iterators share a filter and a restart
 * flag: Reset just raises the flag, and the following Next goes to the start. Those over hashes
 * hold plain pointers and learn through destroy notifications when a hash goes. GetMirrorLayers
 * fills a layer-to-layer table from fixed pairs first and then from the board.
 */
#include "design/layer_hash.h"

#include "design/layer_set.h"

namespace design {

using classlib::EListError;
using classlib::E_UNEXPECTED;
using classlib::OleCheck;
using classlib::S_OK;

QL_DEFINE_CLASS(TCustomLayerHash, classlib::TObject)
QL_DEFINE_CLASS(TLayerHash, TCustomLayerHash)
QL_DEFINE_CLASS(TLayerToLayer, TCustomLayerHash)

// ---------------------------------------------------------------- layer hash

TCustomLayerHash::TCustomLayerHash(bool InheritFromParent, int32_t Capacity, uintptr_t DefaultValue)
    : TCustomPointerBucketList(Capacity), FInheritFromParent(InheritFromParent) {
  // The field belongs to the base class, so it cannot stand in the initializer list.
  FDefaultValue = DefaultValue;
}

TCustomLayerHash::~TCustomLayerHash() = default;

// Bucket is set even when the key is absent; Index is then -1.
bool TCustomLayerHash::FindItem(uintptr_t Key, int32_t& Bucket, int32_t& Index) {
  Bucket = LayerBucket(Key);
  const TBucketItem* item = ItemIn(Bucket, Key);
  Index = item ? IndexOf(Bucket, item) : -1;
  return item != nullptr;
}

uintptr_t TCustomLayerHash::MissingValue() const {
  if (HasDefault()) return FDefaultValue;
  throw EListError("GetValue for missing Key");
}

// SetValue overwrites an existing entry itself, so an Item that arrives here comes with Omit set.
// With default 0 and no inheritance, setting 0 on a stored layer deletes its entry, setting 0 on
// an absent one does nothing, and setting 7 on an absent one adds it.
void TCustomLayerHash::AddOrDelete(int32_t Bucket, uintptr_t Key, uintptr_t Value, TBucketItem* Item, bool Omit) {
  if (Item)
    DeleteItem(Bucket, IndexOf(Bucket, Item));  // set to the default: the entry goes
  else if (!Omit)
    AddItem(Bucket, Key, Value);
}

// Without inheritance this is a plain lookup. With it the walk goes from L through ParentLayer
// until an entry is found or the ID becomes 0. The variable tried keeps the last layer looked up,
// because the loop's own variable is 0 by the time the error text needs a name.
uintptr_t TCustomLayerHash::GetLayerValue(TV7_Layer L) {
  if (!FInheritFromParent) return GetValue(L.ID);
  TV7_Layer tried = L;
  for (TV7_Layer cur = L; cur.ID != 0; cur = ParentLayer(cur)) {
    tried = cur;
    uintptr_t value = 0;
    if (Find(cur.ID, value)) return value;
  }
  // The default comes after the whole chain, so a value stored for a parent wins over it.
  if (HasDefault()) return DefaultValue(L.ID);
  throw EListError("Could not find value for Layer=" + LayerName(tried));
}

void TCustomLayerHash::CopyTo(TCustomLayerHash& Target, IPCB_LayerSet* Filter) {
  Target.Resize(Count());
  // SetValue applies the target's own default rule: a value that equals the default of a target
  // without inheritance is left out there, even if this table stores it.
  VisitItems([&](uintptr_t key, uintptr_t value) {
    if (!Filter || Filter->Contains(TV7_Layer(static_cast<uint32_t>(key)))) Target.SetValue(key, value);
  });
}

// Zero values are skipped without asking Resolve. An object must stand under one key only, since
// just the entry at hand is cleared before the delete.
void TCustomLayerHash::FreeValuesBy(const std::function<classlib::TObject*(uintptr_t)>& Resolve) {
  std::unique_ptr<TBucketListIterator> it = CreateIterator();
  while (it->MoveNext()) {
    classlib::TObject* obj = it->GetData() ? Resolve(it->GetData()) : nullptr;
    if (!obj) continue;
    // Cleared before the delete, so that code run by the destructor does not find the dying object
    // in this table.
    it->SetData(0);
    delete obj;
  }
}

void TCustomLayerHash::FreeValues() {
  // values put here by native code are object addresses
  FreeValuesBy([](uintptr_t v) { return reinterpret_cast<classlib::TObject*>(v); });
}

// The iterator does not keep this table alive; once the table is destroyed the iterator reports
// the end.
IPtr<ILayerValueIterator> TCustomLayerHash::LayerIterator() {
  return IPtr<ILayerValueIterator>(classlib::MakeInterfaced<TLayerValueIterator>(this).Get());
}

// ---------------------------------------------------------------- iterators

namespace {

// Filter := Filter ∪ Extra, an empty set standing in for a missing filter.
void AddToFilter(IPtr<IPCB_LayerSet>& Filter, IPtr<IPCB_LayerSet> Extra) {
  // No filter accepts every layer, so the first addition narrows the walk to Extra and later ones
  // widen it: signal layers first, then signal and mechanical layers together.
  if (!Filter) OleCheck(PCBFactory()->CreateLayerSet(Filter));
  Filter = Filter->Union(Extra.Get());
}

}  // namespace

template <class I>
void TLayerIteratorBase<I>::AddFilter_SignalLayers() {
  AddToFilter(FFilter, LayerSetUtils()->SignalLayers());
}
template <class I>
void TLayerIteratorBase<I>::AddFilter_ElectricalLayers() {
  AddToFilter(FFilter, LayerSetUtils()->FromPartitions(PartitionBit(eV7_TopLayer) | PartitionBit(eMidLayers) |
                                                       PartitionBit(eV7_BottomLayer) |
                                                       PartitionBit(eInternalPlaneLayers)));
}
template <class I>
void TLayerIteratorBase<I>::AddFilter_InternalPlaneLayers() {
  AddToFilter(FFilter, LayerSetUtils()->InternalPlaneLayers());
}
template <class I>
void TLayerIteratorBase<I>::AddFilter_MechanicalLayers() {
  AddToFilter(FFilter, LayerSetUtils()->MechanicalLayers());
}
template <class I>
void TLayerIteratorBase<I>::AddFilter_MiscLayers() {
  AddToFilter(FFilter, LayerSetUtils()->FromPartitions(PartitionBit(eV7_NoLayer) | PartitionRange(6, 26)));
}
template <class I>
void TLayerIteratorBase<I>::SetFilter_Partitions(TLayerPartitionSet P) {
  // Replaces the filter instead of adding to it. With P = 0 the filter is a set into which nothing
  // was put, which is not the same as having no filter.
  FFilter = LayerSetUtils()->FromPartitions(P);
}

// The filter methods are defined in this source file, so each interface used with the base needs
// its instantiation here.
template class TLayerIteratorBase<IPCB_LayerIterator>;
template class TLayerIteratorBase<ILayerValueIterator>;
template class TLayerIteratorBase<IPCB_LayerListIterator>;

template <class I>
THashLayerIterator<I>::THashLayerIterator(TCustomLayerHash* Hash) : FHash(Hash), FIterator(Hash->CreateIterator()) {
  // When the hash dies first, the walk ends: Next answers False, Layer and GetValue answer 0, and
  // the destructor has nothing left to unregister.
  FNotification = Hash->AddDestroyNotification([this](classlib::TObject*) {
    FIterator.reset();
    FHash = nullptr;
  });
}

template <class I>
THashLayerIterator<I>::~THashLayerIterator() {
  // The notification captures this iterator, so it must be withdrawn while the hash still lives.
  if (FHash) FHash->RemoveDestroyNotification(FNotification);
}

// FRestart starts out True, so the first Next goes to the first entry without a call of First.
// Entries that the filter refuses are passed over within the same call.
template <class I>
bool THashLayerIterator<I>::Next() {
  if (!FIterator) return false;
  bool found;
  if (this->FRestart) {
    this->FRestart = false;
    found = FIterator->First();
  } else {
    found = FIterator->Next();
  }
  while (found && !this->Accepted(Layer())) found = FIterator->Next();
  return found;
}

template <class I>
TV7_Layer THashLayerIterator<I>::Layer() {
  return TV7_Layer(FIterator ? static_cast<uint32_t>(FIterator->GetKey()) : 0);
}

template <class I>
uintptr_t THashLayerIterator<I>::GetValue() {
  return FIterator ? FIterator->GetData() : 0;
}

template <class I>
void THashLayerIterator<I>::SetValue(uintptr_t V) {
  // A read without a hash can answer 0, but a write would be lost, so it throws.
  if (!FIterator) throw EEOFException("");
  FIterator->SetData(V);
}

template class THashLayerIterator<IPCB_LayerIterator>;
template class THashLayerIterator<ILayerValueIterator>;

// FNotifications takes its size from FHashes after the move, which relies on FHashes being
// declared before it. Missing hashes keep the number 0.
TLayerSetIterator::TLayerSetIterator(std::vector<TCustomLayerHash*> Hashes, IPtr<IInterface> Owner)
    : FHashes(std::move(Hashes)), FNotifications(FHashes.size(), 0), FOwner(std::move(Owner)) {
  for (size_t i = 0; i < FHashes.size(); ++i)
    if (FHashes[i])
      FNotifications[i] = FHashes[i]->AddDestroyNotification([this, i](classlib::TObject*) {
        FHashes[i] = nullptr;
        // FIndex stays where it is, so the following Next goes on with the hash after the dead
        // one.
        if (FIndex == static_cast<int32_t>(i)) FCurrent.reset();
      });
}

TLayerSetIterator::~TLayerSetIterator() {
  for (size_t i = 0; i < FHashes.size(); ++i)
    if (FHashes[i]) FHashes[i]->RemoveDestroyNotification(FNotifications[i]);
}

// Finishes the current hash, then looks for the next one that exists and has entries. For {nil, A,
// empty, B} FIndex goes to 1, then 3, then 4, where the walk ends; further calls keep answering
// False until a restart.
bool TLayerSetIterator::Next() {
  if (FRestart) {
    FRestart = false;
    FIndex = -1;
    FCurrent.reset();
  }
  for (;;) {
    if (FCurrent) {
      while (FCurrent->MoveNext())
        if (Accepted(Layer())) return true;
      FCurrent.reset();
    }
    ++FIndex;
    while (FIndex < static_cast<int32_t>(FHashes.size()) &&
           (!FHashes[static_cast<size_t>(FIndex)] || FHashes[static_cast<size_t>(FIndex)]->Count() == 0))
      ++FIndex;
    if (FIndex >= static_cast<int32_t>(FHashes.size())) return false;
    FCurrent = FHashes[static_cast<size_t>(FIndex)]->CreateIterator();
  }
}

TV7_Layer TLayerSetIterator::Layer() {
  return TV7_Layer(FCurrent ? static_cast<uint32_t>(FCurrent->GetKey()) : 0);
}

// A list of three gives positions 0, 1, 2 forward and 2, 1, 0 backward. The position then rests
// outside the list, at 3 or -1, so that turning the direction right after the end comes back to
// the last layer given. An empty list ends at once in both directions.
bool TLayerListIterator::Next() {
  const auto count = static_cast<int32_t>(FList.size());
  if (FRestart) {
    FRestart = false;
    FPos = FForward ? 0 : count - 1;
  } else if (FForward) {
    if (FPos <= count) ++FPos;
  } else if (FPos >= 0) {
    --FPos;
  }
  while (InRange() && !Accepted(FList[static_cast<size_t>(FPos)])) FPos += FForward ? 1 : -1;
  return InRange();
}

TV7_Layer TLayerListIterator::Layer() { return InRange() ? FList[static_cast<size_t>(FPos)] : cV7_NoLayer; }

int32_t TLayerListIterator::Position() {
  // Before the first step this tells where the walk will begin, with the filter not yet applied.
  if (FRestart) return FForward ? 0 : static_cast<int32_t>(FList.size()) - 1;
  return FPos;
}

// ---------------------------------------------------------------- layer utilities

namespace {

// Made at first use; a plain global, so that letting it go makes nothing when it was never used.
constinit IPtr<IPCB_LayerUtils> gLayerUtils;

IPtr<IPCB_LayerUtils>& TheLayerUtils() { return gLayerUtils; }

// Turns an exception into a result code, so that none leaves the interface methods that use it.
template <class F>
HRESULT Guarded(F f) {
  try {
    f();
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// The numbered layers 1 .. n of a numbered partition.
std::vector<TV7_Layer> NumberedLayers(TLayerPartition P) {
  // The other partitions give an empty list, which the callers read as "not numbered".
  std::vector<TV7_Layer> layers;
  if (P == eMidLayers)
    for (int32_t i = 1; i <= 30; ++i) layers.push_back(MidLayer(i));
  else if (P == eInternalPlaneLayers)
    for (int32_t i = 1; i <= 16; ++i) layers.push_back(InternalPlaneLayer(i));
  else if (P == eMechanicalLayers)
    for (int32_t i = 1; i <= 32; ++i) layers.push_back(MechanicalLayer(i));
  return layers;
}

}  // namespace

IPtr<IPCB_LayerUtils> LayerUtils() {
  IPtr<IPCB_LayerUtils>& utils = TheLayerUtils();
  if (!utils) utils = classlib::MakeInterfaced<TLayerUtils>().Get();
  return utils;
}

// Drops the module's own reference; a later LayerUtils call makes a new object.
void FinalizeLayerUtils() { TheLayerUtils().Reset(); }

HRESULT TLayerUtils::ToString(TV7_Layer L, std::string& Result) {
  Result.clear();
  return Guarded([&] { Result = LayerName(L); });
}
HRESULT TLayerUtils::IsMidLayer(TV7_Layer L, bool& Result) {
  Result = design::IsMidLayer(L);
  return S_OK;
}
HRESULT TLayerUtils::IsMechanicalLayer(TV7_Layer L, bool& Result) {
  Result = design::IsMechanicalLayer(L);
  return S_OK;
}
HRESULT TLayerUtils::IsInternalPlaneLayer(TV7_Layer L, bool& Result) {
  Result = design::IsInternalPlaneLayer(L);
  return S_OK;
}

// Finds the lowest numbered layer that ASet does not contain: with mid layers 1 and 2 in the set
// it gives mid layer 3. A missing set, a partition without numbers or a set that holds the whole
// range gives cV7_NoLayer, still with S_OK.
HRESULT TLayerUtils::FirstLayerInRange(TLayerPartition P, IPCB_LayerSet* ASet, TV7_Layer& Result) {
  Result = cV7_NoLayer;
  return Guarded([&] {
    if (!ASet) return;
    for (TV7_Layer L : NumberedLayers(P))
      if (!ASet->Contains(L)) {
        Result = L;
        return;
      }
  });
}

HRESULT TLayerUtils::LayerIterator_PossibleEmberineLayers(IPtr<IPCB_LayerListIterator>& Result) {
  Result = nullptr;
  return Guarded([&] {
    std::vector<TV7_Layer> all;
    for (int32_t p = 0; p < cPartitionCount; ++p) {
      std::vector<TV7_Layer> numbered = NumberedLayers(static_cast<TLayerPartition>(p));
      if (numbered.empty())
        all.push_back(PartitionLayer(p));
      else
        all.insert(all.end(), numbered.begin(), numbered.end());
    }
    auto it = classlib::MakeInterfaced<TLayerListIterator>(std::move(all));
    // A list iterator walks backward unless told otherwise.
    it->SetForward(true);
    Result = it.Get();
  });
}

// ---------------------------------------------------------------- routines

void GetMirrorLayers(IPCB_Board* Board, TLayerToLayer* MirrorArray) {
  QL_ASSERT(MirrorArray != nullptr, "");
  // Entries left from another board would otherwise survive for layers that this one does not
  // have.
  MirrorArray->Clear();
  auto pair = [&](TV7_Layer a, TV7_Layer b) {
    MirrorArray->SetLayerValue(a, b.ID);
    MirrorArray->SetLayerValue(b, a.ID);
  };
  pair(cV7_TopLayer, cV7_BottomLayer);
  pair(TV7_Layer(33), TV7_Layer(34));  // overlays
  pair(TV7_Layer(35), TV7_Layer(36));  // pastes
  pair(TV7_Layer(37), TV7_Layer(38));  // solder masks
  for (uint32_t self : {74u, 56u, 73u, 55u}) MirrorArray->SetLayerValue(TV7_Layer(self), self);
  if (!Board) return;

  auto collect = [](IPtr<IPCB_LayerObjectIterator> it) {
    std::vector<TV7_Layer> layers;
    bool more = false;
    if (!it) return layers;
    // A failing call throws through OleCheck, while a position without an object is skipped.
    for (OleCheck(it->First(more)); more; OleCheck(it->Next(more))) {
      IPtr<IPCB_LayerObject> object;
      OleCheck(it->GetLayerObject(object));
      TV7_Layer layer;
      if (object) OleCheck(object->GetV7_LayerID(layer));
      if (object) layers.push_back(layer);
    }
    return layers;
  };
  IPtr<IPCB_LayerObjectIterator> electrical, mechanical;
  OleCheck(Board->ElectricalLayerIterator(electrical));
  const std::vector<TV7_Layer> stack = collect(electrical);
  // an empty stack pairs nothing (there is no middle to find)
  const auto count = static_cast<int32_t>(stack.size());
  // Pairs from the outside in: four layers give 0-3 and 1-2; three give 0-2 and the middle one
  // with itself. The test on count is needed because (0 - 1) / 2 is 0 in C++, which would let i =
  // 0 through on an empty stack.
  for (int32_t i = 0; count > 0 && i <= (count - 1) / 2; ++i) {
    const TV7_Layer a = stack[static_cast<size_t>(i)], b = stack[static_cast<size_t>(count - 1 - i)];
    if (IsElectricalLayer(a) && IsElectricalLayer(b)) pair(a, b);
  }
  OleCheck(Board->MechanicalLayerIterator(mechanical));
  IPtr<IPCB_MechanicalLayerPairs> pairs;
  OleCheck(Board->GetMechanicalPairs(pairs));
  for (TV7_Layer layer : collect(mechanical)) {
    // A mechanical layer without a partner is its own mirror.
    TV7_Layer other = layer;
    bool found = false;
    if (pairs) OleCheck(pairs->PairedLayer(layer, other, found));
    MirrorArray->SetLayerValue(layer, found ? other.ID : layer.ID);
  }
}

// Compares stored entries only, so a layer that merely falls back on the default does not count.
// No hash, no entries or none within the set also means uniform.
bool IsUniform(TCustomLayerHash* LayerHash, IPCB_LayerSet* ALayerSet) {
  if (!LayerHash) return true;
  std::unique_ptr<TBucketListIterator> it = LayerHash->CreateIterator();
  bool any = false;
  uintptr_t first = 0;
  while (it->MoveNext()) {
    if (ALayerSet && !ALayerSet->Contains(TV7_Layer(static_cast<uint32_t>(it->GetKey())))) continue;
    if (!any) {
      any = true;
      first = it->GetData();
    } else if (it->GetData() != first) {
      return false;
    }
  }
  return true;
}

// Visitor for a walk over a hash; zero counts as unset. AInfo must start high: from INTPTR_MAX the
// values 0, 7, 3 leave 3. The cast to a signed type makes negative values sort below positive
// ones.
void MinNonZeroInteger(intptr_t& AInfo, uintptr_t, uintptr_t& AData, bool& AContinue) {
  AContinue = true;
  const auto v = static_cast<intptr_t>(AData);
  if (v != 0 && v < AInfo) AInfo = v;
}

// AInfo must start low: from 0, the values -4 and -2 would leave 0.
void MaxNonZeroInteger(intptr_t& AInfo, uintptr_t, uintptr_t& AData, bool& AContinue) {
  AContinue = true;
  const auto v = static_cast<intptr_t>(AData);
  if (v != 0 && v > AInfo) AInfo = v;
}

// The order within a pair does not matter: (1, 2) equals (2, 1).
bool LayerPairsEqual(TV7_Layer L1A, TV7_Layer L1B, TV7_Layer L2A, TV7_Layer L2B) {
  return (L1A == L2A && L1B == L2B) || (L1A == L2B && L1B == L2A);
}

}  // namespace design
