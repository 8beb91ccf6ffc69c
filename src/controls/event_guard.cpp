#include "controls/event_guard.h"

#include <cstdio>
#include <exception>

#include "classlib/exception.h"
#include "controls/server_dialog.h"

namespace controls {

void ReportEventException() noexcept {
  try {
    try {
      throw;
    } catch (const std::exception& e) {
      HandleApplicationException(e);
    } catch (...) {
      HandleApplicationException(classlib::Exception(classlib::CurrentExceptionMessage()));
    }
  } catch (...) {
    // The report itself failed: the terminal is what is left, and the window still goes on.
    std::fprintf(stderr, "%s\n", classlib::CurrentExceptionMessage().c_str());
  }
}

}  // namespace controls
