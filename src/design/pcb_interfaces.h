#pragma once
// The board editor's programming interfaces that this library implements (layer sets, layer iterators,
// the layer utilities and the factories) or calls (the board's layer stack and mechanical pairs).
//
// The layer-set side returns its results directly and lets failures pass as exceptions, as scripts expect;
// the factory and the layer utilities answer a status with the result in the last parameter. The board
// side is the host's and uses the host calling form (status, result last).

#include <cstdint>
#include <string>
#include <vector>

#include "classlib/interfaces.h"
#include "design/layer.h"

namespace design {

using classlib::HRESULT;
using classlib::IInterface;
using classlib::IPtr;

class IPCB_LayerSet;
class TPCB_LayerSetBase;

class IPCB_LayerIterator : public IInterface {
 public:
  QL_INTERFACE_ID("{C7FBFF9D-365F-43E5-8A08-F1B1430FB47A}")
  virtual bool First() = 0;
  virtual void Reset() = 0;
  virtual bool Next() = 0;
  virtual TV7_Layer Layer() = 0;
  virtual void AddFilter_SignalLayers() = 0;
  virtual void AddFilter_ElectricalLayers() = 0;
  virtual void AddFilter_InternalPlaneLayers() = 0;
  virtual void AddFilter_MechanicalLayers() = 0;
  virtual void AddFilter_MiscLayers() = 0;
  virtual void SetFilter_LayerSet(IPCB_LayerSet* ASet) = 0;
  virtual void SetFilter_Partitions(TLayerPartitionSet P) = 0;
};

class ILayerValueIterator : public IPCB_LayerIterator {
 public:
  QL_INTERFACE_ID("{85688C02-3D25-4029-A5F5-A3F70AF20A2B}")
  virtual uintptr_t GetValue() = 0;
  virtual void SetValue(uintptr_t V) = 0;
};

// Declared for scripts; nothing here implements it.
class ILayerToLayerIterator : public ILayerValueIterator {
 public:
  QL_INTERFACE_ID("{0BBDFBC4-F085-4DE0-B7BB-105DC2D19E8D}")
  virtual TV7_Layer GetValueLayer() = 0;
  virtual void SetValueLayer(TV7_Layer L) = 0;
  virtual TV7_Layer KeyLayer() = 0;
};

class IPCB_LayerListIterator : public IPCB_LayerIterator {
 public:
  QL_INTERFACE_ID("{991E38D3-41E7-4863-AA41-1E3B7E361ABE}")
  virtual bool GetForward() = 0;
  virtual void SetForward(bool Value) = 0;
  virtual int32_t Position() = 0;
};

class ILayerSetObject : public IInterface {
 public:
  QL_INTERFACE_ID("{763032D7-4AA3-461B-B484-A50E9D6B44C8}")
  virtual TPCB_LayerSetBase* GetObject() = 0;
};

// The operations that change the set return the set itself, without a reference of their own: the caller
// holds one already.
class IPCB_LayerSet : public IInterface {
 public:
  QL_INTERFACE_ID("{FDEB86B7-224D-4616-800C-D661E169A09E}")
  virtual bool Contains(TV7_Layer L) = 0;
  virtual IPCB_LayerSet* Include(IPCB_LayerIterator* I) = 0;
  virtual IPCB_LayerSet* Include(TV7_Layer L) = 0;
  virtual IPCB_LayerSet* Include(TLayerPartitionSet P) = 0;
  virtual IPCB_LayerSet* IncludeA(const std::vector<TV7_Layer>& Layers) = 0;
  virtual IPCB_LayerSet* Include(IPCB_LayerSet* Other) = 0;
  virtual IPCB_LayerSet* Exclude(TV7_Layer L) = 0;
  virtual IPCB_LayerSet* ExcludeA(const std::vector<TV7_Layer>& Layers) = 0;
  virtual IPCB_LayerSet* Exclude(TLayerPartitionSet P) = 0;
  virtual IPCB_LayerSet* ExcludeAllLayers() = 0;
  virtual bool IsFinite() = 0;
  virtual IPtr<IPCB_LayerIterator> LayerIterator() = 0;
  virtual TV7_Layer GetFirstLayer() = 0;
  virtual IPCB_LayerSet* ExcludeSignalLayers() = 0;
  virtual IPCB_LayerSet* ExcludeMechanicalLayers() = 0;
  virtual IPCB_LayerSet* ExcludeInternalPlaneLayers() = 0;
  virtual IPCB_LayerSet* IncludeSignalLayers() = 0;
  virtual IPCB_LayerSet* IncludeMiscLayers() = 0;
  virtual IPCB_LayerSet* IncludeMechanicalLayers() = 0;
  virtual IPCB_LayerSet* IncludeInternalPlaneLayers() = 0;
  virtual IPCB_LayerSet* IncludeStandardLayers() = 0;
  virtual IPCB_LayerSet* IncludeAllLayers() = 0;
  virtual bool ContainsInternalPlaneLayers() = 0;
  virtual IPtr<IPCB_LayerSet> Complement() = 0;
  virtual IPtr<IPCB_LayerSet> Intersection(IPCB_LayerSet* Other) = 0;
  virtual IPtr<IPCB_LayerSet> Union(IPCB_LayerSet* Other) = 0;
  virtual bool IsAllLayers() = 0;
  virtual bool IsEmpty() = 0;
  virtual IPtr<IPCB_LayerSet> Replicate() = 0;
  virtual std::string ToString() = 0;
  virtual bool EqualTo(IPCB_LayerSet* Other) = 0;
  virtual bool EqualTo(TLayerPartitionSet P) = 0;
  virtual std::string SerializeToString() = 0;
  virtual IPCB_LayerSet* Include(const TV6_LayerSet& S) = 0;
  virtual IPCB_LayerSet* IncludeV6(TV6_Layer L) = 0;
};

class IPCB_LayerSetUtils : public IInterface {
 public:
  QL_INTERFACE_ID("{3A9E51C6-7B04-4F2E-8D61-C5B2E07A91D4}")
  virtual IPtr<IPCB_LayerSet> SingleLayer(TV7_Layer L) = 0;
  virtual IPtr<IPCB_LayerSet> FromPartitions(TLayerPartitionSet P) = 0;
  virtual IPtr<IPCB_LayerSet> FromLayerArray(const std::vector<TV7_Layer>& Layers) = 0;
  virtual IPtr<IPCB_LayerSet> FromV6LayerSet(const TV6_LayerSet& S) = 0;
  virtual IPtr<IPCB_LayerSet> FromLayerIterator(IPCB_LayerIterator* I) = 0;
  virtual IPtr<IPCB_LayerSet> Complement(IPCB_LayerSet* A) = 0;
  virtual IPtr<IPCB_LayerSet> Union(IPCB_LayerSet* A, IPCB_LayerSet* B) = 0;
  virtual IPtr<IPCB_LayerSet> Intersection(IPCB_LayerSet* A, IPCB_LayerSet* B) = 0;
  virtual bool Disjoint(IPCB_LayerSet* A, IPCB_LayerSet* B) = 0;
  virtual bool Equal(IPCB_LayerSet* A, IPCB_LayerSet* B) = 0;
  virtual IPtr<IPCB_LayerSet> CreateLayerSet() = 0;
  virtual IPtr<IPCB_LayerSet> NonEditableLayers() = 0;
  virtual IPtr<IPCB_LayerSet> EmptyLayers() = 0;
  virtual IPtr<IPCB_LayerSet> InternalPlaneLayers() = 0;
  virtual IPtr<IPCB_LayerSet> AllLayers() = 0;
  virtual IPtr<IPCB_LayerSet> SignalLayers() = 0;
  virtual IPtr<IPCB_LayerSet> StandardLayers() = 0;
  virtual IPtr<IPCB_LayerSet> MechanicalLayers() = 0;
  virtual IPtr<IPCB_LayerSet> DeserializeFromString(const std::string& S) = 0;
  virtual std::string SerializeToString(IPCB_LayerSet* ASet) = 0;
};

class IPCB_Factory : public IInterface {
 public:
  QL_INTERFACE_ID("{B84D2F17-5E63-4C09-A1F8-7D3E60C4B925}")
  virtual HRESULT CreateLayerSet(IPtr<IPCB_LayerSet>& Result) = 0;
  virtual HRESULT SingleLayerSet(TV7_Layer L, IPtr<IPCB_LayerSet>& Result) = 0;
  virtual IPtr<IPCB_LayerSet> AllLayers() = 0;
  virtual IPtr<IPCB_LayerSet> SignalLayers() = 0;
  virtual HRESULT FromPartitions(TLayerPartitionSet P, IPtr<IPCB_LayerSet>& Result) = 0;
  virtual HRESULT FromV6LayerSet(const TV6_LayerSet& S, IPtr<IPCB_LayerSet>& Result) = 0;
};

class IPCB_LayerUtils : public IInterface {
 public:
  QL_INTERFACE_ID("{0E8E1613-961F-41A7-A33E-99EA3EC7367B}")
  virtual HRESULT ToString(TV7_Layer L, std::string& Result) = 0;
  virtual HRESULT IsMidLayer(TV7_Layer L, bool& Result) = 0;
  virtual HRESULT IsMechanicalLayer(TV7_Layer L, bool& Result) = 0;
  virtual HRESULT IsInternalPlaneLayer(TV7_Layer L, bool& Result) = 0;
  virtual HRESULT FirstLayerInRange(TLayerPartition P, IPCB_LayerSet* ASet, TV7_Layer& Result) = 0;
  virtual HRESULT LayerIterator_PossibleEmberineLayers(IPtr<IPCB_LayerListIterator>& Result) = 0;
};

// ---- the host board, as far as the mirror map asks it ----

class IPCB_LayerObject : public IInterface {
 public:
  QL_INTERFACE_ID("{5D7E2A90-1B4C-4E8F-9A36-0C72F4B1E853}")
  virtual HRESULT GetV7_LayerID(TV7_Layer& Result) = 0;
};

class IPCB_LayerObjectIterator : public IInterface {
 public:
  QL_INTERFACE_ID("{E1C4F3A2-6D8B-4A75-B09E-3F51A7C2D684}")
  virtual HRESULT First(bool& Result) = 0;
  virtual HRESULT Next(bool& Result) = 0;
  virtual HRESULT GetLayerObject(IPtr<IPCB_LayerObject>& Result) = 0;
};

class IPCB_MechanicalLayerPairs : public IInterface {
 public:
  QL_INTERFACE_ID("{8B0F6E35-92D1-4C7A-B4E8-1A6D3C95F027}")
  virtual HRESULT GetCount(int32_t& Result) = 0;
  // The layer paired with L; Found is False when L has no pair.
  virtual HRESULT PairedLayer(TV7_Layer L, TV7_Layer& Other, bool& Found) = 0;
};

// ---- board objects, as the unit routines ask them ----

enum TIterationMethod : int32_t { eProcessAll, eProcessFree, eProcessComponent };

// Texts and fills: two corners and a rotation in degrees.
class IPCB_RectangularPrimitive : public IInterface {
 public:
  QL_INTERFACE_ID("{A2C7E5D1-3F84-4B96-8E0A-71D9C3B5F642}")
  virtual HRESULT GetState_X1(int32_t& Result) = 0;
  virtual HRESULT GetState_Y1(int32_t& Result) = 0;
  virtual HRESULT GetState_X2(int32_t& Result) = 0;
  virtual HRESULT GetState_Y2(int32_t& Result) = 0;
  virtual HRESULT GetState_Rotation(double& Result) = 0;
};

class IPCB_EmbeddedBoard : public IInterface {
 public:
  QL_INTERFACE_ID("{6E1B9F47-0D52-4C83-A7E6-93F2B04D8C15}")
};

class IPCB_BoardIterator : public IInterface {
 public:
  QL_INTERFACE_ID("{D40F8A26-5B71-4E3C-9F28-C6A1E7B30D94}")
  virtual HRESULT AddFilter_ObjectSet(TObjectSet ASet) = 0;
  virtual HRESULT AddFilter_LayerSet(const TV6_LayerSet& ASet) = 0;
  virtual HRESULT AddFilter_Method(TIterationMethod AMethod) = 0;
  // Nil when no object passes the filters.
  virtual HRESULT FirstPCBObject(IPtr<rtl::IPCB_Primitive>& Result) = 0;
};

// The host's list of wide texts (UTF-8 here).
class IPCB_WideStrings : public IInterface {
 public:
  QL_INTERFACE_ID("{F18C3D92-47A6-4E0B-B5D3-2A9E6C81F057}")
  virtual HRESULT Add(const std::string& S) = 0;
  virtual HRESULT GetCount(int32_t& Result) = 0;
  virtual HRESULT Get(int32_t Index, std::string& Result) = 0;
  virtual HRESULT BeginUpdate() = 0;
  virtual HRESULT EndUpdate() = 0;
  virtual HRESULT SetSorted(bool Value) = 0;
  // Adding a text the list holds already does nothing.
  virtual HRESULT SetIgnoreDuplicates(bool Value) = 0;
};

class IPCB_Board : public IInterface {
 public:
  QL_INTERFACE_ID("{4F9A1D62-C8E3-4B07-96F5-2D8E0B7A3C41}")
  virtual HRESULT GetFileName(std::string& Result) = 0;
  // The electrical layers from top to bottom, and the mechanical layers in use.
  virtual HRESULT ElectricalLayerIterator(IPtr<IPCB_LayerObjectIterator>& Result) = 0;
  virtual HRESULT MechanicalLayerIterator(IPtr<IPCB_LayerObjectIterator>& Result) = 0;
  virtual HRESULT GetMechanicalPairs(IPtr<IPCB_MechanicalLayerPairs>& Result) = 0;
  virtual HRESULT BoardIterator_Create(IPtr<IPCB_BoardIterator>& Result) = 0;
  virtual HRESULT BoardIterator_Destroy(IPtr<IPCB_BoardIterator>& AIterator) = 0;
};

// The board editor server's object lookup by handle and its list factory, beside the host's common server
// interface.
class IPCB_ServerObjects : public IInterface {
 public:
  QL_INTERFACE_ID("{9C5A0E73-B2D8-4F16-8E49-05F7A3C6D21B}")
  // Found is False when no object has the handle or the object lacks the interface.
  virtual HRESULT LookupObject(uintptr_t AHandle, const classlib::TGUID& AIID, IPtr<IInterface>& AObject,
                               bool& Found) = 0;
  virtual HRESULT CreatePCBWideStringList(IPtr<IPCB_WideStrings>& Result) = 0;
};

}  // namespace design
