// libquillmark.so as the host sees it: what it exports, and a manager that serves the stage-message
// client from the host's own event loop while no build runs.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "../../host/helper/dynamic_symbols.h"
#include "private_home.h"
#include "classlib/classlib.h"
#include "host/stub/host.h"
#include "host/stub/workspace.h"
#include "manager/quillmark_interface.h"
#include "platform/local_ipc.h"
#include "platform/platform.h"

namespace {

TEST(ModuleLibrary, ExportsTheEntryPointAlone) {
  EXPECT_EQ(hosttest::DynamicSymbols(QUILL_MODULE), std::set<std::string>{"GetQuillmarkObj"});
}

TEST(ModuleLibrary, AManagerIsServedFromTheHostsEventLoop) {
  const std::string home = moduletest::MakePrivateHome();
  ASSERT_FALSE(home.empty());

  int argc = 1;
  char name[] = "test_module_library";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  classlib::Initialize();
  platform::Initialize();
  {
    host::THost h;
    host::TProjectFile file;
    file.Documents = {"main.c"};
    auto project = classlib::MakeInterfaced<host::TProject>(home + "/demo.qprj", file);
    h.Workspace().AddProject(project);

    void* workspaceModule = ::dlopen(QUILL_BRACKWOLD, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(workspaceModule, nullptr) << ::dlerror();
    auto* setWorkspace = reinterpret_cast<void (*)(rtl::IWorkspace*)>(::dlsym(workspaceModule, "BrackwoldSetWorkspace"));
    ASSERT_NE(setWorkspace, nullptr);
    setWorkspace(h.WorkspacePtr().Get());
    void* module = ::dlopen(QUILL_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << ::dlerror();
    auto* getManager = reinterpret_cast<manager::TGetQuillmarkObj*>(::dlsym(module, manager::cGetQuillmarkObjName));
    ASSERT_NE(getManager, nullptr);

    manager::IQuillmark* made = nullptr;
    ASSERT_EQ(getManager(static_cast<rtl::IProject*>(project.Get()), "", QUILL_TEST_DATA "/manager/product", "", &made),
              classlib::S_OK);
    classlib::IPtr<manager::IQuillmark> m = classlib::IPtr<manager::IQuillmark>::Attach(made);
    std::string toolchain;
    EXPECT_EQ(m->GetToolchainName(toolchain), classlib::S_OK);
    EXPECT_EQ(toolchain, "Alpha C");

    // Only the host's event loop runs: the module's server answers the client all the same.
    std::atomic<bool> answered{false};
    std::thread client([&] {
      answered = platform::SendCopyData(platform::cToolchainMappingName, platform::cToolchainSessionName, 1,
                                        "START,compile,main.c", 5000);
      QMetaObject::invokeMethod(&app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    QTimer::singleShot(10000, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    client.join();
    EXPECT_TRUE(answered);

    m.Reset();
    EXPECT_EQ(::dlclose(module), 0);  // the libraries stop
    setWorkspace(nullptr);
    ::dlclose(workspaceModule);
  }
  platform::Finalize();
  classlib::Finalize();
  std::filesystem::remove_all(home);
}

}  // namespace
