/*
 * Acts as the host application without a window: it keeps editor modules and their open documents,
 * loads sibling shared libraries as servers, and records what callers send. TClient is the entry
 * point; it finds or adds the TServerModule for a document kind, and the module holds the
 * TServerDocument objects. In-process modules and loaded libraries live in separate lists that
 * counting, indexing and name lookup present as one. Option readers and writers share one
 * in-memory map per server. Modules and documents are detached from their owner before it lets
 * them go, since callers may still hold references.
 */
#include "host/stub/client.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "host/stub/workspace.h"
#include "rtl/folders.h"
#include "rtl/parameter_list.h"
#include "rtl/tool_locators.h"

namespace host {

using classlib::E_INVALIDARG;
using classlib::MakeInterfaced;
using classlib::S_OK;
using classlib::SafeCall;
using classlib::SameText;

namespace {

// The editor modules of this host and the kinds they edit, with the caption and extension of a new one.
struct TKindInfo {
  const char* Kind;
  const char* Module;
  const char* Caption;
  const char* Extension;
};
// FindKind returns the first match, so a kind should stand here once. The same entry decides which
// module opens a document and what GetWindowKindByName reports.
const TKindInfo kKinds[] = {
    {"C", "TextEdit", "Source", "c"},       {"H", "TextEdit", "Header", "h"},
    {"CPP", "TextEdit", "Source", "cpp"},   {"ASM", "TextEdit", "Assembly", "asm"},
    {"TEXT", "TextEdit", "Text", "txt"},    {"UNKNOWN", "TextEdit", "Text", "txt"},
    {"EMBEDDEDPROJECT", "Brackwold", "Embedded_Project", "qprj"},
    {"SCH", "SCH", "Schematic", "qsch"}};

// Ignores case and returns a pointer into the static table, which stays valid; null means an
// unknown kind, for which each caller picks its own fallback.
const TKindInfo* FindKind(const std::string& Kind) {
  for (const auto& k : kKinds)
    if (SameText(Kind, k.Kind)) return &k;
  return nullptr;
}

constexpr const char* cHostVersion = "1.0.0";

// A live view of one server's options: it holds a reference to the manager's map and not a copy,
// so values written later through a TOptionsWriter show up here. A missing value yields the
// caller's default with S_OK.
class TOptionsReader : public classlib::TInterfacedObject, public TOptionsReaderBase {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IOptionsReader)
 public:
  explicit TOptionsReader(TOptionsManager::TValues& Values) : FValues(Values) {}
  HRESULT ReadBoolean(const std::string& S, const std::string& N, bool D, bool& Result) override {
    const std::string* v = Find(S, N);
    // D counts only when the value is missing. Stored text other than "True" in any case, such as
    // "1", reads as false even if D is true.
    Result = v ? SameText(*v, "True") : D;
    return S_OK;
  }
  HRESULT ReadDouble(const std::string& S, const std::string& N, double D, double& Result) override {
    const std::string* v = Find(S, N);
    // D serves twice: for a missing value and for text that is not a number. ReadInteger does the
    // same.
    Result = v ? classlib::StrToFloatDef(*v, D) : D;
    return S_OK;
  }
  HRESULT ReadInteger(const std::string& S, const std::string& N, int32_t D, int32_t& Result) override {
    const std::string* v = Find(S, N);
    Result = v ? classlib::StrToIntDef(*v, D) : D;
    return S_OK;
  }
  HRESULT ReadString(const std::string& S, const std::string& N, const std::string& D, std::string& Result) override {
    const std::string* v = Find(S, N);
    Result = v ? *v : D;
    return S_OK;
  }
  // Gives one "name=value" line per entry. An unknown section and an empty one both give empty
  // text, so SectionExists is needed to tell them apart.
  HRESULT ReadSection(const std::string& S, std::string& Result) override {
    Result.clear();
    auto it = FValues.find(S);
    if (it != FValues.end())
      for (const auto& [name, value] : it->second) Result += name + "=" + value + "\n";
    return S_OK;
  }
  HRESULT SectionExists(const std::string& S, bool& Result) override {
    Result = FValues.count(S) != 0;
    return S_OK;
  }
  HRESULT ValueExists(const std::string& S, const std::string& N, bool& Result) override {
    Result = Find(S, N) != nullptr;
    return S_OK;
  }

