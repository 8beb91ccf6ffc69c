#include "module/startup.h"

#include <cstddef>

#include "bindings/bindings.h"
#include "classlib/classlib.h"
#include "classlib/exception.h"
#include "design/design.h"
#include "fpga/fpga.h"
#include "platform/platform.h"
#include "rtl/rtl.h"
#include "script/registry.h"
#include "script/script.h"
#include "toolchain/toolchain.h"

namespace module {

namespace {

TStartFailureReport gReportFailure;  // of the start running, for what it put off

// A registration put off to its first need fails as a start would have: the host is told the same way.
// Told as by a host whose client layer is out of reach: the host project of the start may be gone by now.
void ReportPutOffFailure(const std::string& reason) {
  if (gReportFailure) gReportFailure(reason, false);
}

// The bindings, with the host's interfaces after them, register when the script engine is first used: a
// build whose makefile stands runs no script, and registers nothing.
void StartBindings() {
  bindings::Initialize();
  script::SetRegistrationFailureReport(&ReportPutOffFailure);
}

void StopBindings() {
  script::SetRegistrationFailureReport(nullptr);
  bindings::Finalize();
}

// The libraries below the module, lowest first: the class library and the platform layer, then the
// subsystems in their order (the script engine comes before the host client layer). The control library
// and the forms start apart, with the forms library (module/forms_library.cpp), where windows are.
const TLibrary kLibraries[] = {
    {classlib::Initialize, classlib::Finalize},
    {platform::Initialize, platform::Finalize},
    {script::Initialize, script::Finalize},
    {rtl::Initialize, rtl::Finalize},
    {toolchain::Initialize, toolchain::Finalize},
    {fpga::Initialize, fpga::Finalize},
    {design::Initialize, design::Finalize},
    // the script bindings come after every library they bind
    {StartBindings, StopBindings},
};
constexpr size_t kCount = sizeof kLibraries / sizeof kLibraries[0];

size_t gStarted = 0;  // how many libraries are running, from the first
bool gStartedUp = false;

void StopFrom(size_t count) { StopLibraries(kLibraries, count); }

}  // namespace

void StopLibraries(const TLibrary* list, size_t count) {
  while (count > 0) {
    --count;
    try {
      list[count].Finalize();
    } catch (...) {
      // A library that fails to stop must not keep the ones below it running.
    }
  }
}

void StartUp(const TStartFailureReport& reportFailure) {
  if (gStartedUp) return;
  gStarted = 0;
  gReportFailure = reportFailure;
  try {
    for (; gStarted < kCount; ++gStarted) kLibraries[gStarted].Initialize();
  } catch (...) {
    if (reportFailure) {
      bool hostClientRunning = false;
      for (size_t i = 0; i < gStarted; ++i) hostClientRunning |= kLibraries[i].Initialize == rtl::Initialize;
      try {
        reportFailure(classlib::CurrentExceptionMessage(), hostClientRunning);
      } catch (...) {
        // Telling the host is a courtesy; the failure itself goes on to the caller.
      }
    }
    StopFrom(gStarted);
    gStarted = 0;
    gReportFailure = nullptr;
    throw;
  }
  gStartedUp = true;
}

void ShutDown() {
  if (!gStartedUp) return;
  StopFrom(gStarted);
  gStarted = 0;
  gStartedUp = false;
  gReportFailure = nullptr;
}

bool IsStarted() { return gStartedUp; }

}  // namespace module
