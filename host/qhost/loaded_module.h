#pragma once
// A module that qhost loads as the host loads its modules: by file, looked for beside qhost first and then
// in the folder the build put it in.

#include <string>

namespace rtl {
class IWorkspace;
}

namespace qhost {

// The file of a module: beside the running qhost when it is there, else in `builtFolder`.
std::string ModuleFile(const std::string& name, const std::string& builtFolder);

class TLoadedModule {
 public:
  // Loads the file; raises classlib::Exception naming it and saying why when it cannot be loaded.
  explicit TLoadedModule(const std::string& fileName);
  ~TLoadedModule();
  TLoadedModule(const TLoadedModule&) = delete;
  TLoadedModule& operator=(const TLoadedModule&) = delete;

  // An exported function; raises when the module lacks it.
  template <class F>
  F* Function(const char* name) const {
    return reinterpret_cast<F*>(Symbol(name));
  }

 private:
  void* Symbol(const char* name) const;
  std::string FFileName;
  void* FHandle = nullptr;
};

// The host's workspace module (Brackwold.so), loaded and handed the host's workspace for as long as the
// object lives, so that code running in the host finds the workspace as the module does.
class TWorkspaceModule {
 public:
  explicit TWorkspaceModule(rtl::IWorkspace* workspace);
  ~TWorkspaceModule();
  TWorkspaceModule(const TWorkspaceModule&) = delete;
  TWorkspaceModule& operator=(const TWorkspaceModule&) = delete;

 private:
  TLoadedModule FModule;
  void (*FSetWorkspace)(rtl::IWorkspace*);
};

}  // namespace qhost
