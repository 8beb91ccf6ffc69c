// The main of the test binaries of forms: widgets need an application object, the tests run on the
// offscreen platform, and the control library starts after the application.
#include <gtest/gtest.h>

#include <QApplication>

#include "controls/controls.h"

namespace {

class ControlLibrary : public ::testing::Environment {
 public:
  void SetUp() override { controls::Initialize(); }
  void TearDown() override { controls::Finalize(); }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  testing::AddGlobalTestEnvironment(new ControlLibrary);
  return RUN_ALL_TESTS();
}