 private:
  // Uses find and not operator[], so that reading never creates a section. The pointer leads into
  // the map and holds only until that value is erased; the readers above use it at once.
  const std::string* Find(const std::string& S, const std::string& N) const {
    auto it = FValues.find(S);
    if (it == FValues.end()) return nullptr;
    auto v = it->second.find(N);
    return v == it->second.end() ? nullptr : &v->second;
  }
  TOptionsManager::TValues& FValues;
};

// Stores each value as text, which TOptionsReader converts back. operator[] creates the section
// and the name on the first write, and a later write replaces the value.
class TOptionsWriter : public classlib::TInterfacedObject, public TOptionsWriterBase {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IOptionsWriter)
 public:
  explicit TOptionsWriter(TOptionsManager::TValues& Values) : FValues(Values) {}
  HRESULT EraseSection(const std::string& S) override {
    FValues.erase(S);
    return S_OK;
  }
  HRESULT WriteBoolean(const std::string& S, const std::string& N, bool V) override {
    // ReadBoolean compares with "True", so this spelling has to stay in step with it.
    return SafeCall([&] { FValues[S][N] = V ? "True" : "False"; });
  }
  HRESULT WriteDouble(const std::string& S, const std::string& N, double V) override {
    return SafeCall([&] { FValues[S][N] = classlib::FloatToStr(V); });
  }
  HRESULT WriteInteger(const std::string& S, const std::string& N, int32_t V) override {
    return SafeCall([&] { FValues[S][N] = classlib::IntToStr(V); });
  }
  HRESULT WriteString(const std::string& S, const std::string& N, const std::string& V) override {
    return SafeCall([&] { FValues[S][N] = V; });
  }

 private:
  TOptionsManager::TValues& FValues;
};

}  // namespace

// ---- TServerDocument ----

HRESULT TServerDocument::SetModified(bool Value) {
  FModified = Value;
  return S_OK;
}
// Loading only tests that the file is there; its content is not read. A missing file still returns
// S_OK, so the caller has to look at Result.
HRESULT TServerDocument::DoFileLoad(bool& Result) {
  FLoaded = classlib::FileExists(FFileName);
  Result = FLoaded;
  return S_OK;
}
HRESULT TServerDocument::GetCount(int32_t& Result) {
  Result = 0;  // no views without a window
  return S_OK;
}
HRESULT TServerDocument::GetFileName(std::string& Result) {
  Result = FFileName;
  return S_OK;
}
HRESULT TServerDocument::GetKind(std::string& Result) {
  Result = FKind;
  return S_OK;
}
HRESULT TServerDocument::GetModified(bool& Result) {
  Result = FModified;
  return S_OK;
}
HRESULT TServerDocument::GetIsShown(bool& Result) {
  Result = FShown;
  return S_OK;
}
HRESULT TServerDocument::SetIsShown(bool Value) {
  FShown = Value;
  return S_OK;
}
HRESULT TServerDocument::GetServerModule(IPtr<IServerModule>& Result) {
  Result = static_cast<IServerModule*>(FModule);
  return S_OK;
}
// Agrees with the count of 0 above: whatever the index, there is no view, and asking for one is
// not an error.
HRESULT TServerDocument::GetView(int32_t /*Index*/, IPtr<IServerDocumentView>& Result) {
  Result = nullptr;
  return S_OK;
}
// Releasing and acquiring only switch a flag; no file is opened or closed here.
HRESULT TServerDocument::ReleaseDataFileHandle() {
  FHoldsFileHandle = false;
  return S_OK;
}
HRESULT TServerDocument::AcquireDataFileHandle() {
  FHoldsFileHandle = true;
  return S_OK;
}

// ---- TCommandLauncher ----

HRESULT TCommandLauncher::LaunchCommand(const std::string& ACommandName, char* AParameters,
                                        int32_t MaxParameterSize, IServerDocumentView* /*AContext*/) {
  return SafeCall([&] {
    // The buffer need not end in a zero, as strnlen stops at MaxParameterSize. A null buffer or a
    // size of 0 or less counts as no parameters.
    std::string parameters = AParameters && MaxParameterSize > 0
                                 ? std::string(AParameters, strnlen(AParameters, static_cast<size_t>(MaxParameterSize)))
                                 : std::string();
    // Command "Open" with "a=1" is recorded as "Open|a=1", and without parameters as plain "Open".
    // SendMessage differs: it writes the bar in both cases.
    FCommands.push_back(parameters.empty() ? ACommandName : ACommandName + "|" + parameters);
  });
}

