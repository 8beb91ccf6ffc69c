/*
 * Checks how addresses are recognised, split, built from views and followed. The fakes supply a
 * navigation system, documents, views and a client; each notes what it was asked to open, so a
 * test can tell which route an address took. NavigateTest binds a host in this process, sets the
 * fake client and puts a script of its own in place of the desktop opener. An address can then end
 * in one of three places: the opener, the current document's navigator or the navigation system.
 */
#include "rtl/navigation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "../platform/helper/child_probe.h"
#include "helper/host_in_process.h"
#include "tests/support/wait_until.h"

namespace fs = std::filesystem;
using namespace rtl;
using classlib::HRESULT;
using classlib::MakeInterfaced;
using classlib::S_OK;

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
// Gives every method of the interface a "not implemented" body, so that the class derived from it
// overrides only what the tests reach.
class TNavigationSystemBase : public INavigationSystem {
 public:
  QL_INavigationSystem_METHODS(QH_NOT_IMPLEMENTED)
};
// The same for a document view; the methods of its parent interfaces have to be filled in too, or
// TView would stay abstract.
class TDocumentViewBase : public IServerDocumentView {
 public:
  QL_IExternalForm_METHODS(QH_NOT_IMPLEMENTED)
  QL_IServerView_METHODS(QH_NOT_IMPLEMENTED)
  QL_IServerDocumentView_METHODS(QH_NOT_IMPLEMENTED)
};
#pragma GCC diagnostic pop

// Splits "proto://target?params" (or a plain target) and keeps what it was asked to navigate to.
class TNavigationSystem : public classlib::TInterfacedObject, public TNavigationSystemBase {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, INavigationSystem)
 public:
  HRESULT ParseDestinationString(const std::string& Destination, std::string& Protocol, std::string& Target,
                                 std::string& Parameters) override {
    std::string rest = Destination;
    size_t p = rest.find("://");
    Protocol = p == std::string::npos ? "" : rest.substr(0, p);
    if (p != std::string::npos) rest = rest.substr(p + 3);
    size_t q = rest.find('?');
    // Without a question mark q is npos and the whole rest is the target.
    Target = rest.substr(0, q);
    Parameters = q == std::string::npos ? "" : rest.substr(q + 1);
    return S_OK;
  }
  HRESULT ValidatedTarget(const std::string& Target, std::string& Result) override {
    // Any target passes as valid and unchanged.
    Result = Target;
    return S_OK;
  }
  HRESULT NavigateTo(IExternalForm*, std::string& Destination, IPtr<IExternalForm>&, bool& Result) override {
    // Noted before the call reports success, which it always does, so the list shows exactly what
    // reached the navigation system.
    NavigatedTo.push_back(Destination);
    Result = true;
    return S_OK;
  }
  std::vector<std::string> NavigatedTo;
};

// A document with its file name and views; optionally a navigator with an address of its own.
class TDocument : public classlib::TInterfacedObject,
                  public host::TServerDocumentBase,
                  public INavigator,
                  public INavigateAttributes {
 public:
  TDocument(std::string fileName, bool navigates, std::string address = {})
      : FFileName(std::move(fileName)), FNavigates(navigates), FAddress(std::move(address)) {}
  // Hides an interface the document was not set up for: INavigator without navigates,
  // INavigateAttributes without an address. One class can so play a plain file, a page that
  // navigates, or a document with its own address.
  HRESULT QueryInterface(const classlib::TGUID& iid, void** obj) override {
    if (iid == INavigator::IID && !FNavigates) return *obj = nullptr, classlib::E_NOINTERFACE;
    if (iid == INavigateAttributes::IID && FAddress.empty()) return *obj = nullptr, classlib::E_NOINTERFACE;
    return classlib::detail::QueryList<IServerDocument, INavigator, INavigateAttributes>(this, iid, obj);
  }
  int32_t AddRef() override { return DoAddRef(); }
  int32_t Release() override { return DoRelease(); }

  HRESULT GetFileName(std::string& Result) override {
    Result = FFileName;
    return S_OK;
  }
  HRESULT GetCount(int32_t& Result) override {
    Result = static_cast<int32_t>(Views.size());
    return S_OK;
  }
  HRESULT GetView(int32_t Index, IPtr<IServerDocumentView>& Result) override {
    // An index out of range throws here instead of returning an error code.
    Result = Views.at(static_cast<size_t>(Index));
    return S_OK;
  }
  HRESULT Navigate(const std::string& Address, bool& Result) override {
    Navigated.push_back(Address);
    Result = true;
    return S_OK;
  }
  HRESULT GetAddress(std::string& Result) override {
    Result = FAddress;
    return S_OK;
  }
  HRESULT GetCaption(std::string&) override { return S_OK; }
  HRESULT IsSameAddress(const std::string& AnAddress, bool& Result) override {
    Result = AnAddress == FAddress;
    return S_OK;
  }

  // The document holds counted references to its views, while a view has only a plain pointer
  // back, so the two do not keep each other alive.
  std::vector<IPtr<IServerDocumentView>> Views;
  std::vector<std::string> Navigated;

 private:
  std::string FFileName;
  bool FNavigates;
  std::string FAddress;
};

