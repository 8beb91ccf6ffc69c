#pragma once
// Message sources: things that have to be served whenever the main thread processes pending messages
// (a local IPC server's socket stands where a hidden window would receive its messages). ProcessMessages
// runs the host's pump and then every registered source; the host's own event loop calls
// ProcessMessageSources when it is idle. Main thread only.
//
// A source may name the descriptors on which its work arrives (readable or hung up: something to serve),
// so that a loop that waits for a child can wait on them too and serve a message the moment it comes
// instead of at its next period.

#include <functional>
#include <vector>

namespace classlib {

using TMessageSource = std::function<void()>;
// Appends the source's descriptors as they are now (a server's connections come and go).
using TMessageSourceDescriptors = std::function<void(std::vector<int>& descriptors)>;

// Registers a source; returns its id (never 0).
int AddMessageSource(TMessageSource source, TMessageSourceDescriptors descriptors = {});
// Unregisters it; allowed from inside a source, an unknown id is ignored.
void RemoveMessageSource(int id);
// Runs every registered source once, in registration order. A call made while sources are running (a
// source that processes messages itself) does nothing, so no source is entered twice; a source removed
// meanwhile is not run, one added meanwhile waits for the next call.
void ProcessMessageSources();
// Appends the descriptors of every registered source. Nothing while the sources are running: they could
// not be served from there, and a waiter would wake on them again and again.
void MessageSourceDescriptors(std::vector<int>& descriptors);
// Forgets every source (class-library shut-down).
void ClearMessageSources();

}  // namespace classlib
