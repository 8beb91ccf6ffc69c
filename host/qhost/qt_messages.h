#pragma once
// Qt's own messages on the terminal of qhost-verbs (qhost itself runs no Qt). Qt's notice that
// XDG_RUNTIME_DIR is not set says only that Qt takes a private folder of its own instead (and it does): no
// fault of the command, so it is left out; every other message goes to the terminal as Qt writes it. Where a
// verb's window system fails, Qt ends the program with an abort (and a core), and where the X display
// closes its connection, with 1 (the code of a Cancel): there qhost says why and ends with 2 instead.

#include <string>

namespace qhost {

// Once, before Qt says anything.
void InstallQtMessageFilter();

// Ends qhost with 2 as a fatal failure of Qt's platform does: "qhost: VERB cannot use the window system:
// REASON; REMEDY" while a verb is watched, else "qhost: REASON". Safe on any thread.
[[noreturn]] void WindowSystemFailed(const std::string& Reason);

// From before a verb's widget or GUI application is made until the verb ends (Verb: "options",
// "script ..."): Qt's fatal failure of its platform, at the start or when a window is made, and the X
// display closing its connection end qhost with "qhost: VERB cannot use the window system: REASON; REMEDY"
// and exit 2. The remedy names what works for the verb (none: nothing a person sets helps): a display a
// person sees for a window, the off-screen platform too for a verb that shows none.
class TWindowSystemWatch {
 public:
  TWindowSystemWatch(const std::string& Verb, const std::string& Remedy);
  ~TWindowSystemWatch();
  TWindowSystemWatch(const TWindowSystemWatch&) = delete;
  TWindowSystemWatch& operator=(const TWindowSystemWatch&) = delete;
};

// While one lives, something the verb shows needs the display: its window, a message box on the display, Qt
// starting on it. A display that stops answering then ends the verb with 2, as the window would wait for
// ever. While none lives, the verb goes on without the display (a script without a form), and its message
// boxes are written to the terminal from then on (DisplayGone). Windows shown count by themselves
// (TApplication); safe on any thread.
class TDisplayNeeded {
 public:
  TDisplayNeeded();
  ~TDisplayNeeded();
  TDisplayNeeded(const TDisplayNeeded&) = delete;
  TDisplayNeeded& operator=(const TDisplayNeeded&) = delete;
};

// The watch of an X display that answered (host_application.cpp) found it silent for its time, or closed:
// ends qhost (with 2, saying REASON; with the verb's result once it ended) where the display is needed,
// else notes it (DisplayGone) and returns.
void DisplayStopped(const std::string& Reason);
// What a display closing its connection is said as: "the X display NAME (DISPLAY)".
void NameWatchedDisplay(const std::string& Display);
// Whether the display stopped answering while nothing needed it: a window would wait for ever there.
bool DisplayGone();

// Whether a window is shown now (TApplication tells, as windows are shown and hidden): one counts as
// needing the display.
void WindowsShown(bool Any);

// The verb's work is done and Result is its exit code: from now on a display that stops answering or closes
// (Qt's own end waits for it, or ends with a code of its own) ends qhost with Result; one found gone
// already ends it at once.
void VerbEnded(int Result);

}  // namespace qhost
