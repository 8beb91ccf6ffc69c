#pragma once
// TAbstractSupplier: the base of a concrete supplier. It keeps the supplier's name, whether it is enabled,
// and its worker thread; the background searches go to the worker, the synchronous ones run its search in
// the caller's thread without a window. The concrete supplier sets Thread and the name and gives the
// options page.

#include <cstdint>
#include <memory>
#include <string>

#include "design/supplier_search.h"
#include "design/supplier_thread.h"

namespace design {

class TAbstractSupplier : public classlib::TInterfacedObject, public ISupplier {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, ISupplier)
  QL_DECLARE_CLASS(TAbstractSupplier)
 public:
  // The brand index is the concrete supplier's business.
  explicit TAbstractSupplier(int32_t BrandIndex);
  ~TAbstractSupplier() override;

  HRESULT SupplierName(std::string& Result) override;
  HRESULT GetState_Enabled(bool& Result) override;
  HRESULT SetState_Enabled(bool Value) override;
  HRESULT GetOptionsPage(IPtr<IInterface>& Result) override = 0;
  // Without a thread these do nothing and answer S_OK.
  HRESULT BackgroundSearchByKeyword(const std::string& Keywords, int32_t RecordCount, int32_t StartRecord,
                                    const std::string& Options, uintptr_t Handle) override;
  HRESULT BackgroundSearchBySupplierPartNumber(const std::string& SupplierPartNumber, uint32_t SkipOptions,
                                               uintptr_t Handle) override;
  HRESULT BackgroundSearchByManufacturerPartNumber(const std::string& ManufacturerPartNumber,
                                                   uintptr_t Handle) override;
  // Without a thread these give nil.
  HRESULT SearchBySupplierPartNumber(const std::string& SupplierPartNumber, uint32_t SkipOptions,
                                     IPtr<ISupplierSourceRelationship>& Result) override;
  HRESULT SearchByManufacturerPartNumber(const std::string& ManufacturerPartNumber,
                                         IPtr<ISupplierSearchResults>& Result) override;
  HRESULT SearchByKeyword(const std::string& Keywords, int32_t RecordCount, int32_t StartRecord,
                          const std::string& Options, IPtr<ISupplierSearchResults>& Result) override;

  bool Enabled = true;
  std::string FSupplierName;
  // Owned: stopped and freed with the supplier.
  std::unique_ptr<TSupplierThread> Thread;
};

}  // namespace design