// ---- TServerModule ----

TServerModule::TServerModule(TClient* Client, std::string Name)
    : FClient(Client), FName(std::move(Name)), FLauncher(MakeInterfaced<TCommandLauncher>()) {}

// A document can live on through a caller's reference, so each one is made to let go of the module
// before the module is gone.
TServerModule::~TServerModule() {
  for (auto& document : FDocuments) document->DetachModule();
}

// Keeps one document per file name within the module. Names are compared as exact text, and a
// second call with another Kind returns the first document with its old kind. Nothing is loaded
// here.
IPtr<TServerDocument> TServerModule::Open(const std::string& Kind, const std::string& FileName) {
  for (const auto& document : FDocuments)
    if (document->FileName() == FileName) return document;
  auto document = MakeInterfaced<TServerDocument>(this, Kind, FileName);
  FDocuments.push_back(document);
  return document;
}

// Unlike TClient::OpenDocument, this neither asks whether the file exists nor calls DoFileLoad.
HRESULT TServerModule::CreateDocument(const std::string& AKind, const std::string& AFileName,
                                      IPtr<IServerDocument>& Result) {
  Result = nullptr;
  return SafeCall([&] { Result = Open(AKind, AFileName).Get(); });
}

// Fails for a document that this module does not hold; TClient::CloseDocument relies on that to
// move on to the next module.
HRESULT TServerModule::DestroyDocument(IServerDocument* ADocument) {
  for (auto it = FDocuments.begin(); it != FDocuments.end(); ++it)
    if (static_cast<IServerDocument*>(it->Get()) == ADocument) {
      (*it)->DetachModule();
      // Erasing invalidates the iterator, so the method returns at once. The document itself goes
      // when its last reference does.
      FDocuments.erase(it);
      return S_OK;
    }
  return E_INVALIDARG;
}

HRESULT TServerModule::GetClient(IPtr<IClient>& Result) {
  Result = static_cast<IClient*>(FClient);
  return S_OK;
}
HRESULT TServerModule::GetCommandLauncher(IPtr<ICommandLauncher>& Result) {
  Result = FLauncher.Get();
  return S_OK;
}
HRESULT TServerModule::GetDocumentCount(int32_t& Result) {
  Result = static_cast<int32_t>(FDocuments.size());
  return S_OK;
}
HRESULT TServerModule::GetDocuments(int32_t Index, IPtr<IServerDocument>& Result) {
  // Cleared first, so that a bad index does not leave the caller with an object from an earlier
  // call.
  Result = nullptr;
  if (Index < 0 || Index >= static_cast<int32_t>(FDocuments.size())) return E_INVALIDARG;
  Result = FDocuments[static_cast<size_t>(Index)].Get();
  return S_OK;
}
HRESULT TServerModule::GetModuleName(std::string& Result) {
  Result = FName;
  return S_OK;
}
HRESULT TServerModule::GetViewCount(int32_t& Result) {
  Result = 0;
  return S_OK;
}
HRESULT TServerModule::GetOutputJobDocumentByPath(const std::string& /*aPath*/,
                                                  IPtr<IWSM_OutputJobDocument>& Result) {
  Result = nullptr;
  return S_OK;
}
HRESULT TServerModule::GetReleaseManager(IPtr<IReleaseManager>& Result) {
  Result = FReleaseManager;
  return S_OK;
}

// ---- records and window kinds ----

HRESULT TServerRecord::GetVersion(std::string& Result) {
  Result = FVersion;
  return S_OK;
}
HRESULT TServerRecord::GetName(std::string& Result) {
  Result = FName;
  return S_OK;
}

HRESULT TWindowKind::GetServerRecord(IPtr<IServerRecord>& Result) {
  Result = FRecord;
  return S_OK;
}
HRESULT TWindowKind::GetName(std::string& Result) {
  Result = FName;
  return S_OK;
}
HRESULT TWindowKind::GetNewWindowCaption(std::string& Result) {
  Result = FCaption;
  return S_OK;
}
HRESULT TWindowKind::GetNewWindowExtension(std::string& Result) {
  Result = FExtension;
  return S_OK;
}

