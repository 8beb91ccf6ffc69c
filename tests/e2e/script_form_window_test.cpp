// A script form in qhost's windowed host under a private X server, used as a person uses it: the mouse
// clicks into its edit, the keyboard types, the mouse picks a list item and clicks OK; each event's script
// routine says what it saw.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace fs = std::filesystem;

namespace {

// The lines qhost wrote, without Qt's notes about the environment.
std::vector<std::string> Lines(const fs::path& path) {
  std::istringstream in(e2e::ReadFile(path));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);)
    if (l.rfind("QStandardPaths:", 0) != 0) lines.push_back(l);
  return lines;
}

TEST(ScriptFormWindow, TypedAtAndClickedTheEventsRunTheScript) {
  if (!e2e::HaveWindowTools())
    GTEST_SKIP() << "needs Xvfb, xauth, xdotool and import (scripts/install-deps installs them)";
  char folder[] = "/tmp/quill-script-window-XXXXXX";
  ASSERT_TRUE(::mkdtemp(folder));
  const fs::path out = fs::path(folder) / "qhost.out";
  const fs::path shots = fs::path(QUILL_BUILD_DIR) / "screenshots";
  fs::create_directories(shots);
  const std::string command = std::string("cd '") + folder + "' && HOME='" + folder + "' XDG_RUNTIME_DIR='" + folder +
                              "' QUILLMARK_REGISTRY='" + folder + "/registry' QT_QPA_PLATFORM=xcb '" +
                              e2e::kPrivateDisplay +
                              "' -s '-screen 0 1024x768x24' '" QUILL_SOURCE_DIR "/tests/e2e/script_form_window.sh' '" +
                              QUILL_BUILD_DIR "/host/qhost' '" QUILL_SOURCE_DIR
                              "/tests/data/script_forms/Typing.pas' '" +
                              (shots / "qhost-script-form-typed.png").string() + "' '" + out.string() + "'";
  const int status = std::system(command.c_str());
  const std::vector<std::string> lines = Lines(out);
  fs::remove_all(folder);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // the edit entered, its letters made capitals by the key handler and each change seen; the second row
  // pressed with the left button (mbLeft 0, ssLeft 8) and chosen; OK's click before the form's close (caHide 1)
  EXPECT_EQ(lines, (std::vector<std::string>{"shown", "entered Edit1", "key A", "changed A", "key B", "changed AB",
                                              "key C", "changed ABC", "mouse down 0 8", "chose Release", "ok clicked",
                                              "closed 1", "ModalResult=1"}));
}

}  // namespace
