// The windowed run's desktop services: the wait cursor of InitProcess/ResetProcess and the key state.
#include "rtl/forms/desktop_services.h"

#include <gtest/gtest.h>

#include "ensure_application.h"

namespace {

TEST(DesktopServices, WaitCursorAndKeys) {
  EnsureApplication();
  rtl::InstallDesktopServices();
  rtl::InitProcess();
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  rtl::ResetProcess();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  rtl::HardResetProcess();  // nothing left to restore: no harm done
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // Nobody holds a key in a test run.
  EXPECT_FALSE(rtl::ControlKeyDown());
  EXPECT_FALSE(rtl::EscKeyDown());
  rtl::RemoveDesktopServices();
}

}  // namespace
