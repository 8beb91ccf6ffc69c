// libquillmark.so: the exported entry point, and the start-up and shut-down of the libraries it carries.
//
// The libraries start once, at the first call of the entry point, before anything of them runs: a
// constructor function of the shared library would run ahead of the dynamic initialisation of the static
// libraries linked into it. They stop when the library is unloaded, from its destructor function, which
// runs before any static object of the library is destroyed. When the process ends with the library still
// loaded, the static objects go first; nothing is stopped then, as the process takes everything with it. A
// process that ends by quick_exit has its managers' servers closed and the tools that still run ended.
// Nothing raised inside gets out of the library. Beside this one, the module takes the Qt event library
// where the host runs Qt (module/host_events.h) and the forms where it runs a window-system application
// (module/forms_loader.h).

#include <cstdlib>

#include "classlib/exception.h"
#include "manager/quillmark.h"
#include "module/console_dialogs.h"
#include "module/forms_loader.h"
#include "module/host_events.h"
#include "module/startup.h"
#include "platform/process.h"

namespace {

bool gStarted = false;
bool gProcessEnding = false;

void NoteProcessEnd() { gProcessEnding = true; }

// A host that ends by quick_exit with the module loaded (qhost, once a command is done) leaves the memory,
// the files and the module to the system; what the system would leave behind goes here: the IPC servers'
// sockets, and tools that still run.
void EndAtQuickExit() {
  gProcessEnding = true;
  manager::CloseManagersAtProcessEnd();
  platform::EndChildren(0);
}

// Raises when a library fails to start (the reason told to the host where its client layer ran); the next
// call tries again.
void EnsureStarted(rtl::IProject* hostProject) {
  if (gStarted) return;
  module::StartUp([hostProject](const std::string& reason, bool hostClientRunning) {
    manager::ReportCreateFailure(hostProject, reason, hostClientRunning);
  });
  module::InstallMessagePump();
  module::InstallConsoleDialogs();
  // Runs when the process ends, or at unloading after the destructor function below.
  std::atexit(NoteProcessEnd);
  std::at_quick_exit(EndAtQuickExit);
  gStarted = true;
}

// Qt's event loop where the host runs Qt, and the forms where it runs a window-system application, also
// where the host made its application after the first call; the host's display and the console boxes
// elsewhere. A library of the module's that is missing or fails is the host's to learn about, with its file.
void EnsureHostParts(rtl::IProject* hostProject) {
  try {
    module::JoinHostEvents();
    if (module::FormsLoaded() || !module::HostRunsGuiApplication()) return;
    module::LoadForms(module::ModuleFolder(), module::AskedDialogAnswer() == module::TDialogAnswer::Default);
  } catch (...) {
    manager::ReportCreateFailure(hostProject, classlib::CurrentExceptionMessage(), true);
    throw;
  }
}

__attribute__((destructor)) void Unload() {
  if (!gStarted || gProcessEnding) return;
  gStarted = false;
  try {
    module::StopServingFromHostLoop();
    module::StopForms();
    module::InstallConsoleDialogs();  // no box may point into the forms once they go
    module::ShutDown();
    module::UnloadForms();
    module::LeaveHostEvents();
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
    EnsureHostParts(HostProject);
    module::ServeFromHostLoop();
  } catch (...) {
    return classlib::E_UNEXPECTED;
  }
  return manager::CreateQuillmark(HostProject, SourceFiles, ProductDir, ScriptVariables, Manager);
}
