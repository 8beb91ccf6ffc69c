// qhost's project-options window on a copy of the demo, under a private X server: the module's option page
// inside the host's dialog; Escape writes nothing, Return applies and saves.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/process.h"
#include "tests/e2e/e2e_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kBuild = QUILL_BUILD_DIR;

const auto ReadAll = e2e::ReadFile;
const auto HaveTools = e2e::HaveWindowTools;

class ProjectOptionsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTools()) GTEST_SKIP() << "needs Xvfb, xauth, xdotool and import (scripts/install-deps installs them)";
    std::string tmpl = std::string(P_tmpdir) + "/quill-window-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    FRoot = tmpl;
    fs::copy(kBuild + "/demo", FRoot / "demo", fs::copy_options::recursive);
    std::string project = ReadAll(FRoot / "demo" / "demo.qprj");
    const size_t at = project.find("ProductDir=../product");
    ASSERT_NE(at, std::string::npos);
    project.replace(at, 21, "ProductDir=" + kBuild + "/product");
    std::ofstream(FRoot / "demo" / "demo.qprj") << project;
    fs::create_directories(FRoot / "run");
    ::chmod((FRoot / "run").c_str(), 0700);
  }
  void TearDown() override {
    if (!FRoot.empty()) fs::remove_all(FRoot);
  }
  // qhost's exit code after the key.
  int Run(const std::string& key, const std::string& screenshot, const std::string& verbAndTitle = "") {
    const fs::path shots = kBuild + "/screenshots";
    fs::create_directories(shots);
    const std::string command =
        "cd '" + FRoot.string() + "' && HOME='" + FRoot.string() + "' XDG_CONFIG_HOME='" + (FRoot / "config").string() +
        "' XDG_CACHE_HOME='" + (FRoot / "cache").string() + "' XDG_RUNTIME_DIR='" + (FRoot / "run").string() +
        "' QUILLMARK_REGISTRY='" + (FRoot / "registry").string() + "' QT_QPA_PLATFORM=xcb '" + e2e::kPrivateDisplay +
        "' -s '-screen 0 1024x768x24' '" +
        QUILL_SOURCE_DIR "/tests/e2e/project_options_window.sh' '" + kBuild + "/host/qhost' demo/demo.qprj " + key +
        " '" + (shots / (screenshot + ".png")).string() + "' qhost.out" + verbAndTitle;
    const int status = std::system(command.c_str());
    Output = ReadAll(FRoot / "qhost.out");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::path FRoot;
  std::string Output;
};

TEST_F(ProjectOptionsWindow, EscapeWritesNothing) {
  const std::string before = ReadAll(FRoot / "demo" / "demo.qprj");
  EXPECT_EQ(Run("Escape", "qhost-project-options"), 1) << Output;
  EXPECT_EQ(ReadAll(FRoot / "demo" / "demo.qprj"), before);
}

// Return is OK: it applies the page, and with nothing changed not a byte of the file changes.
TEST_F(ProjectOptionsWindow, ReturnWithNothingChangedWritesNothing) {
  const std::string before = ReadAll(FRoot / "demo" / "demo.qprj");
  EXPECT_EQ(Run("Return", "qhost-project-options-applied"), 0) << Output;
  EXPECT_EQ(ReadAll(FRoot / "demo" / "demo.qprj"), before);
}

// The module's own options dialog, through ShowOptionsDialog: Escape and Return with nothing changed both
// leave the file as it was, and say so (exit 1).
TEST_F(ProjectOptionsWindow, TheModulesDialogWritesNothingUnchanged) {
  const std::string before = ReadAll(FRoot / "demo" / "demo.qprj");
  EXPECT_EQ(Run("Escape", "qhost-options", " options 'Options for demo'"), 1) << Output;
  EXPECT_EQ(ReadAll(FRoot / "demo" / "demo.qprj"), before);
  EXPECT_EQ(Run("Return", "qhost-options-applied", " options 'Options for demo'"), 1) << Output;
  EXPECT_EQ(ReadAll(FRoot / "demo" / "demo.qprj"), before);
}

// A document of the project opens its page whichever way it is named (the project runs one folder below);
// Escape writes nothing.
TEST_F(ProjectOptionsWindow, ADocumentNamedAnyWayOpensItsPage) {
  const std::string before = ReadAll(FRoot / "demo" / "demo.qprj");
  for (const std::string& document :
       {std::string("src/main.c"), std::string("demo/src/main.c"), (FRoot / "demo" / "src" / "main.c").string()}) {
    EXPECT_EQ(Run("Escape", "qhost-project-options-document", " project-options 'Options for Project' '" + document + "'"),
              1)
        << document << "\n" << Output;
    EXPECT_EQ(Output.find("is not a document"), std::string::npos) << Output;
    EXPECT_EQ(ReadAll(FRoot / "demo" / "demo.qprj"), before) << document;
  }
}

// In the automated-test mode the dialog is announced and the process ends before it shows.
TEST_F(ProjectOptionsWindow, TestModeAnnouncesTheDialog) {
  fs::create_directories(FRoot / "registry");
  std::ofstream(FRoot / "registry" / "HKEY_LOCAL_MACHINE.ini") << "[Software\\Quorin\\TestMode]\n";
  const std::string command = "cd '" + FRoot.string() + "' && HOME='" + FRoot.string() + "' XDG_CONFIG_HOME='" +
                              (FRoot / "config").string() + "' XDG_CACHE_HOME='" + (FRoot / "cache").string() +
                              "' XDG_RUNTIME_DIR='" + (FRoot / "run").string() + "' QUILLMARK_REGISTRY='" +
                              (FRoot / "registry").string() + "' QT_QPA_PLATFORM=offscreen '" + kBuild +
                              "/host/qhost' options demo/demo.qprj >qhost.out 2>&1";
  const int status = std::system(command.c_str());
  Output = ReadAll(FRoot / "qhost.out");
  ASSERT_TRUE(WIFEXITED(status)) << Output;
  EXPECT_EQ(WEXITSTATUS(status), 1) << Output;
  EXPECT_NE(Output.find("Running modal dialog TQKOptionsDialog Options for demo\n"), std::string::npos) << Output;
}

}  // namespace
