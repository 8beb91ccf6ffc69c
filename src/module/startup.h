#pragma once
// The one place that starts the libraries in dependency order and stops them in reverse.

namespace module {

// Runs each library's Initialize in order; a library that fails has the ones started before it stopped
// again, and the failure goes to the caller.
void StartUp();
// Runs each library's Finalize in the reverse order. Does nothing when StartUp has not run.
void ShutDown();
bool IsStarted();

}  // namespace module