class TView : public classlib::TInterfacedObject, public TDocumentViewBase {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IServerDocumentView)
 public:
  TView(TDocument* owner, std::string name, std::string state)
      : FOwner(owner), FName(std::move(name)), FState(std::move(state)) {}
  HRESULT GetOwnerDocument(IPtr<IServerDocument>& Result) override {
    Result = static_cast<IServerDocument*>(FOwner);
    return S_OK;
  }
  HRESULT GetViewName(std::string& Result) override {
    Result = FName;
    return S_OK;
  }
  HRESULT GetViewState(std::string& Result) override {
    Result = FState;
    return S_OK;
  }

 private:
  TDocument* FOwner;  // documents outlive their views here
  std::string FName, FState;
};

// The stand-in host's client with a navigation system and a current view.
class TNavigatingClient : public host::TClient {
 public:
  HRESULT GetNavigationSystem(IPtr<INavigationSystem>& Result) override {
    Result = Navigation;
    return S_OK;
  }
  HRESULT GetCurrentView(IPtr<IServerDocumentView>& Result) override {
    Result = CurrentView;
    return S_OK;
  }
  // Kept by its concrete class, so that tests can read NavigatedTo.
  IPtr<TNavigationSystem> Navigation = MakeInterfaced<TNavigationSystem>();
  IPtr<IServerDocumentView> CurrentView;
};

// The document and the caller each get a reference to the view. The number of views changes the
// addresses, so add all of them before asking for one.
IPtr<TView> AddView(TDocument& doc, const std::string& name, const std::string& state) {
  auto view = MakeInterfaced<TView>(&doc, name, state);
  doc.Views.push_back(view.Get());
  return view;
}

TEST(Navigation, WebProtocols) {
  // Case does not matter, but the whole word has to match: "httpx" and "ftps" are refused.
  for (const char* p : {"http", "HTTP", "ftp", "https", "Https"}) EXPECT_TRUE(IsWebProtocol(p)) << p;
  for (const char* p : {"", "file", "mailto", "httpx", "ftps"}) EXPECT_FALSE(IsWebProtocol(p)) << p;
}

TEST(Navigation, PdfPageAddresses) {
  // Each row gives the address, the expected answer, the address afterwards and the page. The page
  // starts at 99, so a row that expects 99 shows that nothing was written. A missing or unreadable
  // number gives -1. For the text file the page is set to 3 although the answer is false and the
  // address stays whole.
  struct {
    const char* address;
    bool result;
    const char* after;
    int32_t page;
  } cases[] = {
      {"/h/Guide.PDF#page=12", true, "/h/Guide.PDF", 12},
      {"/h/guide.pdf#PAGE=", true, "/h/guide.pdf", -1},
      {"/h/guide.pdf#Page=x3", true, "/h/guide.pdf", -1},
      {"/h/notes.txt#PAGE=3", false, "/h/notes.txt#PAGE=3", 3},
      {"/h/guide.pdf", false, "/h/guide.pdf", 99},
  };
  for (const auto& c : cases) {
    std::string address = c.address;
    int32_t page = 99;
    EXPECT_EQ(SplitPdfPageAddress(address, page), c.result) << c.address;
    EXPECT_EQ(address, c.after) << c.address;
    EXPECT_EQ(page, c.page) << c.address;
  }
}

TEST(Navigation, ViewAddresses) {
  auto one = MakeInterfaced<TDocument>("/p/board.pcb", false);
  auto single = AddView(*one, "Editor", "Zoom=2|X=5");
  // The only view of its document needs no name in the address. The bars of its state become
  // semicolons: "Zoom=2|X=5" gives "Zoom=2;X=5".
  EXPECT_EQ(GetViewAddress(single.Get()), "/p/board.pcb?Zoom=2;X=5");
  auto two = MakeInterfaced<TDocument>("/p/sheet.sch", false);
  auto first = AddView(*two, "Main", "");
  auto second = AddView(*two, "Detail", "A|B");
  // With two views the name is needed to tell them apart; an empty state adds nothing after it.
  EXPECT_EQ(GetViewAddress(first.Get()), "/p/sheet.sch?ViewName=Main");
  EXPECT_EQ(GetViewAddress(second.Get()), "/p/sheet.sch?ViewName=Detail;A;B");
  auto own = MakeInterfaced<TDocument>("/p/x.html", true, "tasks://home");
  auto ownView = AddView(*own, "V", "ignored");
  // A document's own address replaces the file name and the view state altogether.
  EXPECT_EQ(GetViewAddress(ownView.Get()), "tasks://home");
  EXPECT_EQ(GetViewAddress(nullptr), "");

  // An address built from file name and state is compared without regard to case.
  EXPECT_TRUE(ViewMatchesAddress(single.Get(), "/P/BOARD.PCB?zoom=2;x=5"));
  EXPECT_TRUE(ViewMatchesAddress(ownView.Get(), "tasks://home"));
  EXPECT_FALSE(ViewMatchesAddress(ownView.Get(), "TASKS://HOME"));  // the document decides
  EXPECT_FALSE(ViewMatchesAddress(nullptr, ""));
}

class NavigateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FTemp = childprobe::MakeTempFolder();
    ASSERT_FALSE(FTemp.empty());
    // A desktop opener that notes its arguments, one per line; the note appears whole, by a rename.
    fs::create_directories(FTemp + "/bin");
    // The brackets show where each argument starts and ends, so an address split in two would give
    // two lines. mv is called by its full path because PATH will hold nothing but this folder.
    std::ofstream(FTemp + "/bin/xdg-open") << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > " << FTemp
                                          << "/opening && /bin/mv " << FTemp << "/opening " << FTemp << "/opened\n";
    ::chmod((FTemp + "/bin/xdg-open").c_str(), 0755);
    const char* path = std::getenv("PATH");
    // The old value must be copied before setenv replaces it, as the pointer from getenv need not
    // stay valid.
    FSavedPath = path ? path : "";
    ::setenv("PATH", (FTemp + "/bin").c_str(), 1);
    SetClient(FClient.Get());
  }
  void TearDown() override {
    ::setenv("PATH", FSavedPath.c_str(), 1);
    fs::remove_all(FTemp);
  }
  // What the opener got, once it has run.
  std::string Opened() {
    // The opener runs as a process of its own, so its note can come after NavigateToAddress has
    // returned.
    testwait::WaitUntil([&] { return fs::exists(FTemp + "/opened"); });
    std::ifstream in(FTemp + "/opened");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // Declared first and so destroyed last, after the client. FHost refers into it and has to follow
  // it.
  hostinprocess::THostInProcess FBound;
  host::THost& FHost = FBound.Host;
  IPtr<TNavigatingClient> FClient = MakeInterfaced<TNavigatingClient>();
  std::string FTemp, FSavedPath;
};

TEST_F(NavigateTest, WebAddressOpensOutsideWhenTheHostPrefersIt) {
  // Has characters that a shell would act on: an ampersand, a command substitution, a semicolon
  // and a bar. They must reach the opener untouched.
  const std::string address = "http://example.org/a?x=1&y=$(id);z|w";
  EXPECT_TRUE(NavigateToAddress(address));
  EXPECT_EQ(Opened(), "[" + address + "]\n");  // one argument, no shell on the way
}

TEST_F(NavigateTest, WithoutThePreferenceTheAddressGoesOn) {
  FHost.SetPref("UseExternalWebBrowser", 0);
  auto doc = MakeInterfaced<TDocument>("/p/page.html", true, "http://here");
  // The pointer comes from a temporary, but the document's list keeps the view alive.
  FClient->CurrentView = AddView(*doc, "V", "").Get();
  EXPECT_TRUE(NavigateToAddress("http://example.org/"));
  EXPECT_EQ(doc->Navigated, (std::vector<std::string>{"http://example.org/"}));
  EXPECT_FALSE(NavigateToAddress("HTTP://HERE"));  // already there
  // Still one entry: the second address was turned down before it reached the navigator.
  EXPECT_EQ(doc->Navigated.size(), 1u);
  EXPECT_FALSE(fs::exists(FTemp + "/opened"));
}

TEST_F(NavigateTest, ExistingFileGoesToTheNavigationSystem) {
  // The stream is a temporary and closes at once, so the file is there when the address is looked
  // up.
  std::ofstream(FTemp + "/doc.txt") << "x";
  EXPECT_TRUE(NavigateToAddress(FTemp + "/doc.txt"));
  EXPECT_EQ(FClient->Navigation->NavigatedTo, (std::vector<std::string>{FTemp + "/doc.txt"}));
  // Nothing takes an address that names nothing: the task page of this host cannot navigate.
  EXPECT_FALSE(NavigateToAddress(FTemp + "/nothing.txt"));
}

TEST_F(NavigateTest, PdfPageOpensTheFile) {
  std::ofstream(FTemp + "/Guide.pdf") << "%PDF";
  EXPECT_TRUE(NavigateToAddress(FTemp + "/Guide.pdf#PAGE=3"));
  // The page part is cut off: the opener gets the bare path of the file.
  EXPECT_EQ(Opened(), "[" + FTemp + "/Guide.pdf]\n");
}

}  // namespace