// ---- TGUIManager ----

HRESULT TGUIManager::StatusBar_GetState(int32_t Index, std::string& Result) {
  auto it = FTexts.find(Index);
  Result = it == FTexts.end() ? std::string() : it->second;
  return S_OK;
}

// Index is either a text position, when above 0, or a command. After -5 with "Load", three calls
// with -7 bring the percentage to 3, and -6 then hides the progress but leaves the 3 until the
// next -5 resets it.
HRESULT TGUIManager::StatusBar_SetState(int32_t Index, const std::string& S) {
  return SafeCall([&] {
    // Recorded before it is interpreted, so calls without any effect, such as index -2, are in the
    // list too.
    FCalls.push_back({Index, S});
    switch (Index) {
      case -7:
        // Steps count only while progress is shown and stop at 100, however many come.
        if (FProgressShown && FProgressPercent < 100) ++FProgressPercent;
        break;
      case -6: FProgressShown = false; break;
      case -5:
        FProgressShown = true;
        FProgressCaption = S;
        FProgressPercent = 0;
        break;
      case -4:
        // An end without a matching start leaves the depth at 0 and does not make it negative.
        if (FPhaseDepth > 0) --FPhaseDepth;
        break;
      case -3: ++FPhaseDepth; break;
      case -1: FTexts.clear(); break;
      case 0: FTexts.erase(1); break;
      default:
        if (Index > 0) FTexts[Index] = S;
        break;
    }
  });
}

// ---- TOptionsManager ----

HRESULT TOptionsManager::GetOptionsReader(const std::string& ServerName, const std::string& /*OldSettingsPath*/,
                                          IPtr<IOptionsReader>& Result) {
  // operator[] gives a server not seen before an empty map and binds the reader to it. A reader
  // taken before the first write therefore sees what a writer stores later.
  Result = MakeInterfaced<TOptionsReader>(FServers[ServerName]).Get();
  return S_OK;
}
HRESULT TOptionsManager::GetOptionsWriter(const std::string& ServerName, IPtr<IOptionsWriter>& Result) {
  Result = MakeInterfaced<TOptionsWriter>(FServers[ServerName]).Get();
  return S_OK;
}
HRESULT TOptionsManager::OptionsExist(const std::string& ServerName, const std::string& /*OldSettingsPath*/,
                                      bool& Result) {
  // Merely asking for a reader or writer creates an entry, so an empty one counts as no options.
  auto it = FServers.find(ServerName);
  Result = it != FServers.end() && !it->second.empty();
  return S_OK;
}

// ---- TClient ----

TClient::TClient()
    : FInstalledModules{"TextEdit", "Brackwold"},
      FGUIManager(MakeInterfaced<TGUIManager>()),
      FOptionsManager(MakeInterfaced<TOptionsManager>()) {
  // This module runs from the start, and StopServer declines to stop it. No factory can be
  // installed yet, so it is a plain TServerModule.
  AddModule("Brackwold");
}

// Modules are told to let go of the client first, since a caller may still hold one. The libraries
// are then closed one by one through Unload.
TClient::~TClient() {
  for (auto& module : FModules) module->DetachClient();
  for (auto& loaded : FLoadedServers) Unload(loaded);
}

// Takes effect when the module is next added; one already running stays as it is. The upper-case
// key matches the lookup in AddModule, and a second factory under the same name replaces the
// first.
void TClient::InstallModule(const std::string& Name, TModuleFactory Factory) {
  FInstalledModules.push_back(Name);
  FModuleFactories[classlib::UpperCase(Name)] = std::move(Factory);
}

// A server that a sibling module of another name serves, taken from the module through its control
// export (command 5 hands out the server's interface, with a reference for us).
struct TServedServer {
  const char* Server;
  const char* Module;
  const char* Control;
};
constexpr TServedServer cServedServers[] = {{"PCB", "Kelvra", "KelvraControl"}};
constexpr int32_t cControlServer = 5;

// Either name finds the entry, ignoring case: "pcb" and "Kelvra" both lead to the Kelvra module.
// Null means that the name stands for itself.
const TServedServer* ServedServer(const std::string& Name) {
  for (const auto& served : cServedServers)
    if (SameText(Name, served.Server) || SameText(Name, served.Module)) return &served;
  return nullptr;
}

