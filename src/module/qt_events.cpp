// libquillmark_qt.so: the module's share of a Qt host's event loop. The module loads it from its own folder
// where the process has Qt Core, so that the module itself needs no Qt (module/host_events.h).

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <type_traits>

#include "module/host_events.h"

namespace {

QPointer<QTimer> gIdleTimer;

bool OnApplicationThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && app->thread() == QThread::currentThread();
}

void ProcessEvents() {
  if (OnApplicationThread()) QCoreApplication::processEvents();
}

void Serve(void (*Source)()) {
  if (gIdleTimer || !OnApplicationThread()) return;
  // Owned by the application, so it goes with it when the host ends first.
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(100);
  QObject::connect(timer, &QTimer::timeout, Source);
  timer->start();
  gIdleTimer = timer;
}

void StopServing() {
  delete gIdleTimer.data();
  gIdleTimer = nullptr;
}

bool GuiApplication() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && app->inherits("QGuiApplication");
}

const module::TQtEvents kEvents{ProcessEvents, Serve, StopServing, GuiApplication};

}  // namespace

extern "C" __attribute__((visibility("default"))) const module::TQtEvents* QuillmarkQtEvents() {
  static_assert(std::is_same_v<decltype(QuillmarkQtEvents), module::TQtEventsEntry>);
  return &kEvents;
}
