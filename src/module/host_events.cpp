#include "module/host_events.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include "classlib/classlib.h"
#include "classlib/message_sources.h"

namespace module {

namespace {

QPointer<QTimer>& IdleTimer() {
  static QPointer<QTimer> timer;
  return timer;
}

bool OnApplicationThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && app->thread() == QThread::currentThread();
}

}  // namespace

void InstallMessagePump() {
  classlib::SetProcessMessagesHook([] {
    if (OnApplicationThread()) QCoreApplication::processEvents();
  });
}

void ServeFromHostLoop() {
  if (IdleTimer() || !OnApplicationThread()) return;
  // Owned by the application, so it goes with it when the host ends first.
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(100);
  QObject::connect(timer, &QTimer::timeout, [] { classlib::ProcessMessageSources(); });
  timer->start();
  IdleTimer() = timer;
}

void StopServingFromHostLoop() {
  if (QTimer* timer = IdleTimer()) delete timer;
  IdleTimer() = nullptr;
}

}  // namespace module
