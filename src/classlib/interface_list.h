#pragma once
// IInterfaceList and TInterfaceList: a counted list of interface references. The list holds a reference to
// each item and lets go of it when the item leaves the list or the list goes. No lock: one thread at a time.

#include <vector>

#include "classlib/interfaces.h"

namespace classlib {

class IInterfaceList : public IInterface {
 public:
  QL_INTERFACE_ID("{CDAA1DC1-F5E0-4E6B-BB90-D79A8B697FE4}")
  virtual int Count() = 0;
  // Index errors raise EListError "List index out of bounds (<index>)".
  virtual IPtr<IInterface> Get(int index) = 0;
  virtual void Put(int index, IInterface* item) = 0;
  virtual int Add(IInterface* item) = 0;
  virtual void Insert(int index, IInterface* item) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  virtual void Exchange(int index1, int index2) = 0;
  // Items compare by the reference handed in; -1 when absent. Remove answers the index the item had.
  virtual int IndexOf(IInterface* item) = 0;
  virtual int Remove(IInterface* item) = 0;
  virtual IPtr<IInterface> First() = 0;  // nil for an empty list
  virtual IPtr<IInterface> Last() = 0;

 protected:
  ~IInterfaceList() = default;
};

class TInterfaceList : public TInterfacedObject, public IInterfaceList {
  QL_DECLARE_CLASS(TInterfaceList)
  QL_IMPLEMENT_IINTERFACE(TInterfacedObject, IInterfaceList)
 public:
  TInterfaceList() = default;
  int Count() override { return static_cast<int>(FItems.size()); }
  IPtr<IInterface> Get(int index) override;
  void Put(int index, IInterface* item) override;
  int Add(IInterface* item) override;
  void Insert(int index, IInterface* item) override;
  void Delete(int index) override;
  void Clear() override { FItems.clear(); }
  void Exchange(int index1, int index2) override;
  int IndexOf(IInterface* item) override;
  int Remove(IInterface* item) override;
  IPtr<IInterface> First() override;
  IPtr<IInterface> Last() override;

 private:
  void Check(int index, int limit) const;
  std::vector<IPtr<IInterface>> FItems;
};

}  // namespace classlib
