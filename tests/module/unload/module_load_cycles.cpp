// module_load_cycles MODULE PRODUCT COUNT
// Loads the module, starts its libraries through the entry point as a host does, and unloads it again,
// COUNT times. Run under a leak checker: whatever the module allocated and did not free at unload is
// unreachable once the library is gone, so the checker reports it at exit. Like the host, this program
// runs a widget application, so the toolkit stays loaded when the module goes.
#include <dlfcn.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "classlib/classlib.h"
#include "host/stub/host.h"
#include "manager/quillmark_interface.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: module_load_cycles MODULE PRODUCT COUNT\n");
    return 64;
  }
  const std::string module = argv[1], product = argv[2];
  const int count = std::atoi(argv[3]);
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QApplication app(qtArgc, qtArgv);
  classlib::Initialize();
  platform::Initialize();
  int failures = 0;
  {
    host::THost h;
    host::TProjectFile file;
    file.Documents = {"main.c"};
    auto project = classlib::MakeInterfaced<host::TProject>(product + "/../cycles.qprj", file);
    h.Workspace().AddProject(project);
    for (int i = 0; i < count; ++i) {
      void* library = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!library) {
        std::fprintf(stderr, "%s\n", ::dlerror());
        return 2;
      }
      auto* getManager = reinterpret_cast<manager::TGetQuillmarkObj*>(::dlsym(library, manager::cGetQuillmarkObjName));
      manager::IQuillmark* made = nullptr;
      if (!getManager || getManager(static_cast<rtl::IProject*>(project.Get()), "", product, "", &made) != classlib::S_OK ||
          !made) {
        std::fprintf(stderr, "load %d: no manager\n", i + 1);
        ++failures;
      }
      if (made) made->Release();
      if (::dlclose(library) != 0) {
        std::fprintf(stderr, "%s\n", ::dlerror());
        return 2;
      }
    }
  }
  platform::Finalize();
  classlib::Finalize();
  return failures == 0 ? 0 : 1;
}
