#pragma once
// Layer sets: a set of layers kept as four partitions (signal, mechanical, internal plane, standard), each
// either finite (the layers of Included) or infinite (every layer of its family except those of
// Excluded); inclusion, exclusion, the set algebra, comparison, iteration, a readable text and a stored
// text that reads back. Also the factory objects through which scripts obtain sets.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "design/layer_hash.h"

namespace design {

using classlib::Exception;
QL_EXCEPTION_CLASS(EPCB_LayerSetException, Exception)

enum TSetPartitionKind : int32_t { spSignal, spMechanical, spInternal, spStandard };
constexpr int32_t cSetPartitionCount = 4;

class TSetPartition : public classlib::TObject {
  QL_DECLARE_CLASS(TSetPartition)
 public:
  bool IncludeAll = false;
  std::unique_ptr<TLayerHash> Included;
  std::unique_ptr<TLayerHash> Excluded;

  std::unique_ptr<TSetPartition> Replicate() const;
  // Takes over Other's flag and hashes (Other keeps none); copies them.
  void TakeFrom(TSetPartition& Other);
  void CopyFrom(const TSetPartition& Other);
  bool Contains(TV7_Layer L) const;
  // IncludeAll without a layer that is excluded and not included.
  bool IsFull() const;
  // Layers excluded and not included again.
  std::vector<TV7_Layer> EffectiveExclusions() const;
  int32_t IncludedCount() const { return Included ? Included->Count() : 0; }
  void Reset(bool All);
};

class TPCB_LayerSetBase : public classlib::TInterfacedObject, public IPCB_LayerSet, public ILayerSetObject {
  QL_DECLARE_CLASS(TPCB_LayerSetBase)
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IPCB_LayerSet, ILayerSetObject)
 public:
  TPCB_LayerSetBase();
  static IPtr<TPCB_LayerSetBase> New() { return classlib::MakeInterfaced<TPCB_LayerSetBase>(); }

  // Class functions of the scripts.
  static IPtr<IPCB_LayerSet> Create(const TV6_LayerSet& LayerSet);
  static IPtr<IPCB_LayerSet> Complement(IPCB_LayerSet* SetA);
  static IPtr<IPCB_LayerSet> Union(IPCB_LayerSet* SetA, IPCB_LayerSet* SetB);
  static IPtr<IPCB_LayerSet> Intersection(IPCB_LayerSet* SetA, IPCB_LayerSet* SetB);
  static IPtr<IPCB_LayerSet> DeserializeFromString(const std::string& S);

  // ILayerSetObject
  TPCB_LayerSetBase* GetObject() override { return this; }

  // IPCB_LayerSet
  bool Contains(TV7_Layer L) override;
  IPCB_LayerSet* Include(IPCB_LayerIterator* I) override;
  IPCB_LayerSet* Include(TV7_Layer L) override;
  IPCB_LayerSet* Include(TLayerPartitionSet P) override;
  IPCB_LayerSet* IncludeA(const std::vector<TV7_Layer>& Layers) override;
  IPCB_LayerSet* Include(IPCB_LayerSet* Other) override;
  IPCB_LayerSet* Exclude(TV7_Layer L) override;
  IPCB_LayerSet* ExcludeA(const std::vector<TV7_Layer>& Layers) override;
  IPCB_LayerSet* Exclude(TLayerPartitionSet P) override;
  IPCB_LayerSet* ExcludeAllLayers() override;
  bool IsFinite() override;
  IPtr<IPCB_LayerIterator> LayerIterator() override;
  TV7_Layer GetFirstLayer() override;
  IPCB_LayerSet* ExcludeSignalLayers() override;
  IPCB_LayerSet* ExcludeMechanicalLayers() override;
  IPCB_LayerSet* ExcludeInternalPlaneLayers() override;
  IPCB_LayerSet* IncludeSignalLayers() override;
  IPCB_LayerSet* IncludeMiscLayers() override;
  IPCB_LayerSet* IncludeMechanicalLayers() override;
  IPCB_LayerSet* IncludeInternalPlaneLayers() override;
  IPCB_LayerSet* IncludeStandardLayers() override;
  IPCB_LayerSet* IncludeAllLayers() override;
  bool ContainsInternalPlaneLayers() override;
  IPtr<IPCB_LayerSet> Complement() override;
  IPtr<IPCB_LayerSet> Intersection(IPCB_LayerSet* Other) override;
  IPtr<IPCB_LayerSet> Union(IPCB_LayerSet* Other) override;
  bool IsAllLayers() override;
  bool IsEmpty() override;
  IPtr<IPCB_LayerSet> Replicate() override;
  std::string ToString() override;
  bool EqualTo(IPCB_LayerSet* Other) override;
  bool EqualTo(TLayerPartitionSet P) override;
  std::string SerializeToString() override;
  IPCB_LayerSet* Include(const TV6_LayerSet& S) override;
  IPCB_LayerSet* IncludeV6(TV6_Layer L) override;

