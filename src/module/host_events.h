#pragma once
// How the module takes part in its host's event loop, as a module shares the window system's message queue
// with the program that loaded it: processing pending messages means letting the host's loop run once, and
// the module's message sources (its IPC servers) are served from that loop while the host is idle.
//
// Which loop that is depends on the host. A host with a loop of its own exports its pump (cHostPumpName),
// which the module calls. A host that runs Qt shares Qt's loop with the module through the Qt event library
// beside the module (libquillmark_qt.so), loaded only where the process has Qt Core already, so that a
// module in a host without Qt never maps Qt. Elsewhere nothing is pumped and nothing serves the sources
// while the host is idle (the console-tool runner still serves them while it waits).

namespace module {

// The function a host exports by this name is its pump: it processes the host's pending events once, on
// the host's main thread.
inline constexpr const char* cHostPumpName = "QuillmarkHostProcessMessages";
using THostPump = void();

// The Qt event library's file name, its entry point and what the entry point answers.
inline constexpr const char* cQtEventsLibraryName = "libquillmark_qt.so";
inline constexpr const char* cQtEventsEntryName = "QuillmarkQtEvents";
struct TQtEvents {
  void (*ProcessEvents)();            // Qt's event processing, on the thread of the application only
  void (*Serve)(void (*Source)());    // calls Source every 100 ms from the application's loop, once one runs
  void (*StopServing)();
  bool (*GuiApplication)();           // the host runs a QGuiApplication (a QApplication among them)
};
using TQtEventsEntry = const TQtEvents*();

// Installs the class library's message pump (at start-up, once the host's exports are bound).
void InstallMessagePump();
// Takes the Qt event library on where the process has Qt Core and it is not loaded yet (also for a host that
// loaded Qt after the first call); raises with the file's name when it is missing or lacks its entry point.
void JoinHostEvents();
// Serves the module's message sources from the host's Qt loop every 100 ms, once the host has a Qt
// application on this thread; nothing without one. Safe to call repeatedly.
void ServeFromHostLoop();
// The host runs a window-system application (a QGuiApplication) in this process.
bool HostRunsGuiApplication();
// Stops serving from the host's loop (module shut-down); the pump stays until the class library stops.
void StopServingFromHostLoop();
// Unloads the Qt event library, once nothing points into it any more (after the class library stopped).
void LeaveHostEvents();

}  // namespace module
