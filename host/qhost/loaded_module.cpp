/*
 * Finds a module's file, opens it with dlopen and resolves exports by name; the object that opened
 * a handle closes it.
 */
#include "host/qhost/loaded_module.h"

#include <dlfcn.h>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "rtl/folders.h"
#include "rtl/workspace.h"

namespace qhost {

std::string ModuleFile(const std::string& name, const std::string& builtFolder) {
  std::string beside = rtl::SpecialFolder_QuorinCorvantis() + name;  // qhost's own folder
  if (classlib::FileExists(beside)) return beside;
  return classlib::IncludeTrailingPathDelimiter(builtFolder) + name;
}

TLoadedModule::TLoadedModule(const std::string& fileName) : FFileName(fileName) {
  // Calls bind at their first use: a build calls a small part of what the module links.
  FHandle = ::dlopen(fileName.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!FHandle) {
    // dlerror clears its message when read, so one call serves both test and text.
    const char* why = ::dlerror();
    throw classlib::Exception("cannot load " + fileName + ": " + (why ? why : "unknown error"));
  }
}

TLoadedModule::~TLoadedModule() {
  if (FHandle) ::dlclose(FHandle);
}

void* TLoadedModule::Symbol(const char* name) const {
  void* address = ::dlsym(FHandle, name);
  if (!address) throw classlib::Exception(FFileName + " exports no " + name);
  return address;
}

// FModule is declared before FSetWorkspace, so the library is open when its setter is looked up.
TWorkspaceModule::TWorkspaceModule(rtl::IWorkspace* workspace)
    : FModule(ModuleFile("Brackwold.so", QHOST_MODULE_DIR)),
      FSetWorkspace(FModule.Function<void(rtl::IWorkspace*)>("BrackwoldSetWorkspace")) {
  FSetWorkspace(workspace);
}

// Runs before FModule's destructor closes the library, while the setter can still be called.
TWorkspaceModule::~TWorkspaceModule() { FSetWorkspace(nullptr); }

}  // namespace qhost
