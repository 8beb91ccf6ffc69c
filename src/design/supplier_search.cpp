/*
 * Implements the accessors of the search outcome objects and typed access to the result list. The
 * statistics and error getters copy out a stored field and answer S_OK; only the lookup by index
 * goes through SafeCall, because the inner list can reject the index.
 */
#include "design/supplier_search.h"

namespace design {

QL_DEFINE_CLASS(TSearchStatistics, classlib::TInterfacedObject)
QL_DEFINE_CLASS(TSearchError, classlib::TInterfacedObject)
QL_DEFINE_CLASS(TSupplierSearchResults, classlib::TInterfacedObject)

using classlib::S_OK;

HRESULT TSearchStatistics::RecordCount(int32_t& Result) {
  Result = FRecordCount;
  return S_OK;
}
HRESULT TSearchStatistics::SearchResultCount(int32_t& Result) {
  Result = FSearchResultCount;
  return S_OK;
}
HRESULT TSearchStatistics::SupplierName(std::string& Result) {
  Result = FSupplierName;
  return S_OK;
}

HRESULT TSearchError::ErrorMessage(std::string& Result) {
  Result = FErrorMessage;
  return S_OK;
}
HRESULT TSearchError::SupplierName(std::string& Result) {
  Result = FSupplierName;
  return S_OK;
}

TSupplierSearchResults::TSupplierSearchResults() : FList(classlib::MakeInterfaced<classlib::TInterfaceList>()) {}

// Result is cleared before the lookup, so after a failed call the caller holds nil and not a
// relationship left from an earlier one.
HRESULT TSupplierSearchResults::GetSupplierSourceRelationship(int32_t I, IPtr<ISupplierSourceRelationship>& Result) {
  Result = nullptr;
  return classlib::SafeCall([&] { Result = classlib::Supports<ISupplierSourceRelationship>(FList->Get(I)); });
}
HRESULT TSupplierSearchResults::GetSearchError(IPtr<ISearchError>& Result) {
  Result = FSearchError;
  return S_OK;
}
HRESULT TSupplierSearchResults::GetSearchStatistics(IPtr<ISearchStatistics>& Result) {
  Result = FSearchStatistics;
  return S_OK;
}
// Replaces the previous error, and nil clears it; the items and the statistics stay as they are.
HRESULT TSupplierSearchResults::SetSearchError(ISearchError* Value) {
  FSearchError = Value;
  return S_OK;
}
HRESULT TSupplierSearchResults::SetSearchStatistics(ISearchStatistics* Value) {
  FSearchStatistics = Value;
  return S_OK;
}

}  // namespace design
