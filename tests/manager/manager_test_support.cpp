/*
 * Builds the surroundings of a manager test: a fresh toolchain, a host in this process, and a
 * product and project in a temporary folder. A test usually makes the host project, then a manager
 * over it, then adds a listener, and afterwards reads back the message rows and the make tool's
 * log. The libraries themselves are started once for the whole program by the environment object
 * at the end, before the first fixture restarts the toolchain.
 */
#include "manager_test_support.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "classlib/classlib.h"
#include "classlib/string_list.h"
#include "platform/platform.h"
#include "script/script.h"
#include "toolchain/toolchain.h"

namespace managertest {

namespace fs = std::filesystem;

void ManagerTest::SetUp() {
  // Has to come first, as it makes the temporary folder that Product() and Proj() build their
  // paths on.
  RuntimeFolderTest::SetUp();
  // The toolchain is already running here, so it is shut down and started again to keep one test's
  // state from reaching the next.
  toolchain::Finalize();
  toolchain::Initialize();
  FHost = std::make_unique<hostinprocess::THostInProcess>();
  // Each box is answered with its default button, so a test never waits for a user.
  classlib::SetMessageBoxHook([this](const std::string& caption, const std::string& text, classlib::TMsgDlgType,
                                     unsigned, int defaultButton) {
    FBoxes.push_back({caption, text});
    return defaultButton;
  });
  fs::copy(kProductSource, Product(), fs::copy_options::recursive);
  // Needs the bin folder that the copy above brings along.
  fs::create_symlink(QUILL_SOLLENT, Product() + "/bin/Sollent");
  // Has to precede the two files, since an ofstream does not create folders and would fail without
  // a word.
  fs::create_directories(Proj("src"));
  std::ofstream(Proj("src/main.c")) << "int main(void) { return 0; }\n";
  std::ofstream(Proj("src/util.c")) << "int util;\n";
  ::setenv("FAKE_MAKE_LOG", Proj("make.log").c_str(), 1);
  ::unsetenv("FAKE_MAKE_EXIT");
  ::unsetenv("FAKE_MAKE_SLEEP");
}

void ManagerTest::TearDown() {
  // Drops an action set by DuringTheRun that may never have run, along with whatever it refers to.
  classlib::SetProcessMessagesHook(nullptr);
  ::unsetenv("FAKE_MAKE_LOG");
  ::unsetenv("FAKE_MAKE_EXIT");
  ::unsetenv("FAKE_MAKE_SLEEP");
  FHost.reset();
  toolchain::Finalize();
  toolchain::Initialize();
  RuntimeFolderTest::TearDown();
}

// "src/main.c" gives the file below the project folder; an empty argument gives the folder without
// a trailing slash.
std::string ManagerTest::Proj(const std::string& relative) const {
  return FTemp + "/proj" + (relative.empty() ? "" : "/" + relative);
}

IPtr<host::TProject> ManagerTest::MakeHostProject(const std::vector<std::string>& storage,
                                                  const std::vector<std::string>& more) {
  host::TProjectFile file;
  file.OutputPath = "out";
  file.Documents = {"src/main.c", "src/util.c"};
  file.Documents.insert(file.Documents.end(), more.begin(), more.end());
  // "section|key" without a value stores an empty one, while an entry of fewer than two parts
  // throws from at().
  for (const std::string& entry : storage) {
    std::vector<std::string> parts = classlib::SplitDelimited(entry, '|');
    file.Options.Set(parts.at(0), parts.at(1), parts.size() > 2 ? parts[2] : "");
  }
  auto project = classlib::MakeInterfaced<host::TProject>(Proj("demo.qprj"), file);
  FHost->Host.Workspace().AddProject(project);
  return project;
}

IPtr<manager::IQuillmark> ManagerTest::MakeManager(host::TProject* project, const std::string& productDir,
                                                   const std::string& sourceFiles) {
  manager::IQuillmark* made = nullptr;
  // A null project stays null through the cast, which gives a manager without a host project.
  HRESULT status = manager::CreateQuillmark(static_cast<rtl::IProject*>(project), sourceFiles,
                                            productDir.empty() ? Product() : productDir, "BOARD=demo", &made);
  EXPECT_EQ(status, classlib::S_OK);
  EXPECT_NE(made, nullptr);
  return IPtr<manager::IQuillmark>::Attach(made);
}

// The listener's destructor sets the flag, so the flag has to outlive the listener.
IPtr<TRecordingListener> ManagerTest::AddListener(manager::IQuillmark& m, bool* destroyed) {
  auto listener = classlib::MakeInterfaced<TRecordingListener>(destroyed);
  EXPECT_EQ(m.AddBuildListener(static_cast<toolchain::IBuildListener*>(listener.Get())), classlib::S_OK);
  return listener;
}

std::vector<std::string> ManagerTest::Messages() const {
  std::vector<std::string> rows;
  for (const host::TMessageRow& row : FHost->Host.Workspace().Messages().Rows())
    rows.push_back(row.Class + "|" + row.Text + "|" + row.Document + "|" + std::to_string(row.ImageIndex));
  return rows;
}

// Without a log, as before the first run, the list is empty.
std::vector<std::string> ManagerTest::MakeRuns() const {
  std::vector<std::string> runs;
  std::ifstream log(Proj("make.log"));
  for (std::string line; std::getline(log, line);) runs.push_back(line);
  return runs;
}

// The action is shared by all copies of the hook, so it runs once even if the hook is copied.
void ManagerTest::DuringTheRun(std::function<void()> action) {
  auto pending = std::make_shared<std::function<void()>>(std::move(action));
  classlib::SetProcessMessagesHook([pending] {
    if (!*pending) return;
    // Taken out and cleared before it runs, because the action may process messages itself and
    // would otherwise start again from within. The local copy also stays alive if the action
    // replaces the hook.
    auto run = std::move(*pending);
    *pending = nullptr;
    run();
  });
}

}  // namespace managertest

namespace {

// The libraries start as the module starts them; per-user state lives in a temporary home.
class PrivateHome : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string tmpl = std::string(P_tmpdir) + "/quill-manager-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    FHome = tmpl;
    ::setenv("HOME", FHome.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (FHome + "/config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (FHome + "/cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (FHome + "/data").c_str(), 1);
    ::setenv("QUILLMARK_REGISTRY", (FHome + "/registry").c_str(), 1);
    // Started only after the variables above are set, so that the libraries find the temporary
    // home from the beginning.
    classlib::Initialize();
    platform::Initialize();
    script::Initialize();
    toolchain::Initialize();
  }
  void TearDown() override {
    toolchain::Finalize();
    script::Finalize();
    platform::Finalize();
    std::filesystem::remove_all(FHome);
  }

 private:
  std::string FHome;
};

// Registered while globals are initialised, before the tests run. GoogleTest takes ownership of
// the object, so it must not be deleted here.
const auto* const kPrivateHome = ::testing::AddGlobalTestEnvironment(new PrivateHome);

}  // namespace
