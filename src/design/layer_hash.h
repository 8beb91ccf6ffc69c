#pragma once
// Layer-keyed tables: a layer hash maps a layer to an integer (or an object reference) and can fall back
// from a layer to its wider group; the layer-to-layer map holds a board's mirror pairs. Also the
// iterators over layer hashes, layer sets and layer lists, the layer-utility object, and the routines
// scripts use with layer hashes.

#include <functional>
#include <memory>
#include <vector>

#include "classlib/object.h"
#include "design/hash_table.h"
#include "design/pcb_interfaces.h"

namespace design {

class TCustomLayerHash : public classlib::TObject, public TCustomPointerBucketList {
  QL_DECLARE_CLASS(TCustomLayerHash)
 public:
  TCustomLayerHash(bool InheritFromParent, int32_t Capacity, uintptr_t DefaultValue);
  ~TCustomLayerHash() override;

  // A table that inherits keeps explicit default values: they override a parent's value.
  bool OmitDefaults() final { return !FInheritFromParent; }
  // Spreads the layer values over the buckets, so that the standard layers do not share one.
  int32_t HashKey(uintptr_t Key) final { return LayerBucket(Key); }
  // Keys are layer values and values plain numbers: nothing to compare but identity, nothing to release.
  // With these hooks fixed the lookups below run without calling them.
  bool KeysEqual(uintptr_t A, uintptr_t B) final { return A == B; }
  void ReleaseKey(uintptr_t) final {}
  void ReleaseValue(uintptr_t) final {}
  uintptr_t DefaultValue(uintptr_t) final { return FDefaultValue; }
  bool FindItem(uintptr_t Key, int32_t& Bucket, int32_t& Index) final;
  uintptr_t GetValue(uintptr_t Key) final {
    if (const TBucketItem* item = ItemIn(LayerBucket(Key), Key)) return item->Value;
    return MissingValue();
  }
  bool Find(uintptr_t Key, uintptr_t& Value) final {
    const TBucketItem* item = ItemIn(LayerBucket(Key), Key);
    if (item) Value = item->Value;
    return item != nullptr;
  }
  void SetValue(uintptr_t Key, uintptr_t Value) final {
    const bool omit = !FInheritFromParent && HasDefault() && Value == FDefaultValue;
    const int32_t bucket = LayerBucket(Key);
    TBucketItem* item = ItemIn(bucket, Key);
    if (item && !omit)
      item->Value = Value;
    else
      AddOrDelete(bucket, Key, Value, item, omit);
  }
  // Copies the entries whose layer Filter contains (all without a filter), with set-value semantics.
  virtual void CopyTo(TCustomLayerHash& Target, IPCB_LayerSet* Filter);
  // Frees every value as an object and sets it to nil.
  virtual void FreeValues();
  // The same for values that Resolve turns into an object; the others stay as they are.
  void FreeValuesBy(const std::function<classlib::TObject*(uintptr_t)>& Resolve);

  bool Exists(TV7_Layer L) { return ItemIn(LayerBucket(L.ID), L.ID) != nullptr; }
  uintptr_t GetLayerValue(TV7_Layer L);
  void SetLayerValue(TV7_Layer L, uintptr_t V) { SetValue(L.ID, V); }
  void RemoveLayer(TV7_Layer L) {
    if (ItemIn(LayerBucket(L.ID), L.ID)) Remove(L.ID);
  }
  IPtr<ILayerValueIterator> LayerIterator();

  bool InheritFromParent() const { return FInheritFromParent; }
  uintptr_t GetDefaultValue() const { return FDefaultValue; }

 private:
  // Fibonacci hashing: the top bits of the product pick the bucket.
  int32_t LayerBucket(uintptr_t Key) const {
    const uint64_t product = uint32_t{static_cast<uint32_t>(Key) * 0x9E3779B1u};
    return static_cast<int32_t>(product >> (32 - BucketBits()));
  }
  uintptr_t MissingValue() const;
  void AddOrDelete(int32_t Bucket, uintptr_t Key, uintptr_t Value, TBucketItem* Item, bool Omit);
  bool FInheritFromParent;
};

class TLayerHash : public TCustomLayerHash {
  QL_DECLARE_CLASS(TLayerHash)
 public:
  using TCustomLayerHash::TCustomLayerHash;
};

// Values are layers.
class TLayerToLayer : public TCustomLayerHash {
  QL_DECLARE_CLASS(TLayerToLayer)
 public:
  using TCustomLayerHash::TCustomLayerHash;
  TLayerToLayer() : TCustomLayerHash(false, 8, 0) {}
};

// ---- iterators ----

// Filter, restart flag and the filter operations of every layer iterator.
template <class I>
class TLayerIteratorBase : public classlib::TInterfacedObject, public I {
 public:
  bool First() override {
    Reset();
    return this->Next();
  }
  void Reset() override { FRestart = true; }
  void AddFilter_SignalLayers() override;
  void AddFilter_ElectricalLayers() override;
  void AddFilter_InternalPlaneLayers() override;
  void AddFilter_MechanicalLayers() override;
  void AddFilter_MiscLayers() override;
  void SetFilter_LayerSet(IPCB_LayerSet* ASet) override { FFilter = ASet; }
  void SetFilter_Partitions(TLayerPartitionSet P) override;

