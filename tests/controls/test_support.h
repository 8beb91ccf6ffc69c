#pragma once
// Shared helpers of the control tests: the look and the system colours put back after each test.

#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "controls/look.h"
#include "rtl/colors.h"

namespace controls::test {

// Qt's own complaints caught for the time of a test (none may reach a user).
struct TQtMessages {
  static inline std::vector<std::string>* Seen = nullptr;
  std::vector<std::string> Messages;
  QtMessageHandler Previous;
  TQtMessages() {
    Seen = &Messages;
    Previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
      if (Seen) Seen->push_back(text.toStdString());
    });
  }
  ~TQtMessages() {
    qInstallMessageHandler(Previous);
    Seen = nullptr;
  }
  bool Any(const std::string& part) const {
    for (const std::string& m : Messages)
      if (m.find(part) != std::string::npos) return true;
    return false;
  }
};

// Shows a window at the given place and makes it the active one (true once it is).
inline bool ShowActiveWindow(QWidget& window, int left, int top, int width, int height) {
  window.setGeometry(left, top, width, height);
  window.show();
  window.activateWindow();
  QCoreApplication::processEvents();
  return window.isActiveWindow();
}

// Runs this test binary again as a child for the one test FILTER, in test mode (REGISTRY holds the
// test-mode key): its exit status, the "Running modal dialog" lines it printed, and whether it printed
// "still running" (it should have ended at the modal dialog).
struct TModalChild {
  int Exit = -1;
  std::vector<std::string> ModalLines;
  bool StillRunning = false;
};

inline TModalChild RunModalChild(const std::string& filter, const std::string& registry) {
  TModalChild child;
  char self[4096] = {};
  if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return child;
  std::string command = "QUILL_MODAL_CHILD=1 QT_QPA_PLATFORM=offscreen QUILLMARK_REGISTRY='" + registry + "' '" +
                        self + "' --gtest_filter=" + filter + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return child;
  std::string output;
  char buf[512];
  while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) output.append(buf, n);
  int status = ::pclose(pipe);
  if (WIFEXITED(status)) child.Exit = WEXITSTATUS(status);
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Running modal dialog", 0) == 0) child.ModalLines.push_back(line);
  child.StillRunning = output.find("still running") != std::string::npos;
  return child;
}

class TLookGuard {
 public:
  explicit TLookGuard(int look) {
    TLookEnvironment env;
    env.ThemesActive = look == 2;
    SetUseXPStyle(look == 1);
    SetLookEnvironment(env);
  }
  ~TLookGuard() {
    rtl::ResetSysColors();
    SetUseXPStyle(true);
    SetLookEnvironment(TLookEnvironment{});
  }
};

// Saves what a test rendered under <build>/screenshots/<name>.png, for a person to look at.
inline void SaveScreenshot(const QImage& image, const QString& name) {
  const QString folder = QStringLiteral(QUILL_BUILD_DIR "/screenshots");
  QDir().mkpath(folder);
  image.save(folder + "/" + name + ".png");
}

}  // namespace controls::test
