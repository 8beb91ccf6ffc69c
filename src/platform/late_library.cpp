/*
 * Opens a shared library with dlopen when the object is made and looks up entry points in it by
 * name, turning the loader's failures into exceptions.
 */
#include "platform/late_library.h"

#include <dlfcn.h>

#include "classlib/exception.h"

namespace platform {

namespace {
std::string LoaderError() {
  const char* text = ::dlerror();
  return text ? text : "unknown reason";
}
}  // namespace

TLateLibrary::TLateLibrary(std::string soname) : FName(std::move(soname)) {
  // Never closed: see the header.
  FHandle = ::dlopen(FName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!FHandle) throw classlib::Exception("The library " + FName + " could not be loaded: " + LoaderError());
}

// An older loader error is cleared first, so the exception's text belongs to this lookup.
void* TLateLibrary::Symbol(const char* name) const {
  ::dlerror();
  void* entry = ::dlsym(FHandle, name);
  if (!entry)
    throw classlib::Exception("The library " + FName + " has no entry point " + name + ": " + LoaderError());
  return entry;
}

}  // namespace platform