  TSetPartition& PartitionOf(TSetPartitionKind K) { return FPartitions[static_cast<size_t>(K)]; }

 private:
  IPCB_LayerSet* Self() { return this; }
  TSetPartition& PartitionFor(TV7_Layer L);
  void IncludeFamily(TSetPartitionKind K);
  void ExcludeFamily(TSetPartitionKind K);

  std::array<TSetPartition, cSetPartitionCount> FPartitions;
};

// The set behind an interface, nil for nil; an interface of another kind fails with "Assertion failure".
TPCB_LayerSetBase* SetObject(IPCB_LayerSet* S);
// The set partition a single layer belongs to; a group fails with "Assertion failure".
TSetPartitionKind SetPartitionKind(TV7_Layer L);
// The hash's stored text: version, class name and one entry per layer.
std::string SerializeLayerHash(TCustomLayerHash& Hash, const std::string& ClassName);

class TLayerSetUtils : public classlib::TInterfacedObject, public IPCB_LayerSetUtils {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IPCB_LayerSetUtils)
 public:
  IPtr<IPCB_LayerSet> SingleLayer(TV7_Layer L) override;
  IPtr<IPCB_LayerSet> FromPartitions(TLayerPartitionSet P) override;
  IPtr<IPCB_LayerSet> FromLayerArray(const std::vector<TV7_Layer>& Layers) override;
  IPtr<IPCB_LayerSet> FromV6LayerSet(const TV6_LayerSet& S) override;
  IPtr<IPCB_LayerSet> FromLayerIterator(IPCB_LayerIterator* I) override;
  IPtr<IPCB_LayerSet> Complement(IPCB_LayerSet* A) override;
  IPtr<IPCB_LayerSet> Union(IPCB_LayerSet* A, IPCB_LayerSet* B) override;
  IPtr<IPCB_LayerSet> Intersection(IPCB_LayerSet* A, IPCB_LayerSet* B) override;
  bool Disjoint(IPCB_LayerSet* A, IPCB_LayerSet* B) override;
  bool Equal(IPCB_LayerSet* A, IPCB_LayerSet* B) override;
  IPtr<IPCB_LayerSet> CreateLayerSet() override;
  IPtr<IPCB_LayerSet> NonEditableLayers() override;
  IPtr<IPCB_LayerSet> EmptyLayers() override;
  IPtr<IPCB_LayerSet> InternalPlaneLayers() override;
  IPtr<IPCB_LayerSet> AllLayers() override;
  IPtr<IPCB_LayerSet> SignalLayers() override;
  IPtr<IPCB_LayerSet> StandardLayers() override;
  IPtr<IPCB_LayerSet> MechanicalLayers() override;
  IPtr<IPCB_LayerSet> DeserializeFromString(const std::string& S) override;
  std::string SerializeToString(IPCB_LayerSet* ASet) override;
};

class TPCBFactory : public classlib::TInterfacedObject, public IPCB_Factory {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IPCB_Factory)
 public:
  HRESULT CreateLayerSet(IPtr<IPCB_LayerSet>& Result) override;
  HRESULT SingleLayerSet(TV7_Layer L, IPtr<IPCB_LayerSet>& Result) override;
  IPtr<IPCB_LayerSet> AllLayers() override;
  IPtr<IPCB_LayerSet> SignalLayers() override;
  HRESULT FromPartitions(TLayerPartitionSet P, IPtr<IPCB_LayerSet>& Result) override;
  HRESULT FromV6LayerSet(const TV6_LayerSet& S, IPtr<IPCB_LayerSet>& Result) override;
};

// The module-wide factory objects, made on first use (LayerSet and LayerSetUtils are the same object).
IPtr<IPCB_LayerSetUtils> LayerSetUtils();
inline IPtr<IPCB_LayerSetUtils> LayerSet() { return LayerSetUtils(); }
IPtr<IPCB_Factory> PCBFactory();
void FinalizeLayerSets();

}  // namespace design
