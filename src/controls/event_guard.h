#pragma once
// Nothing may leave an event handler: Qt ends the program for it, and the window goes with every edit the
// user has not stored yet. The edges of our widgets' and forms' event paths (event(), the views' viewport
// events, event filters, slots on signals of Qt's own objects such as timers, actions and buttons) run
// their work through these: an exception is reported through the application's exception handling (the
// host's error report, or an error box) and the window goes on.

#include <utility>

namespace controls {

// Reports the exception being handled; never throws. Only inside a catch block.
void ReportEventException() noexcept;

// Runs an event handler and answers what it answers; after an exception, `handled`.
template <class F>
bool GuardEvent(F&& handler, bool handled = true) noexcept {
  try {
    return handler();
  } catch (...) {
    ReportEventException();
    return handled;
  }
}

template <class F>
struct TGuardedSlot {
  F Slot;
  // The return type keeps the slot's own arity visible, so that a signal may pass it fewer arguments.
  template <class... A>
  auto operator()(A&&... args) noexcept -> decltype(void(std::declval<F&>()(std::forward<A>(args)...))) {
    try {
      Slot(std::forward<A>(args)...);
    } catch (...) {
      ReportEventException();
    }
  }
};

// A slot that reports instead of throwing.
template <class F>
TGuardedSlot<F> Guarded(F slot) {
  return {std::move(slot)};
}

}  // namespace controls