// Passes over libraries that handed out no server interface. The plain pointer holds only while
// the entry stays in FLoadedServers.
IServerModule* TClient::LoadedServer(const std::string& Name) const {
  for (const auto& loaded : FLoadedServers)
    if (loaded.Server && SameText(loaded.ServerName, Name)) return loaded.Server.Get();
  return nullptr;
}

// The server's last reference goes before its code does.
void TClient::Unload(TLoadedServer& Loaded) {
  Loaded.Server = nullptr;
  ::dlclose(Loaded.Handle);
}

// Does not look for a running module of the same name, so callers try FindModule first where that
// matters. FModules keeps a reference of its own beside the one returned.
IPtr<TServerModule> TClient::AddModule(const std::string& Name) {
  auto factory = FModuleFactories.find(classlib::UpperCase(Name));
  IPtr<TServerModule> module =
      factory != FModuleFactories.end() ? factory->second(this) : MakeInterfaced<TServerModule>(this, Name);
  FModules.push_back(module);
  return module;
}

// The pointer is borrowed from FModules and is good only until the module is stopped or the client
// goes.
TServerModule* TClient::FindModule(const std::string& Name) const {
  for (const auto& module : FModules)
    if (SameText(module->Name(), Name)) return module.Get();
  return nullptr;
}

// An unknown kind goes to the text editor, so any existing file can be opened.
std::string TClient::ModuleForKind(const std::string& Kind) const {
  const TKindInfo* info = FindKind(Kind);
  return info ? info->Module : "TextEdit";
}

// Asks for one interface after another, and the first that answers decides which code is read, so
// the order matters for an object with several. Text is filled only for view and module
// notifications. One that supports none of them is still recorded, without a code from it.
HRESULT TClient::BroadcastNotification(INotification* ANotification) {
  return SafeCall([&] {
    TReceivedNotification received;
    received.Notification = ANotification;
    if (auto view = classlib::Supports<IViewNotification>(ANotification)) {
      classlib::OleCheck(view->GetCode(received.Code));
      classlib::OleCheck(view->GetText(received.Text));
    } else if (auto document = classlib::Supports<IDocumentNotification>(ANotification)) {
      classlib::OleCheck(document->GetCode(received.Code));
    } else if (auto module = classlib::Supports<IModuleNotification>(ANotification)) {
      classlib::OleCheck(module->GetCode(received.Code));
      classlib::OleCheck(module->GetModuleName(received.Text));
    } else if (auto system = classlib::Supports<ISystemNotification>(ANotification)) {
      classlib::OleCheck(system->GetCode(received.Code));
    } else if (auto messages = classlib::Supports<IMessagesNotification>(ANotification)) {
      classlib::OleCheck(messages->GetCode(received.Code));
    }
    // Stored before the callback runs, so a handler that looks at the list finds the notification
    // there. A getter that failed above has already thrown, and then neither step happens.
    FNotifications.push_back(received);
    if (OnNotification) OnNotification(received);
  });
}

// Tries the modules until one owns the document. If none does the answer is still S_OK, so closing
// twice is no error.
HRESULT TClient::CloseDocument(IServerDocument* ADocument) {
  for (const auto& module : FModules)
    if (classlib::Succeeded(module->DestroyDocument(ADocument))) return S_OK;
  return S_OK;
}

HRESULT TClient::GetApplicationHandle(uintptr_t& Result) {
  Result = 0;  // no window system application object
  return S_OK;
}
// Must count just what GetServerModule can index: the running modules plus those loaded libraries
// that have a server interface.
HRESULT TClient::GetCount(int32_t& Result) {
  Result = static_cast<int32_t>(FModules.size());
  for (const auto& loaded : FLoadedServers)
    if (loaded.Server) ++Result;
  return S_OK;
}
// Counts installed modules, running or not, so it can differ from GetCount.
HRESULT TClient::GetServerRecordCount(int32_t& Result) {
  Result = static_cast<int32_t>(FInstalledModules.size());
  return S_OK;
}

// Paths are compared as text, so two spellings of the same file do not match. A document that is
// not open gives null with S_OK.
HRESULT TClient::GetDocumentByPath(const std::string& AFilePath, IPtr<IServerDocument>& Result) {
  Result = nullptr;
  for (const auto& module : FModules)
    for (const auto& document : module->Documents())
      if (document->FileName() == AFilePath) {
        Result = document.Get();
        return S_OK;
      }
  return S_OK;
}

