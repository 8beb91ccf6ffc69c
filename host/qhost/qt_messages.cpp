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
  if (type == QtFatalMsg && gWatching) {
    std::string verb, remedy;
    {
      std::lock_guard<std::mutex> lock(gStartLock);
      verb = gWatchedVerb;
      remedy = gRemedy;
    }
    QString reason = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    std::fflush(stdout);
    std::fprintf(stderr, "qhost: %s cannot use the window system: %s%s%s\n", verb.c_str(),
                 reason.toLocal8Bit().constData(), remedy.empty() ? "" : "; ", remedy.c_str());
    std::fflush(stderr);
    // Qt would abort once this returns.
    ::_exit(2);
  }
  if (gQtHandler)
    gQtHandler(type, context, text);
  else
    std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, text).toLocal8Bit().constData());
}

}  // namespace

void InstallQtMessageFilter() { gQtHandler = qInstallMessageHandler(Filter); }

TWindowSystemWatch::TWindowSystemWatch(const std::string& Verb, const std::string& Remedy) {
  std::lock_guard<std::mutex> lock(gStartLock);
  gWatchedVerb = Verb;
  gRemedy = Remedy;
  gWatching = true;
}

TWindowSystemWatch::~TWindowSystemWatch() { gWatching = false; }

}  // namespace qhost
