/*
 * Forwards supplier searches to the worker in Thread and keeps the name and enabled state as plain
 * fields. Each search method has the same shape: inside SafeCall it tests Thread, passes its
 * arguments on, and returns the HRESULT that SafeCall gives. The background methods hand over the
 * caller's Handle, while the synchronous ones pass 0 in its place and fill Result.
 */
#include "design/abstract_supplier.h"

namespace design {

using classlib::S_OK;
using classlib::SafeCall;

QL_DEFINE_CLASS(TAbstractSupplier, classlib::TInterfacedObject)

TAbstractSupplier::TAbstractSupplier(int32_t) {}

TAbstractSupplier::~TAbstractSupplier() {
  // Stop has to run here, while the members still exist: Thread itself is destroyed only after
  // this body ends.
  if (Thread) Thread->Stop();
}

HRESULT TAbstractSupplier::SupplierName(std::string& Result) {
  Result = FSupplierName;
  return S_OK;
}
HRESULT TAbstractSupplier::GetState_Enabled(bool& Result) {
  Result = Enabled;
  return S_OK;
}
HRESULT TAbstractSupplier::SetState_Enabled(bool Value) {
  // Only the flag changes: a worker that is already searching is not stopped, and the search
  // methods below do not read it.
  Enabled = Value;
  return S_OK;
}

HRESULT TAbstractSupplier::BackgroundSearchByKeyword(const std::string& Keywords, int32_t RecordCount,
                                                     int32_t StartRecord, const std::string& Options,
                                                     uintptr_t Handle) {
  return SafeCall([&] {
    if (Thread) Thread->BackgroundSearchByKeyword(Keywords, RecordCount, StartRecord, Options, Handle);
  });
}
HRESULT TAbstractSupplier::BackgroundSearchBySupplierPartNumber(const std::string& SupplierPartNumber,
                                                                uint32_t SkipOptions, uintptr_t Handle) {
  return SafeCall([&] {
    if (Thread) Thread->BackgroundSearchBySupplierPartNumber(SupplierPartNumber, SkipOptions, Handle);
  });
}
HRESULT TAbstractSupplier::BackgroundSearchByManufacturerPartNumber(const std::string& ManufacturerPartNumber,
                                                                    uintptr_t Handle) {
  return SafeCall([&] {
    if (Thread) Thread->BackgroundSearchByManufacturerPartNumber(ManufacturerPartNumber, Handle);
  });
}

HRESULT TAbstractSupplier::SearchBySupplierPartNumber(const std::string& SupplierPartNumber, uint32_t SkipOptions,
                                                      IPtr<ISupplierSourceRelationship>& Result) {
  // Cleared before the call, so a pointer left in Result from an earlier search cannot pass for an
  // answer when there is no thread or the search throws.
  Result = nullptr;
  return SafeCall([&] {
    if (Thread) Result = Thread->SearchBySupplierPartNumber(SupplierPartNumber, SkipOptions, 0);
  });
}
HRESULT TAbstractSupplier::SearchByManufacturerPartNumber(const std::string& ManufacturerPartNumber,
                                                          IPtr<ISupplierSearchResults>& Result) {
  Result = nullptr;
  return SafeCall([&] {
    if (Thread) Result = Thread->SearchByManufacturerPartNumber(ManufacturerPartNumber, 0);
  });
}
HRESULT TAbstractSupplier::SearchByKeyword(const std::string& Keywords, int32_t RecordCount, int32_t StartRecord,
                                           const std::string& Options, IPtr<ISupplierSearchResults>& Result) {
  // With Thread null the lambda assigns nothing, so this null is what the caller receives; test
  // Result as well as the HRESULT.
  Result = nullptr;
  return SafeCall([&] {
    if (Thread) Result = Thread->SearchByKeyword(Keywords, RecordCount, StartRecord, Options, 0);
  });
}

}  // namespace design
