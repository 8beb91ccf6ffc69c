#pragma once
// The stand-in host: its client, workspace and preferences, and the state behind its exported functions.
// One host at a time is current; the exported functions (exports.cpp) serve the current one and answer
// neutrally when there is none.

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classlib/classlib.h"
#include "host/stub/client.h"
#include "host/stub/workspace.h"
#include "rtl/host_api.h"

namespace host {

// How a console host answers a message box.
enum class TDialogAnswer { Default, Yes, No };

struct TShownDialog {
  std::string Caption, Text;
  int Result;
};

class THost {
 public:
  THost();
  ~THost();
  THost(const THost&) = delete;
  THost& operator=(const THost&) = delete;

  static THost* Current();

  TClient& Client() { return *FClient; }
  TWorkspace& Workspace() { return *FWorkspace; }
  IPtr<TClient> ClientPtr() const { return FClient; }
  IPtr<TWorkspace> WorkspacePtr() const { return FWorkspace; }

  // Reads a project file and adds the project to the workspace; raises EProjectFileError.
  IPtr<TProject> OpenProject(const std::string& FileName);

  // Message boxes without a window: each is written to Out and answered as Answer says (Yes or OK for
  // Yes; No or Cancel for No; the default button otherwise). Installs the class library's hook.
  void UseConsoleDialogs(TDialogAnswer Answer, std::ostream& Out);
  // That hook, for a host that writes its boxes to Out only at times.
  classlib::TMessageBoxHook ConsoleDialogs(TDialogAnswer Answer, std::ostream& Out);
  const std::vector<TShownDialog>& Dialogs() const { return FDialogs; }

  // ---- state behind the exported functions ----
  bool PrefBool(const std::string& Name, bool Default) const;
  int32_t PrefInt(const std::string& Name, int32_t Default) const;
  void SetPref(const std::string& Name, int32_t Value) { FPrefs[Name] = Value; }
  std::vector<std::string> NoRestoreKinds;
  rtl::TThumbnailSize ThumbnailSize{96, 72};
  std::vector<std::string> StartupMessages, ShutdownMessages;
  std::string StartupBitmap;
  bool StartupShown = false;
  int CursorDepth = 0;
  std::vector<int16_t> Cursors;
  std::string ErrorMessage, ErrorReport;
  uintptr_t ErrorAddress = 0;
  std::vector<std::string> HandledExceptions;
  // Set by the host where it fails a module's call after showing the person why itself: the module's
  // report of the exception that the failure raises in it is kept, not shown again.
  bool ExceptionShown = false;
  IPtr<IInterface> CurrentOutputGenerator;
  std::vector<IPtr<IThreadSynchronize>> PendingWork;
  int CheckSynchronizeCalls = 0;
  std::map<std::string, std::string> FileEditors;
  std::string FontFaceForUpdate;  // when set, the font update answers True with this face
  struct {
    std::string Address, NetworkPath, DownloadPath;
    bool UseNetworkPath = false;
    rtl::TWebUpdate_CheckFrequency Frequency = rtl::wucfNever;
  } Updates;

  // Finds this host's exports and its workspace module's exports in the process without the dynamic
  // linker: what a test installs with rtl::SetExportResolver to run the module's code against this host.
  static rtl::TExportResolver Resolver();

 private:
  IPtr<TClient> FClient;
  IPtr<TWorkspace> FWorkspace;
  IPtr<TReleaseManager> FReleaseManager;
  std::map<std::string, int32_t> FPrefs;
  std::vector<TShownDialog> FDialogs;
};

// The address of one of the host's exported functions by its name; nullptr for any other name.
void* FindHostExport(const std::string& Name);
// The names of all exported functions, in the order of the export list.
std::vector<std::string> HostExportNames();

}  // namespace host
