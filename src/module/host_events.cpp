/*
 * Connects the module to its host's event loop. One hook handles pending messages through the
 * host's own pump or, without one, through the Qt table that JoinHostEvents obtains. While that
 * table is null, serving does nothing and HostRunsGuiApplication answers false.
 */
#include "module/host_events.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>

#include "classlib/classlib.h"
#include "classlib/exception.h"
#include "classlib/message_sources.h"
#include "module/forms_loader.h"
#include "rtl/host_api.h"

namespace module {

namespace {

THostPump* gHostPump = nullptr;
void* gQtLibrary = nullptr;
const TQtEvents* gQt = nullptr;

// Whether Qt Core is mapped (by any of its names), asked of the loader's own list: asking dlopen would look
// for the file on disk when it is not.
bool ProcessHasQtCore() {
  // A non-zero result ends the walk at the first match and becomes the return value of
  // dl_iterate_phdr.
  return ::dl_iterate_phdr(
             [](dl_phdr_info* info, size_t, void*) {
               static constexpr char cQtCore[] = "libQt6Core.so";
               const char* slash = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
               // Only the prefix is compared, so libQt6Core.so.6 matches too; the length leaves
               // out the terminating zero.
               return slash && std::strncmp(slash + 1, cQtCore, sizeof cQtCore - 1) == 0 ? 1 : 0;
             },
             nullptr) != 0;
}

void CloseQtLibrary() {
  gQt = nullptr;
  if (gQtLibrary) ::dlclose(gQtLibrary);
  gQtLibrary = nullptr;
}

}  // namespace

void InstallMessagePump() {
  gHostPump = reinterpret_cast<THostPump*>(rtl::ResolveExport("", cHostPumpName));
  classlib::SetProcessMessagesHook([] {
    // Both pointers are read at each call, so a Qt table obtained after installation is used too.
    if (gHostPump)
      gHostPump();
    else if (gQt)
      gQt->ProcessEvents();
  });
}

void JoinHostEvents() {
  if (gQt || !ProcessHasQtCore()) return;
  const std::string file = ModuleFolder() + "/" + cQtEventsLibraryName;
  if (!gQtLibrary) gQtLibrary = LoadModuleLibrary(file, "Qt event library");
  auto* entry = reinterpret_cast<TQtEventsEntry*>(::dlsym(gQtLibrary, cQtEventsEntryName));
  const TQtEvents* events = entry ? entry() : nullptr;
  if (!events) {
    CloseQtLibrary();
    throw classlib::Exception("The Qt event library \"" + file + "\" lacks its entry point");
  }
  gQt = events;
}

void ServeFromHostLoop() {
  if (gQt) gQt->Serve(&classlib::ProcessMessageSources);
}

bool HostRunsGuiApplication() { return gQt && gQt->GuiApplication(); }

void StopServingFromHostLoop() {
  if (gQt) gQt->StopServing();
}

void LeaveHostEvents() {
  // With both pointers null, the message hook does nothing if it is still called.
  gHostPump = nullptr;
  CloseQtLibrary();
}

}  // namespace module
