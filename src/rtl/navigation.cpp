/*
 * Opens an address by trying destinations in a fixed order: external browser, help PDF page, the
 * current document's own navigator, a view already open, an existing file, and last a new task
 * page. NavigateToAddress drives this, and the first step that applies settles the result. The
 * host's navigation system, when present, validates and parses the address beforehand, and the
 * later steps work on that validated form. Nothing is remembered between calls, and failed host
 * statuses go through OleCheck, which raises them as exceptions.
 */
#include "rtl/navigation.h"

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "rtl/client.h"
#include "rtl/host_api.h"
#include "rtl/pdf_documents.h"
#include "rtl/system_utils.h"
#include "rtl/folders.h"
#include "rtl/workspace.h"

namespace rtl {

using classlib::OleCheck;

namespace {

// The created document must answer INavigator, or NavigateInTaskPage gives False.
const char* const cTaskPageDocumentKind = "Tallowfen";

// Nil without a client, so callers test the result before use.
IPtr<INavigationSystem> NavigationSystem() {
  IPtr<IClient> client = Client();
  IPtr<INavigationSystem> nav;
  if (client) OleCheck(client->GetNavigationSystem(nav));
  return nav;
}

// A nil view gives a nil document, so the client's current view can be passed on untested.
IPtr<IServerDocument> OwnerDocument(IServerDocumentView* View) {
  IPtr<IServerDocument> doc;
  if (View) OleCheck(View->GetOwnerDocument(doc));
  return doc;
}

}  // namespace

bool IsWebProtocol(const std::string& Protocol) {
  return classlib::SameText(Protocol, "http") || classlib::SameText(Protocol, "ftp") ||
         classlib::SameText(Protocol, "https");
}

bool ShellOpen(const std::string& Target) { return OpenWithDesktopHandler(Target); }

bool NavigateExternal(const std::string& Address) {
  if (!ClientAPI_GetUseExternalWebBrowser()) return false;
  // Without a navigation system the protocol cannot be parsed, so the answer is False and the
  // caller goes on inside the host.
  IPtr<INavigationSystem> nav = NavigationSystem();
  if (!nav) return false;
  std::string protocol, target, parameters;
  OleCheck(nav->ParseDestinationString(Address, protocol, target, parameters));
  if (!IsWebProtocol(protocol)) return false;
  ShellOpen(Address);
  return true;
}

bool NavigateInTaskPage(const std::string& Address) {
  // Tried before the document is created, so a web address sent to the browser leaves no empty
  // task page behind.
  if (NavigateExternal(Address)) return true;
  IPtr<INavigator> navigator = classlib::Supports<INavigator>(CreateNewDocumentFromDocumentKind(cTaskPageDocumentKind));
  if (!navigator) return false;
  bool result = false;
  OleCheck(navigator->Navigate(Address, result));
  return result;
}

bool SplitPdfPageAddress(std::string& Address, int32_t& Page) {
  static constexpr std::string_view cMarker = "#PAGE=";
  // Only the search uses the upper-cased copy; the position is then applied to the original. For
  // "Guide.pdf#page=12" the marker is at 9 and six characters long, so the number is read from 15
  // and Page becomes 12; "#page=x" gives -1.
  size_t at = classlib::UpperCase(Address).find(cMarker);
  if (at == std::string::npos) return false;
  int32_t number = 0;
  Page = classlib::Val(std::string_view(Address).substr(at + cMarker.size()), number) == 0 ? number : -1;
  // The file keeps its case: it is opened by that name.
  std::string file = Address.substr(0, at);
  if (!classlib::SameText(classlib::ExtractFileExt(file), ".pdf")) return false;
  Address = GetHelpFileToUse(file);
  return true;
}

bool ViewMatchesAddress(IServerDocumentView* View, const std::string& Address) {
  if (!View) return false;
  // The document's own comparison wins over the text comparison below. It is asked of the
  // document, not the view, so the views of one such document are not told apart.
  if (IPtr<INavigateAttributes> attributes = classlib::Supports<INavigateAttributes>(OwnerDocument(View))) {
    bool same = false;
    OleCheck(attributes->IsSameAddress(Address, same));
    return same;
  }
  return classlib::SameText(GetViewAddress(View), Address);
}

std::string GetViewAddress(IServerDocumentView* View) {
  IPtr<IServerDocument> doc = OwnerDocument(View);
  if (!doc) return {};
  std::string address;
  if (IPtr<INavigateAttributes> attributes = classlib::Supports<INavigateAttributes>(doc)) {
    OleCheck(attributes->GetAddress(address));
    return address;
  }
  OleCheck(doc->GetFileName(address));
  int32_t views = 0;
  OleCheck(doc->GetCount(views));
  // A sole view needs no name. With two views, file "Main.doc", view "Editor" and state "X=1|Y=2"
  // give "Main.doc?ViewName=Editor;X=1;Y=2"; with one view the result is "Main.doc?X=1;Y=2".
  if (views > 1) {
    std::string name;
    OleCheck(View->GetViewName(name));
    address += "?ViewName=" + name;
  }
  std::string state;
  OleCheck(View->GetViewState(state));
  if (!state.empty()) address += (views > 1 ? ";" : "?") + classlib::StringReplace(state, "|", ";", true);
  return address;
}

IPtr<IServerDocumentView> FindViewByAddress(const std::string& Address) {
  IPtr<IClient> client = Client();
  if (!client) return {};
  int32_t modules = 0;
  OleCheck(client->GetCount(modules));
  for (int32_t m = 0; m < modules; ++m) {
    IPtr<IServerModule> module;
    OleCheck(client->GetServerModule(m, module));
    // A nil module or document is skipped and the search goes on with the next index.
    if (!module) continue;
    int32_t documents = 0;
    OleCheck(module->GetDocumentCount(documents));
    for (int32_t d = 0; d < documents; ++d) {
      IPtr<IServerDocument> doc;
      OleCheck(module->GetDocuments(d, doc));
      if (!doc) continue;
      int32_t views = 0;
      OleCheck(doc->GetCount(views));
      for (int32_t v = 0; v < views; ++v) {
        IPtr<IServerDocumentView> view;
        OleCheck(doc->GetView(v, view));
        if (ViewMatchesAddress(view.Get(), Address)) return view;
      }
    }
  }
  return {};
}

bool NavigateToAddress(const std::string& Address) {
  IPtr<IClient> client = Client();
  IPtr<INavigationSystem> nav = NavigationSystem();
  // Without a navigation system, validated and target keep the raw address, so the steps below
  // still have something to work on.
  std::string validated = Address, protocol, target = Address, parameters;
  if (nav) {
    OleCheck(nav->ValidatedTarget(Address, validated));
    OleCheck(nav->ParseDestinationString(validated, protocol, target, parameters));
  }
  if (NavigateExternal(validated)) return true;

  // SplitPdfPageAddress rewrites its argument on success, so it gets a copy.
  std::string pdf = validated;
  int32_t page = 0;
  if (SplitPdfPageAddress(pdf, page)) {
    OpenPDFFile(pdf, page);
    return true;
  }
  if (!client) return false;

  IPtr<IServerDocumentView> current;
  OleCheck(client->GetCurrentView(current));
  IPtr<IServerDocument> currentDoc = OwnerDocument(current.Get());
  if (IPtr<INavigator> navigator = classlib::Supports<INavigator>(currentDoc)) {
    if (IPtr<INavigateAttributes> attributes = classlib::Supports<INavigateAttributes>(currentDoc)) {
      std::string here;
      OleCheck(attributes->GetAddress(here));
      if (classlib::SameText(here, validated)) return false;  // already there
    }
    bool result = false;
    // The current navigator's answer is final: after False no other destination is tried.
    OleCheck(navigator->Navigate(validated, result));
    return result;
  }

  if (IPtr<IServerDocumentView> view = FindViewByAddress(validated)) {
    // An open view is shown again instead of opening the address twice; only a view that answers
    // INavigatorView is refreshed as well.
    OleCheck(client->ShowDocument(OwnerDocument(view.Get()).Get()));
    if (IPtr<INavigatorView> navigatorView = classlib::Supports<INavigatorView>(view)) OleCheck(navigatorView->Refresh());
    return false;
  }

  // The parsed target is tested as a file, but NavigateTo receives the whole validated address.
  if (nav && VFS_FileExists(target)) {
    IPtr<IExternalForm> targetView;
    bool result = false;
    OleCheck(nav->NavigateTo(nullptr, validated, targetView, result));
    return result;
  }
  // NavigateExternal has already declined this address above, so this normally goes straight to
  // the task page.
  return NavigateInTaskPage(validated);
}

}  // namespace rtl
