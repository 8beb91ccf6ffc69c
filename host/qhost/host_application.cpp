#include "host/qhost/host_application.h"

#include <iostream>

#include "classlib/exception.h"
#include "host/qhost/widget_dump.h"

namespace qhost {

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
