/*
 * Holds a host's client, workspace and release manager together and makes the host reachable
 * through one file-level pointer. The constructor sets that pointer, and the workspace module's
 * GetWorkspace reads it at call time, so an address taken from the resolver serves whichever host
 * is current then. Message boxes pass through a hook that chooses a button, prints the box and
 * records it.
 */
#include "host/stub/host.h"

#include <filesystem>
#include <ostream>

#include "classlib/classlib.h"
#include "classlib/sysutils.h"
#include "rtl/client.h"
#include "rtl/workspace.h"

namespace host {

namespace {

// Not owned: the constructor sets it and the destructor clears it.
THost* gCurrent = nullptr;

const char* ButtonName(int Result) {
  switch (Result) {
    case classlib::mrOk: return "OK";
    case classlib::mrCancel: return "Cancel";
    case classlib::mrYes: return "Yes";
    case classlib::mrNo: return "No";
    default: return "?";
  }
}

// The workspace module's exports, served by the current host.
HRESULT WorkspaceModuleGetWorkspace(IWorkspace** Result) {
  if (!Result) return classlib::E_POINTER;
  *Result = nullptr;
  // Result is already null here, so a failed call leaves no stale pointer. On success Detach gives
  // up the reference of the copy that WorkspacePtr() returned, and the caller must release it.
  if (!gCurrent) return classlib::E_UNEXPECTED;
  *Result = gCurrent->WorkspacePtr().Detach();
  return classlib::S_OK;
}

HRESULT WorkspaceModuleSceneManager(ISceneManager** Result) {
  if (!Result) return classlib::E_POINTER;
  *Result = nullptr;  // this host draws no scenes
  return classlib::S_OK;
}

}  // namespace

THost::THost()
    : FClient(classlib::MakeInterfaced<TClient>()),
      FWorkspace(classlib::MakeInterfaced<TWorkspace>()),
      FReleaseManager(classlib::MakeInterfaced<TReleaseManager>()) {
  if (TServerModule* workspaceModule = FClient->FindModule("Brackwold"))
    workspaceModule->SetReleaseManager(FReleaseManager.Get());
  // Set last, so the exports do not see a host whose members are still being built.
  gCurrent = this;
}

THost::~THost() {
  // Destroying an older host leaves a newer one current.
  if (gCurrent == this) gCurrent = nullptr;
}

THost* THost::Current() { return gCurrent; }

IPtr<TProject> THost::OpenProject(const std::string& FileName) {
  // Load comes first: when it raises, the workspace is unchanged.
  IPtr<TProject> project = TProject::Load(FileName);
  FWorkspace->AddProject(project);
  return project;
}

void THost::UseConsoleDialogs(TDialogAnswer Answer, std::ostream& Out) {
  classlib::SetMessageBoxHook(ConsoleDialogs(Answer, Out));
}

classlib::TMessageBoxHook THost::ConsoleDialogs(TDialogAnswer Answer, std::ostream& Out) {
  // The hook keeps this host and Out by reference, so both must outlive its use.
  return [this, Answer, &Out](const std::string& caption, const std::string& text, classlib::TMsgDlgType,
                              unsigned buttons, int defaultButton) {
    // The default stands when no offered button fits the answer. For Yes, a box with OK and Cancel
    // gives mrOk; one with only Cancel keeps its default.
    int result = defaultButton;
    if (Answer == TDialogAnswer::Yes) {
      if (buttons & classlib::mbYes) result = classlib::mrYes;
      else if (buttons & classlib::mbOK) result = classlib::mrOk;
    } else if (Answer == TDialogAnswer::No) {
      if (buttons & classlib::mbNo) result = classlib::mrNo;
      else if (buttons & classlib::mbCancel) result = classlib::mrCancel;
    }
    Out << caption << ": " << text << " [" << ButtonName(result) << "]" << std::endl;
    FDialogs.push_back({caption, text, result});
    return result;
  };
}

bool THost::PrefBool(const std::string& Name, bool Default) const {
  auto it = FPrefs.find(Name);
  // A stored 0 is false, not missing: Default counts only for a name that was not set.
  return it == FPrefs.end() ? Default : it->second != 0;
}

int32_t THost::PrefInt(const std::string& Name, int32_t Default) const {
  auto it = FPrefs.find(Name);
  return it == FPrefs.end() ? Default : it->second;
}

rtl::TExportResolver THost::Resolver() {
  return [](const std::string& Module, const std::string& Name) -> void* {
    // An empty module name means the host itself. Module names are compared without regard to
    // case, export names exactly.
    if (Module.empty()) return FindHostExport(Name);
    if (!classlib::SameText(Module, rtl::cWorkspaceModuleName)) return nullptr;
    if (Name == "GetWorkspace") return reinterpret_cast<void*>(&WorkspaceModuleGetWorkspace);
    if (Name == "SceneManager") return reinterpret_cast<void*>(&WorkspaceModuleSceneManager);
    return nullptr;
  };
}

}  // namespace host
