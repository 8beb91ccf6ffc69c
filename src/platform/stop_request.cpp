/*
 * Keeps one process-wide flag that RequestStop sets, ClearStopRequest resets and CheckStopRequest
 * turns into an EAbort without resetting it.
 */
#include "platform/stop_request.h"

#include "classlib/exception.h"

namespace platform {

namespace detail {
std::atomic<bool> gStopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the request is set from signal watchers and other threads");
}  // namespace detail

// Relaxed order is enough because the flag publishes no other data.
void RequestStop() { detail::gStopRequested.store(true, std::memory_order_relaxed); }

void ClearStopRequest() { detail::gStopRequested.store(false, std::memory_order_relaxed); }

void CheckStopRequest() {
  if (StopRequested()) throw classlib::EAbort(cStoppedText);
}

}  // namespace platform
