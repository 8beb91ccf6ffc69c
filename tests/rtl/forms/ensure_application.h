#pragma once
// The widget application of the Qt tests, made once for the whole test binary.

#include <QApplication>

inline void EnsureApplication() {
  static int argc = 1;
  static char name[] = "test_rtl_forms";
  static char* argv[] = {name, nullptr};
  static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
  (void)app;
}
