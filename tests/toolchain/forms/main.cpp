// Widgets need an application object; the tests run on the offscreen platform. A child run of this binary
// may ask for a plain Qt application or for none (QUILL_APPLICATION=core or none), as a host may have.
#include <gtest/gtest.h>

#include <QApplication>

#include "controls/controls.h"

namespace {

// The control library starts after the toolchain tests' private home is in place.
class ControlLibrary : public ::testing::Environment {
 public:
  void SetUp() override { controls::Initialize(); }
  void TearDown() override { controls::Finalize(); }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  const QByteArray kind = qgetenv("QUILL_APPLICATION");
  if (kind == "none") return RUN_ALL_TESTS();
  if (kind == "core") {
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
  }
  QApplication app(argc, argv);
  testing::AddGlobalTestEnvironment(new ControlLibrary);
  return RUN_ALL_TESTS();
}
