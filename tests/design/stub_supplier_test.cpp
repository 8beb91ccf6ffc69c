// The library module's supplier "Stub" against the stub server, in-process.

#include "host/cobbleton/stub_supplier.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "classlib/thread.h"
#include "tests/support/stub_server.h"

namespace cobbleton {
namespace {

using classlib::MakeInterfaced;
using classlib::TMsg;
using design::ISupplier;
using design::ISupplierSourceRelationship;

// The pointer names a getter of the base interface ISourceRelationship, but the call goes through
// the derived object and so reaches its override. The HRESULT is dropped: a getter that fails
// without writing leaves s empty, and the caller's comparison has to notice.
std::string Get(ISupplierSourceRelationship* R, HRESULT (design::ISourceRelationship::*M)(std::string&)) {
  std::string s;
  (R->*M)(s);
  return s;
}

// What a window hears of one keyword search, until its end.
struct THeard {
  std::vector<IPtr<ISupplierSourceRelationship>> Results;
  // The value -1 stays when no statistics message arrives, which keeps that apart from a search
  // that reports 0 records.
  int32_t Records = -1, Found = -1;
  std::string Error;
  // A count and not a flag, so that a second end message would show as 2.
  int Ends = 0;
};

// Runs one search from start to end on the calling thread: it makes a window, starts the
// supplier's worker and dispatches messages until the end message has asked the loop to quit. The
// loop has no time-out of its own, so it returns only if the supplier ends each search with that
// message, after errors too.
THeard SearchInBackground(ISupplier* Supplier, const std::string& Keywords) {
  THeard heard;
  uintptr_t wnd = classlib::AllocateHWnd([&](TMsg& M) -> intptr_t {
    switch (M.message) {
      case design::CM_SUPPLIER_SEARCHRESULT:
        // A payload without this interface is stored as a null entry, so Results still counts the
        // messages. That is why a test checks an entry before using it.
        heard.Results.push_back(classlib::Supports<ISupplierSourceRelationship>(M.Payload));
        break;
      case design::CM_SUPPLIER_SEARCHSTATISTICS:
        if (auto s = classlib::Supports<design::ISearchStatistics>(M.Payload)) {
          s->RecordCount(heard.Records);
          s->SearchResultCount(heard.Found);
        }
        break;
      case design::CM_SUPPLIER_SEARCHERROR:
        if (auto e = classlib::Supports<design::ISearchError>(M.Payload)) e->ErrorMessage(heard.Error);
        break;
      case design::CM_SUPPLIER_ENDSEARCHBYKEYWORD:
        ++heard.Ends;
        // This makes GetMessage return false and so ends the loop in SearchInBackground.
        classlib::PostQuitMessage(0);
        break;
    }
    return 0;
  });
  // The 10 and the 0 come out in the request as count and start, which
  // ResultsAndStatisticsArriveAtTheWindow reads back from the server.
  EXPECT_EQ(Supplier->BackgroundSearchByKeyword(Keywords, 10, 0, "", wnd), classlib::S_OK);
  TMsg m;
  while (classlib::GetMessage(m)) classlib::DispatchMessage(m);
  classlib::DispatchWindowMessages();  // anything posted before the end's send
  // The window's handler holds a reference to the local variable heard, so the window has to go
  // before this function returns.
  classlib::DeallocateHWnd(wnd);
  return heard;
}

// Gives each test its own server and a supplier pointed at it. Members are destroyed in reverse
// order, so Settings and Supplier are let go while Server still exists.
class StubSupplier : public ::testing::Test {
 protected:
  void SetUp() override {
    Supplier = MakeStubSupplier();
    Settings = classlib::Supports<IStubSupplierSettings>(Supplier);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use Settings
    // without checking it again.
    ASSERT_TRUE(Settings);
    ASSERT_EQ(Settings->SetState_BaseURL(Server.BaseURL()), classlib::S_OK);
  }
  teststub::TStubServer Server{QUILL_TEST_DATA "/supplier"};
  IPtr<ISupplier> Supplier;
  IPtr<IStubSupplierSettings> Settings;
};

TEST_F(StubSupplier, ResultsAndStatisticsArriveAtTheWindow) {
  THeard heard = SearchInBackground(Supplier.Get(), "10k 0603");
  EXPECT_EQ(heard.Error, "");
  EXPECT_EQ(heard.Ends, 1);
  EXPECT_EQ(heard.Records, 2);
  EXPECT_EQ(heard.Found, 2);
  // Has to be fatal, because the next line indexes the list.
  ASSERT_EQ(heard.Results.size(), 2u);
  ISupplierSourceRelationship* r = heard.Results[0].Get();
  ASSERT_TRUE(r);
  EXPECT_EQ(Get(r, &design::ISourceRelationship::GetState_SupplierName), "Stub");
  EXPECT_EQ(Get(r, &design::ISourceRelationship::GetState_SupplierPartNumber), "S-100");
  EXPECT_EQ(Get(r, &design::ISourceRelationship::GetState_ManufacturerPartNumber), "R10K-0603");
  int32_t stock = 0, documents = 0, parameters = 0;
  r->GetState_QuantityInStock(stock);
  r->GetState_SupportingDocumentCount(documents);
  r->GetState_ParametersCount(parameters);
  EXPECT_EQ(stock, 1200);
  EXPECT_EQ(documents, 1);
  EXPECT_EQ(parameters, 1);
  EXPECT_EQ(design::GetPricingParameterValueForSourceRelationship(r), "1=0.1, 100=0.025 (EUR)");
  double price = 0;
  // The breaks are 1 at 0.1 and 100 at 0.025. A quantity of 99 is one short of the second break
  // and pays 0.1, while 100 reaches it and pays 0.025.
  r->GetState_UnitPriceForQuantity(99, price);
  EXPECT_DOUBLE_EQ(price, 0.1);
  r->GetState_UnitPriceForQuantity(100, price);
  EXPECT_DOUBLE_EQ(price, 0.025);
  auto asked = teststub::QueryValues(Server.Requests().at(0));
  EXPECT_EQ(Server.Requests().at(0).substr(0, 8), "/search?");
  EXPECT_EQ(asked["keywords"], "10k 0603");
  EXPECT_EQ(asked["count"], "10");
  EXPECT_EQ(asked["start"], "0");
}

TEST_F(StubSupplier, KeywordsArriveAsOneValue) {
  // Mixes characters that have a meaning in a query (& # = + ? /) with spaces and two-byte UTF-8
  // letters. The literal is split before F because F is a hex digit and would otherwise be read as
  // part of the escape \xB5.
  const std::string keywords = "R&D #5 a=b+c 10\xC2\xB5" "F \xCE\xA9/?";
  SearchInBackground(Supplier.Get(), keywords);
  auto asked = teststub::QueryValues(Server.Requests().at(0));
  EXPECT_EQ(asked["keywords"], keywords);
  // An ampersand sent unescaped would cut the keywords in two and raise the number of values above
  // 4.
  EXPECT_EQ(asked.size(), 4u) << Server.Requests().at(0);
}

TEST_F(StubSupplier, SynchronousSearches) {
  IPtr<ISupplierSourceRelationship> part;
  ASSERT_EQ(Supplier->SearchBySupplierPartNumber("S-100", design::cSkipPricing, part), classlib::S_OK);
  ASSERT_TRUE(part);
  EXPECT_EQ(Get(part.Get(), &design::ISourceRelationship::GetState_ManufacturerName), "Acme");
  EXPECT_EQ(teststub::QueryValues(Server.Requests().at(0))["skip"], "2");
  // An answer line it cannot read is the search's error, naming where.
  IPtr<design::ISupplierSearchResults> found;
  // The call itself succeeds even though the answer is unreadable; the failure travels inside the
  // results object, so a caller must ask for GetSearchError too.
  ASSERT_EQ(Supplier->SearchByManufacturerPartNumber("R10K", found), classlib::S_OK);
  IPtr<design::ISearchError> error;
  found->GetSearchError(error);
  ASSERT_TRUE(error);
  std::string message;
  error->ErrorMessage(message);
  EXPECT_EQ(message, Server.BaseURL() + "/mpn?number=R10K, line 1: Stock \"many\" is no whole number of 0 or more");
}

TEST_F(StubSupplier, MisbehavingServersGiveErrors) {
  struct Case {
    teststub::TMode Mode;
    int32_t TimeoutMS;  // 0: the longest
    std::string Error;  // the message's end
  };
  const Case cases[] = {
      {teststub::TMode::Silence, 300, " within 300 ms"},
      {teststub::TMode::Oversized, 0, " is larger than 1 MiB"},
      {teststub::TMode::Redirect, 0, ": redirects are refused"},
  };
  for (const Case& c : cases) {
    // Set in each round, so the 300 ms of the first case do not carry over to the later ones.
    Settings->SetState_TimeoutMS(c.TimeoutMS);
    Server.SetMode(c.Mode);
    THeard heard = SearchInBackground(Supplier.Get(), "r");
    EXPECT_TRUE(heard.Results.empty());
    EXPECT_EQ(heard.Ends, 1);
    // Guards the subtraction below: the sizes are unsigned, so a message shorter than the expected
    // end would wrap round and make substr throw.
    ASSERT_GE(heard.Error.size(), c.Error.size());
    EXPECT_EQ(heard.Error.substr(heard.Error.size() - c.Error.size()), c.Error) << heard.Error;
  }
  Server.SetMode(teststub::TMode::EarlyClose);
  THeard heard = SearchInBackground(Supplier.Get(), "r");
  EXPECT_TRUE(heard.Results.empty());
  EXPECT_NE(heard.Error, "");
}

TEST_F(StubSupplier, OnlyWebAddressesAreTaken) {
  for (const char* url : {"ftp://127.0.0.1/", "file:///etc/passwd", "127.0.0.1:80", ""}) {
    // A refused address must also leave the one from SetUp in force, so both the result and the
    // kept value are checked.
    EXPECT_EQ(Settings->SetState_BaseURL(url), classlib::E_INVALIDARG) << url;
    std::string kept;
    Settings->GetState_BaseURL(kept);
    EXPECT_EQ(kept, Server.BaseURL());
  }
  // The scheme is recognised in capitals as well, and the address is kept as it was written.
  Settings->SetState_BaseURL("HTTPS://example.invalid");
  std::string kept;
  Settings->GetState_BaseURL(kept);
  EXPECT_EQ(kept, "HTTPS://example.invalid");
}

// The server never answers and the time-out is long: letting go of the supplier ends the request, and the
// server sees the connection closed well before the time-out.
TEST_F(StubSupplier, StoppingMidRequestEndsTheThreadAtOnce) {
  Server.SetMode(teststub::TMode::Silence);
  uintptr_t wnd = classlib::AllocateHWnd([](TMsg&) -> intptr_t { return 0; });
  Supplier->BackgroundSearchByKeyword("r", 10, 0, "", wnd);
  // Waits until the request has reached the server; without this the supplier could be released
  // before there is a connection to close.
  ASSERT_TRUE(Server.WaitForRequests(1, 10000));
  // Settings is a second interface of the same supplier and holds its own reference, so both
  // pointers must be cleared before the supplier can go.
  Settings = nullptr;
  Supplier = nullptr;
  EXPECT_TRUE(Server.WaitForClientCloses(1, 10000));
  classlib::DeallocateHWnd(wnd);
}

// The library module carries its own class library; once it shares the loader's threads and windows, its
// supplier's worker answers a window made here.
TEST(StubSupplierInTheLibraryModule, FoundOnceLoadedAndAnswersTheLoadersWindow) {
  ASSERT_FALSE(design::SupplierManager());
  void* module = dlopen(QUILL_COBBLETON, RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(module) << dlerror();
  reinterpret_cast<void (*)(void*)>(dlsym(module, "QuillShareMessageHub"))(classlib::MessageHub());
  {
    // The inner scope releases the manager, supplier, settings and results before dlclose. Their
    // code lives in the module, so a release after unloading would call into memory that is gone.
    teststub::TStubServer server(QUILL_TEST_DATA "/supplier");
    IPtr<design::ISupplierManager> manager = design::SupplierManager();
    ASSERT_TRUE(manager);
    int32_t count = 0, preferences = 0;
    manager->GetSupplierCount(count);
    manager->GetImportParameterPreferencesCount(preferences);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(preferences, 8);
    IPtr<ISupplier> supplier, none;
    // The lookup ignores case, as the supplier calls itself "Stub". A name that is not registered
    // gives a null pointer.
    manager->GetSupplierByName("STUB", supplier);
    manager->GetSupplierByName("Digi-Key", none);
    ASSERT_TRUE(supplier);
    EXPECT_FALSE(none);
    auto settings = classlib::Supports<IStubSupplierSettings>(supplier);
    ASSERT_TRUE(settings);
    settings->SetState_BaseURL(server.BaseURL());
    THeard heard = SearchInBackground(supplier.Get(), "r");
    EXPECT_EQ(heard.Error, "");
    EXPECT_EQ(heard.Ends, 1);
    EXPECT_EQ(heard.Results.size(), 2u);
    EXPECT_EQ(design::IsEncodedParameterForSourceRelationship(0, "Supplier Stock 1"), true)
        << "the module's import preferences count";
  }
  dlclose(module);
  EXPECT_FALSE(design::SupplierManager());
}

TEST(StubAnswer, Reading) {
  // One line is one part, with fields split at | and named before =. The two blank lines here are
  // skipped, so the text gives 2 parts, and "u" is the source named in error messages.
  auto r = ParseStubAnswer("\r\nSupplier Part Number=A|Price=5:1.5|X=1\r\n\r\nSupplier Part Number=B", "u");
  ASSERT_EQ(r->Count(), 2);
  IPtr<ISupplierSourceRelationship> a, b;
  r->GetSupplierSourceRelationship(0, a);
  r->GetSupplierSourceRelationship(1, b);
  EXPECT_EQ(Get(b.Get(), &design::ISourceRelationship::GetState_SupplierPartNumber), "B");
  // Starts at 0 so that the -1 checked below must have come from the getter.
  int32_t stock = 0, q = 0;
  b->GetState_QuantityInStock(stock);
  EXPECT_EQ(stock, -1) << "no stock given";
  a->GetState_BreakQuantity(0, q);
  EXPECT_EQ(q, 5);
  EXPECT_EQ(ParseStubAnswer("", "u")->Count(), 0);

  struct Case {
    const char* Text;
    const char* Error;
  };
  const Case bad[] = {
      {"Manufacturer=Acme", "u, line 1: no Supplier Part Number"},
      {"Supplier Part Number=A\nSupplier Part Number=B|Stock=-1", "u, line 2: Stock \"-1\" is no whole number of 0 or more"},
      {"Supplier Part Number=A|Price=10", "u, line 1: Price \"10\" is not quantity:unit price"},
      {"Supplier Part Number=A|Price=0:1", "u, line 1: Price \"0:1\" is not quantity:unit price"},
      {"Supplier Part Number=A|Price=1:x", "u, line 1: Price \"1:x\" is not quantity:unit price"},
  };
  for (const Case& c : bad) {
    try {
      ParseStubAnswer(c.Text, "u");
      // Reached only when nothing was thrown; without it, a text wrongly accepted would pass
      // unnoticed.
      ADD_FAILURE() << c.Text;
    } catch (const EStubAnswerError& e) {
      EXPECT_EQ(e.Message(), c.Error);
    }
  }
}

}  // namespace
}  // namespace cobbleton
