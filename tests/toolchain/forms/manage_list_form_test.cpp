// The ordered list editors as forms: Execute's OK and Cancel, the controls, and a picture of each with an
// invalid (grey) entry under <build>/screenshots.
#include "toolchain/forms/manage_list_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTimer>

#include "test_support.h"

using namespace toolchain;

namespace {

// Acts on the editor Execute shows, once its modal loop runs.
void WhenShown(const std::function<void(TManageListForm&)>& act) {
  // The zero timer only queues the action, so call this before Execute blocks; its modal loop then
  // fires the timer. The lambda holds its own copy of act because this function has returned by
  // then.
  QTimer::singleShot(0, [act] {
    // The InModalLoop check passes over a form that is merely open and not being executed.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = dynamic_cast<TManageListForm*>(w); f && f->InModalLoop()) act(*f);
  });
}

void Save(QWidget* w, const char* name) {
  const QString folder = QStringLiteral(QUILL_BUILD_DIR "/screenshots");
  QDir().mkpath(folder);
  w->grab().toImage().save(folder + "/" + name + ".png");
}

// Only x.c is written to the folder, so missing.c is the invalid entry that enables the delete
// button.
TEST(ManageListForm, OkGivesTheListAndCancelLeavesIt) {
  toolchain_test::TempDir dir;
  dir.Write("base/x.c", "");
  std::string text = "x.c;missing.c";
  WhenShown([](TManageListForm& f) {
    for (const char* name : {"pageMain", "tabMain", "lboxPaths", "btnUp", "btnDown", "btnReplace", "btnAdd",
                             "btnDelete", "btnDeleteInvalid", "editNew", "btnOK", "btnCancel"})
      EXPECT_NE(f.findChild<QObject*>(name), nullptr) << name;
    EXPECT_EQ(f.Caption(), "Files");
    EXPECT_EQ(f.btnDeleteInvalid->Caption(), "Delete Invalid &Files");
    EXPECT_TRUE(f.btnDeleteInvalid->isEnabled());
    // Events are processed after the resize so that the picture shows the form at its new size.
    f.resize(480, 340);
    QApplication::processEvents();
    Save(&f, "file-list-editor");
    f.Model().SetEntry("b c");
    f.Sync();
    f.btnAdd->Click();
    // The added entry is third, at index 2, and is selected in both the control and the model. Up
    // then swaps it with missing.c, and the entry with a space comes back quoted.
    f.lboxPaths->SetItemIndex(2);
    f.Model().Select(2);
    f.btnUp->Click();
    f.btnOK->Click();
  });
  EXPECT_TRUE(TManageFileListForm::Execute("C files (*.c)|*.c", nullptr, dir.File("base"), text));
  EXPECT_EQ(text, "x.c;\"b c\";missing.c");

  // The deletion changes only the editor's own list; after Cancel, Execute returns false and text
  // must keep all three entries.
  WhenShown([](TManageListForm& f) {
    f.btnDeleteInvalid->Click();
    f.btnCancel->Click();
  });
  EXPECT_FALSE(TManageFileListForm::Execute("", nullptr, dir.File("base"), text));
  EXPECT_EQ(text, "x.c;\"b c\";missing.c");
}

TEST(ManageListForm, DraggingAnItemOntoAnotherSwapsThem) {
  auto form = controls::TServerDialog::Create<TManagePathListForm>(nullptr, "/", "a;b;c");
  form->resize(480, 340);
  form->show();
  QApplication::processEvents();
  controls::TXPListBox* list = form->lboxPaths;
  const controls::TRect area = list->ItemArea();
  const int h = list->Model().ItemHeight();
  // Gives the middle of a row in list coordinates: with a row height of 20, item 2 is at Top + 50.
  auto at = [&](int item) { return QPointF(area.Left + 8, area.Top + item * h + h / 2); };
  auto mouse = [&](QEvent::Type type, QPointF p) {
    QMouseEvent e(type, p, list->mapToGlobal(p), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &e);
  };
  // Dragging item 0 onto item 2 exchanges a and c, where an insertion would give b;c;a. The
  // selection follows the dragged item to index 2.
  mouse(QEvent::MouseButtonPress, at(0));
  mouse(QEvent::MouseMove, at(2));
  mouse(QEvent::MouseButtonRelease, at(2));
  QApplication::processEvents();
  EXPECT_EQ(form->Model().Text(), "c;b;a");
  EXPECT_EQ(form->Model().Selected, 2);
  EXPECT_EQ(list->Items()[0], "c");
  // Dropped below the items: nothing moves.
  mouse(QEvent::MouseButtonPress, at(0));
  mouse(QEvent::MouseButtonRelease, QPointF(area.Left + 8, area.Bottom - 2));
  QApplication::processEvents();
  EXPECT_EQ(form->Model().Text(), "c;b;a");
}

TEST(ManageListForm, TheFolderEditor) {
  toolchain_test::TempDir dir;
  // The file is there to make inc an existing folder, which leaves nowhere as the sole invalid
  // path.
  dir.Write("base/inc/keep", "");
  std::string text = "inc;nowhere";
  WhenShown([](TManageListForm& f) {
    EXPECT_EQ(f.Caption(), "Directories");
    EXPECT_NE(dynamic_cast<controls::TXPDirectoryEdit*>(f.editNew), nullptr);
    EXPECT_EQ(f.btnDeleteInvalid->Caption(), "Delete Invalid &Paths");
    f.resize(480, 340);
    QApplication::processEvents();
    Save(&f, "path-list-editor");
    f.btnDeleteInvalid->Click();
    f.btnOK->Click();
  });
  EXPECT_TRUE(TManagePathListForm::Execute(nullptr, dir.File("base"), text));
  EXPECT_EQ(text, "inc");
}

}  // namespace
