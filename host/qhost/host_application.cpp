#include "host/qhost/host_application.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "classlib/exception.h"
#include "host/qhost/widget_dump.h"

namespace qhost {

namespace {

bool Set(const char* Name) {
  const char* value = std::getenv(Name);
  return value && *value;
}

}  // namespace

bool DisplayAvailable() {
  if (Set("QT_QPA_PLATFORM")) {
    // Only the two platforms that need a server can fail for the want of one.
    const std::string platform = std::getenv("QT_QPA_PLATFORM");
    if (platform.rfind("xcb", 0) == 0) return Set("DISPLAY");
    if (platform.rfind("wayland", 0) == 0) return Set("WAYLAND_DISPLAY");
    return true;
  }
  return Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

bool PersonCanAnswer() {
  if (!DisplayAvailable()) return false;
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!platform) return true;
  const std::string name = platform;
  return name.rfind("offscreen", 0) != 0 && name.rfind("minimal", 0) != 0;
}

int NeedDisplay(const std::string& Verb, std::ostream& Err) {
  if (DisplayAvailable()) return 0;
  Err << "qhost: " << Verb << " needs a display: set DISPLAY, or QT_QPA_PLATFORM=offscreen to run without one\n";
  return 2;
}

void DrawOffscreenWithoutDisplay() {
  if (!DisplayAvailable()) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) { StartWidgetDumpFromEnvironment(); }

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    std::cerr << "qhost: " << classlib::CurrentExceptionMessage() << std::endl;
    return true;
  }
}

}  // namespace qhost
