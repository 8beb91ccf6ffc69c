#include "host/qhost/qt_messages.h"

#include <unistd.h>

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace qhost {

namespace {

QtMessageHandler gQtHandler = nullptr;  // the one Qt had, to pass messages on to
std::mutex gStartLock;
std::string gWatchedVerb;  // while a verb uses the window system
std::string gRemedy;       // and what its message advises
std::string gDisplayName = "the X display";  // as the watch names it
std::atomic<bool> gWatching{false};
std::atomic<int> gDisplayNeeded{0};   // TDisplayNeeded alive
std::atomic<bool> gWindowShown{false};
std::atomic<bool> gDisplayGone{false};
std::atomic<bool> gVerbEnded{false};
std::atomic<int> gVerbResult{0};

// The first of the ways out that threads may take at once (Qt's own message on the main thread, the
// display's watch) says why and ends qhost; the others wait for that end.
void EndingOnce() {
  static std::atomic<bool> ending{false};
  if (ending.exchange(true))
    for (;;) ::pause();
}

// The verb ended before the display did: its result stands, and why qhost took its time is said.
[[noreturn]] void EndWithVerbResult(const std::string& Reason) {
  EndingOnce();
  std::fflush(stdout);
  std::fprintf(stderr, "qhost: %s\n", Reason.c_str());
  std::fflush(stderr);
  ::_exit(gVerbResult);
}

void Filter(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
  // Qt would abort once this returns.
  if (type == QtFatalMsg && gWatching)
    WindowSystemFailed(text.section(QLatin1Char('\n'), 0, 0).trimmed().toLocal8Bit().toStdString());
  // The X server went (killed, or its forwarding closed): Qt ends the program with 1 once this returns,
  // whatever the verb did; said as what it is, with qhost's code for a display it cannot use.
  if (gWatching && text.startsWith(QLatin1String("The X11 connection broke"))) {
    std::string reason;
    {
      std::lock_guard<std::mutex> lock(gStartLock);
      reason = gDisplayName + " closed the connection";
    }
    if (gVerbEnded) EndWithVerbResult(reason);
    WindowSystemFailed(reason);
  }
  if (gQtHandler)
    gQtHandler(type, context, text);
  else
    std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, text).toLocal8Bit().constData());
}

}  // namespace

void WindowSystemFailed(const std::string& Reason) {
  std::string verb, remedy;
  bool watching;
  {
    std::lock_guard<std::mutex> lock(gStartLock);
    watching = gWatching;
    verb = gWatchedVerb;
    remedy = gRemedy;
  }
  EndingOnce();
  std::fflush(stdout);
  if (watching)
    std::fprintf(stderr, "qhost: %s cannot use the window system: %s%s%s\n", verb.c_str(), Reason.c_str(),
                 remedy.empty() ? "" : "; ", remedy.c_str());
  else
    std::fprintf(stderr, "qhost: %s\n", Reason.c_str());
  std::fflush(stderr);
  ::_exit(2);
}

void InstallQtMessageFilter() { gQtHandler = qInstallMessageHandler(Filter); }

TWindowSystemWatch::TWindowSystemWatch(const std::string& Verb, const std::string& Remedy) {
  std::lock_guard<std::mutex> lock(gStartLock);
  gWatchedVerb = Verb;
  gRemedy = Remedy;
  gWatching = true;
}

TWindowSystemWatch::~TWindowSystemWatch() { gWatching = false; }

TDisplayNeeded::TDisplayNeeded() { ++gDisplayNeeded; }

TDisplayNeeded::~TDisplayNeeded() { --gDisplayNeeded; }

void DisplayStopped(const std::string& Reason) {
  if (gVerbEnded) EndWithVerbResult(Reason);
  if (gDisplayNeeded > 0 || gWindowShown) WindowSystemFailed(Reason);
  if (gDisplayGone.exchange(true)) return;
  std::string verb;
  {
    std::lock_guard<std::mutex> lock(gStartLock);
    verb = gWatchedVerb;
  }
  std::fflush(stdout);
  std::fprintf(stderr, "qhost: %s goes on without the window system: %s; its message boxes are written here\n",
               verb.c_str(), Reason.c_str());
  std::fflush(stderr);
}

void NameWatchedDisplay(const std::string& Display) {
  std::lock_guard<std::mutex> lock(gStartLock);
  gDisplayName = Display;
}

bool DisplayGone() { return gDisplayGone; }

void WindowsShown(bool Any) { gWindowShown = Any; }

void VerbEnded(int Result) {
  gVerbResult = Result;
  gVerbEnded = true;
  // Qt's end of the application would wait for a display that was found gone, as long as it stays gone.
  if (gDisplayGone) {
    EndingOnce();
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(Result);
  }
}

}  // namespace qhost
