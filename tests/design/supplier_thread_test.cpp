#include "design/supplier_thread.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "classlib/classlib.h"
#include "classlib/exception.h"
#include "rtl/message_dialogs.h"
#include "tests/support/child_run.h"

namespace design {
namespace {

using classlib::TMsg;

// A supplier that finds nothing: it notes where and what it searched; "fail" fails.
class TFakeSupplierThread : public TSupplierThread {
 public:
  TFakeSupplierThread() : TSupplierThread("Fake") {}
  ~TFakeSupplierThread() override { Stop(); }

  IPtr<ISupplierSearchResults> SearchByKeyword(const std::string& Keywords, int32_t, int32_t, const std::string&,
                                               uintptr_t) override {
    {
      std::lock_guard guard(Lock);
      Searches.push_back(Keywords);
      Threads.push_back(classlib::GetCurrentThreadId());
    }
    if (Searched) Searched->set_value();
    Searched = nullptr;
    if (Keywords == "fail") throw classlib::EConvertError("no such part");
    if (Keywords == "crash") throw std::runtime_error("boom");
    return {};
  }
  IPtr<ISupplierSourceRelationship> SearchBySupplierPartNumber(const std::string& Part, uint32_t, uintptr_t) override {
    std::lock_guard guard(Lock);
    Searches.push_back("part " + Part);
    return {};
  }
  IPtr<ISupplierSearchResults> SearchByManufacturerPartNumber(const std::string& Part, uintptr_t) override {
    std::lock_guard guard(Lock);
    Searches.push_back("mpn " + Part);
    return {};
  }

  std::mutex Lock;
  std::vector<std::string> Searches;
  std::vector<classlib::TThreadID> Threads;
  std::promise<void>* Searched = nullptr;
};

class SupplierThread : public ::testing::Test {
 protected:
  void SetUp() override {
    classlib::SetMessageBoxHook([this](const std::string&, const std::string& text, classlib::TMsgDlgType, unsigned,
                                       int) {
      Boxes.push_back(text);
      return 0;
    });
  }
  void TearDown() override { classlib::SetMessageBoxHook(nullptr); }
  // Starts the supplier, has it search "r10k" for Wnd, waits until the worker is in the search, and stops it.
  static void SearchOnceAndStop(TFakeSupplierThread& Supplier, uintptr_t Wnd) {
    std::promise<void> searched;
    Supplier.Searched = &searched;
    Supplier.Start();
    Supplier.BackgroundSearchByKeyword("r10k", 10, 0, "", Wnd);
    searched.get_future().wait();
    Supplier.Stop();
  }
  std::vector<std::string> Boxes;
};

TEST_F(SupplierThread, SearchesRunOnTheWorkerAndEveryKeywordSearchEnds) {
  int ends = 0;
  uintptr_t wnd = classlib::AllocateHWnd([&](TMsg& Msg) -> intptr_t {
    if (Msg.message == CM_SUPPLIER_ENDSEARCHBYKEYWORD && ++ends == 2) classlib::PostQuitMessage(0);
    return 0;
  });
  TFakeSupplierThread supplier;
  supplier.Start();
  EXPECT_TRUE(supplier.BackgroundSearchBySupplierPartNumber("S-1", 0, wnd));
  EXPECT_TRUE(supplier.BackgroundSearchByKeyword("r10k", 10, 0, "", wnd));
  EXPECT_TRUE(supplier.BackgroundSearchByManufacturerPartNumber("R10K", wnd));
  EXPECT_TRUE(supplier.BackgroundSearchByKeyword("fail", 10, 0, "", wnd));
  TMsg m;
  while (classlib::GetMessage(m)) classlib::DispatchMessage(m);  // until the second end
  EXPECT_EQ(ends, 2);
  supplier.Stop();
  EXPECT_EQ(supplier.Searches, (std::vector<std::string>{"part S-1", "r10k", "mpn R10K", "fail"}));
  for (auto t : supplier.Threads) EXPECT_EQ(t, supplier.ThreadID());
  EXPECT_NE(supplier.ThreadID(), classlib::GetCurrentThreadId());
  // The failure is shown here, when this thread processes its messages.
  classlib::ProcessMessages();
  EXPECT_EQ(Boxes, (std::vector<std::string>{"no such part"}));
  // A stopped worker takes no more requests.
  EXPECT_FALSE(supplier.BackgroundSearchByKeyword("late", 10, 0, "", wnd));
  classlib::ProcessMessages();
  EXPECT_EQ(Boxes.back(), "Fake: the search thread takes no more requests");
  classlib::DeallocateHWnd(wnd);
}

// A window on a thread that never processes its messages.
TEST_F(SupplierThread, StoppingWhileTheWorkerWaitsInTheEndSendReturns) {
  std::promise<uintptr_t> made;
  std::promise<void> release;
  std::atomic<int> calls{0};
  std::thread owner([&] {
    made.set_value(classlib::AllocateHWnd([&](TMsg&) -> intptr_t { return ++calls; }));
    release.get_future().wait();
  });
  uintptr_t wnd = made.get_future().get();
  TFakeSupplierThread supplier;
  SearchOnceAndStop(supplier, wnd);
  EXPECT_TRUE(supplier.Finished());
  EXPECT_EQ(calls, 0);
  release.set_value();
  owner.join();
  classlib::DeallocateHWnd(wnd);
}

TEST_F(SupplierThread, AnEndSendToAGoneWindowAnswersAtOnce) {
  uintptr_t wnd = classlib::AllocateHWnd([](TMsg&) -> intptr_t { return 0; });
  classlib::DeallocateHWnd(wnd);
  TFakeSupplierThread supplier;
  SearchOnceAndStop(supplier, wnd);
  EXPECT_EQ(supplier.Searches, std::vector<std::string>{"r10k"});
}

// In test mode the worker's error box shows nothing: it writes its line and ends the run, as an unattended
// run must never wait for a click (the test mode ends the process: a child runs it).
TEST_F(SupplierThread, InTestModeTheErrorBoxEndsTheRun) {
  auto [output, exitCode] = childrun::RunInTestMode([] {
    rtl::InitializeUtilities();
    TFakeSupplierThread supplier;  // never started: it takes no request and says so in a box
    supplier.BackgroundSearchByKeyword("r10k", 10, 0, "", 0);
    classlib::ProcessMessages();
  });
  EXPECT_EQ(output, "Running modal dialog TMessageForm Error\n");
  EXPECT_EQ(exitCode, 1);
}

TEST_F(SupplierThread, AForeignExceptionEndsOnlyTheWorker) {
  uintptr_t wnd = classlib::AllocateHWnd([](TMsg&) -> intptr_t { return 0; });
  TFakeSupplierThread supplier;
  supplier.Start();
  supplier.BackgroundSearchByKeyword("crash", 10, 0, "", wnd);
  // The worker still ends its search at the window, which this thread serves until the worker is gone.
  while (!supplier.Finished()) {
    classlib::DispatchWindowMessages();
    std::this_thread::yield();
  }
  supplier.WaitFor();
  EXPECT_EQ(supplier.FatalException(), "boom");
  EXPECT_FALSE(supplier.BackgroundSearchByKeyword("r10k", 10, 0, "", wnd));
  classlib::DispatchWindowMessages();
  EXPECT_EQ(Boxes, std::vector<std::string>{"Fake: the search thread takes no more requests"});
  classlib::DeallocateHWnd(wnd);
}

}  // namespace
}  // namespace design