HRESULT TClient::GetMainWindowHandle(uintptr_t& Result) {
  Result = 0;
  return S_OK;
}
HRESULT TClient::GetGUIManager(IPtr<IGUIManager>& Result) {
  Result = FGUIManager.Get();
  return S_OK;
}
HRESULT TClient::GetServerModule(int32_t Index, IPtr<IServerModule>& Result) {
  Result = nullptr;
  if (Index < 0) return E_INVALIDARG;
  if (Index < static_cast<int32_t>(FModules.size())) {
    Result = static_cast<IServerModule*>(FModules[static_cast<size_t>(Index)].Get());
    return S_OK;
  }
  // The servers of loaded modules follow the running ones.
  int32_t i = static_cast<int32_t>(FModules.size());
  for (const auto& loaded : FLoadedServers)
    if (loaded.Server && i++ == Index) {
      Result = loaded.Server;
      return S_OK;
    }
  return E_INVALIDARG;
}
// An in-process module hides a loaded server of the same name. An unknown name gives null with
// S_OK, so callers must test Result.
HRESULT TClient::GetServerModuleByName(const std::string& AModuleName, IPtr<IServerModule>& Result) {
  if (TServerModule* module = FindModule(AModuleName)) Result = static_cast<IServerModule*>(module);
  else Result = LoadedServer(AModuleName);
  return S_OK;
}
HRESULT TClient::GetServerRecord(int32_t Index, IPtr<IServerRecord>& Result) {
  Result = nullptr;
  if (Index < 0 || Index >= static_cast<int32_t>(FInstalledModules.size())) return E_INVALIDARG;
  // Makes a fresh record per call, so two calls with one index give different objects with the
  // same content.
  Result = MakeInterfaced<TServerRecord>(FInstalledModules[static_cast<size_t>(Index)], cHostVersion).Get();
  return S_OK;
}
// "Client" is accepted although it is not in the installed list. The record carries the name as
// the caller spelled it, not as it was installed.
HRESULT TClient::GetServerRecordByName(const std::string& AModuleName, IPtr<IServerRecord>& Result) {
  Result = nullptr;
  bool known = SameText(AModuleName, "Client") ||
               std::any_of(FInstalledModules.begin(), FInstalledModules.end(),
                           [&](const std::string& m) { return SameText(m, AModuleName); });
  if (known) Result = MakeInterfaced<TServerRecord>(AModuleName, cHostVersion).Get();
  return S_OK;
}
// An unknown kind is no error: Result stays null and the call returns S_OK.
HRESULT TClient::GetWindowKindByName(const std::string& AWindowKindName, IPtr<IServerWindowKind>& Result) {
  Result = nullptr;
  const TKindInfo* info = FindKind(AWindowKindName);
  if (!info) return S_OK;
  auto record = MakeInterfaced<TServerRecord>(info->Module, cHostVersion);
  Result = MakeInterfaced<TWindowKind>(info->Kind, record.Get(), info->Caption, info->Extension).Get();
  return S_OK;
}
HRESULT TClient::IsQuitting(bool& Result) {
  Result = FQuitting;
  return S_OK;
}
HRESULT TClient::IsDocumentOpen(const std::string& AFilePath, bool& Result) {
  IPtr<IServerDocument> document;
  GetDocumentByPath(AFilePath, document);
  Result = document != nullptr;
  return S_OK;
}
// A module is added on demand, even one that was not started before. An open document is reused
// but goes through DoFileLoad again, and Result is set only after that call succeeded.
HRESULT TClient::OpenDocument(const std::string& AKind, const std::string& AFileName, IPtr<IServerDocument>& Result) {
  Result = nullptr;
  return SafeCall([&] {
    // A file that does not exist leaves Result null with S_OK, and no module is started for it.
    if (!classlib::FileExists(AFileName)) return;
    std::string name = ModuleForKind(AKind);
    TServerModule* module = FindModule(name);
    if (!module) module = AddModule(name).Get();
    auto document = module->Open(AKind, AFileName);
    bool loaded = false;
    classlib::OleCheck(document->DoFileLoad(loaded));
    Result = document.Get();
  });
}
// Looks in this order: an in-process module for a served name, a library already loaded, a library
// file, a running module, an installed one. If all fail, Result is false with S_OK.
HRESULT TClient::StartServer(const std::string& AModuleName, bool& Result) {
  Result = false;
  // Recorded before the search, so requests that fail are in the list as well.
  FServerRequests.push_back(AModuleName);
  return SafeCall([&] {
    // A sibling module of the installation: <System>/<Name>.so, its name matched with case ignored. A
    // server that a module of another name serves comes from that module; one already running in
    // process stays the one.
    const TServedServer* served = ServedServer(AModuleName);
    if (served && FindModule(served->Server)) {
      Result = true;
      return;
    }
    // The file carries the module's name: a request for "PCB" looks for "Kelvra.so", and the
    // loaded entry is kept under "Kelvra".
    const std::string name = served ? served->Module : AModuleName;
    // Without this test a second start would open the library again and add a second entry for it.
    for (const auto& loaded : FLoadedServers)
      if (SameText(loaded.Name, name)) {
        Result = true;
        return;
      }
    std::string file = rtl::FindFileInFolder(rtl::SpecialFolder_QuorinSystem(), name + ".so");
    // dlopen searches the system's library directories for a name without a slash. Demanding an
    // absolute path keeps it to the file found in the folder.
    if (!file.empty() && classlib::IsAbsolutePath(file)) {
      // RTLD_NOW makes unresolved symbols fail here and not at some later call, and RTLD_LOCAL
      // keeps the library's symbols from resolving those of libraries loaded after it. If loading
      // fails, the search goes on below.
      if (void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        TLoadedServer loaded{name, handle, {}, {}};
        using TControl = int32_t(int32_t, int32_t, const char*, char*, int32_t);
        // The control export is looked up only for a served name; other libraries are simply
        // loaded and get no server interface.
        if (auto* control = served ? reinterpret_cast<TControl*>(::dlsym(handle, served->Control)) : nullptr) {
          void* server = nullptr;
          // The char buffer parameter carries the address of a pointer here, with its size as the
          // length. Both a return of 0 and a pointer that was filled in are needed.
          if (control(cControlServer, 0, nullptr, reinterpret_cast<char*>(&server), sizeof server) == 0 && server) {
            loaded.ServerName = served->Server;
            // Attach takes over the reference that came with the pointer without adding one. The
            // cast from void* requires the module to hand out exactly an IServerModule pointer.
            loaded.Server = IPtr<IServerModule>::Attach(static_cast<IServerModule*>(server));
          }
        }
        // The library is kept, and the start reported as done, even if it gave no server.
        // LoadedServer and the counting skip such an entry.
        FLoadedServers.push_back(std::move(loaded));
        Result = true;
        return;
      }
    }
    if (FindModule(AModuleName)) {
      Result = true;
      return;
    }
    for (const auto& installed : FInstalledModules)
      if (SameText(installed, AModuleName)) {
        // Uses the spelling from the installed list, not the caller's, so the module's name does
        // not depend on who started it.
        AddModule(installed);
        Result = true;
      }
  });
}
// Loaded libraries are tried before in-process modules. Kelvra answers to its own name and, if it
// handed out its server, to "PCB" too. A name that matches nothing gives false with S_OK.
HRESULT TClient::StopServer(const std::string& AModuleName, bool UnloadDLL, bool& Result) {
  Result = false;
  for (auto it = FLoadedServers.begin(); it != FLoadedServers.end(); ++it)
    if (SameText(it->Name, AModuleName) || (it->Server && SameText(it->ServerName, AModuleName))) {
      // Without UnloadDLL the library and its server stay in the list, yet the stop is reported as
      // done, and a later start finds the entry again.
      if (UnloadDLL) {
        Unload(*it);
        FLoadedServers.erase(it);
      }
      Result = true;
      return S_OK;
    }
  // Documents of a stopped module are no longer found by path, since that search goes through
  // FModules. Detaching comes before erasing because a caller may still hold the module.
  for (auto it = FModules.begin(); it != FModules.end(); ++it)
    if (SameText((*it)->Name(), AModuleName) && (*it)->Name() != "Brackwold") {
      (*it)->DetachClient();
      FModules.erase(it);
      Result = true;
      break;
    }
  return S_OK;
}
HRESULT TClient::GetDocumentKindFromDocumentPath(const std::string& Path, std::string& Result) {
  Result = TWorkspace::DocumentKindOfPath(Path);
  return S_OK;
}
// Gives empty text for an unknown kind, where ModuleForKind would fall back to the text editor.
HRESULT TClient::GetDefaultExtensionForDocumentKind(const std::string& DocumentKind, std::string& Result) {
  const TKindInfo* info = FindKind(DocumentKind);
  Result = info ? info->Extension : "";
  return S_OK;
}
// Only sets the document's shown flag; other documents keep theirs, so several can be shown at
// once.
HRESULT TClient::ShowDocument(IServerDocument* ADocument) {
  return ADocument ? ADocument->SetIsShown(true) : E_INVALIDARG;
}
HRESULT TClient::ShowDocumentDontFocus(IServerDocument* ADocument) { return ShowDocument(ADocument); }
HRESULT TClient::HideDocument(IServerDocument* ADocument) {
  return ADocument ? ADocument->SetIsShown(false) : E_INVALIDARG;
}
HRESULT TClient::QuerySystemFont(TFontQueryMode QueryMode, bool& AUseSysFont, std::string& AFontName,
                                 int32_t& AFontSize, TFontStyles& AFontStyle, TColor& AFontColor,
                                 TFontCharset& AFontCharset) {
  // The same parameters work in both directions: with eSetFont they are input and are stored,
  // otherwise they are overwritten with the stored values. Style, color and character set are not
  // stored, so a query returns fixed ones.
  if (QueryMode == eSetFont) {
    FUseSystemFont = AUseSysFont;
    FFontName = AFontName;
    FFontSize = AFontSize;
    return S_OK;
  }
  AUseSysFont = FUseSystemFont;
  AFontName = FFontName;
  AFontSize = FFontSize;
  AFontStyle = 0;
  AFontColor = 0;
  AFontCharset = 1;  // the default character set
  return S_OK;
}
HRESULT TClient::GetRealMainWindowHandle(uintptr_t& Result) {
  Result = 0;
  return S_OK;
}
HRESULT TClient::GetOptionsManager(IPtr<IOptionsManager>& Result) {
  Result = FOptionsManager.Get();
  return S_OK;
}
HRESULT TClient::IsInitialized(bool& Result) {
  Result = true;
  return S_OK;
}
// Nothing is displayed or raised again; the message is only added to the list.
HRESULT TClient::HandleException(const std::string& AMessage) {
  return SafeCall([&] { FExceptions.push_back(AMessage); });
}
HRESULT TClient::GetVersion(std::string& Result) {
  Result = cHostVersion;
  return S_OK;
}
HRESULT TClient::GetProductName(std::string& Result) {
  Result = "qhost";
  return S_OK;
}

