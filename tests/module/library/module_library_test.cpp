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
#include <vector>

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

// Sockets anywhere below the folder.
std::vector<std::string> SocketsBelow(const std::string& folder) {
  std::vector<std::string> sockets;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec); !ec && it != decltype(it)(); it.increment(ec))
    if (it->is_socket(ec)) sockets.push_back(it->path().string());
  return sockets;
}

// In a child of the test: loads the module, makes a manager with its server open, unloads the module first
// or not, and ends by quick_exit(42). Other exit codes say what failed on the way.
[[noreturn]] void HoldAManagerAndQuickExit(const std::string& home, bool unloadFirst) {
  int argc = 1;
  char name[] = "test_module_library";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  classlib::Initialize();
  platform::Initialize();
  auto* h = new host::THost;  // the process ends with it
  host::TProjectFile file;
  file.Documents = {"main.c"};
  auto project = classlib::MakeInterfaced<host::TProject>(home + "/demo.qprj", file);
  h->Workspace().AddProject(project);
  void* module = ::dlopen(QUILL_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (!module) std::_Exit(3);
  auto* getManager = reinterpret_cast<manager::TGetQuillmarkObj*>(::dlsym(module, manager::cGetQuillmarkObjName));
  manager::IQuillmark* made = nullptr;
  if (!getManager || getManager(static_cast<rtl::IProject*>(project.Get()), "", QUILL_TEST_DATA "/manager/product",
                                "", &made) != classlib::S_OK || !made)
    std::_Exit(4);
  if (SocketsBelow(home).empty()) std::_Exit(5);  // the server is open
  if (unloadFirst) {
    made->Release();
    if (::dlclose(module) != 0) std::_Exit(6);
  }
  std::quick_exit(42);
}

// A host may end by quick_exit, the module still loaded and its manager still held, leaving the memory to the
// system: the manager's server must not leave its socket behind. A module unloaded before such an end must
// leave nothing that runs then.
TEST(ModuleLibrary, AHostEndingByQuickExitLeavesNoServerBehind) {
  // A fork: the child works in the home made here (a re-run child would make a home of its own).
  GTEST_FLAG_SET(death_test_style, "fast");
  struct TCase {
    const char* name;
    bool unloadFirst;
  };
  for (const TCase& c : {TCase{"manager held, module loaded", false}, TCase{"module unloaded first", true}}) {
    SCOPED_TRACE(c.name);
    const std::string home = moduletest::MakePrivateHome();
    ASSERT_FALSE(home.empty());
    EXPECT_EXIT(HoldAManagerAndQuickExit(home, c.unloadFirst), ::testing::ExitedWithCode(42), "");
    EXPECT_EQ(SocketsBelow(home), std::vector<std::string>{});
    std::filesystem::remove_all(home);
  }
}

}  // namespace
