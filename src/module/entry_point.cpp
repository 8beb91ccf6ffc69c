// libquillmark.so: the exported entry point, and the start-up and shut-down of the libraries it carries.
//
// The libraries start once, at the first call of the entry point, before anything of them runs: a
// constructor function of the shared library would run ahead of the dynamic initialisation of the static
// libraries linked into it. They stop when the library is unloaded, from its destructor function, which
// runs before any static object of the library is destroyed. When the process ends with the library still
// loaded, the static objects go first; nothing is stopped then, as the process takes everything with it.
// Nothing raised inside gets out of the library.

#include <cstdlib>

#include "manager/forms/option_page_form.h"
#include "manager/quillmark.h"
#include "module/console_dialogs.h"
#include "module/host_events.h"
#include "module/startup.h"
#include "rtl/forms/desktop_services.h"
#include "toolchain/forms/script_cache_progress_form.h"
#include "toolchain/forms/script_dialog_forms.h"

namespace {

bool gStarted = false;
bool gProcessEnding = false;

void NoteProcessEnd() { gProcessEnding = true; }

// Raises when a library fails to start (the reason told to the host where its client layer ran); the next
// call tries again.
void EnsureStarted(rtl::IProject* hostProject) {
  if (gStarted) return;
  module::StartUp([hostProject](const std::string& reason, bool hostClientRunning) {
    manager::ReportCreateFailure(hostProject, reason, hostClientRunning);
  });
  module::InstallMessagePump();
  module::InstallConsoleDialogs();
  // The cache's progress form where the host runs a widget application; the host's display elsewhere.
  toolchain::InstallScriptCacheProgressForm();
  manager::InstallOptionPageForms();
  toolchain::InstallScriptDialogForms();
  rtl::InstallDesktopServices();
  // Runs when the process ends, or at unloading after the destructor function below.
  std::atexit(NoteProcessEnd);
  gStarted = true;
}

__attribute__((destructor)) void Unload() {
  if (!gStarted || gProcessEnding) return;
  gStarted = false;
  try {
    module::StopServingFromHostLoop();
    toolchain::RemoveScriptCacheProgressForm();
    manager::RemoveOptionPageForms();
    toolchain::RemoveScriptDialogForms();
    rtl::RemoveDesktopServices();
    module::ShutDown();
  } catch (...) {
    // Unloading goes on whatever a library does on its way out.
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) classlib::HRESULT GetQuillmarkObj(
    rtl::IProject* HostProject, const std::string& SourceFiles, const std::string& ProductDir,
    const std::string& ScriptVariables, manager::IQuillmark** Manager) {
  static_assert(std::is_same_v<decltype(GetQuillmarkObj), manager::TGetQuillmarkObj>);
  if (Manager) *Manager = nullptr;
  try {
    EnsureStarted(HostProject);
    module::ServeFromHostLoop();
  } catch (...) {
    return classlib::E_UNEXPECTED;
  }
  return manager::CreateQuillmark(HostProject, SourceFiles, ProductDir, ScriptVariables, Manager);
}
