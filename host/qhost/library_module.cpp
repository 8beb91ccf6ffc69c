/*
 * Hands the freshly loaded module this process's message hub before the caller can reach any other
 * export.
 */
#include "host/qhost/library_module.h"

#include "classlib/thread.h"

namespace qhost {

std::unique_ptr<TLoadedModule> LoadLibraryModule() {
  auto library = std::make_unique<TLoadedModule>(ModuleFile("System/Cobbleton.so", QHOST_SYSTEM_DIR));
  library->Function<void(void*)>("QuillShareMessageHub")(classlib::MessageHub());
  return library;
}

}  // namespace qhost
