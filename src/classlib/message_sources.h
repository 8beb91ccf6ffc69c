#pragma once
// Message sources: things that have to be served whenever the main thread processes pending messages
// (a local IPC server's socket stands where a hidden window would receive its messages). ProcessMessages
// runs the host's pump and then every registered source; the host's own event loop calls
// ProcessMessageSources when it is idle. Main thread only.

#include <functional>

namespace classlib {

using TMessageSource = std::function<void()>;

// Registers a source; returns its id (never 0).
int AddMessageSource(TMessageSource source);
// Unregisters it; allowed from inside a source, an unknown id is ignored.
void RemoveMessageSource(int id);
// Runs every registered source once, in registration order. A call made while sources are running (a
// source that processes messages itself) does nothing, so no source is entered twice; a source removed
// meanwhile is not run, one added meanwhile waits for the next call.
void ProcessMessageSources();
// Forgets every source (class-library shut-down).
void ClearMessageSources();

}  // namespace classlib
