// Widgets need an application object and the engine its start-up; the tests run on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>

#include "classlib/classlib.h"
#include "script/script.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  classlib::Initialize();
  script::Initialize();
  int result = RUN_ALL_TESTS();
  script::Finalize();
  classlib::Finalize();
  return result;
}
