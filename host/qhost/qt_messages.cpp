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
std::atomic<bool> gWatching{false};

void Filter(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
  // Qt would abort once this returns.
  if (type == QtFatalMsg && gWatching)
    WindowSystemFailed(text.section(QLatin1Char('\n'), 0, 0).trimmed().toLocal8Bit().toStdString());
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

}  // namespace qhost
