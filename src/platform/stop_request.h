#pragma once
// The request to stop what runs for the host: set when the host asks to stop a build (from any thread of
// the host), read where work could run on without end before the make tool starts — the script engine's
// loops and calls, the include scanner. Reading it costs one load, so it can sit on the engine's fast
// path. The request stays until cleared, so every piece of work after it stops too.

#include <atomic>

namespace platform {

namespace detail {
extern std::atomic<bool> gStopRequested;
}

inline bool StopRequested() { return detail::gStopRequested.load(std::memory_order_relaxed); }
void RequestStop();
void ClearStopRequest();

inline constexpr char cStoppedText[] = "Stopped on request";
// Raises classlib::EAbort with cStoppedText when a stop is requested.
void CheckStopRequest();

}  // namespace platform
