#pragma once
// The stand-in host's client: its server modules with their open documents, the status bar and progress
// display, the host processes the module sends, notifications and the preference store.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "classlib/interfaces.h"
#include "host/stub/interface_bases.h"

namespace host {

class TClient;
class TServerModule;

// An open document of an editor module.
class TServerDocument : public classlib::TInterfacedObject, public TServerDocumentBase {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IServerDocument)
 public:
  TServerDocument(TServerModule* Module, std::string Kind, std::string FileName)
      : FModule(Module), FKind(std::move(Kind)), FFileName(std::move(FileName)) {}
  HRESULT SetModified(bool Value) override;
  HRESULT DoFileLoad(bool& Result) override;
  HRESULT GetCount(int32_t& Result) override;
  HRESULT GetFileName(std::string& Result) override;
  HRESULT GetKind(std::string& Result) override;
  HRESULT GetModified(bool& Result) override;
  HRESULT GetIsShown(bool& Result) override;
  HRESULT SetIsShown(bool Value) override;
  HRESULT GetServerModule(IPtr<IServerModule>& Result) override;
  HRESULT GetView(int32_t Index, IPtr<IServerDocumentView>& Result) override;
  HRESULT ReleaseDataFileHandle() override;
  HRESULT AcquireDataFileHandle() override;

  const std::string& FileName() const { return FFileName; }
  bool Loaded() const { return FLoaded; }
  bool Shown() const { return FShown; }
  bool HoldsFileHandle() const { return FHoldsFileHandle; }
  void DetachModule() { FModule = nullptr; }

 private:
  TServerModule* FModule;  // the module clears it when it goes
  std::string FKind, FFileName;
  bool FModified = false, FLoaded = false, FShown = false, FHoldsFileHandle = true;
};

// The commands launched through a module, in order.
class TCommandLauncher : public classlib::TInterfacedObject, public TCommandLauncherBase {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, ICommandLauncher)
 public:
  HRESULT LaunchCommand(const std::string& ACommandName, char* AParameters, int32_t MaxParameterSize,
                        IServerDocumentView* AContext) override;
  const std::vector<std::string>& Commands() const { return FCommands; }

 private:
  std::vector<std::string> FCommands;
};

class TServerModule : public classlib::TInterfacedObject, public TServerModuleBase, public TWSMServerInterfaceBase {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IServerModule, IWSM_ServerInterface)
 public:
  TServerModule(TClient* Client, std::string Name);
  ~TServerModule() override;

  HRESULT CreateDocument(const std::string& AKind, const std::string& AFileName,
                         IPtr<IServerDocument>& Result) override;
  HRESULT DestroyDocument(IServerDocument* ADocument) override;
  HRESULT GetClient(IPtr<IClient>& Result) override;
  HRESULT GetCommandLauncher(IPtr<ICommandLauncher>& Result) override;
  HRESULT GetDocumentCount(int32_t& Result) override;
  HRESULT GetDocuments(int32_t Index, IPtr<IServerDocument>& Result) override;
  HRESULT GetModuleName(std::string& Result) override;
  HRESULT GetViewCount(int32_t& Result) override;
  // The workspace module answers its server interface; the release manager is the workspace's.
  HRESULT GetOutputJobDocumentByPath(const std::string& aPath, IPtr<IWSM_OutputJobDocument>& Result) override;
  HRESULT GetReleaseManager(IPtr<IReleaseManager>& Result) override;

  const std::string& Name() const { return FName; }
  TCommandLauncher& Commands() { return *FLauncher; }
  const std::vector<IPtr<TServerDocument>>& Documents() const { return FDocuments; }
  IPtr<TServerDocument> Open(const std::string& Kind, const std::string& FileName);
  void DetachClient() { FClient = nullptr; }
  void SetReleaseManager(IReleaseManager* Manager) { FReleaseManager = Manager; }

 private:
  TClient* FClient;  // the client clears it when it goes
  std::string FName;
  IPtr<TCommandLauncher> FLauncher;
  std::vector<IPtr<TServerDocument>> FDocuments;
  IPtr<IReleaseManager> FReleaseManager;
};

class TServerRecord : public classlib::TInterfacedObject, public TServerRecordBase {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IServerRecord)
 public:
  TServerRecord(std::string Name, std::string Version) : FName(std::move(Name)), FVersion(std::move(Version)) {}
  HRESULT GetVersion(std::string& Result) override;
  HRESULT GetName(std::string& Result) override;

 private:
  std::string FName, FVersion;
};

