#pragma once
// How the module takes part in its host's event loop. The host and the module share Qt's event loop, as a
// module shares the window system's message queue with the program that loaded it: processing pending
// messages means letting that loop run once, and the module's message sources (its IPC servers) are served
// from the loop while the host is idle.

namespace module {

// Installs the class library's message pump: Qt's event processing when the host runs a Qt application,
// nothing otherwise.
void InstallMessagePump();
// Serves the module's message sources from the host's event loop every 100 ms, once the host has a Qt
// application on this thread; nothing without one. Safe to call repeatedly.
void ServeFromHostLoop();
// Stops serving from the host's loop (module shut-down).
void StopServingFromHostLoop();

}  // namespace module
