#include "controls/message_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "test_support.h"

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

}  // namespace
