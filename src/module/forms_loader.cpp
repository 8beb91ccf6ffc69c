/*
 * Maps the forms library and finds its entry points by name. The handle and the started flag are
 * separate, because stopping the forms and unmapping their code are separate steps. A failed start
 * closes the library again.
 */
#include "module/forms_loader.h"

#include <dlfcn.h>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"

namespace module {

namespace {

void* gForms = nullptr;
bool gFormsStarted = false;

}  // namespace

std::string ModuleFolder() {
  Dl_info info{};
  // dladdr finds the file that holds this function's own address; an empty folder becomes ".".
  if (::dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) == 0 || !info.dli_fname) return ".";
  const std::string folder = classlib::ExtractFileDir(info.dli_fname);
  return folder.empty() ? "." : folder;
}

void* LoadModuleLibrary(const std::string& file, const std::string& what) {
  void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = ::dlerror();
    throw classlib::Exception("The " + what + " \"" + file + "\" cannot be loaded: " + (why ? why : "unknown reason"));
  }
  return library;
}

void LoadForms(const std::string& folder, bool windowMessageBoxes) {
  if (gFormsStarted) return;
  const std::string file = folder + "/" + cFormsLibraryName;
  if (!gForms) gForms = LoadModuleLibrary(file, "forms library");
  auto* start = reinterpret_cast<TFormsStart*>(::dlsym(gForms, cFormsStartName));
  // The stop entry is checked before start runs, so forms that could not be stopped are never
  // started.
  if (!start || !::dlsym(gForms, cFormsStopName)) {
    UnloadForms();
    throw classlib::Exception("The forms library \"" + file + "\" lacks its entry points");
  }
  char reason[1024] = "";
  if (!start(windowMessageBoxes, reason, sizeof reason)) {
    // reason is this function's own buffer, so it stays readable after the library is unmapped.
    UnloadForms();
    throw classlib::Exception("The forms library \"" + file + "\" failed to start: " + reason);
  }
  gFormsStarted = true;
}

bool FormsLoaded() { return gFormsStarted; }

void StopForms() {
  if (!gFormsStarted) return;
  // Cleared first, so a repeated call does not stop the forms twice.
  gFormsStarted = false;
  if (auto* stop = reinterpret_cast<TFormsStop*>(::dlsym(gForms, cFormsStopName))) stop();
}

void UnloadForms() {
  if (gFormsStarted) StopForms();
  if (gForms) ::dlclose(gForms);
  gForms = nullptr;
}

}  // namespace module
