#pragma once
// The widget application of qhost's windowed verbs. Its notify is the last edge of every event: whatever a
// handler throws and nothing below caught is reported on the terminal, as qhost reports every error, and
// the window goes on; Qt would end the program and take the user's unsaved edits with it. It tells the
// display's watch when a window is shown, and starts the window tests' widget dump when asked for
// (widget_dump.h).

#include <QApplication>
#include <iosfwd>
#include <string>

namespace qhost {

// Whether Qt can show a window here: the platform it would take (QT_QPA_PLATFORM, else Wayland where a
// Wayland display is named, then X) is one this Qt has and its display opens and answers a request within
// a few seconds. Asked once, before Qt starts: without a platform that starts, Qt's widget application would
// abort the program, and on a display that never answers it would wait for ever. An X display that answered
// is asked again every few seconds from then on: one that stops answering ends qhost with 2, saying so
// (WindowSystemFailed), where Qt would wait for ever.
bool DisplayAvailable();

// Whether a window shown here reaches a person: a display, not Qt's off-screen or minimal platform.
bool PersonCanAnswer();

// What the messages below advise: only ways to a display that a person sees.
std::string DisplayRemedy();

// For a verb that shows a window: 0 when a display is there, else the message saying why none can be used
// on Err and qhost's exit code for it (2).
int NeedDisplay(const std::string& Verb, std::ostream& Err);

// For a verb whose window waits until a person answers it: as NeedDisplay, and a platform that shows its
// windows to nobody is refused the same way (the window would wait for ever).
int NeedPersonAtDisplay(const std::string& Verb, std::ostream& Err);

// Before a verb's widget application is made: without a display that can be used (a verb that shows no
// window), and where the platform named shows nothing anyway but would first look for an EGL display
// (minimalegl), Qt draws off screen. A platform that shows nothing is still named as such by
// NeedPersonAtDisplay.
void DrawOffscreenWithoutDisplay();

class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  // Tells the display's watch whether a window is shown (qt_messages.h).
  static void TellWindowsShown();
};

}  // namespace qhost
