// Waiting in tests for a condition rather than for a time: a loaded machine may take many times longer than a
// quiet one, so the deadline is generous and only a failing test ever reaches it.
#pragma once

#include <chrono>
#include <thread>

namespace testwait {

inline constexpr std::chrono::milliseconds cDeadline{30000};

// Calls `step` (which may serve an event loop or poll a listener) and then `done` until `done` holds or the
// deadline has passed; answers whether it holds.
template <typename Done, typename Step>
bool WaitUntil(Done&& done, Step&& step, std::chrono::milliseconds deadline = cDeadline,
               std::chrono::milliseconds pause = std::chrono::milliseconds(2)) {
  auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    step();
    if (done()) return true;
    std::this_thread::sleep_for(pause);
  }
}

template <typename Done>
bool WaitUntil(Done&& done, std::chrono::milliseconds deadline = cDeadline) {
  return WaitUntil(done, [] {}, deadline);
}

}  // namespace testwait
