// Script forms in qhost's windowed host under a private X server, used as a person uses them: the mouse
// clicks into an edit, the keyboard types, the mouse picks a list item, drags one onto another list and
// clicks OK; each event's script routine says what it saw.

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

// Runs a form's script in qhost under a private X server; the shell file `actions` acts as the person on the
// window of that title and puts its picture in build/screenshots/SHOT. Gives qhost's exit status and what it
// wrote.
int RunAsAPerson(const std::string& script, const std::string& title, const std::string& actions,
                 const std::string& shot, std::vector<std::string>& lines) {
  char folder[] = "/tmp/quill-script-window-XXXXXX";
  if (!::mkdtemp(folder)) return -1;
  const fs::path out = fs::path(folder) / "qhost.out";
  const fs::path shots = fs::path(QUILL_BUILD_DIR) / "screenshots";
  fs::create_directories(shots);
  const std::string command = std::string("cd '") + folder + "' && HOME='" + folder + "' XDG_RUNTIME_DIR='" + folder +
                              "' QUILLMARK_REGISTRY='" + folder + "/registry' QT_QPA_PLATFORM=xcb '" +
                              e2e::kPrivateDisplay +
                              "' -s '-screen 0 1024x768x24' '" QUILL_SOURCE_DIR "/tests/e2e/script_form_window.sh' '" +
                              QUILL_BUILD_DIR "/host/qhost' '" QUILL_SOURCE_DIR "/tests/data/script_forms/" + script +
                              "' '" + title + "' '" QUILL_SOURCE_DIR "/tests/e2e/" + actions + "' '" +
                              (shots / shot).string() + "' '" + out.string() + "'";
  const int status = std::system(command.c_str());
  lines = Lines(out);
  fs::remove_all(folder);
  return status;
}

TEST(ScriptFormWindow, TypedAtAndClickedTheEventsRunTheScript) {
  if (!e2e::HaveWindowTools())
    GTEST_SKIP() << "needs Xvfb, xauth, xdotool and import (scripts/install-deps installs them)";
  std::vector<std::string> lines;
  const int status = RunAsAPerson("Typing.pas", "Typing events", "script_form_typing.sh", "qhost-script-form-typed.png", lines);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // the edit entered, its letters made capitals by the key handler and each change seen; the second row
  // pressed with the left button (mbLeft 0, ssLeft 8) and chosen; OK's click before the form's close (caHide 1)
  EXPECT_EQ(lines, (std::vector<std::string>{"shown", "entered Edit1", "key A", "changed A", "key B", "changed AB",
                                              "key C", "changed ABC", "mouse down 0 8", "chose Release", "ok clicked",
                                              "closed 1", "ModalResult=1"}));
}

// The first list's "Release" dragged onto the second list with the mouse: the drag starts with the first
// move of the pressed mouse, the second list is entered at (220, 50) of the window, (50, 42) of its own,
// and takes the drop where the button goes up, (230, 60): (60, 52).
TEST(ScriptFormWindow, DraggedWithTheMouseTheDropRunsTheScript) {
  if (!e2e::HaveWindowTools())
    GTEST_SKIP() << "needs Xvfb, xauth, xdotool and import (scripts/install-deps installs them)";
  std::vector<std::string> lines;
  const int status = RunAsAPerson("Dragging.pas", "Dragging events", "script_form_drag.sh", "qhost-script-form-dragged.png", lines);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"start Release", "over 50 42", "dropped at 60 52", "end ListBox2 60 52",
                                              "ModalResult=1"}));
}

// The cell painters of a panel's paint handler, as the window shows them: the red cell, the lime square and the
// middle of the grey gradient, at the panel's (Left 10, Top 10) pixels (10, 10), (70, 10) and (128, 45); white
// beside the square, at (55, 10).
TEST(ScriptFormWindow, APaintHandlerPaintsCellsOnThePanel) {
  if (!e2e::HaveWindowTools())
    GTEST_SKIP() << "needs Xvfb, xauth, xdotool and import (scripts/install-deps installs them)";
  std::vector<std::string> lines;
  const int status = RunAsAPerson("Painting.pas", "Painted cells", "script_form_paint.sh", "qhost-script-form-painted.png", lines);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // the script's own reading of the canvas: red $0000FF, lime $00FF00, grey $808080
  EXPECT_EQ(lines, (std::vector<std::string>{"painted 255 65280 8421504", "ModalResult=1"}));
  const fs::path shot = fs::path(QUILL_BUILD_DIR) / "screenshots" / "qhost-script-form-painted.png";
  EXPECT_EQ(e2e::Pixels(shot, {{20, 20}, {80, 20}, {138, 55}, {65, 20}}),
            (std::vector<std::string>{"#FF0000", "#00FF00", "#808080", "#FFFFFF"}));
}

// A long path on a panel with the two forms MinimizePath shortened it to, for the widths of "/.../beta/file.txt"
// and ".../file.txt" on the panel's canvas.
TEST(ScriptFormWindow, APaintHandlerShortensAPathToFit) {
  if (!e2e::HaveWindowTools())
    GTEST_SKIP() << "needs Xvfb, xauth, xdotool and import (scripts/install-deps installs them)";
  std::vector<std::string> lines;
  const int status =
      RunAsAPerson("ShortPath.pas", "Short path", "script_form_paint.sh", "qhost-script-form-short-path.png", lines);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"shortened /.../beta/file.txt .../file.txt", "ModalResult=1"}));
}

// The PDF reader's warning that a script shows: the person ticks "Don't show this again" and clicks OK, and the
// script reads both.
TEST(ScriptFormWindow, TheReaderWarningIsAnsweredWithTheMouse) {
  if (!e2e::HaveWindowTools())
    GTEST_SKIP() << "needs Xvfb, xauth, xdotool and import (scripts/install-deps installs them)";
  std::vector<std::string> lines;
  const int status = RunAsAPerson("ReaderWarning.pas", "Warning", "script_form_reader_warning.sh",
                                  "qhost-script-reader-warning.png", lines);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"answered 1 True"}));
}

}  // namespace
