#include "controls/message_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <string>

#include "test_support.h"
#include "tests/support/wait_until.h"
#include "tests/support/window_child.h"

using namespace controls;

namespace {

TEST(MessageBox, ButtonsDefaultAndEscape) {
  struct {
    unsigned buttons;
    int defaultButton;
    QMessageBox::StandardButtons shown;
    QMessageBox::StandardButton def, escape;
  } cases[] = {
      {classlib::mbYes | classlib::mbNo, classlib::mrNo, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
       QMessageBox::No},
      {classlib::mbOK | classlib::mbCancel, classlib::mrOk, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
       QMessageBox::Cancel},
      {classlib::mbOK, classlib::mrOk, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok},
      {classlib::mbAbort | classlib::mbRetry | classlib::mbIgnore, classlib::mrRetry,
       QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Retry, QMessageBox::Retry},
      {0, classlib::mrNone, QMessageBox::Ok, QMessageBox::NoButton, QMessageBox::NoButton},
  };
  for (const auto& c : cases) {
    auto box = MakeMessageBox("Caption", "Text", classlib::mtConfirmation, c.buttons, c.defaultButton);
    EXPECT_EQ(box->standardButtons(), c.shown) << c.buttons;
    EXPECT_EQ(box->standardButton(static_cast<QAbstractButton*>(box->defaultButton())), c.def) << c.buttons;
    EXPECT_EQ(box->standardButton(box->escapeButton()), c.escape) << c.buttons;
    EXPECT_EQ(box->windowTitle(), "Caption");
    EXPECT_EQ(box->icon(), QMessageBox::Question);
  }
  EXPECT_EQ(ModalResultOfButton(QMessageBox::Yes), classlib::mrYes);
  EXPECT_EQ(ModalResultOfButton(QMessageBox::Cancel), classlib::mrCancel);
  EXPECT_EQ(ModalResultOfButton(QMessageBox::Help), classlib::mrNone);
}

TEST(MessageBox, ThePressedButtonIsTheResult) {
  // Once the box runs, its No button is pressed.
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(
      ShowMessageBox("Caption", "Go on?", classlib::mtConfirmation, classlib::mbYes | classlib::mbNo, classlib::mrYes),
      classlib::mrNo);
}

// A box opens centred on the full rectangle of the monitor of the active window, not where the window
// system would put a window without a parent.
TEST(MessageBox, OpensCentredOnTheActiveWindowsMonitor) {
  QWidget active;
  ASSERT_TRUE(test::ShowActiveWindow(active, 10, 20, 200, 100));
  QRect shown;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        shown = box->frameGeometry();
        QDir().mkpath(QUILL_BUILD_DIR "/screenshots");
        box->grab().save(QUILL_BUILD_DIR "/screenshots/message_box_information.png");
        box->button(QMessageBox::Ok)->click();
      }
  });
  EXPECT_EQ(ShowMessageBox("Caption", "Done.", classlib::mtInformation, classlib::mbOK, classlib::mrOk), classlib::mrOk);
  ASSERT_FALSE(shown.isEmpty());
  const QRect monitor = active.screen()->geometry();
  EXPECT_EQ(shown.x(), (monitor.left() + monitor.left() + monitor.width() - shown.width()) / 2);
  EXPECT_EQ(shown.y(), (monitor.top() + monitor.top() + monitor.height() - shown.height()) / 2);
}

// The part of the next test that runs in a real window, under its own X server.
void CentredBoxesInARealWindow() {
  QWidget active;
  active.setWindowTitle("Owner");
  active.setGeometry(10, 20, 200, 100);
  active.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&active));
  // a person brings the window to the front (without a window manager nothing does it when a box closes)
  auto activate = [&] {
    std::system(("xdotool windowfocus --sync " + std::to_string(active.winId())).c_str());
    return testwait::WaitUntil([&] { return active.isActiveWindow(); }, [] { QTest::qWait(5); });
  };
  ASSERT_TRUE(activate());

  // Once a box is on the screen and painted: where it stands, a picture of the screen, then what a person
  // does with the mouse or the keys (xdotool's input goes through the X server like a person's).
  QRect shown;
  auto answer = [&](const std::string& picture, const std::function<std::string(QMessageBox*)>& input) {
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [&, poll, picture, input] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w);
            box && box->isVisible() && box->windowHandle() && box->windowHandle()->isExposed()) {
          poll->stop();
          poll->deleteLater();
          // Exposed means painted; a round trip to the X server puts the paint on the screen before the picture.
          QGuiApplication::sync();
          shown = box->frameGeometry();
          QDir().mkpath(QUILL_BUILD_DIR "/screenshots");
          std::system(("import -window root " QUILL_BUILD_DIR "/screenshots/" + picture + ".png").c_str());
          std::system(input(box).c_str());
          return;
        }
    });
    poll->start();
  };
  const QRect monitor(0, 0, 1024, 768);  // the X server's one screen
  auto centred = [&] {
    EXPECT_EQ(shown.x(), (monitor.left() + monitor.left() + monitor.width() - shown.width()) / 2);
    EXPECT_EQ(shown.y(), (monitor.top() + monitor.top() + monitor.height() - shown.height()) / 2);
  };

  // A click on No, not the default Yes.
  answer("message_box_centred_click", [](QMessageBox* box) {
    const QPoint at = box->button(QMessageBox::No)->mapToGlobal(box->button(QMessageBox::No)->rect().center());
    return "xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1";
  });
  EXPECT_EQ(ShowMessageBox("Centred box", "Keep the changes?", classlib::mtConfirmation,
                           classlib::mbYes | classlib::mbNo, classlib::mrYes),
            classlib::mrNo);
  centred();

  // Tab from the default OK to Cancel, and the space bar presses it; a wider text makes a wider box.
  shown = QRect();
  ASSERT_TRUE(activate());
  answer("message_box_centred_keys", [](QMessageBox* box) {
    return "xdotool windowfocus --sync " + std::to_string(box->winId()) + " key Tab space";
  });
  EXPECT_EQ(ShowMessageBox("Centred box", "The archive could not be written: the folder is full. Try again?",
                           classlib::mtWarning, classlib::mbOK | classlib::mbCancel, classlib::mrOk),
            classlib::mrCancel);
  centred();
}

// Boxes shown in a real window: centred on the monitor of the active window, answered with the mouse and
// with the keys.
TEST(MessageBox, CentredAndAnsweredInARealWindow) {
  if (std::getenv("QM_MESSAGE_BOX_WINDOW")) return CentredBoxesInARealWindow();
  if (!windowchild::HaveWindowTools())
    GTEST_SKIP() << "needs Xvfb, xauth and xdotool (scripts/install-deps installs them)";
  EXPECT_TRUE(windowchild::RunInRealWindow("MessageBox.CentredAndAnsweredInARealWindow", "QM_MESSAGE_BOX_WINDOW"));
}

}  // namespace