// There is no queue: a posted message is handled before the call returns, just as a sent one.
HRESULT TClient::PostMessage(const std::string& AProcess, char* AParameters, int32_t MaxParameterSize,
                             IServerDocumentView* AContext) {
  return SendMessage(AProcess, AParameters, MaxParameterSize, AContext);
}

// Records the process and its parameters but runs nothing. The one process that gets an answer is
// the common dialog, and the answer replaces the parameters in the caller's buffer.
HRESULT TClient::SendMessage(const std::string& AProcess, char* AParameters, int32_t MaxParameterSize,
                             IServerDocumentView* /*AContext*/) {
  return SafeCall([&] {
    bool hasBuffer = AParameters && MaxParameterSize > 0;
    std::string parameters =
        hasBuffer ? std::string(AParameters, strnlen(AParameters, static_cast<size_t>(MaxParameterSize))) : "";
    // The parameters are recorded before the dialog's answer can overwrite them in the buffer.
    FProcesses.push_back(AProcess + "|" + parameters);
    if (SameText(AProcess, "Client:RunCommonDialog") && hasBuffer) {
      // Without a window nobody can choose a file: the dialog is cancelled.
      std::string answer = "Result=False";
      // The answer has 12 characters and needs 13 bytes with its closing zero. A buffer of 12 or
      // less is left as it was, so the caller finds its own parameters there and no cut-off
      // answer.
      if (answer.size() < static_cast<size_t>(MaxParameterSize))
        std::memcpy(AParameters, answer.c_str(), answer.size() + 1);
    }
  });
}

}  // namespace host
