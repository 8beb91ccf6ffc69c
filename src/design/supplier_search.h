/*
 * Declares the searches a supplier offers and the containers for their outcome. ISupplier has two
 * forms of each search: a direct one that hands the result back through a parameter, and a
 * background one that takes a window handle in its place. TSupplierSearchResults forwards its list
 * methods to an inner interface list and keeps one error and one statistics object beside it, each
 * set independently. TSearchStatistics and TSearchError get their values at construction and have
 * only getters.
 */
#pragma once
// What a supplier answers: the supplier interface itself, the search results (a list of found
// relationships with the search's statistics or error), and the small objects that carry statistics and
// errors to the window that asked.

#include <cstdint>
#include <string>

#include "classlib/interface_list.h"
#include "design/supplier_links.h"

namespace design {

using classlib::IInterfaceList;

// TSkipOption holds bit positions and these are the masks made from them: eSkipPricing is 1, so
// cSkipPricing is 2, and eSkipInventory is 2, so cSkipInventory is 4. Skipping both is 2 | 4 = 6.
// Reordering TSkipOption changes every mask after the moved entry, so both sides of a call must be
// built with the same order.
enum : uint32_t {
  cSkipProducts = 1u << eSkipProducts, cSkipPricing = 1u << eSkipPricing, cSkipInventory = 1u << eSkipInventory,
  cSkipDatasheets = 1u << eSkipDatasheets, cSkipAttributes = 1u << eSkipAttributes
};

class ISearchStatistics : public IInterface {
 public:
  QL_INTERFACE_ID("{26E70BB1-E21F-44DE-9A2D-9E3720915065}")
  virtual HRESULT RecordCount(int32_t& Result) = 0;
  virtual HRESULT SearchResultCount(int32_t& Result) = 0;
  virtual HRESULT SupplierName(std::string& Result) = 0;
};

class ISearchError : public IInterface {
 public:
  QL_INTERFACE_ID("{0E5732AF-C889-40A2-8A49-E48C111E4356}")
  virtual HRESULT ErrorMessage(std::string& Result) = 0;
  virtual HRESULT SupplierName(std::string& Result) = 0;
};

// Being an IInterfaceList itself, a result can be filled and walked as a plain list; the error and
// statistics are extra slots, not items, and do not count in Count.
class ISupplierSearchResults : public IInterfaceList {
 public:
  QL_INTERFACE_ID("{AA500CCE-6367-4369-8D68-092541CE8F02}")
  // Nil for an item that is no relationship; an index outside the list fails with the list's error.
  virtual HRESULT GetSupplierSourceRelationship(int32_t I, IPtr<ISupplierSourceRelationship>& Result) = 0;
  // Nil with S_OK when no error was set, so callers must test the pointer and not just the
  // HRESULT.
  virtual HRESULT GetSearchError(IPtr<ISearchError>& Result) = 0;
  virtual HRESULT GetSearchStatistics(IPtr<ISearchStatistics>& Result) = 0;
  virtual HRESULT SetSearchError(ISearchError* Value) = 0;
  virtual HRESULT SetSearchStatistics(ISearchStatistics* Value) = 0;
};

class ISupplier : public IInterface {
 public:
  QL_INTERFACE_ID("{42851483-F361-48B1-94E7-E206CC672F66}")
  virtual HRESULT SupplierName(std::string& Result) = 0;
  virtual HRESULT GetState_Enabled(bool& Result) = 0;
  virtual HRESULT SetState_Enabled(bool Value) = 0;
  // The supplier's options page for the host's preferences; nil when it has none.
  virtual HRESULT GetOptionsPage(IPtr<IInterface>& Result) = 0;
  virtual HRESULT BackgroundSearchByKeyword(const std::string& Keywords, int32_t RecordCount, int32_t StartRecord,
                                            const std::string& Options, uintptr_t Handle) = 0;
  // SkipOptions is a combination of the cSkip masks, not a TSkipOption value; 0 skips nothing.
  virtual HRESULT BackgroundSearchBySupplierPartNumber(const std::string& SupplierPartNumber, uint32_t SkipOptions,
                                                       uintptr_t Handle) = 0;
  virtual HRESULT BackgroundSearchByManufacturerPartNumber(const std::string& ManufacturerPartNumber,
                                                           uintptr_t Handle) = 0;
  // Hands back a single relationship, while the two searches below hand back a result list.
  virtual HRESULT SearchBySupplierPartNumber(const std::string& SupplierPartNumber, uint32_t SkipOptions,
                                             IPtr<ISupplierSourceRelationship>& Result) = 0;
  virtual HRESULT SearchByManufacturerPartNumber(const std::string& ManufacturerPartNumber,
                                                 IPtr<ISupplierSearchResults>& Result) = 0;
  virtual HRESULT SearchByKeyword(const std::string& Keywords, int32_t RecordCount, int32_t StartRecord,
                                  const std::string& Options, IPtr<ISupplierSearchResults>& Result) = 0;
};

// There is no setter, so the values stay fixed once the object has been handed to another holder.
class TSearchStatistics : public classlib::TInterfacedObject, public ISearchStatistics {
  QL_DECLARE_CLASS(TSearchStatistics)
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, ISearchStatistics)
 public:
  TSearchStatistics(int32_t ARecordCount, int32_t ASearchResultCount, std::string ASupplierName)
      : FRecordCount(ARecordCount), FSearchResultCount(ASearchResultCount), FSupplierName(std::move(ASupplierName)) {}
  HRESULT RecordCount(int32_t& Result) override;
  HRESULT SearchResultCount(int32_t& Result) override;
  HRESULT SupplierName(std::string& Result) override;