// A document kind that a module edits, with the caption and extension of its new documents.
class TWindowKind : public classlib::TInterfacedObject, public TServerWindowKindBase {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IServerWindowKind)
 public:
  TWindowKind(std::string Name, IServerRecord* Record, std::string Caption, std::string Extension)
      : FName(std::move(Name)), FRecord(Record), FCaption(std::move(Caption)), FExtension(std::move(Extension)) {}
  HRESULT GetServerRecord(IPtr<IServerRecord>& Result) override;
  HRESULT GetName(std::string& Result) override;
  HRESULT GetNewWindowCaption(std::string& Result) override;
  HRESULT GetNewWindowExtension(std::string& Result) override;

 private:
  std::string FName;
  IPtr<IServerRecord> FRecord;
  std::string FCaption, FExtension;
};

// The status bar: every (code, text) pair in order, the status texts and the progress bar it draws.
struct TStatusCall {
  int32_t Code;
  std::string Text;
};

class TGUIManager : public classlib::TInterfacedObject, public TGUIManagerBase {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IGUIManager)
 public:
  HRESULT StatusBar_GetState(int32_t Index, std::string& Result) override;
  HRESULT StatusBar_SetState(int32_t Index, const std::string& S) override;

  const std::vector<TStatusCall>& Calls() const { return FCalls; }
  void ClearCalls() { FCalls.clear(); }
  bool ProgressShown() const { return FProgressShown; }
  const std::string& ProgressCaption() const { return FProgressCaption; }
  int ProgressPercent() const { return FProgressPercent; }
  int StatusPhaseDepth() const { return FPhaseDepth; }

 private:
  std::vector<TStatusCall> FCalls;
  std::map<int32_t, std::string> FTexts;
  bool FProgressShown = false;
  std::string FProgressCaption;
  int FProgressPercent = 0;
  int FPhaseDepth = 0;
};

// The host's preferences per server, read and written through IOptionsManager.
class TOptionsManager : public classlib::TInterfacedObject, public TOptionsManagerBase {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IOptionsManager)
 public:
  using TValues = std::map<std::string, std::map<std::string, std::string>>;  // section -> name -> text
  HRESULT GetOptionsReader(const std::string& ServerName, const std::string& OldSettingsPath,
                           IPtr<IOptionsReader>& Result) override;
  HRESULT GetOptionsWriter(const std::string& ServerName, IPtr<IOptionsWriter>& Result) override;
  HRESULT OptionsExist(const std::string& ServerName, const std::string& OldSettingsPath, bool& Result) override;
  TValues& Values(const std::string& ServerName) { return FServers[ServerName]; }

 private:
  std::map<std::string, TValues> FServers;
};

// A notification as the host received it.
struct TReceivedNotification {
  IPtr<INotification> Notification;
  int32_t Code = 0;  // from its typed interface; 0 for a plain one
  std::string Text;  // a view notification's text
};

