// The windowed run's desktop services: the wait cursor of InitProcess/ResetProcess and the key state.
#include "rtl/forms/desktop_services.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ensure_application.h"
#include "rtl/forms/window_handles.h"
#include "tests/support/window_child.h"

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

// Records what reaches it, in order.
class EventRecorder : public QWidget {
 public:
  std::vector<std::string> Seen;

 protected:
  void keyPressEvent(QKeyEvent* event) override { Seen.push_back("key " + Name(event)); }
  void keyReleaseEvent(QKeyEvent* event) override { Seen.push_back("up " + Name(event)); }
  void mousePressEvent(QMouseEvent*) override { Seen.push_back("press"); }
  void mouseReleaseEvent(QMouseEvent*) override { Seen.push_back("release"); }
  void paintEvent(QPaintEvent*) override { Seen.push_back("paint"); }

 private:
  static std::string Name(QKeyEvent* event) { return QKeySequence(event->key()).toString().toStdString(); }
};

QKeyEvent* Key(QEvent::Type type, Qt::Key key, bool autoRepeat = false) {
  return new QKeyEvent(type, key, Qt::NoModifier, QString(), autoRepeat);
}

QMouseEvent* Mouse(QEvent::Type type) {
  const QPointF at(10, 10);
  return new QMouseEvent(type, at, at, Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                         Qt::NoModifier);
}

// Processes events until the recorder has seen what, or a few seconds went by.
bool ProcessUntilSeen(EventRecorder& recorder, const std::string& what) {
  for (int i = 0; i < 400; ++i) {
    if (std::find(recorder.Seen.begin(), recorder.Seen.end(), what) != recorder.Seen.end()) return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(DesktopServices, TheAbortKeyAmongOtherInput) {
  EnsureApplication();
  rtl::InstallDesktopServices();
  EventRecorder window;
  window.resize(100, 100);
  window.show();
  ASSERT_TRUE(ProcessUntilSeen(window, "paint"));
  QCoreApplication::processEvents();
  window.Seen.clear();

  // Keys, mouse input and a repaint wait in the queue: the keys are delivered, Escape among them.
  auto post = [&](QEvent* event) { QCoreApplication::postEvent(&window, event); };
  post(Key(QEvent::KeyPress, Qt::Key_A));
  post(Mouse(QEvent::MouseButtonPress));
  post(Key(QEvent::KeyRelease, Qt::Key_A));
  post(Key(QEvent::KeyPress, Qt::Key_Escape));
  post(Mouse(QEvent::MouseButtonRelease));
  post(Key(QEvent::KeyPress, Qt::Key_B));
  window.update();
  EXPECT_TRUE(rtl::ProcessUserAbortMessages());
  EXPECT_EQ(window.Seen, (std::vector<std::string>{"key A", "up A", "key Esc", "key B"}));
  // Escape went down and its release has not come: it is held.
  EXPECT_TRUE(rtl::EscKeyDown());

  // The mouse input and the repaint stayed in the queue, in their order.
  ASSERT_TRUE(ProcessUntilSeen(window, "paint"));
  EXPECT_EQ(window.Seen, (std::vector<std::string>{"key A", "up A", "key Esc", "key B", "press", "release", "paint"}));

  // Keys without Escape, and an empty queue: False, and the rest waits as before.
  window.Seen.clear();
  post(Key(QEvent::KeyRelease, Qt::Key_Escape));
  post(Mouse(QEvent::MouseButtonPress));
  EXPECT_FALSE(rtl::ProcessUserAbortMessages());
  EXPECT_EQ(window.Seen, (std::vector<std::string>{"up Esc"}));
  EXPECT_FALSE(rtl::EscKeyDown());
  QCoreApplication::processEvents();
  EXPECT_EQ(window.Seen, (std::vector<std::string>{"up Esc", "press"}));
  window.Seen.clear();
  EXPECT_FALSE(rtl::ProcessUserAbortMessages());
  EXPECT_TRUE(window.Seen.empty());

  // Without the desktop services there is no window system to ask.
  rtl::RemoveDesktopServices();
  post(Key(QEvent::KeyPress, Qt::Key_Escape));
  EXPECT_FALSE(rtl::ProcessUserAbortMessages());
  EXPECT_TRUE(window.Seen.empty());
  QCoreApplication::processEvents();
}

// The keys held are the application's record of the key events it received.
TEST(DesktopServices, KeysHeldFollowTheKeyEvents) {
  EnsureApplication();
  rtl::InstallDesktopServices();
  EventRecorder window;
  struct Case {
    Qt::Key Key;
    bool (*Down)();
  } cases[] = {{Qt::Key_Control, rtl::ControlKeyDown},
               {Qt::Key_Shift, rtl::ShiftKeyDown},
               {Qt::Key_Alt, rtl::AltKeyDown},
               {Qt::Key_Escape, rtl::EscKeyDown}};
  auto send = [&](QEvent* event) {
    QCoreApplication::sendEvent(&window, event);
    delete event;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QKeySequence(c.Key).toString().toStdString());
    send(Key(QEvent::KeyPress, c.Key));
    for (const Case& other : cases) EXPECT_EQ(other.Down(), other.Key == c.Key);
    // Held down long enough, a key repeats: its repeated releases do not let go of it.
    send(Key(QEvent::KeyRelease, c.Key, true));
    send(Key(QEvent::KeyPress, c.Key, true));
    EXPECT_TRUE(c.Down());
    send(Key(QEvent::KeyRelease, c.Key));
    EXPECT_FALSE(c.Down());
  }
  // Keys held while the application loses the keyboard go up elsewhere.
  send(Key(QEvent::KeyPress, Qt::Key_Shift));
  send(Key(QEvent::KeyPress, Qt::Key_Control));
  EXPECT_TRUE(rtl::ShiftKeyDown() && rtl::ControlKeyDown());
  QEvent deactivate(QEvent::ApplicationDeactivate);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &deactivate);
  EXPECT_FALSE(rtl::ShiftKeyDown());
  EXPECT_FALSE(rtl::ControlKeyDown());
  // Removed services forget the record.
  send(Key(QEvent::KeyPress, Qt::Key_Alt));
  EXPECT_TRUE(rtl::AltKeyDown());
  rtl::RemoveDesktopServices();
  rtl::InstallDesktopServices();
  EXPECT_FALSE(rtl::AltKeyDown());
  rtl::RemoveDesktopServices();
  // Qt keeps a modifier state of its own from the key presses it delivers: a press without modifiers
  // clears it for the tests that follow.
  send(Key(QEvent::KeyPress, Qt::Key_A));
  send(Key(QEvent::KeyRelease, Qt::Key_A));
  EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
}

