#pragma once
// The worker of a supplier: TSupplierThread runs the searches that the main thread posts to it, one at a
// time, and answers the window that asked. The concrete supplier does the searching.
//
// Requests travel as message payloads: one that cannot be posted, or is still queued when the thread
// ends, is freed with its message. After each keyword search the thread sends
// CM_SUPPLIER_ENDSEARCHBYKEYWORD to the window; that send answers 0 for a window that is gone, and Stop
// serves or cancels it, so stopping never waits for a window that does not answer. Error boxes go to the
// thread that made the supplier thread and are shown there when it processes messages; the worker does
// not wait for them.

#include <cstdint>
#include <functional>
#include <string>

#include "classlib/interfaces.h"
#include "classlib/thread.h"
#include "design/supplier_search.h"

namespace design {

// The requests posted to the worker, one object each; scripts fill and read them by their fields' names.
class TSearchByKeywordArgs : public classlib::TObject {
  QL_DECLARE_CLASS(TSearchByKeywordArgs)
 public:
  TSearchByKeywordArgs() = default;
  TSearchByKeywordArgs(std::string AKeywords, int32_t ARecordCount, int32_t AStartRecord, std::string AOptions)
      : Keywords(std::move(AKeywords)), RecordCount(ARecordCount), StartRecord(AStartRecord), Options(std::move(AOptions)) {}
  std::string Keywords;
  int32_t RecordCount = 0;
  int32_t StartRecord = 0;
  std::string Options;
};
class TSearchBySupplierPartNumberArgs : public classlib::TObject {
  QL_DECLARE_CLASS(TSearchBySupplierPartNumberArgs)
 public:
  TSearchBySupplierPartNumberArgs() = default;
  TSearchBySupplierPartNumberArgs(std::string APartNumber, uint32_t ASkipOptions)
      : PartNumber(std::move(APartNumber)), SkipOptions(ASkipOptions) {}
  std::string PartNumber;
  uint32_t SkipOptions = 0;  // bit per TSkipOption
};
class TSearchByManufacturerPartNumberArgs : public classlib::TObject {
  QL_DECLARE_CLASS(TSearchByManufacturerPartNumberArgs)
 public:
  TSearchByManufacturerPartNumberArgs() = default;
  explicit TSearchByManufacturerPartNumberArgs(std::string AManufacturerPartNumber)
      : ManufacturerPartNumber(std::move(AManufacturerPartNumber)) {}
  std::string ManufacturerPartNumber;
};

class TSupplierThread : public classlib::TThread {
 public:
  explicit TSupplierThread(std::string ASupplierName);
  // Stops the thread first: a derived class calls Stop in its own destructor.
  ~TSupplierThread() override;

  const std::string& SupplierName() const { return FSupplierName; }

  // The searches themselves, in whichever thread calls them; the answer goes to the window Handle (0: none).
  virtual IPtr<ISupplierSearchResults> SearchByKeyword(const std::string& Keywords, int32_t RecordCount,
                                                       int32_t StartRecord, const std::string& Options,
                                                       uintptr_t Handle) = 0;
  virtual IPtr<ISupplierSourceRelationship> SearchBySupplierPartNumber(const std::string& SupplierPartNumber,
                                                                       uint32_t SkipOptions, uintptr_t Handle) = 0;
  virtual IPtr<ISupplierSearchResults> SearchByManufacturerPartNumber(const std::string& ManufacturerPartNumber,
                                                                      uintptr_t Handle) = 0;

  // Posted to the worker; False (after an error box) when the thread takes no more requests.
  bool BackgroundSearchByKeyword(const std::string& Keywords, int32_t RecordCount, int32_t StartRecord,
                                 const std::string& Options, uintptr_t Handle);
  bool BackgroundSearchBySupplierPartNumber(const std::string& SupplierPartNumber, uint32_t SkipOptions,
                                            uintptr_t Handle);
  bool BackgroundSearchByManufacturerPartNumber(const std::string& ManufacturerPartNumber, uintptr_t Handle);

  // Ends the thread: an end-of-search send it waits in is served (when this thread owns the window) or
  // cancelled, and requests still queued are freed. Call from the thread that made it.
  void Stop();

 protected:
  void Execute() override;

 private:
  void ShowError(const std::string& Text);

  std::string FSupplierName;
  uintptr_t FErrorWindow = 0;  // on the making thread: shows the worker's error boxes
};

}  // namespace design