class TClient : public classlib::TInterfacedObject, public TClientBase, public TProcessLauncherBase {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IClient, IProcessLauncher)
 public:
  TClient();
  ~TClient() override;

  // IClient
  HRESULT BroadcastNotification(INotification* ANotification) override;
  HRESULT CloseDocument(IServerDocument* ADocument) override;
  HRESULT GetApplicationHandle(uintptr_t& Result) override;
  HRESULT GetCount(int32_t& Result) override;
  HRESULT GetServerRecordCount(int32_t& Result) override;
  HRESULT GetDocumentByPath(const std::string& AFilePath, IPtr<IServerDocument>& Result) override;
  HRESULT GetMainWindowHandle(uintptr_t& Result) override;
  HRESULT GetGUIManager(IPtr<IGUIManager>& Result) override;
  HRESULT GetServerModule(int32_t Index, IPtr<IServerModule>& Result) override;
  HRESULT GetServerModuleByName(const std::string& AModuleName, IPtr<IServerModule>& Result) override;
  HRESULT GetServerRecord(int32_t Index, IPtr<IServerRecord>& Result) override;
  HRESULT GetServerRecordByName(const std::string& AModuleName, IPtr<IServerRecord>& Result) override;
  HRESULT GetWindowKindByName(const std::string& AWindowKindName, IPtr<IServerWindowKind>& Result) override;
  HRESULT IsQuitting(bool& Result) override;
  HRESULT IsDocumentOpen(const std::string& AFilePath, bool& Result) override;
  HRESULT OpenDocument(const std::string& AKind, const std::string& AFileName,
                       IPtr<IServerDocument>& Result) override;
  HRESULT StartServer(const std::string& AModuleName, bool& Result) override;
  HRESULT StopServer(const std::string& AModuleName, bool UnloadDLL, bool& Result) override;
  HRESULT GetDocumentKindFromDocumentPath(const std::string& Path, std::string& Result) override;
  HRESULT GetDefaultExtensionForDocumentKind(const std::string& DocumentKind, std::string& Result) override;
  HRESULT ShowDocument(IServerDocument* ADocument) override;
  HRESULT ShowDocumentDontFocus(IServerDocument* ADocument) override;
  HRESULT HideDocument(IServerDocument* ADocument) override;
  HRESULT QuerySystemFont(TFontQueryMode QueryMode, bool& AUseSysFont, std::string& AFontName, int32_t& AFontSize,
                          TFontStyles& AFontStyle, TColor& AFontColor, TFontCharset& AFontCharset) override;
  HRESULT GetRealMainWindowHandle(uintptr_t& Result) override;
  HRESULT GetOptionsManager(IPtr<IOptionsManager>& Result) override;
  HRESULT IsInitialized(bool& Result) override;
  HRESULT HandleException(const std::string& AMessage) override;
  HRESULT GetVersion(std::string& Result) override;
  HRESULT GetProductName(std::string& Result) override;

  // IProcessLauncher: host processes run at once. "Client:RunCommonDialog" answers as a user without a
  // window would: cancelled.
  HRESULT PostMessage(const std::string& AProcess, char* AParameters, int32_t MaxParameterSize,
                      IServerDocumentView* AContext) override;
  HRESULT SendMessage(const std::string& AProcess, char* AParameters, int32_t MaxParameterSize,
                      IServerDocumentView* AContext) override;

  TGUIManager& GUIManager() { return *FGUIManager; }
  TOptionsManager& OptionsManager() { return *FOptionsManager; }
  TServerModule* FindModule(const std::string& Name) const;
  const std::vector<IPtr<TServerModule>>& Modules() const { return FModules; }
  // A module of a sibling's own class, running from now on.
  void AddServerModule(const IPtr<TServerModule>& Module) { FModules.push_back(Module); }
  // An installed module that StartServer (or opening one of its documents) makes with Factory.
  using TModuleFactory = std::function<IPtr<TServerModule>(TClient* Client)>;
  void InstallModule(const std::string& Name, TModuleFactory Factory);
  const std::vector<TReceivedNotification>& Notifications() const { return FNotifications; }
  // Drops the notifications received: they may be objects of a module that is about to be unloaded.
  void ClearNotifications() { FNotifications.clear(); }
  // Called with each notification as it arrives; what it raises fails the broadcast, and so the sender's
  // call that broadcast it.
  std::function<void(const TReceivedNotification&)> OnNotification;
  // Every process sent, as "Process|Parameters".
  const std::vector<std::string>& Processes() const { return FProcesses; }
  const std::vector<std::string>& Exceptions() const { return FExceptions; }
  // Every server asked for through StartServer, in order.
  const std::vector<std::string>& ServerRequests() const { return FServerRequests; }
  void SetQuitting(bool Value) { FQuitting = Value; }
  void SetSystemFont(bool Use, const std::string& Name, int32_t Size) {
    FUseSystemFont = Use;
    FFontName = Name;
    FFontSize = Size;
  }

 private:
  IPtr<TServerModule> AddModule(const std::string& Name);
  std::string ModuleForKind(const std::string& Kind) const;

  std::vector<IPtr<TServerModule>> FModules;       // the running ones
  std::vector<std::string> FInstalledModules;      // those that StartServer can start
  std::map<std::string, TModuleFactory> FModuleFactories;  // by name upper-cased
  IPtr<TGUIManager> FGUIManager;
  IPtr<TOptionsManager> FOptionsManager;
  std::vector<TReceivedNotification> FNotifications;
  std::vector<std::string> FProcesses, FExceptions, FServerRequests;
  // Sibling modules started from the System folder: the name (as asked, or the module's file name for a
  // server that a module of another name serves), the library's handle and the server it handed out.
  struct TLoadedServer {
    std::string Name;
    void* Handle = nullptr;
    std::string ServerName;
    IPtr<IServerModule> Server;
  };
  std::vector<TLoadedServer> FLoadedServers;
  IServerModule* LoadedServer(const std::string& Name) const;
  static void Unload(TLoadedServer& Loaded);
  bool FQuitting = false;
  bool FUseSystemFont = false;
  std::string FFontName = "Sans";
  int32_t FFontSize = 9;
};

}  // namespace host
