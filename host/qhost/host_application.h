#pragma once
// The widget application of qhost's windowed verbs. Its notify is the last edge of every event: whatever a
// handler throws and nothing below caught is reported on the terminal, as qhost reports every error, and
// the window goes on; Qt would end the program and take the user's unsaved edits with it. It also starts
// the window tests' widget dump when asked for (widget_dump.h).

#include <QApplication>

namespace qhost {

class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace qhost
