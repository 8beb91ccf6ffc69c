#pragma once
// The one place that starts the libraries in dependency order and stops them in reverse.

#include <cstddef>
#include <functional>
#include <string>

namespace module {

// A library's start and stop.
struct TLibrary {
  void (*Initialize)();
  void (*Finalize)();
};
// Runs Finalize of the first count libraries of list, the last first; one that fails to stop does not keep
// the ones below it running.
void StopLibraries(const TLibrary* list, size_t count);

// Runs each library's Initialize in order; a library that fails has the ones started before it stopped
// again, and the failure goes to the caller. Before that, reportFailure (if given) gets the failure's
// message and whether the host client layer is running, so that the host can still be told.
using TStartFailureReport = std::function<void(const std::string& reason, bool hostClientRunning)>;
void StartUp(const TStartFailureReport& reportFailure = {});
// Runs each library's Finalize in the reverse order. Does nothing when StartUp has not run.
void ShutDown();
bool IsStarted();

}  // namespace module
