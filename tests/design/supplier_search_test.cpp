/*
 * Tests the holder of search results and the way an abstract supplier passes searches to its
 * thread, with stubs in place of a real supplier. The noting thread turns a search into one line
 * of text holding its arguments, window and calling thread, so a single comparison of the
 * collected lines checks forwarding, order and thread together. Synchronous searches come first,
 * while the worker is not yet started; background ones are then queued, and a message loop runs
 * until the keyword search reports its end.
 */
#include "design/abstract_supplier.h"

#include <gtest/gtest.h>

#include <vector>

#include "classlib/thread.h"

namespace design {
namespace {

using classlib::MakeInterfaced;

// Implements nothing beyond IInterface, so it can sit in the result list while a request for a
// relationship finds none.
class TNoRelationship : public classlib::TInterfacedObject, public IInterface {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IInterface)
};

TEST(SupplierSearch, ResultsStatisticsAndErrors) {
  auto results = MakeInterfaced<TSupplierSearchResults>();
  IPtr<ISearchError> error;
  IPtr<ISearchStatistics> statistics;
  results->GetSearchError(error);
  results->GetSearchStatistics(statistics);
  EXPECT_FALSE(error);
  EXPECT_FALSE(statistics);

  auto none = MakeInterfaced<TNoRelationship>();
  results->Add(none.Get());
  IPtr<ISupplierSourceRelationship> r = nullptr;
  EXPECT_EQ(results->GetSupplierSourceRelationship(0, r), classlib::S_OK);
  EXPECT_FALSE(r) << "an item that is no relationship gives nil";
  // The list holds one item, so 1 is the first index past its end. The failure comes back as a
  // result code, and its text is fetched separately.
  EXPECT_EQ(results->GetSupplierSourceRelationship(1, r), static_cast<HRESULT>(0x8000FFFF));
  EXPECT_EQ(classlib::TakeErrorInfoMessage(), "List index out of bounds (1)");

  // The temporary's own reference ends with this statement, so the reads below also show that the
  // results keep the object alive.
  results->SetSearchStatistics(MakeInterfaced<TSearchStatistics>(10, 42, "Stub").Get());
  results->SetSearchError(MakeInterfaced<TSearchError>("no answer", "Stub").Get());
  results->GetSearchStatistics(statistics);
  results->GetSearchError(error);
  int32_t records = 0, found = 0;
  std::string name, message;
  statistics->RecordCount(records);
  statistics->SearchResultCount(found);
  statistics->SupplierName(name);
  EXPECT_EQ(records, 10);
  EXPECT_EQ(found, 42);
  EXPECT_EQ(name, "Stub");
  error->ErrorMessage(message);
  error->SupplierName(name);
  EXPECT_EQ(message, "no answer");
  EXPECT_EQ(name, "Stub");
  // The results answer as the list they are.
  EXPECT_TRUE(classlib::Supports<classlib::IInterfaceList>(IPtr<IInterface>(static_cast<ISupplierSearchResults*>(results.Get()))));
}

// Notes what reaches the worker's searches, and in which thread.
class TNotingThread : public TSupplierThread {
 public:
  TNotingThread() : TSupplierThread("Noting") {}
  // Stop has to run here: the worker uses the overrides, Lock and Calls, which are gone by the
  // time the base destructor runs.
  ~TNotingThread() override { Stop(); }
  IPtr<ISupplierSearchResults> SearchByKeyword(const std::string& K, int32_t N, int32_t S, const std::string& O,
                                               uintptr_t H) override {
    Note("keyword " + K + " " + std::to_string(N) + " " + std::to_string(S) + " " + O, H);
    return Results;
  }
  IPtr<ISupplierSourceRelationship> SearchBySupplierPartNumber(const std::string& P, uint32_t Skip,
                                                               uintptr_t H) override {
    Note("part " + P + " " + std::to_string(Skip), H);
    return {};
  }
  IPtr<ISupplierSearchResults> SearchByManufacturerPartNumber(const std::string& P, uintptr_t H) override {
    Note("mpn " + P, H);
    return Results;
  }
  void Note(const std::string& What, uintptr_t H) {
    std::lock_guard guard(Lock);
    // Runs in whichever thread does the search, hence the lock. Manufacturer part M-2 for window 9
    // on the worker gives "mpn M-2 @9 worker".
    Calls.push_back(What + " @" + std::to_string(H) +
                    (classlib::GetCurrentThreadId() == ThreadID() ? " worker" : " caller"));
  }
  std::mutex Lock;
  std::vector<std::string> Calls;
  // One object for the thread's whole life, so a test can recognise it by its address.
  IPtr<ISupplierSearchResults> Results = MakeInterfaced<TSupplierSearchResults>();
};

class TTestSupplier : public TAbstractSupplier {
 public:
  TTestSupplier() : TAbstractSupplier(7) { FSupplierName = "Test"; }
  HRESULT GetOptionsPage(IPtr<IInterface>& Result) override {
    Result = nullptr;
    return classlib::S_OK;
  }
};

TEST(AbstractSupplier, ForwardsToItsThreadAndWithoutOneDoesNothing) {
  auto supplier = MakeInterfaced<TTestSupplier>();
  std::string name;
  bool enabled = false;
  supplier->SupplierName(name);
  supplier->GetState_Enabled(enabled);
  EXPECT_EQ(name, "Test");
  EXPECT_TRUE(enabled);
  supplier->SetState_Enabled(false);
  supplier->GetState_Enabled(enabled);
  EXPECT_FALSE(enabled);

  // Starts out filled, so the nil seen afterwards proves that the call cleared it.
  IPtr<ISupplierSearchResults> results = MakeInterfaced<TSupplierSearchResults>();
  IPtr<ISupplierSourceRelationship> relationship;
  EXPECT_EQ(supplier->BackgroundSearchByKeyword("r", 1, 0, "", 5), classlib::S_OK);
  EXPECT_EQ(supplier->SearchByKeyword("r", 1, 0, "", results), classlib::S_OK);
  EXPECT_FALSE(results);
  results = MakeInterfaced<TSupplierSearchResults>();
  EXPECT_EQ(supplier->SearchByManufacturerPartNumber("m", results), classlib::S_OK);
  EXPECT_FALSE(results);

  auto thread = std::make_unique<TNotingThread>();
  // Taken before the move, which hands ownership to the supplier; valid until the supplier is
  // released.
  TNotingThread* worker = thread.get();
  supplier->Thread = std::move(thread);
  uintptr_t wnd = classlib::AllocateHWnd([](classlib::TMsg& M) -> intptr_t {
    if (M.message == CM_SUPPLIER_ENDSEARCHBYKEYWORD) classlib::PostQuitMessage(0);
    return 0;
  });
  // The synchronous searches run here, without a window.
  supplier->SearchByKeyword("r10k", 20, 5, "opt", results);
  EXPECT_EQ(results.Get(), worker->Results.Get());
  // The two flags combine to 10, the number expected in the noted line; cSkipProducts alone gives
  // 1.
  supplier->SearchBySupplierPartNumber("S-1", cSkipPricing | cSkipDatasheets, relationship);
  supplier->SearchByManufacturerPartNumber("M-1", results);
  // The background ones run on the worker and answer the window.
  worker->Start();
  supplier->BackgroundSearchBySupplierPartNumber("S-2", cSkipProducts, wnd);
  supplier->BackgroundSearchByManufacturerPartNumber("M-2", wnd);
  // Queued last because its end message quits the loop: by then the two part searches before it
  // have been noted.
  supplier->BackgroundSearchByKeyword("c100n", 10, 0, "", wnd);
  classlib::TMsg m;
  while (classlib::GetMessage(m)) classlib::DispatchMessage(m);
  std::string w = std::to_string(wnd);
  // Synchronous searches carry window 0. The empty option string leaves two spaces before the last
  // "@".
  EXPECT_EQ(worker->Calls, (std::vector<std::string>{
                               "keyword r10k 20 5 opt @0 caller", "part S-1 10 @0 caller", "mpn M-1 @0 caller",
                               "part S-2 1 @" + w + " worker", "mpn M-2 @" + w + " worker",
                               "keyword c100n 10 0  @" + w + " worker"}));
  supplier = nullptr;  // stops the worker
  // Freed after the worker has stopped, so no search can still be answering this window.
  classlib::DeallocateHWnd(wnd);
}

}  // namespace
}  // namespace design
