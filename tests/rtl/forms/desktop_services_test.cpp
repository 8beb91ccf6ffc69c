// The windowed run's desktop services: the wait cursor of InitProcess/ResetProcess and the key state.
#include "rtl/forms/desktop_services.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <vector>

#include "ensure_application.h"
#include "rtl/forms/window_handles.h"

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

// A form with two edits, shown but not yet active.
struct TwoEdits {
  QWidget form;
  QLineEdit* first = new QLineEdit(&form);
  QLineEdit* second = new QLineEdit(&form);
  TwoEdits() {
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(first);
    layout->addWidget(second);
  }
};

TEST(DesktopServices, FocusControlMovesTheFocusToTheHandlesWidget) {
  EnsureApplication();
  TwoEdits edits;
  edits.form.show();
  const uintptr_t second = rtl::WindowHandleOf(edits.second);
  // No desktop services: nothing happens.
  EXPECT_FALSE(rtl::FocusControl(second));
  EXPECT_NE(edits.form.focusWidget(), edits.second);

  rtl::InstallDesktopServices();
  ASSERT_FALSE(edits.form.isActiveWindow());
  EXPECT_TRUE(rtl::FocusControl(second));
  EXPECT_EQ(edits.form.focusWidget(), edits.second);
  QCoreApplication::processEvents();  // the activation arrives as an event
  ASSERT_TRUE(edits.form.isActiveWindow());
  EXPECT_TRUE(edits.second->hasFocus());

  // The form is active now: the focus moves, but the answer is False.
  EXPECT_FALSE(rtl::FocusControl(rtl::WindowHandleOf(edits.first)));
  EXPECT_EQ(edits.form.focusWidget(), edits.first);

  // Unknown handle, no handle, a form itself, a control that takes no focus: nothing changes.
  edits.second->setFocusPolicy(Qt::NoFocus);
  for (uintptr_t handle : {uintptr_t{0}, second + 1000, rtl::WindowHandleOf(&edits.form), second}) {
    EXPECT_FALSE(rtl::FocusControl(handle)) << handle;
    EXPECT_EQ(edits.form.focusWidget(), edits.first) << handle;
  }
  rtl::RemoveDesktopServices();
}

// Records the modifiers of every mouse move it receives.
class MoveRecorder : public QWidget {
 public:
  std::vector<Qt::KeyboardModifiers> Moves;

 protected:
  void mouseMoveEvent(QMouseEvent* event) override { Moves.push_back(event->modifiers()); }
};

TEST(DesktopServices, KeyChangeDuringDragRepostsMouseMoveToGrabber) {
  EnsureApplication();
  MoveRecorder grabber;
  grabber.resize(50, 50);
  grabber.setMouseTracking(true);  // a drag holds a button; the test holds none
  grabber.show();
  grabber.grabMouse();
  ASSERT_EQ(QWidget::mouseGrabber(), &grabber);
  const rtl::TMessage ctrlDown{rtl::WM_KEYDOWN, rtl::VK_CONTROL, 0, 0};

  // No desktop services: nothing is posted.
  rtl::DDB_DragNDropUpdateCursor(ctrlDown);
  QCoreApplication::processEvents();
  EXPECT_TRUE(grabber.Moves.empty());

  rtl::InstallDesktopServices();
  struct Case {
    rtl::TMessage msg;
    bool posted;
    Qt::KeyboardModifiers modifiers;
  };
  const Case cases[] = {
      {ctrlDown, true, Qt::ControlModifier},
      {{rtl::WM_KEYUP, rtl::VK_CONTROL, 0, 0}, true, Qt::NoModifier},
      {{rtl::WM_KEYDOWN, rtl::VK_SHIFT, 0, 0}, true, Qt::ShiftModifier},
      {{rtl::WM_KEYUP, 'A', 0, 0}, true, Qt::NoModifier},
      {{0x102 /* WM_CHAR */, rtl::VK_CONTROL, 0, 0}, false, {}},
      {{rtl::WM_MOUSEMOVE, 0, 0, 0}, false, {}},
  };
  for (const Case& c : cases) {
    grabber.Moves.clear();
    rtl::DDB_DragNDropUpdateCursor(c.msg);
    QCoreApplication::processEvents();
    ASSERT_EQ(grabber.Moves.size(), c.posted ? 1u : 0u) << std::hex << c.msg.Msg << " " << c.msg.WParam;
    if (c.posted) {
      EXPECT_EQ(grabber.Moves[0], c.modifiers) << std::hex << c.msg.WParam;
    }
  }

  // Nobody holds the mouse: nothing is posted.
  grabber.releaseMouse();
  grabber.Moves.clear();
  rtl::DDB_DragNDropUpdateCursor(ctrlDown);
  QCoreApplication::processEvents();
  EXPECT_TRUE(grabber.Moves.empty());
  rtl::RemoveDesktopServices();
}

}  // namespace
