#pragma once
// Qt's own messages on the terminal of qhost-verbs (qhost itself runs no Qt). Qt's notice that
// XDG_RUNTIME_DIR is not set says only that Qt takes a private folder of its own instead (and it does): no
// fault of the command, so it is left out; every other message goes to the terminal as Qt writes it. Where a
// verb's window system fails, Qt ends the program with an abort (and a core): there qhost says why and ends
// with 2 instead.

#include <string>

namespace qhost {

// Once, before Qt says anything.
void InstallQtMessageFilter();

// From before a verb's widget or GUI application is made until the verb ends (Verb: "options",
// "script ..."): Qt's fatal failure of its platform, at the start or when a window is made, ends qhost with
// "qhost: VERB cannot use the window system: REASON; REMEDY" and exit 2. The remedy names what works for the
// verb (none: nothing a person sets helps): a display a person sees for a window, the off-screen platform
// too for a verb that shows none.
// Ends qhost with 2 as a fatal failure of Qt's platform does: "qhost: VERB cannot use the window system:
// REASON; REMEDY" while a verb is watched, else "qhost: REASON". Safe on any thread.
[[noreturn]] void WindowSystemFailed(const std::string& Reason);

class TWindowSystemWatch {
 public:
  TWindowSystemWatch(const std::string& Verb, const std::string& Remedy);
  ~TWindowSystemWatch();
  TWindowSystemWatch(const TWindowSystemWatch&) = delete;
  TWindowSystemWatch& operator=(const TWindowSystemWatch&) = delete;
};

}  // namespace qhost