// The part of the next test that runs in a real window, under its own X server.
void AbortKeyInARealWindow() {
  EnsureApplication();
  rtl::InstallDesktopServices();
  EventRecorder window;
  window.setFocusPolicy(Qt::StrongFocus);
  window.setWindowTitle("Abort keys");
  window.resize(200, 150);
  window.show();
  ASSERT_TRUE(ProcessUntilSeen(window, "paint"));
  const std::string id = std::to_string(window.winId());
  ASSERT_EQ(std::system(("xdotool windowfocus --sync " + id).c_str()), 0);
  for (int i = 0; i < 400 && !window.isActiveWindow(); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(window.isActiveWindow());
  window.Seen.clear();
  // A person types a, clicks, presses Escape and types b while this thread does not look at its queue.
  ASSERT_EQ(std::system(("xdotool key a mousemove --window " + id + " 20 20 click 1 key Escape key b").c_str()), 0);
  // A busy application asks again and again; the X server passes the input on in its own time.
  bool aborted = false;
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       !aborted && std::chrono::steady_clock::now() < end;) {
    aborted = rtl::ProcessUserAbortMessages();
    if (!aborted) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(aborted);
  auto input = [&] {
    std::vector<std::string> seen;
    for (const std::string& s : window.Seen)
      if (s != "paint") seen.push_back(s);
    return seen;
  };
  EXPECT_EQ(input(), (std::vector<std::string>{"key A", "up A", "key Esc", "up Esc", "key B", "up B"}));
  ASSERT_TRUE(ProcessUntilSeen(window, "release"));
  EXPECT_EQ(input(),
            (std::vector<std::string>{"key A", "up A", "key Esc", "up Esc", "key B", "up B", "press", "release"}));
  EXPECT_FALSE(rtl::ProcessUserAbortMessages());
  rtl::RemoveDesktopServices();
}

// Keys and a click from the window system, typed while the application is busy: the keys are taken and
// Escape found, the click waits its turn.
TEST(DesktopServices, TheAbortKeyFromTheWindowSystem) {
  if (std::getenv("QM_ABORT_KEY_WINDOW")) return AbortKeyInARealWindow();
  if (!windowchild::HaveWindowTools())
    GTEST_SKIP() << "needs Xvfb, xauth and xdotool (scripts/install-deps installs them)";
  EXPECT_TRUE(windowchild::RunInRealWindow("DesktopServices.TheAbortKeyFromTheWindowSystem", "QM_ABORT_KEY_WINDOW"));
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