 protected:
  bool Accepted(TV7_Layer L) { return !FFilter || FFilter->Contains(L); }
  IPtr<IPCB_LayerSet> FFilter;
  bool FRestart = true;
};

// The keys of one layer hash; as a value iterator also their values.
template <class I>
class THashLayerIterator : public TLayerIteratorBase<I> {
 public:
  explicit THashLayerIterator(TCustomLayerHash* Hash);
  ~THashLayerIterator() override;
  bool Next() override;
  TV7_Layer Layer() override;
  uintptr_t GetValue();
  void SetValue(uintptr_t V);

 private:
  TCustomLayerHash* FHash;  // nil once the hash is gone: the walk is then over
  int FNotification = 0;
  std::unique_ptr<TBucketListIterator> FIterator;
};

class TLayerIterator : public THashLayerIterator<IPCB_LayerIterator> {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IPCB_LayerIterator)
 public:
  using THashLayerIterator::THashLayerIterator;
};

class TLayerValueIterator : public THashLayerIterator<ILayerValueIterator> {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, ILayerValueIterator, IPCB_LayerIterator)
 public:
  using THashLayerIterator::THashLayerIterator;
};

// The keys of several hashes (nil ones skipped), array order then hash order. Owner (the set) stays alive
// as long as the iterator; a hash that its set drops meanwhile counts as walked.
class TLayerSetIterator : public TLayerIteratorBase<IPCB_LayerIterator> {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IPCB_LayerIterator)
 public:
  TLayerSetIterator(std::vector<TCustomLayerHash*> Hashes, IPtr<IInterface> Owner);
  ~TLayerSetIterator() override;
  bool Next() override;
  TV7_Layer Layer() override;

 private:
  std::vector<TCustomLayerHash*> FHashes;
  std::vector<int> FNotifications;
  IPtr<IInterface> FOwner;
  int32_t FIndex = -1;
  std::unique_ptr<TBucketListIterator> FCurrent;
};

class TLayerListIterator : public TLayerIteratorBase<IPCB_LayerListIterator> {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IPCB_LayerListIterator, IPCB_LayerIterator)
 public:
  explicit TLayerListIterator(std::vector<TV7_Layer> List) : FList(std::move(List)) {}
  bool Next() override;
  TV7_Layer Layer() override;
  bool GetForward() override { return FForward; }
  void SetForward(bool Value) override { FForward = Value; }
  int32_t Position() override;

 private:
  bool InRange() const { return FPos >= 0 && FPos < static_cast<int32_t>(FList.size()); }
  std::vector<TV7_Layer> FList;
  int32_t FPos = -1;
  bool FForward = false;
};

// ---- the layer-utility object ----

class TLayerUtils : public classlib::TInterfacedObject, public IPCB_LayerUtils {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IPCB_LayerUtils)
 public:
  HRESULT ToString(TV7_Layer L, std::string& Result) override;
  HRESULT IsMidLayer(TV7_Layer L, bool& Result) override;
  HRESULT IsMechanicalLayer(TV7_Layer L, bool& Result) override;
  HRESULT IsInternalPlaneLayer(TV7_Layer L, bool& Result) override;
  HRESULT FirstLayerInRange(TLayerPartition P, IPCB_LayerSet* ASet, TV7_Layer& Result) override;
  HRESULT LayerIterator_PossibleEmberineLayers(IPtr<IPCB_LayerListIterator>& Result) override;
};

// The module-wide layer-utility object (ILayer and LayerUtils), made on first use.
IPtr<IPCB_LayerUtils> LayerUtils();

// ---- routines ----
void GetMirrorLayers(IPCB_Board* Board, TLayerToLayer* MirrorArray);
bool IsUniform(TCustomLayerHash* LayerHash, IPCB_LayerSet* ALayerSet);
void MinNonZeroInteger(intptr_t& AInfo, uintptr_t AKey, uintptr_t& AData, bool& AContinue);
void MaxNonZeroInteger(intptr_t& AInfo, uintptr_t AKey, uintptr_t& AData, bool& AContinue);
bool LayerPairsEqual(TV7_Layer L1A, TV7_Layer L1B, TV7_Layer L2A, TV7_Layer L2B);

// Frees the layer-utility object (design::Finalize).
void FinalizeLayerUtils();

}  // namespace design
