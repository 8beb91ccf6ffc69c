// The libraries started as qhost script starts them, under an application object for the forms.
#include <gtest/gtest.h>

#include <QApplication>

#include "bindings/bindings.h"
#include "bindings/forms/forms_bindings.h"
#include "classlib/classlib.h"
#include "controls/script_forms/script_forms.h"
#include "design/design.h"
#include "fpga/fpga.h"
#include "platform/platform.h"
#include "rtl/rtl.h"
#include "script/script.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  classlib::Initialize();
  platform::Initialize();
  script::Initialize();
  rtl::Initialize();
  fpga::Initialize();
  design::Initialize();
  bindings::Initialize();
  controls::RegisterScriptForms();
  bindings::RegisterFormBindings();
  // a tool's run lets the forms' events through, the script's handlers with them
  classlib::SetProcessMessagesHook([] { QCoreApplication::processEvents(); });
  const int result = RUN_ALL_TESTS();
  classlib::SetProcessMessagesHook(nullptr);
  controls::UnregisterScriptForms();
  bindings::Finalize();
  design::Finalize();
  fpga::Finalize();
  rtl::Finalize();
  script::Finalize();
  platform::Finalize();
  classlib::Finalize();
  return result;
}
