// The libraries beside the module: a Qt host gets the Qt event library from the module's own folder, and a
// widget host the forms library as well, which a host without widgets never maps; a missing one is named in
// the reason the host is given, and each goes with the module.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>

#include "classlib/classlib.h"
#include "host/stub/host.h"
#include "host/stub/workspace.h"
#include "manager/quillmark_interface.h"
#include "platform/platform.h"
#include "private_home.h"

namespace fs = std::filesystem;

namespace {

std::string MappedFiles() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str();
}

bool Mapped(const std::string& maps, const std::string& file) {
  return maps.find(file + "\n") != std::string::npos;
}

// A private home for the module's per-user state, the host stand-in with one project, and the workspace
// module; each test brings its own application, which must exist first.
class ModuleForms : public ::testing::Test {
 protected:
  void SetUp() override {
    FHome = moduletest::MakePrivateHome();
    ASSERT_FALSE(FHome.empty());
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::unsetenv("QUILLMARK_DIALOG_ANSWER");
  }
  void TearDown() override {
    if (!FHome.empty()) fs::remove_all(FHome);
  }

  void StartHost() {
    classlib::Initialize();
    platform::Initialize();
    FHost = std::make_unique<host::THost>();
    host::TProjectFile file;
    file.Documents = {"main.c"};
    FProject = classlib::MakeInterfaced<host::TProject>(FHome + "/demo.qprj", file);
    FHost->Workspace().AddProject(FProject);
    FWorkspaceModule = ::dlopen(QUILL_BRACKWOLD, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(FWorkspaceModule, nullptr) << ::dlerror();
    FSetWorkspace = reinterpret_cast<void (*)(rtl::IWorkspace*)>(::dlsym(FWorkspaceModule, "BrackwoldSetWorkspace"));
    ASSERT_NE(FSetWorkspace, nullptr);
    FSetWorkspace(FHost->WorkspacePtr().Get());
  }
  void StopHost() {
    FSetWorkspace(nullptr);
    ::dlclose(FWorkspaceModule);
    FProject = nullptr;
    FHost.reset();
    platform::Finalize();
    classlib::Finalize();
  }

  // Calls the entry point of the module file; the manager made, if any, goes at once.
  classlib::HRESULT TakeOn(void* module) {
    auto* getManager = reinterpret_cast<manager::TGetQuillmarkObj*>(::dlsym(module, manager::cGetQuillmarkObjName));
    EXPECT_NE(getManager, nullptr);
    if (!getManager) return classlib::E_UNEXPECTED;
    manager::IQuillmark* made = nullptr;
    classlib::HRESULT status =
        getManager(static_cast<rtl::IProject*>(FProject.Get()), "", QUILL_TEST_DATA "/manager/product", "", &made);
    if (made) made->Release();
    return status;
  }

  // Loads the module copied with files (its own among them) into a folder of its own, where library is
  // missing: the host is told that the library (what) cannot be loaded, with the file the module looked for.
  // Once the library is put beside the module, the module takes that one, not the build folder's, and it goes
  // with the module.
  void MissingUntilPutBeside(std::initializer_list<const char*> files, const char* library, const std::string& what) {
    const std::string folder = FHome + "/module";
    fs::create_directories(folder);
    const fs::path built = fs::path(QUILL_MODULE).parent_path();
    for (const char* file : files) fs::copy_file(built / file, folder + "/" + file);
    void* module = ::dlopen((folder + "/libquillmark.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << ::dlerror();

    const std::string copy = folder + "/" + library;
    EXPECT_EQ(TakeOn(module), classlib::E_UNEXPECTED);
    const std::vector<std::string> errors = ErrorMessages();
    ASSERT_EQ(errors.size(), 1u);
    const std::string expected = "Unable to take on the project. The " + what + " \"" + copy + "\" cannot be loaded: ";
    EXPECT_EQ(errors[0].substr(0, expected.size()), expected) << errors[0];
    EXPECT_FALSE(Mapped(MappedFiles(), std::string("/") + library));

    fs::copy_file(built / library, copy);
    EXPECT_EQ(TakeOn(module), classlib::S_OK);
    EXPECT_EQ(ErrorMessages().size(), 1u);
    const std::string maps = MappedFiles();
    EXPECT_TRUE(Mapped(maps, " " + copy)) << maps;
    for (const char* file : {"libquillmark_core.so", library})
      EXPECT_FALSE(Mapped(maps, " " + (built / file).string())) << maps;

    EXPECT_EQ(::dlclose(module), 0);
    EXPECT_FALSE(Mapped(MappedFiles(), " " + copy)) << "the " << what << " goes with the module";
  }

  std::vector<std::string> ErrorMessages() const {
    std::vector<std::string> texts;
    for (const host::TMessageRow& row : FHost->Workspace().Messages().Rows())
      if (row.Class == "[Error]") texts.push_back(row.Text);
    return texts;
  }

  int FArgc = 1;
  char FName[20] = "test_module_library";
  char* FArgv[2] = {FName, nullptr};
  std::string FHome;
  std::unique_ptr<host::THost> FHost;
  classlib::IPtr<host::TProject> FProject;
  void* FWorkspaceModule = nullptr;
  void (*FSetWorkspace)(rtl::IWorkspace*) = nullptr;
};

TEST_F(ModuleForms, AHostWithoutWidgetsNeverMapsThem) {
  QCoreApplication app(FArgc, FArgv);
  StartHost();
  void* module = ::dlopen(QUILL_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << ::dlerror();
  EXPECT_EQ(TakeOn(module), classlib::S_OK);
  const std::string maps = MappedFiles();
  EXPECT_TRUE(Mapped(maps, "/libquillmark_core.so")) << maps;
  EXPECT_TRUE(Mapped(maps, "/libquillmark_qt.so")) << maps;
  EXPECT_FALSE(Mapped(maps, "/libquillmark_forms.so")) << maps;
  EXPECT_EQ(::dlclose(module), 0);
  EXPECT_FALSE(Mapped(MappedFiles(), "/libquillmark_qt.so")) << "the Qt event library goes with the module";
  StopHost();
}

// The module and its core alone in a folder of their own: a Qt host is told that the Qt event library is
// missing, with the file the module looked for, until one is put beside them.
TEST_F(ModuleForms, AQtHostIsToldOfAMissingQtEventLibrary) {
  QCoreApplication app(FArgc, FArgv);
  StartHost();
  MissingUntilPutBeside({"libquillmark.so", "libquillmark_core.so"}, "libquillmark_qt.so", "Qt event library");
  StopHost();
}

// The module, its core and its Qt event library are copied into a folder of their own: there the module
// finds no forms library until one is put beside it, and then it takes that one, not the one of the build
// folder.
TEST_F(ModuleForms, AWidgetHostLoadsThemFromTheModulesFolderAndNamesAMissingOne) {
  QApplication app(FArgc, FArgv);
  StartHost();
  MissingUntilPutBeside({"libquillmark.so", "libquillmark_core.so", "libquillmark_qt.so"}, "libquillmark_forms.so",
                        "forms library");
  StopHost();
}

}  // namespace
