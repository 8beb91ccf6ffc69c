// The stand-in host's workspace module. The module finds it by name among the loaded libraries and asks it
// for the host workspace; the host that loaded it hands it that workspace first.

#include "rtl/client.h"
#include "rtl/workspace.h"

namespace {
rtl::IWorkspace* gWorkspace = nullptr;  // holds a reference while set
}

extern "C" __attribute__((visibility("default"))) void BrackwoldSetWorkspace(rtl::IWorkspace* Workspace) {
  if (Workspace) Workspace->AddRef();
  if (gWorkspace) gWorkspace->Release();
  gWorkspace = Workspace;
}

extern "C" __attribute__((visibility("default"))) classlib::HRESULT GetWorkspace(rtl::IWorkspace** Result) {
  static_assert(std::is_same_v<decltype(GetWorkspace), rtl::TGetWorkspaceExport>);
  if (!Result) return classlib::E_POINTER;
  *Result = gWorkspace;
  if (gWorkspace) gWorkspace->AddRef();
  return classlib::S_OK;
}

extern "C" __attribute__((visibility("default"))) classlib::HRESULT SceneManager(rtl::ISceneManager** Result) {
  static_assert(std::is_same_v<decltype(SceneManager), rtl::TSceneManagerExport>);
  if (!Result) return classlib::E_POINTER;
  *Result = nullptr;  // this host draws no scenes
  return classlib::S_OK;
}