 private:
  int32_t FRecordCount, FSearchResultCount;
  std::string FSupplierName;
};

class TSearchError : public classlib::TInterfacedObject, public ISearchError {
  QL_DECLARE_CLASS(TSearchError)
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, ISearchError)
 public:
  TSearchError(std::string AErrorMessage, std::string ASupplierName)
      : FErrorMessage(std::move(AErrorMessage)), FSupplierName(std::move(ASupplierName)) {}
  HRESULT ErrorMessage(std::string& Result) override;
  HRESULT SupplierName(std::string& Result) override;

 private:
  std::string FErrorMessage, FSupplierName;
};

// The inner list accepts any interface without checking its type. An item that is no relationship
// is therefore noticed only when GetSupplierSourceRelationship answers nil for it.
class TSupplierSearchResults : public classlib::TInterfacedObject, public ISupplierSearchResults {
  QL_DECLARE_CLASS(TSupplierSearchResults)
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, ISupplierSearchResults, IInterfaceList)
 public:
  TSupplierSearchResults();
  // These forwarders have no HRESULT to report through, so an error thrown by the inner list
  // reaches the caller as an exception. GetSupplierSourceRelationship makes the same Get call but
  // turns the error into its HRESULT.
  int Count() override { return FList->Count(); }
  IPtr<IInterface> Get(int index) override { return FList->Get(index); }
  void Put(int index, IInterface* item) override { FList->Put(index, item); }
  int Add(IInterface* item) override { return FList->Add(item); }
  void Insert(int index, IInterface* item) override { FList->Insert(index, item); }
  void Delete(int index) override { FList->Delete(index); }
  // Empties the items only; an error or statistics object set earlier remains until its setter is
  // called again.
  void Clear() override { FList->Clear(); }
  void Exchange(int index1, int index2) override { FList->Exchange(index1, index2); }
  int IndexOf(IInterface* item) override { return FList->IndexOf(item); }
  int Remove(IInterface* item) override { return FList->Remove(item); }
  IPtr<IInterface> First() override { return FList->First(); }
  IPtr<IInterface> Last() override { return FList->Last(); }

  HRESULT GetSupplierSourceRelationship(int32_t I, IPtr<ISupplierSourceRelationship>& Result) override;
  HRESULT GetSearchError(IPtr<ISearchError>& Result) override;
  HRESULT GetSearchStatistics(IPtr<ISearchStatistics>& Result) override;
  HRESULT SetSearchError(ISearchError* Value) override;
  HRESULT SetSearchStatistics(ISearchStatistics* Value) override;

 private:
  // Created in the constructor and not reassigned afterwards, which is why the forwarders use it
  // without a nil test.
  IPtr<classlib::TInterfaceList> FList;
  // Both start as nil, and setting one does not touch the other, so a result may carry an error,
  // statistics, both or neither.
  IPtr<ISearchError> FSearchError;
  IPtr<ISearchStatistics> FSearchStatistics;
};

}  // namespace design
